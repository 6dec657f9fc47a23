/*
 * Turns dot-matrix pages into lines of characters and printer commands, written to a caller's
 * stream, a file or a temporary file that is then printed raw. The calls run Start, then
 * StartPage, ExportObject and FinishPage for each page, then Finish. StartPage sets up three grids
 * of equal size, for characters, frame bits and styles; the objects fill them, and FinishPage
 * merges them into bytes. The commands come from a process-wide list of printer definitions, built
 * on first use and indexed by FEscModel. A second shared list holds the live exports, so that one
 * can be found for a report.
 */
#include "export/vlxExportDotMatrix.h"

#include <algorithm>
#include <cmath>

#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "core/vlxWideStrings.h"
#include "core/vlxXML.h"
#include "engine/vlxPrintExport.h"
#include "export/vlxDMPExportDialog.h"
#include "export/vlxTextBytes.h"
#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// The definitions built into the library, exactly as a definition file
// writes them.
const char BuiltInPrinters[] = R"(<?xml version="1.0" encoding="utf-8"?>
<printers>
  <printer id="0" Name="None" FormFeed="0C"/>
  <printer id="1" Name="Epson Generic" Inherit="0" Reset="1B40"
    BoldOn="1B45" BoldOff="1B46" ItalicOn="1B34" ItalicOff="1B35"
    UnderlineOn="1B2D01" UnderlineOff="1B2D00"
    SuperscriptOn="#27#83#01" SuperscriptOff="#27#84" SubscriptOn="#27#83#00" SubscriptOff="#27#84"
    CondensedOn="0F" CondensedOff="12" WideOn="1B5701" WideOff="1B5700"
    cpi12On="1B4D" cpi12Off="1B50" cpi15On="1B67" cpi15Off="1B50"/>
  <printer id="2" Name="HP Generic" Inherit="0" Reset="1B45"
    Portrait="1B266C304F" Landscape="1B266C314F"
    BoldOn="1B28733342" BoldOff="1B28733042" ItalicOn="1B28733153" ItalicOff="1B28733053"
    UnderlineOn="1B26643144" UnderlineOff="1B266440"
    SuperscriptOn="#27#38#97#45#46#53#82" SuperscriptOff="#27#38#97#43#46#53#82"
    SubscriptOn="#27#38#97#43#46#53#82" SubscriptOff="#27#38#97#45#46#53#82"
    CondensedOn="1B2873313648" CondensedOff="1B2873313048" WideOn="1B28733548" WideOff="1B2873313048"
    cpi12On="1B266B313048" cpi12Off="1B266B313248" cpi15On="" cpi15Off=""/>
  <printer id="3" Name="IBM Generic" Inherit="1" Reset=""
    cpi12On="1B3A" cpi12Off="12" cpi15On="1B67" cpi15Off="12"/>
</printers>
)";

const QString PrintersFileName = QStringLiteral("printers.xml");

// Grids larger than this are cut (a page of absurd size in a prepared report).
constexpr int MaxGridColumns = 10000;
// The limit is 16777216 cells for a whole grid. StartPage divides it by the width to get the
// greatest height, so 10000 columns leave at most 1677 rows.
constexpr qint64 MaxDotGridCells = qint64(1) << 24;

// Raw jobs stream the file in blocks of this size.
constexpr qint64 RawBlockSize = 1024;

// The quotient is clamped before the cast, as converting a floating-point value outside the range
// of int is undefined. One that is not finite, as after a division by zero, becomes 0.
int RoundCells(Extended Value, Extended Step)
{
  const Extended cells = Value / Step;
  if (!std::isfinite(cells)) return 0;
  return int(RoundHalfEven(std::clamp<Extended>(cells, -1e9, 1e9)));
}

// Cuts toward zero where RoundCells rounds: 3.7 cells give 3 here and 4 there. ExportLine places
// lines with this one, while memos and commands are rounded.
int TruncCells(Extended Value, Extended Step)
{
  const Extended cells = Value / Step;
  if (!std::isfinite(cells)) return 0;
  return int(std::trunc(std::clamp<Extended>(cells, -1e9, 1e9)));
}

// FolderSet tells a folder that was set, even an empty one, from none at all, for which the
// executable's folder is used.
struct TDMPrintersHolder {
  std::unique_ptr<TvlxDMPrinters> Printers;
  QString Folder;
  bool FolderSet = false;
};

// The live dot-matrix exports, oldest first.
std::vector<TvlxDotMatrixExport*>& LiveExports()
{
  // A local static is built on the first call, so the list exists even for an export created
  // during static initialisation.
  static std::vector<TvlxDotMatrixExport*> exports;
  return exports;
}

TDMPrintersHolder& Holder()
{
  static TDMPrintersHolder holder;
  return holder;
}

}  // namespace

// A name's position is its index in Commands, and the name is the attribute ReadPrinters looks up.
// From BoldOn on, each On stands right before its Off, in the order of the style bits.
// StyleCommands calculates with this, so the order can only change together with the dc constants
// and the bits.
const std::array<const char*, dcCommandCount>& vlxDMPCommandNames()
{
  static const std::array<const char*, dcCommandCount> names{
      "Name",           "Reset",       "FormFeed",     "Landscape",   "Portrait",     "BoldOn",
      "BoldOff",        "ItalicOn",    "ItalicOff",    "UnderlineOn", "UnderlineOff", "SuperscriptOn",
      "SuperscriptOff", "SubscriptOn", "SubscriptOff", "CondensedOn", "CondensedOff", "WideOn",
      "WideOff",        "cpi12On",     "cpi12Off",     "cpi15On",     "cpi15Off"};
  return names;
}

void vlxDotMatrixExportStartup()
{
  vlxSetDotMatrixExportFunc(
      [](TvlxReport* Report) -> TvlxCustomExportFilter* { return TvlxDotMatrixExport::ForReport(Report); });
}

// Takes the hook out and frees the definitions; a later vlxDMPrinters() would read them again.
void vlxDotMatrixExportShutdown()
{
  vlxSetDotMatrixExportFunc(TvlxDotMatrixExportFunc());
  vlxFreeDMPrinters();
}

QString vlxDMPrintersFileError()
{
  return QStringLiteral("Error in file printers.xml");
}

// ---- TvlxDMPrinter ---------------------------------------------------------------------------

void TvlxDMPrinter::Assign(TPersistent* Source)
{
  // Copies all commands at once, the name included. ReadPrinters uses this for Inherit and then
  // overwrites what the entry states itself.
  if (auto* other = dynamic_cast<TvlxDMPrinter*>(Source)) {
    Commands = other->Commands;
    return;
  }
  TCollectionItem::Assign(Source);
}

// ---- TvlxDMPrinters --------------------------------------------------------------------------

TvlxDMPrinters::TvlxDMPrinters() : TCollection(TvlxDMPrinter::StaticClass()) {}

// Replaces the whole list. Each child of the root adds one printer, so its position in the
// document is its index. A bad entry is removed and ends the reading with false; the entries
// before it stay.
bool TvlxDMPrinters::ReadPrinters(TvlxXMLDocument& Document)
{
  Clear();
  TvlxXMLItem* root = Document.Root();
  const auto& names = vlxDMPCommandNames();
  for (int i = 0; i < root->Count(); ++i) {
    TvlxXMLItem* item = root->GetItem(i);
    TvlxDMPrinter* printer = Add();
    if (item->PropExists(QStringLiteral("Inherit"))) {
      const QString text = item->GetProp(QStringLiteral("Inherit")).trimmed();
      bool ok = false;
      const int parent = text.toInt(&ok);
      // Inherit is a position, not the id attribute, which is not read. Only earlier entries are
      // filled already, so entry 3 may name 0 to 2.
      if (!ok || parent < 0 || parent >= i) {
        FErrors << QStringLiteral("Printer %1: Inherit \"%2\" names no earlier printer").arg(i).arg(text);
        Delete(Count() - 1);
        return false;
      }
      printer->Assign(GetItem(parent));
    }
    for (int k = 0; k < dcCommandCount; ++k) {
      const QString name = QString::fromLatin1(names[size_t(k)]);
      // An absent attribute leaves the inherited command in place.
      if (!item->PropExists(name)) continue;
      const QString value = item->GetProp(name);
      if (k == dcName) {
        printer->Commands[dcName] = value.toUtf8();
        continue;
      }
      bool ok = true;
      printer->Commands[size_t(k)] = vlxDecodeDMPCommand(value, &ok);
      if (!ok) {
        FErrors << QStringLiteral("Printer %1: malformed code in %2=\"%3\"").arg(i).arg(name, value);
        Delete(Count() - 1);
        return false;
      }
    }
  }
  return true;
}

void TvlxDMPrinters::ReadDefaultPrinters()
{
  TvlxXMLDocument document;
  TBytesStream stream{QByteArray(BuiltInPrinters)};
  document.LoadFromStream(stream);
  ReadPrinters(document);
}

// A missing file counts as success and leaves the list alone. A file that loads replaces the
// built-in definitions, because ReadPrinters clears the list first. If loading throws, that
// clearing is not reached and the list stays as it was.
bool TvlxDMPrinters::ReadExtPrinters(const QString& Folder)
{
  QString name = Folder;
  if (!name.isEmpty() && !name.endsWith(u'/')) name += u'/';
  name += PrintersFileName;
  if (!FileExists(name)) return true;
  try {
    TvlxXMLDocument document;
    TFileStream stream(name, fmOpenRead | fmShareDenyWrite);
    document.LoadFromStream(stream);
    if (ReadPrinters(document)) return true;
  } catch (const Exception& e) {
    FErrors << e.Message();
  }
  // Reached after an exception and after a bad entry alike, so the general message follows the
  // specific one.
  FErrors << vlxDMPrintersFileError();
  return false;
}

// Reads the built-in definitions, then lets a file replace them. The result of the file read is
// not tested here: its messages stay in Errors(), from where Start reports them. The reference
// ends with vlxSetDMPrintersFolder or vlxFreeDMPrinters, so callers must not keep it.
TvlxDMPrinters& vlxDMPrinters()
{
  TDMPrintersHolder& holder = Holder();
  if (!holder.Printers) {
    holder.Printers = std::make_unique<TvlxDMPrinters>();
    holder.Printers->ReadDefaultPrinters();
    holder.Printers->ReadExtPrinters(holder.FolderSet ? holder.Folder : ExecutableFolder());
  }
  return *holder.Printers;
}

void vlxSetDMPrintersFolder(const QString& Folder)
{
  TDMPrintersHolder& holder = Holder();
  holder.Folder = Folder;
  holder.FolderSet = true;
  holder.Printers.reset();
}

void vlxFreeDMPrinters()
{
  Holder().Printers.reset();
}

// ---- TvlxDotMatrixExport ---------------------------------------------------------------------

TvlxDotMatrixExport::TvlxDotMatrixExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  LiveExports().push_back(this);
}

TvlxDotMatrixExport::~TvlxDotMatrixExport()
{
  // Without this, ForReport could return a pointer to a destroyed export.
  std::erase(LiveExports(), this);
  // Closed first, as some systems refuse to delete an open file.
  CloseOutput();
  if (!FTempName.isEmpty()) DeleteFile(FTempName);
}

// Searches from the newest export to the oldest, first for one bound to this report, then for one
// bound to no report. An export of another report is not returned.
TvlxDotMatrixExport* TvlxDotMatrixExport::ForReport(TvlxReport* Report)
{
  const std::vector<TvlxDotMatrixExport*>& exports = LiveExports();
  for (auto it = exports.rbegin(); it != exports.rend(); ++it)
    if (Report && (*it)->Report == Report) return *it;
  for (auto it = exports.rbegin(); it != exports.rend(); ++it)
    if (!(*it)->Report) return *it;
  return nullptr;
}

// Indexed by a cell's frame bits less one: 1 is a stroke up, 2 right, 4 down, 8 left. Bits 5 (up
// and down) pick entry 4, "|", and bits 10 (left and right) entry 9, "-". A corner of 2 and 4
// makes 6, entry 5, "+". A single bit, the loose end of a line, gives a blank.
const QByteArray& TvlxDotMatrixExport::PlainFrameSet()
{
  static const QByteArray set("  + |++ +-+++++");
  return set;
}

// Has the order of the plain set. The bytes are written without conversion, so their look depends
// on the printer's code page.
const QByteArray& TvlxDotMatrixExport::GraphicFrameSet()
{
  static const QByteArray set("  \xC0 \xB3\xDA\xC3 \xD9\xC4\xC1\xBF\xB4\xC2\xC5");
  return set;
}

void TvlxDotMatrixExport::AddError(const QString& Text)
{
  FErrors << Text;
  if (Report) Report->Errors()->Add(Text);
}

// An index out of range falls back to the first definition. An empty list gives null, which
// callers test.
const TvlxDMPrinter* TvlxDotMatrixExport::Definition() const
{
  TvlxDMPrinters& printers = vlxDMPrinters();
  if (FEscModel >= 0 && FEscModel < printers.Count()) return printers.GetItem(FEscModel);
  return printers.Count() > 0 ? printers.GetItem(0) : nullptr;
}

QByteArray TvlxDotMatrixExport::StyleCommands(quint32 Style, bool On) const
{
  QByteArray result;
  const TvlxDMPrinter* printer = Definition();
  if (!printer) return result;
  // Bit 0 uses dcBoldOn and the entry after it; bit 1 uses dcBoldOn + 2 for on and + 3 for off,
  // the italic pair.
  for (int bit = 0; bit <= int(fsx15cpi); ++bit)
    if (Style & (1u << bit)) result += printer->Commands[size_t(dcBoldOn + 2 * bit + (On ? 0 : 1))];
  return result;
}

void TvlxDotMatrixExport::Write(const QByteArray& Bytes)
{
  if (Bytes.isEmpty()) return;
  if (FKeptFile)
    FKeptFile->Write(Bytes);
  else if (FStream)
    FStream->WriteBuffer(Bytes.constData(), Bytes.size());
}

void TvlxDotMatrixExport::CloseOutput()
{
  // FStream is only borrowed, from the caller's Stream or from FTempStream, so it is cleared and
  // not deleted.
  FStream = nullptr;
  FTempStream.reset();
  FKeptFile.reset();
}

// Chooses the target: the caller's Stream goes first, then the file to save, else a temporary file
// for printing. Returns false if none could be opened; an empty file name does so without a
// message.
bool TvlxDotMatrixExport::Start()
{
  FErrors.clear();
  FObjects = 0;
  // The list was just cleared, so the errors from reading the definitions are added again for each
  // run.
  for (const QString& error : vlxDMPrinters().Errors())
    AddError(error);
  // Copies chosen in ShowModal win over the report's setting, but for one run only, as the flag is
  // reset here.
  if (!FCopiesChosen && Report) FCopies = Report->PrintOptions()->Copies();
  FCopiesChosen = false;
  CloseOutput();
  // Removes the temporary file of a run that did not get as far as Finish.
  if (!FTempName.isEmpty()) DeleteFile(FTempName);
  FTempName.clear();
  if (Stream) {
    FStream = Stream;
  } else if (FSaveToFile) {
    if (FileName().isEmpty()) return false;
    try {
      FKeptFile = std::make_unique<TAtomicFileWriter>(FileName());
    } catch (const Exception& e) {
      AddError(e.Message());
      return false;
    }
  } else {
    const QString folder = Report ? Report->EngineOptions()->TempDir() : QString();
    try {
      FTempName = vlxNewTempFileIn(folder);
      FTempStream = std::make_unique<TFileStream>(FTempName, fmOpenWrite);
    } catch (const Exception& e) {
      AddError(e.Message());
      // The name is empty if creating it failed; if opening the stream failed, a file may be left
      // to delete.
      if (!FTempName.isEmpty()) DeleteFile(FTempName);
      FTempName.clear();
      return false;
    }
    SetFileName(FTempName);
    FStream = FTempStream.get();
  }
  QByteArray header;
  // Reset goes first, so that the init strings after it act on a reset printer.
  if (const TvlxDMPrinter* printer = Definition()) header += printer->Commands[dcReset];
  header += FPrinterInitString;
  if (Report) header += vlxWideToAnsiCP(Report->ReportOptions()->InitString(), DEFAULT_CHARSET);
  Write(header);
  return true;
}

// Sizes the grids for the page and gives every cell the page's style. Without a page the grid is a
// single cell.
void TvlxDotMatrixExport::StartPage(TvlxComponent* Page, int)
{
  FMaxHeight = 0;
  FPageStyle = 0;
  bool landscape = false;
  if (auto* dmp = dynamic_cast<TvlxDMPPage*>(Page)) FPageStyle = dmp->FontStyle().ToInt();
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) landscape = page->Orientation() == poLandscape;
  const Extended width = Page ? Page->Width() : 0;
  const Extended height = Page ? Page->Height() : 0;
  // The extra column and row hold lines on the right and bottom edge: a page 80 cells wide gets 81
  // columns, and a line at cell 80 falls into the last one.
  FBufWidth = std::clamp(RoundCells(width, vl1CharX) + 1, 1, MaxGridColumns);
  FBufHeight = int(std::clamp<qint64>(RoundCells(height, vl1CharY) + 1, 1, MaxDotGridCells / FBufWidth));
  const size_t cells = size_t(FBufWidth) * size_t(FBufHeight);
  FCharBuf = QByteArray(qsizetype(cells), ' ');
  FFrameBuf = QByteArray(qsizetype(cells), '\0');
  FStyleBuf.assign(cells, FPageStyle);
  // Written at once, so it comes before the page's lines, which FinishPage writes.
  if (const TvlxDMPrinter* printer = Definition())
    Write(printer->Commands[landscape ? dcLandscape : dcPortrait]);
}

bool TvlxDotMatrixExport::InGrid(int Column, int Row) const
{
  return Column >= 0 && Column < FBufWidth && Row >= 0 && Row < FBufHeight;
}

void TvlxDotMatrixExport::SetStyle(int Column, int Row, int Columns, int Rows, quint32 Style)
{
  // Clips the area to the grid on all four sides, so callers may pass positions that are negative
  // or too large.
  for (int y = std::max(Row, 0); y < std::min<qint64>(qint64(Row) + Rows, FBufHeight); ++y)
    for (int x = std::max(Column, 0); x < std::min<qint64>(qint64(Column) + Columns, FBufWidth); ++x)
      FStyleBuf[Cell(x, y)] = Style;
}

// Adds strokes to the frame bits instead of replacing them, which makes crossing lines join: where
// one line ends with 2 and another with 4, the cell holds 6, a corner. One column means a vertical
// line, anything else a horizontal one in Row.
void TvlxDotMatrixExport::AddLine(int Column, int Row, quint32 Style, int Rows, int Columns)
{
  auto gain = [&](int x, int y, char bits) {
    if (InGrid(x, y)) FFrameBuf[qsizetype(Cell(x, y))] = char(FFrameBuf[qsizetype(Cell(x, y))] | bits);
  };
  if (Columns == 1) {
    gain(Column, Row, 4);
    for (int y = Row + 1; y < Row + Rows - 1; ++y)
      gain(Column, y, 5);
    gain(Column, Row + Rows - 1, 1);
  } else {
    gain(Column, Row, 2);
    for (int x = Column + 1; x < Column + Columns - 1; ++x)
      gain(x, Row, 10);
    gain(Column + Columns - 1, Row, 8);
  }
  SetStyle(Column, Row, Columns, Rows, Style);
  FMaxHeight = std::max<qint64>(FMaxHeight, std::min<qint64>(qint64(Row) + Rows, FBufHeight));
}

void TvlxDotMatrixExport::ExportObject(TvlxComponent* Obj)
{
  // The buffer is empty outside a page, so an object passed before StartPage or after FinishPage
  // is ignored.
  if (FCharBuf.isEmpty()) return;
  auto* view = dynamic_cast<TvlxView*>(Obj);
  if (!view || (!view->Printable() && !ExportNotPrintable())) return;
  if (auto* memo = dynamic_cast<TvlxDMPMemoView*>(Obj))
    ExportMemo(memo);
  else if (auto* line = dynamic_cast<TvlxDMPLineView*>(Obj))
    ExportLine(line);
  else if (auto* command = dynamic_cast<TvlxDMPCommand*>(Obj))
    ExportCommand(command);
  else
    return;
  ++FObjects;
}

// Writes the text into the character grid, gives the memo's whole area its style, and draws the
// frame in the cells around it.
void TvlxDotMatrixExport::ExportMemo(TvlxDMPMemoView* Memo)
{
  const int c = RoundCells(Memo->AbsLeft(), vl1CharX);
  const int r = RoundCells(Memo->AbsTop(), vl1CharY);
  // Sizes are limited to slightly more than the grid, which bounds the work for a memo of absurd
  // size.
  const int lines = std::clamp(RoundCells(Memo->Height(), vl1CharY), 0, FBufHeight + 2);
  const int width = std::clamp(RoundCells(Memo->Width(), vl1CharX), 0, FBufWidth + 2);
  const quint32 style = Memo->FontStyle().ToInt();

  const QString text = Memo->WordWrap() || !Memo->TruncOutboundText() ? Memo->WrapText(Memo->WordWrap())
                                                                      : Memo->GetoutBoundText();
  QStringList textLines = text.split(QStringLiteral("\r\n"));
  // A line break at the end is no line of its own: "a", CR LF, "b", CR LF splits into three parts,
  // and the empty third is dropped.
  if (!textLines.isEmpty() && textLines.last().isEmpty() && text.endsWith(QStringLiteral("\r\n")))
    textLines.removeLast();
  const int count = int(textLines.size());
  int row = r;
  // Two lines in a height of five start at r + 3 for the bottom and r + 1 for the centre, where
  // the odd row is left below. Text that fills or exceeds the height starts at the top, and the
  // loop drops the surplus lines.
  if (count < lines) {
    if (Memo->VAlign() == vaBottom)
      row = r + lines - count;
    else if (Memo->VAlign() == vaCenter)
      row = r + (lines - count) / 2;
  }
  for (int i = 0; i < std::min(count, lines); ++i, ++row) {
    QByteArray bytes = vlxWideToAnsiCP(textLines[i], DEFAULT_CHARSET);
    if (FOEMConvert) {
      // No-break spaces print as blanks.
      bytes = vlxWideToAnsiCP(textLines[i].replace(QChar(0xA0), u' '), DEFAULT_CHARSET);
      bytes = vlxAnsiToOEM(bytes);
    }
    // Control bytes of the text never reach the printer as commands.
    bytes = vlxAlignInField(vlxPrintableBytes(bytes), width, Memo->HAlign());
    // Runs before the row is tested, so the handler also gets lines that fall outside the grid.
    if (FOnTranslate) FOnTranslate(this, bytes);
    // Skips the line without ending the loop, as a memo that starts above the grid can still reach
    // into it.
    if (row < 0 || row >= FBufHeight) continue;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
      const qint64 x = qint64(c) + k;
      if (x >= FBufWidth) break;
      if (x >= 0) FCharBuf[qsizetype(Cell(int(x), row))] = bytes[k];
    }
  }
  SetStyle(c, r, width, lines, style);
  FMaxHeight = std::max<qint64>(FMaxHeight, std::min<qint64>(qint64(r) + lines, FBufHeight));

  // The frame lies outside the text. A memo at column 10 and 5 wide has its left side in column 9,
  // its right side in column 15, and a top of 7 cells from 9 to 15. The sides run from the row
  // above to the row below, so the corners meet.
  const TvlxFrameTypes sides = Memo->Frame()->Typ();
  if (sides.Contains(ftLeft)) AddLine(c - 1, r - 1, style, lines + 2, 1);
  if (sides.Contains(ftRight))
    AddLine(RoundCells(Memo->AbsLeft() + Memo->Width(), vl1CharX), r - 1, style, lines + 2, 1);
  if (sides.Contains(ftTop)) AddLine(c - 1, r - 1, style, 1, width + 2);
  if (sides.Contains(ftBottom))
    AddLine(c - 1, RoundCells(Memo->AbsTop() + Memo->Height(), vl1CharY), style, 1, width + 2);
}

// Draws a vertical line for a width of 0 and a horizontal one for a height of 0. A line with both
// puts nothing on the page.
void TvlxDotMatrixExport::ExportLine(TvlxDMPLineView* Line)
{
  const quint32 style = Line->FontStyle().ToInt();
  const int c = TruncCells(Line->AbsLeft(), vl1CharX);
  const int r = TruncCells(Line->AbsTop(), vl1CharY);
  if (Line->Width() == 0) {
    AddLine(c, r, style, std::clamp(RoundCells(Line->Height(), vl1CharY), -1, FBufHeight + 2) + 1, 1);
  } else if (Line->Height() == 0) {
    const int n = std::clamp(RoundCells(Line->Width(), vl1CharX), -3, FBufWidth + 2);
    // The alignment moves the ends by a cell. With c = 5 and n = 10, baWidth covers columns 4 to
    // 16, baLeft 4 to 14, baRight 5 to 16, and the rest 5 to 15.
    switch (Line->Align()) {
      case baWidth:
        AddLine(c - 1, r, style, 1, n + 3);
        break;
      case baLeft:
        AddLine(c - 1, r, style, 1, n + 1);
        break;
      case baRight:
        AddLine(c, r, style, 1, n + 2);
        break;
      default:
        AddLine(c, r, style, 1, n + 1);
        break;
    }
  }
}

// Puts the command's bytes into the character grid like text, one per cell, so they go out at that
// point of the line. They are not filtered as memo text is. They occupy columns, and a later
// object on the same cells overwrites them.
void TvlxDotMatrixExport::ExportCommand(TvlxDMPCommand* Command)
{
  const QByteArray bytes = vlxDecodeDMPCommand(Command->Command());
  const int c = RoundCells(Command->AbsLeft(), vl1CharX);
  const int r = RoundCells(Command->AbsTop(), vl1CharY);
  if (r < 0 || r >= FBufHeight) return;
  for (qsizetype k = 0; k < bytes.size(); ++k) {
    const qint64 x = qint64(c) + k;
    if (x >= FBufWidth) break;
    if (x >= 0) FCharBuf[qsizetype(Cell(int(x), r))] = bytes[k];
  }
  // A command on a row of its own is written too.
  FMaxHeight = std::max(FMaxHeight, r + 1);
}

// Merges the grids into lines, down to the last row an object used. In each cell frame bits win
// over the character. The custom frame set counts only with exactly 15 entries, one for each
// combination of bits.
void TvlxDotMatrixExport::FinishPage(TvlxComponent*, int)
{
  const QByteArray& frames = FCustomFrameSet.size() == 15 ? FCustomFrameSet
                             : FGraphicFrames             ? GraphicFrameSet()
                                                          : PlainFrameSet();
  QByteArray out;
  quint32 current = FPageStyle;
  for (int y = 0; y < FMaxHeight; ++y) {
    // Each line switches its style on at the start and off at the end, so no style is left on
    // between lines.
    QByteArray line = StyleCommands(current, true);
    for (int x = 0; x < FBufWidth; ++x) {
      const size_t cell = Cell(x, y);
      if (FStyleBuf[cell] != current) {
        // The old style goes off before the new one comes on, since the two may share bits.
        line += StyleCommands(current, false);
        current = FStyleBuf[cell];
        line += StyleCommands(current, true);
      }
      const int bits = uint8_t(FFrameBuf[qsizetype(cell)]);
      line += bits != 0 ? frames[bits - 1] : FCharBuf[qsizetype(cell)];
    }
    // Must come before the closing commands are added, which would hide the blanks at the end.
    while (line.endsWith(' '))
      line.chop(1);
    line += StyleCommands(current, false);
    out += line;
    out += "\r\n";
  }
  // Emptying the buffers also makes ExportObject ignore objects until the next StartPage.
  FCharBuf.clear();
  FFrameBuf.clear();
  FStyleBuf.clear();
  FStyleBuf.shrink_to_fit();
  FBufWidth = FBufHeight = 0;
  if (FPageBreaks)
    if (const TvlxDMPrinter* printer = Definition()) out += printer->Commands[dcFormFeed];
  Write(out);
}

void TvlxDotMatrixExport::Finish()
{
  // Only the objects of dot-matrix pages print on a dot-matrix printer: a
  // report without them prints empty pages, and the list says why.
  if (FObjects == 0)
    AddError(
        QStringLiteral("Dot-matrix export: the report has no dot-matrix objects (only the objects of "
                       "dot-matrix pages print on a dot-matrix printer)"));
  FCharBuf.clear();
  FFrameBuf.clear();
  FStyleBuf.clear();
  if (FKeptFile) {
    // Moved out of the member, so the writer is gone at the end of this block whether or not the
    // commit throws.
    std::unique_ptr<TAtomicFileWriter> kept = std::move(FKeptFile);
    try {
      kept->Commit();
    } catch (const Exception& e) {
      AddError(e.Message());
    }
  }
  // Asked before CloseOutput, which resets the stream. The file must be closed before
  // SendToPrinter opens it for reading.
  const bool printing = FTempStream != nullptr;
  CloseOutput();
  if (!printing) return;
  SendToPrinter();
  DeleteFile(FTempName);
  FTempName.clear();
}

// Sends the temporary file to the current printer as one raw job per copy, reading it from the
// start each time. The first failure is reported and ends the remaining copies; Finish then
// deletes the file in any case.
void TvlxDotMatrixExport::SendToPrinter()
{
  TvlxPrinters& printers = vlxGlobalPrinters();
  TvlxCustomPrinter* printer = printers.Printer();
  if (!printers.HasPhysicalPrinters() || !printer) {
    AddError(QStringLiteral("Dot-matrix export: no printer to print on"));
    return;
  }
  QString title;
  if (Report) {
    title = Report->ReportOptions()->Name();
    if (title.isEmpty()) title = Report->FileName();
  }
  for (int copy = 0; copy < FCopies; ++copy) {
    try {
      TFileStream file(FTempName, fmOpenRead);
      printer->SetTitle(title);
      printer->BeginRAWDoc();
      printer->WriteRAWDoc(FPrinterInitString);
      QByteArray block(RawBlockSize, '\0');
      for (;;) {
        const qint64 got = file.Read(block.data(), RawBlockSize);
        if (got <= 0) break;
        printer->WriteRAWDoc(block.left(got));
      }
    } catch (const Exception& e) {
      AddError(e.Message());
      printer->EndRAWDoc();
      return;
    }
    if (!printer->EndRAWDoc()) {
      AddError(QStringLiteral("Dot-matrix export: the printer %1 did not take the job: %2")
                   .arg(printer->Name(), printer->LastError()));
      return;
    }
  }
}

TModalResult TvlxDotMatrixExport::ShowModal()
{
  const QString section = QStringLiteral("DMP");
  std::unique_ptr<TCustomIniFile> ini(Report ? Report->GetIniFile() : nullptr);
  // FUseIniSettings governs the reading only: the options are saved below whenever there is an ini
  // file.
  if (ini && FUseIniSettings) {
    FPageBreaks = ini->ReadBool(section, QStringLiteral("PageBreaks"), true);
    FOEMConvert = ini->ReadBool(section, QStringLiteral("OEM"), true);
    FGraphicFrames = ini->ReadBool(section, QStringLiteral("GraphFrame"), false);
    FEscModel = ini->ReadInteger(section, QStringLiteral("PrinterType"), 0);
  }
  // A saved index may come from a longer list of definitions.
  if (FEscModel < 0 || FEscModel >= vlxDMPrinters().Count()) FEscModel = 0;

  TvlxDMPExportDialog dialog(nullptr);
  dialog.PageBreaksCB->SetChecked(FPageBreaks);
  dialog.OemCB->SetChecked(FOEMConvert);
  dialog.PseudoCB->SetChecked(FGraphicFrames);
  dialog.SaveToFileCB->SetChecked(FSaveToFile);
  dialog.EscCB->SetItemIndex(FEscModel);
  dialog.CopiesUD->SetPosition(Report ? Report->PrintOptions()->Copies() : FCopies);
  dialog.RangeE->SetText(PageNumbers);
  if (!PageNumbers.isEmpty()) dialog.PageNumbersRB->SetChecked(true);
  // After a print run FileName() holds the temporary name, so it is proposed only when saving to a
  // file.
  if (!FileName().isEmpty() && FSaveToFile) dialog.SaveDialog1->SetFileName(FileName());

  TModalResult result = dialog.ShowModal();
  if (result != mrOk) return result;
  FSaveToFile = dialog.SaveToFileCB->Checked();
  if (FSaveToFile) {
    // Cancelling the file choice cancels the export, but the options below are still taken over
    // and saved.
    if (dialog.SaveDialog1->Execute())
      SetFileName(dialog.SaveDialog1->FileName());
    else
      result = mrCancel;
  }
  CurPage = false;
  if (dialog.PageNumbersRB->Checked())
    PageNumbers = dialog.RangeE->Text();
  else if (dialog.CurPageRB->Checked())
    CurPage = true;
  else
    PageNumbers.clear();
  bool ok = false;
  const int copies = dialog.CopiesE->Text().toInt(&ok);
  // An empty text, one that is no number, or 0 gives one copy.
  FCopies = ok && copies > 0 ? copies : 1;
  // Tells the next Start to keep this number instead of the report's.
  FCopiesChosen = true;
  FPageBreaks = dialog.PageBreaksCB->Checked();
  FOEMConvert = dialog.OemCB->Checked();
  FGraphicFrames = dialog.PseudoCB->Checked();
  // With no item selected the index is -1, which becomes the first definition.
  FEscModel = std::max(0, dialog.EscCB->ItemIndex());
  if (ini) {
    ini->WriteBool(section, QStringLiteral("OEM"), FOEMConvert);
    ini->WriteBool(section, QStringLiteral("GraphFrame"), FGraphicFrames);
    ini->WriteBool(section, QStringLiteral("PageBreaks"), FPageBreaks);
    ini->WriteInteger(section, QStringLiteral("PrinterType"), FEscModel);
    ini->UpdateFile();
  }
  return result;
}

}  // namespace velmora
