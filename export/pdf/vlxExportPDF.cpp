/*
 * Exports a report as a PDF document, drawing each page through a painter into a writer that lives
 * from Start to Finish. ShowModal fills the options, Start turns them into writer options and
 * opens the target, then each page passes through StartPage, ExportObject and FinishPage. Errors
 * in the page calls are remembered in FFailed, and Finish uses that to choose between discarding
 * the document and completing it with its outline. The list of written pages made in Start lets
 * the outline point only at pages that the document holds.
 */
#include "export/pdf/vlxExportPDF.h"

#include <exception>
#include <functional>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/pdf/vlxExportPDFDialog.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TypInfo.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Forms.h"

namespace velmora {

TvlxPDFExport::TvlxPDFExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("8707"), QStringLiteral("Adobe PDF file (*.pdf)|*.pdf"));
  DefaultExt = vlxResourceText(QStringLiteral("8708"), QStringLiteral(".pdf"));
  if (TApplication* app = Application()) FCreator = app->Name();
}

TvlxPDFExport::~TvlxPDFExport() = default;

void TvlxPDFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Compressed).Default(true);
  VELMORA_PROP(EmbeddedFonts).Default(false);
  VELMORA_PROP(EmbedFontsIfProtected).Default(true);
  VELMORA_PROP(OpenAfterExport).Default(false);
  VELMORA_PROP(PrintOptimized).Default(false);
  VELMORA_PROP(Outline).Default(false);
  VELMORA_PROP(Background).Default(false);
  VELMORA_PROP(HTMLTags).Default(true);
  VELMORA_PROP(Quality).Default(95);
  VELMORA_PROP(Title);
  VELMORA_PROP(Author);
  VELMORA_PROP(Subject);
  VELMORA_PROP(Keywords);
  VELMORA_PROP(Creator);
  VELMORA_PROP(Producer);
  VELMORA_PROP(UserPassword);
  VELMORA_PROP(OwnerPassword);
  VELMORA_PROP(HideToolbar).Default(false);
  VELMORA_PROP(HideMenubar).Default(false);
  VELMORA_PROP(HideWindowUI).Default(false);
  VELMORA_PROP(FitWindow).Default(false);
  VELMORA_PROP(CenterWindow).Default(false);
  VELMORA_PROP(PrintScaling).Default(false);
  VELMORA_PROP(ProtectionFlags);
}

QString TvlxPDFExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("PDFexport"), QStringLiteral("PDF file"));
}

// Copies the options into the dialog and takes them back only on OK. The title, the outline switch
// and a slave's FOpenAfterExport are set before the dialog opens, so these changes remain even
// after a cancel.
TModalResult TvlxPDFExport::ShowModal()
{
  if (FTitle.isEmpty() && Report) FTitle = Report->ReportOptions()->Name();
  // With a stream there is no file to ask for, so no dialog appears and the options stay as they
  // were set, FOutline included.
  if (Stream) return mrOk;
  // Replaces the value FOutline had before: the preview's outline visibility decides, and without
  // a report the outline is on.
  FOutline = Report ? Report->PreviewOptions()->OutlineVisible() : true;

  TvlxPDFExportDialog dialog(nullptr);
  if (SlaveExport) {
    dialog.OpenCB->SetVisible(false);
    // Hiding the box is not enough, since its state is loaded from this field and read back after
    // OK.
    FOpenAfterExport = false;
  }
  if (OverwritePrompt()) {
    TOpenOptions options = dialog.SaveDialog1->Options();
    options.Include(ofOverwritePrompt);
    dialog.SaveDialog1->SetOptions(options);
  }
  // For a slave even an empty name is shown, rather than one derived from the report.
  if (!FileName().isEmpty() || SlaveExport) {
    dialog.SaveDialog1->SetFileName(FileName());
  } else if (Report && !Report->FileName().isEmpty()) {
    QString name = Report->FileName();
    // A report path with Windows delimiters must also be cut down to its bare file name.
    name.replace(u'\\', u'/');
    dialog.SaveDialog1->SetFileName(ChangeFileExt(ExtractFileName(name), dialog.SaveDialog1->DefaultExt()));
  }

  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.CompressedCB->SetChecked(FCompressed);
  dialog.EmbeddedCB->SetChecked(FEmbeddedFonts);
  dialog.PrintOptCB->SetChecked(FPrintOptimized);
  dialog.BackgrCB->SetChecked(FBackground);
  dialog.OutlineCB->SetChecked(FOutline);
  // When the preview shows no outline the box is unchecked and locked, so reading it back gives
  // false again.
  dialog.OutlineCB->SetEnabled(FOutline);
  if (!PageNumbers.isEmpty()) {
    dialog.PageNumbersE->SetText(PageNumbers);
    dialog.PageNumbersRB->SetChecked(true);
  } else if (CurPage) {
    dialog.CurPageRB->SetChecked(true);
  }
  dialog.OwnPassE->SetText(FOwnerPassword);
  dialog.UserPassE->SetText(FUserPassword);
  dialog.PrintCB->SetChecked(FProtectionFlags.Contains(ePrint));
  dialog.ModCB->SetChecked(FProtectionFlags.Contains(eModify));
  dialog.CopyCB->SetChecked(FProtectionFlags.Contains(eCopy));
  dialog.AnnotCB->SetChecked(FProtectionFlags.Contains(eAnnot));
  dialog.TitleE->SetText(FTitle);
  dialog.AuthorE->SetText(FAuthor);
  dialog.SubjectE->SetText(FSubject);
  dialog.KeywordsE->SetText(FKeywords);
  dialog.CreatorE->SetText(FCreator);
  dialog.ProducerE->SetText(FProducer);
  dialog.HideToolbarCB->SetChecked(FHideToolbar);
  dialog.HideMenubarCB->SetChecked(FHideMenubar);
  dialog.HideWindowUICB->SetChecked(FHideWindowUI);
  dialog.FitWindowCB->SetChecked(FFitWindow);
  dialog.CenterWindowCB->SetChecked(FCenterWindow);
  dialog.PrintScalingCB->SetChecked(FPrintScaling);

  TModalResult result = dialog.ShowModal();
  if (result == mrOk) {
    FOwnerPassword = dialog.OwnPassE->Text();
    FUserPassword = dialog.UserPassE->Text();
    // Built up from an empty set, so unchecking a box withdraws a permission that was set before.
    TvlxPDFEncBits flags;
    if (dialog.PrintCB->Checked()) flags.Include(ePrint);
    if (dialog.ModCB->Checked()) flags.Include(eModify);
    if (dialog.CopyCB->Checked()) flags.Include(eCopy);
    if (dialog.AnnotCB->Checked()) flags.Include(eAnnot);
    SetProtectionFlags(flags);
    // Clearing both first means that with neither button checked the export is not limited to
    // certain pages.
    PageNumbers.clear();
    CurPage = false;
    if (dialog.CurPageRB->Checked())
      CurPage = true;
    else if (dialog.PageNumbersRB->Checked())
      PageNumbers = dialog.PageNumbersE->Text();
    FOpenAfterExport = dialog.OpenCB->Checked();
    FCompressed = dialog.CompressedCB->Checked();
    FEmbeddedFonts = dialog.EmbeddedCB->Checked();
    FPrintOptimized = dialog.PrintOptCB->Checked();
    FBackground = dialog.BackgrCB->Checked();
    FOutline = dialog.OutlineCB->Checked();
    FTitle = dialog.TitleE->Text();
    FAuthor = dialog.AuthorE->Text();
    FSubject = dialog.SubjectE->Text();
    FKeywords = dialog.KeywordsE->Text();
    FCreator = dialog.CreatorE->Text();
    FProducer = dialog.ProducerE->Text();
    FHideToolbar = dialog.HideToolbarCB->Checked();
    FHideMenubar = dialog.HideMenubarCB->Checked();
    FHideWindowUI = dialog.HideWindowUICB->Checked();
    FFitWindow = dialog.FitWindowCB->Checked();
    FCenterWindow = dialog.CenterWindowCB->Checked();
    FPrintScaling = dialog.PrintScalingCB->Checked();
    FQuality = StrToInt(dialog.Quality->Text());
    // Cancelling the save dialog turns the result into mrCancel, but the options read above are
    // kept for the next time.
    if (!SlaveExport) {
      if (!DefaultPath().isEmpty()) dialog.SaveDialog1->SetInitialDir(DefaultPath());
      if (dialog.SaveDialog1->Execute())
        SetFileName(dialog.SaveDialog1->FileName());
      else
        result = mrCancel;
    }
  }
  return result;
}

// Collects the options for one run. The passwords are handed over as bytes in the system's ANSI
// code page, while the document texts stay Unicode strings.
TvlxPDFWriterOptions TvlxPDFExport::WriterOptions() const
{
  TvlxPDFWriterOptions o;
  o.Compressed = FCompressed;
  o.EmbeddedFonts = FEmbeddedFonts;
  o.EmbedFontsIfProtected = FEmbedFontsIfProtected;
  o.Outline = FOutline;
  o.Title = FTitle;
  o.Author = FAuthor;
  o.Subject = FSubject;
  o.Keywords = FKeywords;
  o.Creator = FCreator;
  o.Producer = FProducer;
  o.UserPassword = TextToCodePage(FUserPassword, CP_ACP);
  o.OwnerPassword = TextToCodePage(FOwnerPassword, CP_ACP);
  o.ProtectionFlags = FProtectionFlags;
  o.HideToolbar = FHideToolbar;
  o.HideMenubar = FHideMenubar;
  o.HideWindowUI = FHideWindowUI;
  o.FitWindow = FFitWindow;
  o.CenterWindow = FCenterWindow;
  o.PrintScaling = FPrintScaling;
  return o;
}

// Settles the file name first, then the set of pages and the outline, and opens the writer last.
// When it returns false no writer has been made.
bool TvlxPDFExport::Start()
{
  const QString pdfExt = vlxResourceText(QStringLiteral("8708"), QStringLiteral(".pdf"));
  // A slave's own file name replaces any name set before, so the check for an empty name must come
  // after it.
  if (SlaveExport) SetFileName(vlxSlaveFileName(*this, pdfExt));
  if (FileName().isEmpty() && !Stream) return false;
  // Only a bare name is completed with the default folder; a name that already has a path is left
  // alone.
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());

  // The pages this export writes, for links and the outline.
  FReportPageCount = -1;
  FWrittenPages.clear();
  TvlxCustomPreviewPages* pages = Report ? Report->PreviewPages() : nullptr;
  if (pages) FReportPageCount = pages->Count();
  // The list holds page numbers counted from 1. When it stays empty, WrittenPosition treats the
  // document as holding all pages in order.
  if (!PageNumbers.trimmed().isEmpty() && FReportPageCount >= 0) {
    TStringList list;
    vlxExpandPageRanges(PageNumbers, list, FReportPageCount);
    for (int k = 0; k < list.Count(); ++k)
      FWrittenPages.push_back(list.Strings(k).toInt());
  }
  FOutlineUsed = nullptr;
  // An outline source set on the filter goes before the outline of the preview pages; without
  // either, or with FOutline off, none is written.
  if (FOutline) FOutlineUsed = FOutlineSource ? FOutlineSource : pages ? pages->Outline() : nullptr;

  // Held in a local until its Start has succeeded. If that throws, FWriter is not set to a writer
  // without an open target.
  auto writer = std::make_unique<TvlxPDFWriter>();
  writer->Start(WriterOptions(), Stream, Stream ? QString() : FileName());
  FWriter = std::move(writer);
  FMemoTexts.Clear();
  FPainter = TvlxPDFPainter();
  FFailed = false;
  return true;
}

// Notes the failure and passes the exception on unchanged. The note is needed because Finish runs
// later, possibly outside the handler, and must still know that a page is incomplete.
template <typename F>
void TvlxPDFExport::Guard(F&& Work)
{
  try {
    Work();
  } catch (...) {
    FFailed = true;
    throw;
  }
}

// Opens the page in the writer before anything is added to its content, then gives the painter the
// page height and origin that later objects are drawn with.
void TvlxPDFExport::StartPage(TvlxComponent* Page, int Index)
{
  if (!FWriter) return;
  Guard([&] {
    (void)Index;
    double width = 595.5, height = 842.25;  // A4 when the page is no report page
    FPageLeft = FPageTop = 0;
    auto* page = dynamic_cast<TvlxReportPage*>(Page);
    if (page) {
      // The factor 0.75 turns report pixels into points: a page 794 wide becomes 595.5, the same
      // as the A4 width above.
      width = page->Width() * 0.75;
      height = page->Height() * 0.75;
      // Margins use a factor of their own: a left margin of 200 gives an FPageLeft of 10.
      FPageLeft = page->LeftMargin() * 0.05;
      FPageTop = page->TopMargin() * 0.05;
    }
    FWriter->StartPage(width, height);
    FPainter.SetPage(height, FPageLeft, FPageTop);
    // PDF paints in the order of the content, so the background has to be added before the first
    // object or it would cover the page. A page with colour clNone gets no background.
    if (page && page->Color() != clNone)
      FWriter->Content() +=
          TvlxPDFPainter::PageBackground(page->Color(), width, height, page->LeftMargin(), page->TopMargin(),
                                         page->RightMargin(), page->BottomMargin());
  });
}

void TvlxPDFExport::ExportObject(TvlxComponent* Obj)
{
  Guard([&] {
    // The class check is what makes the static_cast below valid; components that are not views are
    // passed over without an error.
    if (!Obj || !FWriter || !Obj->InheritsFrom(TvlxView::StaticClass())) return;
    auto* view = static_cast<TvlxView*>(Obj);
    // Objects marked as not printable are left out unless the filter asks for them.
    if (!view->Printable() && !ExportNotPrintable()) return;
    RenderView(*view);
  });
}

void TvlxPDFExport::FinishPage(TvlxComponent* Page, int Index)
{
  Guard([&] {
    (void)Page, (void)Index;
    if (FWriter) FWriter->FinishPage();
  });
}

void TvlxPDFExport::Finish()
{
  // Nothing was started, or Finish has already run; a second call thus does nothing.
  if (!FWriter) return;
  // The writer is dropped whatever happens: an unfinished file is discarded,
  // and so is one whose pages failed to export (the driver calls Finish
  // also after an error), so no partial document replaces the target.
  std::unique_ptr<TvlxPDFWriter> writer = std::move(FWriter);
  // The kept texts name the document's fonts.
  FMemoTexts.Clear();
  // The export driver finishes the filter also from its handler of an error
  // raised outside the filter (a page that could not be read, say): the
  // document is then discarded too. A quiet stop by the user keeps the
  // pages written so far.
  if (const std::exception_ptr pending = std::current_exception()) {
    // The type of a pending exception can only be learned by rethrowing it. Both handlers end it
    // here, so it does not leave Finish, and the caller's own handling goes on as before.
    try {
      std::rethrow_exception(pending);
    } catch (const Exception& e) {
      // This only adds to FFailed and does not clear it. A termination raised inside Guard has
      // already set the flag, so that document is discarded all the same.
      if (!e.InheritsFrom(QStringLiteral("EExportTerminated"))) FFailed = true;
    } catch (...) {
      FFailed = true;
    }
  }
  if (FFailed) {
    writer->Abort();
    return;
  }
  // The callback gets the writer as an argument because FWriter has already been emptied above.
  writer->Finish([this](TvlxPDFWriter& w) { WriteOutline(w); });
  // Only the file this export has just written is opened, never a stream.
  if (FOpenAfterExport && !Stream && FileExists(FileName())) GetUIServices().ShellOpen(FileName());
}

// Turns a page index of the report, counted from 0, into the page's position in this document, or
// -1 when it is not written. With FWrittenPages holding 3 and 5, index 4 (page 5) gives position 1
// and index 3 (page 4) gives -1.
int TvlxPDFExport::WrittenPosition(int PageIndex) const
{
  if (PageIndex < 0) return -1;
  // Without a list, positions equal indexes. The upper limit applies only if the page count is
  // known: of 10 pages, index 9 is kept and index 10 gives -1.
  if (FWrittenPages.empty()) return FReportPageCount >= 0 && PageIndex >= FReportPageCount ? -1 : PageIndex;
  for (std::size_t k = 0; k < FWrittenPages.size(); ++k)
    if (FWrittenPages[k] == PageIndex + 1) return int(k);
  return -1;
}

// Works in two passes: the outline is first copied into a flat node list with all its links, then
// each node is written as one PDF object. The links must be complete beforehand, because an object
// names siblings and children that are written after it.
void TvlxPDFExport::WriteOutline(TvlxPDFWriter& Writer)
{
  TvlxCustomOutline* outline = FOutlineUsed;
  if (!outline) return;
  // The tree in pre-order: a node, its children, then its next sibling;
  // node 0 is the root. Siblings are visited by a loop, levels by a
  // recursion bounded by the outline's depth.
  struct TNode {
    // The links are positions in the node list, with -1 for none. Dest keeps the report's page
    // index and becomes a position in the document only when written.
    QString Title;
    int Dest = -1, Top = 0;
    int Count = 0;
    int First = -1, Last = -1, Next = -1, Prev = -1, Parent = -1;
  };
  // Nodes refer to each other by index since push_back may move them in memory, which would break
  // pointers and references.
  std::vector<TNode> nodes(1);
  constexpr int kMaxDepth = 256;
  // Adds the entries of the outline's current level as children of parent, then descends into each
  // one.
  const std::function<void(int, int)> build = [&](int parent, int depth) {
    const int count = outline->Count();
    for (int i = 0; i < count; ++i) {
      QString text;
      int page = 0, top = 0;
      outline->GetItem(i, text, page, top);
      if (WrittenPosition(page) < 0) continue;  // with everything below it
      const int index = int(nodes.size());
      TNode node;
      node.Title = text;
      node.Dest = page;
      node.Top = top;
      node.Parent = parent;
      // The parent's last child so far is the new node's previous sibling. For a first child it is
      // -1, and the parent's First is set instead.
      node.Prev = nodes[std::size_t(parent)].Last;
      nodes.push_back(node);
      if (node.Prev >= 0)
        nodes[std::size_t(node.Prev)].Next = index;
      else
        nodes[std::size_t(parent)].First = index;
      nodes[std::size_t(parent)].Last = index;
      // Entries at depth 256 are still added, but what lies below them is left out.
      if (depth < kMaxDepth) {
        outline->LevelDown(i);
        build(index, depth + 1);
        // Must match the LevelDown above: Count and GetItem work on the outline's current level,
        // so without it the loop would continue among the children.
        outline->LevelUp();
      }
      nodes[std::size_t(parent)].Count += 1;
    }
  };
  // The outline may stand at any level from earlier use, and the walk has to begin at the top.
  outline->LevelRoot();
  build(0, 0);
  if (nodes.size() == 1) return;  // no entry on a written page

  // Nodes are written in the order they were made, so node k is object
  // root + k.
  const int root = Writer.NewObjectNumber();
  // Gives references to objects not yet written: with root 40, node 3 is "43 0 R". This holds only
  // while the loop below takes exactly one object number per node and nothing else takes one in
  // between.
  const auto ref = [root](int node) { return QByteArray::number(root + node) + " 0 R"; };
  Writer.WriteLine(QByteArray::number(root) + " 0 obj");
  Writer.WriteLine("<<");
  Writer.WriteLine("/Type /Outlines");
  Writer.WriteLine("/Count " + QByteArray::number(nodes[0].Count));
  Writer.WriteLine("/First " + ref(nodes[0].First));
  Writer.WriteLine("/Last " + ref(nodes[0].Last));
  Writer.WriteLine(">>");
  Writer.WriteLine("endobj");
  for (std::size_t k = 1; k < nodes.size(); ++k) {
    const TNode& node = nodes[k];
    const int number = Writer.NewObjectNumber();
    Writer.WriteLine(QByteArray::number(number) + " 0 obj");
    Writer.WriteLine("<<");
    Writer.WriteLine("/Title " + Writer.TextString(node.Title, number));
    Writer.WriteLine("/Parent " + ref(node.Parent));
    // The first sibling has no Prev and the last no Next; leaving the key out is how PDF marks the
    // ends of the chain.
    if (node.Prev >= 0) Writer.WriteLine("/Prev " + ref(node.Prev));
    if (node.Next >= 0) Writer.WriteLine("/Next " + ref(node.Next));
    if (node.First >= 0) {
      Writer.WriteLine("/First " + ref(node.First));
      Writer.WriteLine("/Last " + ref(node.Last));
      Writer.WriteLine("/Count " + QByteArray::number(node.Count));
    }
    const int w = WrittenPosition(node.Dest);
    // An entry whose page has no object in the writer is still written, but without a destination.
    if (w >= 0 && std::size_t(w) < Writer.PageRefs().size()) {
      const double h = Writer.PageHeights()[std::size_t(w)];
      // PDF measures upwards from the bottom edge, the outline downwards from the top. On a page
      // 842.25 points high, a Top of 100 gives 842.25 - 75 = 767.25, written as 767. The closing 0
      // of the destination keeps the reader's current zoom.
      Writer.WriteLine("/Dest [" + QByteArray::number(Writer.PageRefs()[std::size_t(w)]) + " 0 R /XYZ 0 " +
                       QByteArray::number(vlxRound(h - node.Top * 0.75)) + " 0]");
    }
    Writer.WriteLine(">>");
    Writer.WriteLine("endobj");
  }
  // Reached only when at least one entry was written, so a document without entries gets no
  // outline root.
  Writer.SetOutlineRoot(root);
}

}  // namespace velmora
