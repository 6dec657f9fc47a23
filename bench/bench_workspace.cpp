// The page workspace at scale: a page of 1,000 memos on 20 bands is painted
// whole at 100 % and 200 % zoom, and a selection of 100 memos is dragged by
// one grid step, in a template of 1 page and of 50 pages (the workspace
// shows one page, so the other pages must not count). Prints the median of
// 20 runs of each in milliseconds; the goal is under 16 ms each.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxWorkspaceController.h"
#include "designer/vlxWorkspacePainter.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;

namespace {

constexpr int Runs = 20;

// Names the object as loading a template does: from the report's name index
// alone. CreateUniqueName walks the whole tree for every new object, which
// would make building 50,000 objects here quadratic.
void NameAsLoaded(TvlxComponent* Object, const char* Base, int& Count)
{
  Object->SetIsLoading(true);
  Object->SetName(QStringLiteral("%1%2").arg(QLatin1String(Base)).arg(++Count));
  Object->SetIsLoading(false);
}

struct NameCounts {
  int pages = 0, bands = 0, memos = 0;
};

// A page of 20 bands with 50 memos each.
TvlxReportPage* FillPage(TvlxReport& Report, NameCounts& Counts)
{
  auto* page = new TvlxReportPage(&Report);
  NameAsLoaded(page, "Page", Counts.pages);
  for (int b = 0; b < 20; ++b) {
    auto* band = new TvlxMasterData(page);
    NameAsLoaded(band, "MasterData", Counts.bands);
    band->SetBounds(0, 20 + b * 50, 718, 45);
    for (int m = 0; m < 50; ++m) {
      auto* memo = new TvlxMemoView(band);
      NameAsLoaded(memo, "Memo", Counts.memos);
      memo->SetBounds((m % 10) * 70, (m / 10) * 8, 65, 7);
      memo->SetText(QStringLiteral("Field %1").arg(m));
    }
  }
  return page;
}

template <class F>
double Median(F Step)
{
  std::vector<double> times;
  for (int i = 0; i < Runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    Step(i);
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Measure(int Pages)
{
  TvlxReport report;
  TvlxReportPage* page = nullptr;
  NameCounts counts;
  // Built as a template load builds it: a report being loaded does not tell
  // all of its objects about each new one.
  report.SetComponentState(csLoading, true);
  for (int p = 0; p < Pages; ++p) {
    TvlxReportPage* filled = FillPage(report, counts);
    if (!page) page = filled;
  }
  report.SetComponentState(csLoading, false);
  TvlxWorkspaceController w;
  w.SetPage(page);
  for (TvlxComponent* c : page->AllObjects())
    w.Objects()->Add(c);
  w.SetPageDimensions(794, 1123, TRect{38, 38, 38, 38});
  w.SetFreeBandsPlacement(true);
  w.SelectOnly(nullptr);

  TvlxWorkspacePainter painter(&w);
  TBitmap bitmap;
  for (Extended scale : {1.0, 2.0}) {
    w.SetScale(scale);
    const TRect area = w.WorkspaceRect();
    const TSize size{area.Width(), area.Height()};
    const double ms = Median([&](int) { painter.Paint(bitmap, {0, 0, size.cx, size.cy}, size); });
    std::printf("pages %2d  paint at %3.0f %%: %7.2f ms\n", Pages, scale * 100, ms);
  }

  // 100 memos of the first two bands, dragged right and back by one 1 mm step.
  w.SetScale(1);
  w.SelectedObjects()->Clear();
  for (int i = 0; i < w.Objects()->Count() && w.SelectedObjects()->Count() < 100; ++i)
    if (dynamic_cast<TvlxMemoView*>(w.ObjectAt(i))) w.SelectedObjects()->Add(w.ObjectAt(i));
  TvlxComponent* first = w.SelectedAt(0);
  const int x = int(first->AbsLeft() + 2), y = int(first->AbsTop() + 2);
  const int step = int(vl01cm) + 1;
  const double ms = Median([&](int i) {
    const int to = i % 2 == 0 ? x + step : x;
    const int from = i % 2 == 0 ? x : x + step;
    w.MouseDown(mbLeft, {}, from, y);
    w.MouseMove({}, to, y);
    w.MouseUp(mbLeft, {}, to, y);
  });
  std::printf("pages %2d  move of 100 objects by one grid step: %7.2f ms\n", Pages, ms);
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vlxObjectModelStartup();
  for (int pages : {1, 50})
    Measure(pages);
  return 0;
}
