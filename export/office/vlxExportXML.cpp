/*
 * Turns the prepared report into one spreadsheet XML file. Start creates a paged matrix,
 * ExportObject feeds it the views, FinishPage closes each page in it, and Finish writes the
 * workbook and drops the matrix. The worksheets are written to a scratch file first, because their
 * cells decide which extra styles are needed, and are then copied behind the head and the styles.
 * WriteBody walks the grid rows and shares the start row, row breaks, page index and current name
 * of the worksheet with OpenWorksheet and CloseWorksheet.
 */
#include "export/office/vlxExportXML.h"

#include <QSet>
#include <algorithm>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/office/vlxExportXMLDialog.h"
#include "export/office/vlxOfficeExport.h"
#include "export/vlxExportDialogs.h"
#include "export/vlxExportErrors.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxNumberText.h"
#include "export/vlxStorage.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/base/XmlText.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

namespace {

// Widths are in points; the report's pixels are 96 to the inch. Columns as
// wide as the objects in them show what the report shows.
constexpr Extended PointsPerPixel = 72.0 / 96;
// The most rows a worksheet of the format holds (readers of Excel 2003
// files refuse a table of more): further rows go on in a next worksheet.
constexpr int XmlSheetMaxRows = 65536;
// The tallest row, in points.
constexpr Extended XmlMaxRowPoints = 409;

QString XMLExtension()
{
  return vlxResourceText(QStringLiteral("8106"), QStringLiteral(".xls"));
}

// The decimal separator is fixed to a point, whatever the user's locale, because the results go
// into XML attributes that are read as numbers.
QString Fixed2(Extended Value)
{
  return vlxFloatToFixed(Value, 2, u'.');
}

// The text goes out as UTF-8. The XML declaration names no encoding, and UTF-8 is what a parser
// then assumes, so both have to change together.
void Line(TStream& Out, const QString& Text)
{
  QByteArray bytes = Text.toUtf8();
  bytes.append("\r\n");
  Out.WriteBytes(bytes);
}

// Q"value"Q as the templates write attribute values.
QString Quoted(const QString& Value)
{
  return u'"' + Value + u'"';
}

const char* HorizontalName(TvlxHAlign Align)
{
  switch (Align) {
    case haRight:
      return "Right";
    case haCenter:
      return "Center";
    case haBlock:
      return "Justify";
    default:
      return "Left";
  }
}

const char* VerticalName(TvlxVAlign Align)
{
  switch (Align) {
    case vaBottom:
      return "Bottom";
    case vaCenter:
      return "Center";
    default:
      return "Top";
  }
}

// The object's text: its lines joined by CR LF, without one trailing line
// break.
QString ObjectText(const TvlxIEMObject& Obj)
{
  QString text;
  const TStringList& memo = Obj.Memo();
  for (int i = 0; i < memo.Count(); ++i) {
    if (i > 0) text += QLatin1String("\r\n");
    text += memo.Strings(i);
  }
  // An empty last line leaves a break at the end: the lines "a" and "" join to "a" plus CR LF and
  // come out as "a". Only one break goes, so further empty lines before it are kept.
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return text;
}

}  // namespace

TvlxXMLExport::TvlxXMLExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("8105"), QStringLiteral("XML Excel file (*.xls)|*.xls"));
  DefaultExt = XMLExtension();
}

TvlxXMLExport::~TvlxXMLExport() = default;

// The defaults repeat the initial values given in the class declaration; keep the two lists equal
// when one changes.
void TvlxXMLExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ExportStyles).Default(true);
  VELMORA_PROP(ExportPageBreaks).Default(true);
  VELMORA_PROP(Wysiwyg).Default(true);
  VELMORA_PROP(Background).Default(true);
  VELMORA_PROP(Creator);
  VELMORA_PROP(EmptyLines).Default(true);
  VELMORA_PROP(OpenExcelAfterExport).Default(false);
  VELMORA_PROP(Split).Default(ssNotSplit);
  VELMORA_PROP(RowsCount).Default(0);
}

QString TvlxXMLExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("XlsXMLexport"), QStringLiteral("Excel table (XML)"));
}

// This overwrites FSplit in both directions, so a split by page name chosen earlier is lost, even
// when the count is 0. Set Split after RowsCount to keep such a choice.
void TvlxXMLExport::SetRowsCount(const int& Value)
{
  FRowsCount = std::max(0, Value);
  FSplit = FRowsCount > 0 ? ssRowsCount : ssNotSplit;
}

// ---------------------------------------------------------------- the dialog

TModalResult TvlxXMLExport::ShowModal()
{
  if (Stream) return mrOk;
  TvlxXMLExportDialog dialog(nullptr);
  vlxOfficeOptionsToDialog(*this, dialog);
  if (SlaveExport) FOpenExcelAfterExport = false;
  // One box stands for two options: it shows as checked when either empty lines are off or page
  // headers and footers are suppressed, and on OK it sets both of them. Page breaks are shown as
  // off with it, since Start drops them without empty lines.
  const bool continuous = !FEmptyLines || SuppressPageHeadersFooters;
  dialog.ContinuousCB->SetChecked(continuous);
  dialog.PageBreaksCB->SetChecked(FExportPageBreaks && !continuous);
  dialog.NotSplitRB->SetChecked(FSplit == ssNotSplit);
  dialog.RPagesRB->SetChecked(FSplit == ssRPages);
  dialog.PrintOnPrevRB->SetChecked(FSplit == ssPrintOnPrev);
  if (FRowsCount != 0) dialog.RowsCountE->SetText(QString::number(FRowsCount));
  dialog.RowsCountRB->SetChecked(FSplit == ssRowsCount || FRowsCount != 0);
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.OpenCB->SetChecked(FOpenExcelAfterExport);
  dialog.BackgrCB->SetChecked(FBackground);

  TModalResult result = dialog.ShowModal();
  if (result != mrOk) return result;
  // The count is read only when its button is chosen. StrToInt throws before FSplit and the
  // options below are stored, so these keep their old values on bad input.
  if (dialog.RowsCountRB->Checked()) {
    // Not a whole number: the conversion error reaches the caller.
    FRowsCount = StrToInt(dialog.RowsCountE->Text().trimmed());
    FSplit = ssRowsCount;
  } else {
    FSplit = dialog.PrintOnPrevRB->Checked() ? ssPrintOnPrev
             : dialog.RPagesRB->Checked()    ? ssRPages
                                             : ssNotSplit;
  }
  const bool continuousChecked = dialog.ContinuousCB->Checked();
  FExportPageBreaks = dialog.PageBreaksCB->Checked() && !continuousChecked;
  FEmptyLines = !continuousChecked;
  SuppressPageHeadersFooters = continuousChecked;
  FWysiwyg = dialog.WCB->Checked();
  FOpenExcelAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  FBackground = dialog.BackgrCB->Checked();
  // The options are already stored at this point, so they stay changed even if this last step
  // returns something other than mrOk.
  return vlxOfficeDialogToOptions(*this, dialog);
}

// ---------------------------------------------------------------- pages

bool TvlxXMLExport::Start()
{
  if (SlaveExport) SetFileName(vlxSlaveExportFileName(*this, XMLExtension()));
  if (FileName().isEmpty() && !Stream) return false;
  // The default path is put in front only when the name has no directory of its own, so a full or
  // relative path given by the caller is kept.
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  FFirstPage = true;
  const QString tempDir = Report ? Report->EngineOptions()->TempDir() : QString();
  FMatrix = std::make_unique<TvlxIEMPagedMatrix>(UseFileCache(), tempDir);
  TvlxIEMatrix& matrix = FMatrix->Matrix();
  matrix.Report = Report;
  matrix.DotMatrix = Report && Report->DotMatrixReport();
  // The filter's own progress window runs while the file is written.
  matrix.ShowProgress = false;
  // WriteBody divides grid heights by the same 1.376 to get points, so a cell of the greatest
  // height, 409 * 1.376 = 562.784, comes out as a row of exactly 409. Change the factor in both
  // places or in neither.
  matrix.MaxCellHeight = XmlMaxRowPoints * 1.376;
  matrix.Background = FBackground && FEmptyLines;
  matrix.BackgroundImage = false;
  matrix.Printable = ExportNotPrintable();
  matrix.RichText = true;
  matrix.PlainRich = true;
  matrix.EmptyLines = FEmptyLines;
  // The tolerance within which the matrix treats positions as equal is small for a faithful layout
  // and coarse for a simpler grid. ExportObject also uses this value as the top of each page, so
  // it has to be set before the first object arrives.
  matrix.Inaccuracy = FWysiwyg ? 0.5 : 10;
  matrix.DeleteHTMLTags = true;
  // The option itself is changed, not a copy, so CloseWorksheet can test it alone. It stays off
  // after an export without empty lines.
  FExportPageBreaks = FExportPageBreaks && FEmptyLines;
  return true;
}

// Only the first page's margins and orientation are kept, and CloseWorksheet writes them into
// every worksheet, also when later pages differ.
void TvlxXMLExport::StartPage(TvlxComponent* Page, int)
{
  if (!FFirstPage) return;
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) {
    FMarginLeft = page->LeftMargin();
    FMarginTop = page->TopMargin();
    FMarginRight = page->RightMargin();
    FMarginBottom = page->BottomMargin();
    FOrientation = page->Orientation();
  }
  FFirstPage = false;
}

void TvlxXMLExport::ExportObject(TvlxComponent* Obj)
{
  if (!FMatrix || !Obj) return;
  // Every top on the page moves down by the matrix's tolerance, so no row
  // of a page starts exactly where the previous page ends.
  for (TvlxComponent* parent = Obj->Parent(); parent; parent = parent->Parent())
    if (auto* page = dynamic_cast<TvlxReportPage*>(parent)) {
      // Only the nearest report page above the object is moved. Setting a fixed top rather than
      // adding to it makes the repeat for each object of the page harmless.
      page->SetTop(FMatrix->Matrix().Inaccuracy);
      break;
    }
  auto* view = dynamic_cast<TvlxView*>(Obj);
  // Components that are not views, and the view that stands for the page background, do not enter
  // the matrix and so make no cells.
  if (!view || view->Name() == QLatin1String("_pagebackground")) return;
  FMatrix->AddObject(view);
}

void TvlxXMLExport::FinishPage(TvlxComponent* Page, int Index)
{
  if (!FMatrix || vlxExportFailureInFlight()) return;
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  // This closes the page in the matrix and has to follow the page's last object. A component that
  // is not a report page is still added, as portrait with zero sizes, so the objects collected for
  // it keep a page record.
  FMatrix->AddPage(page ? page->Orientation() : poPortrait, page ? page->Width() : 0,
                   page ? page->Height() : 0, page ? page->LeftMargin() : 0, page ? page->TopMargin() : 0,
                   page ? page->RightMargin() : 0, page ? page->BottomMargin() : 0,
                   page && page->MirrorMargins(), Index);
  // The record just added (a page range leaves report pages out, so the
  // report's page index is not the record's).
  TvlxIEMatrix& matrix = FMatrix->Matrix();
  // WriteBody decides from these two fields where a new worksheet begins.
  if (TvlxIEMPage* record = matrix.GetPage(matrix.PagesCount() - 1); record && page) {
    record->PageName = page->Name();
    record->PrintOnPreviousPage = page->PrintOnPreviousPage();
  }
}

// ---------------------------------------------------------------- writing

void TvlxXMLExport::Finish()
{
  // After a failure the collected pages are dropped without writing, so a half-filled matrix never
  // becomes a workbook.
  if (vlxExportFailureInFlight() || !FMatrix) {
    FMatrix.reset();
    return;
  }
  bool written = false;
  try {
    FProgress.reset(NewProgressWindow());
    if (FProgress) {
      FProgress->Execute(FMatrix->Matrix().PagesCount(),
                         vlxResourceText(QStringLiteral("ProgressPages"), QStringLiteral("Exporting pages")),
                         true, true);
    }
    // All pages have been added by now; the grid that the writers walk is prepared once, before
    // the first of them asks for a size or position.
    FMatrix->Prepare();
    vlxWriteOfficeTarget(*this, [this](TStream& Target) {
      TCachedStream cache(&Target, false);
      WriteWorkbook(cache);
      // The cache has to be emptied into the target before this function returns, as the target is
      // completed after that.
      cache.Flush();
    });
    written = true;
  } catch (const Exception& e) {
    // The progress window goes before the error is reported, so it does not stay open beside a
    // message.
    FProgress.reset();
    FMatrix.reset();
    vlxReportExportError(Report, e.Message());
  }
  FProgress.reset();
  FMatrix.reset();
  // The file is opened only after the writing has ended without an exception, and not for a
  // stream, which has no file to show.
  if (written && FOpenExcelAfterExport && !Stream) GetUIServices().ShellOpen(FileName());
}

// The order of the steps matters: WriteBody registers value styles through ValueStyle, and
// WriteStyles lists what was registered. Writing the styles first would leave cells that refer to
// undefined style names.
void TvlxXMLExport::WriteWorkbook(TStream& Target)
{
  FValueFormats = std::make_unique<TvlxValueFormats>();
  // The rows wait in a scratch file: the styles the grid's parts add on the
  // way are written ahead of them.
  TTempFile scratch(Report ? Report->EngineOptions()->TempDir() : QString());
  // Declared after the scratch file object, this stream is destroyed first, so the file is closed
  // before its owner goes.
  TFileStream body(scratch.FileName(), fmOpenReadWrite);
  {
    // The inner block ends the cache's life before the stream is rewound and read, so nothing is
    // left unwritten in it.
    TCachedStream cache(&body, false);
    WriteBody(cache);
    cache.Flush();
  }
  WriteHead(Target);
  if (FExportStyles) WriteStyles(Target);
  body.SetPosition(0);
  if (body.Size() > 0) Target.CopyFrom(body, body.Size());
  Line(Target, QStringLiteral("</Workbook>"));
}

void TvlxXMLExport::WriteHead(TStream& Out)
{
  TvlxReportOptions* options = Report ? Report->ReportOptions() : nullptr;
  // The name fills both tags because the pattern uses %1 twice. Name and value are put in by one
  // call, so a "%1" inside a title stays as it is instead of being replaced.
  const auto item = [](const char* Name, const QString& Value) {
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(Name), EscapeText(Value));
  };
  Line(Out, QStringLiteral("<?xml version=\"1.0\"?>"));
  Line(Out, QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>"));
  Line(Out,
       QStringLiteral("<?vl-application created=") + Quoted(EscapeText(FCreator)) + QStringLiteral("?>"));
  Line(Out, QStringLiteral("<?vl-application homesite=") + Quoted(QLatin1String(vlxXMLHomeSite)) +
                QStringLiteral("?>"));
  Line(Out, QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
  Line(Out, QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
  Line(Out, QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
  Line(Out, QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
  Line(Out, QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
  Line(Out, QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">"));
  Line(Out, item("Title", options ? options->Name() : QString()));
  Line(Out, item("Author", options ? options->Author() : QString()));
  Line(Out, item("Version", options ? QStringLiteral("%1.%2.%3.%4")
                                          .arg(options->VersionMajor(), options->VersionMinor(),
                                               options->VersionRelease(), options->VersionBuild())
                                    : QStringLiteral("...")));
  Line(Out, QStringLiteral("</DocumentProperties>"));
  Line(Out, QStringLiteral("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
  Line(Out, QStringLiteral("<ProtectStructure>False</ProtectStructure>"));
  Line(Out, QStringLiteral("<ProtectWindows>False</ProtectWindows>"));
  Line(Out, QStringLiteral("</ExcelWorkbook>"));
}

// The last character of the format string chooses the pattern; the first test also guards the
// access to it. With two decimals "f" gives "0.00" and "n" gives "#,##0.00"; with none they give
// "0" and "#,##0". The "g", "m" and other endings ignore the count of decimals.
QString TvlxXMLExport::NumberFormat(const QString& FormatStr)
{
  if (FormatStr.isEmpty() || FormatStr == QLatin1String("%2.2n")) return QString();
  QString decimals;
  if (const int count = vlxFormatStrDecimals(FormatStr).value_or(0); count > 0)
    decimals = u'.' + QString(count, u'0');
  switch (FormatStr.back().unicode()) {
    case 'f':
      return u'0' + decimals;
    case 'g':
      return QStringLiteral("0.##");
    case 'm':
      return QStringLiteral("#,##0.00");
    case 'n':
      return QStringLiteral("#,##0") + decimals;
    default:
      return QStringLiteral("#,##0.00");
  }
}

void TvlxXMLExport::WriteStyles(TStream& Out)
{
  TvlxIEMatrix& grid = FMatrix->Matrix();
  Line(Out, QStringLiteral("<Styles>"));
  // The number in the name is the matrix style's index, which WriteCell writes as obj.StyleIndex,
  // so no style may be left out or renumbered here.
  for (int k = 0; k < grid.StylesCount(); ++k) {
    const TvlxIEMStyle& s = *grid.GetStyleById(k);
    const bool numeric = s.DisplayFormat && s.DisplayFormat->Kind() == fkNumeric;
    WriteStyle(Out, QStringLiteral("s%1").arg(k), s,
               numeric ? NumberFormat(s.DisplayFormat->FormatStr()) : QString(), false);
  }
  // A value style is a copy of a matrix style with its own number format, one for each pair in
  // use. Style 3 with format 0 is named "s3v0", the same pattern ValueStyle gives to the cells.
  for (const auto& [style, format] : FValueFormats->Uses())
    WriteStyle(Out, QStringLiteral("s%1v%2").arg(style).arg(format), *grid.GetStyleById(style),
               vlxNumberFormatCode(FValueFormats->Formats()[size_t(format)]), true);
  Line(Out, QStringLiteral("</Styles>"));
}

void TvlxXMLExport::WriteStyle(TStream& Out, const QString& Id, const TvlxIEMStyle& s, const QString& Format,
                               bool Value)
{
  Line(Out, QStringLiteral("<Style ss:ID=") + Quoted(Id) + u'>');
  const TFontStyles styles = s.Font->Style();
  QString font = QStringLiteral("<Font ss:FontName=") + Quoted(EscapeText(s.Font->Name())) +
                 QStringLiteral(" ss:Size=") + Quoted(QString::number(s.Font->Size())) +
                 QStringLiteral(" ss:Color=") + Quoted(vlxColorToHexRGB(s.Font->Color()));
  if (styles.Contains(fsBold)) font += QLatin1String(" ss:Bold=\"1\"");
  if (styles.Contains(fsItalic)) font += QLatin1String(" ss:Italic=\"1\"");
  if (styles.Contains(fsUnderline)) font += QLatin1String(" ss:Underline=\"Single\"");
  if (styles.Contains(fsStrikeOut)) font += QLatin1String(" ss:StrikeThrough=\"1\"");
  Line(Out, font + QStringLiteral("/>"));
  Line(Out, QStringLiteral("<Interior ss:Color=") + Quoted(vlxColorToHexRGB(s.Color)) +
                QStringLiteral(" ss:Pattern=\"Solid\"/>"));
  // The format takes angles from -90 to 90. Values from 1 to 90 pass unchanged and 270 to 359
  // become negative, so 270 gives -90 and 315 gives -45. For 0 and for angles between 90 and 270
  // no rotation is written.
  QString rotation;
  if (s.Rotation >= 1 && s.Rotation <= 90)
    rotation = QStringLiteral("ss:Rotate=") + Quoted(QString::number(s.Rotation));
  else if (s.Rotation >= 270 && s.Rotation <= 359)
    rotation = QStringLiteral("ss:Rotate=") + Quoted(QString::number(s.Rotation - 360));
  // Excel does not shrink text that wraps, so a value cell turns wrapping off whatever the matrix
  // style says. A number too wide for its column is then made smaller instead of showing as hash
  // signs.
  Line(Out, QStringLiteral("<Alignment ss:Horizontal=") + Quoted(QLatin1String(HorizontalName(s.HAlign))) +
                QStringLiteral(" ss:Vertical=") + Quoted(QLatin1String(VerticalName(s.VAlign))) +
                QStringLiteral(" ss:WrapText=") +
                Quoted(s.WordWrap && !Value ? QStringLiteral("1") : QStringLiteral("0")) +
                (Value ? QStringLiteral(" ss:ShrinkToFit=\"1\"") : QString()) + u' ' + rotation +
                QStringLiteral("/>"));
  Line(Out, QStringLiteral("<Borders>"));
  static const struct {
    TvlxFrameType Side;
    const char* Name;
  } sides[] = {{ftLeft, "Left"}, {ftRight, "Right"}, {ftTop, "Top"}, {ftBottom, "Bottom"}};
  for (const auto& side : sides)
    if (s.FrameTyp.Contains(side.Side))
      Line(Out, QStringLiteral("<Border ss:Position=") + Quoted(QLatin1String(side.Name)) +
                    QStringLiteral(" ss:LineStyle=\"Continuous\" ss:Weight=") +
                    Quoted(s.FrameWidth > 1 ? QStringLiteral("3") : QStringLiteral("1")) +
                    QStringLiteral(" ss:Color=") + Quoted(vlxColorToHexRGB(s.FrameColor)) +
                    QStringLiteral(" />"));
  Line(Out, QStringLiteral("</Borders>"));
  // Without this element the cell keeps the general format, which is what an empty format string
  // stands for.
  if (!Format.isEmpty())
    Line(Out, QStringLiteral("<NumberFormat ss:Format=") + Quoted(EscapeText(Format)) + QStringLiteral("/>"));
  Line(Out, QStringLiteral("</Style>"));
}

// Adding the value has a side effect that WriteStyles depends on: the pair of style and format is
// recorded as used. Call this only while the body is being written.
QString TvlxXMLExport::ValueStyle(int Index, const TvlxCellValue& Value)
{
  return QStringLiteral("s%1v%2").arg(Index).arg(FValueFormats->Add(Index, Value));
}

void TvlxXMLExport::OpenWorksheet(TStream& Out, const QString& Name)
{
  // The name stored here is the one shown in the workbook. WriteBody replaces it with the plain
  // page name where it later compares it with pages.
  FSheetName = Name;
  QString shown = Name.isEmpty() ? QStringLiteral("UnnamedPage_%1").arg(FPageIndex) : Name;
  Line(Out, QStringLiteral("<Worksheet ss:Name=") + Quoted(EscapeText(shown)) + QStringLiteral(">"));
  TvlxIEMatrix& grid = FMatrix->Matrix();
  // The size is announced before the rows are known, so it is an upper bound: the height of the
  // whole grid, cut to the limit of one worksheet. A worksheet that ends early by a split holds
  // fewer rows than stated.
  Line(Out,
       QStringLiteral("<Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" x:FullColumns=\"1\" "
                      "x:FullRows=\"1\">")
           .arg(FMatrix->Width())
           .arg(std::min(FMatrix->Height(), XmlSheetMaxRows)));
  // The grid holds column edges, one more than there are columns, so each width is the distance
  // between two neighbours. Edges at 0 and 100 pixels give 100 * 0.75 = 75.00 points.
  for (int x = 0; x + 1 < FMatrix->Width(); ++x)
    Line(Out, QStringLiteral("<Column ss:AutoFitWidth=\"0\" ss:Width=") +
                  Quoted(Fixed2((grid.GetXPosById(x + 1) - grid.GetXPosById(x)) * PointsPerPixel)) +
                  QStringLiteral("/>"));
  FSheetOpen = true;
}

void TvlxXMLExport::CloseWorksheet(TStream& Out)
{
  Line(Out, QStringLiteral("</Table>"));
  Line(Out, QStringLiteral("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
  Line(Out, QStringLiteral("<PageSetup>"));
  if (FOrientation == poLandscape) Line(Out, QStringLiteral("<Layout x:Orientation=\"Landscape\"/>"));
  Line(Out, QStringLiteral("<PageMargins x:Bottom=%1 x:Left=%2 x:Right=%3 x:Top=%4/>")
                .arg(Quoted(Fixed2(FMarginBottom / 26.6)), Quoted(Fixed2(FMarginLeft / 26.6)),
                     Quoted(Fixed2(FMarginRight / 26.6)), Quoted(Fixed2(FMarginTop / 26.6))));
  Line(Out, QStringLiteral("</PageSetup>"));
  Line(Out, QStringLiteral("</WorksheetOptions>"));
  if (FExportPageBreaks) {
    Line(Out, QStringLiteral("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
    Line(Out, QStringLiteral("<RowBreaks>"));
    for (const int row : FRowBreaks) {
      Line(Out, QStringLiteral("<RowBreak>"));
      Line(Out, QStringLiteral("<Row>%1</Row>").arg(row));
      Line(Out, QStringLiteral("</RowBreak>"));
    }
    Line(Out, QStringLiteral("</RowBreaks>"));
    Line(Out, QStringLiteral("</PageBreaks>"));
  }
  // FSheetStart moves here by the last break, so callers that go on with another worksheet set it
  // after this call, not before. The breaks are numbered within their worksheet and must not reach
  // the next one.
  if (!FRowBreaks.empty()) FSheetStart += FRowBreaks.back();
  FRowBreaks.clear();
  Line(Out, QStringLiteral("</Worksheet>"));
  FSheetOpen = false;
}

// The counter r runs over the rows of the whole report, while pr restarts in each part.
// FSheetStart is the value of r at the first row of the current worksheet, so r - FSheetStart is
// the zero-based row within it.
void TvlxXMLExport::WriteBody(TStream& Out)
{
  TvlxIEMatrix& grid = FMatrix->Matrix();
  FRowBreaks.clear();
  FPageIndex = 0;
  FSheetStart = 0;
  QSet<QString> usedNames;
  // Worksheet names are unique (a workbook with two of one name does not
  // open), at most 31 characters, without []:*?/\.
  const auto uniqueName = [&](QString Name) {
    const QString base = Name.isEmpty() ? QStringLiteral("UnnamedPage_%1").arg(FPageIndex) : Name;
    QString name = base;
    for (QChar& c : name)
      if (QStringLiteral("[]:*?/\\").contains(c)) c = u'_';
    name = name.left(31);
    // Names are compared in lower case because Excel takes "Page1" and "page1" as the same name. A
    // repeated name is numbered from 2, and the base is cut further to make room: " (2)" takes 4
    // characters, which leaves 27 of the 31.
    for (int n = 2; usedNames.contains(name.toLower()); ++n) {
      const QString suffix = QStringLiteral(" (%1)").arg(n);
      name = base.left(31 - suffix.size()) + suffix;
    }
    usedNames.insert(name.toLower());
    return name;
  };
  TvlxIEMPage* first = grid.GetPage(0);
  const QString firstName = first ? first->PageName : QString();
  OpenWorksheet(Out, uniqueName(firstName));
  // OpenWorksheet has just stored the unique name; the plain page name has to replace it, because
  // the test at the end of each row compares it with PageName. If "Page1 (2)" stayed here, each
  // row of page "Page1" would look like a change of page.
  FSheetName = firstName;
  // After a full group of rows the next worksheet is opened only when another row arrives, so the
  // report does not end with an empty one.
  bool openNext = false;
  int r = 0;
  FMatrix->ForEachPart([&](TvlxIEMatrix& Part) {
    for (int pr = 0; pr + 1 < Part.Height(); ++pr, ++r) {
      if (openNext) {
        OpenWorksheet(Out, uniqueName(QString()));
        openNext = false;
      }
      // The test comes before the row is written: with FSheetStart 0, rows 0 to 65535 fit, and the
      // row with r = 65536 is the first of the next worksheet.
      if (r - FSheetStart >= XmlSheetMaxRows) {
        // The worksheet is full: the rows go on in one of the same name,
        // numbered ("Page1 (2)"), that stands for the same report page.
        const QString name = FSheetName;
        CloseWorksheet(Out);
        FSheetStart = r;
        OpenWorksheet(Out, uniqueName(name));
        FSheetName = name;
      }
      Line(Out, QStringLiteral("<Row ss:Height=") +
                    Quoted(Fixed2(std::min(XmlMaxRowPoints,
                                           (Part.GetYPosById(pr + 1) - Part.GetYPosById(pr)) / 1.376))) +
                    QStringLiteral(">"));
      // Row numbers in the file start at 1: with FSheetStart 50, the row with r = 50 is row 1.
      const int inSheet = r - FSheetStart + 1;
      // A page ends at the row whose top has reached the page's break position. Both sides are
      // rounded so that small fractions do not matter, and the index is checked first so that no
      // break is asked for beyond the last page.
      const bool pageEnd = FPageIndex < grid.PagesCount() && RoundHalfEven(Part.GetYPosById(pr)) >=
                                                                 RoundHalfEven(grid.GetPageBreak(FPageIndex));
      // With a count of 25 this holds at rows 25, 50 and so on of a worksheet. It depends on the
      // count alone; whether a new worksheet follows is decided further down by FSplit.
      const bool rowsEnd = FRowsCount > 0 && inSheet % FRowsCount == 0;
      if (pageEnd || rowsEnd) {
        FRowBreaks.push_back(inSheet);
        if (pageEnd) ++FPageIndex;
        ProgressStep();
        // Cancelling is looked at only at breaks. The open row is closed before leaving, so the
        // tags stay paired, and the worksheet is closed after the walk.
        if (Cancelled()) {
          Line(Out, QStringLiteral("</Row>"));
          return false;
        }
      }
      for (int x = 0; x + 1 < Part.Width(); ++x) {
        const int id = Part.GetCell(x, pr);
        if (id < 0) {
          Line(Out, QStringLiteral("<Cell ss:Index=\"%1\" />").arg(x + 1));
          continue;
        }
        TvlxIEMObject* obj = Part.GetObjectById(id);
        // An object that covers several grid cells is found again in each of them. Counter lets
        // only the first, its top left cell, write it; the others are left out, since the merge
        // already covers them. The explicit column index in each cell makes such gaps possible.
        if (obj->Counter != 0) continue;
        obj->Counter = 1;
        // An object without text is marked as done but writes no cell.
        if (obj->IsText) WriteCell(Out, Part, id, x + 1);
      }
      Line(Out, QStringLiteral("</Row>"));
      if (FSplit == ssRowsCount && FRowsCount >= 1 && inSheet >= FRowsCount) {
        CloseWorksheet(Out);
        // The counter r still stands on the row just written, so the next worksheet starts at r +
        // 1.
        FSheetStart = r + 1;
        openNext = true;
        continue;
      }
      // If this row ended a page, FPageIndex already points to the next one, so the test asks
      // about the page of the row to come. Past the last page there is no record and nothing is
      // opened. Pages that follow each other with the same name stay on one worksheet.
      if (TvlxIEMPage* page = grid.GetPage(FPageIndex); page && page->PageName != FSheetName) {
        const bool byName =
            FSplit == ssRPages || (FSplit == ssPrintOnPrev && FPageIndex > 0 && !page->PrintOnPreviousPage);
        if (byName) {
          CloseWorksheet(Out);
          FSheetStart = r + 1;
          OpenWorksheet(Out, uniqueName(page->PageName));
          FSheetName = page->PageName;
        }
      }
    }
    return true;
  });
  // When the last row also filled a worksheet of the row count split, that worksheet is closed
  // already and must not be closed twice.
  if (FSheetOpen) CloseWorksheet(Out);
}

// Column is the one-based grid column the caller stands on. Only the spans are used from the
// object's position.
void TvlxXMLExport::WriteCell(TStream& Out, TvlxIEMatrix& Part, int Id, int Column)
{
  const TvlxIEMObject& obj = *Part.GetObjectById(Id);
  int x = 0, y = 0, dx = 1, dy = 1;
  Part.GetObjectPos(Id, x, y, dx, dy);
  std::optional<TvlxCellValue> value;
  // The text is tested for a number, date or time by the display format of its style; an object
  // without a style is written as text.
  if (obj.Style) value = vlxCellValue(ObjectText(obj), obj.Style->DisplayFormat.get());
  QString cell = QStringLiteral("<Cell ss:Index=\"%1\" ").arg(Column);
  // The format counts the cells added to the first one, so an object 3 columns wide gets 2, and
  // one column gets no attribute.
  if (dx > 1) cell += QStringLiteral("ss:MergeAcross=\"%1\" ").arg(dx - 1);
  if (dy > 1) cell += QStringLiteral("ss:MergeDown=\"%1\" ").arg(dy - 1);
  // Without exported styles the workbook has no style list, so a cell must not name one. For a
  // value, ValueStyle also records the format that WriteStyles defines later.
  if (FExportStyles && obj.StyleIndex >= 0)
    cell += QStringLiteral("ss:StyleID=") +
            Quoted(value ? ValueStyle(obj.StyleIndex, *value) : QStringLiteral("s%1").arg(obj.StyleIndex)) +
            u' ';
  Line(Out, cell + u'>');
  Line(Out, DataLine(obj, value));
  Line(Out, QStringLiteral("</Cell>"));
}

// Without a value the escaped text is written as a string. A number uses its prepared text, not
// the cell's shown text. For a time alone one day is added, so noon, 0.5, is converted from 1.5.
QString TvlxXMLExport::DataLine(const TvlxIEMObject& Obj, const std::optional<TvlxCellValue>& Value)
{
  if (!Value)
    return QStringLiteral("<Data ss:Type=\"String\">") + EscapeText(ObjectText(Obj)) +
           QStringLiteral("</Data>");
  if (!Value->IsDate())
    return QStringLiteral("<Data ss:Type=\"Number\">") + Value->ValueText + QStringLiteral("</Data>");
  // A time of day alone counts from the format's day 0, 31 December 1899.
  const double day = Value->Kind == TvlxValueKind::Time ? Value->Value + 1 : Value->Value;
  return QStringLiteral("<Data ss:Type=\"DateTime\">") + vlxISODateTime(day) + QStringLiteral(".000</Data>");
}

// CR is removed first, so the CR LF that ObjectText puts between lines becomes a single line feed
// reference and not two breaks. The removal works on a copy.
QString TvlxXMLExport::EscapeText(const QString& Text)
{
  // Tab and line feed as references, so a reader keeps them.
  return XmlEscapeText(QString(Text).remove(u'\r'), {.TabReference = true, .LineFeedReference = true});
}

void TvlxXMLExport::ProgressStep()
{
  if (FProgress) FProgress->Tick();
}

// Without a progress window there is nothing to cancel with, so the export runs to its end.
bool TvlxXMLExport::Cancelled() const
{
  return FProgress && FProgress->Terminated();
}

}  // namespace velmora
