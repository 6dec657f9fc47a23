// The OpenDocument exports: the prepared report as a spreadsheet (.ods) or
// a text document (.odt). One filter class, two registered subclasses that
// differ in the document type and texts. Every page's objects go to one
// export matrix (kept page by page); at the end the package is laid out as
// files in a private temporary folder (content.xml comes from
// TvlxODFContentWriter), packed by the ZIP writer into the target and the
// folder removed.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "export/vlxImageConverter.h"

namespace velmora {

class TBitmap;
class TvlxCustomProgress;
class TvlxIEMPagedMatrix;

// Removes the folder with everything below it, ignoring failures; symbolic
// links inside are removed, never followed.
void vlxDeleteFolder(const QString& Folder);
// The media type of a file extension (with its "."); empty when unknown.
// Linux has no registry of them: the picture types' standard types.
QString vlxGetRegistryMimeType(const QString& Key);

class TvlxODFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxODFExport, TvlxCustomExportFilter)

 public:
  explicit TvlxODFExport(TComponent* AOwner);
  ~TvlxODFExport() override;
  static void DeclareProperties(TPublisher& P);

  // OK at once with a Stream; otherwise the options dialog and (not for a
  // slave export) the save dialog, whose cancel makes the result mrCancel.
  TModalResult ShowModal() override;
  // False without a file name and a stream; creates the matrix.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Writes the package (replacing the file only once it is complete),
  // removes the temporary folder and frees the matrix; errors go where the
  // report's NewSilentMode says.
  void Finish() override;

  VLX_EXPORT_OPTION(bool, ExportPageBreaks, true)
  VLX_EXPORT_OPTION(bool, ExportStyles, true)
  VLX_EXPORT_OPTION(bool, Wysiwyg, true)
  VLX_EXPORT_OPTION(bool, Background, true)
  VLX_EXPORT_OPTION(QString, Creator, QStringLiteral("Velmora"))
  VLX_EXPORT_OPTION(bool, EmptyLines, true)
  VLX_EXPORT_OPTION(bool, SingleSheet, false)
  VLX_EXPORT_OPTION(QString, Language, QStringLiteral("en"))
  VLX_EXPORT_OPTION(TvlxPictureType, PictureType, gpPNG)
  VLX_EXPORT_OPTION(bool, OpenAfterExport, false)

 public:
  // "spreadsheet" or "text".
  QString ExportType;

  // The text steps of the content part (see TvlxODFContentWriter).
  // Leading runs of blanks and a single trailing blank become text:s markup
  // as a whole; any other run keeps its first blank.
  static QString ProcessSpaces(const QString& Text);
  // Every tab becomes text:tab markup.
  static QString ProcessTabs(const QString& Text);
  // Characters below 32 are removed.
  static QString ProcessControlSymbols(const QString& Text);

  // What the content writer uses while the package is written.
  bool Cancelled() const;
  void ProgressStep();

 private:
  void WritePackage(TStream& Target);
  void WriteStyles(const QString& FileName, const QString& HeaderText, const QString& FooterText);
  void WriteManifest(const QString& FileName, const QStringList& Pictures);
  void WriteMeta(const QString& FileName);
  // The archive's OnProgress: a member is written.
  void ArchiveProgress(TObject* Sender);

  std::unique_ptr<TvlxIEMPagedMatrix> FMatrix;
  bool FFirstPage = true;
  Extended FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
  TPrinterOrientation FOrientation = poPortrait;
  Extended FPageWidth = 0, FPageHeight = 0;
  std::unique_ptr<TBitmap> FThumbnail;
  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
};

class TvlxODSExport : public TvlxODFExport {
  VELMORA_CLASS(TvlxODSExport, TvlxODFExport)

 public:
  explicit TvlxODSExport(TComponent* AOwner);
  QString GetDescription() override;
};

class TvlxODTExport : public TvlxODFExport {
  VELMORA_CLASS(TvlxODTExport, TvlxODFExport)

 public:
  explicit TvlxODTExport(TComponent* AOwner);
  QString GetDescription() override;
};

}  // namespace velmora
