/*
 * Breaks memo text into lines, measures them and draws them at an angle on screen or printer.
 * TvlxDrawText measures on its own canvas at 600 units to the inch, so the breaks do not depend on
 * the output device. SetText needs font, options, gaps and dimensions beforehand; it fills FText
 * with lines and FHTMLTags with a matching list of character records, which the measuring, cutting
 * and drawing methods read by line index. DrawText places the lines and OutputLine draws them run
 * by run. Measurements overwrite arrays kept in the object, so threads sharing an instance must
 * hold the common lock.
 */
#include "core/vlxDrawText.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/vlxUtils.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Rounding.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// Layout units per screen pixel: a width of 96 pixels is 600 units. Multiplying goes to the
// layout, dividing comes back.
constexpr double kLayoutPerScreen = 600.0 / 96.0;  // 6.25
// WrapParagraph moves the tag position on by 2 for these two characters; the two must stay in
// step.
const QString kCrLf = QStringLiteral("\r\n");

bool IsBlank(QChar c)
{
  // The no-break space widens with the others in justified text, although WrapParagraph breaks at
  // plain spaces only.
  return c == u' ' || c == QChar(0x00A0);
}

// The device position steps of rotated text.
struct TAngle {
  int Degrees = 0;
  double Sin = 0;
  double Cos = 1;
};

TAngle AngleOf(int Rotation)
{
  TAngle a;
  // The second remainder brings negative angles into 0 to 359: -90 becomes 270. The tables below
  // are indexed by that.
  a.Degrees = ((Rotation % 360) + 360) % 360;
  const double rad = qDegreesToRadians(double(a.Degrees));
  a.Sin = std::sin(rad);
  a.Cos = std::cos(rad);
  // Exact values at the right angles keep the rounding of positions exact.
  if (a.Degrees % 90 == 0) {
    static const int sines[] = {0, 1, 0, -1}, cosines[] = {1, 0, -1, 0};
    a.Sin = sines[a.Degrees / 90];
    a.Cos = cosines[a.Degrees / 90];
  }
  return a;
}

}  // namespace

// ---- TvlxHTMLTag ---------------------------------------------------------------

void TvlxHTMLTag::Assign(const TvlxHTMLTag& Source)
{
  Position = Source.Position;
  Size = Source.Size;
  AddY = Source.AddY;
  Style = Source.Style;
  Color = Source.Color;
  Default = Source.Default;
  Small = Source.Small;
}

// ---- TvlxHTMLTagsList ------------------------------------------------------------

TvlxHTMLTagsList::TvlxHTMLTagsList() = default;
TvlxHTMLTagsList::~TvlxHTMLTagsList() = default;

void TvlxHTMLTagsList::SetDefaults(TColor DefColor, int DefSize, TFontStyles DefStyle)
{
  FDefColor = FColor = DefColor;
  FDefSize = FSize = DefSize;
  FDefStyle = FStyle = DefStyle;
  FAddY = 0;
  FDontWRAP = false;
  FPosition = 1;
  // These lists are dropped, not saved for reuse; SetText calls Clear first, which has already put
  // some of them into FSpare.
  FItems.clear();
}

std::unique_ptr<TvlxHTMLTags> TvlxHTMLTagsList::NewLineList()
{
  if (FSpare.empty()) return std::make_unique<TvlxHTMLTags>();
  std::unique_ptr<TvlxHTMLTags> list = std::move(FSpare.back());
  FSpare.pop_back();
  return list;
}

void TvlxHTMLTagsList::Clear()
{
  // A few emptied lists are kept: most memos lay out one or two lines.
  constexpr size_t kSpareLists = 4;
  for (auto& list : FItems)
    if (FSpare.size() < kSpareLists) {
      // Emptied before it is stored, so that NewLineList can hand it out without looking at it.
      list->Clear();
      FSpare.push_back(std::move(list));
    }
  FItems.clear();
}

void TvlxHTMLTagsList::NewLine()
{
  // With no list yet, nothing is added: ExpandHTMLTags and AddTag make the first one themselves,
  // and a second would put the lists one ahead of the lines.
  if (!FItems.empty()) FItems.push_back(NewLineList());
}

TvlxHTMLTag* TvlxHTMLTagsList::AddTag()
{
  if (FItems.empty()) FItems.push_back(NewLineList());
  return &FItems.back()->Add();
}

TvlxHTMLTag* TvlxHTMLTagsList::PreviousTag()
{
  // Looks behind the record just added, which AddPlain has already appended, and goes back to the
  // end of the previous line when that record is the first of its own.
  if (FItems.empty()) return nullptr;
  TvlxHTMLTags& last = *FItems.back();
  if (last.Count() >= 2) return last.GetItem(last.Count() - 2);
  if (FItems.size() < 2) return nullptr;
  TvlxHTMLTags& before = *FItems[FItems.size() - 2];
  return before.Count() == 0 ? nullptr : before.GetItem(before.Count() - 1);
}

std::unique_ptr<TvlxHTMLTags> TvlxHTMLTags::SplitOff(int Index)
{
  auto rest = std::make_unique<TvlxHTMLTags>();
  // The rest takes over the whole storage and merely starts further on; only the Index records
  // that stay are copied. Splitting 10 off 1000 copies 10, so a long paragraph cut into many lines
  // does not copy its tail each time.
  rest->FItems = std::move(FItems);
  rest->FFirst = FFirst + size_t(Index);
  // FFirst must still hold the old start here; it is reset only after the copy.
  const auto from = rest->FItems.begin() + std::ptrdiff_t(FFirst);
  FItems.assign(from, from + Index);
  FFirst = 0;
  return rest;
}

void TvlxHTMLTagsList::SplitLine(int Index, bool AddBreak)
{
  if (FItems.empty() || Index < 0) return;
  TvlxHTMLTags& old = *FItems.back();
  // Without records beyond Index there is nothing to move, and no empty list is appended.
  if (old.Count() <= Index) return;
  std::unique_ptr<TvlxHTMLTags> next = old.SplitOff(Index);
  if (AddBreak) {
    if (Index > 0) {
      // The hyphen gets a record of its own with the look of the letter before it. It is copied to
      // a local first, since Add may move the records that GetItem points into.
      TvlxHTMLTag hyphen;
      hyphen.Assign(*old.GetItem(Index - 1));
      old.Add() = hyphen;
    }
  } else if (old.Count() > 0) {
    TvlxHTMLTag& first = *next->GetItem(0);
    // Default means "like the character before", and that character now ends the old line, so its
    // look is carried over. GetItem(0) exists because the count was above Index.
    if (first.Default) {
      const TvlxHTMLTag& from = *old.GetItem(old.Count() - 1);
      first.Size = from.Size;
      first.AddY = from.AddY;
      first.Style = from.Style;
      first.Color = from.Color;
      first.Small = from.Small;
    }
  }
  FItems.push_back(std::move(next));
}

void TvlxHTMLTagsList::DeleteFrom(int Index)
{
  if (Index >= 0 && Index < Count()) FItems.resize(size_t(Index));
}

void TvlxHTMLTagsList::AddPlain()
{
  TvlxHTMLTag* tag = AddTag();
  tag->Position = FPosition;
  tag->Size = FSize;
  tag->Style = FStyle;
  tag->Color = FColor;
  tag->AddY = FAddY;
  tag->DontWRAP = FDontWRAP;
  // Asked for after AddTag, since PreviousTag skips the newest record. Default then compares with
  // the neighbour, or with the starting state for the first character of all; with tags off it is
  // simply true.
  const TvlxHTMLTag* previous = PreviousTag();
  if (!FAllowTags)
    tag->Default = true;
  else if (previous)
    tag->Default = previous->Style == FStyle && previous->Color == FColor && previous->Size == FSize &&
                   previous->AddY == FAddY && previous->DontWRAP == FDontWRAP;
  else
    tag->Default = FStyle == FDefStyle && FColor == FDefColor && FSize == FDefSize;
  // Only sub and sup change FSize, so a size other than the default marks their text; MeasureLine
  // narrows it by 1.5.
  tag->Small = FSize != FDefSize;
  ++FPosition;
}

void TvlxHTMLTagsList::AddPlainRun(int Count)
{
  if (Count <= 0) return;
  AddPlain();
  // The records after the first differ from it only in position: the state
  // is the same, so each is the default against the one before.
  TvlxHTMLTags& line = *FItems.back();
  TvlxHTMLTag next = *line.GetItem(line.Count() - 1);
  next.Default = true;
  for (int k = 1; k < Count; ++k) {
    next.Position = FPosition++;
    line.Add() = next;
  }
}

bool TvlxHTMLTagsList::TryTag(const QString& s, int i, int& length)
{
  // On success the current state is changed and length covers the whole tag with its brackets, 3
  // for "<b>" and 4 for "</b>". On failure the state is untouched and the caller keeps the "<" as
  // text.
  const int n = int(s.size());
  int j = i + 1;
  const bool closing = j < n && s.at(j) == u'/';
  if (closing) ++j;
  auto at = [&](int pos, QLatin1StringView word) {
    return QStringView(s).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           pos + int(word.size()) <= n;
  };
  // The closing bracket belongs to each name, so "<br>" is not mistaken for "<b>".
  struct Simple {
    QLatin1StringView Name;
    int Kind;
  };
  static const Simple simple[] = {{QLatin1StringView("b>"), 0},     {QLatin1StringView("i>"), 1},
                                  {QLatin1StringView("u>"), 2},     {QLatin1StringView("sub>"), 3},
                                  {QLatin1StringView("sup>"), 4},   {QLatin1StringView("strike>"), 5},
                                  {QLatin1StringView("nowrap>"), 6}};
  for (const Simple& tag : simple) {
    if (!at(j, tag.Name)) continue;
    // Always taken from the default size, so nested tags do not shrink the text further: 12 gives
    // 8 at any depth.
    const int smallSize = vlxRound(FDefSize / 1.5);
    switch (tag.Kind) {
      case 0:
        closing ? FStyle.Exclude(fsBold) : FStyle.Include(fsBold);
        break;
      case 1:
        closing ? FStyle.Exclude(fsItalic) : FStyle.Include(fsItalic);
        break;
      case 2:
        closing ? FStyle.Exclude(fsUnderline) : FStyle.Include(fsUnderline);
        break;
      case 3:
        FSize = closing ? FDefSize : smallSize;
        // A factor, not a distance: OutputLine multiplies it by the record's size to lower the
        // text. Superscript needs none, as lines are placed by their top.
        FAddY = closing ? 0 : 1;
        break;
      case 4:
        FSize = closing ? FDefSize : smallSize;
        FAddY = 0;
        break;
      case 5:
        closing ? FStyle.Exclude(fsStrikeOut) : FStyle.Include(fsStrikeOut);
        break;
      case 6:
        FDontWRAP = !closing;
        break;
    }
    length = j + int(tag.Name.size()) - i;
    return true;
  }
  if (closing) {
    if (!at(j, QLatin1StringView("font>"))) return false;
    // Colours are not stacked: the end of an inner font tag returns to the default colour, not to
    // that of an outer tag.
    FColor = FDefColor;
    length = j + 5 - i;
    return true;
  }
  if (!at(j, QLatin1StringView("font color"))) return false;
  const int afterWords = j + 10;
  const int end = int(s.indexOf(u'>', afterWords));
  const int equals = int(s.indexOf(u'=', afterWords));
  // The equals sign must lie inside this tag; one found behind the ">" belongs to later text.
  if (end < 0 || equals < 0 || equals > end) return false;
  int v = equals + 1;
  while (v < end && s.at(v) == u' ')
    ++v;
  const QString value = s.mid(v, end - v);
  TColor color;
  if (value.size() > 3 && value.startsWith(QLatin1String("\"#")) && value.endsWith(u'"')) {
    // "#RRGGBB": red and blue trade places for the colour's BGR order. Any
    // other digits leave the tag as text.
    const QString hex = value.mid(2, value.size() - 3);
    bool ok = hex.size() == 6;
    for (QChar c : hex)
      ok = ok && ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    if (!ok) return false;
    // FF8000 gives red 255, green 128 and blue 0.
    const uint rgb = hex.toUInt(nullptr, 16);
    color = RGB(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb & 0xFF));
  } else {
    // Names come without quotes: red is looked up as clred. An unknown name leaves the tag
    // standing as text.
    const std::optional<TColor> named = IdentToColor(QStringLiteral("cl") + value);
    if (!named) return false;
    color = *named;
  }
  FColor = color;
  length = end + 1 - i;
  return true;
}

void TvlxHTMLTagsList::ExpandHTMLTags(QString& s)
{
  // Positions count the removed tags too, so each record points into the text as it was given. In
  // "a<b>c" at position 1, a gets 1 and c gets 5; GetOutBoundsText relies on this to cut
  // FPlainText.
  const int lineStart = FPosition;
  const int n = int(s.size());
  if (FItems.empty()) FItems.push_back(NewLineList());
  FItems.back()->Reserve(n);
  // The text without its tags, made only once a tag is found: most lines
  // have none and stay as they are.
  QString plain;
  bool tagged = false;
  // Plain characters are recorded a run at a time, each run before the tag
  // that ends it changes the state.
  int run = 0;
  const auto endRun = [&](int End) {
    AddPlainRun(End - run);
    if (tagged) plain.append(QStringView(s).mid(run, End - run));
  };
  for (int i = FAllowTags ? int(s.indexOf(u'<')) : -1; i >= 0 && i < n; i = int(s.indexOf(u'<', i + 1))) {
    endRun(i);
    // If no tag is recognised, the next run starts at this "<" and records it like any other
    // character.
    run = i;
    int length = 0;
    if (!TryTag(s, i, length)) continue;
    if (!tagged) {
      // The runs recorded so far were not collected, so the first tag fetches everything before it
      // at once.
      plain = s.left(i);
      plain.reserve(n);
      tagged = true;
    }
    FPosition += length;
    run = i + length;
    // The search resumes at i + 1, which is the character right after the tag, so adjacent tags
    // are all found.
    i = run - 1;
  }
  endRun(n);
  if (!tagged && n > 0) return;
  if (tagged && !plain.isEmpty()) {
    s = plain;
    return;
  }
  // An empty line, or one of tags alone, becomes a single blank with one record, so it still takes
  // up a line. The record gets the line's start position, and counting then goes on behind the
  // tags.
  const int after = FPosition;
  FPosition = lineStart;
  AddPlain();
  FPosition = after;
  s = QStringLiteral(" ");
}

int TvlxHTMLTagsList::MeasureLine(std::vector<int>& Advances, const QString& Line, bool Accumulate,
                                  int Spacing, int LineIndex, TCanvas& Canvas)
{
  const int n = int(Line.size());
  // The array only grows, so entries past the line's length are left from earlier calls; callers
  // must read no more than n of them.
  if (int(Advances.size()) < n) Advances.resize(size_t(n));
  // For an index without a list, the canvas font's own style is used throughout.
  const TvlxHTMLTags* tags =
      LineIndex >= 0 && LineIndex < Count() ? FItems[size_t(LineIndex)].get() : nullptr;
  const TFontStyles saved = Canvas.Font()->Style();
  // The line's records lie one after another.
  const int records = tags ? tags->Count() : 0;
  const TvlxHTMLTag* first = records > 0 ? tags->GetItem(0) : nullptr;
  auto record = [&](int k) -> const TvlxHTMLTag* { return k < records ? first + k : nullptr; };
  auto styleAt = [&](int k) {
    const TvlxHTMLTag* tag = record(k);
    return tag ? tag->Style : saved;
  };
  // Measured run by run, each run in its records' style.
  for (int i = 0; i < n;) {
    // Characters are measured together as long as their style is equal. Size is ignored here,
    // because the canvas keeps its normal height and small text is narrowed afterwards.
    const TFontStyles style = styleAt(i);
    int j = i + 1;
    while (j < n && styleAt(j) == style)
      ++j;
    Canvas.Font()->SetStyle(style);
    const std::vector<int> run = Canvas.CharAdvances(Line.mid(i, j - i));
    for (int k = i; k < j; ++k)
      Advances[size_t(k)] = run[size_t(k - i)];
    i = j;
  }
  Canvas.Font()->SetStyle(saved);
  // A huge character spacing on a long line must not overflow: sums are
  // kept within what vlxRound gives for a device position.
  constexpr qint64 limit = 1'000'000'000;
  qint64 total = 0;
  for (int k = 0; k < n; ++k) {
    qint64 advance = qint64(Advances[size_t(k)]) + Spacing;
    const TvlxHTMLTag* tag = record(k);
    // The spacing shrinks along with the character: an advance of 12 with a spacing of 3 counts as
    // 15 / 1.5 = 10.
    if (tag && tag->Small) advance = vlxRound(Extended(advance) / 1.5);
    total = std::clamp(total + advance, -limit, limit);
    // Advances of 5, 7 and 6 are stored as 5, 12 and 18 when accumulated and as they are
    // otherwise; the result is 18 both ways.
    Advances[size_t(k)] = int(Accumulate ? total : std::clamp(advance, -limit, limit));
  }
  return int(total);
}

// ---- helpers ----------------------------------------------------------------------

void vlxSpreadIncrements(std::vector<int>& Values, int Low, int Count, int N)
{
  if (N == 0 || Count <= 0) return;
  const int sign = N < 0 ? -1 : 1;
  int units = std::abs(N);
  // Each place takes one unit at most and the surplus is lost, so callers with more units than
  // places first add an equal share everywhere.
  if (units > Count) units = Count;
  if (units == 1) {
    const int index = Low + std::max(Count / 2, 1) - 1;
    if (index >= 0 && index < int(Values.size())) Values[size_t(index)] += sign;
    return;
  }
  // Both halves are split the same way, the larger part going right, so neither gets more units
  // than places. Two units over four places go to the first and the third.
  const int half = Count / 2;
  vlxSpreadIncrements(Values, Low, half, sign * (units / 2));
  vlxSpreadIncrements(Values, Low + half, Count - half, sign * (units - units / 2));
}

namespace {
bool IsRussianVowel(QChar Upper)
{
  static const QString vowels = QStringLiteral("АЕЁИОУЫЭЮЯ");
  return vowels.contains(Upper);
}
}  // namespace

std::vector<int> vlxRussianSyllableBreaks(const QString& Word)
{
  static const QString consonants = QStringLiteral("БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ");
  std::vector<int> result;
  const int n = int(Word.size());
  // Two characters must stand on each side of a break, so shorter words have none.
  if (n <= 3) return result;
  auto vowel = [&](int k) { return IsRussianVowel(Word.at(k)); };
  auto consonant = [&](int k) { return consonants.contains(Word.at(k)); };
  // A vowel before p exists when the first vowel is below p, one from p on
  // when the last vowel is at p or after: one pass each, not one per p.
  int firstVowel = n, lastVowel = -1;
  for (int k = 0; k < n; ++k)
    if (vowel(k)) {
      firstVowel = std::min(firstVowel, k);
      lastVowel = k;
    }
  // p is the number of characters before the break, and the word must be in upper case. МОЛОКО
  // gives 2 and 4, that is МО-ЛО-КО.
  for (int p = 1; p <= n; ++p) {
    const int c = p - 1, next = p;  // 0-based indexes of the character and the next one
    bool candidate = false;
    if (consonant(c)) {
      candidate = p == n || (!vowel(next) && Word.at(next) != u'Ь' && Word.at(next) != u'Ъ');
    } else if (vowel(c)) {
      candidate = p == n || Word.at(next) != u'Й';
      // Keeps a break from standing before a doubled consonant, so that it falls between the two:
      // МАССА gives 3, not 2. The test on p also keeps next + 2 inside the word.
      if (candidate && p < n - 2 && consonant(next) && Word.at(next) == Word.at(next + 1) && vowel(next + 2))
        candidate = false;
    }
    if (candidate && p >= 2 && n - p >= 2 && firstVowel < p && lastVowel >= p) result.push_back(p);
  }
  return result;
}

QString vlxHyphenatePrefix(const QString& Line, int WordStart, int BreakPos)
{
  // WordStart and BreakPos are 1-based positions in Line.
  static const QString ends = QStringLiteral(" .,-;");
  // These characters fit on the line and the hyphen needs one of their places. With WordStart 1
  // and BreakPos 6, five fit, so the prefix has at most four letters.
  const int limit = BreakPos - WordStart;  // a break must stand before this many characters
  if (WordStart < 1 || limit <= 2) return QString();
  // A break needs a vowel before it: without one in the part before the
  // limit there is none, and a long run without vowels is not read on.
  bool vowelBefore = false;
  for (int k = WordStart; k <= BreakPos - 2 && k <= int(Line.size()) && !vowelBefore; ++k)
    vowelBefore = IsRussianVowel(Line.at(k - 1).toUpper());
  if (!vowelBefore) return QString();
  // The breaks below the limit depend on the word only up to two characters
  // past it and up to the first vowel after that, so the word is read no
  // further: a long word is not read again for every line it is cut into.
  int wordEnd = int(Line.size());  // 1-based position of the last character taken
  for (int k = std::max(BreakPos, 1); k <= int(Line.size()); ++k) {
    const QChar c = Line.at(k - 1);
    if (ends.contains(c)) {
      wordEnd = k - 1;
      break;
    }
    if (k - WordStart >= limit + 2 && IsRussianVowel(c.toUpper())) {
      wordEnd = k;
      break;
    }
  }
  if (wordEnd < WordStart) return QString();
  const QString word = Line.mid(WordStart - 1, wordEnd - WordStart + 1);
  const std::vector<int> breaks = vlxRussianSyllableBreaks(word.toUpper());
  // The breaks are in rising order, so reading from the end finds the longest prefix that leaves
  // room for the hyphen.
  for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
    if (*it < limit) return word.left(*it);
  return QString();
}

std::recursive_mutex& vlxTextLayoutLock()
{
  // Recursive, because a thread that already holds it through Lock may call vlxSharedDrawText,
  // which takes it again.
  static std::recursive_mutex lock;
  return lock;
}

namespace {
std::unique_ptr<TvlxDrawText>& SharedDrawText()
{
  static std::unique_ptr<TvlxDrawText> instance;
  return instance;
}
}  // namespace

TvlxDrawText& vlxSharedDrawText()
{
  // The guard covers only the creation. The reference outlives it, so the caller needs the lock
  // while using the object, and must not keep the reference past vlxFreeSharedDrawText.
  std::lock_guard<std::recursive_mutex> guard(vlxTextLayoutLock());
  std::unique_ptr<TvlxDrawText>& instance = SharedDrawText();
  if (!instance) instance = std::make_unique<TvlxDrawText>();
  return *instance;
}

void vlxFreeSharedDrawText()
{
  std::lock_guard<std::recursive_mutex> guard(vlxTextLayoutLock());
  SharedDrawText().reset();
}

// ---- TvlxDrawText -------------------------------------------------------------------

TvlxDrawText::TvlxDrawText() : FBMP(std::make_unique<TBitmap>()), FText(std::make_unique<TvlxWideStrings>())
{
  FBMP->SetSize(1, 1);
  TFont* font = FBMP->Canvas()->Font();
  font->SetName(QStringLiteral("Arial"));
  // Ten points at 600 to the inch are 83.3 units, so the height becomes -83; a negative height
  // measures the characters without the leading.
  font->SetHeight(-vlxRound(10 * 600.0 / 72));
  font->SetColor(clBlack);
}

TvlxDrawText::~TvlxDrawText() = default;

void TvlxDrawText::Lock()
{
  vlxTextLayoutLock().lock();
}

void TvlxDrawText::Unlock()
{
  vlxTextLayoutLock().unlock();
}

TCanvas* TvlxDrawText::Canvas() const
{
  return FBMP->Canvas();
}

int TvlxDrawText::LayoutFontHeight() const
{
  return std::abs(Canvas()->Font()->Height());
}

void TvlxDrawText::SetFont(TFont* Font)
{
  FFontSize = Font->Size();
  TFont* layout = Canvas()->Font();
  if (layout->Name() != Font->Name()) layout->SetName(Font->Name());
  // The layout font gets the height in layout units, while FFontSize keeps the points that the tag
  // records and device fonts start from. SetText reads both, so the font has to be set first.
  const int height = -vlxRound(FFontSize * double(FDefPPI) / 72);
  if (layout->Height() != height) layout->SetHeight(height);
  if (layout->Style() != Font->Style()) layout->SetStyle(Font->Style());
  if (layout->Charset() != Font->Charset()) layout->SetCharset(Font->Charset());
  if (layout->Color() != Font->Color()) layout->SetColor(Font->Color());
}

void TvlxDrawText::SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped,
                              bool Wysiwyg, int Rotation)
{
  FWordWrap = WordWrap;
  FHTMLTags.SetAllowTags(HTMLTags);
  FRTLReading = RTLReading;
  FWordBreak = WordBreak;
  FClipped = Clipped;
  FWysiwyg = Wysiwyg;
  // The sign may remain; SetText and AngleOf bring the angle into 0 to 359 themselves.
  FRotation = Rotation % 360;
}

void TvlxDrawText::SetGaps(Extended ParagraphGap, Extended CharSpacing, Extended LineSpacing)
{
  FParagraphGap = ParagraphGap;
  FCharSpacing = CharSpacing;
  FLineSpacing = LineSpacing;
}

void TvlxDrawText::SetDimensions(Extended ScaleX, Extended ScaleY, Extended PrintScale,
                                 const TRect& OriginalRect, const TRect& ScaledRect)
{
  FScaleX = ScaleX;
  FScaleY = ScaleY;
  FPrintScale = PrintScale;
  FOriginalRect = OriginalRect;
  FScaledRect = ScaledRect;
}

void TvlxDrawText::AddLine(const QString& Line)
{
  FText->AddTagged(Line, 0);
}

void TvlxDrawText::SetText(const TStrings& Text)
{
  FPlainText.resize(0);  // keeps its room for the next memo
  FText->Clear();
  FHTMLTags.Clear();
  if (Text.Count() == 0) return;
  TFont* layout = Canvas()->Font();
  FHTMLTags.SetDefaults(layout->Color(), FFontSize, layout->Style());
  const TFontStyles savedStyle = layout->Style();
  const int degrees = ((FRotation % 360) + 360) % 360;
  // In these ranges the lines are wrapped to the rectangle's height, otherwise to its width: 45
  // degrees uses the width, 90 the height.
  const bool sideways = (degrees >= 90 && degrees <= 179) || (degrees >= 270 && degrees <= 359);
  const int width = sideways ? FOriginalRect.Height() : FOriginalRect.Width();
  for (int k = 0; k < Text.Count(); ++k) {
    QString line = Text.Strings(k);
    if (line.isEmpty()) line = QStringLiteral(" ");
    // Kept with its tags and line ends, because the records' positions count both.
    FPlainText += line;
    FPlainText += kCrLf;
    const int before = FText->Count();
    WrapParagraph(line, vlxRound(width * kLayoutPerScreen), vlxRound(FCharSpacing * kLayoutPerScreen),
                  vlxRound((width - FParagraphGap) * kLayoutPerScreen));
    const int produced = FText->Count() - before;
    if (produced > 0) {
      FText->SetTag(before, 1);
      if (produced == 1)
        FText->SetTag(before, 3);
      else
        FText->SetTag(FText->Count() - 1, 2);
    }
  }
  layout->SetStyle(savedStyle);
}

void TvlxDrawText::WrapParagraph(QString Line, int FullWidth, int Spacing, int FirstWidth)
{
  FHTMLTags.NewLine();
  FHTMLTags.ExpandHTMLTags(Line);
  FHTMLTags.SetPosition(FHTMLTags.Position() + 2);
  const int linesBefore = FText->Count();
  auto finish = [&] {
    // Exactly one record list per laid-out line.
    while (FHTMLTags.Count() > FText->Count())
      FHTMLTags.DeleteFrom(FText->Count());
    (void)linesBefore;
  };
  const int len = int(Line.size());
  if (!FWordWrap || len < 2) {
    AddLine(Line);
    finish();
    return;
  }
  std::vector<int>& P = FLayoutArray;
  const int total = FHTMLTags.MeasureLine(P, Line, true, Spacing, FHTMLTags.Count() - 1, *Canvas());
  if (total < FirstWidth) {
    AddLine(Line);
    finish();
    return;
  }
  // Each entry is the right edge of a character measured from the paragraph's start; subtracting
  // offset gives its edge within the current line.
  const std::vector<int> pos(P.begin(), P.begin() + len);                          // P(i) = pos[i - 1]
  auto mid = [&](int from, int to) { return Line.mid(from - 1, to - from + 1); };  // 1-based, inclusive
  // While lastBlank equals start, the line has no place to break at yet. The first limit is
  // narrower by the paragraph gap.
  int start = 1, lastBlank = 1, offset = 0, limit = FirstWidth;
  for (int i = 1; i <= len; ++i) {
    if (Line.at(i - 1) == u' ') {
      const TvlxHTMLTags* tags = FHTMLTags.Last();
      // The last list always holds the current line's records from index 0, since SplitLine moves
      // the remainder into a new one.
      const int k = i - start;
      const bool noWrap = FHTMLTags.AllowTags() && tags && k < tags->Count() && tags->GetItem(k)->DontWRAP;
      if (!noWrap) lastBlank = i;
    }
    if (pos[size_t(i - 1)] - offset <= limit) continue;
    if (lastBlank == start) {
      if (i == start) {
        // Even one character is wider than the limit. It is placed alone, which keeps the loop
        // moving forward.
        AddLine(mid(start, start));
        FHTMLTags.SplitLine(1, false);
      } else {
        const QString prefix = FWordBreak ? vlxHyphenatePrefix(Line, start, i) : QString();
        if (!prefix.isEmpty()) {
          AddLine(prefix + u'-');
          FHTMLTags.SplitLine(int(prefix.size()), true);
          // From here on lastBlank means the last character used up, blank or not, so the common
          // steps below serve all the cases.
          lastBlank = start + int(prefix.size()) - 1;
        } else {
          AddLine(mid(start, i - 1));
          FHTMLTags.SplitLine(i - start, false);
          lastBlank = i - 1;
        }
      }
    } else {
      const QString prefix = FWordBreak ? vlxHyphenatePrefix(Line, lastBlank + 1, i) : QString();
      if (!prefix.isEmpty()) {
        AddLine(mid(start, lastBlank) + prefix + u'-');
        // Counts the characters taken from Line without the hyphen, for which SplitLine adds the
        // record.
        const int count = int(prefix.size()) + lastBlank - start + 1;
        FHTMLTags.SplitLine(count, true);
        lastBlank = start + count - 1;
      } else {
        AddLine(mid(start, lastBlank - 1));
        // The blank leaves the text, but its record stays on the old line, so the next list begins
        // with the next line's first character.
        FHTMLTags.SplitLine(lastBlank - start + 1, false);
      }
    }
    // Characters behind the break are tested again against the new line. With widths of 10 and a
    // limit of 50, "AAA BBB" overflows at the sixth character, gives "AAA", and goes on at the
    // fifth with an offset of 40.
    offset = pos[size_t(lastBlank - 1)];
    start = lastBlank + 1;
    i = lastBlank;
    lastBlank = start;
    limit = FullWidth;
  }
  if (start <= len) AddLine(mid(start, len));
  finish();
}

void TvlxDrawText::SetParaBreaks(bool FirstParaBreak, bool LastParaBreak)
{
  if (FText->Count() == 0) return;
  // For text that continues from or into another piece: without bit 1 the first line gets no
  // indent, and without bit 2 the last one is justified like a middle line.
  if (FirstParaBreak) FText->SetTag(0, FText->Tag(0) & ~1u);
  if (LastParaBreak) FText->SetTag(FText->Count() - 1, FText->Tag(FText->Count() - 1) & ~2u);
}

Extended TvlxDrawText::TextHeight() const
{
  return LayoutFontHeight() / kLayoutPerScreen;
}

Extended TvlxDrawText::LineHeight() const
{
  return TextHeight() + FLineSpacing;
}

Extended TvlxDrawText::CalcHeight() const
{
  const int n = FText->Count();
  if (n == 0) return 0;
  Extended result = n * (TextHeight() + FLineSpacing);
  // Spacing is counted after the last line as well; when negative it would cut that line short, so
  // it is given back once. Three lines of 13 with -2 need 33 + 2 = 35.
  if (FLineSpacing < 0) result -= FLineSpacing;
  return result;
}

Extended TvlxDrawText::CalcWidth()
{
  const int n = FText->Count();
  if (n == 0) return 0;
  int widest = 0;
  for (int k = 0; k < n; ++k) {
    const QString line = FText->Strings(k);
    int width = FHTMLTags.MeasureLine(FTempArray, line, false, 0, k, *Canvas());
    // Rounded once for the whole line, not per character: 16 characters with a spacing of 0.1 add
    // 10 units, where rounding each would add 16.
    width += vlxRound(line.size() * FCharSpacing * kLayoutPerScreen);
    if (FText->Tag(k) & 1) width += vlxRound(FParagraphGap * kLayoutPerScreen);
    widest = std::max(widest, width);
  }
  return widest / kLayoutPerScreen;
}

Extended TvlxDrawText::UnusedSpace() const
{
  const Extended available = FOriginalRect.Height() + 1;
  const Extended line = TextHeight() + FLineSpacing;
  if (line <= 0) return 0;
  const qint64 k = qint64(std::trunc(available / line));
  if (k == 0) return 0;
  const Extended rest = available - k * line;
  // Zero is reserved for "no line fits", so an exact fit returns a tiny value instead. With lines
  // of 13, a height of 39 leaves 40 - 39 = 1, and a height of 38 gives 0.0001.
  return rest == 0 ? 0.0001 : rest;
}

QString TvlxDrawText::GetOutBoundsText(bool& ParaBreak)
{
  ParaBreak = false;
  const Extended line = TextHeight() + FLineSpacing;
  // Uses the same extra pixel as UnusedSpace, so both agree on how many lines fit.
  qint64 k = line > 0 ? qint64(std::trunc((FOriginalRect.Height() + 1) / line)) : 0;
  if (k < 0) k = 0;
  if (k > FText->Count()) k = FText->Count();
  if (k >= FHTMLTags.Count() || k >= FText->Count()) return QString();
  const int cut = int(k);
  TvlxHTMLTags* tags = FHTMLTags.GetItem(cut);
  if (tags->Count() == 0) return QString();
  // A copy, because DeleteFrom below destroys the list it comes from.
  const TvlxHTMLTag at = *tags->GetItem(0);
  // True when the last line that stays does not end its paragraph, so the returned text continues
  // in the middle of one.
  ParaBreak = cut > 0 && (FText->Tag(cut - 1) & 2) == 0;
  QString result = FPlainText.mid(at.Position - 1);
  if (ParaBreak && result.startsWith(u' ')) result.remove(0, 1);
  FPlainText.truncate(std::max(0, at.Position - 1));
  // Lines and record lists are cut at the same index to keep them paired.
  while (FText->Count() > cut)
    FText->Delete(FText->Count() - 1);
  FHTMLTags.DeleteFrom(cut);
  if (FWordBreak && cut > 0 && FText->Strings(cut - 1).endsWith(u'-')) FPlainText += u'-';
  if (FHTMLTags.AllowTags()) {
    // Tags opened before the cut are not in the returned text, so the colour, underline, italic
    // and bold in force there are written in front again, in the form TryTag reads.
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(GetRValue(at.Color), 2, 16, QLatin1Char('0'))
                            .arg(GetGValue(at.Color), 2, 16, QLatin1Char('0'))
                            .arg(GetBValue(at.Color), 2, 16, QLatin1Char('0'))
                            .toUpper();
    QString prefix = QStringLiteral("<font color=\"#") + hex + QStringLiteral("\">");
    if (at.Style.Contains(fsUnderline)) prefix += QStringLiteral("<u>");
    if (at.Style.Contains(fsItalic)) prefix += QStringLiteral("<i>");
    if (at.Style.Contains(fsBold)) prefix += QStringLiteral("<b>");
    result = prefix + result;
  }
  return result;
}

QString TvlxDrawText::WrappedText() const
{
  QString result;
  for (int k = 0; k < FText->Count(); ++k)
    result += FText->Strings(k) + kCrLf;
  return result;
}

QString TvlxDrawText::DeleteTags(const QString& Text)
{
  // A parser of its own leaves the records of the laid-out text alone. As in the layout, text that
  // consists of tags only comes back as one blank.
  TvlxHTMLTagsList parser;
  parser.SetAllowTags(FHTMLTags.AllowTags());
  parser.SetDefaults(Canvas()->Font()->Color(), FFontSize, Canvas()->Font()->Style());
  QString s = Text;
  parser.ExpandHTMLTags(s);
  return s;
}

int TvlxDrawText::DeviceFontHeight(TCanvas* C, int Size) const
{
  // At 600 dots to the inch and a print scale of 1, 12 points give -100; on a screen at scale 1
  // they give -16.
  if (C->IsPrinter()) return -vlxRound(C->PixelsPerInchY() * double(Size) * FPrintScale / 72);
  return -vlxRound(Size * FScaleY * 96 / 72);
}

void TvlxDrawText::ApplyDeviceFont(TCanvas* C, const TvlxHTMLTag* Tag, bool WithRecord)
{
  TFont* font = C->Font();
  if (!WithRecord || !Tag) return;
  font->SetStyle(Tag->Style);
  font->SetColor(Tag->Color);
  font->SetHeight(DeviceFontHeight(C, Tag->Size));
}

void TvlxDrawText::DrawText(TCanvas* C, TvlxHAlign HAlign, TvlxVAlign VAlign)
{
  const int n = FText->Count();
  if (!C || n == 0 || FHTMLTags.Count() == 0) return;
  TFont saved;
  saved.Assign(C->Font());
  TFont* font = C->Font();
  font->Assign(Canvas()->Font());
  // The assigned font has its height in layout units, so it must be replaced by one for this
  // device.
  font->SetHeight(DeviceFontHeight(C, FFontSize));
  const TAngle a = AngleOf(FRotation);
  font->SetOrientation(a.Degrees * 10);

  // Block height and the rounding difference to spread over the gaps.
  const int dpiY = C->PixelsPerInchY() > 0 ? C->PixelsPerInchY() : 96;
  const int h = std::abs(font->Height());
  const double L = LayoutFontHeight();
  int H;
  if (C->IsPrinter()) {
    const double d = double(FDefPPI) / dpiY / FPrintScale;
    H = vlxRound(n * (FLineSpacing * FScaleY * d + L) / d);
  } else {
    const double d = kLayoutPerScreen;
    H = vlxRound(n * (FLineSpacing * d + L) / d * FScaleY);
  }
  const int spacingY = vlxRound(FLineSpacing * FScaleY);
  // Whole-pixel line heights drift from the layout's height. Ten lines of 83 units without spacing
  // should take 133 pixels at scale 1, but ten lines of 13 take 130, so 3 are left to spread.
  int E = H - n * (h + spacingY);
  if (!FWysiwyg) E = 0;

  // Start point, line length and block extent by angle.
  const int L0 = FScaledRect.Left, T0 = FScaledRect.Top, R0 = FScaledRect.Right, B0 = FScaledRect.Bottom;
  const int r = a.Degrees;
  const double s = std::abs(a.Sin), c = std::abs(a.Cos);
  int x = L0, y = T0, W = R0 - L0, M = B0 - T0;
  // Solves W * c + H * s = rectangle width, so that the turned block of lines fits between the
  // left and right edges. Right angles do not come here.
  auto slantedWidth = [&] { return c != 0 ? vlxRound((R0 - L0 - s * H) / c) : 0; };
  if (r == 0) {
  } else if (r < 90) {
    x = L0;
    W = slantedWidth();
    // Slanted lines rise to the right, so the start is lowered until their far end meets the top
    // edge.
    y = T0 + vlxRound(s * W);
    M = H + B0 - y - vlxRound(c * H);
  } else if (r == 90) {
    x = L0, y = B0, W = B0 - T0, M = R0 - L0;
  } else if (r < 180) {
    y = B0;
    W = slantedWidth();
    x = L0 + vlxRound(c * W);
    M = H + B0 - T0 - vlxRound(c * H + s * W);
  } else if (r == 180) {
    x = R0, y = B0, W = R0 - L0, M = B0 - T0;
  } else if (r < 270) {
    x = R0;
    W = slantedWidth();
    y = B0 - vlxRound(s * W);
    M = H + y - T0 - vlxRound(c * H);
  } else if (r == 270) {
    x = R0, y = T0, W = B0 - T0, M = R0 - L0;
  } else {
    y = T0;
    W = slantedWidth();
    x = L0 + vlxRound(s * H);
    M = H + B0 - T0 - vlxRound(s * W + c * H);
  }
  // u and v give the direction in which free space moves the block. At right angles that is across
  // the lines, for example to the right at 90 degrees; at slanted ones it is straight down, or up
  // between 90 and 270.
  double u = 1, v = 0;
  if (r % 90 == 0)
    u = a.Cos, v = a.Sin;
  else if (r > 90 && r < 270)
    u = -1;
  // The room left beside the block; for slanted text M was computed so that H cancels out here.
  const int D = M - H;
  if (VAlign == vaBottom) {
    y += vlxRound(u * D);
    x += vlxRound(v * D);
  } else if (VAlign == vaCenter) {
    y += vlxRound(u * D / 2);
    x += vlxRound(v * D / 2);
  }

  // Line steps with the difference spread over the gaps.
  std::vector<int> steps(size_t(std::max(n - 1, 0)), spacingY + h);
  if (n > 1 && E != 0) {
    const int gaps = n - 1;
    if (std::abs(E) < n) {
      vlxSpreadIncrements(steps, 0, gaps, E);
    } else {
      // With ten lines and 20 pixels to spread, each of the nine gaps takes 2 and the remaining 2
      // are scattered.
      const int each = std::abs(E) / gaps, rest = std::abs(E) % gaps, sign = E < 0 ? -1 : 1;
      for (int& step : steps)
        step += sign * each;
      vlxSpreadIncrements(steps, 0, gaps, sign * rest);
    }
  }

  for (int i = 0; i < n; ++i) {
    const uint32_t mark = FText->Tag(i);
    const int indent =
        (mark & 1) && (HAlign == haLeft || HAlign == haBlock) ? vlxRound(FParagraphGap * FScaleX) : 0;
    TvlxHAlign align = HAlign;
    // The last line of a paragraph is not stretched but goes to the side where reading starts.
    if ((mark & 2) && HAlign == haBlock) align = FRTLReading ? haRight : haLeft;
    // The indent runs along the baseline.
    OutputLine(C, i, align, W - indent, y - vlxRound(indent * a.Sin), x + vlxRound(indent * a.Cos));
    if (i < n - 1) {
      y += vlxRound(steps[size_t(i)] * a.Cos);
      x += vlxRound(steps[size_t(i)] * a.Sin);
    }
  }
  font->Assign(&saved);
}

void TvlxDrawText::OutputLine(TCanvas* C, int LineIndex, TvlxHAlign Align, int Width, int Y, int X)
{
  const QString line = FText->Strings(LineIndex);
  if (line.isEmpty()) return;
  const int count = int(line.size());
  const TAngle a = AngleOf(FRotation);
  TFont* font = C->Font();
  const TFontStyles baseStyle = font->Style();
  const int baseHeight = font->Height();
  const TColor baseColor = font->Color();

  const int spacing6 = vlxRound(FCharSpacing * kLayoutPerScreen);
  const int spacingD = vlxRound(FCharSpacing * FScaleX);
  const int m = FHTMLTags.MeasureLine(FLayoutArray, line, false, spacing6, LineIndex, *Canvas());
  const int t = FHTMLTags.MeasureLine(FTempArray, line, false, spacingD, LineIndex, *C);
  // FTempArray may be longer than the line, so only its own entries are copied; the corrections
  // below change the copy.
  std::vector<int> advances(FTempArray.begin(), FTempArray.begin() + count);

  const int dpiX = C->PixelsPerInchX() > 0 ? C->PixelsPerInchX() : 96;
  int g;
  if (!FWysiwyg)
    g = t - spacingD;
  else if (C->IsPrinter())
    g = vlxRound((m - spacing6) * FPrintScale * dpiX / double(FDefPPI));
  else
    g = vlxRound((m - spacing6) / kLayoutPerScreen * FScaleX);
  // What the device's advances must gain or lose to match the layout. A line of 600 units is 96
  // pixels at scale 1; if the device measures 93, K is 3. Without WYSIWYG it is 0.
  int K = g + spacingD - t;
  // The free space that right and centred alignment move the line by, along its baseline.
  const int F = Width - g;

  int x = X, y = Y;
  bool justified = false;
  int blanks = 0;
  switch (Align) {
    case haRight:
      x += vlxRound((F + 1) * a.Cos) - 1;
      y -= vlxRound((F + 1) * a.Sin);
      if ((baseStyle.Contains(fsBold) || baseStyle.Contains(fsItalic)) && a.Degrees == 0) x -= 1;
      break;
    case haCenter:
      x += vlxRound(F / 2.0 * a.Cos);
      y -= vlxRound(F / 2.0 * a.Sin);
      break;
    case haBlock:
      for (QChar ch : line)
        if (IsBlank(ch)) ++blanks;
      if (blanks > 0) {
        // Replaces the layout's width by the full line width as the target. A line without blanks
        // keeps its K and stays at the left.
        K = std::abs(Width) + spacingD - t;
        justified = true;
      }
      break;
    case haLeft:
      break;
  }

  const int sign = K < 0 ? -1 : 1, units = std::abs(K);
  if (justified) {
    int seen = 0;
    for (int k = 0; k < count; ++k)
      if (IsBlank(line.at(k))) {
        // Ten pixels over three blanks give 4, 3 and 3: the remainder goes to the first ones.
        advances[size_t(k)] += sign * (units / blanks + (seen < units % blanks ? 1 : 0));
        ++seen;
      }
  } else if (units > 0) {
    if (units < count) {
      vlxSpreadIncrements(advances, 0, count, K);
    } else {
      for (int& advance : advances)
        advance += sign * (units / count);
      vlxSpreadIncrements(advances, 0, count, sign * (units % count));
    }
  }

  // Relies on the line having a record list, which WrapParagraph and the paired cutting provide.
  const TvlxHTMLTags* tags = FHTMLTags.GetItem(LineIndex);
  auto tagAt = [&](int k) -> const TvlxHTMLTag* { return k < tags->Count() ? tags->GetItem(k) : nullptr; };
  auto sameRun = [&](const TvlxHTMLTag* p, const TvlxHTMLTag* q) {
    // Two characters without records belong to the same run, one with and one without do not.
    if (!p || !q) return p == q;
    return p->Style == q->Style && p->Color == q->Color && p->Size == q->Size && p->AddY == q->AddY;
  };
  const TRect* clip = FClipped ? &FScaledRect : nullptr;
  // One run of characters of one style (logical indexes), each at its own
  // size and colour; the pen moves on by the run's advances.
  auto output = [&](const std::vector<int>& Indexes, bool Rtl, bool Shaped) {
    const TvlxHTMLTag* tag = tagAt(Indexes.front());
    if (tag)
      ApplyDeviceFont(C, tag, true);
    else {
      // An earlier run may have changed the font, so a run without a record sets the line's own
      // look again.
      font->SetStyle(baseStyle);
      font->SetHeight(baseHeight);
      font->SetColor(baseColor);
    }
    // A subscript of size 8 at scale 1 lies 8 pixels lower; on turned text the shift is at right
    // angles to the baseline.
    const int addY = tag ? vlxRound(tag->AddY * tag->Size * FScaleY) : 0;
    std::vector<int> run;
    QString text;
    for (int k : Indexes) {
      run.push_back(advances[size_t(k)]);
      text += line.at(k);
    }
    const int px = x + vlxRound(addY * a.Sin), py = y + vlxRound(addY * a.Cos);
    if (Shaped)
      C->TextOutRun(px, py, text, Rtl, FWysiwyg ? run : std::vector<int>{}, clip, false);
    else
      C->TextOutAdvances(px, py, text, FWysiwyg ? run : std::vector<int>{}, clip, false);
    int w = 0;
    for (int advance : run)
      w += advance;
    if (a.Degrees != 0) {
      x += vlxRound(w * a.Cos);
      // Device y grows downwards, so a rising baseline lowers it.
      y -= vlxRound(w * a.Sin);
    } else {
      x += w;
    }
  };

  // Both rounded spacings must be 0, so a tiny spacing such as 0.05 can still give shaped text.
  if (spacing6 == 0 && spacingD == 0) {
    // Shaped text: the direction runs in visual order; within each, the
    // runs of one style in logical order, visited from the right in a
    // right-to-left run.
    for (const TvlxBidiRun& bidi : vlxBidiRuns(line, FRTLReading)) {
      std::vector<std::vector<int>> pieces;
      for (int k = bidi.Start; k < bidi.Start + bidi.Length; ++k) {
        if (pieces.empty() || !sameRun(tagAt(pieces.back().back()), tagAt(k))) pieces.emplace_back();
        pieces.back().push_back(k);
      }
      if (bidi.Rtl) std::reverse(pieces.begin(), pieces.end());
      for (const std::vector<int>& piece : pieces)
        output(piece, bidi.Rtl, true);
    }
  } else {
    // A character spacing draws glyph by glyph: the characters in visual
    // order, runs of one style each.
    const std::vector<int> order = vlxVisualOrder(line, FRTLReading);
    for (int i = 0; i < count;) {
      std::vector<int> piece{order[size_t(i)]};
      int j = i + 1;
      while (j < count && sameRun(tagAt(order[size_t(i)]), tagAt(order[size_t(j)])))
        piece.push_back(order[size_t(j++)]);
      // The indexes are already in visual order, so the run is passed as left to right.
      output(piece, false, false);
      i = j;
    }
  }
  // The next line reads its base look from this font; a subscript at the end of this one would
  // otherwise carry over.
  font->SetStyle(baseStyle);
  font->SetHeight(baseHeight);
  font->SetColor(baseColor);
}

}  // namespace velmora
