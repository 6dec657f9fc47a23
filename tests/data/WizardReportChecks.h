// What the report wizard's tests read in the PDF of a report the wizard
// made: the text pdftotext lays out, and the sample's customers grouped by
// city.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "core/vlxReport.h"
#include "export/pdf/vlxExportPDF.h"
#include "support/TestSupport.h"

namespace velmora::test {

// The report prepared and exported as PDF to Path, read back with
// pdftotext -layout.
inline QString WizardPdfText(TvlxReport& Report, const QString& Path)
{
  EXPECT_TRUE(Report.PrepareReport()) << Report.Errors()->Text().toStdString();
  TvlxPDFExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(Path);
  EXPECT_TRUE(Report.Export(&filter)) << Report.Errors()->Text().toStdString();
  const ToolResult text =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path, QStringLiteral("-")});
  EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
  return QString::fromUtf8(text.out);
}

// A report of the sample's customers (name, balance, since) grouped by
// city: each city heads its own customers once, in order, all 40 of them;
// the balances end in one column with two decimals; no 1899 date.
inline void ExpectSampleGroupedByCity(const QString& Text, const QString& SampleDatabase)
{
  EXPECT_FALSE(Text.contains(QStringLiteral("1899"))) << Text.toStdString();
  const QStringList cities{"Berlin", "Lisbon", "Oslo", "Valencia"};
  const QRegularExpression row(
      QStringLiteral("^\\s*(\\S.*\\S)\\s{2,}(\\d+\\.\\d\\d)\\s+(\\d{4}-\\d\\d-\\d\\d)\\s*$"));
  QStringList headers;
  QString group;
  int rows = 0;
  qsizetype amountEnd = -1;
  for (const QString& line : Text.split(QLatin1Char('\n'))) {
    if (cities.contains(line.trimmed())) {
      group = line.trimmed();
      headers << group;
      continue;
    }
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch()) continue;
    ++rows;
    // The row's customer lives in the city of the header above it.
    const ToolResult city = runTool(
        QStringLiteral("sqlite3"),
        {SampleDatabase, QStringLiteral("select city from customers where name = '%1'").arg(m.captured(1))});
    EXPECT_EQ(QString::fromUtf8(city.out).trimmed(), group) << m.captured(1).toStdString();
    if (amountEnd < 0) amountEnd = m.capturedEnd(2);
    EXPECT_EQ(m.capturedEnd(2), amountEnd) << line.toStdString();
  }
  EXPECT_EQ(headers, cities) << Text.toStdString();
  EXPECT_EQ(rows, 40) << Text.toStdString();
  EXPECT_TRUE(Text.contains(QRegularExpression(QStringLiteral("Farid Silva\\s+855\\.00\\s+2024-10-13"))))
      << Text.toStdString();
}

}  // namespace velmora::test
