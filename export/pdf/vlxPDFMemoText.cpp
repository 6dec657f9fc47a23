#include "export/pdf/vlxPDFMemoText.h"

#include <algorithm>
#include <bit>

#include "core/vlxDrawText.h"
#include "core/vlxMemo.h"
#include "core/vlxWideStrings.h"
#include "export/pdf/vlxPDFFont.h"
#include "platform/graphics/FontFallback.h"

namespace velmora {

namespace {

// Texts longer than this, in characters, are laid out for each memo: they
// rarely repeat, and the kept texts stay small.
constexpr qsizetype kMemoTextKeptLength = 256;
// The texts of one generation.
constexpr size_t kMemoTextGeneration = 2048;
// Report fonts whose document fonts are kept.
constexpr size_t kMemoTextFontUses = 16;
// Slots of the hashes of texts met (a power of two).
constexpr size_t kMemoTextMetSlots = 4096;

// FNV-1a, 64 bits.
class TMemoTextHasher {
 public:
  void Add(std::uint64_t Value)
  {
    FHash ^= Value;
    FHash *= 0x100000001b3ULL;
  }
  void Add(const QString& Text)
  {
    Add(std::uint64_t(Text.size()));
    for (QChar c : Text)
      Add(c.unicode());
  }
  std::uint64_t Hash() const { return FHash; }

 private:
  std::uint64_t FHash = 0xcbf29ce484222325ULL;
};

std::uint64_t MemoTextBits(double Value)
{
  return std::bit_cast<std::uint64_t>(Value);
}

// The width the text layout breaks a memo's lines to (as its SetText takes
// it): the rectangle's height when the rotation turns the text sideways.
int MemoTextWrapWidth(const TRect& Rect, int Rotation)
{
  const int degrees = ((Rotation % 360) + 360) % 360;
  const bool sideways = (degrees >= 90 && degrees <= 179) || (degrees >= 270 && degrees <= 359);
  return sideways ? Rect.Height() : Rect.Width();
}

}  // namespace

double TvlxPDFMemoLine::Width(int Size, double Spacing)
{
  if (!FMeasured) {
    double points = 0;
    for (const TvlxPDFGlyphRun& run : Runs)
      for (std::uint16_t glyph : run.Glyphs)
        points += run.Font->GlyphWidth(glyph) * Size / 1000.0 + Spacing;
    FWidth = points / 0.75;
    FMeasured = true;
  }
  return FWidth;
}

bool TvlxPDFMemoTexts::TKey::operator==(const TKey& Other) const
{
  return Hash == Other.Hash && LineCount == Other.LineCount && FontSize == Other.FontSize &&
         FontStyle == Other.FontStyle && FontCharset == Other.FontCharset && Width == Other.Width &&
         ParagraphGap == Other.ParagraphGap && CharSpacing == Other.CharSpacing && Options == Other.Options &&
         Text == Other.Text && FontName == Other.FontName;
}

TvlxPDFMemoTexts::TvlxPDFMemoTexts() : FMet(kMemoTextMetSlots, 0) {}

TvlxPDFMemoTexts::~TvlxPDFMemoTexts() = default;

TvlxPDFMemoText& TvlxPDFMemoTexts::Get(TvlxCustomMemoView& Memo, TFont& Font, const TRect& Rect,
                                       TvlxPDFWriter& Writer)
{
  const TvlxWideStrings& lines = *Memo.Memo();
  TKey key;
  key.LineCount = lines.Count();
  if (key.LineCount == 1) {
    key.Text = lines.Strings(0);
  } else {
    // Each line after its length, so that no two texts give the same key.
    for (int k = 0; k < key.LineCount && key.Text.size() <= kMemoTextKeptLength; ++k) {
      const QString line = lines.Strings(k);
      key.Text += QChar(char16_t(line.size() & 0xFFFF));
      key.Text += QChar(char16_t(line.size() >> 16 & 0xFFFF));
      key.Text += line;
    }
  }
  if (key.Text.size() > kMemoTextKeptLength) {
    Shape(Memo, Font, Rect, Writer, FUnkept);
    return FUnkept;
  }
  key.FontName = Font.Name();
  key.FontSize = Font.Size();
  key.FontStyle = Font.Style().ToInt();
  key.FontCharset = int(Font.Charset());
  key.Width = MemoTextWrapWidth(Rect, Memo.Rotation());
  key.ParagraphGap = MemoTextBits(Memo.ParagraphGap());
  key.CharSpacing = MemoTextBits(Memo.CharSpacing());
  key.Options = (Memo.WordWrap() ? 1u : 0u) | (Memo.AllowHTMLTags() ? 2u : 0u) |
                (Memo.RTLReading() ? 4u : 0u) | (Memo.WordBreak() ? 8u : 0u);

  TMemoTextHasher hasher;
  hasher.Add(key.Text);
  hasher.Add(std::uint64_t(key.LineCount));
  hasher.Add(key.FontName);
  hasher.Add(std::uint64_t(key.FontSize) << 32 | key.FontStyle);
  hasher.Add(std::uint64_t(std::uint32_t(key.FontCharset)) << 32 | std::uint32_t(key.Width));
  hasher.Add(key.ParagraphGap);
  hasher.Add(key.CharSpacing);
  hasher.Add(key.Options);
  key.Hash = hasher.Hash();

  if (const auto found = FTexts.find(key); found != FTexts.end()) return found->second;
  TvlxPDFMemoText text;
  if (const auto old = FTextsBefore.find(key); old != FTextsBefore.end()) {
    text = std::move(old->second);
    FTextsBefore.erase(old);
  } else {
    // A text met for the first time is laid out without being kept.
    std::uint64_t& met = FMet[key.Hash & (kMemoTextMetSlots - 1)];
    if (met != key.Hash) {
      met = key.Hash;
      Shape(Memo, Font, Rect, Writer, FUnkept);
      return FUnkept;
    }
    Shape(Memo, Font, Rect, Writer, text);
  }
  if (FTexts.size() >= kMemoTextGeneration) {
    FTextsBefore = std::move(FTexts);
    FTexts = TTexts();
  }
  return FTexts.emplace(std::move(key), std::move(text)).first->second;
}

void TvlxPDFMemoTexts::Clear()
{
  FTexts.clear();
  FTextsBefore.clear();
  std::fill(FMet.begin(), FMet.end(), 0);
  FFontUses.clear();
  FUnkept = TvlxPDFMemoText();
}

void TvlxPDFMemoTexts::Shape(TvlxCustomMemoView& Memo, TFont& Font, const TRect& Rect, TvlxPDFWriter& Writer,
                             TvlxPDFMemoText& Text)
{
  Text.Font = nullptr;
  Text.Simulated = false;
  Text.Lines.clear();
  TvlxDrawText& layout = Memo.DrawTextEngine();
  layout.SetFont(&Font);
  layout.SetOptions(Memo.WordWrap(), Memo.AllowHTMLTags(), Memo.RTLReading(), Memo.WordBreak(),
                    Memo.Clipped(), Memo.Wysiwyg(), Memo.Rotation());
  layout.SetGaps(Memo.ParagraphGap(), Memo.CharSpacing(), Memo.LineSpacing());
  layout.SetDimensions(1, 1, 1, Rect, Rect);
  layout.SetText(*Memo.Memo());
  Text.TextHeight = layout.TextHeight();
  // The laid-out lines are read in place: the layout stays locked and
  // unchanged until they are shaped.
  const TvlxWideStrings& lines = layout.Lines();
  const int n = lines.Count();
  Text.Lines.resize(size_t(n));
  if (n == 0) return;
  const TFontUse& use = FontUse(Font, Writer);
  Text.Simulated = use.Simulated;
  Text.Font = use.Font;
  // The characters the memo's font lacks are drawn in the fallback fonts
  // of the chain the text layout measured them with.
  const TFontFallback& chain = *use.Chain;
  for (int i = 0; i < n; ++i) {
    const QString line = lines.Strings(i);
    // An empty paragraph is laid out as one blank: nothing to write.
    if (line.isEmpty() || line == QStringLiteral(" ")) continue;
    TvlxPDFMemoLine& shaped = Text.Lines[size_t(i)];
    shaped.Drawn = true;
    shaped.Runs = Writer.ShapeLine(*Text.Font, chain, line, Memo.RTLReading());
  }
}

const TvlxPDFMemoTexts::TFontUse& TvlxPDFMemoTexts::FontUse(const TFont& Font, TvlxPDFWriter& Writer)
{
  const TFontStyles style = Font.Style();
  for (const TFontUse& use : FFontUses)
    if (use.Style == style.ToInt() && use.Name == Font.Name()) return use;
  if (FFontUses.size() >= kMemoTextFontUses) FFontUses.clear();
  const bool bold = style.Contains(fsBold), italic = style.Contains(fsItalic);
  TFontUse use;
  use.Name = Font.Name();
  use.Style = style.ToInt();
  use.Font =
      &Writer.FontFor(Font.Name(), bold, italic, style.Contains(fsUnderline), style.Contains(fsStrikeOut));
  use.Chain = &TFontFallback::For(Font.Name(), bold, italic);
  use.Simulated = vlxPDFIsSimulatedStyleFace(Font.Name());
  return FFontUses.emplace_back(std::move(use));
}

}  // namespace velmora
