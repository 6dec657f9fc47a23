// The page converter of the native workbook export: a rectangle of a
// prepared export matrix becomes one worksheet (cells with their formats,
// merged ranges, column widths, row heights, page breaks and pictures), and
// the style mapper that turns the matrix's cell styles into the workbook's
// cell formats, fonts and number formats. Converters of several threads may
// fill one workbook at once (the workbook guards its own registries), or
// each a workbook of its own.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/vlxPrinter.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"

namespace velmora {

class TBiffSheet;
class TBiffWorkbook;
class TBiffCell;
class TFont;
class TvlxCustomProgress;
class TvlxIEMatrix;
class TvlxIEMObject;
class TvlxIEMStyle;
struct TBiffXfData;

// The report page's paper: sizes and margins in millimetres.
struct TvlxPageInfo {
  Extended PaperWidth = 0;
  Extended PaperHeight = 0;
  Extended LeftMargin = 0;
  Extended RightMargin = 0;
  Extended TopMargin = 0;
  Extended BottomMargin = 0;
  TPrinterOrientation Orientation = poPortrait;
  int PageCount = 1;
  int PaperSize = 9;
  QString Name;
};

// A grid point: a column and a row (or counts of them).
struct TvlxGridPoint {
  int X = 0;
  int Y = 0;
};

// What one conversion takes.
struct TvlxBiffPageOptions {
  TvlxIEMatrix* Matrix = nullptr;  // prepared; not owned
  TvlxPageInfo Page;
  // The number in the sheet's name; with PageBreaks the first page whose
  // end is looked for.
  int PageId = 0;
  TvlxGridPoint Source;  // first grid cell converted
  TvlxGridPoint Dest;    // the sheet cell that receives it
  TvlxGridPoint Size;    // extent; 0: as much as fits
  // The objects whose pictures are placed; none: every object.
  std::optional<std::vector<int>> Images;
  bool Surr = false;  // Dest moves by one column and one row
  bool Pictures = false;
  bool PageBreaks = false;
  TBiffWorkbook* WorkBook = nullptr;
  // A workbook of the page's own that takes the cells' strings and formats
  // (TBiffWorkbook::Adopt files them in WorkBook later); nullptr: WorkBook
  // takes them. Not owned.
  TBiffWorkbook* PageBook = nullptr;
  bool FitPages = false;
  int TSW = 0;  // pixel width of three blanks in the workbook's first font
  int ZCW = 0;  // pixel width of "0" in that font
  bool GridLines = true;
  Extended RHScale = 1;
  bool Formulas = false;
};

// Maps matrix styles to cell formats of one workbook, each combination of
// style, background and text direction built once.
class TvlxBiffStyles {
 public:
  TvlxBiffStyles(int StylesCount, TBiffWorkbook* Workbook, int TSW);

  // The cached format, or -1. A style index outside 0..StylesCount-1
  // raises "StyleIndex is out of bounds".
  int GetStyle(int StyleIndex, bool Background, bool RTL) const;
  // The cached format, or a new one made from Style.
  int AddStyle(int StyleIndex, const TvlxIEMStyle* Style, bool Background, bool RTL);
  // The same format showing its value by the number format Code (a value
  // cell's, vlxNumberFormatCode), cached likewise.
  int AddValueStyle(int StyleIndex, const TvlxIEMStyle* Style, bool Background, bool RTL,
                    const QString& Code);
  // The workbook font of a platform font; 0 for none.
  int CreateFont(const TFont* f);

  // The parts of a format, for the mapper and its tests.
  static uint8_t Rotation(int Degrees);
  static int LineStyle(int FrameStyle, double Width);
  int NumberFormat(const TvlxIEMStyle& Style);

 private:
  int Key(int StyleIndex, bool Background, bool RTL) const;
  void MakeFormat(const TvlxIEMStyle& s, bool Background, bool RTL, TBiffXfData& d);

  std::vector<int> FCache;
  // Value formats by key and number format code.
  QHash<std::pair<int, QString>, int> FValueCache;
  TBiffWorkbook* FWorkbook;
  int FTSW;
};

// What a conversion took of the range asked for, and what the sheet had no
// room for: the rows past its last row (for a next sheet) and the columns
// past its last column.
struct TvlxBiffExtent {
  int Rows = 0;
  int Columns = 0;
  int RowsLeft = 0;
  int ColumnsLeft = 0;
  // With PageBreaks: the page whose end a next sheet looks for first.
  int PageId = 0;
  bool Cancelled = false;  // a progress window was cancelled
  // Pictures that could not be made (too large): the cell of each and why.
  QStringList PicturesLeftOut;
};

class TvlxBiffConverter {
 public:
  TvlxBiffConverter(const TvlxBiffPageOptions& AOptions, bool AShowProgress);
  ~TvlxBiffConverter();

  // A new sheet of the workbook filled from the matrix; the caller adds it
  // to the workbook. Cancelling a progress window returns the sheet made
  // so far; any other failure frees it and raises.
  std::unique_ptr<TBiffSheet> GetSheet();

  TvlxBiffPageOptions Options;
  bool ShowProgress;
  // Set by GetSheet.
  TvlxBiffExtent Extent;

 private:
  // Each phase returns false when its progress window was cancelled.
  bool ExportCells(TBiffSheet& Sheet, TvlxBiffStyles& Styles);
  bool SetColumnWidths(TBiffSheet& Sheet);
  bool SetRowHeights(TBiffSheet& Sheet);
  bool ExportPictures(TBiffSheet& Sheet);
  // The objects whose pictures may be placed (Options.Images, or every
  // object: All receives them).
  const std::vector<int>& PictureObjects(std::vector<int>& All) const;
  // Whether object Index is a picture this sheet places: one whose top left
  // cell lies in the range taken. Its cells in the grid go to Cells.
  bool PlacesPicture(int Index, TRect& Cells) const;
  std::unique_ptr<TBiffCell> MakeCell(TvlxIEMObject& Obj, int Row, int Col, TvlxBiffStyles& Styles);
  int RichString(TvlxIEMObject& Obj, TvlxBiffStyles& Styles);
  // The workbook that takes the strings and formats of the cells.
  TBiffWorkbook* Formats() const { return Options.PageBook ? Options.PageBook : Options.WorkBook; }
  // A progress window for one phase (none without ShowProgress); Step ticks
  // it and tells whether it was cancelled.
  void StartPhase(const char* Key, const char* English, int Count, int Every);
  bool Step();
  void EndPhase();

  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
  int FEvery = 1;
  int FSteps = 0;
  // The rows below the range taken that a picture placed here reaches
  // into: they get their heights from the grid too.
  int FPictureRows = 0;
};

// Converts with the options and returns the sheet (the only entry the
// export uses); what was taken goes to Extent.
std::unique_ptr<TBiffSheet> vlxConvertPage(const TvlxBiffPageOptions& Options, bool ShowProgress,
                                           TvlxBiffExtent* Extent = nullptr);

// A sheet name the workbook accepts: at most 31 characters, none of
// []:*?/\ (each becomes "_"), not empty.
QString vlxBiffSheetName(const QString& Name);
// Name, or Name with " (2)", " (3)"... when a sheet of the workbook has it
// (names compare without case), cut to stay within 31 characters.
QString vlxBiffUniqueSheetName(TBiffWorkbook& Workbook, const QString& Name);
// The same against the upper-case names taken so far (kept by a caller that
// adds many sheets, so that each name costs no search of all sheets).
QString vlxBiffUniqueSheetName(const QSet<QString>& Taken, const QString& Name);

}  // namespace velmora
