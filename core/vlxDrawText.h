// Text layout of memos: paragraphs broken into lines by widths measured at
// 600 dots per inch (so that screen, printers and exports break lines at the
// same places), the memo's simple HTML tags, Russian syllable hyphenation,
// measures, the cut at a page end, and drawing with alignment,
// justification, rotation, paragraph indent and character and line spacing.
//
// Sizes are in screen pixels (96 per inch) unless said otherwise; layout
// pixels are 600 per inch (6.25 per screen pixel).
//
// Every caller holds Lock() from setting a layout up until it has drawn or
// read the results: one lock serves every instance.
#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TBitmap;
class TCanvas;
class TStrings;
class TvlxWideStrings;

VELMORA_ENUM(TvlxHAlign, haLeft, haRight, haCenter, haBlock)
VELMORA_ENUM(TvlxVAlign, vaTop, vaBottom, vaCenter)

// The style of one character of a laid-out line.
struct TvlxHTMLTag {
  int Position = 0;  // 1-based position in the source text (tags counted)
  int Size = 0;      // points
  int AddY = 0;      // 1 for subscript
  TFontStyles Style;
  TColor Color = clBlack;
  bool Default = false;  // nothing changes against the record before
  bool Small = false;    // Size differs from the default size
  bool DontWRAP = false;

  // Copies everything but DontWRAP.
  void Assign(const TvlxHTMLTag& Source);
};

// The records of one laid-out line.
class TvlxHTMLTags {
 public:
  int Count() const { return int(FItems.size() - FFirst); }
  TvlxHTMLTag* GetItem(int Index) { return &FItems.at(FFirst + size_t(Index)); }
  const TvlxHTMLTag* GetItem(int Index) const { return &FItems.at(FFirst + size_t(Index)); }
  void Clear()
  {
    FItems.clear();
    FFirst = 0;
  }
  TvlxHTMLTag& Add() { return FItems.emplace_back(); }
  // Room for `More` records beyond the present ones.
  void Reserve(int More) { FItems.reserve(FItems.size() + size_t(More)); }
  // Keeps the first Index records and returns the rest as a new list. The
  // rest keeps this list's storage and only the kept records are copied, so
  // cutting a paragraph into lines one after another is linear in its length.
  std::unique_ptr<TvlxHTMLTags> SplitOff(int Index);

 private:
  std::vector<TvlxHTMLTag> FItems;
  size_t FFirst = 0;  // records before it went to the lines split off earlier
};

// Parses the memo's simple tags (b, i, u, sub, sup, strike, nowrap, font
// color) into one style record per remaining character. The current state
// carries over from line to line.
class TvlxHTMLTagsList {
 public:
  TvlxHTMLTagsList();
  ~TvlxHTMLTagsList();

  bool AllowTags() const { return FAllowTags; }
  void SetAllowTags(bool Value) { FAllowTags = Value; }
  int Position() const { return FPosition; }
  void SetPosition(int Value) { FPosition = Value; }
  int DefSize() const { return FDefSize; }
  TFontStyles DefStyle() const { return FDefStyle; }
  void SetDefStyle(TFontStyles Value) { FDefStyle = Value; }

  // Stores the defaults, makes them the current state and clears the lines.
  void SetDefaults(TColor DefColor, int DefSize, TFontStyles DefStyle);
  // Removes the tags from one line and appends one record per remaining
  // character to the last line list. A line that is empty afterwards
  // becomes one blank with one record. Unknown or malformed tags (an
  // invalid colour among them) stay text.
  void ExpandHTMLTags(QString& s);

  int Count() const { return int(FItems.size()); }
  TvlxHTMLTags* GetItem(int Index) { return FItems.at(size_t(Index)).get(); }
  TvlxHTMLTags* Last() { return FItems.empty() ? nullptr : FItems.back().get(); }
  // Starts a new line list (only when at least one exists).
  void NewLine();
  // Appends an empty record to the last line list (creating the first list).
  TvlxHTMLTag* AddTag();
  // The record before the last one of the last line, or the last record of
  // the line before when that line holds fewer than two; nullptr.
  TvlxHTMLTag* PreviousTag();
  // Moves the last line's records from Index (0-based) on into a new line
  // list; with AddBreak the old line gets a copy of record Index-1 (the
  // added hyphen).
  void SplitLine(int Index, bool AddBreak);
  // Removes the line lists from Index on.
  void DeleteFrom(int Index);
  void Clear();

  // The advances of the characters of `Line` (whose records are line list
  // `LineIndex`) on `Canvas`, each character measured in the style of its
  // record, plus Spacing; a small (sub- or superscript) character advances
  // two thirds. With Accumulate the entries are running totals. Returns the
  // total width. The canvas font's style is left as it was.
  int MeasureLine(std::vector<int>& Advances, const QString& Line, bool Accumulate, int Spacing,
                  int LineIndex, TCanvas& Canvas);

 private:
  bool TryTag(const QString& s, int i, int& length);
  void AddPlain();
  // AddPlain for Count characters in the current state.
  void AddPlainRun(int Count);
  // An empty line list, reusing one given back by Clear.
  std::unique_ptr<TvlxHTMLTags> NewLineList();

  bool FAllowTags = true;
  int FAddY = 0;
  TColor FColor = clBlack;
  TColor FDefColor = clBlack;
  int FDefSize = 10;
  TFontStyles FDefStyle;
  std::vector<std::unique_ptr<TvlxHTMLTags>> FItems;
  // Emptied line lists kept with their room: a layout is set up for every
  // memo drawn.
  std::vector<std::unique_ptr<TvlxHTMLTags>> FSpare;
  int FPosition = 1;
  int FSize = 10;
  TFontStyles FStyle;
  bool FDontWRAP = false;
};

class TvlxDrawText {
 public:
  TvlxDrawText();
  ~TvlxDrawText();
  TvlxDrawText(const TvlxDrawText&) = delete;
  TvlxDrawText& operator=(const TvlxDrawText&) = delete;

  // The one lock of every layout instance.
  static void Lock();
  static void Unlock();

  TCanvas* Canvas() const;
  int DefPPI() const { return FDefPPI; }
  int ScrPPI() const { return FScrPPI; }
  bool UseDefaultCharset() const { return FUseDefaultCharset; }
  void SetUseDefaultCharset(bool Value) { FUseDefaultCharset = Value; }
  TvlxHTMLTagsList& HTMLTags() { return FHTMLTags; }
  // The laid-out lines; the tag of each holds its paragraph marks (1 first
  // line of a paragraph, 2 last line, 3 both).
  TvlxWideStrings& Lines() { return *FText; }

  void SetFont(TFont* Font);
  void SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                  int Rotation);
  void SetGaps(Extended ParagraphGap, Extended CharSpacing, Extended LineSpacing);
  void SetDimensions(Extended ScaleX, Extended ScaleY, Extended PrintScale, const TRect& OriginalRect,
                     const TRect& ScaledRect);
  // Lays the lines of Text out.
  void SetText(const TStrings& Text);
  // FirstParaBreak: the first line continues a paragraph (no first-line
  // mark); LastParaBreak: the last line's paragraph goes on elsewhere.
  void SetParaBreaks(bool FirstParaBreak, bool LastParaBreak);

  // Draws the laid-out lines on C in the scaled rectangle.
  void DrawText(TCanvas* C, TvlxHAlign HAlign, TvlxVAlign VAlign);

  Extended CalcHeight() const;
  Extended CalcWidth();
  Extended LineHeight() const;
  Extended TextHeight() const;
  Extended UnusedSpace() const;

  // The cut where the original rectangle ends: removes the lines that do
  // not fit and returns their source text (prefixed with tags restoring the
  // style at the cut); ParaBreak tells whether the cut falls inside a
  // paragraph.
  QString GetOutBoundsText(bool& ParaBreak);
  // The source text of the lines kept.
  QString GetInBoundsText() const { return FPlainText; }
  // The laid-out lines, each followed by CR LF.
  QString WrappedText() const;
  // The text without its tags (an empty result is one blank).
  QString DeleteTags(const QString& Text);

  // Rounded: the font's em height in layout pixels.
  int LayoutFontHeight() const;

 private:
  void WrapParagraph(QString Line, int FullWidth, int Spacing, int FirstWidth);
  void AddLine(const QString& Line);
  void OutputLine(TCanvas* C, int LineIndex, TvlxHAlign Align, int Width, int Y, int X);
  void ApplyDeviceFont(TCanvas* C, const TvlxHTMLTag* Tag, bool WithRecord);
  int DeviceFontHeight(TCanvas* C, int Size) const;

  std::unique_ptr<TBitmap> FBMP;
  int FDefPPI = 600;
  int FScrPPI = 96;
  int FFontSize = 10;
  TvlxHTMLTagsList FHTMLTags;
  Extended FCharSpacing = 0;
  Extended FLineSpacing = 0;
  Extended FParagraphGap = 0;
  bool FClipped = false;
  TRect FOriginalRect;
  QString FPlainText;
  Extended FPrintScale = 1;
  int FRotation = 0;
  bool FRTLReading = false;
  TRect FScaledRect;
  Extended FScaleX = 1;
  Extended FScaleY = 1;
  std::unique_ptr<TvlxWideStrings> FText;
  bool FWordBreak = false;
  bool FWordWrap = true;
  bool FWysiwyg = true;
  bool FUseDefaultCharset = false;
  // Work buffers; they grow with the longest line.
  std::vector<int> FTempArray;
  std::vector<int> FLayoutArray;
};

// The process-wide lock of text layout (TvlxDrawText::Lock takes it).
std::recursive_mutex& vlxTextLayoutLock();
// The layout instance of views that belong to no report.
TvlxDrawText& vlxSharedDrawText();
void vlxFreeSharedDrawText();

// Holds the text-layout lock for a scope.
class TvlxTextLayoutGuard {
 public:
  TvlxTextLayoutGuard() { TvlxDrawText::Lock(); }
  ~TvlxTextLayoutGuard() { TvlxDrawText::Unlock(); }
  TvlxTextLayoutGuard(const TvlxTextLayoutGuard&) = delete;
  TvlxTextLayoutGuard& operator=(const TvlxTextLayoutGuard&) = delete;
};

// Adds N units (sign of N) over Values[Low .. Low + Count - 1], spread from
// the middle by halving.
void vlxSpreadIncrements(std::vector<int>& Values, int Low, int Count, int N);
// The 1-based positions after which an upper-case Russian word may break.
std::vector<int> vlxRussianSyllableBreaks(const QString& Word);
// The longest part of the word starting at WordStart that ends at a syllable
// break before BreakPos (both 1-based positions in Line); empty when there
// is none.
QString vlxHyphenatePrefix(const QString& Line, int WordStart, int BreakPos);

}  // namespace velmora
