// The RTF export: prepared pages as one Rich Text Format document of nested
// tables that word processors open. The pages' objects go to an export
// matrix kept page by page (vlxExportPagedMatrix); Finish writes the header
// (font, colour and information groups), a section per page with its size
// and margins, the page headers and footers as the document's header and
// footer when asked, and one table row per matrix row (vlxRTFRows).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "core/vlxContracts.h"
#include "export/vlxImageConverter.h"
#include "platform/base/Exceptions.h"

namespace velmora {

class TvlxCustomProgress;
class TvlxIEMPagedMatrix;
class TvlxRTFTables;

// Where page headers and footers go: ordinary rows, the document's header
// and footer, or nowhere.
VELMORA_ENUM(TvlxHeaderFooterMode, hfText, hfPrint, hfNone)

// An error of the export raised again because the report's silent mode says
// so (it is in the report's errors already).
VELMORA_DECLARE_EXCEPTION(ERTFExportError, Exception)

class TvlxRTFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxRTFExport, TvlxCustomExportFilter)

 public:
  explicit TvlxRTFExport(TComponent* AOwner);
  ~TvlxRTFExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // The options dialog, then the save dialog (not for a slave export); OK
  // at once for a caller's Stream.
  TModalResult ShowModal() override;
  // False without a file name and a stream; creates the matrix and the
  // tables.
  bool Start() override;
  void ExportObject(TvlxComponent* Obj) override;
  // Writes the document; nothing is written before.
  void Finish() override;
  // The page joins the matrix with its size, orientation and margins.
  void FinishPage(TvlxComponent* Page, int Index) override;
  void StartPage(TvlxComponent* Page, int Index) override;

  VLX_EXPORT_OPTION(bool, ExportPageBreaks, true)
  VLX_EXPORT_OPTION(bool, ExportPictures, true)
  VLX_EXPORT_OPTION(TvlxPictureType, PictureType, gpPNG)
  VLX_EXPORT_OPTION(bool, Wysiwyg, true)
  VLX_EXPORT_OPTION(TvlxHeaderFooterMode, HeaderFooterMode, hfText)
  VLX_EXPORT_OPTION(bool, AutoSize, false)
  VLX_EXPORT_OPTION(QString, Creator, QStringLiteral("Velmora"))
  VLX_EXPORT_OPTION(bool, OpenAfterExport, false)

 public:
  // The inherited option, published here.
  bool GetSuppressPageHeadersFooters() const { return SuppressPageHeadersFooters; }
  void SetSuppressPageHeadersFooters(bool Value) { SuppressPageHeadersFooters = Value; }

  // Pages started so far.
  int CurrentPage() const { return FCurrentPage; }
  // Where an error goes when the filter runs without a report.
  TStrings* Errors = nullptr;

 private:
  // An error while writing: listed in the report's errors, shown or raised
  // again (ERTFExportError) as its NewSilentMode says.
  void ReportError(const QString& Message);
  // The whole document, piece by piece, to Out.
  void WriteDocument(const std::function<void(const QByteArray&)>& Out);
  QByteArray SectionSettings(int Page) const;
  QByteArray InfoGroup() const;

  int FCurrentPage = 0;
  std::unique_ptr<TvlxIEMPagedMatrix> FMatrix;
  std::unique_ptr<TvlxRTFTables> FTables;
  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
};

}  // namespace velmora
