/*
 * Translates between RTF's list and line-spacing words and the control's own TRxListSpec and
 * TRxLineSpacing values, in both directions. For reading, TRxRtfLists::Read fills one map from
 * list id to levels and one from \ls number to list id, and Spec follows the two for a paragraph.
 * For writing, Add enters one-level lists and hands out their numbers, and Tables turns the stored
 * lists into RTF, so it has to come after the last Add. Old-style \pn groups carry their numbering
 * themselves and go through vlxRxRtfNumberingOf without touching the maps.
 */
#include "objects/rich/RxRichLists.h"

#include <QString>
#include <algorithm>

#include "core/vlxGML.h"

namespace velmora {

namespace {

// A list has at most nine levels.
constexpr int kRxListLevels = 9;

QByteArray RxNumber(int Value)
{
  return QByteArray::number(Value);
}

// The result is empty for a null Node too, because dynamic_cast passes null through; callers can
// compare the word without checking first.
QByteArray RxWordOf(const TGmlRtfNode* Node)
{
  const auto* c = dynamic_cast<const TGmlRtfControl*>(Node);
  return c ? c->Header() : QByteArray();
}

// The control word that opens a group, past a "\*".
const TGmlRtfControl* RxOpeningWord(const TGmlRtfNode& Group)
{
  const TGmlRtfNode* first = Group.Node(0);
  if (const auto* star = dynamic_cast<const TGmlRtfSymbol*>(first); star && star->Symbol == '*')
    first = Group.Node(1);
  return dynamic_cast<const TGmlRtfControl*>(first);
}

// The characters of a group: text bytes as Latin-1, "\'hh" as the
// character hh (so the level placeholders \'00 to \'08 stay apart from
// text), "\uN" as its character with the fallback character after it
// dropped.
QString RxGroupText(const TGmlRtfNode& Group)
{
  QString out;
  bool skip = false;
  for (int i = 0; i < Group.NodesCount(); ++i) {
    const TGmlRtfNode* node = Group.Node(i);
    if (const auto* text = dynamic_cast<const TGmlRtfText*>(node)) {
      QString chars = QString::fromLatin1(text->Body());
      // Line ends in RTF source are not text. They go before the fallback is dropped, so that a
      // line end in front of the fallback is not taken for it.
      chars.remove(u'\r');
      chars.remove(u'\n');
      if (skip && !chars.isEmpty()) chars.remove(0, 1);
      out += chars;
      skip = false;
    } else if (const auto* hex = dynamic_cast<const TGmlRtfNumber*>(node)) {
      if (!skip) out += QChar(hex->FValue);
      skip = false;
    } else if (const auto* c = dynamic_cast<const TGmlRtfControl*>(node);
               c && c->Header() == "u" && c->HasValue()) {
      out += QChar(char16_t(c->Value() & 0xFFFF));
      skip = true;
    }
  }
  return out;
}

TRxNumberingStyle RxStyleOf(const QString& Before, const QString& After)
{
  // What follows the number decides first: "(" counts just together with ")", so "(1" is nsSimple,
  // and other text after the number, such as "-", becomes nsPeriod.
  if (After == u")") return Before == u"(" ? nsEnclosed : nsParenthesis;
  if (After.isEmpty()) return nsSimple;
  return nsPeriod;
}

// The kind of a list level's number format (\levelnfc).
TRxNumbering RxKindOfFormat(int Format)
{
  switch (Format) {
    case 1:
      return nsUpCaseRoman;
    case 2:
      return nsLoCaseRoman;
    case 3:
      return nsUpCaseLetter;
    case 4:
      return nsLoCaseLetter;
    case 23:
      return nsBullet;
    case 255:
      return nsNone;
    // Formats without a kind of their own count as plain numbers, so the paragraph stays in a
    // numbered list.
    default:
      return nsArabicNumbers;
  }
}

// The \levelnfc of a kind.
int RxFormatOfKind(TRxNumbering Kind)
{
  switch (Kind) {
    case nsUpCaseRoman:
      return 1;
    case nsLoCaseRoman:
      return 2;
    case nsUpCaseLetter:
      return 3;
    case nsLoCaseLetter:
      return 4;
    case nsBullet:
      return 23;
    default:
      return 0;
  }
}

// One \listlevel group: its kind and the punctuation of its \leveltext
// (a length character, then text with the placeholders of the levels'
// numbers, then ";").
TRxListSpec RxLevelSpec(const TGmlRtfNode& Level)
{
  TRxListSpec spec;
  // A level without \levelnfc is still a numbered one.
  spec.Kind = nsArabicNumbers;
  for (int i = 0; i < Level.NodesCount(); ++i) {
    const TGmlRtfNode* node = Level.Node(i);
    if (const auto* c = dynamic_cast<const TGmlRtfControl*>(node)) {
      if ((c->Header() == "levelnfc" || c->Header() == "levelnfcn") && c->HasValue())
        spec.Kind = RxKindOfFormat(c->Value());
      if (c->Header() == "levelspace" && c->HasValue()) spec.TabTwips = std::clamp(c->Value(), 0, 31680);
      continue;
    }
    if (!dynamic_cast<const TGmlRtfGroup*>(node) || RxOpeningWord(*node) == nullptr ||
        RxOpeningWord(*node)->Header() != "leveltext")
      continue;
    QString text = RxGroupText(*node);
    // The length has to go before the search below, which would take a small one for a
    // placeholder. From \'03(\'00); remain "(", placeholder 0 and ")", which gives nsEnclosed.
    if (!text.isEmpty()) text.remove(0, 1);  // the length
    if (text.endsWith(u';')) text.chop(1);
    qsizetype first = -1, last = -1;
    // Punctuation is taken from outside the outermost placeholders. For \'00.\'01) first is 0 and
    // last is 2, so the inner "." is passed over and ")" gives nsParenthesis.
    for (qsizetype k = 0; k < text.size(); ++k)
      if (text[k].unicode() < kRxListLevels) {
        if (first < 0) first = k;
        last = k;
      }
    if (first >= 0 && spec.Kind != nsBullet)
      spec.Style = RxStyleOf(text.left(first).trimmed(), text.mid(last + 1).trimmed());
  }
  return spec;
}

}  // namespace

QByteArray vlxRxRtfLineSpacing(const TRxLineSpacing& Spacing)
{
  // An empty result means that no spacing word is written, which leaves the paragraph at RTF's
  // default; rules that need a Value give it for 0 and below as well.
  switch (Spacing.Rule) {
    case lsOneAndHalf:
      return "\\sl360\\slmult1";
    case lsDouble:
      return "\\sl480\\slmult1";
    case lsSpecifiedOrMore:
      return Spacing.Value > 0 ? "\\sl" + RxNumber(Spacing.Value) + "\\slmult0" : QByteArray();
    // The sign of \sl carries the rule when \slmult is 0: positive is a minimum height, negative
    // an exact one.
    case lsSpecified:
      return Spacing.Value > 0 ? "\\sl-" + RxNumber(Spacing.Value) + "\\slmult0" : QByteArray();
    case lsMultiple:
      // 240 per line; the value counts twentieths of one.
      return Spacing.Value > 0 ? "\\sl" + RxNumber(Spacing.Value * 12) + "\\slmult1" : QByteArray();
    default:
      return QByteArray();
  }
}

TRxLineSpacing vlxRxRtfLineSpacingOf(int Sl, bool Multiple)
{
  // The clamp comes first so that negating Sl below cannot overflow.
  Sl = std::clamp(Sl, -31680, 31680);
  if (Sl == 0) return TRxLineSpacing{};
  if (!Multiple) return Sl > 0 ? TRxLineSpacing{lsSpecifiedOrMore, Sl} : TRxLineSpacing{lsSpecified, -Sl};
  // Equal heights come back under the named rule: lsMultiple with 30 is written as \sl360 and read
  // as lsOneAndHalf.
  switch (Sl) {
    case 240:
      return TRxLineSpacing{};
    case 360:
      return TRxLineSpacing{lsOneAndHalf, 0};
    case 480:
      return TRxLineSpacing{lsDouble, 0};
    default:
      // Adding 6 rounds to the nearest twentieth: 275 gives 281 / 12 = 23. The lower bound of 1
      // keeps a tiny height from becoming 0, for which vlxRxRtfLineSpacing writes nothing.
      return Sl > 0 ? TRxLineSpacing{lsMultiple, std::max(1, (Sl + 6) / 12)} : TRxLineSpacing{};
  }
}

QByteArray vlxRxRtfListText(const QByteArray& NumberText, int Font)
{
  // NumberText goes in as it is, so it must already be valid RTF. The space ends the \f word and
  // is not part of the text.
  return "{\\listtext\\f" + RxNumber(Font) + ' ' + NumberText + "\\tab}";
}

TRxListSpec vlxRxRtfNumberingOf(const TGmlRtfNode& Group)
{
  TRxListSpec spec;
  // Set by a word that makes the paragraph a list item. A group that has just kind words or
  // punctuation yields the default spec at the end.
  bool level = false;
  QString before, after;
  for (int i = 0; i < Group.NodesCount(); ++i) {
    const TGmlRtfNode* node = Group.Node(i);
    if (dynamic_cast<const TGmlRtfGroup*>(node)) {
      const QByteArray word = RxWordOf(node->Node(0));
      if (word == "pntxtb") before = RxGroupText(*node).trimmed();
      if (word == "pntxta") after = RxGroupText(*node).trimmed();
      continue;
    }
    const auto* c = dynamic_cast<const TGmlRtfControl*>(node);
    if (!c) continue;
    const QByteArray word = c->Header();
    if (word == "pnlvlblt") {
      // A bullet wins over the number kinds in either order: it replaces an earlier kind, and the
      // later kind words test for it.
      spec.Kind = nsBullet;
      level = true;
    } else if (word == "pnlvlbody" ||
               (word == "pnlvl" && c->HasValue() && c->Value() >= 1 && c->Value() <= kRxListLevels)) {
      // A kind word that came earlier in the group is kept; numbers are the fallback.
      if (spec.Kind == nsNone) spec.Kind = nsArabicNumbers;
      level = true;
    } else if (word == "pnlvlcont") {
      // \pnlvlcont marks a paragraph that continues an item without a number of its own.
      return TRxListSpec();
    } else if (word == "pnucrm" && spec.Kind != nsBullet) {
      spec.Kind = nsUpCaseRoman;
    } else if (word == "pnlcrm" && spec.Kind != nsBullet) {
      spec.Kind = nsLoCaseRoman;
    } else if (word == "pnucltr" && spec.Kind != nsBullet) {
      spec.Kind = nsUpCaseLetter;
    } else if (word == "pnlcltr" && spec.Kind != nsBullet) {
      spec.Kind = nsLoCaseLetter;
    } else if ((word == "pndec" || word == "pncard" || word == "pnord" || word == "pnordt") &&
               spec.Kind != nsBullet) {
      spec.Kind = nsArabicNumbers;
    } else if (word == "pnsp" && c->HasValue()) {
      spec.TabTwips = std::clamp(c->Value(), 0, 31680);
    }
  }
  if (!level) return TRxListSpec();
  // A bullet has no punctuation.
  if (spec.Kind != nsBullet) spec.Style = RxStyleOf(before, after);
  return spec;
}

void TRxRtfLists::Read(const TGmlRtfNode* ListTable, const TGmlRtfNode* OverrideTable)
{
  // Either table may be null and is then skipped. Entries add to what the maps hold, and a
  // repeated id replaces the earlier list.
  for (int i = 0; ListTable && i < ListTable->NodesCount(); ++i) {
    const TGmlRtfNode* list = ListTable->Node(i);
    if (!dynamic_cast<const TGmlRtfGroup*>(list) || RxWordOf(list->Node(0)) != "list") continue;
    int id = 0;
    std::vector<TRxListSpec> levels;
    for (int k = 0; k < list->NodesCount(); ++k) {
      const TGmlRtfNode* node = list->Node(k);
      if (const auto* c = dynamic_cast<const TGmlRtfControl*>(node);
          c && c->Header() == "listid" && c->HasValue())
        id = c->Value();
      else if (dynamic_cast<const TGmlRtfGroup*>(node) && RxWordOf(node->Node(0)) == "listlevel" &&
               levels.size() < size_t(kRxListLevels))
        levels.push_back(RxLevelSpec(*node));
    }
    // A list without levels is not stored; Tables and Spec rely on this when they take a level
    // without checking.
    if (!levels.empty()) FLists[id] = std::move(levels);
  }
  for (int i = 0; OverrideTable && i < OverrideTable->NodesCount(); ++i) {
    const TGmlRtfNode* entry = OverrideTable->Node(i);
    if (!dynamic_cast<const TGmlRtfGroup*>(entry) || RxWordOf(entry->Node(0)) != "listoverride") continue;
    int id = 0, ls = 0;
    for (int k = 0; k < entry->NodesCount(); ++k)
      if (const auto* c = dynamic_cast<const TGmlRtfControl*>(entry->Node(k)); c && c->HasValue()) {
        if (c->Header() == "listid") id = c->Value();
        if (c->Header() == "ls") ls = c->Value();
      }
    // \ls0 means no list, so it gets no entry, and Spec gives the default for it.
    if (ls != 0) FOverrides[ls] = id;
  }
}

int TRxRtfLists::Add(const TRxListSpec& Spec)
{
  // When lists come from Add alone, the ids run 1, 2, 3. One number serves as both \listid and
  // \ls, and Tables writes it as both.
  const int id = int(FLists.size()) + 1;
  FLists[id] = {Spec};
  FOverrides[id] = id;
  return id;
}

QByteArray TRxRtfLists::Tables() const
{
  if (FLists.empty()) return QByteArray();
  QByteArray lists = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
  for (const auto& [id, levels] : FLists) {
    // \listsimple declares a one-level list, so the first level is the one written.
    const TRxListSpec& spec = levels.front();
    const QByteArray format = RxNumber(RxFormatOfKind(spec.Kind));
    QByteArray text, numbers;
    if (spec.Kind == nsBullet) {
      text = "\\'01\\u8226 ?";
    } else {
      const QByteArray before = spec.Style == nsEnclosed ? "(" : "";
      const QByteArray after = spec.Style == nsPeriod ? "." : spec.Style == nsSimple ? "" : ")";
      // The length counts characters of the finished text, with the placeholder as one. nsEnclosed
      // gives \'03(\'00) and, as the placeholder's place, \'02; nsPeriod gives \'02\'00. and \'01.
      text = "\\'" + QByteArray::number(before.size() + after.size() + 1, 16).rightJustified(2, '0') +
             before + "\\'00" + after;
      numbers = "\\'" + QByteArray::number(before.size() + 1, 16).rightJustified(2, '0');
    }
    lists += "{\\list\\listtemplateid" + RxNumber(id) + "\\listsimple{\\listlevel\\levelnfc" + format +
             "\\levelnfcn" + format + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1";
    if (spec.TabTwips > 0) lists += "\\levelspace" + RxNumber(spec.TabTwips);
    lists += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}}\\listid" + RxNumber(id) + "}\r\n";
    overrides += "{\\listoverride\\listid" + RxNumber(id) + "\\listoverridecount0\\ls" + RxNumber(id) + '}';
  }
  return lists + "}\r\n" + overrides + "}\r\n";
}

TRxListSpec TRxRtfLists::Spec(int Override, int Level) const
{
  const auto ls = FOverrides.find(Override);
  if (ls == FOverrides.end()) return TRxListSpec();
  const auto list = FLists.find(ls->second);
  if (list == FLists.end()) return TRxListSpec();
  const std::vector<TRxListSpec>& levels = list->second;
  // Levels past the last one stored use the last, so a one-level list answers for any Level.
  return levels[size_t(std::clamp(Level, 0, int(levels.size()) - 1))];
}

}  // namespace velmora
