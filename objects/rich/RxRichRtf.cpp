#include "objects/rich/RxRichRtf.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "core/vlxGML.h"
#include "platform/base/CodePages.h"

namespace velmora {

namespace {

// ---------------------------------------------------------------- reader

struct TRtfFontEntry {
  QString Name;
  int CodePage = 0;
};

struct TRtfState {
  bool Bold = false, Italic = false, Strike = false, Hidden = false;
  QTextCharFormat::UnderlineStyle Underline = QTextCharFormat::NoUnderline;
  int Font = -1;
  int HalfPoints = 24;
  int Fore = 0, Back = 0;
  QTextCharFormat::VerticalAlignment Vertical = QTextCharFormat::AlignNormal;
  Qt::Alignment Align = Qt::AlignLeft;
  int LeftIndent = 0, FirstIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  int UnicodeSkip = 1;
};

// Destinations whose content is not text of the document.
const std::set<QByteArray>& SkippedDestinations()
{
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
                                          "tc"};
  return names;
}

// Control words that stand for one character.
const std::map<QByteArray, char16_t>& SymbolWords()
{
  static const std::map<QByteArray, char16_t> words{
      {"line", 0x2028},      {"tab", u'\t'},       {"cell", u'\t'},    {"emdash", 0x2014},
      {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018}, {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
  return words;
}

int Clamp(int Value, int Low, int High)
{
  return std::max(Low, std::min(High, Value));
}

class TRtfReader {
 public:
  TRtfReader(const QByteArray& Text, QTextCursor& Cursor) : FDoc(Text), FCursor(Cursor) {}

  void Run()
  {
    TGmlRtfNode* root = FDoc.Root();
    auto* top = dynamic_cast<TGmlRtfGroup*>(root->Node(0));
    auto* magic = top ? dynamic_cast<TGmlRtfControl*>(top->Node(0)) : nullptr;
    if (!magic || !magic->Header().startsWith("rtf"))
      throw ERxRtfError(QStringLiteral("Not an RTF document"));
    ReadTables(top);
    TRtfState state;
    state.Font = FDefaultFont;
    FCursor.beginEditBlock();
    if (FCursor.hasSelection()) FCursor.removeSelectedText();
    Walk(top, state);
    Flush(state);
    // The document's final paragraph mark ends the last paragraph; it makes
    // no empty one.
    if (FTrailingPar) FCursor.deletePreviousChar();
    ApplyBlock(FLastPara);
    FCursor.endEditBlock();
  }

 private:
  void ReadTables(TGmlRtfGroup* Top)
  {
    for (int i = 0; i < Top->NodesCount(); ++i) {
      auto* c = dynamic_cast<TGmlRtfControl*>(Top->Node(i));
      if (!c || !c->HasValue()) continue;
      if (c->Header() == "ansicpg" && IsCodePageSupported(c->Value())) FAnsiCodePage = c->Value();
      if (c->Header() == "deff") FDefaultFont = c->Value();
    }
    for (int i = 0; i < FDoc.FontsCount(); ++i) {
      TGmlRtfFont* font = FDoc.Font(i);
      TRtfFontEntry entry;
      entry.Name = QString::fromLatin1(font->Name()).trimmed();
      const int charset = font->Charset();
      if (charset != 0 && charset != 1) {
        try {
          entry.CodePage = CharsetToCodePage(charset);
        } catch (const Exception&) {
          entry.CodePage = 0;
        }
        if (entry.CodePage != 0 && !IsCodePageSupported(entry.CodePage)) entry.CodePage = 0;
      }
      FFonts[font->Index()] = entry;
    }
    if (TGmlRtfNode* table = FDoc.Root()->Find("colortbl")) ReadColors(table);
  }

  void ReadColors(TGmlRtfNode* Table)
  {
    TGmlNode* group = Table->Parent();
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
      if (FColors.size() > 4096) break;
    }
  }

  int CodePageOf(const TRtfState& State) const
  {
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
    if (!FBytes.isEmpty()) {
      FChars += CodePageToText(FBytes, CodePageOf(State));
      FBytes.clear();
    }
    if (FChars.isEmpty()) return;
    if (!State.Hidden) {
      FCursor.insertText(FChars, CharFormat(State));
      FTrailingPar = false;
    }
    FChars.clear();
  }

  // Text bytes in the code page of the state's font; the characters a \u
  // asked to skip are dropped first.
  void AddBytes(const QByteArray& Bytes, const TRtfState& State)
  {
    FPendingCodePage = CodePageOf(State);
    for (char c : Bytes) {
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
    if (!FBytes.isEmpty()) {
      FChars += CodePageToText(FBytes, FPendingCodePage);
      FBytes.clear();
    }
    FChars += Char;
  }

  QTextBlockFormat BlockFormat(const TRtfState& State) const
  {
    QTextBlockFormat f;
    f.setAlignment(State.Align);
    f.setLeftMargin(State.LeftIndent / 15.0);
    f.setTextIndent(State.FirstIndent / 15.0);
    f.setRightMargin(State.RightIndent / 15.0);
    f.setTopMargin(State.SpaceBefore / 15.0);
    f.setBottomMargin(State.SpaceAfter / 15.0);
    return f;
  }

  void ApplyBlock(const TRtfState& State) { FCursor.setBlockFormat(BlockFormat(State)); }

  void Paragraph(const TRtfState& State)
  {
    Flush(State);
    ApplyBlock(State);
    FCursor.insertBlock(BlockFormat(State), CharFormat(State));
    FTrailingPar = true;
  }

  void Control(const QByteArray& Word, const TGmlRtfControl& C, TRtfState& State)
  {
    const bool has = C.HasValue();
    const int v = has ? C.Value() : 1;
    const auto change = [&](auto apply) {
      Flush(State);
      apply();
    };
    if (Word == "par" || Word == "row") {
      Paragraph(State);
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
        State.Align = para.Align;
        State.LeftIndent = para.LeftIndent;
        State.FirstIndent = para.FirstIndent;
        State.RightIndent = para.RightIndent;
        State.SpaceBefore = para.SpaceBefore;
        State.SpaceAfter = para.SpaceAfter;
        State.UnicodeSkip = para.UnicodeSkip;
      });
    } else if (Word == "pard") {
      change([&] {
        State.Align = Qt::AlignLeft;
        State.LeftIndent = State.FirstIndent = State.RightIndent = State.SpaceBefore = State.SpaceAfter = 0;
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
      State.Align = Qt::AlignLeft;
    } else if (Word == "qr") {
      State.Align = Qt::AlignRight;
    } else if (Word == "qc") {
      State.Align = Qt::AlignHCenter;
    } else if (Word == "qj") {
      State.Align = Qt::AlignJustify;
    } else if (Word == "li" && has) {
      State.LeftIndent = Clamp(v, -31680, 31680);
    } else if (Word == "ri" && has) {
      State.RightIndent = Clamp(v, -31680, 31680);
    } else if (Word == "fi" && has) {
      State.FirstIndent = Clamp(v, -31680, 31680);
    } else if (Word == "sb" && has) {
      State.SpaceBefore = Clamp(v, 0, 31680);
    } else if (Word == "sa" && has) {
      State.SpaceAfter = Clamp(v, 0, 31680);
    }
  }

  // A kept OLE object: the group's bytes, its \result's RTF and its size.
  void Object(TGmlRtfGroup* Group, const TRtfState& State)
  {
    Flush(State);
    QTextCharFormat f = CharFormat(State);
    f.setObjectType(RxOleObjectType);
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
      QByteArray rtf = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(FAnsiCodePage);
      if (TGmlRtfNode* fonts = FDoc.Root()->Find("fonttbl")) rtf += '{' + fonts->Parent()->Body() + '}';
      if (TGmlRtfNode* colors = FDoc.Root()->Find("colortbl")) rtf += '{' + colors->Parent()->Body() + '}';
      TGmlNode* parent = result->Parent();
      for (int i = result->SelfSubIndex() + 1; i < parent->NodesCount(); ++i)
        rtf += static_cast<TGmlRtfNode*>(parent->SubNode(i))->SerializeToBytes();
      rtf += '}';
      f.setProperty(RxOleResultProperty, rtf);
    }
    FCursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    FTrailingPar = false;
    vlxRegisterRtfObjects(*FCursor.document());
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
        FBytes.append(char(hex->FValue));
      } else if (auto* symbol = dynamic_cast<TGmlRtfSymbol*>(node)) {
        switch (symbol->Symbol) {
          case '\\':
          case '{':
          case '}':
            AddBytes(QByteArray(1, symbol->Symbol), State);
            break;
          case '~':
            AddChar(QChar(0x00A0));
            break;
          case '_':
            AddChar(QChar(0x2011));
            break;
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
        Flush(State);
        if (Skipped(group)) continue;
        auto* first = dynamic_cast<TGmlRtfControl*>(group->Node(0));
        if (first && first->Header() == "object") {
          Object(group, State);
          continue;
        }
        TRtfState inner = State;
        Walk(group, inner);
        Flush(inner);
        // Paragraph properties set inside a group still hold for the
        // paragraph the group ends in.
        FLastPara = inner;
        State.Align = inner.Align;
        State.LeftIndent = inner.LeftIndent;
        State.FirstIndent = inner.FirstIndent;
        State.RightIndent = inner.RightIndent;
        State.SpaceBefore = inner.SpaceBefore;
        State.SpaceAfter = inner.SpaceAfter;
      }
    }
    FLastPara = State;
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
  int FDefaultFont = 0;
  int FPendingCodePage = 1252;
  int FSkip = 0;
  QByteArray FBytes;
  QString FChars;
  bool FTrailingPar = false;
  TRtfState FLastPara;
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
      out += "\\tab ";
    } else if (c == 0x2028 || c == u'\n' || c == u'\r') {
      out += "\\line ";
    } else if (c == 0x00A0) {
      out += "\\~";
    } else if (c >= 0x20 && c < 0x80) {
      out += char(c);
    } else if (c >= 0x80) {
      out += "\\u" + QByteArray::number(c >= 0x8000 ? int(c) - 65536 : int(c)) + '?';
    }
  }
  return out;
}

class TRtfWriter {
 public:
  explicit TRtfWriter(const QTextDocument& Doc) : FDoc(Doc) {}

  QByteArray Write(int From, int To)
  {
    const int end = FDoc.characterCount() - 1;
    if (To < 0 || To > end) To = end;
    From = std::clamp(From, 0, To);
    QByteArray body;
    bool firstBlock = true;
    for (QTextBlock block = FDoc.findBlock(From); block.isValid() && block.position() <= To;
         block = block.next()) {
      if (!firstBlock) body += "\\par\r\n";
      firstBlock = false;
      body += ParagraphFormat(block.blockFormat());
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = std::max(From, fragment.position());
        const int stop = std::min(To, fragment.position() + fragment.length());
        if (start >= stop) continue;
        const QString text = fragment.text().mid(start - fragment.position(), stop - start);
        const QTextCharFormat f = fragment.charFormat();
        if (f.objectType() == RxOleObjectType) {
          for (int k = 0; k < text.size(); ++k)
            body += f.property(RxOleGroupProperty).toByteArray();
          continue;
        }
        body += '{' + CharFormat(f) + ' ' + EscapedText(text) + '}';
      }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < int(FFonts.size()); ++i)
      out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + EscapedText(FFonts[size_t(i)]) + ";}";
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : FColors)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    out += "}\r\n\\viewkind4\\uc1 " + body + "}\r\n";
    return out;
  }

 private:
  int FontIndex(const QString& Name)
  {
    auto it = std::find(FFonts.begin(), FFonts.end(), Name);
    if (it != FFonts.end()) return int(it - FFonts.begin());
    FFonts.push_back(Name);
    return int(FFonts.size()) - 1;
  }

  int ColorIndex(const QColor& Color)
  {
    const QColor c = Color.toRgb();
    for (size_t i = 0; i < FColors.size(); ++i)
      if (FColors[i].rgb() == c.rgb()) return int(i) + 1;
    FColors.push_back(c);
    return int(FColors.size());
  }

  static QByteArray Twips(double Pixels) { return QByteArray::number(qRound(Pixels * 15)); }

  QByteArray ParagraphFormat(const QTextBlockFormat& F)
  {
    QByteArray out = "\\pard";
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
    return out + ' ';
  }

  QByteArray CharFormat(const QTextCharFormat& F)
  {
    QByteArray out;
    const QStringList families = F.fontFamilies().toStringList();
    QString family = families.isEmpty() ? FDoc.defaultFont().family() : families.first();
    out += "\\f" + QByteArray::number(FontIndex(family));
    double points = F.fontPointSize();
    if (points <= 0) points = FDoc.defaultFont().pointSizeF();
    if (points <= 0) points = 10;
    out += "\\fs" + QByteArray::number(qRound(points * 2));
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
      default:
        out += "\\ul";
        break;
    }
    if (F.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
    if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
    if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush)
      out += "\\cf" + QByteArray::number(ColorIndex(F.foreground().color()));
    if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush)
      out += "\\highlight" + QByteArray::number(ColorIndex(F.background().color()));
    return out;
  }

  const QTextDocument& FDoc;
  std::vector<QString> FFonts;
  std::vector<QColor> FColors;
};

// ---------------------------------------------------------------- kept objects

// Draws a kept OLE object: its \result, laid out at the object's width.
class TRtfObjectHandler : public QObject, public QTextObjectInterface {
 public:
  explicit TRtfObjectHandler(QObject* Parent) : QObject(Parent) {}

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
    if (given.width() > 0 && given.height() > 0) return given;
    std::unique_ptr<QTextDocument> result = Result(Format);
    if (!result) return QSizeF(16, 16);
    return result->size();
  }

  void drawObject(QPainter* Painter, const QRectF& Rect, QTextDocument*, int,
                  const QTextFormat& Format) override
  {
    std::unique_ptr<QTextDocument> result = Result(Format);
    if (!result) return;
    Painter->save();
    Painter->translate(Rect.topLeft());
    Painter->setClipRect(QRectF(QPointF(0, 0), Rect.size()));
    result->drawContents(Painter);
    Painter->restore();
  }

 private:
  std::unique_ptr<QTextDocument> Result(const QTextFormat& Format)
  {
    const QByteArray rtf = Format.property(RxOleResultProperty).toByteArray();
    if (rtf.isEmpty()) return nullptr;
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    try {
      QTextCursor cursor(doc.get());
      vlxReadRtf(rtf, cursor);
    } catch (const Exception&) {
      return nullptr;
    }
    const int width = Format.intProperty(RxOleWidthProperty);
    if (width > 0) doc->setTextWidth(width / 15.0);
    return doc;
  }
};

}  // namespace

bool vlxIsRtf(const QByteArray& Bytes)
{
  int i = 0;
  while (i < Bytes.size() && (Bytes[i] == ' ' || Bytes[i] == '\r' || Bytes[i] == '\n' || Bytes[i] == '\t'))
    ++i;
  return Bytes.mid(i, 5) == "{\\rtf";
}

void vlxReadRtf(const QByteArray& Rtf, QTextCursor& Cursor)
{
  if (Rtf.size() > vlxRxRtfMaxBytes)
    throw ERxRtfError(QStringLiteral("RTF text is larger than %1 bytes").arg(vlxRxRtfMaxBytes));
  if (!vlxIsRtf(Rtf)) throw ERxRtfError(QStringLiteral("Not an RTF document"));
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
  QAbstractTextDocumentLayout* layout = Document.documentLayout();
  if (layout->handlerForObject(RxOleObjectType)) return;
  layout->registerHandler(RxOleObjectType, new TRtfObjectHandler(&Document));
}

QString vlxRichPlainText(const QTextDocument& Document, int From, int To)
{
  const int end = Document.characterCount() - 1;
  if (To < 0 || To > end) To = end;
  From = std::clamp(From, 0, To);
  QString out;
  bool firstBlock = true;
  for (QTextBlock block = Document.findBlock(From); block.isValid() && block.position() <= To;
       block = block.next()) {
    if (!firstBlock) out += QStringLiteral("\r\n");
    firstBlock = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int start = std::max(From, fragment.position());
      const int stop = std::min(To, fragment.position() + fragment.length());
      if (start >= stop) continue;
      const QString text = fragment.text().mid(start - fragment.position(), stop - start);
      const QTextCharFormat f = fragment.charFormat();
      if (f.objectType() == RxOleObjectType) {
        QTextDocument result;
        try {
          QTextCursor cursor(&result);
          vlxReadRtf(f.property(RxOleResultProperty).toByteArray(), cursor);
        } catch (const Exception&) {
        }
        for (int k = 0; k < text.size(); ++k)
          out += result.toPlainText();
        continue;
      }
      QString plain = text;
      plain.replace(QChar(0x2028), QStringLiteral("\r\n"));
      out += plain;
    }
  }
  return out;
}

}  // namespace velmora
