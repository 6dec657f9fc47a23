/*
 * Reads RTF into a text document at a cursor, writes a range of a document as RTF, draws kept OLE
 * objects and extracts plain text. The reader first collects fonts, colours, heading styles and
 * lists from the token tree, then walks it with a state that is copied for nested groups,
 * buffering text until a format change or a structural step flushes it. The writer builds the body
 * before the header, because writing the body fills the tables the header lists. An OLE object is
 * one character whose format holds its group and a standalone RTF of its result, which drawing and
 * plain text read through vlxReadRtf again.
 */
#include "objects/rich/RxRichRtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "core/vlxGML.h"
#include "objects/rich/RxRichLists.h"
#include "objects/rich/RxRichPara.h"
#include "platform/base/CodePages.h"

namespace velmora {

namespace {

// Calls Visit with the text and format of the part of each fragment of
// Block that lies within From to To.
template <class F>
void ForFragments(const QTextBlock& Block, int From, int To, F&& Visit)
{
  // From and To are positions in the document, not in the block, and To is exclusive: a fragment
  // at 10 of length 5 with From 12 and To 14 gives two characters, starting at its offset 2.
  for (auto it = Block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const int start = std::max(From, fragment.position());
    const int stop = std::min(To, fragment.position() + fragment.length());
    if (start < stop)
      Visit(fragment.text().mid(start - fragment.position(), stop - start), fragment.charFormat());
  }
}

// ---------------------------------------------------------------- reader

struct TRtfFontEntry {
  QString Name;
  // 0 means the font decides no code page, and CodePageOf then takes the document's.
  int CodePage = 0;
  int Charset = 0;
};

// The paragraph properties of the state (\pard resets them).
struct TRtfPara {
  Qt::Alignment Align = Qt::AlignLeft;
  // All in twips, as RTF gives them; BlockFormat divides by 15 to get pixels.
  int LeftIndent = 0, FirstIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  // \sl and \slmult.
  int LineSpacing = 0;
  bool LineSpacingMultiple = false;
  // Heading 1 to 9, 0 for body text (\outlinelevel, or the style's).
  int Heading = 0;
  // The numbering of a \pn group, and the list \ls and \ilvl name.
  TRxListSpec Numbering;
  // A ListOverride of 0 means that no list is named, and Numbering holds instead.
  int ListOverride = 0, ListLevel = 0;
};

// The formatting in force at one point of the walk. Walk hands a copy to a nested group, so
// character formatting set inside ends with the group. The defaults are also what \plain goes back
// to, apart from the members it saves.
struct TRtfState {
  bool Bold = false, Italic = false, Strike = false, Hidden = false, Protected = false, Disabled = false;
  // A paragraph of a table row (\intbl).
  bool InTable = false;
  QTextCharFormat::UnderlineStyle Underline = QTextCharFormat::NoUnderline;
  // Run and \plain put the document's default font here; -1 matches no font unless the table
  // itself has that index.
  int Font = -1;
  // RTF counts font sizes in half points, so 24 is 12 points.
  int HalfPoints = 24;
  int Fore = 0, Back = 0;
  int RevAuthor = 0;
  QTextCharFormat::VerticalAlignment Vertical = QTextCharFormat::AlignNormal;
  TRtfPara Para;
  int UnicodeSkip = 1;
};

// Destinations whose content is not text of the document.
const std::set<QByteArray>& SkippedDestinations()
{
  // Only the first control word of a group is compared with these names. The font and colour
  // tables are listed because ReadTables has taken them before the walk, and "pict" because Walk
  // tries PictureOf first, so what remains here is not text.
  static const std::set<QByteArray> names{"fonttbl",
                                          "colortbl",
                                          "stylesheet",
                                          "info",
                                          "pict",
                                          "header",
                                          "footer",
                                          "headerl",
                                          "headerr",
                                          "headerf",
                                          "footerl",
                                          "footerr",
                                          "footerf",
                                          "listtable",
                                          "listoverridetable",
                                          "rsidtbl",
                                          "generator",
                                          "xmlnstbl",
                                          "themedata",
                                          "datastore",
                                          "latentstyles",
                                          "colorschememapping",
                                          "fldinst",
                                          "nonshppict",
                                          "bkmkstart",
                                          "bkmkend",
                                          "footnote",
                                          "annotation",
                                          "pgdsctbl",
                                          "mmathPr",
                                          "filetbl",
                                          "revtbl",
                                          "operator",
                                          "author",
                                          "title",
                                          "subject",
                                          "comment",
                                          "doccomm",
                                          "keywords",
                                          "company",
                                          "category",
                                          "objdata",
                                          "objclass",
                                          "objname",
                                          "xe",
                                          "tc",
                                          // The number of a numbered paragraph as text.
                                          "pntext",
                                          "listtext"};
  return names;
}

// Control words that stand for one character.
const std::map<QByteArray, char16_t>& SymbolWords()
{
  // U+2028 is Qt's line break inside a paragraph. The end of a nested cell becomes a tab, since
  // tables inside cells are read as text of the outer cell.
  static const std::map<QByteArray, char16_t> words{
      {"line", 0x2028},      {"tab", u'\t'},       {"nestcell", u'\t'}, {"emdash", 0x2014},
      {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018},  {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
  return words;
}

int Clamp(int Value, int Low, int High)
{
  return std::max(Low, std::min(High, Value));
}

// Reads one document, once. Text passes through two buffers: FBytes holds bytes not yet decoded,
// FChars the characters decoded so far. Whatever changes character formatting or places something
// in the document has to call Flush first; otherwise earlier text would take the later format or
// land behind the new element.
class TRtfReader {
 public:
  // The cursor is the caller's own, held by reference, so it moves along with the reading and must
  // outlive the reader.
  TRtfReader(const QByteArray& Text, QTextCursor& Cursor) : FDoc(Text), FCursor(Cursor) {}

  void Run()
  {
    TGmlRtfNode* root = FDoc.Root();
    auto* top = dynamic_cast<TGmlRtfGroup*>(root->Node(0));
    auto* magic = top ? dynamic_cast<TGmlRtfControl*>(top->Node(0)) : nullptr;
    if (!magic || !magic->Header().startsWith("rtf"))
      throw ERxRtfError(QStringLiteral("Not an RTF document"));
    // The tables come before the walk, since the text refers to fonts, colours, styles and lists
    // by number alone. This also sets FDefaultFont for the line after next.
    ReadTables(top);
    TRtfState state;
    state.Font = FDefaultFont;
    // The edit block makes the removal of the selection and the insertions that follow a single
    // undo step.
    FCursor.beginEditBlock();
    if (FCursor.hasSelection()) FCursor.removeSelectedText();
    Walk(top, state);
    // Text after the last control word is still in the buffers. It must go in before the table is
    // left, as it may belong to a cell.
    Flush(state);
    if (FTable) LeaveTable();
    // The document's final paragraph mark ends the last paragraph; it makes
    // no empty one.
    if (FTrailingPar) FCursor.deletePreviousChar();
    // \par formats the paragraph it ends, so a last paragraph without one gets its format only
    // here: in "a\par b" this call formats "b".
    ApplyBlock(FLastPara);
    FCursor.endEditBlock();
  }

 private:
  void ReadTables(TGmlRtfGroup* Top)
  {
    // Only direct children of the outermost group are looked at, which is where RTF keeps these
    // tables and the header words.
    const TGmlRtfNode* lists = nullptr;
    const TGmlRtfNode* overrides = nullptr;
    for (int i = 0; i < Top->NodesCount(); ++i) {
      if (auto* group = dynamic_cast<TGmlRtfGroup*>(Top->Node(i))) {
        const QByteArray word = DestinationOf(group);
        if (word == "listtable") lists = group;
        if (word == "listoverridetable") overrides = group;
        if (word == "stylesheet") ReadHeadingStyles(*group);
        continue;
      }
      auto* c = dynamic_cast<TGmlRtfControl*>(Top->Node(i));
      if (!c || !c->HasValue()) continue;
      // An unsupported code page is ignored and leaves the initial 1252 in place.
      if (c->Header() == "ansicpg" && IsCodePageSupported(c->Value())) FAnsiCodePage = c->Value();
      if (c->Header() == "deff") FDefaultFont = c->Value();
    }
    FLists.Read(lists, overrides);
    for (int i = 0; i < FDoc.FontsCount(); ++i) {
      TGmlRtfFont* font = FDoc.Font(i);
      TRtfFontEntry entry;
      entry.Name = QString::fromLatin1(font->Name()).trimmed();
      const int charset = font->Charset();
      entry.Charset = Clamp(charset, 0, 255);
      // Character sets 0 (ANSI) and 1 (default) do not settle a code page, so such fonts follow
      // \ansicpg.
      if (charset != 0 && charset != 1) {
        try {
          entry.CodePage = CharsetToCodePage(charset);
        } catch (const Exception&) {
          // An unknown character set costs the font its own code page, not the whole document its
          // reading.
          entry.CodePage = 0;
        }
        if (entry.CodePage != 0 && !IsCodePageSupported(entry.CodePage)) entry.CodePage = 0;
      }
      // The key is the \f number, which need not follow the order of the table; a repeated number
      // replaces the earlier entry.
      FFonts[font->Index()] = entry;
    }
    // The tables as the results of kept objects repeat them (found once:
    // finding walks the tree).
    if (TGmlRtfNode* fonts = FDoc.Root()->Find("fonttbl")) FTablesRtf += '{' + fonts->Parent()->Body() + '}';
    // The colour table is needed twice: as text for the results of objects and parsed for this
    // document's own runs.
    if (TGmlRtfNode* colors = FDoc.Root()->Find("colortbl")) {
      FTablesRtf += '{' + colors->Parent()->Body() + '}';
      ReadColors(colors);
    }
  }

  // The word that opens a group, past a "\*"; empty when none does.
  static QByteArray DestinationOf(const TGmlRtfNode* Group)
  {
    // For "{\*\pn ..." this gives "pn", for "{\fonttbl ..." it gives "fonttbl", and for a group
    // that starts with text an empty name.
    const TGmlRtfNode* first = Group->Node(0);
    if (auto* star = dynamic_cast<const TGmlRtfSymbol*>(first); star && star->Symbol == '*')
      first = Group->Node(1);
    auto* word = dynamic_cast<const TGmlRtfControl*>(first);
    return word ? word->Header() : QByteArray();
  }

  // The paragraph styles that are headings: those with an outline level,
  // or named "heading 1" to "heading 9".
  void ReadHeadingStyles(const TGmlRtfNode& Sheet)
  {
    for (int i = 0; i < Sheet.NodesCount(); ++i) {
      const TGmlRtfNode* style = Sheet.Node(i);
      // A style group that opens with a symbol is one marked \*, such as a character style, and
      // cannot make a paragraph a heading.
      if (!dynamic_cast<const TGmlRtfGroup*>(style) || dynamic_cast<const TGmlRtfSymbol*>(style->Node(0)))
        continue;
      // A style without \s keeps number 0, the default paragraph style of RTF.
      int number = 0, heading = 0;
      QByteArray name;
      for (int k = 0; k < style->NodesCount(); ++k) {
        const TGmlRtfNode* node = style->Node(k);
        if (auto* c = dynamic_cast<const TGmlRtfControl*>(node); c && c->HasValue()) {
          if (c->Header() == "s") number = c->Value();
          // Outline levels count from 0 and headings from 1, so \outlinelevel0 is heading 1; level
          // 9 means body text and is passed over.
          if (c->Header() == "outlinelevel" && c->Value() >= 0 && c->Value() < 9) heading = c->Value() + 1;
        } else if (dynamic_cast<const TGmlRtfText*>(node)) {
          name += node->Body();
        }
      }
      name = name.trimmed().toLower();
      // The semicolon that closes a style entry arrives as part of its name.
      if (name.endsWith(';')) name.chop(1);
      // The name is asked only when no outline level was found. "heading 3" has nine characters
      // and its last gives 3; "heading 10" has ten and does not match.
      if (heading == 0 && name.size() == 9 && name.startsWith("heading ") && name[8] >= '1' && name[8] <= '9')
        heading = name[8] - '0';
      if (heading > 0) FHeadingStyles[number] = heading;
    }
  }

  void ReadColors(TGmlRtfNode* Table)
  {
    TGmlNode* group = Table->Parent();
    // -1 marks a component not given. An entry with none of the three is the automatic colour and
    // becomes an invalid QColor; in an entry with some, the missing ones count as 0. So
    // ";\red255;" gives an invalid entry 0 and pure red as entry 1.
    int r = -1, g = -1, b = -1;
    for (int i = Table->SelfSubIndex() + 1; i < group->NodesCount(); ++i) {
      auto* node = static_cast<TGmlRtfNode*>(group->SubNode(i));
      if (auto* c = dynamic_cast<TGmlRtfControl*>(node)) {
        const int v = c->HasValue() ? Clamp(c->Value(), 0, 255) : 0;
        if (c->Header() == "red") r = v;
        if (c->Header() == "green") g = v;
        if (c->Header() == "blue") b = v;
      } else if (dynamic_cast<TGmlRtfText*>(node)) {
        for (char ch : node->Body())
          if (ch == ';') {
            FColors.push_back(
                r < 0 && g < 0 && b < 0 ? QColor() : QColor(std::max(r, 0), std::max(g, 0), std::max(b, 0)));
            r = g = b = -1;
          }
      }
      // Bounds the table for oversized input. CharFormat checks indexes against its size, so
      // references to entries left out set no colour.
      if (FColors.size() > 4096) break;
    }
  }

  int CodePageOf(const TRtfState& State) const
  {
    // The font goes before the document, so text in a font with a character set of its own decodes
    // properly in a file whose \ansicpg names another code page.
    auto it = FFonts.find(State.Font);
    if (it != FFonts.end() && it->second.CodePage != 0) return it->second.CodePage;
    return FAnsiCodePage;
  }

  QTextCharFormat CharFormat(const TRtfState& State) const
  {
    QTextCharFormat f;
    auto it = FFonts.find(State.Font);
    if (it != FFonts.end() && !it->second.Name.isEmpty()) f.setFontFamilies({it->second.Name});
    f.setFontPointSize(State.HalfPoints / 2.0);
    f.setFontWeight(State.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(State.Italic);
    f.setFontStrikeOut(State.Strike);
    f.setUnderlineStyle(State.Underline);
    f.setVerticalAlignment(State.Vertical);
    // The effects without a counterpart in Qt are set only when on; the writer reads a missing
    // property as off.
    if (State.Protected) f.setProperty(RxProtectedProperty, true);
    if (State.Hidden) f.setProperty(RxHiddenProperty, true);
    if (State.Disabled) f.setProperty(RxDisabledProperty, true);
    if (State.RevAuthor > 0) f.setProperty(RxRevAuthorProperty, State.RevAuthor);
    if (it != FFonts.end()) f.setProperty(RxCharsetProperty, it->second.Charset);
    // Index 0, an index outside the table and an automatic entry leave the brush unset, so the
    // text keeps the default colour and the writer later emits no \cf for it.
    if (State.Fore > 0 && State.Fore < int(FColors.size()) && FColors[size_t(State.Fore)].isValid())
      f.setForeground(FColors[size_t(State.Fore)]);
    if (State.Back > 0 && State.Back < int(FColors.size()) && FColors[size_t(State.Back)].isValid())
      f.setBackground(FColors[size_t(State.Back)]);
    return f;
  }

  // The pending bytes and characters go into the document in the state's
  // format.
  void Flush(const TRtfState& State)
  {
    // Bytes are decoded together and as late as possible, so a double-byte character written as
    // two \'hh tokens is not split.
    if (!FBytes.isEmpty()) {
      FChars += CodePageToText(FBytes, CodePageOf(State));
      FBytes.clear();
    }
    if (FChars.isEmpty()) return;
    // This stands after the test for empty buffers, so formatting words without text neither open
    // a cell nor leave a table.
    EnterCell(State, false);
    FCursor.insertText(FChars, CharFormat(State));
    FTrailingPar = false;
    FChars.clear();
  }

  // Text bytes in the code page of the state's font; the characters a \u
  // asked to skip are dropped first.
  void AddBytes(const QByteArray& Bytes, const TRtfState& State)
  {
    // Kept for AddChar, which has no state at hand but may have to decode these bytes.
    FPendingCodePage = CodePageOf(State);
    for (char c : Bytes) {
      // Line ends in the source only wrap it. They are dropped before the skip count is looked at,
      // so they use none of it up.
      if (c == '\r' || c == '\n') continue;
      if (FSkip > 0) {
        --FSkip;
        continue;
      }
      FBytes.append(c);
    }
  }

  void AddChar(QChar Char)
  {
    // Pending bytes are decoded first, or this character would overtake the text written before
    // it.
    if (!FBytes.isEmpty()) {
      FChars += CodePageToText(FBytes, FPendingCodePage);
      FBytes.clear();
    }
    FChars += Char;
  }

  QTextBlockFormat BlockFormat(const TRtfState& State) const
  {
    QTextBlockFormat f;
    const TRtfPara& para = State.Para;
    f.setAlignment(para.Align);
    f.setLeftMargin(para.LeftIndent / 15.0);
    f.setTextIndent(para.FirstIndent / 15.0);
    f.setRightMargin(para.RightIndent / 15.0);
    f.setTopMargin(para.SpaceBefore / 15.0);
    f.setBottomMargin(para.SpaceAfter / 15.0);
    const TRxLineSpacing spacing = vlxRxRtfLineSpacingOf(para.LineSpacing, para.LineSpacingMultiple);
    // Single spacing sets nothing, and vlxRxLineSpacing reads a block without a line height as the
    // same default.
    if (spacing != TRxLineSpacing()) vlxRxSetLineSpacing(f, spacing);
    if (para.Heading > 0) f.setHeadingLevel(para.Heading);
    return f;
  }

  // The block's format, and its place in a list when it is numbered: a
  // paragraph joins the list of the paragraph before it when both have the
  // same numbering (and \ls), or any earlier paragraph of its \ls.
  void ApplyBlock(const TRtfState& State)
  {
    QTextBlockFormat format = BlockFormat(State);
    const TRtfPara& para = State.Para;
    // A list named by \ls goes before the numbering of a \pn group. A list or level that is not
    // known gives nsNone, and the paragraph stays unnumbered.
    const TRxListSpec spec =
        para.ListOverride != 0 ? FLists.Spec(para.ListOverride, para.ListLevel) : para.Numbering;
    const int block = FCursor.blockNumber();
    if (spec.Kind == nsNone) {
      FCursor.setBlockFormat(format);
      return;
    }
    // Without \ls, only neighbouring blocks share a list: numbered blocks 4 and 5 join, while
    // after a gap block 6 starts a new one. With the same \ls as the last numbered paragraph the
    // gap does not matter, and the count goes on. FList turns null by itself when Qt deletes the
    // list.
    const bool join = FList && FListSpec == spec && FListOverride == para.ListOverride &&
                      (para.ListOverride != 0 || block <= FListBlock + 1);
    if (join) {
      // The object index is what ties a block to its list, so it has to be in the format before
      // the format is set.
      format.setObjectIndex(FList->objectIndex());
      FCursor.setBlockFormat(format);
    } else {
      // The format goes first: setting a whole block format after createList would take the block
      // out of its new list again.
      FCursor.setBlockFormat(format);
      FList = FCursor.createList(vlxRxListFormat(spec));
      FListSpec = spec;
      FListOverride = para.ListOverride;
    }
    // Moved on for joined paragraphs too, so a run of neighbours without \ls stays one list
    // however long it is.
    FListBlock = block;
  }

  void Paragraph(const TRtfState& State)
  {
    // RTF settles a paragraph's format by its end. So the pending text goes in first, then the
    // finished block is formatted, and the new block starts with the same properties until a \pard
    // resets them.
    Flush(State);
    EnterCell(State, false);
    ApplyBlock(State);
    FCursor.insertBlock(BlockFormat(State), CharFormat(State));
    // The block just made may turn out to be empty; Run and EnterCell take it back when nothing
    // follows in it.
    FTrailingPar = true;
  }

  void Control(const QByteArray& Word, const TGmlRtfControl& C, TRtfState& State)
  {
    const bool has = C.HasValue();
    // A word without a number counts as 1, so \b turns bold on and \b0 turns it off.
    const int v = has ? C.Value() : 1;
    // Character formatting goes through this helper, so text already buffered enters the document
    // in the format it was written under.
    const auto change = [&](auto apply) {
      Flush(State);
      apply();
    };
    if (Word == "par" || Word == "nestrow") {
      Paragraph(State);
    } else if (Word == "cell") {
      Cell(State);
    } else if (Word == "row") {
      Row(State);
    } else if (Word == "trowd") {
      // A row definition starts afresh. Edges and borders left from the row before would otherwise
      // add up.
      FCellX.clear();
      FRowBorders = false;
    } else if (Word == "cellx" && has) {
      // The number is the right edge of a cell in twips; EnterCell takes differences to get
      // widths. Edges beyond kMaxColumns are ignored.
      if (FCellX.size() < size_t(kMaxColumns)) FCellX.push_back(Clamp(v, -kMaxTwips, kMaxTwips));
    } else if (Word == "trgaph" && has) {
      FGap = Clamp(v, 0, 1440);
    } else if (Word == "brdrs" || Word == "brdrth" || Word == "brdrdb" || Word == "brdrsh") {
      // The table has one border setting, so a drawn edge on any cell of its first row gives the
      // whole table a border.
      FRowBorders = true;
    } else if (Word == "intbl") {
      State.InTable = true;
    } else if (Word == "protect") {
      change([&] { State.Protected = v != 0; });
    } else if (const auto symbol = SymbolWords().find(Word); symbol != SymbolWords().end()) {
      AddChar(QChar(symbol->second));
    } else if (Word == "u" && has) {
      FPendingCodePage = CodePageOf(State);
      AddChar(QChar(char16_t(v < 0 ? v + 65536 : v)));
      FSkip = State.UnicodeSkip;
    } else if (Word == "uc") {
      State.UnicodeSkip = Clamp(v, 0, 10);
    } else if (Word == "plain") {
      change([&] {
        const TRtfState para = State;
        State = TRtfState();
        State.Font = FDefaultFont;
        State.Para = para.Para;
        State.UnicodeSkip = para.UnicodeSkip;
        State.InTable = para.InTable;
      });
    } else if (Word == "pard") {
      // The flush matters for InTable: pending text has to reach its cell while the state still
      // says it is in one.
      change([&] {
        State.Para = TRtfPara();
        State.InTable = false;
      });
    } else if (Word == "b") {
      change([&] { State.Bold = v != 0; });
    } else if (Word == "i") {
      change([&] { State.Italic = v != 0; });
    } else if (Word == "strike" || Word == "striked") {
      change([&] { State.Strike = v != 0; });
    } else if (Word == "v") {
      change([&] { State.Hidden = v != 0; });
    } else if (Word == "ul") {
      change([&] {
        State.Underline = v != 0 ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline;
      });
    } else if (Word == "ulnone") {
      change([&] { State.Underline = QTextCharFormat::NoUnderline; });
    } else if (Word == "ulw" || Word == "uldb" || Word == "ulth") {
      change([&] { State.Underline = QTextCharFormat::SingleUnderline; });
    } else if (Word == "uld") {
      change([&] { State.Underline = QTextCharFormat::DotLine; });
    } else if (Word == "ulwave") {
      change([&] { State.Underline = QTextCharFormat::WaveUnderline; });
    } else if (Word == "f" && has) {
      change([&] { State.Font = v; });
    } else if (Word == "fs" && has) {
      change([&] { State.HalfPoints = Clamp(v, 2, 3276); });
    } else if (Word == "cf" && has) {
      change([&] { State.Fore = v; });
    } else if ((Word == "cb" || Word == "highlight" || Word == "chcbpat") && has) {
      change([&] { State.Back = v; });
    } else if (Word == "sub") {
      change([&] { State.Vertical = QTextCharFormat::AlignSubScript; });
    } else if (Word == "super") {
      change([&] { State.Vertical = QTextCharFormat::AlignSuperScript; });
    } else if (Word == "nosupersub") {
      change([&] { State.Vertical = QTextCharFormat::AlignNormal; });
    } else if (Word == "ql") {
      // Paragraph properties need no flush, unlike character formatting: they reach the document
      // only when ApplyBlock runs at the paragraph's end.
      State.Para.Align = Qt::AlignLeft;
    } else if (Word == "qr") {
      State.Para.Align = Qt::AlignRight;
    } else if (Word == "qc") {
      State.Para.Align = Qt::AlignHCenter;
    } else if (Word == "qj") {
      State.Para.Align = Qt::AlignJustify;
    } else if (Word == "li" && has) {
      State.Para.LeftIndent = Clamp(v, -31680, 31680);
    } else if (Word == "ri" && has) {
      State.Para.RightIndent = Clamp(v, -31680, 31680);
    } else if (Word == "fi" && has) {
      State.Para.FirstIndent = Clamp(v, -31680, 31680);
    } else if (Word == "sb" && has) {
      State.Para.SpaceBefore = Clamp(v, 0, 31680);
    } else if (Word == "sa" && has) {
      State.Para.SpaceAfter = Clamp(v, 0, 31680);
    } else if (Word == "sl" && has) {
      // The sign is kept, since RTF marks an exact line height by a negative \sl.
      State.Para.LineSpacing = Clamp(v, -31680, 31680);
    } else if (Word == "slmult") {
      State.Para.LineSpacingMultiple = v != 0;
    } else if (Word == "outlinelevel" && has) {
      State.Para.Heading = v >= 0 && v < 9 ? v + 1 : 0;
    } else if (Word == "s" && has) {
      const auto style = FHeadingStyles.find(v);
      // A style that is no heading clears the level. With \s and \outlinelevel in one paragraph
      // the later word decides.
      State.Para.Heading = style != FHeadingStyles.end() ? style->second : 0;
    } else if (Word == "ls" && has) {
      State.Para.ListOverride = v;
    } else if (Word == "ilvl" && has) {
      // RTF lists have nine levels, numbered 0 to 8.
      State.Para.ListLevel = Clamp(v, 0, 8);
    } else if (Word == "disabled") {
      change([&] { State.Disabled = v != 0; });
    } else if (Word == "revauth" && has) {
      change([&] { State.RevAuthor = Clamp(v, 0, 255); });
    }
  }

  // A kept OLE object: the group's bytes, its \result's RTF and its size.
  void Object(TGmlRtfGroup* Group, const TRtfState& State)
  {
    Flush(State);
    QTextCharFormat f = CharFormat(State);
    f.setObjectType(RxOleObjectType);
    // The group is kept byte for byte in its braces, and Runs writes it back as it is, including
    // object data this reader does not interpret.
    f.setProperty(RxOleGroupProperty, QByteArray('{' + Group->Body() + '}'));
    int width = 0, height = 0;
    for (int i = 0; i < Group->NodesCount(); ++i) {
      auto* c = dynamic_cast<TGmlRtfControl*>(Group->Node(i));
      if (!c || !c->HasValue()) continue;
      if (c->Header() == "objw") width = Clamp(c->Value(), 0, 31680 * 4);
      if (c->Header() == "objh") height = Clamp(c->Value(), 0, 31680 * 4);
    }
    f.setProperty(RxOleWidthProperty, width);
    f.setProperty(RxOleHeightProperty, height);
    if (TGmlRtfNode* result = Group->Find("result")) {
      // The result's content as a document of its own (its groups, with
      // the tables of this document).
      QByteArray rtf = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(FAnsiCodePage) + FTablesRtf;
      // The loop begins behind the \result word itself, so that its content, and not the word,
      // opens the new document.
      TGmlNode* parent = result->Parent();
      for (int i = result->SelfSubIndex() + 1; i < parent->NodesCount(); ++i)
        rtf += static_cast<TGmlRtfNode*>(parent->SubNode(i))->SerializeToBytes();
      rtf += '}';
      f.setProperty(RxOleResultProperty, rtf);
    }
    EnterCell(State, false);
    // One object character stands for the whole object. Its object type makes Qt's layout ask the
    // registered handler for size and drawing.
    FCursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    FTrailingPar = false;
    // The layout needs a handler before it can show the object; the call does nothing when the
    // document has one already.
    vlxRegisterRtfObjects(*FCursor.document());
  }

  // A picture group: PNG or JPEG data as hexadecimal digits, shown at its
  // goal size (\picwgoal, \pichgoal in twips, else \picw, \pich in pixels,
  // else the image's own) times its scale. Other kinds of picture, binary
  // data (\bin), anything but hexadecimal digits and blanks in the data, an
  // odd digit count, pictures beyond vlxRxRtfMaxPictureSide pixels a side
  // and data that does not decode leave the picture out.
  void Picture(TGmlRtfGroup* Group, const TRtfState& State)
  {
    Flush(State);
    QByteArray kind, digits;
    int width = 0, height = 0, goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
    for (int i = 0; i < Group->NodesCount(); ++i) {
      TGmlRtfNode* node = Group->Node(i);
      if (auto* c = dynamic_cast<TGmlRtfControl*>(node)) {
        const QByteArray word = c->Header();
        const int v = c->HasValue() ? c->Value() : 0;
        if (word == "pngblip")
          kind = "png";
        else if (word == "jpegblip")
          kind = "jpeg";
        else if (word == "picw")
          width = Clamp(v, 0, vlxRxRtfMaxPictureSide);
        else if (word == "pich")
          height = Clamp(v, 0, vlxRxRtfMaxPictureSide);
        else if (word == "picwgoal")
          goalWidth = Clamp(v, 0, kMaxTwips);
        else if (word == "pichgoal")
          goalHeight = Clamp(v, 0, kMaxTwips);
        else if (word == "picscalex")
          scaleX = Clamp(v, 1, 1000);
        else if (word == "picscaley")
          scaleY = Clamp(v, 1, 1000);
        else if (word == "bin" || word.endsWith("blip") || word.endsWith("metafile") || word == "dibitmap" ||
                 word == "wbitmap" || word == "macpict")
          return;
      } else if (dynamic_cast<TGmlRtfText*>(node)) {
        // The tree may split the digits over several text nodes, so they are gathered first and
        // decoded after the loop.
        digits += node->Body();
      } else if (!dynamic_cast<TGmlRtfGroup*>(node)) {
        return;  // \'hh or a control symbol inside the data
      }
    }
    if (kind.isEmpty()) return;
    QByteArray data;
    data.reserve(digits.size() / 2);
    // Holds the first digit of a pair, or -1 between pairs: "4" then "1" gives 4 * 16 + 1 = 65.
    // Blanks between the two digits do not matter.
    int high = -1;
    for (char ch : digits) {
      if (ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t') continue;
      const int v = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
      if (v < 0) return;
      if (high < 0) {
        high = v;
      } else {
        data.append(char(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0 || data.isEmpty()) return;
    QBuffer buffer(&data);
    QImageReader reader(&buffer, kind);
    // The size comes from the image header, so an oversized picture is turned away before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > vlxRxRtfMaxPictureSide || size.height() > vlxRxRtfMaxPictureSide)
      return;
    const QImage image = reader.read();
    if (image.isNull()) return;
    // A goal of 1440 twips is 96 pixels, and at a scale of 50 it is shown 48 wide. The goal wins
    // over \picw because it is the intended size, not the pixel count.
    const double shownWidth = (goalWidth > 0 ? goalWidth / 15.0
                               : width > 0   ? width
                                             : image.width()) *
                              scaleX / 100.0;
    const double shownHeight = (goalHeight > 0 ? goalHeight / 15.0
                                : height > 0   ? height
                                               : image.height()) *
                               scaleY / 100.0;
    // The name is a hash of the data, so the same picture used twice shares one resource and
    // different pictures do not replace each other.
    const QString name =
        QStringLiteral("velmora-rtf-picture:") +
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    FCursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    // The run's character format goes in first, so that a picture in protected or hidden text
    // keeps these marks.
    f.merge(CharFormat(State));
    f.setName(name);
    f.setWidth(std::clamp(shownWidth, 1.0, double(vlxRxRtfMaxPictureSide)));
    f.setHeight(std::clamp(shownHeight, 1.0, double(vlxRxRtfMaxPictureSide)));
    // With the original bytes at hand the writer need not encode the picture again, which would
    // lose quality for JPEG.
    f.setProperty(RxPictureDataProperty, data);
    f.setProperty(RxPictureKindProperty, kind);
    EnterCell(State, false);
    FCursor.insertImage(f);
    FTrailingPar = false;
  }

  // ---- tables: rows of cells (\trowd, \cellx, \intbl, \cell, \row) become
  // a QTextTable; the first row's cell edges give the column widths.

  // Puts the cursor into the current cell when the paragraph is one of a
  // row (or Force): makes the table, the next row, or (for a row with more
  // cells than columns) a column, when needed; cells past kMaxColumns run
  // on in the last one, after a tab. A paragraph outside rows leaves the
  // table.
  void EnterCell(const TRtfState& State, bool Force)
  {
    if (!State.InTable && !Force) {
      if (FTable) LeaveTable();
      return;
    }
    // A row without any \cellx still needs one column to hold its text.
    const int columns = std::max<int>(1, int(FCellX.size()));
    if (!FTable) {
      QTextTableFormat format;
      format.setBorder(FRowBorders ? 1 : 0);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderCollapse(true);
      format.setCellSpacing(0);
      // \trgaph is half the gap between cells, which is the padding on one side; the default of
      // 108 twips gives 7.2 pixels.
      format.setCellPadding(FGap / 15.0);
      QList<QTextLength> widths;
      int left = 0;
      for (int edge : FCellX) {
        // Edges at 1440 and 4320 give columns of 96 and 192 pixels. The lower limit of one twip
        // covers edges that do not increase.
        widths << QTextLength(QTextLength::FixedLength, std::max(1, edge - left) / 15.0);
        left = edge;
      }
      if (!widths.isEmpty()) format.setColumnWidthConstraints(widths);
      // The table ends the paragraph before it: the paragraph mark that
      // opened an empty one goes (a table always follows a paragraph).
      if (FTrailingPar) FCursor.deletePreviousChar();
      FTrailingPar = false;
      FTable = FCursor.insertTable(1, columns, format);
      FRow = FColumn = 0;
      // insertTable leaves the cursor in the first cell, so the row and the cell are open already.
      FRowOpen = FInCell = true;
      return;
    }
    // A row is appended only when content for it arrives, so the last \row leaves no empty row
    // behind.
    if (!FRowOpen) {
      FTable->appendRows(1);
      ++FRow;
      FColumn = 0;
      FRowOpen = true;
      FInCell = false;
      if (FTable->columns() < columns) FTable->appendColumns(columns - FTable->columns());
    }
    // Later text of the same cell goes on at the cursor; moving it again would put that text
    // before what the cell holds.
    if (FInCell) return;
    FInCell = true;
    if (FColumn >= kMaxColumns) {
      // Assigning to FCursor moves the caller's cursor, as it is a reference.
      FCursor = FTable->cellAt(FRow, kMaxColumns - 1).lastCursorPosition();
      FCursor.insertText(QStringLiteral("\t"), CharFormat(State));
      return;
    }
    if (FColumn >= FTable->columns()) FTable->appendColumns(FColumn + 1 - FTable->columns());
    FCursor = FTable->cellAt(FRow, FColumn).firstCursorPosition();
  }

  // \cell: the paragraph ends the cell; the next text goes to the next one.
  void Cell(const TRtfState& State)
  {
    Flush(State);
    // Forced, so that an empty cell still takes up its column and a \cell without \intbl is not
    // lost.
    EnterCell(State, true);
    ApplyBlock(State);
    FTrailingPar = false;
    // Only the position is counted here. The cursor moves to the next column when EnterCell is
    // called for its content.
    ++FColumn;
    FInCell = false;
  }

  // \row: the row ends; the next paragraph of a row opens a new one, any
  // other paragraph leaves the table.
  void Row(const TRtfState& State)
  {
    Flush(State);
    // A \row before any cell has made a table has nothing to end.
    if (!FTable) return;
    // FColumn is left as it is; EnterCell sets it back to 0 when it opens the next row.
    FRowOpen = false;
    FTrailingPar = false;
  }

  void LeaveTable()
  {
    // The last cursor position is in the last cell, and the block after it is the one Qt keeps
    // behind a table.
    FCursor = FTable->lastCursorPosition();
    FCursor.movePosition(QTextCursor::NextBlock);
    FTable = nullptr;
    FRowOpen = FInCell = false;
  }

  void Walk(TGmlRtfNode* Group, TRtfState& State)
  {
    for (int i = 0; i < Group->NodesCount(); ++i) {
      TGmlRtfNode* node = Group->Node(i);
      if (auto* text = dynamic_cast<TGmlRtfText*>(node)) {
        AddBytes(text->Body(), State);
      } else if (auto* hex = dynamic_cast<TGmlRtfNumber*>(node)) {
        if (FSkip > 0) {
          --FSkip;
          continue;
        }
        FPendingCodePage = CodePageOf(State);
        // The byte is only collected, without a flush, so that it can be decoded together with its
        // neighbours.
        FBytes.append(char(hex->FValue));
      } else if (auto* symbol = dynamic_cast<TGmlRtfSymbol*>(node)) {
        switch (symbol->Symbol) {
          case '\\':
          case '{':
          case '}':
            AddBytes(QByteArray(1, symbol->Symbol), State);
            break;
          case '~':
            // \~ is a no-break space, and \_ below a no-break hyphen.
            AddChar(QChar(0x00A0));
            break;
          case '_':
            AddChar(QChar(0x2011));
            break;
          // A backslash before a line end means the same as \par.
          case '\r':
          case '\n':
            Paragraph(State);
            break;
          default:
            break;
        }
      } else if (auto* control = dynamic_cast<TGmlRtfControl*>(node)) {
        if (FSkip > 0) {
          --FSkip;
          continue;
        }
        Control(control->Header(), *control, State);
      } else if (auto* group = dynamic_cast<TGmlRtfGroup*>(node)) {
        // Text before the group belongs to the outer format, and pictures, objects and nested text
        // must land behind it.
        Flush(State);
        // Pictures and \pn groups are looked for before Skipped is asked, because it would drop
        // both: they open with \* or with a listed word.
        if (TGmlRtfGroup* picture = PictureOf(group)) {
          Picture(picture, State);
          continue;
        }
        if (DestinationOf(group) == "pn") {
          // The numbering goes into the outer state, as it describes the paragraph that contains
          // the group.
          State.Para.Numbering = vlxRxRtfNumberingOf(*group);
          continue;
        }
        if (Skipped(group)) continue;
        auto* first = dynamic_cast<TGmlRtfControl*>(group->Node(0));
        if (first && first->Header() == "object") {
          Object(group, State);
          continue;
        }
        TRtfState inner = State;
        Walk(group, inner);
        // The last text of the group has to go in while its own state still exists.
        Flush(inner);
        // Paragraph properties set inside a group still hold for the
        // paragraph the group ends in.
        FLastPara = inner;
        // For example, in "{\qc Title}\par" the \par comes after the group, yet the paragraph has
        // to be centred.
        State.Para = inner.Para;
      }
    }
    // Run formats the final paragraph from this once the outermost walk is done.
    FLastPara = State;
  }

  // The picture of a \pict group, or of the picture group inside a
  // {\*\shppict ...} group; nullptr for other groups.
  static TGmlRtfGroup* PictureOf(TGmlRtfGroup* Group)
  {
    const auto wordOf = [](TGmlRtfNode* Node) {
      auto* c = dynamic_cast<TGmlRtfControl*>(Node);
      return c ? c->Header() : QByteArray();
    };
    if (wordOf(Group->Node(0)) == "pict") return Group;
    auto* star = dynamic_cast<TGmlRtfSymbol*>(Group->Node(0));
    // A {\nonshppict ...} group, the second copy of such a picture for older readers, is left out
    // through SkippedDestinations, so the picture appears once.
    if (!star || star->Symbol != '*' || Group->NodesCount() < 2 || wordOf(Group->Node(1)) != "shppict")
      return nullptr;
    for (int i = 2; i < Group->NodesCount(); ++i)
      if (auto* inner = dynamic_cast<TGmlRtfGroup*>(Group->Node(i));
          inner && wordOf(inner->Node(0)) == "pict")
        return inner;
    return nullptr;
  }

  bool Skipped(TGmlRtfGroup* Group) const
  {
    TGmlRtfNode* first = Group->Node(0);
    // Ignorable destinations ("{\\*\\...") are none this reader shows.
    if (auto* symbol = dynamic_cast<TGmlRtfSymbol*>(first); symbol && symbol->Symbol == '*') return true;
    auto* word = dynamic_cast<TGmlRtfControl*>(first);
    return word && SkippedDestinations().count(word->Header()) > 0;
  }

  TGmlRtf FDoc;
  QTextCursor& FCursor;
  std::map<int, TRtfFontEntry> FFonts;
  std::vector<QColor> FColors;
  int FAnsiCodePage = 1252;
  // The font and colour table groups, for the results of kept objects.
  QByteArray FTablesRtf;
  int FDefaultFont = 0;
  int FPendingCodePage = 1252;
  int FSkip = 0;
  QByteArray FBytes;
  QString FChars;
  // True while the last thing put into the document is a paragraph mark that opened a still empty
  // block.
  bool FTrailingPar = false;
  TRtfState FLastPara;
  TRxRtfLists FLists;
  // Style number to heading level.
  std::map<int, int> FHeadingStyles;
  // The list the last numbered paragraph joined, its numbering, \ls and
  // block number.
  QPointer<QTextList> FList;
  TRxListSpec FListSpec;
  int FListOverride = 0;
  int FListBlock = -1;
  static constexpr int kMaxColumns = 63;
  static constexpr int kMaxTwips = 31680 * 4;
  // The table being filled, or null outside tables. The row and column members below mean
  // something only while it is set.
  QTextTable* FTable = nullptr;
  // Right cell edges of the current row definition in twips, in the order read.
  std::vector<int> FCellX;
  bool FRowBorders = false;
  int FGap = 108;
  int FRow = 0, FColumn = 0;
  // False between a \row and the next content of a row; EnterCell then appends a row.
  bool FRowOpen = false;
  // False between a \cell and the next content; EnterCell then moves the cursor into the cell at
  // FColumn.
  bool FInCell = false;
};

// ---------------------------------------------------------------- writer

QByteArray EscapedText(const QString& Text)
{
  QByteArray out;
  out.reserve(Text.size());
  for (QChar ch : Text) {
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += char(c);
    } else if (c == u'\t') {
      // The space ends the control word and belongs to it, so a letter that follows is not taken
      // for part of the word.
      out += "\\tab ";
    } else if (c == 0x2028 || c == u'\n' || c == u'\r') {
      out += "\\line ";
    } else if (c == 0x00A0) {
      out += "\\~";
    } else if (c >= 0x20 && c < 0x80) {
      // The remaining control characters below 0x20 match no branch and are dropped.
      out += char(c);
    } else if (c >= 0x80) {
      out += "\\u" + QByteArray::number(c >= 0x8000 ? int(c) - 65536 : int(c)) + '?';
    }
  }
  return out;
}

// Writes one range. Its tables of fonts, colours, headings and lists grow as the body is written,
// and an index handed out stays valid because entries are only appended.
class TRtfWriter {
 public:
  explicit TRtfWriter(const QTextDocument& Doc) : FDoc(Doc) {}

  QByteArray Write(int From, int To)
  {
    // The count includes the final paragraph mark, so this is the last position a cursor can have.
    // A negative To stands for it.
    const int end = FDoc.characterCount() - 1;
    if (To < 0 || To > end) To = end;
    From = std::clamp(From, 0, To);
    QByteArray body;
    bool firstBlock = true, afterTable = false;
    // A block that starts exactly at To is included with its format but without text.
    for (QTextBlock block = FDoc.findBlock(From); block.isValid() && block.position() <= To;) {
      if (QTextTable* table = OuterTable(block)) {
        if (!firstBlock && !afterTable) body += "\\par\r\n";
        // The table is written with all its rows even when the range covers only part of it; Runs
        // leaves out the content beyond the range.
        body += Table(*table, From, To);
        firstBlock = false;
        afterTable = true;
        // Goes on with the first block behind the table, as Table has written all the blocks
        // inside.
        block = FDoc.findBlock(table->lastPosition() + 1);
        continue;
      }
      // A row's end (\row) ends the paragraph before the one after a table.
      if (!firstBlock && !afterTable) body += "\\par\r\n";
      firstBlock = afterTable = false;
      body += Paragraph(block, false, From, To);
      block = block.next();
    }
    // The header can be put together only now that the body has named the fonts, colours, headings
    // and lists it uses.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < int(FFonts.size()); ++i)
      out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" +
             QByteArray::number(FFonts[size_t(i)].second) + ' ' + EscapedText(FFonts[size_t(i)].first) + ";}";
    // The empty entry before the first semicolon is colour 0, the automatic one, which is why
    // ColorIndex counts from 1.
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : FColors)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
    // The heading styles the paragraphs name (\sN is "heading N").
    if (!FHeadings.empty()) {
      out += "{\\stylesheet{\\s0 Normal;}";
      for (const int level : FHeadings)
        out += "{\\s" + QByteArray::number(level) + "\\outlinelevel" + QByteArray::number(level - 1) +
               " heading " + QByteArray::number(level) + ";}";
      out += "}\r\n";
    }
    out += FLists.Tables() + "\\viewkind4\\uc1 " + body + "}\r\n";
    return out;
  }

 private:
  int FontIndex(const QString& Name, int Charset)
  {
    const std::pair<QString, int> font(Name, Charset);
    // The same name with two character sets makes two entries, since \fcharset belongs to the font
    // entry and not to the run.
    auto it = std::find(FFonts.begin(), FFonts.end(), font);
    if (it != FFonts.end()) return int(it - FFonts.begin());
    FFonts.push_back(font);
    return int(FFonts.size()) - 1;
  }

  // The font (its table index) a run of the format is written in.
  int FontOf(const QTextCharFormat& F)
  {
    const QStringList families = F.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? FDoc.defaultFont().family() : families.first();
    return FontIndex(family, F.hasProperty(RxCharsetProperty) ? F.intProperty(RxCharsetProperty) : 0);
  }

  // A paragraph: its format, its number when it is an item of a list, and
  // its runs.
  QByteArray Paragraph(const QTextBlock& Block, bool InTable, int From, int To)
  {
    QByteArray out = ParagraphFormat(Block.blockFormat(), InTable);
    if (QTextList* list = Block.textList()) {
      // A list is added once, at its first item. Items further on find its number here, so a list
      // interrupted by other paragraphs keeps one \ls and its count.
      auto ls = FListNumbers.find(list);
      if (ls == FListNumbers.end())
        ls = FListNumbers.emplace(list, FLists.Add(vlxRxListSpec(list->format()))).first;
      out += "\\ls" + QByteArray::number(ls->second) + "\\ilvl0 ";
      // The bullet is a character of the Symbol font, which needs the symbol character set 2. A
      // number is written in the paragraph's own font.
      if (vlxRxListSpec(list->format()).Kind == nsBullet)
        out += vlxRxRtfListText("\\'b7", FontIndex(QStringLiteral("Symbol"), 2));
      else
        out += vlxRxRtfListText(EscapedText(list->itemText(Block)), FontOf(QTextCursor(Block).charFormat()));
    }
    return out + Runs(Block, From, To);
  }

  int ColorIndex(const QColor& Color)
  {
    const QColor c = Color.toRgb();
    // Colours are compared without their alpha, which an RTF colour cannot hold.
    for (size_t i = 0; i < FColors.size(); ++i)
      if (FColors[i].rgb() == c.rgb()) return int(i) + 1;
    FColors.push_back(c);
    // After the append, the size is the position plus 1, so the first colour gets index 1.
    return int(FColors.size());
  }

  // Pixels at 96 to the inch: 96 pixels give 1440 twips, the inverse of the division by 15 in the
  // reader.
  static QByteArray Twips(double Pixels) { return QByteArray::number(qRound(Pixels * 15)); }

  // The outermost table that holds the block; nullptr outside tables.
  static QTextTable* OuterTable(const QTextBlock& Block)
  {
    QTextTable* outer = nullptr;
    // The walk goes on to the root frame and keeps the last table met, so a block in a nested
    // table reports the outer one.
    for (QTextFrame* frame = QTextCursor(Block).currentFrame(); frame; frame = frame->parentFrame())
      if (auto* table = qobject_cast<QTextTable*>(frame)) outer = table;
    return outer;
  }

  // The characters From to To of the block as runs; kept OLE groups and
  // pictures as groups of their own.
  QByteArray Runs(const QTextBlock& Block, int From, int To)
  {
    QByteArray out;
    ForFragments(Block, From, To, [&](const QString& Text, const QTextCharFormat& F) {
      if (F.objectType() == RxOleObjectType) {
        // Neighbouring objects of equal format form a single fragment, so the group is written
        // once for each character in it. Pictures below work the same way.
        for (int k = 0; k < Text.size(); ++k)
          out += F.property(RxOleGroupProperty).toByteArray();
      } else if (F.isImageFormat()) {
        for (int k = 0; k < Text.size(); ++k)
          out += Picture(F.toImageFormat());
      } else {
        // The braces end the run's formatting with the run, so no word is needed to turn anything
        // off.
        out += '{' + CharFormat(F) + ' ' + EscapedText(Text) + '}';
      }
    });
    return out;
  }

  // A picture as a \pict group: the bytes it was read with, or the
  // document's image as PNG; \picw, \pich its pixels, the goal its shown
  // size in twips.
  QByteArray Picture(const QTextImageFormat& F)
  {
    QByteArray data = F.property(RxPictureDataProperty).toByteArray();
    QByteArray kind = F.property(RxPictureKindProperty).toByteArray();
    QSize pixels;
    // Without usable original data the image is taken from the document's resources and encoded as
    // PNG. One that cannot be found there is left out.
    if (data.isEmpty() || (kind != "png" && kind != "jpeg")) {
      const QImage image = FDoc.resource(QTextDocument::ImageResource, QUrl(F.name())).value<QImage>();
      if (image.isNull()) return QByteArray();
      QBuffer buffer(&data);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      kind = "png";
      pixels = image.size();
    } else {
      QBuffer buffer(&data);
      pixels = QImageReader(&buffer, kind).size();
    }
    if (!pixels.isValid()) return QByteArray();
    // A format without a size shows the image at its pixel size. A picture 100 pixels wide and
    // shown 48 wide gets \picw100 and \picwgoal720, so no scale words are needed.
    const double width = F.width() > 0 ? F.width() : pixels.width();
    const double height = F.height() > 0 ? F.height() : pixels.height();
    QByteArray out = "{\\pict\\" + kind + "blip\\picw" + QByteArray::number(pixels.width()) + "\\pich" +
                     QByteArray::number(pixels.height()) + "\\picwgoal" + Twips(width) + "\\pichgoal" +
                     Twips(height) + "\r\n";
    const QByteArray hex = data.toHex();
    // 128 digits, or 64 bytes, to a line; the reader skips line ends in picture data.
    for (qsizetype i = 0; i < hex.size(); i += 128)
      out += hex.mid(i, 128) + "\r\n";
    return out + '}';
  }

  // A table as rows of cells: every row defines its cells' right edges
  // (\cellx, in twips) from the columns' widths, then each cell's
  // paragraphs (\intbl) end with \cell and the row with \row. Cells of a
  // table inside a cell are written as its paragraphs.
  QByteArray Table(const QTextTable& T, int From, int To)
  {
    const QTextTableFormat format = T.format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const double total = FDoc.textWidth() > 0 ? FDoc.textWidth() : 624;  // 6.5 inches
    QByteArray edges;
    // Edges add up in pixels and are rounded only when written, so rounding errors do not pile up:
    // widths of 96 and 192 give \cellx1440 and \cellx4320.
    double edge = 0;
    const QByteArray border = format.border() > 0 ? QByteArray(
                                                        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                                        "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10")
                                                  : QByteArray();
    for (int c = 0; c < T.columns(); ++c) {
      // Without a fixed or percentage width a column gets an equal share of the total.
      double width = total / T.columns();
      if (c < constraints.size() && constraints[c].type() == QTextLength::FixedLength)
        width = constraints[c].rawValue();
      else if (c < constraints.size() && constraints[c].type() == QTextLength::PercentageLength)
        width = total * constraints[c].rawValue() / 100;
      edge += std::max(1.0, width);
      edges += border + "\\cellx" + Twips(edge);
    }
    QByteArray out;
    for (int r = 0; r < T.rows(); ++r) {
      out += "\\trowd\\trgaph" + Twips(format.cellPadding()) + edges + "\r\n";
      for (int c = 0; c < T.columns(); ++c) {
        const QTextTableCell cell = T.cellAt(r, c);
        // A cell spanning several columns or rows is written once, where it starts.
        if (cell.row() == r && cell.column() == c) {
          bool first = true;
          for (QTextBlock b = FDoc.findBlock(cell.firstPosition());
               b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
            if (!first) out += "\\par\r\n";
            first = false;
            out += Paragraph(b, true, From, To);
          }
        } else {
          // A place covered by a span still gets an empty cell, because the row must have as many
          // \cell words as \cellx edges.
          out += "\\pard\\intbl ";
        }
        out += "\\cell\r\n";
      }
      out += "\\row\r\n";
    }
    return out;
  }

  QByteArray ParagraphFormat(const QTextBlockFormat& F, bool InTable)
  {
    // \pard clears what the paragraph before has set, so left alignment and zero margins need no
    // words of their own.
    QByteArray out = InTable ? "\\pard\\intbl" : "\\pard";
    const Qt::Alignment a = F.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
      out += "\\qc";
    else if (a & Qt::AlignRight)
      out += "\\qr";
    else if (a & Qt::AlignJustify)
      out += "\\qj";
    if (F.leftMargin() != 0) out += "\\li" + Twips(F.leftMargin());
    if (F.textIndent() != 0) out += "\\fi" + Twips(F.textIndent());
    if (F.rightMargin() != 0) out += "\\ri" + Twips(F.rightMargin());
    if (F.topMargin() != 0) out += "\\sb" + Twips(F.topMargin());
    if (F.bottomMargin() != 0) out += "\\sa" + Twips(F.bottomMargin());
    out += vlxRxRtfLineSpacing(vlxRxLineSpacing(F));
    if (const int level = F.headingLevel(); level >= 1 && level <= 9) {
      // The reader takes the heading from either word; the level is also noted so that the style
      // sheet defines the style \s names.
      out += "\\s" + QByteArray::number(level) + "\\outlinelevel" + QByteArray::number(level - 1);
      FHeadings.insert(level);
    }
    return out + ' ';
  }

  QByteArray CharFormat(const QTextCharFormat& F)
  {
    QByteArray out = "\\f" + QByteArray::number(FontOf(F));
    // An unset size reads as 0, and a default font sized in pixels gives -1, so 10 points is the
    // last resort.
    double points = F.fontPointSize();
    if (points <= 0) points = FDoc.defaultFont().pointSizeF();
    if (points <= 0) points = 10;
    // Sizes are rounded to half points: 10.5 becomes \fs21.
    out += "\\fs" + QByteArray::number(qRound(points * 2));
    // RTF knows only bold or not, so weights from DemiBold upwards are written as bold and read
    // back as plain Bold.
    if (F.fontWeight() >= QFont::DemiBold) out += "\\b";
    if (F.fontItalic()) out += "\\i";
    if (F.fontStrikeOut()) out += "\\strike";
    switch (F.underlineStyle()) {
      case QTextCharFormat::NoUnderline:
        if (F.fontUnderline()) out += "\\ul";
        break;
      case QTextCharFormat::DotLine:
        out += "\\uld";
        break;
      case QTextCharFormat::WaveUnderline:
        out += "\\ulwave";
        break;
      // The dashed styles and the spell-check line have no case here and become a plain underline.
      default:
        out += "\\ul";
        break;
    }
    if (F.boolProperty(RxProtectedProperty)) out += "\\protect";
    if (F.boolProperty(RxHiddenProperty)) out += "\\v";
    if (F.boolProperty(RxDisabledProperty)) out += "\\disabled";
    if (const int author = F.intProperty(RxRevAuthorProperty); author > 0)
      out += "\\revauth" + QByteArray::number(author);
    if (F.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
    if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
    if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush)
      out += "\\cf" + QByteArray::number(ColorIndex(F.foreground().color()));
    if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush)
      out += "\\highlight" + QByteArray::number(ColorIndex(F.background().color()));
    return out;
  }

  const QTextDocument& FDoc;
  // Name and character set.
  std::vector<std::pair<QString, int>> FFonts;
  // The entry at position i is colour i + 1 in the file.
  std::vector<QColor> FColors;
  // Ordered and without repeats, so the style sheet lists each heading level once, in ascending
  // order.
  std::set<int> FHeadings;
  TRxRtfLists FLists;
  std::map<const QTextList*, int> FListNumbers;
};

// ---------------------------------------------------------------- kept objects

// Draws a kept OLE object: its \result, laid out at the object's width.
// Each result is read once into a document of its own, which the handler
// keeps: laying the document out again reads nothing again, so results
// inside results cost what their text does. Depth counts the results this
// document lies in; beyond vlxRxRtfMaxObjectDepth they are not shown.
class TRtfObjectHandler : public QObject, public QTextObjectInterface {
 public:
  // The document owns its handler as a parent and deletes it, and the results kept in it, along
  // with itself.
  TRtfObjectHandler(QTextDocument* Document, int Depth) : QObject(Document), FDepth(Depth) {}

  // Registers a handler of that depth for the document, when it has none.
  static void Register(QTextDocument& Document, int Depth)
  {
    QAbstractTextDocumentLayout* layout = Document.documentLayout();
    // The first handler stays, and with it its depth. Result relies on this when reading a nested
    // document tries to register one of depth 0.
    if (layout->handlerForObject(RxOleObjectType)) return;
    layout->registerHandler(RxOleObjectType, new TRtfObjectHandler(&Document, Depth));
  }

  // The document layout finds the interface by its id (what moc would
  // write for a class that declares the interface).
  void* qt_metacast(const char* Name) override
  {
    if (Name && qstrcmp(Name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(Name);
  }

  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& Format) override
  {
    const QSizeF given(Format.intProperty(RxOleWidthProperty) / 15.0,
                       Format.intProperty(RxOleHeightProperty) / 15.0);
    // Both sides must be given; with only one, the size comes from the laid-out result.
    if (given.width() > 0 && given.height() > 0) return given;
    QTextDocument* result = Result(Format);
    // An object without a readable result still takes up a small square, so that it can be seen as
    // a gap and selected.
    if (!result) return QSizeF(16, 16);
    return result->size();
  }

  void drawObject(QPainter* Painter, const QRectF& Rect, QTextDocument*, int,
                  const QTextFormat& Format) override
  {
    QTextDocument* result = Result(Format);
    if (!result) return;
    Painter->save();
    Painter->translate(Rect.topLeft());
    // Content larger than the object's rectangle is cut off and does not paint over the text
    // around it.
    Painter->setClipRect(QRectF(QPointF(0, 0), Rect.size()));
    result->drawContents(Painter);
    Painter->restore();
  }

 private:
  // The result of the object, read at its first use; nullptr for none.
  QTextDocument* Result(const QTextFormat& Format)
  {
    const QByteArray rtf = Format.property(RxOleResultProperty).toByteArray();
    // The depth limit ends the recursion of results that contain objects with results of their
    // own.
    if (rtf.isEmpty() || FDepth >= vlxRxRtfMaxObjectDepth) return nullptr;
    const int width = Format.intProperty(RxOleWidthProperty);
    // The access creates an empty entry at the first use. The width is part of the key because the
    // same result wraps differently at another width.
    std::unique_ptr<QTextDocument>& kept = FResults[{rtf, width}];
    // A null entry alone means "not tried yet". FFailed tells a failed attempt apart, so bad RTF
    // is not parsed again at each layout and repaint.
    if (kept || FFailed.count({rtf, width})) return kept.get();
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    // This has to happen before the reading: objects inside the result call vlxRegisterRtfObjects,
    // which would otherwise install a handler of depth 0 and defeat the depth limit.
    Register(*doc, FDepth + 1);
    try {
      QTextCursor cursor(doc.get());
      vlxReadRtf(rtf, cursor);
    } catch (const Exception&) {
      FFailed.insert({rtf, width});
      return nullptr;
    }
    // The width is in twips; 0 leaves the text without a fixed wrapping width.
    if (width > 0) doc->setTextWidth(width / 15.0);
    kept = std::move(doc);
    return kept.get();
  }

  const int FDepth;
  std::map<std::pair<QByteArray, int>, std::unique_ptr<QTextDocument>> FResults;
  std::set<std::pair<QByteArray, int>> FFailed;
};

}  // namespace

bool vlxIsRtf(const QByteArray& Bytes)
{
  // Blanks and line ends before the opening brace are accepted; other leading bytes make the
  // answer false.
  int i = 0;
  while (i < Bytes.size() && (Bytes[i] == ' ' || Bytes[i] == '\r' || Bytes[i] == '\n' || Bytes[i] == '\t'))
    ++i;
  return Bytes.mid(i, 5) == "{\\rtf";
}

void vlxReadRtf(const QByteArray& Rtf, QTextCursor& Cursor)
{
  // The size is checked before anything is parsed, so oversized text costs no token tree.
  if (Rtf.size() > vlxRxRtfMaxBytes)
    throw ERxRtfError(QStringLiteral("RTF text is larger than %1 bytes").arg(vlxRxRtfMaxBytes));
  if (!vlxIsRtf(Rtf)) throw ERxRtfError(QStringLiteral("Not an RTF document"));
  // The check above has passed, so only blanks stand before the first brace, and the cut makes the
  // document's group the first node of the tree.
  const int start = int(Rtf.indexOf('{'));
  QByteArray text = Rtf.mid(start);
  // The token tree reads up to the last byte; what follows the document's
  // closing brace is not part of it.
  TRtfReader reader(text, Cursor);
  reader.Run();
}

QByteArray vlxWriteRtf(const QTextDocument& Document, int From, int To)
{
  TRtfWriter writer(Document);
  return writer.Write(From, To);
}

void vlxRegisterRtfObjects(QTextDocument& Document)
{
  // Depth 0 marks a document that is not itself the result of an object.
  TRtfObjectHandler::Register(Document, 0);
}

QString vlxRichPlainText(const QTextDocument& Document, int From, int To)
{
  // The range is limited as in TRtfWriter::Write, so the same From and To cover the same
  // characters in both.
  const int end = Document.characterCount() - 1;
  if (To < 0 || To > end) To = end;
  From = std::clamp(From, 0, To);
  QString out;
  bool firstBlock = true;
  for (QTextBlock block = Document.findBlock(From); block.isValid() && block.position() <= To;
       block = block.next()) {
    if (!firstBlock) {
      // Cells of a row are apart by a tab, paragraphs and rows by a line end.
      const QTextTable* table = QTextCursor(block).currentTable();
      const QTextTableCell cell = table ? table->cellAt(block.position()) : QTextTableCell();
      // Only the first block of a cell after column 0 follows a tab. A table of two rows reads
      // "a", tab, "b", line end, "c", tab, "d", and a second paragraph in a cell follows a line
      // end.
      out += cell.isValid() && cell.column() > 0 && cell.firstPosition() == block.position()
                 ? QStringLiteral("\t")
                 : QStringLiteral("\r\n");
    }
    firstBlock = false;
    ForFragments(block, From, To, [&](const QString& Text, const QTextCharFormat& F) {
      if (F.boolProperty(RxHiddenProperty)) return;  // not shown, so not in the text
      if (F.objectType() == RxOleObjectType) {
        QTextDocument result;
        // An empty or unreadable result throws in vlxReadRtf. Catching it here lets the rest of
        // the document's text still come out.
        try {
          QTextCursor cursor(&result);
          vlxReadRtf(F.property(RxOleResultProperty).toByteArray(), cursor);
        } catch (const Exception&) {
        }
        // As in Runs, one fragment can hold several equal objects, and the result's text is added
        // for each of them.
        for (int k = 0; k < Text.size(); ++k)
          out += result.toPlainText();
      } else if (!F.isImageFormat()) {  // a picture has no text
        QString plain = Text;
        // A line break inside a paragraph becomes the same line end that separates paragraphs.
        plain.replace(QChar(0x2028), QStringLiteral("\r\n"));
        out += plain;
      }
    });
  }
  return out;
}

}  // namespace velmora
