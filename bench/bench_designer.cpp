// The designer window on a large template: 200 report pages with 50 memos
// each (10,000 objects) on 5 bands a page. Measures opening it (loading the
// file and the window's reload: tabs, object lists, picture cache, first
// undo snapshot), one undo snapshot of the whole template and the undo of a
// change to one memo, each as the median of 5 runs, in wall and process CPU
// milliseconds, and the size of a snapshot and how many the history holds. Goals: open under 1 s, a snapshot
// under 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ListReport.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxUndoBuffer.h"

using namespace velmora;
using velmora::bench::ProcessCpuSeconds;

namespace {

constexpr int Runs = 5;

void BuildTemplate(const QString& FileName)
{
  TvlxReport report(nullptr);
  auto* data = new TvlxDataPage(&report);
  data->SetName(QStringLiteral("Data"));
  for (int p = 0; p < 200; ++p) {
    auto* page = new TvlxReportPage(&report);
    page->CreateUniqueName();
    for (int b = 0; b < 5; ++b) {
      auto* band = new TvlxMasterData(page);
      band->CreateUniqueName();
      band->SetBounds(0, 20 + b * 60, 718, 50);
      for (int m = 0; m < 10; ++m) {
        auto* memo = new TvlxMemoView(band);
        memo->CreateUniqueName();
        memo->SetBounds(m * 70, 4, 65, 18);
        memo->SetText(QStringLiteral("Field %1 of page %2").arg(m).arg(p));
      }
    }
  }
  report.SaveToFile(FileName);
}

struct TTimes {
  double Wall = 0, Cpu = 0;
};

template <class F, class S>
TTimes Median(F Step, S Setup)
{
  std::vector<double> wall, cpu;
  for (int i = 0; i < Runs; ++i) {
    Setup();
    QElapsedTimer timer;
    const double cpuBefore = ProcessCpuSeconds();
    timer.start();
    Step();
    wall.push_back(timer.nsecsElapsed() / 1e6);
    cpu.push_back((ProcessCpuSeconds() - cpuBefore) * 1000);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[Runs / 2], cpu[Runs / 2]};
}

template <class F>
TTimes Median(F Step)
{
  return Median(Step, [] {});
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxDesignerStringsStartup();
  QTemporaryDir dir;
  qputenv("VELMORA_CONFIG_DIR", dir.path().toUtf8());
  const QString file = dir.filePath(QStringLiteral("large.vl3"));
  BuildTemplate(file);

  const TTimes open = Median([&] {
    TvlxReport report(nullptr);
    report.LoadFromFile(file);
    auto* form = new TvlxDesignerForm(nullptr, &report, false);
    report.SetDesigner(form);
    form->Show();
    report.SetDesigner(nullptr);
    delete form;
  });

  TvlxReport report(nullptr);
  report.LoadFromFile(file);
  int objects = 0;
  for (int i = 0; i < report.PagesCount(); ++i)
    objects += int(report.Pages(i)->AllObjects().size());
  TvlxUndoBuffer buffer;
  const TTimes snapshot = Median([&] { buffer.AddUndo(&report); });
  const double snapshotBytes = double(buffer.Bytes()) / buffer.UndoCount();
  // Undo of a change to one memo: the change is recorded (not timed), then
  // the state before it is loaded back into the report.
  buffer.ClearUndo();
  buffer.AddUndo(&report);
  QString memoName;
  for (TvlxComponent* c : report.AllObjects())
    if (dynamic_cast<TvlxMemoView*>(c) && memoName.isEmpty()) memoName = c->Name();
  int change = 0;
  const TTimes restore = Median([&] { buffer.GetUndo(&report); },
                                [&] {
                                  auto* memo = static_cast<TvlxMemoView*>(report.FindObject(memoName));
                                  memo->SetText(QStringLiteral("Changed %1").arg(++change));
                                  buffer.AddUndo(&report);
                                });
  std::printf("template: %d pages, %d objects\n", report.PagesCount(), objects);
  std::printf("open in the designer: %.1f ms wall, %.1f ms CPU (goal < 1000 ms)\n", open.Wall, open.Cpu);
  std::printf("undo snapshot: %.1f ms wall, %.1f ms CPU (goal < 50 ms), %.1f MB each\n", snapshot.Wall,
              snapshot.Cpu, snapshotBytes / 1e6);
  std::printf("undo of a change to one memo: %.1f ms wall, %.1f ms CPU\n", restore.Wall, restore.Cpu);
  std::printf("undo history: at most %.0f MB, %d snapshots of this template\n",
              double(buffer.MaxBytes()) / 1e6, int(buffer.MaxBytes() / snapshotBytes));
  return 0;
}
