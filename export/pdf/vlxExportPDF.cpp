#include "export/pdf/vlxExportPDF.h"

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/TypInfo.h"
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

bool TvlxPDFExport::Start()
{
  const QString pdfExt = vlxResourceText(QStringLiteral("8708"), QStringLiteral(".pdf"));
  if (SlaveExport) {
    const QString reportFile = Report ? Report->FileName() : QString();
    if (!reportFile.isEmpty())
      SetFileName(ChangeFileExt(GetTempPath() + ExtractFileName(reportFile), pdfExt));
    else
      SetFileName(ChangeFileExt(vlxNewTempFileName(), pdfExt));
  }
  if (FileName().isEmpty() && !Stream) return false;
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());

  auto writer = std::make_unique<TvlxPDFWriter>();
  writer->Start(WriterOptions(), Stream, Stream ? QString() : FileName());
  FWriter = std::move(writer);
  FPainter = TvlxPDFPainter();
  FFailed = false;
  return true;
}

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

void TvlxPDFExport::StartPage(TvlxComponent* Page, int Index)
{
  if (!FWriter) return;
  Guard([&] {
    (void)Index;
    double width = 595.5, height = 842.25;  // A4 when the page is no report page
    FPageLeft = FPageTop = 0;
    auto* page = dynamic_cast<TvlxReportPage*>(Page);
    if (page) {
      width = page->Width() * 0.75;
      height = page->Height() * 0.75;
      FPageLeft = page->LeftMargin() * 0.05;
      FPageTop = page->TopMargin() * 0.05;
    }
    FWriter->StartPage(width, height);
    FPainter.SetPage(height, FPageLeft, FPageTop);
    if (page && page->Color() != clNone)
      FWriter->Content() +=
          TvlxPDFPainter::PageBackground(page->Color(), width, height, page->LeftMargin(), page->TopMargin(),
                                         page->RightMargin(), page->BottomMargin());
  });
}

void TvlxPDFExport::ExportObject(TvlxComponent* Obj)
{
  Guard([&] {
    auto* view = dynamic_cast<TvlxView*>(Obj);
    if (!view || !FWriter) return;
    if (!view->Printable() && !ExportNotPrintable()) return;
    QByteArray& content = FWriter->Content();
    if (auto* line = dynamic_cast<TvlxCustomLineView*>(view))
      content += FPainter.Line(*line);
    else if (auto* shape = dynamic_cast<TvlxShapeView*>(view))
      content += FPainter.Shape(*shape);
    // Memos, check boxes and pictures are drawn by the page renderer still to
    // come; until then they add nothing to the page.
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
  if (!FWriter) return;
  // The writer is dropped whatever happens: an unfinished file is discarded,
  // and so is one whose pages failed to export (the driver calls Finish
  // also after an error), so no partial document replaces the target.
  std::unique_ptr<TvlxPDFWriter> writer = std::move(FWriter);
  if (FFailed)
    writer->Abort();
  else
    writer->Finish();
}

}  // namespace velmora
