// The text of memos as the PDF export draws it: a memo's lines laid out by
// the text layout and shaped into glyph runs of the document's fonts. Report
// labels and repeated field values draw the same text in the same font and
// width page after page, so the shaped lines of the memos drawn before are
// kept for the rest of the document and are neither laid out nor shaped
// again.
#pragma once

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "export/pdf/vlxPDFWriter.h"
#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TvlxCustomMemoView;
class TvlxPDFFont;
class TFontFallback;

// One laid-out line of a memo.
class TvlxPDFMemoLine {
 public:
  // False for an empty paragraph, laid out as one blank: nothing is drawn.
  bool Drawn = false;
  // Runs of one font each, in visual order.
  std::vector<TvlxPDFGlyphRun> Runs;

  // The width of the line as drawn, in screen pixels, for a font size and a
  // character spacing in points: shaping (Arabic joining forms) can make it
  // differ from the width the layout measured. Measured once.
  double Width(int Size, double Spacing);

 private:
  bool FMeasured = false;
  double FWidth = 0;
};

// A memo's text as laid out and shaped.
struct TvlxPDFMemoText {
  // The memo font's document font; null when there is no line.
  TvlxPDFFont* Font = nullptr;
  // Whether the memo's bold and italic are simulated in the content.
  bool Simulated = false;
  // The layout's text height in screen pixels (the line height less the
  // line spacing).
  double TextHeight = 0;
  std::vector<TvlxPDFMemoLine> Lines;
};

// The texts of the memos of one document, by what their layout and shaping
// depend on. A text is kept from the second time it is met on, so that
// texts met once (record numbers, names) cost no room. Bounded: when full,
// the texts become the older generation, whose texts move back when met
// again; long texts are not kept.
class TvlxPDFMemoTexts {
 public:
  TvlxPDFMemoTexts();
  ~TvlxPDFMemoTexts();
  TvlxPDFMemoTexts(const TvlxPDFMemoTexts&) = delete;
  TvlxPDFMemoTexts& operator=(const TvlxPDFMemoTexts&) = delete;

  // The text of a memo drawn in Font (the memo's or its highlight's) within
  // Rect (layout pixels at the screen's resolution), laid out with the
  // memo's layout and shaped for Writer's fonts. The result stays valid
  // until the next call or Clear. The caller holds the text-layout lock.
  TvlxPDFMemoText& Get(TvlxCustomMemoView& Memo, TFont& Font, const TRect& Rect, TvlxPDFWriter& Writer);
  // Forgets every text (their fonts belong to one document).
  void Clear();

 private:
  struct TKey {
    QString Text;  // the one line, or each line after its length
    int LineCount = 0;
    QString FontName;
    int FontSize = 0;
    std::uint32_t FontStyle = 0;
    int FontCharset = 0;
    int Width = 0;                                    // the width the lines are broken to
    std::uint64_t ParagraphGap = 0, CharSpacing = 0;  // the bits of the reals
    std::uint32_t Options = 0;
    std::uint64_t Hash = 0;  // of all the above
    bool operator==(const TKey& Other) const;
  };
  struct THash {
    size_t operator()(const TKey& Key) const { return size_t(Key.Hash); }
  };
  using TTexts = std::unordered_map<TKey, TvlxPDFMemoText, THash>;

  // A report font's document font and fallback chain.
  struct TFontUse {
    QString Name;
    std::uint32_t Style = 0;
    TvlxPDFFont* Font = nullptr;
    const TFontFallback* Chain = nullptr;
    bool Simulated = false;
  };

  // Lays out and shapes a memo's text into Text.
  void Shape(TvlxCustomMemoView& Memo, TFont& Font, const TRect& Rect, TvlxPDFWriter& Writer,
             TvlxPDFMemoText& Text);
  // The document font and fallback chain of a report font, found once.
  const TFontUse& FontUse(const TFont& Font, TvlxPDFWriter& Writer);

  TTexts FTexts;
  TTexts FTextsBefore;
  // The hashes of texts met, one slot per hash's low bits.
  std::vector<std::uint64_t> FMet;
  TvlxPDFMemoText FUnkept;  // the last text not kept
  std::vector<TFontUse> FFontUses;
};

}  // namespace velmora
