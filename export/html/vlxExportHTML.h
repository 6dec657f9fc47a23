// The HTML export: prepared pages as HTML 4.01 tables, one document for the
// report or one per page, pictures as files in a folder of their own (or
// beside the document), and optionally a frame set with a page navigator.
//
// The objects of the pages go to an export matrix; the page writer
// (vlxHTMLPageWriter) writes its grid as a document, the navigator unit
// (vlxHTMLNavigator) the frame set and the navigator page. A single
// document keeps only one page of objects in memory at a time (the matrix
// is paged, see vlxExportPagedMatrix).
#pragma once

#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "export/vlxImageConverter.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Method.h"

namespace velmora {

class TBitmap;
class TStringList;
class TvlxCustomProgress;
class TvlxIEMatrix;
class TvlxIEMPagedMatrix;
class TvlxHTMLOutput;

// An error of the export raised again because the report's silent mode
// says so (it is in the report's errors already).
VELMORA_DECLARE_EXCEPTION(EHTMLExportError, Exception)

// The generator named in the documents' meta element.
inline constexpr const char* vlxHTMLGenerator = "Velmora 0.1";

// Supplies the navigator page: ReportName (percent-encoded), Multipage,
// PicsInSameFolder, Prefix, TotalPages, and Template (set by the handler).
using TvlxHTMLExportGetNavTemplate =
    TMethodPtr<void(const QString& ReportName, bool Multipage, bool PicsInSameFolder, const QString& Prefix,
                    int TotalPages, QString& Template)>;
// Supplies the frame-set page: Title, FrameFolder, Multipage, Template.
using TvlxHTMLExportGetMainTemplate =
    TMethodPtr<void(const QString& Title, const QString& FrameFolder, bool Multipage, QString& Template)>;

class TvlxHTMLExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxHTMLExport, TvlxCustomExportFilter)

 public:
  explicit TvlxHTMLExport(TComponent* AOwner);
  ~TvlxHTMLExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // The options dialog, then the save dialog (not for a slave export); OK
  // at once for a caller's Stream.
  TModalResult ShowModal() override;
  // False without a file name and a stream. Works out the file names,
  // creates the pictures folder and the matrix.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  // Multipage: writes the page's file; otherwise the page joins the grid.
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Writes the single document, the navigator and the frame set.
  void Finish() override;

  VLX_EXPORT_OPTION(bool, ExportStyles, true)
  VLX_EXPORT_OPTION(bool, ExportPictures, true)
  VLX_EXPORT_OPTION(TvlxPictureType, PictureType, gpPNG)
  VLX_EXPORT_OPTION(bool, FixedWidth, true)
  VLX_EXPORT_OPTION(bool, Centered, false)
  VLX_EXPORT_OPTION(bool, Multipage, false)
  VLX_EXPORT_OPTION(bool, Navigator, false)
  VLX_EXPORT_OPTION(bool, PicsInSameFolder, false)
  VLX_EXPORT_OPTION(bool, AbsLinks, false)
  VLX_EXPORT_OPTION(bool, Background, false)
  VLX_EXPORT_OPTION(bool, EmptyLines, true)
  VLX_EXPORT_OPTION(bool, OpenAfterExport, false)
  VLX_EXPORT_OPTION(bool, Print, false)
  VLX_EXPORT_OPTION(QString, URLTarget, QString())
  VLX_EXPORT_OPTION(bool, MozillaFrames, false)
  VLX_EXPORT_OPTION(bool, Server, false)
  VLX_EXPORT_OPTION(QString, PrintLink, QString())
  VLX_EXPORT_OPTION(QString, RefreshLink, QString())
  VLX_EXPORT_OPTION(QString, ReportPath, QString())
  VLX_EXPORT_OPTION(bool, UseTemplates, false)

 public:
  TStringList* HTMLDocumentBegin() const { return FHTMLDocumentBegin.get(); }
  void SetHTMLDocumentBegin(TStringList* Value);
  TStringList* HTMLDocumentBody() const { return FHTMLDocumentBody.get(); }
  void SetHTMLDocumentBody(TStringList* Value);
  TStringList* HTMLDocumentEnd() const { return FHTMLDocumentEnd.get(); }
  void SetHTMLDocumentEnd(TStringList* Value);

  TvlxHTMLExportGetNavTemplate OnGetNavTemplate;
  TvlxHTMLExportGetMainTemplate OnGetMainTemplate;

  // --- what the page writer and the navigator use while an export runs ---
  // The report's name, else its file name without folder and extension.
  QString DocumentTitle() const;
  // Where picture files, page files, "main.html" and "nav.html" go (a folder
  // with "/" at its end, or the export file's path up to its name and ".").
  const QString& PicturesFolder() const { return FPicturesFolder; }
  // Put in front of picture and page names inside page documents.
  const QString& PageLinkPrefix() const { return FPageLinkPrefix; }
  // Put in front of "nav.html" and the main frame's document.
  const QString& FrameLinkPrefix() const { return FFrameLinkPrefix; }
  // The export file's name without its folder.
  const QString& ExportName() const { return FExportName; }
  // Pages started so far.
  int CurrentPage() const { return FCurrentPage; }
  // The number for the next picture file (counts over the whole export).
  int NextPictureNumber() { return FPicturesCount++; }
  void AddFile(const QString& Path);
  // The current page's background picture, nullptr when it has none.
  TBitmap* PageBackground() const;
  // The progress window of a single document: one step per page written;
  // Cancelled once the user pressed its Cancel button.
  void ProgressStep();
  bool Cancelled() const;
  // An error while writing: listed in the report's errors, shown or raised
  // again (EHTMLExportError) as its NewSilentMode says; Errors holds it
  // when there is no report.
  void ReportError(const QString& Message);
  TStrings* Errors = nullptr;

 private:
  // What a slave export always does: pictures beside a document in the
  // temporary folder, no navigator, pages or background, nothing opened.
  void SlaveSettings();
  void WorkOutFileNames();
  // Writes one file through Write; an error is reported and the export goes
  // on with the next file.
  template <class F>
  void WriteFile(const QString& FileName, F&& Write);
  void WritePageFile(int PageNumber);
  void WriteSingleDocument();
  // After a failed export: the pictures folder goes again when this export
  // made it.
  void RemoveCreatedFolder();

  std::unique_ptr<TStringList> FHTMLDocumentBegin;
  std::unique_ptr<TStringList> FHTMLDocumentBody;
  std::unique_ptr<TStringList> FHTMLDocumentEnd;

  int FCurrentPage = 0;
  int FPicturesCount = 0;
  std::unique_ptr<TvlxIEMatrix> FMatrix;             // multipage: one page
  std::unique_ptr<TvlxIEMPagedMatrix> FPagedMatrix;  // single document
  std::unique_ptr<TBitmap> FBackgroundBitmap;
  bool FHasBackground = false;
  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
  QString FPicturesFolder;
  bool FFolderCreated = false;  // FPicturesFolder did not exist before
  bool FWriteFailed = false;    // a document of the export was not written
  QString FPageLinkPrefix;
  QString FFrameLinkPrefix;
  QString FExportName;
  QString FExportFolder;
};

}  // namespace velmora
