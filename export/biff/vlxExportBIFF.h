// The native workbook export: the prepared pages as an Excel 97-2003
// workbook (a compound file with the workbook stream and the two document
// property streams). Pages go through the export matrix and the page
// converter: one sheet per page (optionally converted on worker threads),
// one sheet for the whole report, or the report cut into sheets of a fixed
// number of rows.
#pragma once

#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/vlxContracts.h"
#include "export/biff/vlxBiffConverter.h"
#include "export/biff/vlxDraftPool.h"
#include "platform/base/StringList.h"

namespace velmora {

class TBiffWorkbook;
class TCanvas;
class TvlxIEMatrix;
class TvlxPageRebuilder;
class TvlxReportPage;
class TvlxView;

// One page waiting for a worker: its matrix and conversion options, and
// once processed the sheet (none when the conversion failed: the error is
// kept in the draft) with a workbook of its own for its strings and
// formats, so that workers share nothing while they convert and the file
// is the same whatever the number of workers. A page whose objects the
// matrix only reads (text memos, straight lines) comes with the page
// itself and those objects: the worker fills the matrix, and hands the
// page back to be freed on the export thread. A page taken by its index
// (PageIndex) is rebuilt by the worker itself, which does the whole page
// unless an object of it needs the export thread (Returned: the export
// thread does that page once the workers are done).
class TvlxDraftSheet : public TDpDraft {
 public:
  TvlxDraftSheet();
  ~TvlxDraftSheet() override;

  TvlxBiffPageOptions Options;
  std::unique_ptr<TvlxIEMatrix> Matrix;
  std::unique_ptr<TvlxComponent> Page;
  std::vector<TvlxView*> Views;  // objects of Page, in export order
  std::unique_ptr<TBiffSheet> Sheet;
  // The strings and formats of Sheet's cells, until the export's workbook
  // adopts them in page order.
  std::unique_ptr<TBiffWorkbook> Book;
  TvlxBiffExtent Extent;  // of the conversion into Sheet
  int PageIndex = -1;
  bool Returned = false;
  TStringList Errors;  // of rebuilding the page
};

class TvlxBIFFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxBIFFExport, TvlxCustomExportFilter)

 public:
  explicit TvlxBIFFExport(TComponent* AOwner);
  ~TvlxBIFFExport() override;
  static void DeclareProperties(TPublisher& P);

  static constexpr int MaxPasswordLength = 255;
  static constexpr int MaxParallelPages = 64;

  QString GetDescription() override;
  // The options dialog (and the save dialog): mrOk, or mrCancel. A caller's
  // Stream needs no dialog.
  TModalResult ShowModal() override;
  // Prepares the workbook (and the pool); false without a file name and a
  // stream. ChunkSize together with SingleSheet raises.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  // With workers, the pages of a store that can rebuild them on several
  // threads (TvlxPreviewPages::SharedRebuilder).
  bool ExportsPagesByIndex(TvlxCustomPreviewPages* Pages) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Converts what remains, writes the file and frees everything. After a
  // stop by the user the pages so far are written; after any other error
  // nothing is. A page that failed to convert is left out and raises once
  // the file is written, naming the page.
  void Finish() override;

  // Setters that check their values.
  void SetChunkSize(const int& Value);
  void SetPassword(const QString& Value);
  void SetRowHeightScale(const Extended& Value);
  void SetParallelPages(const int& Value);
  int ChunkSize() const { return FChunkSize; }
  const QString& Password() const { return FPassword; }
  Extended RowHeightScale() const { return FRowHeightScale; }
  int ParallelPages() const { return FParallelPages; }
  bool UseParallelPages() const { return FParallelPages >= 1 && !FSingleSheet && FChunkSize == 0; }

  VLX_EXPORT_OPTION(bool, SingleSheet, false)
  VLX_EXPORT_OPTION(bool, GridLines, true)
  VLX_EXPORT_OPTION(bool, Pictures, true)
  VLX_EXPORT_OPTION(bool, FitPages, false)
  VLX_EXPORT_OPTION(bool, DeleteEmptyRows, false)
  // Off by default: report data never becomes a live formula unless the
  // template asks for it.
  VLX_EXPORT_OPTION(bool, ExportFormulas, false)
  VLX_EXPORT_OPTION(Extended, Inaccuracy, 10)
  VLX_EXPORT_OPTION(QString, Title, QString())
  VLX_EXPORT_OPTION(QString, Subject, QString())
  VLX_EXPORT_OPTION(QString, Author, QString())
  VLX_EXPORT_OPTION(QString, Keywords, QString())
  VLX_EXPORT_OPTION(QString, Revision, QString())
  VLX_EXPORT_OPTION(QString, AppName, QString())
  VLX_EXPORT_OPTION(QString, Comment, QString())
  VLX_EXPORT_OPTION(QString, Category, QString())
  VLX_EXPORT_OPTION(QString, Company, QString())
  VLX_EXPORT_OPTION(QString, Manager, QString())
  VLX_EXPORT_OPTION(bool, OpenAfterExport, false)

 public:
  // Pages of the last export whose matrix a worker filled.
  int PagesFilledByWorkers() const { return FPagesFilledByWorkers; }

 protected:
  // The pool's routine: prepares and converts one draft on a worker.
  virtual void ExportPage(TDpDraft& Draft);

 private:
  std::unique_ptr<TvlxIEMatrix> CreateMatrix();
  // The options of a conversion of the current matrix.
  TvlxBiffPageOptions PageOptions(int PageId, bool PageBreaks);
  TvlxBiffPageOptions PageOptions(int PageId, bool PageBreaks, TvlxIEMatrix* Matrix,
                                  const TvlxPageInfo& Page);
  // The object as the matrix takes it: nullptr for objects left out.
  TvlxView* ExportedView(TvlxComponent* Obj, Extended Inaccuracy);
  // Rebuilds the draft's page with Rebuilder and fills a matrix of its own;
  // on a worker (no WorkCanvas) false when an object needs the export thread.
  bool FillFromStore(TvlxDraftSheet& Draft, TvlxPageRebuilder& Rebuilder, TCanvas* WorkCanvas);
  // What each worker keeps for itself while pages are taken by their
  // index: its own rebuilder, made on its first page.
  TvlxPageRebuilder& WorkerRebuilder();
  // Converts the draft's matrix into its sheet and its own workbook.
  void ConvertDraft(TvlxDraftSheet& Draft);
  // Adds a converted sheet under a name no other sheet has.
  void AddSheet(std::unique_ptr<TBiffSheet> Sheet);
  // Converts the range of Options into sheets: rows past a sheet's last row
  // go on in a next sheet, columns past its last column are listed as left
  // out. False when a progress window was cancelled.
  bool AddSheets(TvlxBiffPageOptions Options, bool ShowProgress);
  // Lists what a sheet had no room for (its rows too with Rows): the export
  // ends with an error naming each place.
  void NoteLeftOut(const QString& Sheet, const TvlxBiffExtent& Extent, bool Rows);
  // Adds the sheets of the drafts processed so far, in page order, to the
  // workbook (the strings and formats of each adopted, the pages a worker
  // returned done here); All: every draft, once the pool is done.
  void AddProcessedSheets(bool All);
  void ConvertRemaining();
  // Adds the objects kept for a worker to the page's matrix (the page
  // turned out to need the export thread).
  void FillMatrixNow(TvlxIEMatrix& Matrix);
  // Frees the pages the workers are done with (on the export thread: the
  // page's objects may be linked to the report's).
  void FreeDonePages();
  void WriteFile();
  void FreeWorkingObjects();

  int FChunkSize = 0;
  QString FPassword;
  Extended FRowHeightScale = 1;
  int FParallelPages = 0;

  std::unique_ptr<TBiffWorkbook> FWorkbook;
  QSet<QString> FSheetNames;  // upper case, of the sheets added
  std::unique_ptr<TvlxIEMatrix> FMatrix;
  std::unique_ptr<TDpDraftPool> FPool;
  size_t FSheetsAdded = 0;  // the pool's drafts whose sheets were added
  TvlxPageInfo FLastPage;
  int FZCW = 0;
  int FTSW = 0;
  // Pages that failed and columns or rows that did not fit, by place.
  QStringList FLeftOut;
  // The current page's objects kept for a worker; FDeferPage is cleared by
  // the first object that must be added on the export thread.
  std::vector<TvlxView*> FViews;
  bool FDeferPage = false;
  std::mutex FDoneLock;
  std::vector<std::unique_ptr<TvlxComponent>> FDonePages;
  int FPagesFilledByWorkers = 0;
  // While the pages are taken by their index: the export thread's rebuilder.
  std::unique_ptr<TvlxPageRebuilder> FRebuilder;
  std::mutex FWorkersLock;
  std::map<std::thread::id, std::unique_ptr<TvlxPageRebuilder>> FWorkers;
  int FPageCount = 0;
};

}  // namespace velmora
