// Prepared reports for the office exports' tests, and the real readers
// that check their files: unzip and zipinfo for archives, xmllint for the
// XML parts and LibreOffice, which converts the files to text.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/Files.h"
#include "support/TestSupport.h"

namespace velmora::test {

// A memo on the band.
inline TvlxMemoView* AddMemo(TvlxBand* Band, const QString& Name, Extended Left, Extended Top, Extended Width,
                             Extended Height, const QString& Text)
{
  auto* memo = new TvlxMemoView(Band);
  memo->SetName(Name);
  memo->SetBounds(Left, Top, Width, Height);
  memo->SetText(Text);
  return memo;
}

// Prepared pages built by hand: Fill puts objects on the band of page p
// (counted from 0) and the band is added to that page.
struct TOfficeReport {
  using TFill = std::function<void(TvlxBand* Band, int Page)>;
  TOfficeReport(int Pages, const TFill& Fill, Extended BandHeight = 100)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxOutline(p); });
    report.EngineOptions()->SetNewSilentMode(simSilent);
    page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    pages = std::make_unique<TvlxPreviewPages>(&report);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int p = 0; p < Pages; ++p) {
      auto* band = new TvlxMasterData(page);
      band->SetName(QStringLiteral("MasterData%1").arg(p + 1));
      band->SetBounds(0, 0, page->Width(), BandHeight);
      Fill(band, p);
      pages->AddPage(page);
      pages->AddObject(band);
      delete band;
    }
    pages->Finish();
  }
  ~TOfficeReport()
  {
    pages.reset();
    vlxSetOutlineFactory(previous);
  }

  // Runs the driver into the file Name; the driver's result.
  bool Export(TvlxCustomExportFilter& Filter, const QString& Name)
  {
    Filter.SetFileName(Dir.filePath(Name));
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    return pages->Export(&Filter);
  }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

  TvlxReport report;
  TvlxReportPage* page = nullptr;
  TvlxOutlineFactory previous;
  std::unique_ptr<TvlxPreviewPages> pages;
  QTemporaryDir Dir;
};

// A member of an archive as unzip extracts it.
inline QByteArray UnzipMember(const QString& Archive, const QString& Member)
{
  return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), Archive, Member}).out;
}

// xmllint's verdict on a document: empty when well-formed.
inline QByteArray XmlLintErrors(const QByteArray& Document)
{
  const ToolResult r =
      runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, Document);
  return r.exitCode == 0 ? QByteArray() : r.err + "(exit " + QByteArray::number(r.exitCode) + ")";
}

// The result of an XPath expression over the document (xmllint --xpath).
inline QByteArray XPath(const QByteArray& Document, const QString& Expression)
{
  return runTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expression, QStringLiteral("-")},
                 Document)
      .out.trimmed();
}

}  // namespace velmora::test
