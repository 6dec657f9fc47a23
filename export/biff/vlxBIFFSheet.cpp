/*
 * Collects the cells, columns, merged ranges, page breaks and pictures of a worksheet and writes
 * them as one run of BIFF records. AddCell keeps the rows sorted by number, which WriteRowBlocks
 * needs to cut them into blocks. Flush either writes the records from the objects or, once
 * SerializeAll has turned the sheet into bytes and freed its rows, replays those bytes. Renumber
 * patches format and string indexes in whichever form the cells have, so it has to run before the
 * Flush that writes them out. Kept pictures reach the output only after PlacePictures has made
 * shapes of them.
 */
#include "export/biff/vlxBIFFSheet.h"

#include <QtEndian>

#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxEscher.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// Worksheet records.
constexpr uint16_t CalcMode = 0x000D;
constexpr uint16_t CalcCount = 0x000C;
constexpr uint16_t RefMode = 0x000F;
constexpr uint16_t Iteration = 0x0011;
constexpr uint16_t Delta = 0x0010;
constexpr uint16_t SaveRecalc = 0x005F;
constexpr uint16_t PrintHeaders = 0x002A;
constexpr uint16_t PrintGridLines = 0x002B;
constexpr uint16_t GridSet = 0x0082;
constexpr uint16_t Guts = 0x0080;
constexpr uint16_t DefaultRowHeight = 0x0225;
constexpr uint16_t WsBool = 0x0081;
constexpr uint16_t HorizontalPageBreaks = 0x001B;
constexpr uint16_t Header = 0x0014;
constexpr uint16_t Footer = 0x0015;
constexpr uint16_t HCenter = 0x0083;
constexpr uint16_t VCenter = 0x0084;
constexpr uint16_t LeftMargin = 0x0026;
constexpr uint16_t RightMargin = 0x0027;
constexpr uint16_t TopMargin = 0x0028;
constexpr uint16_t BottomMargin = 0x0029;
constexpr uint16_t Setup = 0x00A1;
constexpr uint16_t DefColWidth = 0x0055;
constexpr uint16_t ColInfo = 0x007D;
constexpr uint16_t Dimensions = 0x0200;
constexpr uint16_t RowRecord = 0x0208;
constexpr uint16_t DbCell = 0x00D7;
constexpr uint16_t MsoDrawing = 0x00EC;
constexpr uint16_t Obj = 0x005D;
constexpr uint16_t Window2 = 0x023E;
constexpr uint16_t MergeCellsRecord = 0x00E5;
// Cell records.
constexpr uint16_t Blank = 0x0201;
constexpr uint16_t Number = 0x0203;
constexpr uint16_t LabelSst = 0x00FD;
constexpr uint16_t Formula = 0x0006;

constexpr int RowsPerBlock = 32;
// With 8 bytes for a range and 2 for the count, 1,026 ranges take 8,210 bytes, which stays within
// the 8,224 bytes that a BIFF8 record can hold.
constexpr int MergesPerRecord = 1026;

void WriteDouble(TBiffStream& Stream, uint16_t Id, double Value)
{
  Stream.Add(Id).WriteDouble(Value);
}

void WriteCellHeader(TBiffRecord& Record, const TBiffCell& Cell)
{
  Record.WriteConst(uint32_t(Cell.Row), 2);
  Record.WriteConst(uint32_t(Cell.Col), 2);
  Record.WriteConst(uint32_t(Cell.XF), 2);
}

// The body of a small record put together in memory and written at once,
// as the cells and rows, which are most of a sheet, are.
class TSmallBody {
 public:
  // Appends the low Size bytes of the value, lowest first. The room in FBytes is not checked here.
  TSmallBody& Add(uint32_t Value, int Size)
  {
    for (int i = 0; i < Size; ++i)
      FBytes[FSize++] = uint8_t(Value >> (8 * i));
    return *this;
  }
  TSmallBody& AddDouble(double Value)
  {
    qToLittleEndian(Value, FBytes + FSize);
    FSize += 8;
    return *this;
  }
  TSmallBody& AddCellHeader(const TBiffCell& Cell)
  {
    return Add(uint32_t(Cell.Row), 2).Add(uint32_t(Cell.Col), 2).Add(uint32_t(Cell.XF), 2);
  }
  void WriteTo(TBiffStream& Stream, uint16_t Id) const { Stream.Add(Id).Write(FBytes, FSize); }

 private:
  // The largest body, that of a row, fills this exactly: four 2-byte fields and two 4-byte ones. A
  // number cell takes 6 + 8 = 14. A longer body needs a larger array.
  uint8_t FBytes[16];
  int FSize = 0;
};

}  // namespace

QString vlxBiffCellName(int Row, int Col)
{
  QString column;
  // The letters are digits in base 26 without a zero, hence the c - 1. Column 27 starts with c =
  // 28 and gives "B", then c = 1 gives "A"; with row 4 the name is "AB5".
  for (int c = Col + 1; c > 0; c = (c - 1) / 26)
    column.prepend(QChar('A' + (c - 1) % 26));
  return column + QString::number(Row + 1);
}

// ------------------------------------------------------------------ cells

void TBiffCell::Flush(TBiffStream& Stream)
{
  TSmallBody().AddCellHeader(*this).WriteTo(Stream, Blank);
}

void TBiffTextCell::Flush(TBiffStream& Stream)
{
  TSmallBody().AddCellHeader(*this).Add(uint32_t(SST), 4).WriteTo(Stream, LabelSst);
}

void TBiffNumberCell::Flush(TBiffStream& Stream)
{
  TSmallBody().AddCellHeader(*this).AddDouble(Value).WriteTo(Stream, Number);
}

void TBiffFormulaCell::Flush(TBiffStream& Stream)
{
  // Calculate always and on load: the cached result is a mere 0.
  constexpr uint16_t AlwaysCalc = 0x0001;
  constexpr uint16_t CalcOnLoad = 0x0002;
  // The tokens vary in length, so this record is written piece by piece instead of through
  // TSmallBody. The fixed part before them is 6 + 8 + 2 + 4 + 2 = 22 bytes, ending with the length
  // of the tokens.
  TBiffRecord record = Stream.Add(Formula);
  WriteCellHeader(record, *this);
  record.WriteZeros(8);
  record.WriteConst(AlwaysCalc | CalcOnLoad, 2);
  record.WriteConst(0, 4);
  record.WriteConst(uint32_t(Tokens.size()), 2);
  if (!Tokens.isEmpty()) record.Write(Tokens);
}

// ---------------------------------------------------------------- TBiffRow

void TBiffRow::Flush(TBiffStream& Stream)
{
  // The low word has the outline level, 0 to 7, and the flags; the high word has the format in 12
  // bits. A hidden row of level 2 with format 15 and no height of its own gives 0x000F0122.
  uint32_t options = uint32_t(Outline & 7) | 0x100 | uint32_t(XF & 0xFFF) << 16;
  if (Hidden) options |= 0x20;
  if (Height > 0) options |= 0x40;
  // The last column is written as one past the end. A given height is cut to 15 bits so that it
  // cannot set the top bit, which alone fills the field when the row has no height of its own.
  TSmallBody()
      .Add(uint32_t(Row), 2)
      .Add(uint32_t(FirstCol), 2)
      .Add(uint32_t(LastCol + 1), 2)
      .Add(Height > 0 ? uint32_t(Height) & 0x7FFF : 0x8000, 2)
      .Add(0, 4)
      .Add(options, 4)
      .WriteTo(Stream, RowRecord);
}

void TBiffRow::FlushCells(TBiffStream& Stream)
{
  for (const auto& cell : Cells)
    cell->Flush(Stream);
}

// ------------------------------------------------------------ TBiffColInfo

void TBiffColInfo::Flush(TBiffStream& Stream)
{
  TBiffRecord record = Stream.Add(ColInfo);
  record.WriteConst(uint32_t(First), 2);
  record.WriteConst(uint32_t(Last), 2);
  record.WriteConst(uint32_t(Width), 2);
  record.WriteConst(uint32_t(XF), 2);
  // Bit 0 hides the columns, bits 8 to 10 are the outline level and bit 12 marks a collapsed
  // group: hidden at level 2 is 0x0201.
  record.WriteConst((Hidden ? 0x0001 : 0) | uint32_t(Outline & 7) << 8 | (Collapsed ? 0x1000 : 0), 2);
  record.WriteConst(0, 2);
}

// -------------------------------------------------------------- TBiffSheet

TBiffSheet::TBiffSheet(TBiffWorkbook* Owner) : FOwner(Owner) {}

TBiffSheet::~TBiffSheet() = default;

// Takes ownership of the cell. Both limit checks come before any change, so a cell that raises
// leaves rows, bounds and counts as they were.
void TBiffSheet::AddCell(std::unique_ptr<TBiffCell> Cell)
{
  // Row and column are widened before 1 is added for the message, so even the largest int does not
  // overflow.
  if (Cell->Row < 0 || Cell->Row >= biffMaxRows)
    throw EBiffSheetLimit(QStringLiteral("Sheet \"%1\": the cell in row %2, column %3 lies past the last row "
                                         "of a sheet (65,536)")
                              .arg(Name)
                              .arg(int64_t(Cell->Row) + 1)
                              .arg(int64_t(Cell->Col) + 1));
  if (Cell->Col < 0 || Cell->Col >= biffMaxCols)
    throw EBiffSheetLimit(QStringLiteral("Sheet \"%1\": the cell in row %2, column %3 lies past the last "
                                         "column of a sheet (256)")
                              .arg(Name)
                              .arg(int64_t(Cell->Row) + 1)
                              .arg(int64_t(Cell->Col) + 1));
  // The last row whose number is not above the cell's, searched from the end.
  size_t at = FRows.size();
  // Cells that arrive in rising row order end this search at once. With rows 2, 5 and 9 present, a
  // cell for row 5 stops at = 2, just after its row; one for row 6 stops there too and gets a new
  // row between 5 and 9.
  while (at > 0 && FRows[at - 1]->Row > Cell->Row)
    --at;
  TBiffRow* row;
  if (at > 0 && FRows[at - 1]->Row == Cell->Row) {
    row = FRows[at - 1].get();
    row->FirstCol = std::min(row->FirstCol, Cell->Col);
    row->LastCol = std::max(row->LastCol, Cell->Col);
  } else {
    auto fresh = std::make_unique<TBiffRow>(Cell->Row);
    fresh->FirstCol = fresh->LastCol = Cell->Col;
    row = fresh.get();
    FRows.insert(FRows.begin() + ptrdiff_t(at), std::move(fresh));
  }
  // A negative first row or column means that no cell has been added yet. Without that test the
  // minimum would never leave its negative start.
  if (Bounds.FirstRow < 0 || Cell->Row < Bounds.FirstRow) Bounds.FirstRow = Cell->Row;
  if (Cell->Row > Bounds.LastRow) Bounds.LastRow = Cell->Row;
  if (Bounds.FirstCol < 0 || Cell->Col < Bounds.FirstCol) Bounds.FirstCol = Cell->Col;
  if (Cell->Col > Bounds.LastCol) Bounds.LastCol = Cell->Col;
  if (dynamic_cast<TBiffTextCell*>(Cell.get())) ++FTextCellsCount;
  // Cells stay in the order of arrival, which is also their order in the output. They are not
  // sorted by column, and a second cell at the same place does not replace the first.
  row->Cells.push_back(std::move(Cell));
}

void TBiffSheet::SetColWidth(int Col, int Width)
{
  // A column outside 0 to 254 is passed over without an error, whereas AddCell raises for one past
  // its limit. Each accepted call adds a column record of its own, even for a column that has one
  // already.
  if (Col < 0 || Col > 254) return;
  auto info = std::make_unique<TBiffColInfo>();
  info->First = info->Last = Col;
  info->Width = Width;
  AddColInfo(std::move(info));
}

void TBiffSheet::SetRowHeight(int Row, int Height)
{
  if (Row < 0 || Row > 65534) return;
  // A circular search that starts after the row found last.
  const auto find = [&]() -> TBiffRow* {
    const size_t n = FRows.size();
    // Heights set in row order hit on the first try: after a hit at index 4, index 5 is tried
    // first and index 4 last. FLastFound is only a hint, as the modulo brings any older value into
    // range after rows were inserted. With no rows the loop does not run, so there is no division
    // by zero.
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (FLastFound + 1 + k) % n;
      if (FRows[i]->Row == Row) {
        FLastFound = i;
        return FRows[i].get();
      }
    }
    return nullptr;
  };
  TBiffRow* row = find();
  if (!row) {
    // A height needs a row to hold it, so a blank cell in column 0 creates one. This also
    // stretches the bounds of the sheet to that cell. The second search then finds the row, since
    // AddCell has just put it in.
    AddCell(std::make_unique<TBiffCell>(Row, 0));
    row = find();
  }
  row->Height = Height;
}

void TBiffSheet::MergeCells(const TBiffRange& Range)
{
  BiffAssert(Range.Right >= Range.Left && Range.Bottom >= Range.Top, "A merged range is upside down");
  // A single cell has nothing to merge and is dropped before the limits are looked at, so it never
  // raises for them.
  if (Range.Left == Range.Right && Range.Top == Range.Bottom) return;
  if (Range.Top < 0 || Range.Bottom >= biffMaxRows || Range.Left < 0 || Range.Right >= biffMaxCols)
    throw EBiffSheetLimit(
        QStringLiteral("Sheet \"%1\": the merged range %2:%3 lies past the limits of a sheet")
            .arg(Name, vlxBiffCellName(Range.Top, Range.Left), vlxBiffCellName(Range.Bottom, Range.Right)));
  FMerges.push_back(Range);
}

void TBiffSheet::AddColInfo(std::unique_ptr<TBiffColInfo> Info)
{
  FCols.push_back(std::move(Info));
}

void TBiffSheet::AddPageBreak(int Row)
{
  // Row counts from 0 and is the first row below the break. That equals the number, counted from
  // 1, of the row above it, so the message needs no + 1.
  if (Row < 0 || Row >= biffMaxRows)
    throw EBiffSheetLimit(
        QStringLiteral("Sheet \"%1\": a page break after row %2 lies past the last row of a sheet (65,536)")
            .arg(Name)
            .arg(Row));
  FPageBreaks.push_back(Row);
}

TEscherShape* TBiffSheet::AddDrawing()
{
  return FOwner->AddShape(FDrawing);
}

void TBiffSheet::AddPicture(const QByteArray& Png, const TEscherShapePos& Pos)
{
  TEscherShape* shape = AddDrawing();
  shape->Image = FOwner->AddBitmap(escherBlipPNG, Png);
  shape->Pos = Pos;
}

void TBiffSheet::KeepPicture(const QByteArray& Png, const TEscherShapePos& Pos)
{
  // Only stores the picture. No shape or bitmap is requested from the workbook until PlacePictures
  // runs.
  FKeptPictures.emplace_back(Png, Pos);
}

void TBiffSheet::PlacePictures()
{
  for (const auto& [png, pos] : FKeptPictures)
    AddPicture(png, pos);
  // Emptied so that a second call does not place the same pictures again.
  FKeptPictures.clear();
}

void TBiffSheet::Serialize()
{
  // A sheet with placed or kept pictures stays in its objects. Bytes made now would be replayed as
  // they are, without any picture placed later.
  if (!FDrawing && FKeptPictures.empty()) SerializeAll();
}

void TBiffSheet::SerializeAll()
{
  if (Serialized()) return;
  TBiffStream stream(false);
  Flush(stream);
  TMemoryStream bytes;
  stream.SaveToStream(bytes);
  // From here on Flush replays these bytes, so cells, merges and columns must all have been added
  // before; later ones would not be written.
  FSerialized = bytes.Bytes();
  FRows.clear();
  FRows.shrink_to_fit();
  FCols.clear();
  FMerges.clear();
  FLastFound = 0;
}

// Each table is indexed by the old number and gives the new one: with formats {0, 3, 1}, format 2
// becomes 1. The result overwrites the old number, so running the same numbering twice would map
// twice.
void TBiffSheet::Renumber(const TBiffNumbering& Numbering)
{
  // An index outside the table keeps its value, so an empty table changes nothing.
  const auto xf = [&Numbering](int Index) {
    return Index >= 0 && size_t(Index) < Numbering.XFs.size() ? Numbering.XFs[size_t(Index)] : Index;
  };
  const auto string = [&Numbering](int Index) {
    return Index >= 0 && size_t(Index) < Numbering.Strings.size() ? Numbering.Strings[size_t(Index)] : Index;
  };
  // Just one of the two passes finds cells: SerializeAll empties FRows, and until it has run there
  // are no bytes to walk.
  for (const auto& row : FRows)
    for (const auto& cell : row->Cells) {
      cell->XF = xf(cell->XF);
      if (auto* text = dynamic_cast<TBiffTextCell*>(cell.get())) text->SST = string(text->SST);
    }
  // Serialized: every cell record has its format after the row and the
  // column, a text cell its string after that.
  char* bytes = FSerialized.data();
  for (qsizetype at = 0; at + 4 <= FSerialized.size();) {
    const uint16_t id = qFromLittleEndian<uint16_t>(bytes + at);
    const uint16_t size = qFromLittleEndian<uint16_t>(bytes + at + 2);
    char* body = bytes + at + 4;
    // The format lies at bytes 4 and 5 of the body and the string index at 6 to 9, hence the least
    // sizes of 6 and 10. New numbers keep the width of the old ones, so no record moves and the
    // distances stored in the DBCELL records still hold.
    if ((id == Blank || id == Number || id == LabelSst || id == Formula) && size >= 6)
      qToLittleEndian(uint16_t(xf(qFromLittleEndian<uint16_t>(body + 4))), body + 4);
    if (id == LabelSst && size >= 10)
      qToLittleEndian(uint32_t(string(int(qFromLittleEndian<uint32_t>(body + 6)))), body + 6);
    at += 4 + size;
  }
}

void TBiffSheet::Flush(TBiffStream& Stream)
{
  if (Serialized()) {
    Stream.AppendRecords(FSerialized);
    return;
  }
  Stream.AddBOF(biffBOFWorksheet);
  BiffAddShort(Stream, CalcMode, 1);
  BiffAddShort(Stream, CalcCount, 100);
  BiffAddShort(Stream, RefMode, 1);
  BiffAddShort(Stream, Iteration, 0);
  WriteDouble(Stream, Delta, 0.001);
  BiffAddShort(Stream, SaveRecalc, 1);
  BiffAddShort(Stream, PrintHeaders, 0);
  BiffAddShort(Stream, PrintGridLines, 0);
  BiffAddShort(Stream, GridSet, 1);
  Stream.Add(Guts).WriteZeros(8);
  TBiffRecord rowHeight = Stream.Add(DefaultRowHeight);
  rowHeight.WriteConst(0, 2);
  rowHeight.WriteConst(300, 2);
  BiffAddShort(Stream, WsBool, 0x00C1);
  // Without page breaks the record is left out altogether rather than written with a count of 0.
  if (!FPageBreaks.empty()) {
    TBiffRecord breaks = Stream.Add(HorizontalPageBreaks);
    breaks.WriteConst(uint32_t(FPageBreaks.size()), 2);
    for (int row : FPageBreaks) {
      // The row, then the first and the last column that the break spans.
      breaks.WriteConst(uint32_t(row), 2);
      breaks.WriteConst(0, 2);
      breaks.WriteConst(254, 2);
    }
  }
  Stream.Add(Header);
  Stream.Add(Footer);
  BiffAddShort(Stream, HCenter, 0);
  BiffAddShort(Stream, VCenter, 0);
  WriteDouble(Stream, LeftMargin, Margin.Left);
  WriteDouble(Stream, TopMargin, Margin.Top);
  WriteDouble(Stream, RightMargin, Margin.Right);
  WriteDouble(Stream, BottomMargin, Margin.Bottom);

  TBiffRecord setup = Stream.Add(Setup);
  setup.WriteConst(uint32_t(PageSetup.Size), 2);
  setup.WriteConst(100, 2);  // scale
  setup.WriteConst(0, 2);    // start page
  setup.WriteConst(1, 2);    // fit to 1 page wide
  setup.WriteConst(1, 2);    // and 1 page high
  uint32_t options = 0x0080 | 0x0400;
  if (PageSetup.PrintInRows) options |= 0x0001;
  if (PageSetup.Orient == bpoPortrait) options |= 0x0002;
  // This bit asks for black and white, so it is set when colour is off; the other settings here
  // set their bit when they are on.
  if (!PageSetup.Colored) options |= 0x0008;
  if (PageSetup.Draft) options |= 0x0010;
  if (PageSetup.CellNotes) options |= 0x0020;
  if (PageSetup.SheetNotes) options |= 0x0200;
  setup.WriteConst(options, 2);
  setup.WriteConst(uint32_t(PageSetup.Xdpi), 2);
  setup.WriteConst(uint32_t(PageSetup.Ydpi), 2);
  setup.WriteDouble(0.0);
  setup.WriteDouble(0.0);
  setup.WriteConst(uint32_t(PageSetup.Copies), 2);

  BiffAddShort(Stream, DefColWidth, 8);
  FlushList(FCols, Stream);
  TBiffRecord dimensions = Stream.Add(Dimensions);
  // First row and column are written as they are, the last ones as one past the end: cells in rows
  // 3 to 9 give 3 and 10. A negative first bound, that of an empty sheet, becomes 0 instead of a
  // huge unsigned number.
  dimensions.WriteConst(uint32_t(std::max(Bounds.FirstRow, 0)), 4);
  dimensions.WriteConst(uint32_t(Bounds.LastRow + 1), 4);
  dimensions.WriteConst(uint32_t(std::max(Bounds.FirstCol, 0)), 2);
  dimensions.WriteConst(uint32_t(Bounds.LastCol + 1), 2);
  dimensions.WriteConst(0, 2);

  WriteRowBlocks(Stream);
  WriteDrawing(Stream);
  TBiffRecord window = Stream.Add(Window2);
  // Seven 2-byte fields, followed by four zero bytes, make the 18 bytes of a worksheet's WINDOW2
  // body.
  for (uint16_t value :
       {View.Options, View.FirstRow, View.FirstCol, View.GridCol, uint16_t(0), View.MFPBP, View.CMFNV})
    window.WriteConst(value, 2);
  window.WriteConst(0, 4);
  WriteMerges(Stream);
  Stream.AddEOF();
}

// Writes each block as its ROW records, then the cells of those rows, then a DBCELL record that
// points back at them. The positions are noted in the rows just before each part is written, since
// DBCELL is computed from them.
void TBiffSheet::WriteRowBlocks(TBiffStream& Stream)
{
  for (size_t first = 0; first < FRows.size();) {
    size_t end = first;
    // A block spans 32 row numbers from its first row, however few of them exist: of rows 0, 5, 31
    // and 32, the first three form one block and row 32 starts the next. The first row passes its
    // own test with a difference of 0, so the outer loop always moves on.
    while (end < FRows.size() && FRows[end]->Row - FRows[first]->Row < RowsPerBlock)
      ++end;
    for (size_t i = first; i < end; ++i) {
      FRows[i]->Offset = Stream.Size();
      FRows[i]->Flush(Stream);
    }
    for (size_t i = first; i < end; ++i) {
      FRows[i]->FirstCell = Stream.Size();
      FRows[i]->FlushCells(Stream);
    }
    const int64_t dbcellOffset = Stream.Size();
    TBiffRecord dbcell = Stream.Add(DbCell);
    // The distance back from the start of this DBCELL to the first ROW record of its block.
    dbcell.WriteConst(uint32_t(dbcellOffset - FRows[first]->Offset), 4);
    for (size_t i = first; i < end; ++i)
      dbcell.WriteConst(uint32_t(FRows[i]->FirstCell - FRows[i]->Offset - 20), 2);
    first = end;
  }
}

void TBiffSheet::WriteDrawing(TBiffStream& Stream)
{
  if (!FDrawing) return;
  TEscherStream drawing;
  FDrawing->Flush(drawing);
  const QByteArray bytes = drawing.Bytes();
  // Each picture's object record follows the drawing record that ends with
  // the picture's shape, so the drawing is cut after every shape.
  std::vector<int64_t> cuts;
  const TEscherRec& container = *drawing.Records().front();
  // Positions count from the start of the drawing's bytes. Every Escher record has an 8-byte
  // header that GetESize leaves out, so this steps past the outer container's header.
  int64_t at = 8;
  for (const auto& rec : container.Records()) {
    if (rec->Kind != escherSpgrContainer) {
      at += 8 + rec->GetESize();
      continue;
    }
    // Only the header is passed here, because the loop below walks the group's children one by
    // one; records of other kinds were passed whole.
    at += 8;
    for (size_t i = 0; i < rec->Records().size(); ++i) {
      at += 8 + rec->Records()[i]->GetESize();
      if (i > 0) cuts.push_back(at);  // after the group's own shape
    }
  }
  constexpr uint16_t PictureObject = 8;
  int64_t from = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    // The last piece runs to the end of the bytes, so whatever follows the last shape is not lost.
    // Cuts at 200 and 300 in 310 bytes give the pieces 0 to 200 and 200 to 310. Without cuts
    // nothing is written.
    const int64_t to = i + 1 < cuts.size() ? cuts[i] : bytes.size();
    Stream.Add(MsoDrawing).Write(bytes.constData() + from, to - from);
    from = to;
    TBiffRecord obj = Stream.Add(Obj);
    // Each part of the object record is a type, a length and that many bytes. The 18 here are the
    // 2 of the object type and 16 zeros.
    obj.WriteConst(0x0015, 2);  // common object data
    obj.WriteConst(18, 2);
    obj.WriteConst(PictureObject, 2);
    obj.WriteZeros(16);
    obj.WriteConst(0x0007, 2);  // clipboard format
    obj.WriteConst(2, 2);
    obj.WriteConst(0xFFFF, 2);
    obj.WriteConst(0x0008, 2);  // picture options
    obj.WriteConst(2, 2);
    obj.WriteConst(0, 2);
  }
}

void TBiffSheet::WriteMerges(TBiffStream& Stream)
{
  // 3,000 ranges go out as records of 1,026, 1,026 and 948. With no ranges there is no record at
  // all.
  for (size_t first = 0; first < FMerges.size(); first += MergesPerRecord) {
    const size_t end = std::min(FMerges.size(), first + MergesPerRecord);
    TBiffRecord record = Stream.Add(MergeCellsRecord);
    record.WriteConst(uint32_t(end - first), 2);
    for (size_t i = first; i < end; ++i) {
      // Both rows come before both columns, which is the order that the record wants.
      record.WriteConst(uint32_t(FMerges[i].Top), 2);
      record.WriteConst(uint32_t(FMerges[i].Bottom), 2);
      record.WriteConst(uint32_t(FMerges[i].Left), 2);
      record.WriteConst(uint32_t(FMerges[i].Right), 2);
    }
  }
}

}  // namespace velmora
