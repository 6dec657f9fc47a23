// What the image export tests share: a report of A4 pages with one memo
// per page (one record a page), prepared by the engine, and the readers of
// the pictures (ImageMagick's identify, libtiff's tiffinfo and tiffdump).
#pragma once

#include <QFile>
#include <QStringList>

#include "tests/export/html/HTMLTestSupport.h"

namespace velmora::test {

// Records "Record 1" ... on A4 pages without margins: a data band 700
// pixels high puts one record on each page, its memo spanning (100, 50) to
// (300, 150) of the page.
struct PagesReport {
  TClientDataSet Data;
  TvlxReport Report;
  TvlxReportPage* Page = nullptr;

  explicit PagesReport(int Records)
  {
    Data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    Data.CreateDataSet();
    for (int i = 0; i < Records; ++i) {
      Data.Append();
      Data.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
      Data.Post();
    }
    Data.First();
    Report.SetShowProgress(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* ds = new TvlxDBDataset(&Report);
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(&Data);
    Report.DataSets()->Add(ds);
    Page = new TvlxReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    auto* master = bench::ListBand<TvlxMasterData>(Page, QStringLiteral("MasterData1"), 0, 700);
    master->SetDataSetName(QStringLiteral("Data"));
    TvlxMemoView* memo =
        bench::ListMemo(master, QStringLiteral("Text"), QStringLiteral("Record [Data.\"ID\"]"), 100, 200);
    memo->SetTop(50);
    memo->SetHeight(100);
    memo->Font()->SetSize(20);
  }

  bool Prepare() { return Report.PrepareReport(); }
  int Pages() { return Report.PreviewPages()->Count(); }
  QString Errors() { return Report.Errors()->Text(); }
};

// identify's answer for a picture in the given format ("%w %h" ...).
inline QString Identify(const QString& Path, const QString& Format = QStringLiteral("%w %h"))
{
  const ToolResult r = runTool(QStringLiteral("identify"), {QStringLiteral("-format"), Format, Path});
  return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed()
                         : QStringLiteral("identify failed: ") + QString::fromUtf8(r.err);
}

inline ToolResult TiffDump(const QString& Path)
{
  return runTool(QStringLiteral("tiffdump"), {Path});
}

inline ToolResult TiffInfo(const QString& Path)
{
  return runTool(QStringLiteral("tiffinfo"), {Path});
}

inline void WriteFile(const QString& Path, const QByteArray& Bytes)
{
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Bytes);
}

}  // namespace velmora::test
