// One worksheet of a workbook: cells grouped in rows, column information,
// merged ranges, page breaks, pictures, page set-up and view, and the writer
// of the worksheet substream.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "export/biff/vlxBIFF.h"
#include "export/biff/vlxEscher.h"

namespace velmora {

class TBiffWorkbook;
struct TBiffNumbering;

// The sheet's limits: rows 0..65,535 and columns 0..255.
inline constexpr int biffMaxRows = 65536;
inline constexpr int biffMaxCols = 256;

// A cell that lies outside the sheet's limits.
VELMORA_DECLARE_EXCEPTION(EBiffSheetLimit, Exception)

// The name a reader shows for a cell ("A1", "IV65536"); 0-based.
QString vlxBiffCellName(int Row, int Col);

// A blank cell with a format.
class TBiffCell : public TBiffObject {
 public:
  TBiffCell(int Row, int Col, int XF = 15) : Row(Row), Col(Col), XF(XF) {}
  void Flush(TBiffStream& Stream) override;

  int Row;
  int Col;
  int XF;  // the cell's format
};

class TBiffTextCell : public TBiffCell {
 public:
  TBiffTextCell(int Row, int Col, int SST, int XF = 15) : TBiffCell(Row, Col, XF), SST(SST) {}
  void Flush(TBiffStream& Stream) override;

  int SST;  // the string's index in the shared-string table
};

class TBiffNumberCell : public TBiffCell {
 public:
  TBiffNumberCell(int Row, int Col, double Value, int XF = 15) : TBiffCell(Row, Col, XF), Value(Value) {}
  void Flush(TBiffStream& Stream) override;

  double Value;
};

// A formula: its compiled token stream. Readers are told to compute the
// value, since the cached result written is 0.
class TBiffFormulaCell : public TBiffCell {
 public:
  TBiffFormulaCell(int Row, int Col, const QByteArray& Tokens, int XF = 15)
      : TBiffCell(Row, Col, XF), Tokens(Tokens)
  {
  }
  void Flush(TBiffStream& Stream) override;

  QByteArray Tokens;
};

class TBiffRow : public TBiffObject {
 public:
  explicit TBiffRow(int Row) : Row(Row) {}
  // The ROW record; FlushCells writes the cells.
  void Flush(TBiffStream& Stream) override;
  void FlushCells(TBiffStream& Stream);

  int Row;
  std::vector<std::unique_ptr<TBiffCell>> Cells;
  int FirstCol = 0;
  int LastCol = 0;
  int Height = 0;  // twips; 0 or less: the default height
  int Outline = 0;
  int XF = 15;
  bool Hidden = false;
  int64_t FirstCell = 0;  // stream positions set while writing
  int64_t Offset = 0;
};

class TBiffColInfo : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;

  int First = 0;
  int Last = 0;
  int XF = 15;
  bool Hidden = false;
  bool Collapsed = false;
  int Outline = 0;
  int Width = 0;  // 1/256 of a character's width
};

struct TBiffMargin {
  double Left = 0;  // inches
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

enum TBiffPageOrientation { bpoLandscape, bpoPortrait };

struct TBiffPageSetup {
  int Size = 9;  // paper size code, 9 = A4
  TBiffPageOrientation Orient = bpoPortrait;
  int Copies = 1;
  bool Colored = true;
  int Xdpi = 300;
  int Ydpi = 300;
  bool PrintInRows = false;
  bool Draft = false;
  bool CellNotes = false;
  bool SheetNotes = false;
};

// WINDOW2 settings.
struct TBiffWindow2 {
  uint16_t Options = 0x06B6;
  uint16_t FirstRow = 0;
  uint16_t FirstCol = 0;
  uint16_t GridCol = 64;
  uint16_t MFPBP = 0;  // zoom of the page-break preview, 0: default
  uint16_t CMFNV = 0;  // zoom of the normal view, 0: default
};

struct TBiffBounds {
  int FirstRow = -1;
  int LastRow = -1;
  int FirstCol = -1;
  int LastCol = -1;
};

// A merged range, inclusive.
struct TBiffRange {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

enum TBiffSheetVisibility { svVisible, svHidden, svVeryHidden };

class TBiffSheet : public TBiffObject {
 public:
  explicit TBiffSheet(TBiffWorkbook* Owner);
  ~TBiffSheet() override;

  // Files the cell in its row (rows stay sorted by number; cells of a row
  // are written in the order added). A cell outside the sheet's limits
  // raises EBiffSheetLimit naming it, and is freed.
  void AddCell(std::unique_ptr<TBiffCell> Cell);
  // Columns 0..254; others are ignored.
  void SetColWidth(int Col, int Width);
  // Rows 0..65,534; a row without cells gets a blank cell in column 0.
  void SetRowHeight(int Row, int Height);
  // A single cell is ignored; a range outside the limits raises
  // EBiffSheetLimit.
  void MergeCells(const TBiffRange& Range);
  void AddColInfo(std::unique_ptr<TBiffColInfo> Info);
  void AddPageBreak(int Row);
  // A new picture shape of the sheet's drawing group.
  TEscherShape* AddDrawing();
  // A PNG picture over the cells of Pos, filed in the workbook's drawing
  // layer now, or (KeepPicture) once the sheet is taken into the workbook
  // (PlacePictures): a sheet converted on a worker thread keeps its
  // pictures, so that they are numbered in page order.
  void AddPicture(const QByteArray& Png, const TEscherShapePos& Pos);
  void KeepPicture(const QByteArray& Png, const TEscherShapePos& Pos);
  void PlacePictures();
  int LastRowIndex() const { return Bounds.LastRow; }

  int RowsCount() const { return int(FRows.size()); }
  TBiffRow* Row(int Index) const { return FRows[size_t(Index)].get(); }
  int TextCellsCount() const { return FTextCellsCount; }
  TEscherGroup* Drawing() const { return FDrawing; }

  // The worksheet substream.
  void Flush(TBiffStream& Stream) override;
  // Writes the substream now, into memory of its own, and frees the rows,
  // columns and merges: Flush then copies those bytes (a substream does not
  // depend on where it lies in the workbook stream). A sheet with pictures
  // (placed or kept) stays as it is: its drawing is written with the
  // workbook's.
  void Serialize();
  // Serializes a sheet with pictures too: once the workbook's drawing layer
  // is written.
  void SerializeAll();
  bool Serialized() const { return !FSerialized.isEmpty(); }
  // The serialized substream.
  const QByteArray& Records() const { return FSerialized; }
  // Hands the serialized substream over; the sheet is left empty.
  QByteArray TakeRecords() { return std::exchange(FSerialized, QByteArray()); }
  // Gives the cells the numbers of another workbook (TBiffWorkbook::Adopt):
  // the format of every cell and the string of every text cell, also in a
  // sheet already serialized.
  void Renumber(const TBiffNumbering& Numbering);

  int Kind = 0;  // worksheet
  TBiffSheetVisibility Visibility = svVisible;
  QString Name = QStringLiteral("Sheet");
  TBiffMargin Margin;
  TBiffPageSetup PageSetup;
  TBiffWindow2 View;
  TBiffBounds Bounds;
  int RecIndex = 0;  // the BOUNDSHEET record's index in the stream

 private:
  void WriteRowBlocks(TBiffStream& Stream);
  void WriteDrawing(TBiffStream& Stream);
  void WriteMerges(TBiffStream& Stream);

  TBiffWorkbook* FOwner;
  std::vector<std::unique_ptr<TBiffRow>> FRows;
  std::vector<std::unique_ptr<TBiffColInfo>> FCols;
  std::vector<TBiffRange> FMerges;
  TEscherGroup* FDrawing = nullptr;  // owned by the workbook's drawing layer
  std::vector<std::pair<QByteArray, TEscherShapePos>> FKeptPictures;
  std::vector<int> FPageBreaks;
  int FTextCellsCount = 0;
  size_t FLastFound = 0;  // where the next search by row number starts
  QByteArray FSerialized;
};

}  // namespace velmora
