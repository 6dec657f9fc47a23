// The cross-tab the benchmarks measure: an in-memory dataset of N records
// (row ROW, column COL, cell AMOUNT) with a given number of row and column
// values, and a report whose summary band holds one cross-tab over it;
// the summary band the scaling series put their objects on.
#pragma once

#include "bench/ListReport.h"
#include "objects/cross/vlxCrossView.h"

namespace velmora::bench {

// Record i has row value i mod Rows and column value (i / Rows + i) mod
// Columns.
inline void FillCrossData(TClientDataSet& data, int records, int rows, int columns)
{
  data.FieldDefs().Add(QStringLiteral("ROW"), ftString, 10);
  data.FieldDefs().Add(QStringLiteral("COL"), ftInteger);
  data.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
  data.CreateDataSet();
  for (int i = 0; i < records; ++i) {
    data.Append();
    data.FieldByName(QStringLiteral("ROW"))
        ->SetAsString(QStringLiteral("R%1").arg(i % rows, 6, 10, QLatin1Char('0')));
    data.FieldByName(QStringLiteral("COL"))->SetAsInteger((i / rows + i) % columns);
    data.FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat((i % 100) / 4.0);
    data.Post();
  }
  data.First();
}

// A page of the report with a summary band of the given height, 700 wide.
inline TvlxReportSummary* SummaryBand(TvlxReport& report, Extended height)
{
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  auto* summary = new TvlxReportSummary(page);
  summary->SetName(QStringLiteral("ReportSummary1"));
  summary->SetBounds(0, 0, 700, height);
  return summary;
}

// The report over `data` (as "Data", file cache on): one page whose summary
// band holds a cross-tab of ROW by COL summing AMOUNT.
inline void BuildCrossReport(TvlxReport& report, TClientDataSet& data)
{
  report.SetShowProgress(false);
  report.EngineOptions()->SetUseFileCache(true);
  auto* ds = new TvlxDBDataset(&report);
  ds->SetName(QStringLiteral("DataSet1"));
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report.DataSets()->Add(ds);
  auto* cross = new TvlxDBCrossView(SummaryBand(report, 40));
  cross->SetName(QStringLiteral("Cross1"));
  cross->SetBounds(0, 0, 300, 40);
  cross->SetDataSet(ds);
  cross->RowFields()->SetText(QStringLiteral("ROW"));
  cross->ColumnFields()->SetText(QStringLiteral("COL"));
  cross->CellFields()->SetText(QStringLiteral("AMOUNT"));
}

}  // namespace velmora::bench
