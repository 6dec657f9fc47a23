// The RTF token tree: parsing into nodes, writing back, the font and colour
// lists, searching and editing, the fixed error texts, and the reader's
// bounds on hostile input.
#include <gtest/gtest.h>

#include "core/vlxGML.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

QByteArray RoundTrip(const QByteArray& Text)
{
  TGmlRtf rtf(Text);
  return rtf.SerializeToBytes();
}

template <class T>
T* NodeAs(TGmlRtfNode* Parent, int Index)
{
  return dynamic_cast<T*>(Parent->Node(Index));
}

QString ErrorOf(const QByteArray& Text)
{
  try {
    TGmlRtf rtf(Text);
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

// Each text is written back as the second one.
TEST(GmlRtf, RoundTrips)
{
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"\\b0 text", "\\b0 text"},
      {"\\u-3?x", "\\u-3 ?x"},
      {"\\'e9\\'0A\\'Ff", "\\'e9\\'0a\\'ff"},
      // Escaped backslash and braces are control symbols, written unchanged.
      {"a\\\\b\\{c\\}d", "a\\\\b\\{c\\}d"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello\\par}",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello\\par}"},
      {"line\r\none\ntwo\\par\r\nnext", "lineonetwo\\par next"},
      {"\\pard\\plain\\f1\\fs20 x", "\\pard\\plain\\f1\\fs20 x"},
      {"\\fi-360\\li+720 x", "\\fi-360\\li720 x"},
      {"\\~\\-\\_", "\\~\\-\\_"},
      // An empty group ends the parse; so does a zero byte.
      {"ab{}cd", "ab"},
      // An unclosed group is no group: the parse ends before it.
      {"x{\\b y", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundTrip(c.In), QByteArray(c.Out)) << c.In;
  // A zero byte inside the text ends the parse.
  EXPECT_EQ(RoundTrip(QByteArray("ab\0cd", 5)), QByteArray("ab"));
}

TEST(GmlRtf, NodesOfEachKind)
{
  TGmlRtf rtf(QByteArray("\\b0 text\\u-3\\pard\\'e9\\\\{\\i x}"));
  TGmlRtfNode* root = rtf.Root();
  ASSERT_EQ(root->NodesCount(), 7);
  auto* b = NodeAs<TGmlRtfControl>(root, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Header(), QByteArray("b"));
  EXPECT_EQ(b->Value(), 0);
  auto* text = NodeAs<TGmlRtfText>(root, 1);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Body(), QByteArray("text"));
  EXPECT_EQ(NodeAs<TGmlRtfControl>(root, 2)->Value(), -3);
  auto* pard = NodeAs<TGmlRtfControl>(root, 3);
  EXPECT_FALSE(pard->HasValue());
  try {
    (void)pard->Value();
    ADD_FAILURE() << "a value without digits";
  } catch (const EGmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("RTF control word doesn't have a value"));
  }
  EXPECT_EQ(NodeAs<TGmlRtfNumber>(root, 4)->FValue, 233);
  EXPECT_EQ(NodeAs<TGmlRtfSymbol>(root, 5)->Symbol, '\\');
  auto* group = NodeAs<TGmlRtfGroup>(root, 6);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Body(), QByteArray("\\i x"));
  EXPECT_EQ(group->NodesCount(), 2);
  EXPECT_EQ(group->Node(0)->Parent(), group);
  EXPECT_EQ(root->Body(), rtf.Copy(0, rtf.Length()));
}

TEST(GmlRtf, ControlWordOfFortyLettersIsSplit)
{
  const QByteArray letters(40, 'a');
  TGmlRtf rtf("\\" + letters);
  ASSERT_EQ(rtf.Root()->NodesCount(), 2);
  EXPECT_EQ(rtf.Root()->Node(0)->Header(), letters.left(32));
  EXPECT_EQ(NodeAs<TGmlRtfText>(rtf.Root(), 1)->Body(), letters.mid(32));
}

TEST(GmlRtf, FontAndColourLists)
{
  TGmlRtf rtf(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f3\\fcharset204 Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\\pard x}");
  ASSERT_EQ(rtf.FontsCount(), 2);
  EXPECT_EQ(rtf.Font(0)->Index(), 0);
  EXPECT_EQ(rtf.Font(0)->Charset(), 0);
  EXPECT_EQ(rtf.Font(0)->Name(), QByteArray("Arial"));
  EXPECT_EQ(rtf.Font(1)->Index(), 3);
  EXPECT_EQ(rtf.Font(1)->Charset(), 204);
  EXPECT_EQ(rtf.Font(1)->Name(), QByteArray("Times New Roman"));
  EXPECT_EQ(rtf.Font(2), nullptr);
  // The automatic entry is not in the list: item 0 is RTF colour 1.
  ASSERT_EQ(rtf.ColorsCount(), 1);
  EXPECT_EQ(rtf.Color(0)->Serialize(), QByteArray("\\red255\\green0\\blue0"));
  EXPECT_EQ(rtf.Color(-1), nullptr);

  TGmlRtf plain("\\pard x");
  EXPECT_EQ(plain.FontsCount(), 0);
  EXPECT_EQ(plain.ColorsCount(), 0);
  EXPECT_EQ(ErrorOf("{\\colortbl;\\red1\\red2\\green0\\blue0;}"), QStringLiteral("Invalid RTF color table"));
  EXPECT_EQ(ErrorOf("{\\colortbl;\\red1\\green2;}"), QStringLiteral("Invalid RTF color table"));
}

TEST(GmlRtf, SearchAndEdit)
{
  TGmlRtf rtf("{\\b x}\\pard y{\\pard\\f1 z}");
  TGmlRtfNode* root = rtf.Root();
  TGmlRtfNode* pard = root->Find("pard");
  ASSERT_TRUE(pard);
  EXPECT_EQ(pard->SelfSubIndex(), 1);
  EXPECT_EQ(root->FindAll("pard").size(), 2u);
  EXPECT_EQ(root->FindAll("pard", 1).size(), 1u);
  // Every node, the root included, in pre-order.
  const std::vector<TGmlRtfNode*> all = root->FindAll(QByteArray());
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[0], root);
  EXPECT_EQ(all[2]->Header(), QByteArray("b"));

  EXPECT_EQ(root->Select(1, -1).size(), 3u);
  try {
    (void)root->Select(2, 1);
    ADD_FAILURE();
  } catch (const EGmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid range of subnodes [2, 1]"));
  }

  pard->SetHeader("par");
  for (TGmlRtfNode* inner : root->FindAll("pard"))
    inner->Remove(true);
  static_cast<TGmlRtfControl*>(root->Find("f"))->SetValue(7);
  EXPECT_EQ(rtf.SerializeToBytes(), QByteArray("{\\b x}\\par y{\\f7 z}"));

  TMemoryStream part;
  root->SerializeSubNodes(part, 1, 2);
  EXPECT_EQ(part.Bytes(), QByteArray("\\par y"));
  try {
    root->SerializeSubNodes(part, 0, 9);
    ADD_FAILURE();
  } catch (const EGmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid range [0, 9] for serialization"));
  }
  std::unique_ptr<TGmlNode> taken = root->Node(0)->Remove(false);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(taken->SelfSubIndex(), -1);
  EXPECT_EQ(root->NodesCount(), 3);
  root->DestroyTree();
  EXPECT_TRUE(root->Empty());
}

TEST(GmlRtf, FixedErrorTexts)
{
  EXPECT_EQ(ErrorOf("x"), QStringLiteral("Range for parsing [0, 1) is out of bounds [0, 1)"));
  EXPECT_EQ(ErrorOf(""), QStringLiteral("Range for parsing [0, 0) is out of bounds [0, 0)"));
  EXPECT_EQ(ErrorOf("\\u99999999999"), QStringLiteral("'9999999999' is not a valid integer value"));
  TGmlRtf rtf("ab");
  EXPECT_EQ(rtf.Char(1), 'b');
  try {
    (void)rtf.Char(2);
    ADD_FAILURE();
  } catch (const EGmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The specified index 2 is out of bounds [0, 1]"));
  }
  EXPECT_EQ(rtf.Copy(1, 10), QByteArray("b"));
  EXPECT_EQ(rtf.Copy(-3, 4), QByteArray("a"));
}

// Deep nesting is an error, never a stack overflow; nesting up to the bound
// parses.
TEST(GmlRtf, HostileInputIsBounded)
{
  const QByteArray deep = QByteArray(1000000, '{') + "x" + QByteArray(1000000, '}');
  EXPECT_EQ(ErrorOf(deep), QStringLiteral("RTF groups are nested deeper than %1 levels").arg(vlxGmlMaxDepth));
  const QByteArray allowed = QByteArray(vlxGmlMaxDepth, '{') + "x" + QByteArray(vlxGmlMaxDepth, '}');
  EXPECT_EQ(RoundTrip(allowed), allowed);
  // A group that never closes around many that do: nothing parses, and the
  // reader gives up once.
  QByteArray unclosed = "{";
  for (int i = 0; i < 300000; ++i)
    unclosed += "{x}";
  TGmlRtf open(unclosed);
  EXPECT_TRUE(open.Root()->Empty());
}
