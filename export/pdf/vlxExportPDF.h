// The PDF export filter: writes the prepared pages the export driver hands
// it as a PDF 1.5 file through TvlxPDFWriter. Its options persist between
// exports; what one export derives from them (the owner password that
// defaults to the user password, the embedding of a protected document)
// stays inside that export and never changes the options.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"
#include "export/pdf/vlxPDFMemoText.h"
#include "export/pdf/vlxPDFPainter.h"
#include "export/pdf/vlxPDFWriter.h"

namespace velmora {

class TvlxCustomMemoView;
class TvlxView;
class TvlxCustomOutline;

class TvlxPDFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxPDFExport, TvlxCustomExportFilter)

 public:
  explicit TvlxPDFExport(TComponent* AOwner);
  ~TvlxPDFExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // The options dialog and then the save dialog: mrOk, or mrCancel when
  // either is cancelled. A caller's Stream needs no dialog (mrOk at once).
  TModalResult ShowModal() override;
  // Opens the output and writes the header; false when there is neither a
  // file name nor a stream. A file that cannot be created raises.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  // Views go to the page content; bands and other components are ignored.
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  void Finish() override;

  // The options of one export, as Start hands them to the writer.
  TvlxPDFWriterOptions WriterOptions() const;
  // The writer of the running export (valid from Start to Finish).
  TvlxPDFWriter& Writer() { return *FWriter; }
  // Left and top offsets of the current page, in points.
  double PageLeft() const { return FPageLeft; }
  double PageTop() const { return FPageTop; }
  // Coordinates, colours and frames of the current page.
  TvlxPDFPainter& Painter() { return FPainter; }

  // One view of the current page: its link first, then memos as text,
  // lines, shapes and check boxes as vector paths, anything else as a
  // picture.
  void RenderView(TvlxView& View);
  // A memo as PDF text: clip, shadow, background, frame, rotation, ruled
  // lines and one text object per laid-out line.
  void RenderMemo(TvlxCustomMemoView& Memo);
  // A view drawn into a bitmap, placed as a JPEG image with its frame
  // drawn as vectors over it. A drawing error is listed in the report's
  // errors; the picture keeps what was drawn.
  void RenderPicture(TvlxView& View);
  // Barcodes and rich text are drawn as vector paths and text instead
  // (sharp at any zoom, their text searchable), their frames as well.
  static bool DrawsAsVectors(const TvlxView& View);
  void RenderVectors(TvlxView& View);
  // The link annotation of a view's URL ("#anchor", "@page" or an address).
  void AddLink(TvlxView& View);
  // The outline written in Finish when Outline is on: the report's prepared
  // outline unless a test sets another.
  void SetOutlineSource(TvlxCustomOutline* Source) { FOutlineSource = Source; }
  // Where the drawing errors of pictures go when the view has no report.
  TStrings* Errors = nullptr;

  VLX_EXPORT_OPTION(bool, Compressed, true)
  VLX_EXPORT_OPTION(bool, EmbeddedFonts, false)
  VLX_EXPORT_OPTION(bool, EmbedFontsIfProtected, true)
  VLX_EXPORT_OPTION(bool, OpenAfterExport, false)
  VLX_EXPORT_OPTION(bool, PrintOptimized, false)
  VLX_EXPORT_OPTION(bool, Outline, false)
  VLX_EXPORT_OPTION(bool, Background, false)
  VLX_EXPORT_OPTION(bool, HTMLTags, true)
  VLX_EXPORT_OPTION(int, Quality, 95)
  VLX_EXPORT_OPTION(QString, Title, QString())
  VLX_EXPORT_OPTION(QString, Author, QStringLiteral("Velmora"))
  VLX_EXPORT_OPTION(QString, Subject, QStringLiteral("Velmora PDF export"))
  VLX_EXPORT_OPTION(QString, Keywords, QString())
  VLX_EXPORT_OPTION(QString, Creator, QString())
  VLX_EXPORT_OPTION(QString, Producer, QString())
  VLX_EXPORT_OPTION(QString, UserPassword, QString())
  VLX_EXPORT_OPTION(QString, OwnerPassword, QString())
  VLX_EXPORT_OPTION(bool, HideToolbar, false)
  VLX_EXPORT_OPTION(bool, HideMenubar, false)
  VLX_EXPORT_OPTION(bool, HideWindowUI, false)
  VLX_EXPORT_OPTION(bool, FitWindow, false)
  VLX_EXPORT_OPTION(bool, CenterWindow, false)
  VLX_EXPORT_OPTION(bool, PrintScaling, false)
  VLX_EXPORT_OPTION(TvlxPDFEncBits, ProtectionFlags, vlxPDFAllPermissions)

 private:
  // Runs one step of the export; an exception marks the export as failed.
  template <typename F>
  void Guard(F&& Work);

  // The position of a report page among the written pages; -1 when it is
  // not written.
  int WrittenPosition(int PageIndex) const;
  void WriteOutline(TvlxPDFWriter& Writer);
  QByteArray LinkRect(const TvlxView& View);
  // Lists an error of a view's own drawing in the report's errors.
  void ListDrawingError(TvlxView& View, const std::exception& Error);

  std::unique_ptr<TvlxPDFWriter> FWriter;
  bool FFailed = false;
  std::vector<int> FWrittenPages;  // 1-based report page numbers; empty: all
  int FReportPageCount = -1;       // -1 when unknown
  TvlxCustomOutline* FOutlineSource = nullptr;
  TvlxCustomOutline* FOutlineUsed = nullptr;
  TvlxPDFPainter FPainter;
  // The memo texts drawn in the running export's document.
  TvlxPDFMemoTexts FMemoTexts;
  double FPageLeft = 0, FPageTop = 0;
  bool FOwnFile = false;
};

}  // namespace velmora
