/*
 * Writes a report into one worksheet by driving the spreadsheet application through automation.
 * TvlxXLSExport collects the objects of the pages in a matrix; Finish then starts the application,
 * prepares the matrix, has ExportMatrix or ExportMatrixFast write it, and saves the workbook. The
 * first formats object by object, the second gathers cell names by style, frame and format so that
 * one call covers many cells; both send the cell values as one array at the end. TvlxExcel wraps
 * the calls and holds state: OpenExcel must come first, and SetRange chooses the Range that
 * merging, framing and pasting then use.
 */
#include "export/office/vlxExportXLS.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <algorithm>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/office/vlxExportXLSDialog.h"
#include "export/office/vlxOfficeExport.h"
#include "export/vlxExportErrors.h"
#include "export/vlxExportMatrix.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// The longest range text one automation call takes.
constexpr int MaxRangeText = 255;
// The longest cell text the standard path (and the fast one, when asked)
// writes.
constexpr int MaxCellText = 900;
// The sheet's last column plus one.
constexpr int ColumnLimit = 256;
// The greatest row height the application accepts, in points; SetRowSize cuts larger values down
// to it.
constexpr Extended MaxRowHeight = 409;

// Automation constants of the spreadsheet application.
constexpr int xlLeft = -4131, xlRight = -4152, xlCenter = -4108, xlJustify = -4130;
constexpr int xlTop = -4160, xlBottom = -4107;
constexpr short xlPageBreakManual = -4135;
constexpr short xlNormal = -4143;
// The access mode argument of SaveAs, which leaves the sharing of the workbook as it is.
constexpr int xlNoChange = 1;
constexpr int xlContinuous = 1;
// Edge numbers, used as indexes into a range's Borders collection.
constexpr int xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10;

const QString ExcelProgId = QStringLiteral("Excel.Application");

QString Extension()
{
  return vlxResourceText(QStringLiteral("8010"), QStringLiteral(".xls"));
}

QString ListSeparator()
{
  return QString(FormatSettings().ListSeparator);
}

// Joins Name to Names with Separator, unless the text would grow past what
// one call takes: then Send gets Names, which restart with Name.
template <class F>
void JoinOrSend(QString& Names, const QString& Name, const QString& Separator, F&& Send)
{
  const QString joined = Names + Separator + Name;
  // Send has to run before Names changes, because the callers' lambdas read Names by reference.
  // With 250 characters collected, a separator and "A10:B12" would make 258, so the 250 are sent
  // and Names restarts as "A10:B12".
  if (joined.size() > MaxRangeText) {
    Send();
    Names = Name;
  } else {
    Names = joined;
  }
}

// Runs Action and drops an automation failure: the range stays as it was.
template <class F>
void Swallow(F&& Action)
{
  // An action made of several calls stops at the failing one and keeps what the earlier ones did.
  // Anything thrown that is not an Exception still passes through.
  try {
    Action();
  } catch (const Exception&) {
  }
}

int HorizontalValue(TvlxHAlign Align)
{
  switch (Align) {
    case haRight:
      return xlRight;
    case haCenter:
      return xlCenter;
    case haBlock:
      return xlJustify;
    default:
      return xlLeft;
  }
}

int VerticalValue(TvlxVAlign Align)
{
  switch (Align) {
    case vaBottom:
      return xlBottom;
    case vaCenter:
      return xlCenter;
    default:
      return xlTop;
  }
}

// The memo's text without CR and without line feeds at its end.
QString CellText(const TvlxIEMObject& Obj)
{
  QString text = Obj.Memo().Text();
  // Cells break lines at a line feed alone. CR goes first so that it cannot hide a line feed at
  // the end: "a", CR LF, "b", CR LF becomes "a", LF, "b".
  text.remove(u'\r');
  while (text.endsWith(u'\n'))
    text.chop(1);
  return text;
}

// A picture narrower than 1 counts as absent. When the preferred kind is absent the other one is
// used, and the result is null when there is neither.
TGraphic* PictureOf(const TvlxIEMObject& Obj, bool PreferMetafile)
{
  TGraphic* metafile = Obj.Metafile() && Obj.Metafile()->Width() >= 1 ? Obj.Metafile() : nullptr;
  TGraphic* bitmap = Obj.Image() && Obj.Image()->Width() >= 1 ? Obj.Image() : nullptr;
  if (PreferMetafile && metafile) return metafile;
  return bitmap ? bitmap : metafile;
}

}  // namespace

// Keeps List ordered by Value so that equal values are neighbours, which the grouping in
// SetRowHeights and ApplyToRanges relies on. A new item goes in front of its equals: adding A1
// with 2, B1 with 1 and C1 with 2 gives B1, C1, A1.
void vlxInsertSortedRange(TvlxExcelRanges& List, TvlxExcelRange Item)
{
  const auto at = std::lower_bound(List.begin(), List.end(), Item.Value,
                                   [](const TvlxExcelRange& R, int Value) { return R.Value < Value; });
  List.insert(at, std::move(Item));
}

// ---------------------------------------------------------------- TvlxExcel

TvlxExcel::TvlxExcel(TAutomationFactory Factory) : FFactory(std::move(Factory)) {}

void TvlxExcel::OpenExcel()
{
  try {
    // A factory passed to the constructor takes the place of the platform's own way to start the
    // application.
    Excel = FFactory
                ? FFactory(ExcelProgId)
                : vlxCreateAutomationObject(
                      ExcelProgId, QStringLiteral("the spreadsheet automation export needs the spreadsheet "
                                                  "application; export with the Excel XML or the Excel "
                                                  "workbook export instead"));
    if (!Excel) throw EAutomationError(QStringLiteral("\"%1\" could not be started").arg(ExcelProgId));
    const std::shared_ptr<IAutomationObject> application = Excel->Object(QStringLiteral("Application"));
    // Updating and alerts are off while the sheet is written, for speed and so that no question
    // blocks the export. Save turns both on again.
    application->Set(QStringLiteral("ScreenUpdating"), false);
    application->Set(QStringLiteral("DisplayAlerts"), false);
    WorkBook = vlxAutomationObjectOf(Excel->Object(QStringLiteral("WorkBooks"))->Call(QStringLiteral("Add")),
                                     QStringLiteral("Add"));
    WorkSheet = WorkBook->Object(QStringLiteral("WorkSheets"), {1});
    // Set last, once the sheet exists, because Finish calls Save only when this is true and Save
    // needs the workbook.
    FIsOpened = true;
  } catch (...) {
    FIsOpened = false;
    throw;
  }
}

void TvlxExcel::SetVisible(bool Value)
{
  // Does nothing before OpenExcel has succeeded, when there may be no application object to call.
  if (FIsOpened) Excel->Set(QStringLiteral("Visible"), Value);
}

// Columns count from 1. A multiple of 26 ends in Z and borrows one from the first letter: 26 is Z,
// 27 is AA, 52 is AZ (63 + 2 is "A"), 53 is BA and 256 is IV. Two letters reach up to column 702.
QString TvlxExcel::ColumnName(int Column)
{
  if (Column < 27) return QString(QChar(64 + Column));
  const int first = Column % 26 != 0 ? 64 + Column / 26 : 63 + Column / 26;
  const int second = Column % 26 != 0 ? 64 + Column % 26 : int('Z');
  return QString(QChar(first)) + QChar(second);
}

QString TvlxExcel::CellName(int Column, int Row)
{
  return ColumnName(Column) + QString::number(Row);
}

std::shared_ptr<IAutomationObject> TvlxExcel::SheetRange(const QString& Names)
{
  return WorkSheet->Object(QStringLiteral("Range"), {Names});
}

// Selects dx columns by dy rows from column x and row y, both counted from 1. If no cells remain
// after clipping, or the call fails, Range keeps the value it had before.
void TvlxExcel::SetRange(int x, int y, int dx, int dy)
{
  if (x >= ColumnLimit) x = ColumnLimit - 1;
  // Clips the width at the right edge: x 250 with dx 10 would reach 260, so dx becomes 5 and the
  // range covers columns 250 to 254.
  if (x + dx >= ColumnLimit) dx = ColumnLimit - 1 - x;
  if (dx <= 0 || dy <= 0) return;
  Swallow([&] {
    Range = WorkSheet->Object(QStringLiteral("Range"), {CellName(x, y), CellName(x + dx - 1, y + dy - 1)});
  });
}

void TvlxExcel::SetColSize(int Column, Extended Size)
{
  // Widths are in characters. One outside the accepted span is skipped, not clipped, so the column
  // keeps its default width.
  if (Size <= 0 || Size >= 256 || Column >= ColumnLimit) return;
  Swallow([&] {
    WorkSheet->Object(QStringLiteral("Columns"))
        ->Object(QStringLiteral("Columns"), {Column})
        ->Set(QStringLiteral("ColumnWidth"), double(Size));
  });
}

// Too large a height is cut to the maximum. Unlike SetColSize this does not swallow a failure,
// which ends the writing and reaches Finish.
void TvlxExcel::SetRowSize(int Row, Extended Size)
{
  if (Size <= 0) return;
  WorkSheet->Object(QStringLiteral("Rows"))
      ->Object(QStringLiteral("Rows"), {Row})
      ->Set(QStringLiteral("RowHeight"), double(std::min(Size, MaxRowHeight)));
}

void TvlxExcel::MergeCells()
{
  if (Range) Range->Set(QStringLiteral("MergeCells"), true);
}

// Works on the current Range and lets failures through, while SetRangeFrame takes names and drops
// them.
void TvlxExcel::SetCellFrame(TvlxFrameTypes Frame)
{
  if (!Range) return;
  const auto line = [](const std::shared_ptr<IAutomationObject>& Borders, int Edge) {
    Borders->Object(QStringLiteral("Item"), {Edge})->Set(QStringLiteral("Linestyle"), xlContinuous);
  };
  if (Frame.Contains(ftLeft))
    line(Range->Object(QStringLiteral("Cells"))->Object(QStringLiteral("Borders")), xlEdgeLeft);
  if (Frame.Contains(ftRight))
    line(Range->Object(QStringLiteral("Cells"))->Object(QStringLiteral("Borders")), xlEdgeRight);
  if (Frame.Contains(ftTop)) line(Range->Object(QStringLiteral("Borders")), xlEdgeTop);
  if (Frame.Contains(ftBottom)) line(Range->Object(QStringLiteral("Borders")), xlEdgeBottom);
}

void TvlxExcel::SetPageMargin(Extended Left, Extended Right, Extended Top, Extended Bottom,
                              TPrinterOrientation Orientation)
{
  // The calls share one Swallow, so if one margin is refused the rest and the orientation are
  // skipped and the export goes on.
  Swallow([&] {
    const std::shared_ptr<IAutomationObject> setup =
        Excel->Object(QStringLiteral("ActiveSheet"))->Object(QStringLiteral("PageSetup"));
    setup->Set(QStringLiteral("LeftMargin"), double(Left));
    setup->Set(QStringLiteral("RightMargin"), double(Right));
    setup->Set(QStringLiteral("TopMargin"), double(Top));
    setup->Set(QStringLiteral("BottomMargin"), double(Bottom));
    WorkSheet->Object(QStringLiteral("PageSetup"))
        ->Set(QStringLiteral("Orientation"), Orientation == poLandscape ? 2 : 1);
  });
}

// Gives the rows their heights in few calls. Runs must be sorted by Value, an index into Heights;
// the most common height is set for the whole block first, and then the runs that differ are
// corrected, joined by height.
void TvlxExcel::SetRowHeights(const TvlxExcelRanges& Runs, const std::vector<Currency>& Heights,
                              TvlxCustomProgress* Progress, int RowCount, int MostCommon)
{
  if (Runs.empty()) return;
  if (Progress && !Progress->Terminated())
    Progress->Execute(int(Runs.size()),
                      vlxResourceText(QStringLiteral("ProgressRows"), QStringLiteral("Setting up rows")) +
                          QStringLiteral(" - 2"),
                      true, true);
  // The most common height for all rows at once.
  Swallow([&] {
    SheetRange(QStringLiteral("A1:A%1").arg(RowCount))
        ->Set(QStringLiteral("RowHeight"), Variant(Heights[size_t(MostCommon)]));
  });
  QString names = Runs.front().Name;
  int index = Runs.front().Value;
  const auto send = [&] {
    Swallow([&] { SheetRange(names)->Set(QStringLiteral("RowHeight"), Variant(Heights[size_t(index)])); });
  };
  for (size_t i = 1; i < Runs.size(); ++i) {
    if (Progress) {
      // A cancel leaves the loop, but the group collected so far is still sent below.
      if (Progress->Terminated()) break;
      Progress->Tick();
    }
    const TvlxExcelRange& run = Runs[i];
    if (run.Value == MostCommon) continue;
    if (run.Value == index) {
      JoinOrSend(names, run.Name, QStringLiteral(";"), send);
    } else {
      // Runs with the most common height are skipped above, so index can equal MostCommon only
      // through the first run. Its rows already have their height from the call for the whole
      // block, and the group is dropped unsent.
      if (index != MostCommon) send();
      names = run.Name;
      index = run.Value;
    }
  }
  if (!names.isEmpty())
    Swallow([&] {
      SheetRange(names)
          ->Object(QStringLiteral("Rows"))
          ->Set(QStringLiteral("RowHeight"), Variant(Heights[size_t(index)]));
    });
}

// Sends neighbouring entries of equal Value as one range text. Kind 0 reads Value as a style
// index, 1 as frame bits, and any other kind merges. With A1 and B1 at 3 and C1 at 5, style S3
// goes to A1 and B1 in one call and S5 to C1 in a second.
void TvlxExcel::ApplyToRanges(const TvlxExcelRanges& Names, int Kind, TvlxCustomProgress* Progress)
{
  if (Names.empty()) return;
  if (Progress && !Progress->Terminated())
    Progress->Execute(int(Names.size()),
                      vlxResourceText(QStringLiteral("ProgressStyles"), QStringLiteral("Setting up styles")) +
                          QStringLiteral(" - ") + QString::number(Kind + 1),
                      true, true);
  QString names = Names.front().Name;
  int value = Names.front().Value;
  const auto apply = [&] {
    switch (Kind) {
      case 0:
        SetRangeStyle(names, value);
        break;
      case 1:
        SetRangeFrame(names, TvlxFrameTypes::FromInt(quint32(value)));
        break;
      default:
        Swallow([&] { SheetRange(names)->Set(QStringLiteral("MergeCells"), true); });
    }
  };
  for (size_t i = 1; i < Names.size(); ++i) {
    if (Progress) {
      if (Progress->Terminated()) break;
      Progress->Tick();
    }
    const TvlxExcelRange& item = Names[i];
    if (item.Value == value) {
      JoinOrSend(names, item.Name, ListSeparator(), apply);
    } else {
      apply();
      names = item.Name;
      value = item.Value;
    }
  }
  // The loop sends a group when the next one starts or the text is full, so the last group is
  // still waiting here, also after a cancel.
  apply();
}

void TvlxExcel::SetRangeStyle(const QString& Names, int Style)
{
  if (Names.isEmpty()) return;
  // WriteStyle must have created the style under this name. If a cancel came before that, the
  // failing call is dropped and the cells stay plain.
  Swallow([&] { SheetRange(Names)->Set(QStringLiteral("Style"), QStringLiteral("S%1").arg(Style)); });
}

void TvlxExcel::SetRangeFrame(const QString& Names, TvlxFrameTypes Frame)
{
  if (Frame.IsEmpty() || Names.isEmpty()) return;
  Swallow([&] {
    const std::shared_ptr<IAutomationObject> borders =
        SheetRange(Names)->Object(QStringLiteral("Cells"))->Object(QStringLiteral("Borders"));
    const struct {
      TvlxFrameType Side;
      int Edge;
    } sides[] = {{ftLeft, xlEdgeLeft}, {ftRight, xlEdgeRight}, {ftTop, xlEdgeTop}, {ftBottom, xlEdgeBottom}};
    for (const auto& side : sides)
      if (Frame.Contains(side.Side))
        borders->Object(QStringLiteral("Item"), {side.Edge})->Set(QStringLiteral("Linestyle"), xlContinuous);
  });
}

// Entries have the form format=cell. Only neighbours with the same format share a call, since the
// list is in cell order and not sorted; a format that returns later starts a new call.
void TvlxExcel::SetNumberFormats(const QStringList& Formats, TvlxCustomProgress* Progress)
{
  if (Formats.isEmpty()) return;
  if (Progress) Progress->Execute(int(Formats.size()), QStringLiteral("Data formats"), true, true);
  const auto split = [](const QString& Entry, QString& Format, QString& Cell) {
    // Splits at the last "=", because a format may contain that character and a cell name cannot.
    const qsizetype at = Entry.lastIndexOf(u'=');
    Format = Entry.left(at);
    Cell = Entry.mid(at + 1);
  };
  QString format, names;
  split(Formats.front(), format, names);
  const auto send = [&] { SetRangeNumberFormat(names, format); };
  for (qsizetype i = 1; i < Formats.size(); ++i) {
    if (Progress) {
      if (Progress->Terminated()) break;
      Progress->Tick();
    }
    QString entryFormat, cell;
    split(Formats[i], entryFormat, cell);
    if (entryFormat != format) {
      send();
      names = cell;
      format = entryFormat;
    } else {
      JoinOrSend(names, cell, ListSeparator(), send);
    }
  }
  send();
}

void TvlxExcel::SetRangeNumberFormat(const QString& Names, const QString& Format)
{
  if (Names.isEmpty()) return;
  Swallow([&] { SheetRange(Names)->Set(QStringLiteral("NumberFormat"), Format); });
}

// ---------------------------------------------------------------- helpers

QString vlxExcelNumberFormat(const QString& FormatStr, const QString& DecimalSeparator,
                             const QString& ThousandSeparator)
{
  // The last character picks the pattern, and the digits between the first point and that
  // character give the decimals. "%2.2f" has 2 and gives "0.00" with a point as separator; "%2.2n"
  // gives "#,# #0.00" with a comma for thousands. An unknown last character gives an empty text.
  if (FormatStr.isEmpty()) return QString();
  int decimals = 0;
  if (const qsizetype point = FormatStr.indexOf(u'.'); point >= 0)
    decimals = FormatStr.mid(point + 1, FormatStr.size() - point - 2).toInt();
  const auto tail = [&](QChar Digit) {
    return decimals > 0 ? DecimalSeparator + QString(decimals, Digit) : QString();
  };
  switch (FormatStr.back().unicode()) {
    case 'd':
      return u'#' + tail(u'#');
    case 'f':
      return u'0' + tail(u'0');
    case 'm':
    case 'n':
      return (ThousandSeparator.isEmpty() ? QStringLiteral("# # #0")
                                          : u'#' + ThousandSeparator + QStringLiteral("# #0")) +
             tail(u'0');
    default:
      return QString();
  }
}

Extended vlxNumberTextToFloat(const QString& Text)
{
  QString text = Text;
  // The point at the end is taken off before the filtering, so "12 pcs." is read as 12 and not as
  // "12.".
  if (text.endsWith(u'.')) text.chop(1);
  QString number;
  // Keeps digits and minus signs, turns points and commas into the system's decimal separator and
  // drops the rest, such as currency signs and blanks. Thousands separators must be removed by the
  // caller, or they become decimal separators too.
  for (const QChar c : text) {
    if ((c >= u'0' && c <= u'9') || c == u'-')
      number += c;
    else if (c == u',' || c == u'.')
      number += FormatSettings().DecimalSeparator;
  }
  return StrToFloat(number);
}

// ---------------------------------------------------------------- the filter

TvlxXLSExport::TvlxXLSExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("8009"), QStringLiteral("Excel file (*.xls)|*.xls"));
  DefaultExt = Extension();
}

TvlxXLSExport::~TvlxXLSExport() = default;

void TvlxXLSExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ExportStyles).Default(true);
  VELMORA_PROP(ExportPictures).Default(true);
  VELMORA_PROP(MergeCells).Default(true);
  VELMORA_PROP(Wysiwyg).Default(true);
  VELMORA_PROP(AsText).Default(false);
  VELMORA_PROP(Background).Default(true);
  VELMORA_PROP(FastExport).Default(true);
  VELMORA_PROP(PageBreaks).Default(true);
  VELMORA_PROP(EmptyLines).Default(true);
  VELMORA_PROP(ExportEMF).Default(true);
  VELMORA_PROP(TruncateLongTexts).Default(true);
  VELMORA_PROP(GridLines).Default(true);
  VELMORA_PROP(OpenExcelAfterExport).Default(false);
}

QString TvlxXLSExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("XlsOLEexport"), QStringLiteral("Excel table (OLE)"));
}

TModalResult TvlxXLSExport::ShowModal()
{
  if (Stream) return mrOk;
  TvlxXLSExportDialog dialog(nullptr);
  vlxOfficeOptionsToDialog(*this, dialog);
  if (SlaveExport) FOpenExcelAfterExport = false;
  // One box stands for two options: it is checked when empty lines are off or page headers and
  // footers are suppressed. Pressing OK sets both from it, so a mixed state becomes a matching
  // pair.
  dialog.ContinuousCB->SetChecked(!FEmptyLines || SuppressPageHeadersFooters);
  dialog.PicturesCB->SetChecked(FExportPictures);
  dialog.MergeCB->SetChecked(FMergeCells);
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.OpenCB->SetChecked(FOpenExcelAfterExport);
  dialog.AsTextCB->SetChecked(FAsText);
  dialog.BackgrCB->SetChecked(FBackground);
  dialog.FastExpCB->SetChecked(FFastExport);
  dialog.PageBreaksCB->SetChecked(FPageBreaks);
  dialog.GridLinesCB->SetChecked(FGridLines);

  const TModalResult result = dialog.ShowModal();
  // A cancel copies none of the boxes back.
  if (result != mrOk) return result;
  FMergeCells = dialog.MergeCB->Checked();
  FPageBreaks = dialog.PageBreaksCB->Checked();
  FExportPictures = dialog.PicturesCB->Checked();
  FWysiwyg = dialog.WCB->Checked();
  FOpenExcelAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  FAsText = dialog.AsTextCB->Checked();
  FBackground = dialog.BackgrCB->Checked();
  FFastExport = dialog.FastExpCB->Checked();
  FGridLines = dialog.GridLinesCB->Checked();
  FEmptyLines = !dialog.ContinuousCB->Checked();
  SuppressPageHeadersFooters = dialog.ContinuousCB->Checked();
  return vlxOfficeDialogToOptions(*this, dialog);
}

bool TvlxXLSExport::Start()
{
  if (SlaveExport) SetFileName(vlxSlaveExportFileName(*this, Extension()));
  // A file name is required even with a Stream, because the application saves the workbook by
  // name.
  if (FileName().isEmpty()) return false;
  if (ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  FFirstPage = true;
  FMatrix =
      std::make_unique<TvlxIEMatrix>(UseFileCache(), Report ? Report->EngineOptions()->TempDir() : QString());
  TvlxIEMatrix& matrix = *FMatrix;
  matrix.Report = Report;
  matrix.DotMatrix = Report && Report->DotMatrixReport();
  matrix.ShowProgress = ProgressWindows();
  // This is 409 * 1.315: RowHeight divides by 1.315, so a cell of this height just reaches
  // MaxRowHeight. Change the three numbers together.
  matrix.MaxCellHeight = 537.835;
  matrix.BackgroundImage = false;
  matrix.Background = FBackground && FEmptyLines;
  // Rich text and metafile pictures exclude each other here: with ExportEMF both rich text
  // switches are off and EMFPictures is on.
  matrix.RichText = !FExportEMF;
  matrix.PlainRich = !FExportEMF;
  matrix.Inaccuracy = FWysiwyg ? 0.5 : 10;
  matrix.RotatedAsImage = false;
  matrix.DeleteHTMLTags = true;
  matrix.Printable = ExportNotPrintable();
  matrix.EmptyLines = FEmptyLines;
  matrix.EMFPictures = FExportEMF;
  return true;
}

void TvlxXLSExport::StartPage(TvlxComponent* Page, int)
{
  // The report becomes one sheet with one page setup, so the margins and orientation of the first
  // page apply to everything. A margin of 10 becomes 26 points.
  if (!FFirstPage) return;
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) {
    FMarginLeft = page->LeftMargin() * 2.6;
    FMarginRight = page->RightMargin() * 2.6;
    FMarginTop = page->TopMargin() * 2.6;
    FMarginBottom = page->BottomMargin() * 2.6;
    FOrientation = page->Orientation();
  }
  FFirstPage = false;
}

void TvlxXLSExport::ExportObject(TvlxComponent* Obj)
{
  if (!FMatrix || !Obj) return;
  // Finds the nearest report page above the object and changes its Top before the object is added.
  // This alters the report's own page, and it happens even for objects that the tests below leave
  // out.
  for (TvlxComponent* parent = Obj->Parent(); parent; parent = parent->Parent())
    if (auto* page = dynamic_cast<TvlxReportPage*>(parent)) {
      page->SetTop(FMatrix->Inaccuracy);
      break;
    }
  auto* view = dynamic_cast<TvlxView*>(Obj);
  if (!view || view->Name() == QLatin1String("_pagebackground")) return;
  // Memos are exported whatever ExportPictures says; other views need that option, since they end
  // up as pictures.
  if ((ExportNotPrintable() || view->Printable()) &&
      (dynamic_cast<TvlxCustomMemoView*>(view) || FExportPictures))
    FMatrix->AddObject(view);
}

void TvlxXLSExport::FinishPage(TvlxComponent* Page, int Index)
{
  if (!FMatrix || vlxExportFailureInFlight()) return;
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  if (!page) return;
  FMatrix->AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin(), page->TopMargin(),
                   page->RightMargin(), page->BottomMargin(), page->MirrorMargins(), Index);
}

void TvlxXLSExport::Finish()
{
  // After an earlier failure the application is not started at all.
  if (vlxExportFailureInFlight() || !FMatrix) {
    FMatrix.reset();
    return;
  }
  FExcel = std::make_unique<TvlxExcel>(AutomationFactory);
  QString failure;
  try {
    FExcel->OpenExcel();
    FExcel->Excel->Object(QStringLiteral("ActiveWindow"))
        ->Set(QStringLiteral("DisplayGridlines"), FGridLines);
    FProgress.reset(NewProgressWindow());
    FMatrix->Prepare();
    if (FFastExport)
      ExportMatrixFast();
    else
      ExportMatrix();
    // Selects A1, so that the sheet does not open on the last pasted picture or the whole data
    // range.
    FExcel->SetRange(1, 1, 1, 1);
    if (FExcel->Range) FExcel->Range->Call(QStringLiteral("Select"));
    if (FOpenExcelAfterExport) FExcel->SetVisible(true);
  } catch (const Exception& e) {
    // The message is kept instead of thrown, so that the saving and the releases below still run.
    failure = e.Message();
  }
  // Runs after a failed or cancelled writing as well: an opened workbook is saved as far as it was
  // filled, and the application gets its settings back.
  const QString saveFailure = FExcel->IsOpened() ? Save() : QString();
  FProgress.reset();
  FMatrix.reset();
  FExcel.reset();
  // The driver reports an error of the writing and a failed save (the
  // file was not written) as the report's NewSilentMode says.
  if (!failure.isEmpty() && !saveFailure.isEmpty())
    throw Exception(failure + QStringLiteral("\r\n") + saveFailure);
  if (!failure.isEmpty()) throw Exception(failure);
  if (!saveFailure.isEmpty()) throw Exception(saveFailure);
}

// The workbook saved under FileName; the application gets its alerts and
// screen updating back and, once saved and not to be shown, quits. The
// text of a failed save, else empty.
QString TvlxXLSExport::Save()
{
  QString name = NormalizePathDelimiters(FileName());
  // The application has a current folder of its own, so a bare name is completed with this
  // process's folder before it is passed over.
  if (ExtractFilePath(name).isEmpty()) name = IncludeTrailingPathDelimiter(QDir::currentPath()) + name;
  QString failure;
  try {
    const Variant omitted = vlxAutomationOmitted();
    // The arguments go by position: name, format, four omitted ones, then the access mode. The
    // omitted values hold the places between them.
    FExcel->WorkBook->Call(QStringLiteral("SaveAs"),
                           {name, Variant(xlNormal), omitted, omitted, omitted, omitted, Variant(xlNoChange),
                            omitted, omitted, omitted});
  } catch (const Exception& e) {
    failure = QStringLiteral("The workbook could not be saved as %1: %2").arg(name, e.Message());
  }
  Swallow([&] {
    const std::shared_ptr<IAutomationObject> application =
        FExcel->Excel->Object(QStringLiteral("Application"));
    application->Set(QStringLiteral("DisplayAlerts"), true);
    application->Set(QStringLiteral("ScreenUpdating"), true);
  });
  // A failed save sends no Quit, so the unsaved workbook is not closed from here.
  if (failure.isEmpty() && !FOpenExcelAfterExport)
    Swallow([&] { FExcel->Excel->Call(QStringLiteral("Quit")); });
  return failure;
}

// ---------------------------------------------------------------- writing

Extended TvlxXLSExport::RowHeight(int Row) const
{
  // Positions Row - 1 and Row bound the row, which counts from 1. Dividing by 1.315 turns pixels
  // into points: 20 gives about 15.2.
  return (FMatrix->GetYPosById(Row) - FMatrix->GetYPosById(Row - 1)) / 1.315;
}

Extended TvlxXLSExport::ColumnWidth(int Column) const
{
  // Reckons 8 pixels to a character of column width, so a distance of 80 gives 10.
  return (FMatrix->GetXPosById(Column) - FMatrix->GetXPosById(Column - 1)) / 8;
}

void TvlxXLSExport::StartProgress(int Max, const QString& Message)
{
  // A cancelled window is not started again for the next step, which would otherwise run as if
  // nothing had happened.
  if (FProgress && !FProgress->Terminated()) FProgress->Execute(Max, Message, true, true);
}

bool TvlxXLSExport::Cancelled() const
{
  return FProgress && FProgress->Terminated();
}

void TvlxXLSExport::Tick()
{
  if (FProgress) FProgress->Tick();
}

// Sets a manual break once the row's lower edge reaches the end of the current page, then moves on
// to the next page. The caller starts Page at 0 and passes the rows in rising order, since Page
// only moves forward.
void TvlxXLSExport::PageBreakTest(int Row, int& Page)
{
  if (!FPageBreaks || Page >= FMatrix->PagesCount()) return;
  if (FMatrix->GetYPosById(Row) < FMatrix->GetPageBreak(Page)) return;
  FExcel->WorkSheet->Object(QStringLiteral("Rows"), {Row + 2})
      ->Set(QStringLiteral("PageBreak"), Variant(xlPageBreakManual));
  ++Page;
}

void TvlxXLSExport::WriteColumns()
{
  StartProgress(FMatrix->Width(),
                vlxResourceText(QStringLiteral("ProgressColumns"), QStringLiteral("Setting up columns")));
  // Column j lies between positions j - 1 and j, so the last position closes column Width - 1 and
  // there is no column after it.
  for (int j = 1; j < FMatrix->Width() && !Cancelled(); ++j) {
    FExcel->SetColSize(j, ColumnWidth(j));
    Tick();
  }
}

// Creates the workbook style "S" plus Index. The cells refer to their style by this name, so the
// styles have to exist before any cell is formatted.
void TvlxXLSExport::WriteStyle(int Index, bool Fast)
{
  const TvlxIEMStyle& s = *FMatrix->GetStyleById(Index);
  const std::shared_ptr<IAutomationObject> style =
      vlxAutomationObjectOf(FExcel->Excel->Object(QStringLiteral("ActiveWorkbook"))
                                ->Object(QStringLiteral("Styles"))
                                ->Call(QStringLiteral("Add"), {QStringLiteral("S%1").arg(Index)}),
                            QStringLiteral("Add"));
  const std::shared_ptr<IAutomationObject> font = style->Object(QStringLiteral("Font"));
  const TFontStyles fontStyle = s.Font->Style();
  font->Set(QStringLiteral("Bold"), fontStyle.Contains(fsBold));
  font->Set(QStringLiteral("Italic"), fontStyle.Contains(fsItalic));
  font->Set(QStringLiteral("Underline"), fontStyle.Contains(fsUnderline));
  font->Set(QStringLiteral("Name"), s.Font->Name());
  font->Set(QStringLiteral("Size"), s.Font->Size());
  font->Set(QStringLiteral("Color"), int(ColorToRGB(s.Font->Color())));
  // A filled cell hides the grid lines, so the fast path leaves white and colourless styles
  // unfilled. The standard path fills them all.
  if (!Fast || (s.Color != clWhite && s.Color != clNone))
    style->Object(QStringLiteral("Interior"))->Set(QStringLiteral("Color"), int(ColorToRGB(s.Color)));
  style->Set(QStringLiteral("VerticalAlignment"), VerticalValue(s.VAlign));
  style->Set(QStringLiteral("HorizontalAlignment"), HorizontalValue(s.HAlign));
  if (Fast) {
    // The application takes angles from -90 to 90. 1 to 90 pass as they are, 270 to 359 become
    // negative (315 gives -45), and angles between are left unrotated.
    if (s.Rotation >= 1 && s.Rotation <= 90)
      style->Set(QStringLiteral("Orientation"), s.Rotation);
    else if (s.Rotation >= 270 && s.Rotation <= 359)
      style->Set(QStringLiteral("Orientation"), s.Rotation - 360);
  }
  // Lets the progress window repaint and take a cancel between the many automation calls.
  Application()->ProcessMessages();
}

void TvlxXLSExport::PastePicture(TvlxIEMObject& Obj, int& PictureCount, bool Fast)
{
  TGraphic* picture = PictureOf(Obj, FExportEMF);
  if (!picture) return;
  // The application takes pictures from the clipboard, which keeps the
  // last one afterwards.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::clipboard()->setImage(picture->ToImage());
  const Variant omitted = vlxAutomationOmitted();
  if (FExcel->Range)
    FExcel->Range->Call(QStringLiteral("PasteSpecial"), {omitted, omitted, omitted, omitted});
  // The new picture is the last of the sheet's Pictures collection, which counts from 1. The
  // caller therefore keeps one counter for the whole sheet, starting at 0.
  ++PictureCount;
  const std::shared_ptr<IAutomationObject> pasted =
      FExcel->WorkSheet->Object(QStringLiteral("Pictures"), {PictureCount});
  if (Fast) {
    // The fast path moves the picture one point right and down, off the cell's edges.
    pasted->Set(QStringLiteral("Left"), pasted->Get(QStringLiteral("Left")) + Variant(1));
    pasted->Set(QStringLiteral("Top"), pasted->Get(QStringLiteral("Top")) + Variant(1));
  }
  // Scales the object's size to points: a width of 138 gives 100.
  pasted->Set(QStringLiteral("Width"), double(Obj.Width / 1.38));
  pasted->Set(QStringLiteral("Height"), double(Obj.Height / 1.38));
}

void TvlxXLSExport::WriteStyles(bool Fast)
{
  StartProgress(FMatrix->StylesCount(),
                vlxResourceText(QStringLiteral("ProgressStyles"), QStringLiteral("Setting up styles")));
  for (int k = 0; k < FMatrix->StylesCount() && !Cancelled(); ++k) {
    WriteStyle(k, Fast);
    Tick();
  }
}

// Calls Visit once for each object in the matrix, row by row, with its first cell counted from 1
// and its span in columns and rows. A cancel is noticed between rows.
void TvlxXLSExport::ForEachObject(const TObjectVisit& Visit)
{
  TvlxIEMatrix& m = *FMatrix;
  StartProgress(m.Height(),
                vlxResourceText(QStringLiteral("ProgressObjects"), QStringLiteral("Exporting objects")));
  for (int r = 1; r <= m.Height() && !Cancelled(); ++r) {
    for (int c = 1; c <= m.Width(); ++c) {
      const int id = m.GetCell(c - 1, r - 1);
      if (id < 0) continue;
      TvlxIEMObject& obj = *m.GetObjectById(id);
      // An object that spans several cells is met in each of them. Counter marks it at its first,
      // top left cell; nothing here resets it, so a second walk over the same matrix would visit
      // nothing.
      if (obj.Counter != 0) continue;
      obj.Counter = 1;
      int x, y, dx, dy;
      m.GetObjectPos(id, x, y, dx, dy);
      Visit(obj, c, r, dx, dy);
    }
    Tick();
  }
}

void TvlxXLSExport::ExportMatrix()
{
  TvlxIEMatrix& m = *FMatrix;
  const int height = m.Height(), width = m.Width();
  FExcel->SetPageMargin(FMarginLeft, FMarginRight, FMarginTop, FMarginBottom, FOrientation);

  StartProgress(height, vlxResourceText(QStringLiteral("ProgressRows"), QStringLiteral("Setting up rows")));
  int page = 0;
  for (int i = 1; i < height && !Cancelled(); ++i) {
    FExcel->SetRowSize(i, RowHeight(i));
    PageBreakTest(i, page);
    Tick();
  }
  if (!Cancelled()) WriteColumns();
  if (!Cancelled()) WriteStyles(false);

  // Counts from 0, so the sheet's cell in row r and column c sits at r - 1, c - 1. The max calls
  // keep the bounds valid for an empty matrix.
  Variant cells = VarArrayCreate({0, std::max(0, height - 1), 0, std::max(0, width - 1)}, varOleStr);
  if (!Cancelled()) {
    int pictures = 0;
    ForEachObject([&](TvlxIEMObject& obj, int c, int r, int dx, int dy) {
      FExcel->SetRange(c, r, dx, dy);
      if (obj.IsText) {
        if (FExportStyles && FExcel->Range)
          FExcel->Range->Set(QStringLiteral("Style"), QStringLiteral("S%1").arg(obj.StyleIndex));
        if (FMergeCells && (dx > 1 || dy > 1)) {
          FExcel->SetRange(c, r, dx, dy);
          FExcel->MergeCells();
        }
        if (FExportStyles && obj.Style) FExcel->SetCellFrame(obj.Style->FrameTyp);
        // The text goes into the object's first cell alone, which is the one a merged range shows.
        // The sheet receives it later, with the whole array.
        cells.SetElement({r - 1, c - 1}, CellText(obj).left(MaxCellText));
      } else {
        PastePicture(obj, pictures, false);
      }
    });
  }
  if (width > 1 && height > 1) {
    // The last matrix position only closes the last row and column, so the range is one smaller
    // each way and the array's surplus is not used.
    FExcel->SetRange(1, 1, width - 1, height - 1);
    if (FExcel->Range) FExcel->Range->Set(QStringLiteral("Value"), cells);
  }
  // Set for the whole sheet so that line feeds inside the texts show as line breaks.
  FExcel->WorkSheet->Object(QStringLiteral("Cells"))->Set(QStringLiteral("WrapText"), true);
}

void TvlxXLSExport::ExportMatrixFast()
{
  TvlxIEMatrix& m = *FMatrix;
  const int height = m.Height(), width = m.Width();
  FExcel->SetPageMargin(FMarginLeft, FMarginRight, FMarginTop, FMarginBottom, FOrientation);

  StartProgress(height, vlxResourceText(QStringLiteral("ProgressRows"), QStringLiteral("Setting up rows")) +
                            QStringLiteral(" - 1"));
  // Rows: runs of one height, the most common height set once for all.
  std::vector<Currency> heights;
  // Runs beside heights: the same index gives a height and the number of rows that have it.
  std::vector<int> counts;
  TvlxExcelRanges runs;
  int common = -1, runStart = 1, runIndex = -1, lastRow = 0, page = 0;
  // Stores the finished run under the index of its height. Row heights 15, 15, 20, 15 give A1:A2,
  // A3 and A4:A4 with indexes 0, 1 and 0; 15 is the most common, so SetRowHeights corrects just
  // A3.
  const auto closeRun = [&](int Last, bool Final) {
    const QString name = Last == runStart && !Final ? QStringLiteral("A%1").arg(runStart)
                                                    : QStringLiteral("A%1:A%2").arg(runStart).arg(Last);
    vlxInsertSortedRange(runs, {name, runIndex});
  };
  for (int i = 1; i < height && !Cancelled(); ++i) {
    PageBreakTest(i, page);
    // Rounds to quarter points so that nearly equal rows share one height and fewer calls are
    // needed: 15.209 is 60.8 quarters, rounded to 61, which is 15.25.
    const Currency h = Currency::FromScaled(RoundHalfEven(RowHeight(i) * 4) * (CurrencyScale / 4));
    auto found = std::find(heights.begin(), heights.end(), h);
    const int index = int(found - heights.begin());
    if (found == heights.end()) {
      heights.push_back(h);
      counts.push_back(0);
    }
    ++counts[size_t(index)];
    // A tie keeps the height that reached the count first.
    if (common < 0 || counts[size_t(index)] > counts[size_t(common)]) common = index;
    if (i == 1) {
      runIndex = index;
    } else if (index != runIndex) {
      closeRun(i - 1, false);
      runStart = i;
      runIndex = index;
    }
    // Remembers how far the loop came, so that after a cancel the open run is closed at the last
    // row handled.
    lastRow = i;
    Tick();
  }
  if (lastRow > 0) {
    closeRun(lastRow, true);
    FExcel->SetRowHeights(runs, heights, FProgress.get(), height, common);
  }
  if (!Cancelled()) WriteColumns();
  if (!Cancelled()) WriteStyles(true);

  // Counts from 1, unlike the array of ExportMatrix, so r and c index it directly. Its elements
  // are variants because numbers and texts are mixed.
  Variant cells = VarArrayCreate({1, std::max(1, height), 1, std::max(1, width)}, varVariant);
  TvlxExcelRanges styles, frames, merges;
  QStringList formats;
  const TFormatSettings& system = FormatSettings();
  if (!Cancelled()) {
    int pictures = 0;
    ForEachObject([&](TvlxIEMObject& obj, int c, int r, int dx, int dy) {
      if (!obj.IsText) {
        // Pictures cannot go into the value array, so they are pasted at once; for texts the names
        // are just gathered.
        FExcel->SetRange(c, r, dx, dy);
        PastePicture(obj, pictures, true);
        return;
      }
      const QString topLeft = TvlxExcel::CellName(c, r);
      const bool spans = dx > 1 || dy > 1;
      // The first and last cell of the span: column 2, row 2 with 2 columns and 3 rows gives
      // B2:C4.
      const QString name = spans ? topLeft + u':' + TvlxExcel::CellName(c + dx - 1, r + dy - 1) : topLeft;
      if (FExportStyles) vlxInsertSortedRange(styles, {name, obj.StyleIndex});
      // Needs no sorted insertion, as the merges share the Value 0.
      if (FMergeCells && spans) merges.push_back({name, 0});
      if (FExportStyles && obj.Style && !obj.Style->FrameTyp.IsEmpty())
        vlxInsertSortedRange(frames, {name, int(obj.Style->FrameTyp.ToInt())});
      QString text = CellText(obj);
      if (FTruncateLongTexts) text = text.left(MaxCellText);
      const TvlxFormat* format = obj.Style ? obj.Style->DisplayFormat.get() : nullptr;
      Variant value = text;
      if (FAsText || (format && format->Kind() == fkText)) {
        // A leading apostrophe makes the application keep the entry as text, so "007" does not
        // turn into 7.
        value = u'\'' + text;
      } else if (format && format->Kind() == fkNumeric && !text.isEmpty()) {
        const QString thousand = !format->ThousandSeparator().isEmpty() ? format->ThousandSeparator()
                                                                        : QString(system.ThousandSeparator);
        const QString decimal = !format->DecimalSeparator().isEmpty() ? format->DecimalSeparator()
                                                                      : QString(system.DecimalSeparator);
        // The thousands separator goes first. With "." for thousands and "," for decimals,
        // "1.250,50" becomes "1250,50" and then "1250.50"; the other order would remove the
        // decimal point as well.
        text.remove(thousand);
        text.replace(decimal, QStringLiteral("."));
        if (!format->FormatStr().isEmpty())
          formats << vlxExcelNumberFormat(format->FormatStr(), QString(system.DecimalSeparator),
                                          QString(system.ThousandSeparator)) +
                         u'=' + topLeft;
        value = vlxNumberTextToFloat(text);
      }
      cells.SetElement({r, c}, value);
    });
  }
  if (FExportStyles) {
    FExcel->ApplyToRanges(styles, 0, FProgress.get());
    FExcel->ApplyToRanges(frames, 1, FProgress.get());
    FExcel->SetNumberFormats(formats, FProgress.get());
  }
  if (FMergeCells) FExcel->ApplyToRanges(merges, 2, FProgress.get());
  if (width > 0 && height > 0) {
    FExcel->SetRange(1, 1, width, height);
    if (FExcel->Range) FExcel->Range->Set(QStringLiteral("Value"), cells);
  }
  FExcel->WorkSheet->Object(QStringLiteral("Cells"))->Set(QStringLiteral("WrapText"), true);
}

}  // namespace velmora
