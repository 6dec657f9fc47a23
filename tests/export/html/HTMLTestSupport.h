// What the HTML export tests share: the library's start-up, a small list
// report with groups, totals, page numbers, a logo and a link, prepared by
// the engine; the texts of its pages; and the readers of the files the
// export writes (tidy, python3's html.parser).
#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <ostream>

#include "bench/ListReport.h"
#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "platform/data/DBClient.h"
#include "support/LibraryRun.h"
#include "support/SolidPicture.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Records customers in groups of five on pages 120 mm high, with a header
// (title, a link and a blue logo), group totals and page numbers.
struct ListReport {
  TClientDataSet Data;
  TvlxReport Report;
  TvlxPictureView* Logo = nullptr;

  explicit ListReport(int Records)
  {
    Data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    Data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    Data.FieldDefs().Add(QStringLiteral("GRP"), ftInteger);
    Data.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
    Data.CreateDataSet();
    for (int i = 0; i < Records; ++i) {
      Data.Append();
      Data.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
      Data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Customer %1").arg(i + 1));
      Data.FieldByName(QStringLiteral("GRP"))->SetAsInteger(i / 5 + 1);
      Data.FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger((i + 1) * 10);
      Data.Post();
    }
    Data.First();

    Report.SetShowProgress(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.ReportOptions()->SetName(QStringLiteral("Customer list"));
    auto* ds = new TvlxDBDataset(&Report);
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(&Data);
    Report.DataSets()->Add(ds);

    auto* page = new TvlxReportPage(&Report);
    page->SetName(QStringLiteral("Page1"));
    page->SetPaperHeight(120);
    auto* header = bench::ListBand<TvlxPageHeader>(page, QStringLiteral("PageHeader1"), 0, 40);
    bench::ListMemo(header, QStringLiteral("Title"), QStringLiteral("Customer list"), 0, 300);
    TvlxMemoView* link =
        bench::ListMemo(header, QStringLiteral("Link"), QStringLiteral("Our site"), 320, 200);
    link->SetURL(QStringLiteral("https://example.com/list?a=1&b=2"));
    Logo = addSolidPicture(header, QStringLiteral("Logo"), 600, 0, 40, 30, QColor(0, 0, 200));

    auto* group = bench::ListBand<TvlxGroupHeader>(page, QStringLiteral("GroupHeader1"), 60, 20);
    group->SetCondition(QStringLiteral("<Data.\"GRP\">"));
    bench::ListMemo(group, QStringLiteral("GroupTitle"), QStringLiteral("Group [Data.\"GRP\"]"), 0, 200);
    auto* master = bench::ListBand<TvlxMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
    master->SetDataSetName(QStringLiteral("Data"));
    bench::ListMemo(master, QStringLiteral("Id"), QStringLiteral("[Data.\"ID\"]"), 0, 60);
    bench::ListMemo(master, QStringLiteral("Name"), QStringLiteral("[Data.\"NAME\"]"), 80, 200);
    bench::ListMemo(master, QStringLiteral("Amount"), QStringLiteral("[Data.\"AMOUNT\"]"), 300, 100);
    auto* footer = bench::ListBand<TvlxGroupFooter>(page, QStringLiteral("GroupFooter1"), 140, 20);
    bench::ListMemo(footer, QStringLiteral("GroupTotal"), QStringLiteral("Total [SUM(<Data.\"AMOUNT\">)]"), 0,
                    300);
    auto* pageFooter = bench::ListBand<TvlxPageFooter>(page, QStringLiteral("PageFooter1"), 220, 20);
    bench::ListMemo(pageFooter, QStringLiteral("PageNo"), QStringLiteral("Page [Page#]"), 0, 300);
  }

  bool Prepare() { return Report.PrepareReport(); }
  int Pages() { return Report.PreviewPages()->Count(); }
};

// The texts of the memos of a prepared page, top to bottom, left to right,
// blanks simplified.
inline QStringList PageTexts(TvlxReport& Report, int Index)
{
  struct Item {
    Extended Top, Left;
    QString Text;
  };
  std::vector<Item> items;
  TvlxComponent* page = Report.PreviewPages()->GetPage(Index);
  for (TvlxComponent* band : page->Objects())
    for (TvlxComponent* child : band->Objects())
      if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(child)) {
        const QString text = memo->Memo()->Text().simplified();
        if (!text.isEmpty()) items.push_back({memo->AbsTop(), memo->AbsLeft(), text});
      }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
  });
  QStringList texts;
  for (const Item& item : items)
    texts << item.Text;
  return texts;
}

inline QByteArray ReadAll(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// tidy's errors for a document (warnings do not count): empty when none.
inline QString TidyErrors(const QString& Path)
{
  const ToolResult tidy = runTool(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), Path});
  if (tidy.exitCode == 0 || tidy.exitCode == 1) return QString();
  return QStringLiteral("tidy %1 (exit %2): %3")
      .arg(Path)
      .arg(tidy.exitCode)
      .arg(QString::fromUtf8(tidy.err));
}

// The text of every table cell of a document as python3's html.parser reads
// it, one cell a line (blanks simplified, empty cells left out).
inline QStringList ParsedCellTexts(const QString& Path)
{
  const ToolResult parsed =
      runTool(QStringLiteral("python3"), {fixturePath(QStringLiteral("export/html/cell_texts.py")), Path});
  if (parsed.exitCode != 0) return {QStringLiteral("python3 failed: ") + QString::fromUtf8(parsed.err)};
  QStringList cells = QString::fromUtf8(parsed.out).split(u'\n');
  cells.removeAll(QString());
  return cells;
}

}  // namespace velmora::test
