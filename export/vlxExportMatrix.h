// The export matrix: the front end of the table-like export filters. A
// filter hands it the objects of the prepared pages; each report object
// becomes one or more matrix objects with a shared cell style, and their
// edges are recorded as the grid lines the grid is built from.
//
// Coordinates are report pixels (96 per inch).
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxDrawText.h"
#include "core/vlxPrinter.h"
#include "core/vlxView.h"
#include "platform/base/StringList.h"
#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

class TvlxBand;
class TvlxReport;
class TvlxReportComponent;

// A gradient a cell keeps for the writers that draw it themselves: from the
// style's Color to End, in the gradient object's style (TvlxGradientStyle:
// 0 horizontal, 1 vertical, 2 elliptic, 3 rectangle, 4 vertical centre, 5
// horizontal centre).
struct TvlxIEMGradient {
  TColor End = clNone;
  int Style = 0;
  bool operator==(const TvlxIEMGradient&) const = default;
};

// How the matrix takes a gradient object: a cell filled with its start
// colour, a picture (for formats that place pictures), or a cell that
// keeps the gradient (for formats that draw gradients).
enum class TvlxIEMGradients { Fill, Picture, Keep };

// One shared cell style.
class TvlxIEMStyle {
 public:
  TvlxIEMStyle();
  ~TvlxIEMStyle();
  TvlxIEMStyle(const TvlxIEMStyle&) = delete;
  TvlxIEMStyle& operator=(const TvlxIEMStyle&) = delete;

  // Copies every field, the font and the display format included.
  void Assign(const TvlxIEMStyle& Style);
  void SetDisplayFormat(const TvlxFormat* Value);
  // Equal in every field that tells two cell styles apart (the font's
  // character set, pitch and the thousand separator do not count).
  bool SameAs(const TvlxIEMStyle& Style) const;

  std::unique_ptr<TFont> Font;
  Extended LineSpacing = 0;
  Extended ParagraphGap = 0;
  Extended GapX = 0;
  Extended GapY = 0;
  Extended CharSpacing = 0;
  TvlxVAlign VAlign = vaTop;
  TvlxHAlign HAlign = haLeft;
  TvlxFrameTypes FrameTyp;
  float FrameWidth = 1;
  TColor FrameColor = clBlack;
  TvlxFrameStyle FrameStyle = fsSolid;
  TColor Color = clNone;
  int Rotation = 0;
  TBrushStyle BrushStyle = bsSolid;
  bool WordBreak = false;
  bool WordWrap = false;
  int Charset = 0;
  std::unique_ptr<TvlxFormat> DisplayFormat;
  std::optional<TvlxIEMGradient> Gradient;
};

// A metafile of an object the export draws itself: besides the recording
// it is drawn from, it holds the same drawing as the vector records of an
// enhanced metafile (text as text), which it saves as such.
class TvlxRecordedMetafile : public TMetafile {
 public:
  QByteArray Records;
  QByteArray SaveToData() const override
  {
    return Enhanced() && !Records.isEmpty() ? Records : TMetafile::SaveToData();
  }
};

// One exported object.
class TvlxIEMObject {
 public:
  TvlxIEMObject();
  ~TvlxIEMObject();
  TvlxIEMObject(const TvlxIEMObject&) = delete;
  TvlxIEMObject& operator=(const TvlxIEMObject&) = delete;

  TStringList& Memo() { return *FMemo; }
  const TStringList& Memo() const { return *FMemo; }
  // Copies the lines.
  void SetMemo(const TStrings& Value);
  // The bitmap reference, neither copied nor freed by the setter; the
  // object owns what it holds.
  TBitmap* Image() const { return FImage.get(); }
  void SetImage(TBitmap* Value);
  TBitmap* ReleaseImage() { return FImage.release(); }
  // The recording of a graphic object (with EMFPictures), owned likewise.
  TMetafile* Metafile() const { return FMetafile.get(); }
  void SetMetafile(TMetafile* Value);
  TMetafile* ReleaseMetafile() { return FMetafile.release(); }

  QString Name;
  QString URL;
  int StyleIndex = -1;
  TvlxIEMStyle* Style = nullptr;  // not owned
  bool IsText = true;
  bool IsRichText = false;
  bool IsDialogObject = false;
  bool HTMLTags = false;
  bool RTL = false;
  Extended Left = 0;
  Extended Top = 0;
  Extended Width = 0;
  Extended Height = 0;
  TvlxIEMObject* Parent = nullptr;
  TObject* Link = nullptr;
  bool Header = false;
  bool Footer = false;
  int Counter = 0;
  QString Anchor;
  bool Cached = false;

 private:
  std::unique_ptr<TStringList> FMemo;
  std::unique_ptr<TBitmap> FImage;
  std::unique_ptr<TMetafile> FMetafile;
};

// The placement of one object in the grid.
struct TvlxIEMObjectList {
  std::unique_ptr<TvlxIEMObject> Obj;
  int x = 0;
  int y = 0;
  int dx = 1;
  int dy = 1;
  bool Exist = false;
};

// One page of a matrix that holds several pages.
struct TvlxIEMPage {
  Extended Value = 0;
  TPrinterOrientation Orientation = poPortrait;
  Extended Width = 0;
  Extended Height = 0;
  Extended LeftMargin = 0;
  Extended TopMargin = 0;
  Extended RightMargin = 0;
  Extended BottomMargin = 0;
  bool MirrorMargin = false;
  bool PrintOnPreviousPage = false;
  QString PageName;
};

// The extents of the objects along one axis, as much of them as merging
// grid lines needs: for each line where an object ends, the latest start of
// an object ending there.
class TvlxIEMExtents {
 public:
  void Add(Extended Start, Extended End);
  // (end, latest start) pairs, ascending by end, one for each end.
  const std::vector<std::pair<Extended, Extended>>& Ends();
  void Clear();

 private:
  void Compact();

  std::vector<std::pair<Extended, Extended>> FItems;
  // How many items the last compaction left; the next one comes when the
  // list has doubled, so adding stays linear.
  size_t FCompacted = 0;
};

// The most cells one stretch between two grid lines is split into for
// MaxCellWidth and MaxCellHeight. A longer stretch (an object of millions
// of pixels, a vast empty space) becomes this many equal cells, each larger
// than the format's largest, which the export shows at the largest size:
// the object looks smaller than on the page, and no object makes a grid of
// millions of cells. Every object keeps its cell and its text.
inline constexpr int vlxMaxCellsPerStretch = 64;

class TvlxIEMatrix {
 public:
  // The matrix keeps everything in memory; both arguments are accepted for
  // the filters' sake and not used.
  explicit TvlxIEMatrix(bool UseFileCache = false, const QString& TempDir = QString());
  ~TvlxIEMatrix();
  TvlxIEMatrix(const TvlxIEMatrix&) = delete;
  TvlxIEMatrix& operator=(const TvlxIEMatrix&) = delete;

  // Adds one report object: none, one or several matrix objects.
  void AddObject(TvlxView* Obj);
  // A dialog control only (anything else is ignored), at its own bounds.
  void AddDialogObject(TvlxReportComponent* Obj);
  // Called after the objects of a page: the next objects go below
  // everything so far.
  void AddPage(TPrinterOrientation Orientation, Extended Width, Extended Height, Extended LeftMargin,
               Extended TopMargin, Extended RightMargin, Extended BottomMargin, bool MirrorMargins,
               int Index);
  void SetPageHeader(TvlxBand* Band) { FPageHeader = Band; }
  void SetPageFooter(TvlxBand* Band) { FPageFooter = Band; }
  // Frees objects, styles, lines and pages; the extents stay.
  void Clear();
  // Builds the grid from the objects added: sorted and merged lines, every
  // object's cells, transparent fills, empty rows, pieces cut from partly
  // covered objects and shared borders. With ShowProgress a progress box
  // (through the progress factory) advances ProgressSteps times.
  void Prepare();
  static constexpr int ProgressSteps = 11;
  // The two parts of Prepare without progress and without the background
  // fill: the recorded lines sorted, merged and split; then the objects
  // placed on the lines, with cells, pieces and shared borders.
  void PrepareLines();
  void PrepareCells();

  // --- a part of a larger grid (TvlxIEMPagedMatrix) -------------------------
  // Registers styles in Owner's list instead of a list of its own; Owner
  // outlives this matrix.
  void ShareStylesWith(TvlxIEMatrix* Owner) { FStyles = Owner ? Owner->FStyles : &FOwnStyles; }
  // Hands over the objects added so far; lines, styles, pages and extents
  // stay.
  std::vector<TvlxIEMObjectList> TakeObjects() { return std::exchange(FObjects, {}); }
  // The grid lines of the part, already prepared (sorted and merged).
  void SetLines(std::vector<Extended> X, std::vector<Extended> Y)
  {
    FXPos = std::move(X);
    FYPos = std::move(Y);
  }
  const std::vector<Extended>& XLines() const { return FXPos; }
  const std::vector<Extended>& YLines() const { return FYPos; }
  // Adds an object at its own area; lines and extents stay as they are.
  void AddPlaced(std::unique_ptr<TvlxIEMObject> Obj)
  {
    TvlxIEMObjectList record;
    record.Obj = std::move(Obj);
    FObjects.push_back(std::move(record));
  }
  // The white background of AreaFill, under every object added so far: at
  // Left, Top, Width, Height (the grid's lines stay as they are).
  void InsertAreaFill(Extended Left, Extended Top, Extended Width, Extended Height);
  // That background object, nullptr when none was inserted; the pieces
  // the grid building cuts from it name it as their Parent.
  const TvlxIEMObject* AreaFillObject() const { return FAreaFill; }
  // PrepareCells moves every line up by Shift once the objects are placed
  // (the height of the rows earlier parts removed).
  void SetLineShift(Extended Shift) { FLineShift = Shift; }
  // The styles of the row above the first row, one per column (nullptr for
  // an empty cell): shared borders are looked for there too.
  void SetRowAbove(std::vector<const TvlxIEMStyle*> Styles) { FRowAbove = std::move(Styles); }
  // Deletes row y and moves the lines below it up by its height; no effect
  // outside 0..Height-1.
  void DeleteMatrixLine(int y);

  // Options.
  bool ShowProgress = true;
  Extended MaxCellHeight = 0;
  Extended MaxCellWidth = 0;
  Extended Inaccuracy = 0;
  bool RotatedAsImage = false;
  bool RichText = false;
  bool PlainRich = true;
  bool AreaFill = false;
  bool CropAreaFill = false;
  bool FramesOptimization = false;
  bool DeleteHTMLTags = false;
  bool BackgroundImage = false;
  bool Background = false;
  TvlxReport* Report = nullptr;
  bool Printable = true;
  bool Images = true;
  bool WrapText = false;
  bool EmptyLines = true;
  bool BrushAsBitmap = true;
  bool EMFPictures = false;
  // With EMFPictures, for exports that write pictures as .emf files: each
  // metafile also holds the drawing as vector EMF records (text as text),
  // which it saves.
  bool EMFRecords = false;
  bool DotMatrix = false;
  TvlxIEMGradients Gradients = TvlxIEMGradients::Fill;

  // Results.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  Extended MaxWidth() const { return FMaxWidth; }
  Extended MaxHeight() const { return FMaxHeight; }
  Extended MinLeft() const { return FMinLeft; }
  Extended MinTop() const { return FMinTop; }
  Extended Left() const { return FLeft; }
  Extended Top() const { return FTop; }
  int PagesCount() const { return int(FPages.size()); }
  int StylesCount() const { return int(FStyles->size()); }
  int ObjectsCount() const { return int(FObjects.size()); }

  // After Prepare: the object index in a cell, -1 for an empty cell or
  // outside the grid; the object and its style (nullptr when empty).
  int GetCell(int x, int y) const;
  TvlxIEMObject* GetObject(int x, int y) const;
  TvlxIEMStyle* GetStyle(int x, int y) const;
  Extended GetCellXPos(int x) const { return FXPos[size_t(x)]; }
  Extended GetCellYPos(int y) const { return FYPos[size_t(y)]; }
  // nullptr when ObjIndex is not below ObjectsCount (or negative).
  TvlxIEMObject* GetObjectById(int ObjIndex) const;
  void GetObjectPos(int ObjIndex, int& x, int& y, int& dx, int& dy) const;
  TvlxRect GetObjectBounds(const TvlxIEMObject* Obj) const;
  TvlxIEMStyle* GetStyleById(int StyleIndex) const { return (*FStyles)[size_t(StyleIndex)].get(); }
  // The recorded grid lines in the order recorded (sorted once the grid is
  // built).
  Extended GetXPosById(int PosIndex) const { return FXPos[size_t(PosIndex)]; }
  Extended GetYPosById(int PosIndex) const { return FYPos[size_t(PosIndex)]; }
  int XPosCount() const { return int(FXPos.size()); }
  int YPosCount() const { return int(FYPos.size()); }

  Extended GetPageBreak(int Page) const;
  Extended GetPageWidth(int Page) const;
  Extended GetPageHeight(int Page) const;
  Extended GetPageLMargin(int Page) const;
  Extended GetPageTMargin(int Page) const;
  Extended GetPageRMargin(int Page) const;
  Extended GetPageBMargin(int Page) const;
  TPrinterOrientation GetPageOrientation(int Page) const;
  bool GetPageMirrorMargin(int Page) const;
  TvlxIEMPage* GetPage(int Index) const;

  // The real character set of a font: its own explicit set, else ANSI (0).
  static int GetFontCharset(TFont* Font);

 private:
  void BuildLines(const std::function<void()>& tick);
  void PlaceObjects(const std::function<void()>& tick);
  int AddStyle(std::unique_ptr<TvlxIEMStyle> Style);
  int AddStyleFromView(TvlxView* Obj, bool IsMemo, bool IsLine);
  // The frame of an auxiliary memo: none, Like's on all four sides, or
  // Like's as it is.
  enum class TAuxFrame { None, AllSides, Own };
  void AddAuxMemo(TvlxView* Like, const QString& Name, Extended Left, Extended Top, Extended Width,
                  Extended Height, TColor Color, TAuxFrame Frame);
  // A gradient object as a filled cell (Gradients Fill or Keep).
  void AddGradient(TvlxView* Obj);
  void AddAuxLine(TvlxView* Like, Extended Left, Extended Top, Extended Width, Extended Height);
  void RenderObject(TvlxView* Obj, TvlxIEMObject& Item);
  void AddToLists(std::unique_ptr<TvlxIEMObject> Item, bool MoveLeftTop);
  static void AddPos(std::vector<Extended>& List, Extended Value);
  // The index of the line equal to Value, else of the first greater one.
  static int FindPos(const std::vector<Extended>& List, Extended Value);
  // The first line of an extent and the number of cells it spans.
  static void Span(const std::vector<Extended>& List, Extended Start, Extended Size, int& Index, int& Count);
  void SortLines(std::vector<Extended>& List);
  // Lines closer than Inaccuracy to the next one give way to it, except a
  // line that is the last one left inside an object: every object keeps at
  // least one column and one row.
  void MergeLines(std::vector<Extended>& List, TvlxIEMExtents& Extents);
  // Lines every MaxCell between lines further apart (at most
  // vlxMaxCellsPerStretch cells between two); true when any was added.
  bool SplitLines(std::vector<Extended>& List, Extended MaxCell);
  int AddStyleLike(const TvlxIEMStyle& Like, TColor Color, TvlxFrameTypes Sides);
  void SetObjectStyle(TvlxIEMObject& Obj, int StyleIndex);
  int& Cell(int x, int y);
  void CutPiece(int Source, int c, int r, int dx, int dy);
  void OptimizeFrames();
  const TvlxIEMPage* PageAt(int Page) const;

  std::vector<TvlxIEMObjectList> FObjects;
  std::vector<std::unique_ptr<TvlxIEMStyle>> FOwnStyles;
  std::vector<std::unique_ptr<TvlxIEMStyle>>* FStyles = &FOwnStyles;
  std::vector<const TvlxIEMStyle*> FRowAbove;
  Extended FLineShift = 0;
  const TvlxIEMObject* FAreaFill = nullptr;
  std::vector<Extended> FXPos;
  std::vector<Extended> FYPos;
  TvlxIEMExtents FXExtents;
  TvlxIEMExtents FYExtents;
  std::vector<std::unique_ptr<TvlxIEMPage>> FPages;
  std::vector<int> FCells;
  TvlxBand* FPageHeader = nullptr;
  TvlxBand* FPageFooter = nullptr;
  Extended FDeltaY = 0;
  // The gradient the memo being added stands for (AddGradient with Keep).
  std::optional<TvlxIEMGradient> FGradient;
  int FWidth = 0;
  int FHeight = 0;
  Extended FMaxWidth = 0;
  Extended FMaxHeight = 0;
  Extended FMinLeft = 99999;
  Extended FMinTop = 99999;
  Extended FLeft = 0;
  Extended FTop = 0;
  bool FLeftTopSet = false;
};

}  // namespace velmora
