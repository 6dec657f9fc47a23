// The RTF token tree: a text in Rich Text Format parsed into groups, control
// words, hexadecimal characters, control symbols and text runs, searched and
// edited as a tree and written back as RTF. The RTF export merges the rich
// text of a memo into its table cells through it; the rich-text object reads
// and writes its text through it.
//
// Nodes keep slices of the source text (offset and length), so parsing
// copies no text; a header or body that is replaced gets a text of its own.
//
// The reader bounds what an outside text can make it do: groups nest at most
// vlxGmlMaxDepth levels (deeper nesting is an error, never a stack
// overflow), a control word has at most 32 letters and 10 digits, and the
// text is read in one pass that never goes back, so parsing is linear in
// the text.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TStream;
class TGmlRtf;

// Every failure of the token tree (the texts are fixed English).
VELMORA_DECLARE_EXCEPTION(EGmlError, Exception)

// The deepest nesting of groups the reader accepts.
inline constexpr int vlxGmlMaxDepth = 512;

// A slice of the source text, or a replacement when HasData.
struct TGmlStr {
  std::int32_t Pos = 0;
  std::int32_t Len = 0;
  QByteArray Data;
  bool HasData = false;
};

// A list that owns its items.
template <class T>
using TGmlList = std::vector<std::unique_ptr<T>>;

class TGmlNode {
 public:
  TGmlNode() = default;
  virtual ~TGmlNode();
  TGmlNode(const TGmlNode&) = delete;
  TGmlNode& operator=(const TGmlNode&) = delete;

  virtual QByteArray Header() const = 0;
  virtual QByteArray Body() const = 0;
  void SetHeader(const QByteArray& Value);
  void SetBody(const QByteArray& Value);

  TGmlNode* Parent() const { return FParent; }
  int NodesCount() const { return int(FSubNodes.size()); }
  bool Empty() const { return FSubNodes.empty(); }
  TGmlNode* SubNode(int Index) const;
  // Appends a node (taking it) as the last sub-node.
  void AddNode(std::unique_ptr<TGmlNode> Node);
  // Sets the parent of every node of the sub-tree.
  void UpdateParent();
  // The node's index among its parent's sub-nodes; -1 without a parent.
  int SelfSubIndex() const;
  // The sub-nodes First to Last (Last -1: the last one), not owned.
  std::vector<TGmlNode*> Select(int First, int Last) const;
  // Takes the node out of its parent's list: the caller gets it, or, with
  // DestroyItself, it is freed with its sub-tree (and nullptr comes back).
  std::unique_ptr<TGmlNode> Remove(bool DestroyItself);
  // Frees every descendant.
  void DestroyTree();

 protected:
  TGmlStr FHeader;
  TGmlStr FBody;
  TGmlNode* FParent = nullptr;
  TGmlList<TGmlNode> FSubNodes;
};

class TGmlRtfNode : public TGmlNode {
 public:
  explicit TGmlRtfNode(TGmlRtf* Doc) : FDoc(Doc) {}

  QByteArray Header() const override;
  QByteArray Body() const override;
  // The node as RTF (the plain node: its sub-nodes).
  virtual void Serialize(TStream& Stream) const;
  QByteArray SerializeToBytes() const;

  TGmlRtf* Doc() const { return FDoc; }
  // The sub-node at Index, nullptr when out of range.
  TGmlRtfNode* Node(int Index) const;
  // The first descendant (not the node itself), depth first in pre-order,
  // whose header is Hdr; nullptr when none.
  TGmlRtfNode* Find(const QByteArray& Hdr) const;
  // Every node of the sub-tree, the node itself included, whose header is
  // Hdr (every node for an empty Hdr), in pre-order; MaxCount > 0 stops at
  // that many.
  std::vector<TGmlRtfNode*> FindAll(const QByteArray& Hdr, int MaxCount = 0);
  // The sub-nodes First to Last (Last -1: the last one); a blank goes
  // between a control word and a text that follows it directly.
  void SerializeSubNodes(TStream& Stream, int First, int Last) const;

 protected:
  friend class TGmlRtf;
  void SetSlices(std::int32_t HeaderPos, std::int32_t HeaderLen, std::int32_t BodyPos, std::int32_t BodyLen);
  TGmlRtf* FDoc;
};

// "{" tokens "}"; the body is the text inside the braces.
class TGmlRtfGroup : public TGmlRtfNode {
 public:
  using TGmlRtfNode::TGmlRtfNode;
  void Serialize(TStream& Stream) const override;
};

// A control word: backslash, letters (the header), an optional value.
class TGmlRtfControl : public TGmlRtfNode {
 public:
  using TGmlRtfNode::TGmlRtfNode;
  void Serialize(TStream& Stream) const override;

  bool HasValue() const { return FArg; }
  // Raises "RTF control word doesn't have a value" without one.
  std::int32_t Value() const;
  // Sets the value and marks it present.
  void SetValue(std::int32_t Value);

 private:
  friend class TGmlRtf;
  bool FArg = false;
  std::int32_t FArgValue = 0;
};

// A hexadecimal character (\'hh), written back in lower case.
class TGmlRtfNumber : public TGmlRtfNode {
 public:
  using TGmlRtfNode::TGmlRtfNode;
  void Serialize(TStream& Stream) const override;

  std::uint8_t FValue = 0;
};

// A backslash and one byte that is not a letter (\\, \{, \}, \~, \- ...).
class TGmlRtfSymbol : public TGmlRtfNode {
 public:
  using TGmlRtfNode::TGmlRtfNode;
  void Serialize(TStream& Stream) const override;

  char Symbol = 0;
};

// A run of text; written back without its CR and LF bytes.
class TGmlRtfText : public TGmlRtfNode {
 public:
  using TGmlRtfNode::TGmlRtfNode;
  void Serialize(TStream& Stream) const override;
};

// A view of one group of the font table.
class TGmlRtfFont {
 public:
  explicit TGmlRtfFont(TGmlRtfGroup* Group) : FGroup(Group) {}
  // The first "f" control's value; -1 when none.
  std::int32_t Index() const;
  // The first "fcharset" control's value; 0 when none.
  std::int32_t Charset() const;
  // The group's first direct text, one trailing ";" removed.
  QByteArray Name() const;
  TGmlRtfGroup* Group() const { return FGroup; }

 private:
  TGmlRtfGroup* FGroup;
};

// One colour-table entry: its "red", "green" and "blue" controls.
class TGmlRtfColor {
 public:
  TGmlRtfColor(TGmlRtfControl* ARed, TGmlRtfControl* AGreen, TGmlRtfControl* ABlue)
      : R(ARed), G(AGreen), B(ABlue)
  {
  }
  // "\red%d\green%d\blue%d".
  QByteArray Serialize() const;

  TGmlRtfControl* R;
  TGmlRtfControl* G;
  TGmlRtfControl* B;
};

class TGmlRtf {
 public:
  // Parses the whole text; raises EGmlError (or EConvertError for a value
  // beyond 32 bits) on malformed input.
  explicit TGmlRtf(const QByteArray& Text);
  ~TGmlRtf();
  TGmlRtf(const TGmlRtf&) = delete;
  TGmlRtf& operator=(const TGmlRtf&) = delete;

  TGmlRtfNode* Root() const { return FRoot.get(); }
  // Writes the root's sub-nodes.
  void Serialize(TStream& Stream) const;
  QByteArray SerializeToBytes() const;

  int Length() const { return int(FText.size()); }
  // The byte at a 0-based position.
  char Char(int Pos) const;
  // The bytes of a range, clipped to the text.
  QByteArray Copy(int Pos, int Len) const;
  QByteArray Copy(const TGmlStr& Str) const;

  int FontsCount() const { return FFontList ? int(FFontList->size()) : 0; }
  TGmlRtfFont* Font(int Index) const;
  int ColorsCount() const { return FColorList ? int(FColorList->size()) : 0; }
  TGmlRtfColor* Color(int Index) const;

 private:
  // The byte at the cursor; 0 past the range.
  int Peek() const;
  // Parses the range in one pass (see the .cpp).
  void ParseRange(int First, int Last);
  // The token that starts with the backslash at the cursor; nullptr when
  // none does (a backslash at the end or before a zero byte).
  std::unique_ptr<TGmlRtfNode> ParseEscape();
  std::unique_ptr<TGmlRtfNode> ParseControlWord();
  std::unique_ptr<TGmlRtfNode> ParseHexChar();
  std::unique_ptr<TGmlRtfNode> ParseControlSymbol();
  std::unique_ptr<TGmlRtfNode> ParseText();
  void BuildFontList();
  void BuildColorList();

  QByteArray FText;
  std::unique_ptr<TGmlRtfNode> FRoot;
  int FPos = 0;
  int FLast = -1;
  std::unique_ptr<TGmlList<TGmlRtfFont>> FFontList;
  std::unique_ptr<TGmlList<TGmlRtfColor>> FColorList;
};

}  // namespace velmora
