/*
 * Turns prepared report pages into one RTF document. Start creates the matrix and the font and
 * colour tables, ExportObject and FinishPage fill the matrix page by page, and Finish calls
 * WriteDocument and then releases everything. WriteDocument makes the table rows first, in
 * temporary files, because writing them adds entries to the tables that stand at the head of the
 * document; after that it sends the head, the header and footer groups and the body to the output.
 * Start must have returned true before objects arrive, since it creates the matrix they go into.
 */
#include "export/rtf/vlxExportRTF.h"

#include <algorithm>
#include <functional>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/rtf/vlxExportRTFDialog.h"
#include "export/rtf/vlxRTFRows.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxExportErrors.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

QString RTFExtension()
{
  return vlxResourceText(QStringLiteral("8505"), QStringLiteral(".rtf"));
}

QByteArray Num(qint64 Value)
{
  return QByteArray::number(Value);
}

// Pads one-digit date parts for the information group, so 7 becomes "07".
QByteArray TwoDigits(int Value)
{
  return QByteArray::number(Value).rightJustified(2, '0');
}

// Rows wait in a temporary file until the tables that come before them in
// the document are complete.
class TScratch {
 public:
  // FStream opens the name that FFile supplies, so FFile has to stay declared before it; on
  // destruction the stream then closes before the temporary file object goes.
  explicit TScratch(const QString& TempDir) : FFile(TempDir), FStream(FFile.FileName(), fmOpenReadWrite) {}

  QByteArray& Buffer() { return FBuffer; }
  // Moves the buffer to the file once it holds enough.
  void Spill(bool Always = false)
  {
    // The limit is 65536 bytes, or 1 with Always, so a forced spill writes any remainder but skips
    // an empty buffer.
    if (FBuffer.size() < (Always ? 1 : 1 << 16)) return;
    FStream.WriteBuffer(FBuffer.constData(), FBuffer.size());
    FBuffer.clear();
  }
  // Flushes the rest, rewinds and passes the file on in blocks of at most 64 KB, so the rows are
  // not gathered in memory again. The last block is cut to the bytes really read.
  void CopyTo(const std::function<void(const QByteArray&)>& Out)
  {
    Spill(true);
    FStream.SetPosition(0);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
      const int64_t read = FStream.Read(block.data(), block.size());
      if (read <= 0) break;
      Out(block.left(qsizetype(read)));
    }
  }

 private:
  TTempFile FFile;
  TFileStream FStream;
  QByteArray FBuffer;
};

// A row made of nothing but the background between the objects.
bool OnlyBackground(const TvlxIEMatrix& Part, int Row)
{
  // Empty cells, the fill object and objects whose Parent is the fill count as background. Without
  // a fill object, any object in the row is content. Width counts column edges, so the loop stops
  // one short of it.
  const TvlxIEMObject* fill = Part.AreaFillObject();
  for (int x = 0; x + 1 < Part.Width(); ++x) {
    const TvlxIEMObject* obj = Part.GetObject(x, Row);
    if (obj && (!fill || (obj != fill && obj->Parent != fill))) return false;
  }
  return true;
}

}  // namespace

TvlxRTFExport::TvlxRTFExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("8504"), QStringLiteral("RTF file (*.rtf)|*.rtf"));
  DefaultExt = RTFExtension();
}

TvlxRTFExport::~TvlxRTFExport() = default;

void TvlxRTFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ExportPageBreaks).Default(true);
  VELMORA_PROP(ExportPictures).Default(true);
  VELMORA_PROP(PictureType).Default(gpPNG);
  VELMORA_PROP(Wysiwyg).Default(true);
  VELMORA_PROP(HeaderFooterMode).Default(hfText);
  VELMORA_PROP(AutoSize).Default(false);
  VELMORA_PROP(Creator);
  P.Prop(QStringLiteral("SuppressPageHeadersFooters"), &ThisClass::GetSuppressPageHeadersFooters,
         &ThisClass::SetSuppressPageHeadersFooters)
      .Default(false);
  VELMORA_PROP(OpenAfterExport).Default(false);
}

QString TvlxRTFExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("RTFexport"), QStringLiteral("RTF file"));
}

// ---------------------------------------------------------------- the dialog

TModalResult TvlxRTFExport::ShowModal()
{
  // With a caller's stream there is nothing to ask: no file name is needed and the options stay as
  // the caller set them.
  if (Stream) return mrOk;
  TvlxRTFExportDialog dialog(nullptr);
  if (SlaveExport) {
    dialog.OpenCB->SetVisible(false);
    FOpenAfterExport = false;
  }
  dialog.ShowFilterSettings(*this);
  dialog.PColontitulCB->SetItemIndex(int(FHeaderFooterMode));
  dialog.ContinuousCB->SetChecked(SuppressPageHeadersFooters);
  dialog.PicturesCB->SetChecked(FExportPictures);
  dialog.PageBreaksCB->SetChecked(FExportPageBreaks);
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.OpenCB->SetChecked(FOpenAfterExport);

  if (const TModalResult result = dialog.ShowModal(); result != mrOk) return result;
  // The combo's index is the enum's value. With nothing selected the index is -1, which the clamp
  // turns into 0, hfText.
  FHeaderFooterMode = TvlxHeaderFooterMode(std::clamp(dialog.PColontitulCB->ItemIndex(), 0, int(hfNone)));
  // hfPrint forces this on, because one header group and one footer group serve the whole document
  // and WriteDocument would add the rows of each page's header and footer to them.
  SuppressPageHeadersFooters = dialog.ContinuousCB->Checked() || FHeaderFooterMode == hfPrint;
  FExportPictures = dialog.PicturesCB->Checked();
  FExportPageBreaks = dialog.PageBreaksCB->Checked();
  FWysiwyg = dialog.WCB->Checked();
  FOpenAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  // The options above are stored already, so they stay changed even when this call returns
  // something other than mrOk.
  return dialog.TakeFilterSettings(*this);
}

// ---------------------------------------------------------------- starting and pages

bool TvlxRTFExport::Start()
{
  if (SlaveExport) SetFileName(vlxSlaveFileName(*this, RTFExtension()));
  // Leaving here creates no matrix; Finish checks for that and writes nothing.
  if (FileName().isEmpty() && !Stream) return false;
  // The default folder goes only before a name without a path of its own.
  if (!Stream && ExtractFilePath(NormalizePathDelimiters(FileName())).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());

  FMatrix = std::make_unique<TvlxIEMPagedMatrix>(UseFileCache(),
                                                 Report ? Report->EngineOptions()->TempDir() : QString());
  TvlxIEMatrix& matrix = FMatrix->Matrix();
  // Finish shows the filter's own progress while the document is written.
  matrix.ShowProgress = false;
  matrix.Report = Report;
  matrix.Inaccuracy = FWysiwyg ? 0.5 : 10;
  // TextCell writes no rotation words, so rotated text has to arrive as a picture.
  matrix.RotatedAsImage = true;
  matrix.RichText = true;
  matrix.PlainRich = false;
  matrix.AreaFill = true;
  matrix.CropAreaFill = true;
  matrix.DeleteHTMLTags = false;
  matrix.BackgroundImage = false;
  matrix.Background = false;
  matrix.Printable = ExportNotPrintable();
  // Has to agree with vlxRTFWritePicture, which reads Image() for gpBMP and Metafile() for the
  // other types.
  matrix.EMFPictures = FPictureType != gpBMP;
  matrix.Gradients = FExportPictures ? TvlxIEMGradients::Picture : TvlxIEMGradients::Fill;
  matrix.EMFRecords = FPictureType == gpEMF;
  FTables = std::make_unique<TvlxRTFTables>();
  FCurrentPage = 0;
  return true;
}

void TvlxRTFExport::StartPage(TvlxComponent*, int)
{
  ++FCurrentPage;
}

void TvlxRTFExport::ExportObject(TvlxComponent* Obj)
{
  if (!Obj) return;
  TvlxIEMatrix& matrix = FMatrix->Matrix();
  // The bands are announced before the view test below, so an object that is not a view can still
  // set the page's header or footer.
  if (Obj->InheritsFrom(TvlxPageHeader::StaticClass())) matrix.SetPageHeader(static_cast<TvlxBand*>(Obj));
  if (Obj->InheritsFrom(TvlxPageFooter::StaticClass())) matrix.SetPageFooter(static_cast<TvlxBand*>(Obj));
  if (!Obj->InheritsFrom(TvlxView::StaticClass())) return;
  auto* view = static_cast<TvlxView*>(Obj);
  if (!view->Printable() && !ExportNotPrintable()) return;
  if (view->InheritsFrom(TvlxCustomMemoView::StaticClass())) {
    // Memos are added even with pictures switched off, and an exception here is not caught, unlike
    // one from a picture.
    FMatrix->AddObject(view);
  } else if (FExportPictures) {
    // A picture that cannot be drawn is an error of its own; the rest of
    // the page goes on.
    try {
      FMatrix->AddObject(view);
    } catch (const Exception& e) {
      ReportError(QStringLiteral("%1: %2").arg(view->Name(), e.Message()));
    }
  }
}

void TvlxRTFExport::FinishPage(TvlxComponent* Page, int Index)
{
  // Anything but a report page still closes the page in the matrix, as portrait with zero size and
  // margins.
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  FMatrix->AddPage(page ? page->Orientation() : poPortrait, page ? page->Width() : 0,
                   page ? page->Height() : 0, page ? page->LeftMargin() : 0, page ? page->TopMargin() : 0,
                   page ? page->RightMargin() : 0, page ? page->BottomMargin() : 0,
                   page && page->MirrorMargins(), Index);
}

// ---------------------------------------------------------------- writing

void TvlxRTFExport::ReportError(const QString& Message)
{
  // Returns normally when the message need not be raised again, so callers must be able to go on
  // after it.
  if (vlxListExportError(Report, Errors, Message)) throw ERTFExportError(Message);
}

QByteArray TvlxRTFExport::SectionSettings(int Page) const
{
  const TvlxIEMatrix& m = FMatrix->Matrix();
  // RTF measures in twips and the factors convert to them: a page width of 794 gives 794 * 15.02 =
  // 11925.88, written as 11926, and a margin of 10 gives 564.8, written as 565.
  const auto times = [](Extended Value, double Factor) { return Num(RoundHalfEven(Value * Factor)); };
  QByteArray line =
      "\\pgwsxn" + times(m.GetPageWidth(Page), 15.02) + "\\pghsxn" + times(m.GetPageHeight(Page), 15.02) +
      "\\marglsxn" + times(m.GetPageLMargin(Page), 56.48) + "\\margrsxn" +
      times(m.GetPageRMargin(Page), 56.48) + "\\margtsxn" + times(m.GetPageTMargin(Page), 56.48) +
      "\\margbsxn" + times(m.GetPageBMargin(Page), 56.48) + "\r\n";
  if (m.GetPageOrientation(Page) == poLandscape) line += "\\lndscpsxn\r\n";
  return line;
}

QByteArray TvlxRTFExport::InfoGroup() const
{
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDateTime(CreationTime(), year, month, day, hour, minute, second, msec);
  // Title and author are free text and go through vlxRTFEscape, so a brace in a report name cannot
  // end the group. Without a report the title is empty.
  return "{\\info{\\title " + vlxRTFEscape(Report ? Report->ReportOptions()->Name() : QString()) +
         "}{\\author " + vlxRTFEscape(FCreator) + "}{\\creatim\\yr" +
         QByteArray::number(year).rightJustified(4, '0') + "\\mo" + TwoDigits(month) + "\\dy" +
         TwoDigits(day) + "\\hr" + TwoDigits(hour) + "\\min" + TwoDigits(minute) + "}}\r\n";
}

// Out is not called until the rows are done, so an exception while they are built leaves the
// output without a byte. Stopping the progress window only ends the rows early; the document is
// still completed and closed.
void TvlxRTFExport::WriteDocument(const std::function<void(const QByteArray&)>& Out)
{
  FMatrix->Prepare();
  const TvlxIEMatrix& whole = FMatrix->Matrix();
  const int pages = whole.PagesCount();
  const QString tempDir = Report ? Report->EngineOptions()->TempDir() : QString();
  FProgress.reset(NewProgressWindow());
  if (FProgress) {
    FProgress->Execute(std::max(0, FMatrix->Height() - 1),
                       vlxResourceText(QStringLiteral("ProgressWait"), QStringLiteral("Please wait")), true,
                       true);
  }

  // The rows first: the font and colour tables fill while they are written.
  const bool print = FHeaderFooterMode == hfPrint;
  TScratch body(tempDir);
  std::unique_ptr<TScratch> header, footer;
  if (print) {
    header = std::make_unique<TScratch>(tempDir);
    footer = std::make_unique<TScratch>(tempDir);
  }
  TvlxRTFRowWriter::TOptions options;
  options.AutoSize = FAutoSize;
  options.ExportPictures = FExportPictures;
  options.PictureType = FPictureType;
  // With hfPrint the header and footer objects have passes of their own; with hfNone no pass takes
  // them, so they are left out.
  options.BodyWithoutHeadersFooters = FHeaderFooterMode != hfText;
  TvlxRTFRowWriter writer(*FTables, options);
  // The last page uses 14.5 twips per unit of height instead of 15, and a one-page document is on
  // its last page from the start. A row 20 units high becomes 290 there and 300 elsewhere.
  const double firstFactor = pages == 1 ? 14.5 : 15;
  double factor = firstFactor;
  int page = 0;
  FMatrix->ForEachPart([&](TvlxIEMatrix& Part) {
    // Must come before the part's first row: it resets the counters and merges the rich text that
    // WriteRow and TextCell rely on.
    writer.PrePass(Part);
    for (int j = 0; j + 1 < Part.Height(); ++j) {
      if (FProgress) {
        FProgress->Tick();
        if (FProgress->Terminated()) return false;
      }
      bool writeRow = true;
      // The first row whose top is at or below the break opens the next section. Past the last
      // page's break, page equals pages: no further settings are written, and the min below keeps
      // the margin lookup on the last page.
      if (FExportPageBreaks && page < pages && Part.GetYPosById(j) >= whole.GetPageBreak(page)) {
        body.Buffer() += "\\pard\\sect\r\n";
        ++page;
        if (page < pages) body.Buffer() += SectionSettings(page);
        if (page == pages - 1) factor = 14.5;
        // The break takes the place of the gap above the next page's
        // content; a row with content (a page without top margin) follows.
        writeRow = !OnlyBackground(Part, j);
      }
      if (print) {
        // Header and footer belong to the whole document, so they take the first page's factor and
        // margin whichever page the row is on.
        writer.WriteRow(Part, j, TvlxRTFPass::Header, firstFactor, whole.GetPageLMargin(0), header->Buffer());
        writer.WriteRow(Part, j, TvlxRTFPass::Footer, firstFactor, whole.GetPageLMargin(0), footer->Buffer());
        header->Spill();
        footer->Spill();
      }
      if (writeRow)
        writer.WriteRow(Part, j, TvlxRTFPass::Body, factor, whole.GetPageLMargin(std::min(page, pages - 1)),
                        body.Buffer());
      body.Spill();
    }
    writer.Forget();
    return true;
  });

  // The rows have asked for their fonts and colours by now, so both tables are complete and agree
  // with the numbers used in the rows.
  Out("{\\rtf1\\ansi\r\n");
  for (const QByteArray& line : FTables->FontTableLines())
    Out(line + "\r\n");
  for (const QByteArray& line : FTables->ColorTableLines())
    Out(line + "\r\n");
  Out(InfoGroup());
  // No break precedes the first section, so its settings go here; those of later sections follow
  // their "\sect" in the body.
  Out(SectionSettings(0));
  if (print) {
    Out("{\\header \r\n");
    header->CopyTo(Out);
    Out("}\r\n{\\footer \r\n");
    footer->CopyTo(Out);
    Out("}\r\n");
  }
  body.CopyTo(Out);
  Out("}\r\n");
}

void TvlxRTFExport::Finish()
{
  // The destructor runs on every way out, the early return and exceptions included, so the
  // progress window, matrix and tables do not outlive the export.
  struct TFree {
    TvlxRTFExport& Filter;
    ~TFree()
    {
      Filter.FProgress.reset();
      Filter.FMatrix.reset();
      Filter.FTables.reset();
    }
  } free{*this};
  // A failed export (not a quiet stop) writes no document.
  if (!FMatrix || vlxExportFailureInFlight()) return;
  try {
    if (Stream) {
      WriteDocument([this](const QByteArray& Bytes) { Stream->WriteBytes(Bytes); });
    } else {
      // The target changes only once the document is complete (or the user
      // stopped it: then it holds the rows written so far).
      TAtomicFileWriter file(FileName(), kKeepFileMode, false);
      WriteDocument([&file](const QByteArray& Bytes) { file.Write(Bytes); });
      // An exception in WriteDocument skips both the commit and the opening of the file.
      file.Commit();
      if (FOpenAfterExport) GetUIServices().ShellOpen(FileName());
    }
  } catch (const ERTFExportError&) {
    // ReportError has listed this one already; the handler below would list it a second time.
    throw;
  } catch (const Exception& e) {
    ReportError(e.Message());
  }
}

}  // namespace velmora
