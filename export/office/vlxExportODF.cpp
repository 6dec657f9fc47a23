/*
 * Gathers a report's objects in one paged matrix and turns them into a zipped OpenDocument
 * package. Start creates FMatrix, ExportObject and FinishPage fill it page by page, and Finish
 * prepares it, writes the package through WritePackage and frees it, so the calls must come in
 * that order. The first page has a second role: its margins and size become the document's page
 * layout, and its objects are also drawn small into FThumbnail. WritePackage lays the parts out as
 * files before zipping them, and the styles and the manifest wait for results of the content part.
 */
#include "export/office/vlxExportODF.h"

#include <QDateTime>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxVersion.h"
#include "core/vlxView.h"
#include "export/office/vlxExportODFDialog.h"
#include "export/office/vlxODFContent.h"
#include "export/office/vlxODFWriter.h"
#include "export/office/vlxOfficeExport.h"
#include "export/vlxExportErrors.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxZip.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// ExportType is appended to this, so "text" gives application/vnd.oasis.opendocument.text. The
// mimetype file and the manifest's root entry both build their value this way and must agree.
constexpr char MimeTypePrefix[] = "application/vnd.oasis.opendocument.";

// The export's creation time (local days since 1899-12-30) as text.
QString CreationDate(TDateTime Value)
{
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  // Days become milliseconds. The cast to qint64 cuts toward zero, so half a millisecond is added
  // away from zero first to round: 1.5 days give 129600000 ms, a day and a half after the epoch.
  const QDateTime moment = epoch.addMSecs(qint64(Value * 86400000.0 + (Value >= 0 ? 0.5 : -0.5)));
  return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Turns the false of a failed creation into an exception, so that the package writing stops at the
// first folder it cannot make.
void MakeFolder(const QString& Folder)
{
  if (!ForceDirectories(Folder)) throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(Folder));
}

}  // namespace

void vlxDeleteFolder(const QString& Folder)
{
  RemoveFolderTree(Folder);
}

QString vlxGetRegistryMimeType(const QString& Key)
{
  static const char* const types[][2] = {{".png", "image/png"},   {".bmp", "image/bmp"},
                                         {".emf", "image/x-emf"}, {".wmf", "image/x-wmf"},
                                         {".jpg", "image/jpeg"},  {".gif", "image/gif"}};
  // The key needs its dot and may be in either case: ".PNG" finds image/png, while "png" and
  // ".jpeg" find nothing and give the empty string.
  for (const auto& type : types)
    if (Key.compare(QLatin1String(type[0]), Qt::CaseInsensitive) == 0) return QLatin1String(type[1]);
  return QString();
}

// ---------------------------------------------------------------- the filter

TvlxODFExport::TvlxODFExport(TComponent* AOwner)
    : TvlxCustomExportFilter(AOwner), FThumbnail(std::make_unique<TBitmap>())
{
}

// Defined here because the header only forward-declares the matrix, bitmap and progress classes,
// and unique_ptr needs the complete types to delete them.
TvlxODFExport::~TvlxODFExport() = default;

// The defaults given here repeat the initial values of the VLX_EXPORT_OPTION lines in the header.
// Change both places together.
void TvlxODFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ExportPageBreaks).Default(true);
  VELMORA_PROP(ExportStyles).Default(true);
  VELMORA_PROP(Wysiwyg).Default(true);
  VELMORA_PROP(Background).Default(true);
  VELMORA_PROP(Creator);
  VELMORA_PROP(EmptyLines).Default(true);
  VELMORA_PROP(SingleSheet).Default(false);
  VELMORA_PROP(Language);
  VELMORA_PROP(PictureType).Default(gpPNG);
  VELMORA_PROP(OpenAfterExport).Default(false);
}

TvlxODSExport::TvlxODSExport(TComponent* AOwner) : TvlxODFExport(AOwner)
{
  // Goes unchanged into the package's media type, so it has to be the exact ending that
  // OpenDocument defines, not a display text.
  ExportType = QStringLiteral("spreadsheet");
  FilterDesc = vlxResourceText(QStringLiteral("ODSExportFilter"),
                               QStringLiteral("OpenDocument spreadsheet (*.ods)|*.ods"));
  DefaultExt = vlxResourceText(QStringLiteral("8960"), QStringLiteral(".ods"));
  ExportTitle = vlxResourceText(QStringLiteral("ODSExport"), QStringLiteral("OpenDocument spreadsheet"));
}

QString TvlxODSExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("ODSExport"), QStringLiteral("OpenDocument spreadsheet"));
}

TvlxODTExport::TvlxODTExport(TComponent* AOwner) : TvlxODFExport(AOwner)
{
  ExportType = QStringLiteral("text");
  FilterDesc =
      vlxResourceText(QStringLiteral("ODTExportFilter"), QStringLiteral("OpenDocument text (*.odt)|*.odt"));
  DefaultExt = vlxResourceText(QStringLiteral("8961"), QStringLiteral(".odt"));
  ExportTitle = vlxResourceText(QStringLiteral("ODTExport"), QStringLiteral("OpenDocument text"));
}

QString TvlxODTExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("ODTExport"), QStringLiteral("OpenDocument text"));
}

// OpenDocument readers collapse a run of blanks into one, so the blanks beyond the first are
// written as a counted text:s element. "a", three blanks and "b" keep one blank and get a text:s
// with count 2. The result holds markup, so XML escaping has to be done before this step.
QString TvlxODFExport::ProcessSpaces(const QString& Text)
{
  const auto markup = [](qsizetype n) {
    return n == 1 ? QStringLiteral("<text:s/>") : QStringLiteral("<text:s text:c=\"%1\"/>").arg(n);
  };
  QString out;
  out.reserve(Text.size());
  qsizetype i = 0;
  while (i < Text.size()) {
    if (Text[i] != u' ') {
      out += Text[i++];
      continue;
    }
    qsizetype j = i;
    while (j < Text.size() && Text[j] == u' ')
      ++j;
    const qsizetype n = j - i;
    // A blank at the very start, or a single one at the very end, would be dropped by a reader, so
    // the element stands for the whole run. A trailing run of two or more takes the other branch
    // and keeps its first blank.
    if (i == 0 || (n == 1 && j == Text.size())) {
      out += markup(n);
    } else {
      out += u' ';
      if (n > 1) out += markup(n - 1);
    }
    i = j;
  }
  return out;
}

QString TvlxODFExport::ProcessTabs(const QString& Text)
{
  QString out = Text;
  return out.replace(u'\t', QStringLiteral("<text:tab/>"));
}

QString TvlxODFExport::ProcessControlSymbols(const QString& Text)
{
  QString out;
  out.reserve(Text.size());
  // Tabs and line feeds are below 32 too. ProcessTabs and any splitting into lines must therefore
  // run before this step, or their characters are already gone.
  for (const QChar c : Text)
    if (c.unicode() >= 32) out += c;
  return out;
}

// ---------------------------------------------------------------- the dialog

TModalResult TvlxODFExport::ShowModal()
{
  if (Stream) return mrOk;
  TvlxODFExportDialog dialog(nullptr);
  dialog.SetCaption(ExportTitle);
  dialog.SaveDialog1->SetFilter(FilterDesc);
  dialog.SaveDialog1->SetDefaultExt(DefaultExt);
  vlxOfficeOptionsToDialog(*this, dialog);
  // A slave export does not open its result. The option is cleared before the check box is filled,
  // and the box is masked again when it is read back.
  if (SlaveExport) FOpenAfterExport = false;
  dialog.ContinuousCB->SetChecked(FSingleSheet);
  dialog.PageBreaksCB->SetChecked(FExportPageBreaks);
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.BackgrCB->SetChecked(FBackground);
  dialog.OpenCB->SetChecked(FOpenAfterExport);

  TModalResult result = dialog.ShowModal();
  // On cancel the dialog's values are not copied, so the options keep what they had, apart from
  // the opening option cleared above for a slave export.
  if (result != mrOk) return result;
  FSingleSheet = dialog.ContinuousCB->Checked();
  FExportPageBreaks = dialog.PageBreaksCB->Checked();
  FWysiwyg = dialog.WCB->Checked();
  FBackground = dialog.BackgrCB->Checked();
  FOpenAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  // WriteMeta writes this time as the creation date. With a Stream the method has returned before
  // this point and CreationTime is left alone.
  SetCreationTime(Now());
  return vlxOfficeDialogToOptions(*this, dialog);
}

// ---------------------------------------------------------------- pages

bool TvlxODFExport::Start()
{
  if (SlaveExport) SetFileName(vlxSlaveExportFileName(*this, DefaultExt));
  // A size of zero marks that no page has set the thumbnail yet. ExportObject does not draw on it
  // then, and WritePackage replaces it with a single pixel.
  FThumbnail->SetSize(0, 0);
  if (FileName().isEmpty() && !Stream) return false;
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  FFirstPage = true;
  const QString tempDir = Report ? Report->EngineOptions()->TempDir() : QString();
  FMatrix = std::make_unique<TvlxIEMPagedMatrix>(UseFileCache(), tempDir);
  TvlxIEMatrix& matrix = FMatrix->Matrix();
  matrix.Report = Report;
  matrix.RotatedAsImage = false;
  // The filter's own progress window runs while the package is written.
  matrix.ShowProgress = false;
  // The background is taken only when empty lines are kept as well; the Background option alone is
  // not enough.
  matrix.Background = FBackground && FEmptyLines;
  matrix.BackgroundImage = false;
  matrix.Printable = ExportNotPrintable();
  matrix.RichText = FPictureType != gpEMF;
  matrix.PlainRich = FPictureType != gpEMF;
  matrix.EmptyLines = FEmptyLines;
  matrix.WrapText = false;
  matrix.EMFPictures = true;
  matrix.Gradients = TvlxIEMGradients::Picture;
  matrix.EMFRecords = FPictureType == gpEMF;
  matrix.Inaccuracy = FWysiwyg ? 0.5 : 10;
  matrix.DeleteHTMLTags = false;
  return true;
}

void TvlxODFExport::StartPage(TvlxComponent* Page, int)
{
  // The package has a single page layout, so the first page decides margins and size for the whole
  // document. FFirstPage is cleared in FinishPage and not here, because ExportObject still needs
  // it while the first page's objects arrive.
  if (!FFirstPage) return;
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  if (!page) return;
  FMarginLeft = page->LeftMargin();
  FMarginTop = page->TopMargin();
  FMarginRight = page->RightMargin();
  FMarginBottom = page->BottomMargin();
  FOrientation = page->Orientation();
  FPageWidth = page->Width();
  FPageHeight = page->Height();
  // A fifth of the page, matching the 0.2 scale ExportObject draws with. A page of 794 by 1123
  // gives a thumbnail of 159 by 225.
  FThumbnail->SetSize(int(RoundHalfEven(FPageWidth / 5)), int(RoundHalfEven(FPageHeight / 5)));
}

void TvlxODFExport::ExportObject(TvlxComponent* Obj)
{
  if (!FMatrix || !Obj) return;
  auto* view = dynamic_cast<TvlxView*>(Obj);
  if (view && view->Name() == QLatin1String("_pagebackground")) {
    if (!FBackground) return;
    if (auto* picture = dynamic_cast<TvlxPictureView*>(view)) {
      TGraphic* graphic = picture->Picture() ? picture->Picture()->Graphic() : nullptr;
      // A graphic with no width or no height counts as empty. A page background without picture
      // content is still exported when it has a colour.
      const bool empty = !graphic || graphic->Width() * graphic->Height() == 0;
      if (empty && picture->Color() == clNone) return;
    }
  }
  if (!view || (!view->Printable() && !ExportNotPrintable())) return;
  FMatrix->AddObject(view);
  if (FFirstPage && FThumbnail->Width() > 0 && FThumbnail->Height() > 0)
    view->Draw(FThumbnail->Canvas(), 0.2, 0.2, 0, 0);
}

void TvlxODFExport::FinishPage(TvlxComponent* Page, int Index)
{
  // Cleared before the early return, so that later pages do not count as the first one even when
  // this page is not added.
  FFirstPage = false;
  if (!FMatrix || vlxExportFailureInFlight()) return;
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  // A page that is not a report page is still added, as portrait with zero sizes, so that its
  // objects are closed off as a page of their own.
  FMatrix->AddPage(page ? page->Orientation() : poPortrait, page ? page->Width() : 0,
                   page ? page->Height() : 0, page ? page->LeftMargin() : 0, page ? page->TopMargin() : 0,
                   page ? page->RightMargin() : 0, page ? page->BottomMargin() : 0,
                   page && page->MirrorMargins(), Index);
}

// ---------------------------------------------------------------- the package

bool TvlxODFExport::Cancelled() const
{
  // Without a progress window there is nothing to cancel with, and the answer is false.
  return FProgress && FProgress->Terminated();
}

void TvlxODFExport::ProgressStep()
{
  if (FProgress) FProgress->Tick();
}

void TvlxODFExport::ArchiveProgress(TObject*)
{
  ProgressStep();
}

void TvlxODFExport::Finish()
{
  // When the export is already failing nothing is written; the matrix is just released.
  if (vlxExportFailureInFlight() || !FMatrix) {
    FMatrix.reset();
    return;
  }
  bool written = false;
  try {
    FProgress.reset(NewProgressWindow());
    FMatrix->Prepare();
    vlxWriteOfficeTarget(*this, [this](TStream& Target) { WritePackage(Target); });
    written = true;
  } catch (const Exception& e) {
    // The window and the matrix go before the error is reported, so they are released even if the
    // reporting throws.
    FProgress.reset();
    FMatrix.reset();
    vlxReportExportError(Report, e.Message());
  }
  FProgress.reset();
  FMatrix.reset();
  // The variable written stays false after a caught error, so a file is opened only after the
  // whole package was written, and not when the target was a Stream.
  if (written && FOpenAfterExport && !Stream) GetUIServices().ShellOpen(FileName());
}

void TvlxODFExport::WritePackage(TStream& Target)
{
  if (FProgress)
    FProgress->Execute(std::max(0, FMatrix->Height() - 1),
                       vlxResourceText(QStringLiteral("ProgressWait"), QStringLiteral("Please wait")), true,
                       true);
  // A private folder (mode 0700) made fresh for this export and removed
  // with everything in it however the export ends; links inside are never
  // followed.
  const QString tempDir = Report ? Report->EngineOptions()->TempDir() : QString();
  TTempFolder folder(tempDir);
  const QString root = folder.Path();
  MakeFolder(root + QStringLiteral("Pictures"));
  MakeFolder(root + QStringLiteral("Thumbnails"));

  // The thumbnail file is written in any case. If no report page set its size, one pixel gives the
  // JPEG writer something to encode.
  if (FThumbnail->Width() == 0 || FThumbnail->Height() == 0) FThumbnail->SetSize(1, 1);
  vlxSaveGraphicToFile(FThumbnail.get(), root + QStringLiteral("Thumbnails/thumbnail.jpg"), gpJPG);

  TvlxODFContentWriter content(*this, *FMatrix, root, tempDir);
  // Has to run before WriteStyles and WriteManifest, which take the header and footer texts and
  // the picture list from this writer.
  content.Write();
  WriteStyles(root + QStringLiteral("styles.xml"), content.HeaderText(), content.FooterText());
  MakeFolder(root + QStringLiteral("META-INF"));
  WriteManifest(root + QStringLiteral("META-INF/manifest.xml"), content.Pictures());
  {
    // The inner block closes the stream, so the bytes are on disk before the archive reads the
    // file. The content is the bare media type with no line end.
    TFileStream mimetype(root + QStringLiteral("mimetype"), fmCreate);
    mimetype.WriteBytes(QByteArray(MimeTypePrefix) + ExportType.toLatin1());
  }
  WriteMeta(root + QStringLiteral("meta.xml"));

  TvlxZipArchive archive;
  archive.RootFolder = root;
  // The mimetype member comes first (readers identify a package by its
  // first bytes), whatever order the folder lists.
  archive.AddFile(root + QStringLiteral("mimetype"));
  archive.AddDir(root);
  if (FProgress) {
    // The window starts over with the number of archive members as its maximum, and
    // ArchiveProgress advances it.
    FProgress->Execute(archive.FileCount(),
                       vlxResourceText(QStringLiteral("ProgressWait"), QStringLiteral("Please wait")), true,
                       true);
    archive.OnProgress = TNotifyEvent(this, &TvlxODFExport::ArchiveProgress);
  }
  archive.SaveToStream(Target);
}

void TvlxODFExport::WriteStyles(const QString& FileName, const QString& HeaderText, const QString& FooterText)
{
  TFileStream file(FileName, fmCreate);
  TvlxODFXMLWriter w(file, true);
  w.Declaration();
  w.Start("office:document-styles");
  TvlxODFContentWriter::Namespaces(w);
  w.Start("office:styles");
  w.Start("style:default-style");
  w.Attr("style:family", QStringLiteral("paragraph"));
  w.Start("style:paragraph-properties");
  w.Attr("style:text-autospace", QStringLiteral("ideograph-alpha"));
  w.Attr("style:punctuation-wrap", QStringLiteral("hanging"));
  w.Attr("style:line-break", QStringLiteral("strict"));
  w.Attr("style:writing-mode", QStringLiteral("page"));
  w.End();
  const QString language = FLanguage.toLower();
  const QString country = FLanguage.toUpper();
  w.Start("style:text-properties");
  w.Attr("fo:color", QStringLiteral("#000000"));
  w.Attr("style:font-name", QStringLiteral("Times New Roman"));
  w.Attr("fo:font-size", QStringLiteral("12pt"));
  w.Attr("fo:language", language);
  w.Attr("fo:country", country);
  w.Attr("style:font-name-asian", QStringLiteral("Arial Unicode MS"));
  w.Attr("style:font-size-asian", QStringLiteral("12pt"));
  w.Attr("style:language-asian", language);
  w.Attr("style:country-asian", country);
  w.Attr("style:font-name-complex", QStringLiteral("Tahoma1"));
  w.Attr("style:font-size-complex", QStringLiteral("12pt"));
  w.Attr("style:language-complex", language);
  w.Attr("style:country-complex", country);
  w.End();
  w.End();
  w.End();
  w.Start("office:automatic-styles");
  w.Start("style:page-layout");
  w.Attr("style:name", QStringLiteral("pm1"));
  w.Start("style:page-layout-properties");
  // Page sizes are divided by 37.8 pixels per centimetre and margins by 10, as millimetres: a
  // width of 794 gives 21.0cm, a margin of 10 gives 1.000cm. The point is passed explicitly
  // because XML lengths need it whatever the locale.
  w.Attr("fo:page-width", vlxFloatToFixed(FPageWidth / 37.8, 1, u'.') + QStringLiteral("cm"));
  w.Attr("fo:page-height", vlxFloatToFixed(FPageHeight / 37.8, 1, u'.') + QStringLiteral("cm"));
  w.Attr("fo:margin-top", vlxFloatToFixed(FMarginTop / 10, 3, u'.') + QStringLiteral("cm"));
  w.Attr("fo:margin-bottom", vlxFloatToFixed(FMarginBottom / 10, 3, u'.') + QStringLiteral("cm"));
  w.Attr("fo:margin-left", vlxFloatToFixed(FMarginLeft / 10, 3, u'.') + QStringLiteral("cm"));
  w.Attr("fo:margin-right", vlxFloatToFixed(FMarginRight / 10, 3, u'.') + QStringLiteral("cm"));
  w.End();
  w.End();
  w.End();
  w.Start("office:master-styles");
  w.Start("style:master-page");
  w.Attr("style:name", QStringLiteral("PageDef"));
  // Must equal the style:name of the page layout above, or the master page loses its size and
  // margins.
  w.Attr("style:page-layout-name", QStringLiteral("pm1"));
  if (!HeaderText.isEmpty()) {
    w.Start("style:header");
    w.TextElement("text:p", HeaderText);
    w.End();
  }
  if (!FooterText.isEmpty()) {
    w.Start("style:footer");
    w.TextElement("text:p", FooterText);
    w.End();
  }
  w.End();
  w.End();
  w.End();
  w.Flush();
}

void TvlxODFExport::WriteManifest(const QString& FileName, const QStringList& Pictures)
{
  TFileStream file(FileName, fmCreate);
  TvlxODFXMLWriter w(file, true);
  w.Declaration();
  w.Start("manifest:manifest");
  w.Attr("xmlns:manifest", QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"));
  const auto entry = [&w](const QString& Type, const QString& Path) {
    w.Start("manifest:file-entry");
    w.Attr("manifest:media-type", Type);
    w.Attr("manifest:full-path", Path);
    w.End();
  };
  // The root entry "/" carries the type of the package itself, the same text as in the mimetype
  // file.
  entry(QLatin1String(MimeTypePrefix) + ExportType, QStringLiteral("/"));
  entry(QStringLiteral("text/xml"), QStringLiteral("content.xml"));
  entry(QStringLiteral("text/xml"), QStringLiteral("styles.xml"));
  entry(QStringLiteral("text/xml"), QStringLiteral("meta.xml"));
  // All pictures share the one type chosen by PictureType. An extension the lookup does not know
  // gives an empty media type.
  for (const QString& picture : Pictures)
    entry(vlxGetRegistryMimeType(u'.' + vlxGetPicFileExtension(FPictureType)), picture);
  w.End();
  w.Flush();
}

void TvlxODFExport::WriteMeta(const QString& FileName)
{
  TFileStream file(FileName, fmCreate);
  TvlxODFXMLWriter w(file, true);
  w.Declaration();
  w.Start("office:document-meta");
  w.Attr("xmlns:office", QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"));
  w.Attr("xmlns:xlink", QStringLiteral("http://www.w3.org/1999/xlink"));
  w.Attr("xmlns:dc", QStringLiteral("http://purl.org/dc/elements/1.1/"));
  w.Attr("xmlns:meta", QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0"));
  w.Start("office:meta");
  w.TextElement("meta:generator", QStringLiteral("Velmora/") + QLatin1String(vlxVersion));
  // Creator is free text, so characters such as "&" and "<" are escaped before it becomes element
  // content.
  w.TextElement("meta:initial-creator", TvlxODFXMLWriter::Escape(FCreator));
  w.TextElement("meta:creation-date", CreationDate(CreationTime()));
  w.End();
  w.End();
  w.Flush();
}

}  // namespace velmora
