/*
 * Checks the XML item tree, its reader and its writer against each other. Most tests parse a
 * literal document through Load and inspect the items; others build items by hand and compare the
 * text they produce. The round-trip tests join both paths: they save a built tree, load the bytes
 * again and expect the same values and the same bytes. Malformed input must surface as
 * EzsXMLFormatError, while tree changes that break the depth or parent rules raise
 * EInvalidOperation.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "platform/base/Streams.h"
#include "script/zs_xml.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Parses into a fresh document that the caller owns. A format error passes straight through to the
// test, and the half-read document is destroyed on the way out.
std::unique_ptr<TzsXMLDocument> Load(const QByteArray& bytes)
{
  auto document = std::make_unique<TzsXMLDocument>();
  document->LoadFromBytes(bytes);
  return document;
}

// All five spellings must give a root named "a" without children. The fourth is never closed: the
// reader accepts the end of input in place of the closing tag, which the depth test relies on too.
TEST(ScriptXml, EmptyElementForms)
{
  for (const char* text : {"<?xml version=\"1.0\"?><a x=\"1\"/>", "<?xml version=\"1.0\"?><a/>",
                           "<?xml version=\"1.0\"?><a x=\"1\"></a>", "<?xml version=\"1.0\"?><a>",
                           "<?xml version=\"1.0\"?><a x=\"1\" />"}) {
    SCOPED_TRACE(text);
    auto document = Load(text);
    EXPECT_EQ(document->Root()->Name(), QStringLiteral("a"));
    EXPECT_EQ(document->Root()->Count(), 0);
  }
  // The space before the slash must not become part of the attribute.
  EXPECT_EQ(Load("<?xml version=\"1.0\"?><a x=\"1\" />")->Root()->Prop(QStringLiteral("x")),
            QStringLiteral("1"));
}

// One message covers all the failures: no declaration, a closing tag with the wrong name, a tag
// cut short, a stray "<", an empty name, an open comment, empty input and plain text. An exception
// of another type would escape the handler and fail the test.
TEST(ScriptXml, MalformedInputRaisesInvalidFileFormat)
{
  for (const char* text : {"<a/>", "<?xml?><a><b></c></a>", "<?xml?><a><b", "<?xml?><a><<b/></a>",
                           "<?xml?><a><></a>", "<?xml?><a><!-- open", "", "just text"}) {
    SCOPED_TRACE(text);
    try {
      Load(text);
      ADD_FAILURE() << "no exception";
    } catch (const EzsXMLFormatError& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format"));
      // Ancestry is asked for by class name here, separately from the C++ type that the handler
      // matched.
      EXPECT_TRUE(error.InheritsFrom(QStringLiteral("Exception")));
    }
  }
}

TEST(ScriptXml, CommentsAndTextBetweenElementsAreSkipped)
{
  // The input starts with a UTF-8 byte order mark. In the first comment neither the ">" of
  // "<comment>" nor the lone "--" may end it, and "<!---->" is a complete, empty comment. The
  // words "text" and "more" must not turn into items, so the root has exactly two.
  auto document = Load(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a <comment> -- here -->\r\n<root>text<a/><!---->more<b>"
      "<c x=\"&#60;\"/></b></root>");
  const TzsXMLItem* root = document->Root();
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Items(0)->Name(), QStringLiteral("a"));
  ASSERT_EQ(root->Items(1)->Count(), 1);
  // The attribute is written as x and asked for as X, so the lookup ignores case; the value comes
  // back decoded.
  EXPECT_EQ(root->Items(1)->Items(0)->Prop(QStringLiteral("X")), QStringLiteral("<"));
}

TEST(ScriptXml, CommentEndingWithThreeDashesEndsThere)
{
  // The extra dashes belong to the comment. A scanner that starts over after a failed match at
  // "---" would miss the end and swallow the element that follows, giving fewer than two items.
  auto document = Load("<?xml version=\"1.0\"?><root><!-- x ---><a/><!-- y ----><b/></root>");
  ASSERT_EQ(document->Root()->Count(), 2);
  EXPECT_EQ(document->Root()->Items(1)->Name(), QStringLiteral("b"));
}

TEST(ScriptXml, HugeAttributesReadInOnePass)
{
  // 16 << 20 is 16,777,216 characters; the cast makes the shift happen in qsizetype.
  constexpr qsizetype kSize = qsizetype(16) << 20;
  QByteArray bytes = "<?xml version=\"1.0\"?><root big=\"";
  bytes.append(kSize, 'x');
  bytes += "\" small=\"1\"><a/></root>";
  auto document = Load(bytes);
  // Drops the test's own copy of the input; the checks below need only the document.
  bytes = QByteArray();
  EXPECT_EQ(document->Root()->Prop(QStringLiteral("big")).size(), kSize);
  EXPECT_EQ(document->Root()->Prop(QStringLiteral("small")), QStringLiteral("1"));
  EXPECT_EQ(document->Root()->Count(), 1);
}

TEST(ScriptXml, PropLookup)
{
  TzsXMLItem item;
  // The name "subtext" comes first so that a plain substring search for "text" would wrongly
  // return "no". The last value has no closing quote and reads to the end of the text. Decimal
  // references and &quot; are decoded, but the hexadecimal &#x41; stays as written.
  item.SetText(QStringLiteral("subtext=\"no\" text=\"a&#13;&#10;b&quot;c&#38;&#x41;\" n=\"open"));
  EXPECT_EQ(item.Prop(QStringLiteral("TEXT")), QStringLiteral("a\r\nb\"c&&#x41;"));
  EXPECT_EQ(item.Prop(QStringLiteral("ext")), QString());
  // Prop gives an empty string for a missing attribute, so only PropExists can tell missing from
  // empty.
  EXPECT_FALSE(item.PropExists(QStringLiteral("ext")));
  EXPECT_TRUE(item.PropExists(QStringLiteral("Subtext")));
  EXPECT_EQ(item.Prop(QStringLiteral("n")), QStringLiteral("open"));
  EXPECT_EQ(item.Prop(QStringLiteral("missing")), QString());
}

TEST(ScriptXml, PropSetAppendsOrReplacesInPlace)
{
  TzsXMLItem item;
  item.SetProp(QStringLiteral("a"), QStringLiteral("1"));
  EXPECT_EQ(item.Text(), QStringLiteral("a=\"1\""));
  item.SetProp(QStringLiteral("b"), QStringLiteral("2"));
  EXPECT_EQ(item.Text(), QStringLiteral("a=\"1\" b=\"2\""));
  // Replacing matches the name without regard to case, keeps the attribute's position before b and
  // takes over the new spelling "A". The quote is stored as &#34;, since a bare one would end the
  // value.
  item.SetProp(QStringLiteral("A"), QStringLiteral("x\"y"));
  EXPECT_EQ(item.Text(), QStringLiteral("A=\"x&#34;y\" b=\"2\""));
  EXPECT_EQ(item.Prop(QStringLiteral("a")), QStringLiteral("x\"y"));
}

TEST(ScriptXml, EscapeCoversEveryCharacterThatBreaksAnAttribute)
{
  // Apostrophes stay as they are, because values are written between double quotes.
  EXPECT_EQ(zsXMLEscape(QStringLiteral("plain 'text'")), QStringLiteral("plain 'text'"));
  EXPECT_EQ(zsXMLEscape(QStringLiteral("<a>\"&\r\n\t")),
            QStringLiteral("&#60;a&#62;&#34;&#38;&#13;&#10;&#9;"));
  // The ampersand itself is escaped, so text that merely looks like an entity comes back as that
  // text and not as a quote.
  EXPECT_EQ(zsXMLEscape(QStringLiteral("&quot;")), QStringLiteral("&#38;quot;"));
  // Inputs where unescaping could go wrong: complete and broken references, a line break, a
  // surrogate without its partner and a character outside the 16-bit range.
  const QString samples[] = {QStringLiteral("'a&#65;b'"), QStringLiteral("&quot;&amp;&#;&#12"),
                             QStringLiteral("x\r\ny"), QString(QChar(0xD800)) + QStringLiteral("z"),
                             QString::fromUcs4(U"\U0001F600 \u00e9")};
  for (const QString& s : samples)
    EXPECT_EQ(zsXMLUnescape(zsXMLEscape(s)), s) << qPrintable(s);
}

TEST(ScriptXml, TreeOperations)
{
  TzsXMLItem root;
  TzsXMLItem* a = root.Add();
  a->SetName(QStringLiteral("a"));
  // FindItem adds an item when none has the name, so the count rises to 2. The second call, in the
  // other case, finds that same item. Find only searches and answers an index or -1.
  TzsXMLItem* b = root.FindItem(QStringLiteral("B"));
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.FindItem(QStringLiteral("b")), b);
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.Find(QStringLiteral("A")), 0);
  EXPECT_EQ(root.Find(QStringLiteral("c")), -1);
  EXPECT_EQ(b->Root(), &root);

  auto* moved = new TzsXMLItem;
  moved->SetName(QStringLiteral("m"));
  a->AddItem(moved);
  // Inserting an item that already has a parent moves it: it leaves a's list and its Parent
  // changes, so it is never in two lists.
  root.InsertItem(0, moved);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.IndexOf(moved), 0);
  EXPECT_EQ(moved->Parent(), &root);
  EXPECT_EQ(a->IndexOf(moved), -1);

  // Assign copies the children as new items whose parent is the copy, here m, a and B.
  TzsXMLItem copy;
  copy.Assign(&root);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Items(0)->Name(), QStringLiteral("m"));
  EXPECT_EQ(copy.Items(0)->Parent(), &copy);

  delete a;  // leaves its parent's list
  EXPECT_EQ(root.Count(), 2);
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}

// Writes a tree holding every awkward value, then checks the file with
// xmllint and reads it back.
TEST(ScriptXml, WrittenDocumentsAreWellFormedAndReadBackEqual)
{
  // Unescaped line breaks and tabs in an attribute would be turned into spaces by a conforming XML
  // parser, so these values test the escaping as well as the markup characters.
  const QString values[] = {QStringLiteral("'a&#65;b'"), QStringLiteral("x < y > z & \"q\""),
                            QStringLiteral("line1\r\nline2\ttab"), QStringLiteral("&quot;"),
                            QString::fromUcs4(U"\u00e9\u4e2d\U0001F600")};
  for (bool indent : {false, true}) {
    TzsXMLDocument document;
    document.SetAutoIndent(indent);
    document.Root()->SetName(QStringLiteral("program"));
    TzsXMLItem* parent = document.Root();
    for (int i = 0; i < int(std::size(values)); ++i) {
      TzsXMLItem* item = parent->Add();
      item->SetName(QStringLiteral("item"));
      item->SetProp(QStringLiteral("text"), values[i]);
      item->SetProp(QStringLiteral("pos"), QStringLiteral("1:%1").arg(i));
      // Every even item becomes the next parent: 1 and 2 go under 0, then 3 and 4 go under 2. This
      // gives both siblings and nesting.
      parent = i % 2 ? parent : item;
    }
    const QByteArray bytes = document.SaveToBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>"));
    // The line breaks inside values are written as references, so a raw CR LF can come only from
    // indentation.
    EXPECT_EQ(bytes.contains("\r\n"), indent);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    document.SaveToFile(file);
    if (haveTool(QStringLiteral("xmllint"))) {
      const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
      EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    }
    TzsXMLDocument loaded;
    loaded.LoadFromFile(file);
    // Indentation is a setting of the document that saves, so it must match before the bytes are
    // compared.
    loaded.SetAutoIndent(indent);
    EXPECT_EQ(loaded.SaveToBytes(), bytes);
    const TzsXMLItem* item = loaded.Root();
    for (int i = 0; i < int(std::size(values)); ++i) {
      // Follows the path used for building, finding each item by its "pos" and descending after
      // the even ones. The assertion stops the test before a null item is used.
      const TzsXMLItem* next = nullptr;
      for (int k = 0; k < item->Count(); ++k)
        if (item->Items(k)->Prop(QStringLiteral("pos")) == QStringLiteral("1:%1").arg(i))
          next = item->Items(k);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->Prop(QStringLiteral("text")), values[i]);
      item = i % 2 ? item : next;
    }
  }
}

TEST(ScriptXml, ReaderLeavesStreamAfterRootElement)
{
  // Whatever the reader buffers, the stream must end up positioned just after the root's closing
  // tag.
  TBytesStream stream(QByteArray("<?xml version=\"1.0\"?><a><b/></a>TAIL"));
  TzsXMLDocument document;
  document.LoadFromStream(stream);
  EXPECT_EQ(stream.ReadToEnd(), QByteArray("TAIL"));
}

TEST(ScriptXml, WriterWritesOnlyToItsStream)
{
  TzsXMLItem root;
  root.SetName(QStringLiteral("a"));
  root.Add()->SetName(QStringLiteral("b"));
  TBytesStream out;
  TBytesStream parked(QByteArray("kept"));
  {
    // The inner scope destroys the writer before the streams are compared, so output written at
    // that point would be counted too.
    TzsXMLWriter writer(out);
    EXPECT_EQ(writer.TempStream(), nullptr);
    writer.SetTempStream(&parked);
    EXPECT_EQ(writer.TempStream(), &parked);
    writer.WriteHeader();
    writer.WriteRootItem(&root);
  }
  EXPECT_EQ(out.Bytes(), QByteArray("<?xml version=\"1.0\"?><a><b/></a>"));
  EXPECT_EQ(parked.Bytes(), QByteArray("kept"));
}

TEST(ScriptXml, DepthIsBounded)
{
  QByteArray deep = "<?xml version=\"1.0\"?>";
  // The tags are left unclosed on purpose: the reader accepts that, as the 1000 levels below show,
  // so only the depth can cause the refusal.
  for (int i = 0; i < TzsXMLReader::kMaxDepth + 10; ++i)
    deep += "<a>";
  EXPECT_THROW(Load(deep), EzsXMLFormatError);
  QByteArray ok = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 1000; ++i)
    ok += "<a>";
  EXPECT_NO_THROW(Load(ok));
}

// Building stops at the depth the reader accepts, so that every saved
// document reads back; saving and freeing such a tree use no recursion.
TEST(ScriptXml, DeepTreesAreRefusedWhenBuiltAndSaveAndReadBack)
{
  TzsXMLDocument document;
  document.Root()->SetName(QStringLiteral("r"));
  TzsXMLItem* item = document.Root();
  int levels = 0;
  try {
    // The limit of 100000 only keeps the loop finite. When Add throws, neither item nor levels
    // changes, so item stays the deepest one and levels counts the successful additions.
    for (; levels < 100000; ++levels) {
      item = item->Add();
      item->SetName(QStringLiteral("e"));
    }
  } catch (const EInvalidOperation&) {
  }
  EXPECT_EQ(levels, TzsXMLItem::kMaxDepth);
  EXPECT_EQ(item->Level(), TzsXMLItem::kMaxDepth);
  const QByteArray bytes = document.SaveToBytes();
  auto copy = Load(bytes);
  int depth = 0;
  for (const TzsXMLItem* i = copy->Root(); i->Count() > 0; i = i->Items(0))
    ++depth;
  EXPECT_EQ(depth, TzsXMLItem::kMaxDepth);
  EXPECT_EQ(copy->SaveToBytes(), bytes);

  // A subtree that would end deeper than the bound is refused as a whole,
  // and so is a move that would make an item its own descendant.
  auto* branch = new TzsXMLItem;
  branch->Add()->Add();
  // This item sits one level above the bound. The branch is three items tall, so its lowest would
  // land two levels too deep. The refusal must leave both sides as they were.
  TzsXMLItem* nearBottom = item->Parent();
  EXPECT_THROW(nearBottom->AddItem(branch), EInvalidOperation);
  EXPECT_EQ(branch->Parent(), nullptr);
  EXPECT_EQ(nearBottom->Count(), 1);
  // The root has level 0, so the branch gets 1, its child 2 and its grandchild 3.
  document.Root()->AddItem(branch);
  EXPECT_EQ(branch->Items(0)->Items(0)->Level(), 3);
  EXPECT_THROW(branch->Items(0)->AddItem(branch), EInvalidOperation);
  EXPECT_THROW(branch->AddItem(branch), EInvalidOperation);
  EXPECT_THROW(branch->SetParent(branch->Items(0)->Items(0)), EInvalidOperation);
  EXPECT_EQ(branch->Parent(), document.Root());
  // A free item can take the full-depth tree, but the branch already sits at level 1, where the
  // same copy would go one level too deep.
  TzsXMLItem deepCopy;
  deepCopy.Assign(document.Root());
  EXPECT_THROW(branch->Assign(document.Root()), EInvalidOperation);
  EXPECT_EQ(branch->Count(), 1);
  // Copying an item's own descendant onto it works on a copy of the source.
  branch->Items(0)->Items(0)->SetName(QStringLiteral("leaf"));
  branch->Assign(branch->Items(0));
  ASSERT_EQ(branch->Count(), 1);
  EXPECT_EQ(branch->Items(0)->Name(), QStringLiteral("leaf"));
  EXPECT_EQ(branch->Items(0)->Count(), 0);

  // A wide tree: adding is constant-time and freeing is linear.
  TzsXMLItem wide;
  for (int i = 0; i < 200000; ++i)
    wide.Add();
  EXPECT_EQ(wide.Count(), 200000);
  wide.Clear();
  EXPECT_EQ(wide.Count(), 0);
}

TEST(ScriptXml, TruncatedDocumentsNeverCrash)
{
  TzsXMLDocument document;
  document.Root()->SetName(QStringLiteral("r"));
  for (int i = 0; i < 50; ++i) {
    TzsXMLItem* item = document.Root()->Add();
    item->SetName(QStringLiteral("e%1").arg(i));
    item->SetProp(QStringLiteral("v"), QStringLiteral("<&\"%1\">").arg(i));
    item->Add()->SetName(QStringLiteral("child"));
  }
  const QByteArray bytes = document.SaveToBytes();
  // The fixed seed makes every run cut at the same places.
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    // The remainder is at most size - 1, so the document is always missing at least its last byte.
    const int cut = int(random() % uint32_t(bytes.size()));
    // Loading may succeed or raise the format error; in the second case the reported offset must
    // lie within the bytes given.
    try {
      Load(bytes.left(cut));
    } catch (const EzsXMLFormatError& error) {
      EXPECT_LE(error.Offset(), cut);
    }
  }
}

}  // namespace
}  // namespace velmora::test
