#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "core/vlxXML.h"
#include "platform/base/CodePages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Variant.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

const QByteArray kHeader = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

// Loads bytes fully into a document (raises like the reader does).
void load(TvlxXMLDocument& doc, const QByteArray& bytes)
{
  TBytesStream stream(bytes);
  doc.LoadFromStream(stream);
}

QByteArray save(TvlxXMLDocument& doc)
{
  TMemoryStream stream;
  doc.SaveToStream(stream);
  return stream.Bytes();
}

bool invalid(const QByteArray& bytes)
{
  TvlxXMLDocument doc;
  try {
    load(doc, bytes);
  } catch (const TvlxInvalidXMLException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid file format"));
    return true;
  }
  return false;
}

// The tree as text: name[attribute text](children...).
QString shape(const TvlxXMLItem* item)
{
  QString s = item->Name();
  if (!item->Text().isEmpty()) s += QLatin1Char('[') + item->Text() + QLatin1Char(']');
  if (item->Count()) {
    s += QLatin1Char('(');
    for (int i = 0; i < item->Count(); ++i)
      s += (i ? QStringLiteral(",") : QString()) + shape(item->GetItem(i));
    s += QLatin1Char(')');
  }
  return s;
}

}  // namespace

TEST(XMLText, EscapeAndUnescapeTable)
{
  const QString longPrefix(40, QLatin1Char('x'));
  struct Case {
    QString plain, escaped;
  } escapes[] = {
      {u"a&b"_qs, u"a&#38;b"_qs},
      {longPrefix + u"a&b"_qs, longPrefix + u"a&#38;b"_qs},
      {u"&quot;"_qs, u"&#34;"_qs},
      {u"\r\n"_qs, u"&#13;&#10;"_qs},
      {u"<\">'"_qs, u"&#60;&#34;&#62;'"_qs},
      {u"\u0416\u00e9 \U0001F600"_qs, u"\u0416\u00e9 \U0001F600"_qs},
      // Characters XML 1.0 cannot hold are left out; a tab stays.
      {u"a\uFFFEb\uFFFFc\u0001d\te"_qs, u"abcd\te"_qs},
      {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), u"xy"_qs},
  };
  for (const Case& c : escapes)
    EXPECT_EQ(vlxEscapeXMLText(c.plain), c.escaped) << c.plain.toStdString();
  EXPECT_EQ(vlxUnescapeXMLText(vlxEscapeXMLText(u"&quot;"_qs)), u"\""_qs);

  const Case unescapes[] = {
      {u"&lt;"_qs, u"&amp;lt;"_qs},
      {u"A"_qs, u"&#65;"_qs},
      {u"a&"_qs, u"a&"_qs},
      {u"\"&<>"_qs, u"&quot;&amp;&lt;&gt;"_qs},
      {u"&x;"_qs, u"&x;"_qs},
      {u"&#12"_qs, u"&#12"_qs},
      {u"\U0001F600"_qs, u"&#128512;"_qs},
      {u"\u0416"_qs, u"&#1046;"_qs},
  };
  for (const Case& c : unescapes)
    EXPECT_EQ(vlxUnescapeXMLText(c.escaped), c.plain) << c.escaped.toStdString();
  EXPECT_THROW(vlxUnescapeXMLText(u"&#1x;"_qs), EConvertError);
  EXPECT_THROW(vlxUnescapeXMLText(u"&#;;"_qs), EConvertError);
}

TEST(XMLText, ValuesAsText)
{
  TFormatSettings& settings = FormatSettings();
  const QChar separator = settings.DecimalSeparator;
  settings.DecimalSeparator = u',';
  struct Case {
    Variant value;
    QString text;
  } cases[] = {
      {Variant(-5), u"-5"_qs},
      {Variant(qint64(1) << 40), u"1099511627776"_qs},
      {Variant(static_cast<unsigned char>(200)), u"200"_qs},
      {Variant(2.5), u"2,5"_qs},
      {Variant(1.0 / 3), u"0,333333333333333"_qs},
      {Variant(0.1f), u"0,100000001490116"_qs},
      {Variant::FromCurrencyScaled(12345678), u"1234,5678"_qs},
      {Variant(true), u"1"_qs},
      {Variant(false), u"0"_qs},
      {Variant(u"a\"b&"_qs), u"a&#34;b&#38;"_qs},
      {Variant(), QString()},
      {Variant::Null(), QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vlxValueToXMLText(c.value), c.text) << c.text.toStdString();
  EXPECT_EQ(vlxValueToXMLText(Variant::FromDate(45000.75)), DateToStr(45000.75));
  settings.DecimalSeparator = separator;
}

TEST(XMLItem, AttributeAccess)
{
  TvlxXMLItem item;
  item.SetText(uR"(a="1" b="2")"_qs);
  item.SetProp(u"A"_qs, u"x"_qs);
  EXPECT_EQ(item.Text(), uR"(A="x" b="2")"_qs);
  item.DeleteProp(u"b"_qs);
  EXPECT_EQ(item.Text(), uR"(A="x" )"_qs);
  item.SetProp(u"Memo.Text"_qs, u"line1\r\n\"q\" & <t>"_qs);
  EXPECT_EQ(item.Text(), uR"(A="x" Memo.Text="line1&#13;&#10;&#34;q&#34; &#38; &#60;t&#62;")"_qs);
  EXPECT_EQ(item.GetProp(u"memo.text"_qs), u"line1\r\n\"q\" & <t>"_qs);
  EXPECT_TRUE(item.PropExists(u"a"_qs));
  EXPECT_FALSE(item.PropExists(u"Text"_qs));  // a name that merely ends with it
  EXPECT_EQ(item.GetProp(u"missing"_qs), QString());

  TvlxXMLItem other;
  other.SetProp(u"n"_qs, u"1"_qs);
  other.SetProp(u"m"_qs, u"2"_qs);
  other.SetProp(u"n"_qs, u"3"_qs);
  EXPECT_EQ(other.Text(), uR"(n="3" m="2")"_qs);
  other.DeleteProp(u"m"_qs);
  other.DeleteProp(u"none"_qs);
  EXPECT_EQ(other.Text(), uR"(n="3" )"_qs);
}

TEST(XMLItem, TreeOperations)
{
  TvlxXMLItem root;
  TvlxXMLItem* a = root.Add(u"a"_qs);
  TvlxXMLItem* b = root.Add(u"B"_qs);
  TvlxXMLItem* c = a->Add(u"c"_qs);
  EXPECT_EQ(root.Find(u"b"_qs), 1);
  EXPECT_EQ(root.FindItem(u"b"_qs), b);
  EXPECT_EQ(root.Find(u"z"_qs), -1);
  EXPECT_EQ(root.FindItem(u"z"_qs)->Name(), u"z"_qs);
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(c->Root(), &root);
  EXPECT_EQ(b->IndexOf(a), -1);
  EXPECT_THROW(root.GetItem(3), EListError);
  EXPECT_THROW(b->GetItem(0), EListError);

  root.AddItem(c);  // moves from a to the end of root
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.IndexOf(c), 3);
  root.AddItem(a);  // re-adding to its own parent moves it to the end
  EXPECT_EQ(shape(&root), u"(B,z,c,a)"_qs);
  root.InsertItem(0, a);
  EXPECT_EQ(shape(&root), u"(a,B,z,c)"_qs);
  EXPECT_THROW(c->AddItem(&root), EInvalidOperation);
  delete b;  // leaves its parent's list
  EXPECT_EQ(shape(&root), u"(a,z,c)"_qs);

  c->SetUnloadable(true);
  c->Add(u"d"_qs);
  c->Clear();
  EXPECT_FALSE(c->Loaded());

  const std::int64_t threeGiB = std::int64_t(3) << 30;
  c->SetOffset(threeGiB);
  EXPECT_EQ(c->Offset(), threeGiB);
  c->SetOffset((std::int64_t(1) << 40) - 1);
  EXPECT_EQ(c->Offset(), (std::int64_t(1) << 40) - 1);
  EXPECT_THROW(c->SetOffset(std::int64_t(1) << 40), ERangeError);
}

// Building stops at the depth the reader accepts, so that every saved
// document reads back; saving and freeing such a tree use no recursion.
TEST(XMLItem, DeepTreesAreRefusedWhenBuiltAndSaveAndReadBack)
{
  TvlxXMLDocument doc;
  doc.Root()->SetName(u"r"_qs);
  TvlxXMLItem* item = doc.Root();
  int levels = 0;
  try {
    for (; levels < 100000; ++levels)
      item = item->Add(u"e"_qs);
  } catch (const EInvalidOperation&) {
  }
  EXPECT_EQ(levels, TvlxXMLItem::MaxDepth - 1);
  EXPECT_EQ(item->Level(), TvlxXMLItem::MaxDepth - 1);
  TMemoryStream saved;
  doc.SaveToStream(saved);
  TvlxXMLDocument copy;
  saved.SetPosition(0);
  copy.LoadFromStream(saved);
  int depth = 0;
  for (const TvlxXMLItem* i = copy.Root(); i->Count() > 0; i = i->GetItem(0))
    ++depth;
  EXPECT_EQ(depth, TvlxXMLItem::MaxDepth - 1);

  // A subtree that would end deeper than the bound is refused as a whole.
  auto* branch = new TvlxXMLItem;
  branch->Add()->Add();
  TvlxXMLItem* nearBottom = item->Parent();
  EXPECT_THROW(nearBottom->AddItem(branch), EInvalidOperation);
  EXPECT_EQ(branch->Parent(), nullptr);
  EXPECT_EQ(nearBottom->Count(), 1);
  doc.Root()->AddItem(branch);
  EXPECT_EQ(branch->GetItem(0)->GetItem(0)->Level(), 3);

  // A wide tree: adding is constant-time and freeing is linear.
  TvlxXMLItem wide;
  for (int i = 0; i < 200000; ++i)
    wide.Add();
  EXPECT_EQ(wide.Count(), 200000);
  wide.Clear();
  EXPECT_EQ(wide.Count(), 0);
}

TEST(XMLReader, ElementsCommentsAndErrors)
{
  struct Case {
    QByteArray body;
    QString shape;  // empty: "Invalid file format" expected
  } cases[] = {
      {R"(<a x="1"/>)", uR"(a[x="1"])"_qs},
      {"<a/>", u"a"_qs},
      {"<a></a>", u"a"_qs},
      {"<a x=\"1\" />", u"a[x=\"1\"]"_qs},
      {"\r\n  <a>text<b/>more<!-- <c/> --><d></D></a>trailing", u"a(b,d)"_qs},
      // A comment ending with "--->" would swallow what follows up to the
      // next "-->": refused, never dropped silently.
      {"<a><!-- x ---><e/> --><b/></a>", QString()},
      {"<a><!-- x ----><e/></a>", QString()},
      {"<a><!-- x -- y --><b/></a>", u"a(b)"_qs},
      {"<a><!----><b/></a>", u"a(b)"_qs},
      {"<a><b></a>", QString()},
      {"<a><b/>", QString()},  // truncated: the root is never closed
      {"<a><b", QString()},
      {"<a><b <c/></a>", QString()},
      {"<a><!-- open", QString()},
      {"", QString()},  // header only: no root element
      {"</a>", QString()},
      {"<a><></a>", QString()},
  };
  for (const Case& c : cases) {
    const QByteArray input = kHeader + c.body;
    if (c.shape.isEmpty()) {
      EXPECT_TRUE(invalid(input)) << c.body.constData();
      continue;
    }
    TvlxXMLDocument doc;
    load(doc, input);
    EXPECT_EQ(shape(doc.Root()), c.shape) << c.body.constData();
  }
  EXPECT_TRUE(invalid("<a/>"));  // no header
  EXPECT_TRUE(invalid(""));
}

// Regression: only name="value" was read, so Text='say "hello"' printed a
// word of it without an error. Attributes are read as XML writes them:
// either quote, blanks and line breaks between the parts, '>' inside a
// value; what is no attribute is an error that names its line.
TEST(XMLReader, AttributesAsXMLWritesThem)
{
  struct Case {
    QByteArray Tag;
    const char* Name;
    QString Value;
  };
  const Case cases[] = {
      {R"(<a Text='say "hello" to [1+1]'/>)", "Text", uR"(say "hello" to [1+1])"_qs},
      {"<a\r\n  x = \"1\"\n\ty='2' />", "y", u"2"_qs},
      {"<a\r\n  x = \"1\"\n\ty='2' />", "x", u"1"_qs},
      {R"(<a x="a > b" y="c"/>)", "y", u"c"_qs},
      {R"(<a x="a > b" y="c"/>)", "x", u"a > b"_qs},
      {R"(<a x='it&apos;s'></a>)", "x", u"it's"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tag.constData());
    TvlxXMLDocument doc;
    load(doc, kHeader + "\n" + c.Tag);
    EXPECT_EQ(doc.Root()->GetProp(QLatin1String(c.Name)), c.Value);
  }
  // Read back as written: the canonical form; a text without '=' is an
  // item's own (lists of values keep theirs so).
  TvlxXMLDocument doc;
  load(doc, kHeader + R"(<a Text='"q"' n = "1"><item 4/></a>)");
  EXPECT_EQ(doc.Root()->Text(), uR"(Text="&#34;q&#34;" n="1")"_qs);
  EXPECT_EQ(doc.Root()->GetItem(0)->Text(), u"4"_qs);

  const struct {
    QByteArray Body;
    const char* Message;
  } errors[] = {
      {"\n<a>\n  <b x=1/>\n</a>", "Invalid file format: line 3: an attribute value without quotes"},
      {"\r\n<a x y=\"1\"/>", "Invalid file format: line 2: an attribute without a value"},
      {"<a x=\"1\"y=\"2\"/>", "Invalid file format: line 1: attributes without a blank between them"},
      {"<a x='1/>\n<b/>", "Invalid file format"},  // the quote runs to the end
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.Body.constData());
    TvlxXMLDocument bad;
    try {
      load(bad, kHeader + e.Body);
      ADD_FAILURE() << "read without an error";
    } catch (const TvlxInvalidXMLException& error) {
      EXPECT_EQ(error.Message(), QLatin1String(e.Message));
    }
  }
}

TEST(XMLReader, HeaderVersions)
{
  struct Case {
    QByteArray header;
    bool old;
  } cases[] = {
      {R"(<?xml version="1.0" encoding="windows-1251"?>)", true},
      {R"(<?xml version="1.0"?>)", true},
      {R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)", false},
      {R"(<?xml version="1.1" encoding="utf-8"?>)", false},
      {R"(<?xml version=>)", false},
      {R"(<?xml version="1"?>)", false},
  };
  for (const Case& c : cases) {
    TvlxXMLDocument doc;
    load(doc, c.header + "<a/>");
    EXPECT_EQ(doc.OldVersion(), c.old) << c.header.constData();
  }
  // A quote that is never closed runs to the end: no tag ends inside it.
  EXPECT_TRUE(invalid(R"(<?xml version="1?><a/>)"));
}

TEST(XMLReader, DepthIsBounded)
{
  const auto nested = [](int depth) {
    QByteArray s = kHeader;
    for (int i = 0; i < depth; ++i)
      s += "<e>";
    for (int i = 0; i < depth; ++i)
      s += "</e>";
    return s;
  };
  TvlxXMLDocument doc;
  load(doc, nested(TvlxXMLReader::MaxDepth));
  EXPECT_EQ(doc.Root()->Count(), 1);
  EXPECT_TRUE(invalid(nested(TvlxXMLReader::MaxDepth + 1)));
  EXPECT_TRUE(invalid(nested(100000)));
}

TEST(XMLReader, LeavesStreamAfterTheRootElement)
{
  TBytesStream stream(kHeader + "<a><b/></a>TAIL");
  {
    TvlxXMLReader reader(stream);
    reader.ReadHeader();
    TvlxXMLItem item;
    reader.ReadRootItem(&item, true);
  }
  EXPECT_EQ(stream.ReadToEnd(), QByteArray("TAIL"));
}

TEST(XMLWriter, IndentedAndCompactForms)
{
  TvlxXMLDocument doc;
  TvlxXMLItem* root = doc.Root();
  root->SetName(u"root"_qs);
  root->SetProp(u"v"_qs, u"1"_qs);
  TvlxXMLItem* page = root->Add(u"page0"_qs);
  page->SetUnloadable(true);
  page->Add(u"m"_qs)->SetText(u" x=\"2\""_qs);
  root->Add(u"s"_qs)->SetValue(u"raw"_qs);
  EXPECT_EQ(save(doc), kHeader + R"(<root v="1"><page0 ld="0"><m x="2"/></page0><s>raw</s></root>)");
  doc.SetAutoIndent(true);
  EXPECT_EQ(save(doc), kHeader +
                           "\r\n<root v=\"1\">\r\n  <page0 ld=\"0\">\r\n    <m x=\"2\"/>\r\n  </page0>\r\n"
                           "  <s>raw</s>\r\n</root>\r\n");
}

// Attribute values with line breaks, quotes, markup characters and
// non-Latin text are written as well-formed XML that another parser reads
// back exactly.
TEST(XMLWriter, OutputPassesXmllintAndElementTree)
{
  const QString values[] = {
      u"plain"_qs,
      u"CR\rLF\nCRLF\r\n"_qs,
      u"\"double\" 'single'"_qs,
      u"a & b < c > d &amp; &lt;"_qs,
      u"\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c\u8a9e \u00e9\u00e8 \U0001F600"_qs,
      QString(5000, QLatin1Char('z')) + u"&<"_qs,
  };
  TvlxXMLDocument doc;
  doc.Root()->SetName(u"report"_qs);
  QJsonArray expected;
  for (int i = 0; i < 300; ++i) {
    TvlxXMLItem* item = doc.Root()->Add(u"item"_qs);
    QJsonObject attributes;
    for (int k = 0; k < 3; ++k) {
      const QString name = u"a%1"_qs.arg(k);
      const QString value = values[(i + k) % std::size(values)] + QString::number(i);
      item->SetProp(name, value);
      attributes[name] = value;
    }
    expected.append(attributes);
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(u"out.xml"_qs);
  for (bool indent : {false, true}) {
    doc.SetAutoIndent(indent);
    TFileStream(file, fmCreate).WriteBytes(save(doc));
    const auto lint = runTool(u"xmllint"_qs, {u"--noout"_qs, file});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    const auto py = runTool(u"python3"_qs, {u"-c"_qs,
                                            uR"(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
json.dump([dict(e.attrib) for e in root], sys.stdout))"_qs,
                                            file});
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(py.out).array() == expected) << "indent " << indent;
  }
  // And our own reader gives the same values back.
  TvlxXMLDocument back;
  back.LoadFromFile(file);
  ASSERT_EQ(back.Root()->Count(), 300);
  for (int i = 0; i < 300; ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(back.Root()->GetItem(i)->GetProp(u"a%1"_qs.arg(k)).toStdString(),
                expected[i].toObject()[u"a%1"_qs.arg(k)].toString().toStdString());
}

namespace {

// A prepared-pages-like document: pages from the third on are unloadable.
void buildPages(TvlxXMLDocument& doc, int pages)
{
  doc.Root()->SetName(u"preparedreport"_qs);
  TvlxXMLItem* list = doc.Root()->Add(u"previewpages"_qs);
  for (int p = 0; p < pages; ++p) {
    TvlxXMLItem* page = list->Add(u"page0"_qs);
    page->SetUnloadable(p >= 2);
    if (p % 2) page->SetProp(u"n"_qs, QString::number(p));
    for (int m = 0; m < 3; ++m) {
      TvlxXMLItem* memo = page->Add(u"m%1"_qs.arg(m));
      memo->SetProp(u"t"_qs, u"page %1 memo %2 \u00e9&\""_qs.arg(p).arg(m));
      memo->Add(u"sub"_qs)->SetProp(u"x"_qs, QString::number(p * 10 + m));
    }
  }
  doc.Root()->Add(u"outline"_qs);
}

QStringList filesIn(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(XMLDocument, PartialLoadingKeepsMarkedSubtreesInTheSource)
{
  TvlxXMLDocument full;
  buildPages(full, 5);
  const QByteArray original = save(full);
  EXPECT_TRUE(original.contains(R"(<page0 ld="0">)"));

  TvlxXMLDocument doc;
  doc.LoadFromStream(std::make_unique<TBytesStream>(original), true);
  TvlxXMLItem* list = doc.Root()->GetItem(0);
  ASSERT_EQ(list->Count(), 5);
  EXPECT_TRUE(list->GetItem(0)->Loaded());
  EXPECT_EQ(list->GetItem(0)->Count(), 3);
  for (int p = 2; p < 5; ++p) {
    TvlxXMLItem* page = list->GetItem(p);
    EXPECT_FALSE(page->Loaded());
    EXPECT_TRUE(page->Unloadable());
    EXPECT_EQ(page->Count(), 0);
    EXPECT_EQ(page->Text(), p % 2 ? u"n=\"3\""_qs : QString());
  }
  // Saving reads the deferred subtrees back and leaves them deferred.
  EXPECT_EQ(save(doc), original);
  EXPECT_FALSE(list->GetItem(3)->Loaded());

  doc.LoadItem(list->GetItem(3));
  EXPECT_TRUE(list->GetItem(3)->Loaded());
  EXPECT_EQ(shape(list->GetItem(3)), shape(full.Root()->GetItem(0)->GetItem(3)));

  // A full load drops the marker and keeps everything in memory.
  TvlxXMLDocument whole;
  load(whole, original);
  EXPECT_EQ(shape(whole.Root()), shape(full.Root()));
}

// Items deferred in the partially loaded source and items moved to the
// temporary store live side by side; each is read back from its own stream.
TEST(XMLDocument, SourceAndTemporaryStoreItemsStayReadable)
{
  QTemporaryDir tempDir;
  TvlxXMLDocument full;
  buildPages(full, 6);
  const QByteArray original = save(full);

  TvlxXMLDocument doc;
  doc.SetTempDir(tempDir.path());
  doc.LoadFromStream(std::make_unique<TBytesStream>(original), true);
  TvlxXMLItem* list = doc.Root()->GetItem(0);
  TvlxXMLItem* fullList = full.Root()->GetItem(0);

  // Page 2 is loaded, changed and moved to the temporary store; pages 3..5
  // stay in the source stream.
  doc.LoadItem(list->GetItem(2));
  list->GetItem(2)->GetItem(1)->SetProp(u"t"_qs, u"changed"_qs);
  fullList->GetItem(2)->GetItem(1)->SetProp(u"t"_qs, u"changed"_qs);
  doc.UnloadItem(list->GetItem(2));
  EXPECT_FALSE(list->GetItem(2)->Loaded());
  EXPECT_EQ(filesIn(tempDir.path()).size(), 1);

  // Page 0 becomes unloadable and is unloaded too.
  list->GetItem(0)->SetUnloadable(true);
  fullList->GetItem(0)->SetUnloadable(true);
  doc.UnloadItem(list->GetItem(0));

  EXPECT_EQ(save(doc), save(full));
  for (int p : {0, 2, 4}) {
    doc.LoadItem(list->GetItem(p));
    EXPECT_EQ(shape(list->GetItem(p)), shape(fullList->GetItem(p))) << p;
  }
  EXPECT_EQ(save(doc), save(full));

  doc.Clear();
  EXPECT_EQ(doc.Root()->Name(), u"preparedreport"_qs);
  EXPECT_EQ(doc.Root()->Count(), 0);
  EXPECT_TRUE(filesIn(tempDir.path()).isEmpty());
}

// A page read back from the temporary store and left unchanged goes back
// without being written again; any change below it is written.
TEST(XMLDocument, UnchangedItemsAreNotWrittenAgain)
{
  QTemporaryDir tempDir;
  TvlxXMLDocument doc;
  doc.SetTempDir(tempDir.path());
  buildPages(doc, 4);
  TvlxXMLItem* list = doc.Root()->GetItem(0);
  TvlxXMLItem* page = list->GetItem(3);
  const QString before = shape(page);
  EXPECT_TRUE(page->Modified());
  doc.UnloadItem(page);
  const QString store = tempDir.filePath(filesIn(tempDir.path()).value(0));
  const qint64 written = QFileInfo(store).size();
  ASSERT_GT(written, 0);

  // Read and unloaded again: the store does not grow, the page reads the same.
  doc.LoadItem(page);
  EXPECT_FALSE(page->Modified());
  EXPECT_EQ(shape(page), before);
  doc.UnloadItem(page);
  EXPECT_FALSE(page->Loaded());
  EXPECT_EQ(QFileInfo(store).size(), written);
  doc.LoadItem(page);
  EXPECT_EQ(shape(page), before);

  // Each kind of change deep in the page is written.
  const std::vector<std::function<void(TvlxXMLItem*)>> changes{
      [](TvlxXMLItem* p) { p->GetItem(1)->GetItem(0)->SetProp(u"x"_qs, u"new"_qs); },
      [](TvlxXMLItem* p) { p->GetItem(0)->SetText(u"t=\"text\""_qs); },
      [](TvlxXMLItem* p) { p->GetItem(2)->GetItem(0)->SetName(u"renamed"_qs); },
      [](TvlxXMLItem* p) { p->GetItem(2)->Add(u"added"_qs); },
      [](TvlxXMLItem* p) { delete p->GetItem(1)->GetItem(0); },
      [](TvlxXMLItem* p) { p->GetItem(0)->DeleteProp(u"t"_qs); },
      [](TvlxXMLItem* p) { p->GetItem(0)->Clear(); },
      [](TvlxXMLItem* p) {
        auto* item = new TvlxXMLItem;
        item->SetName(u"inserted"_qs);
        p->InsertItem(0, item);
      },
  };
  for (std::size_t k = 0; k < changes.size(); ++k) {
    changes[k](page);
    EXPECT_TRUE(page->Modified()) << k;
    const QString changed = shape(page);
    const qint64 size = QFileInfo(store).size();
    doc.UnloadItem(page);
    EXPECT_GT(QFileInfo(store).size(), size) << k;
    doc.LoadItem(page);
    EXPECT_EQ(shape(page), changed) << k;
    EXPECT_FALSE(page->Modified()) << k;
  }
}

TEST(XMLDocument, UnloadNestedDeferredItems)
{
  TvlxXMLDocument doc;
  buildPages(doc, 4);
  TvlxXMLItem* list = doc.Root()->GetItem(0);
  const QString before = shape(doc.Root());
  // Unload an inner item first, then an outer one that contains it: the
  // outer subtree is written with the inner one read back.
  TvlxXMLItem* inner = list->GetItem(3)->GetItem(0);
  inner->SetUnloadable(true);
  doc.UnloadItem(inner);
  list->SetUnloadable(true);
  doc.UnloadItem(list);
  EXPECT_EQ(list->Count(), 0);
  doc.LoadItem(list);
  EXPECT_EQ(shape(doc.Root()), before);
}

TEST(XMLDocument, SaveToFileIsAtomicAndReloadsPartially)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(u"report.vp3"_qs);
  TvlxXMLDocument full;
  buildPages(full, 4);
  full.SaveToFile(file);
  EXPECT_EQ(filesIn(dir.path()), QStringList{u"report.vp3"_qs});
  EXPECT_FALSE(full.Root()->GetItem(0)->GetItem(3)->Loaded());  // reloaded partially

  // Saving over the file the document was partially loaded from reads the
  // deferred pages from the old file while the new one is written.
  TvlxXMLDocument doc;
  doc.LoadFromFile(file);
  doc.Root()->SetProp(u"saved"_qs, u"2"_qs);
  doc.SaveToFile(file);
  EXPECT_EQ(filesIn(dir.path()), QStringList{u"report.vp3"_qs});

  TvlxXMLDocument expected;
  buildPages(expected, 4);
  expected.Root()->SetProp(u"saved"_qs, u"2"_qs);
  TvlxXMLDocument reread;
  reread.LoadFromFile(file);
  EXPECT_EQ(save(reread), save(expected));

  // A failed save leaves the old file as it was.
  const QByteArray old = LoadFileBytes(file);
  EXPECT_ANY_THROW(doc.SaveToFile(dir.filePath(u"missing/sub/x.vp3"_qs)));
  EXPECT_EQ(LoadFileBytes(file), old);
}

TEST(XMLDocument, OldFormatAttributesUseTheAnsiCodePage)
{
  const QString saved = AnsiCodePageName();
  SetAnsiCodePageName(u"windows-1251"_qs);
  const QByteArray body = QByteArray("<a t=\"") + char(0xC0) + char(0xE1) + "\"/>";
  TvlxXMLDocument doc;
  load(doc, R"(<?xml version="1.0"?>)" + body);
  EXPECT_TRUE(doc.OldVersion());
  EXPECT_EQ(doc.Root()->GetProp(u"t"_qs), u"\u0410\u0431"_qs);
  load(doc, kHeader + QString(u"<a t=\"\u0410\u0431\"/>"_qs).toUtf8());
  EXPECT_FALSE(doc.OldVersion());
  EXPECT_EQ(doc.Root()->GetProp(u"t"_qs), u"\u0410\u0431"_qs);
  SetAnsiCodePageName(saved);
}

TEST(XMLReader, HugeAttributesReadInOnePass)
{
  // One attribute of 16 MB, followed by more elements: read whole, once.
  constexpr qsizetype kSize = qsizetype(16) << 20;
  QByteArray body = "<a big=\"";
  body.reserve(kSize + 64);
  body.append(kSize, 'x');
  body += "\" small=\"1\"><b/></a>";
  TvlxXMLDocument doc;
  load(doc, kHeader + body);
  body.clear();
  body.squeeze();
  EXPECT_EQ(doc.Root()->Text().size(), kSize + 16);
  EXPECT_EQ(doc.Root()->GetProp(u"small"_qs), u"1"_qs);
  EXPECT_EQ(doc.Root()->GetProp(u"big"_qs).size(), kSize);
  EXPECT_EQ(doc.Root()->Count(), 1);
}

TEST(XMLText, UnterminatedReferencesUnescapeInOnePass)
{
  // Half a million "&#1" with no ";" anywhere: each stays as it is. Searching
  // for the ";" from every reference would take quadratic time.
  QString text;
  for (int i = 0; i < 500000; ++i)
    text += u"&#1";
  EXPECT_EQ(vlxUnescapeXMLText(text), text);
  // With a ";" at the very end, the first reference is not a number.
  EXPECT_THROW(vlxUnescapeXMLText(text + QStringLiteral(";")), EConvertError);
  EXPECT_EQ(vlxUnescapeXMLText(u"&#65;&#;x&#66"_qs), u"A&#;x&#66"_qs);
  EXPECT_THROW(vlxUnescapeXMLText(u"&#;x;"_qs), EConvertError);
  EXPECT_THROW(vlxUnescapeXMLText(u"&#1114112;"_qs), EConvertError);
  EXPECT_THROW(vlxUnescapeXMLText(u"&#99999999999999999999;"_qs), EConvertError);
  EXPECT_EQ(vlxUnescapeXMLText(u"&#1114111;"_qs), QString::fromUcs4(U"\U0010FFFF"));
}
