/*
 * Turns RTF text into a tree of tokens that can be searched, edited and written back. The
 * document's constructor parses its text once with a cursor that the token parsers share and
 * advance, then builds the font and colour lists from the finished tree. Nodes own their sub-nodes
 * and point back to their parent. A parsed node also fetches its text through the document, so the
 * document must outlive nodes taken out of the tree. Writing walks down from the root, and each
 * kind of node adds its own syntax.
 */
#include "core/vlxGML.h"

#include <algorithm>
#include <new>

#include "platform/base/Streams.h"

namespace velmora {

namespace {

bool IsLetter(int c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(int c)
{
  return c >= '0' && c <= '9';
}

// Gives 0 to 15 for a digit of either case and -1 for anything else, by which ParseHexChar tells a
// hexadecimal character from a plain symbol.
int HexValue(int c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Write(TStream& Stream, const QByteArray& Bytes)
{
  if (!Bytes.isEmpty()) Stream.WriteBuffer(Bytes.constData(), Bytes.size());
}

void Write(TStream& Stream, char Byte)
{
  Stream.WriteBuffer(&Byte, 1);
}

}  // namespace

// ---------------------------------------------------------------- TGmlNode

TGmlNode::~TGmlNode() = default;

// The replacement wins over the slice from then on, even when it is empty, because HasData decides
// and not the length. A new header changes what Find matches, but only a control word writes its
// header out.
void TGmlNode::SetHeader(const QByteArray& Value)
{
  FHeader.Data = Value;
  FHeader.HasData = true;
}

// Only a text run writes its body out. A group is written from its sub-nodes and a hexadecimal
// character from FValue, so a new body on those leaves the RTF as it was.
void TGmlNode::SetBody(const QByteArray& Value)
{
  FBody.Data = Value;
  FBody.HasData = true;
}

TGmlNode* TGmlNode::SubNode(int Index) const
{
  if (Index < 0 || Index >= NodesCount()) return nullptr;
  return FSubNodes[size_t(Index)].get();
}

// The list owns the node, while FParent is a plain pointer back. Node is dereferenced at once and
// must not be null.
void TGmlNode::AddNode(std::unique_ptr<TGmlNode> Node)
{
  Node->FParent = this;
  FSubNodes.push_back(std::move(Node));
}

void TGmlNode::UpdateParent()
{
  for (const std::unique_ptr<TGmlNode>& node : FSubNodes) {
    node->FParent = this;
    node->UpdateParent();
  }
}

int TGmlNode::SelfSubIndex() const
{
  if (!FParent) return -1;
  const TGmlList<TGmlNode>& siblings = FParent->FSubNodes;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return int(i);
  throw EGmlError(QStringLiteral("RTF node is not contained in the list of parent's subnodes"));
}

// A node without sub-nodes has no valid range: Last stays -1, First 0 is greater, and the call
// throws.
std::vector<TGmlNode*> TGmlNode::Select(int First, int Last) const
{
  if (Last == -1) Last = NodesCount() - 1;
  if (First < 0 || Last >= NodesCount() || First > Last)
    throw EGmlError(QStringLiteral("Invalid range of subnodes [%1, %2]").arg(First).arg(Last));
  std::vector<TGmlNode*> nodes;
  nodes.reserve(size_t(Last - First + 1));
  for (int i = First; i <= Last; ++i)
    nodes.push_back(FSubNodes[size_t(i)].get());
  return nodes;
}

std::unique_ptr<TGmlNode> TGmlNode::Remove(bool DestroyItself)
{
  if (!FParent) return nullptr;
  TGmlList<TGmlNode>& siblings = FParent->FSubNodes;
  const int index = SelfSubIndex();
  // The pointer is moved out before the slot is erased; erasing first would free this node while
  // the method still runs.
  std::unique_ptr<TGmlNode> self = std::move(siblings[size_t(index)]);
  siblings.erase(siblings.begin() + index);
  FParent = nullptr;
  if (DestroyItself) return nullptr;  // `self` frees this node and its sub-tree
  return self;
}

void TGmlNode::DestroyTree()
{
  FSubNodes.clear();
}

// ---------------------------------------------------------------- TGmlRtfNode

void TGmlRtfNode::SetSlices(std::int32_t HeaderPos, std::int32_t HeaderLen, std::int32_t BodyPos,
                            std::int32_t BodyLen)
{
  FHeader.Pos = HeaderPos;
  FHeader.Len = HeaderLen;
  FBody.Pos = BodyPos;
  FBody.Len = BodyLen;
}

// The document prefers a replacement over the slice. Without a document only a replacement can
// give text, and otherwise the result is empty.
QByteArray TGmlRtfNode::Header() const
{
  return FDoc ? FDoc->Copy(FHeader) : FHeader.Data;
}

QByteArray TGmlRtfNode::Body() const
{
  return FDoc ? FDoc->Copy(FBody) : FBody.Data;
}

void TGmlRtfNode::Serialize(TStream& Stream) const
{
  // SerializeSubNodes throws for an empty range, so a node without sub-nodes must not reach it.
  if (!Empty()) SerializeSubNodes(Stream, 0, -1);
}

QByteArray TGmlRtfNode::SerializeToBytes() const
{
  TMemoryStream stream;
  Serialize(stream);
  return stream.Bytes();
}

TGmlRtfNode* TGmlRtfNode::Node(int Index) const
{
  return static_cast<TGmlRtfNode*>(SubNode(Index));
}

// The parser gives groups, texts, symbols and hexadecimal characters a header of length 0, so a
// name such as "fonttbl" matches only control words unless a header was replaced.
TGmlRtfNode* TGmlRtfNode::Find(const QByteArray& Hdr) const
{
  for (const std::unique_ptr<TGmlNode>& sub : FSubNodes) {
    auto* node = static_cast<TGmlRtfNode*>(sub.get());
    if (node->Header() == Hdr) return node;
    if (TGmlRtfNode* found = node->Find(Hdr)) return found;
  }
  return nullptr;
}

std::vector<TGmlRtfNode*> TGmlRtfNode::FindAll(const QByteArray& Hdr, int MaxCount)
{
  std::vector<TGmlRtfNode*> found;
  // Pre-order without recursion: the nodes still to visit, last first.
  std::vector<TGmlRtfNode*> pending{this};
  while (!pending.empty()) {
    TGmlRtfNode* node = pending.back();
    pending.pop_back();
    if (Hdr.isEmpty() || node->Header() == Hdr) {
      found.push_back(node);
      if (MaxCount > 0 && int(found.size()) >= MaxCount) break;
    }
    // With sub-nodes A and B, B is pushed before A, so A and its whole sub-tree are visited before
    // B.
    for (auto it = node->FSubNodes.rbegin(); it != node->FSubNodes.rend(); ++it)
      pending.push_back(static_cast<TGmlRtfNode*>(it->get()));
  }
  return found;
}

void TGmlRtfNode::SerializeSubNodes(TStream& Stream, int First, int Last) const
{
  if (Last == -1) Last = NodesCount() - 1;
  if (First < 0 || Last >= NodesCount() || First > Last)
    throw EGmlError(QStringLiteral("Invalid range [%1, %2] for serialization").arg(First).arg(Last));
  for (int i = First; i <= Last; ++i) {
    const TGmlRtfNode* node = Node(i);
    node->Serialize(Stream);
    // The parser consumes the blank after a control word, so it is put back here: control "b" and
    // text "x" must give "\b x", since "\bx" would read back as one control word. After the last
    // sub-node, Node returns nullptr and no blank is written.
    if (dynamic_cast<const TGmlRtfControl*>(node) && dynamic_cast<const TGmlRtfText*>(Node(i + 1)))
      Write(Stream, ' ');
  }
}

void TGmlRtfGroup::Serialize(TStream& Stream) const
{
  Write(Stream, '{');
  TGmlRtfNode::Serialize(Stream);
  Write(Stream, '}');
}

std::int32_t TGmlRtfControl::Value() const
{
  if (!FArg) throw EGmlError(QStringLiteral("RTF control word doesn't have a value"));
  return FArgValue;
}

void TGmlRtfControl::SetValue(std::int32_t Value)
{
  FArgValue = Value;
  FArg = true;
}

// Header "fs" with the value 24 gives "\fs24". The blank that may have to follow depends on the
// next sibling and is left to SerializeSubNodes.
void TGmlRtfControl::Serialize(TStream& Stream) const
{
  Write(Stream, '\\');
  Write(Stream, Header());
  if (FArg) Write(Stream, QByteArray::number(FArgValue));
}

void TGmlRtfNumber::Serialize(TStream& Stream) const
{
  // Padded to two digits because ParseHexChar reads exactly two: 10 is written as \'0a.
  Write(Stream, "\\'" + QByteArray::number(FValue, 16).rightJustified(2, '0'));
}

void TGmlRtfSymbol::Serialize(TStream& Stream) const
{
  Write(Stream, '\\');
  Write(Stream, Symbol);
}

void TGmlRtfText::Serialize(TStream& Stream) const
{
  QByteArray run = Body();
  // Raw line breaks carry no text in RTF, so the content stays the same; Body still returns them.
  run.removeIf([](char c) { return c == '\r' || c == '\n'; });
  Write(Stream, run);
}

// ---------------------------------------------------------------- fonts and colours

std::int32_t TGmlRtfFont::Index() const
{
  // The search also enters nested groups. The cast gives nullptr both for no match and for a node
  // of another kind.
  const auto* f = dynamic_cast<const TGmlRtfControl*>(FGroup->Find("f"));
  return f && f->HasValue() ? f->Value() : -1;
}

std::int32_t TGmlRtfFont::Charset() const
{
  const auto* charset = dynamic_cast<const TGmlRtfControl*>(FGroup->Find("fcharset"));
  return charset && charset->HasValue() ? charset->Value() : 0;
}

QByteArray TGmlRtfFont::Name() const
{
  // Only direct sub-nodes count, so text in a nested group is not taken for the name. "Sans;"
  // gives "Sans".
  for (int i = 0; i < FGroup->NodesCount(); ++i)
    if (auto* text = dynamic_cast<const TGmlRtfText*>(FGroup->Node(i))) {
      QByteArray name = text->Body();
      if (name.endsWith(';')) name.chop(1);
      return name;
    }
  return QByteArray();
}

QByteArray TGmlRtfColor::Serialize() const
{
  // Value throws for a control without a number, so all three must carry one.
  return "\\red" + QByteArray::number(R->Value()) + "\\green" + QByteArray::number(G->Value()) + "\\blue" +
         QByteArray::number(B->Value());
}

// ---------------------------------------------------------------- TGmlRtf

TGmlRtf::TGmlRtf(const QByteArray& Text) : FText(Text), FRoot(std::make_unique<TGmlRtfNode>(this))
{
  // The tree has to be complete before the lists are built, since both are found by searching it.
  // Their entries are plain pointers into the tree, and an edit does not rebuild them.
  ParseRange(0, Length() - 1);
  FRoot->UpdateParent();
  if (!FRoot->Empty()) {
    BuildFontList();
    BuildColorList();
  }
}

TGmlRtf::~TGmlRtf() = default;

void TGmlRtf::Serialize(TStream& Stream) const
{
  FRoot->Serialize(Stream);
}

QByteArray TGmlRtf::SerializeToBytes() const
{
  return FRoot->SerializeToBytes();
}

char TGmlRtf::Char(int Pos) const
{
  if (Pos < 0 || Pos >= Length())
    throw EGmlError(
        QStringLiteral("The specified index %1 is out of bounds [%2, %3]").arg(Pos).arg(0).arg(Length() - 1));
  return FText[Pos];
}

QByteArray TGmlRtf::Copy(int Pos, int Len) const
{
  const int from = std::clamp(Pos, 0, Length());
  // The sum is taken in 64 bits so that a large Len cannot overflow. In a text of 10 bytes, Pos 8
  // and Len 5 give the range 8 to 10, so 2 bytes; a negative Len gives an empty result.
  const int to = std::clamp(qint64(Pos) + Len, qint64(from), qint64(Length()));
  try {
    return FText.mid(from, to - from);
  } catch (const std::bad_alloc&) {
    throw EGmlError(QStringLiteral("Failed to allocate %1 bytes").arg(to - from));
  }
}

QByteArray TGmlRtf::Copy(const TGmlStr& Str) const
{
  return Str.HasData ? Str.Data : Copy(Str.Pos, Str.Len);
}

TGmlRtfFont* TGmlRtf::Font(int Index) const
{
  if (Index < 0 || Index >= FontsCount()) return nullptr;
  return (*FFontList)[size_t(Index)].get();
}

TGmlRtfColor* TGmlRtf::Color(int Index) const
{
  if (Index < 0 || Index >= ColorsCount()) return nullptr;
  return (*FColorList)[size_t(Index)].get();
}

// ---- the parser

int TGmlRtf::Peek() const
{
  // The cast keeps bytes above 127 positive. A zero byte in the text looks the same to the caller
  // as the end of the range.
  return FPos <= FLast ? static_cast<unsigned char>(FText[FPos]) : 0;
}

void TGmlRtf::ParseRange(int First, int Last)
{
  // First equal to Last is refused too, so a document needs at least two bytes of text.
  if (First < 0 || Last >= Length() || First >= Last)
    throw EGmlError(QStringLiteral("Range for parsing [%1, %2) is out of bounds [%3, %4)")
                        .arg(First)
                        .arg(Last + 1)
                        .arg(0)
                        .arg(Length()));
  FPos = First;
  FLast = Last;
  FRoot->SetSlices(First, 0, First, Last - First + 1);
  // One pass from left to right. The groups still open are on a stack; a
  // group is complete at its closing brace. Where no token starts (a zero
  // byte, a lone backslash at the end, a closing brace outside any group),
  // at an empty group and at the end of the range with groups still open,
  // the parse ends: the groups still open are then no groups, and the tree
  // keeps what came before the outermost of them.
  struct TOpenGroup {
    std::unique_ptr<TGmlRtfGroup> Group;
    // Position of the opening brace, from which the body slice is worked out at the closing one.
    int Start;
  };
  std::vector<TOpenGroup> open;
  const auto add = [&](std::unique_ptr<TGmlRtfNode> Node) {
    if (open.empty())
      FRoot->AddNode(std::move(Node));
    else
      open.back().Group->AddNode(std::move(Node));
  };
  while (FPos <= FLast) {
    const char c = FText[FPos];
    if (c == '{') {
      // The 513th brace open at once throws. The bound also limits how deep Find, Serialize,
      // UpdateParent and the destructors recurse over a parsed tree.
      if (int(open.size()) >= vlxGmlMaxDepth)
        throw EGmlError(QStringLiteral("RTF groups are nested deeper than %1 levels").arg(vlxGmlMaxDepth));
      open.push_back({std::make_unique<TGmlRtfGroup>(this), FPos});
      ++FPos;
      continue;
    }
    if (c == '}') {
      // A closing brace ends the innermost group; it cannot end an empty
      // one, nor stand outside every group.
      if (open.empty() || open.back().Group->Empty()) break;
      // The group leaves the stack before it is added, so that add puts it into the enclosing
      // group or the root and not into itself.
      TOpenGroup done = std::move(open.back());
      open.pop_back();
      // For "{\b x}" the group opens at 0 and closes at 5, so the body starts at 1 and has 5 - 0 -
      // 1 = 4 bytes.
      done.Group->SetSlices(done.Start, 0, done.Start + 1, FPos - done.Start - 1);
      ++FPos;
      add(std::move(done.Group));
      continue;
    }
    std::unique_ptr<TGmlRtfNode> token = c == '\\' ? ParseEscape() : ParseText();
    if (!token) break;
    add(std::move(token));
  }
}

std::unique_ptr<TGmlRtfNode> TGmlRtf::ParseEscape()
{
  if (FPos + 1 > FLast) return nullptr;  // a backslash at the end
  const int next = static_cast<unsigned char>(FText[FPos + 1]);
  if (IsLetter(next)) return ParseControlWord();
  // Tried before the symbol because an apostrophe is a non-letter as well. ParseHexChar moves the
  // cursor only on success, so "\'zz" falls back to the symbol ' followed by the text "zz".
  if (std::unique_ptr<TGmlRtfNode> hex = ParseHexChar()) return hex;
  return ParseControlSymbol();
}

// For "\fs24 x" the header slice is "fs" at offset 1, the digits give 24, and the cursor ends on
// the x. Letters past the 32nd and digits past the 10th are left in place and start a text run.
std::unique_ptr<TGmlRtfNode> TGmlRtf::ParseControlWord()
{
  const int start = FPos;
  const int letters = ++FPos;
  while (FPos - letters < 32 && IsLetter(Peek()))
    ++FPos;
  auto control = std::make_unique<TGmlRtfControl>(this);
  control->SetSlices(letters, FPos - letters, start, 0);
  bool negative = false;
  if (Peek() == '-' || Peek() == '+') {
    negative = Peek() == '-';
    ++FPos;
  }
  const int digits = FPos;
  while (FPos - digits < 10 && IsDigit(Peek()))
    ++FPos;
  if (FPos > digits) {
    // Ten digits can reach 9999999999, so the number is built in 64 bits and checked together with
    // its sign: -2147483648 passes, 2147483648 throws.
    const qint64 magnitude = FText.mid(digits, FPos - digits).toLongLong();
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
      throw EConvertError(QStringLiteral("'%1%2' is not a valid integer value")
                              .arg(negative ? QStringLiteral("-") : QString())
                              .arg(QString::fromLatin1(FText.mid(digits, FPos - digits))));
    control->SetValue(std::int32_t(value));
  }
  // One blank belongs to the control word as its delimiter; a second one is text.
  if (Peek() == ' ' && FPos <= FLast) ++FPos;
  return control;
}

std::unique_ptr<TGmlRtfNode> TGmlRtf::ParseHexChar()
{
  if (FPos + 3 > FLast || FText[FPos] != '\\' || FText[FPos + 1] != '\'') return nullptr;
  const int high = HexValue(static_cast<unsigned char>(FText[FPos + 2]));
  const int low = HexValue(static_cast<unsigned char>(FText[FPos + 3]));
  if (high < 0 || low < 0) return nullptr;
  auto number = std::make_unique<TGmlRtfNumber>(this);
  number->SetSlices(FPos, 0, FPos, 4);
  // The digits e and 9 give 14 * 16 + 9 = 233.
  number->FValue = std::uint8_t(high * 16 + low);
  FPos += 4;
  return number;
}

std::unique_ptr<TGmlRtfNode> TGmlRtf::ParseControlSymbol()
{
  // A zero byte ends the parse like the end of the text does.
  if (FPos + 1 > FLast || FText[FPos] != '\\') return nullptr;
  const char symbol = FText[FPos + 1];
  if (IsLetter(static_cast<unsigned char>(symbol)) || symbol == '\0') return nullptr;
  auto node = std::make_unique<TGmlRtfSymbol>(this);
  node->SetSlices(FPos, 0, FPos, 2);
  node->Symbol = symbol;
  FPos += 2;
  return node;
}

std::unique_ptr<TGmlRtfNode> TGmlRtf::ParseText()
{
  const int start = FPos;
  while (FPos <= FLast) {
    const char c = FText[FPos];
    if (c == '\\' || c == '{' || c == '}' || c == '\0') break;
    ++FPos;
  }
  // An empty run ends the parse. Coming from ParseRange this means a zero byte, since braces and
  // backslashes are handled there first.
  if (FPos == start) return nullptr;
  auto text = std::make_unique<TGmlRtfText>(this);
  text->SetSlices(start, 0, start, FPos - start);
  return text;
}

// The fonts are the groups that follow the "fonttbl" control under the same parent: "{\fonttbl{\f0
// Sans;}{\f1 Serif;}}" gives two. Without that control the list stays null and FontsCount gives 0.
// The parent is never null here, because Find does not return the root it starts from.
void TGmlRtf::BuildFontList()
{
  TGmlRtfNode* table = FRoot->Find("fonttbl");
  if (!table) return;
  FFontList = std::make_unique<TGmlList<TGmlRtfFont>>();
  TGmlNode* parent = table->Parent();
  for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i)
    if (auto* group = dynamic_cast<TGmlRtfGroup*>(parent->SubNode(i)))
      FFontList->push_back(std::make_unique<TGmlRtfFont>(group));
}

// The three controls may come in any order, and an entry is complete once all are seen:
// "\red255\green0\blue0;" gives one. Text is skipped, so a bare ";" makes no entry.
void TGmlRtf::BuildColorList()
{
  TGmlRtfNode* table = FRoot->Find("colortbl");
  if (!table) return;
  FColorList = std::make_unique<TGmlList<TGmlRtfColor>>();
  TGmlNode* parent = table->Parent();
  TGmlRtfControl* entry[3] = {nullptr, nullptr, nullptr};
  const QByteArray names[3] = {"red", "green", "blue"};
  for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i) {
    auto* control = dynamic_cast<TGmlRtfControl*>(parent->SubNode(i));
    if (!control) continue;
    const QByteArray name = control->Header();
    for (int k = 0; k < 3; ++k) {
      if (name != names[k]) continue;
      // A component that comes twice before its entry is complete leaves no clear way to split the
      // table into triples.
      if (entry[k]) throw EGmlError(QStringLiteral("Invalid RTF color table"));
      entry[k] = control;
    }
    if (entry[0] && entry[1] && entry[2]) {
      FColorList->push_back(std::make_unique<TGmlRtfColor>(entry[0], entry[1], entry[2]));
      entry[0] = entry[1] = entry[2] = nullptr;
    }
  }
  if (entry[0] || entry[1] || entry[2]) throw EGmlError(QStringLiteral("Invalid RTF color table"));
}

}  // namespace velmora
