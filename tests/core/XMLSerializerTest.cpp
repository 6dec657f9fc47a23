/*
 * Checks that report trees and single objects survive being written as XML and read back, and that
 * damaged input is reported in the right way. Most tests load a template with LoadBytes, look
 * objects up with Find, change some, and compare the output of SaveBytes or DumpTree. Others apply
 * one attribute as text, as a parsed list or by number, and require the same result from all
 * three. Class names are looked up while loading, so the fixture registers the model first.
 * Problems with single values are collected in Errors(), while broken XML raises an exception.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "TreeModel.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/CodePages.h"
#include "platform/base/Collection.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::treetest;
using velmora::test::fixturePath;
using velmora::test::haveTool;
using velmora::test::runTool;

namespace {

// A missing fixture is recorded as a failure and gives empty bytes; the calling test goes on.
QByteArray ReadFixture(const QString& name)
{
  QFile file(fixturePath(QStringLiteral("core/templates/") + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// May be called on a report that already holds objects: the inheritance tests load a parent's
// template first and then the saved differences over it.
void LoadBytes(TvlxReport& report, const QByteArray& bytes)
{
  TBytesStream stream(bytes);
  // The tree's own load: no template handling of the report around it.
  report.TvlxComponent::LoadFromStream(stream);
}

QByteArray SaveBytes(TvlxComponent& component)
{
  TMemoryStream stream;
  component.SaveToStream(stream);
  return stream.Bytes();
}

// Searches the whole tree below root, not only its direct children. A missing object or one of
// another class fails the test here, with its name, and yields null.
template <class T>
T* Find(TvlxComponent& root, const char* name)
{
  auto* found = dynamic_cast<T*>(root.FindObject(QString::fromLatin1(name)));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Every published property of an object (sub-objects by path), its memo
// text and its defined-property bytes, one "path=value" per entry.
void DumpObject(TObject* obj, const QString& prefix, QStringList& out, int depth = 0)
{
  for (const auto& prop : GetPropList(obj)) {
    const QString name = prefix + prop->Name();
    // Method properties hold code pointers, not values that could be compared as text.
    if (prop->Kind() == tkMethod) continue;
    // Sub-objects are walked with their path as prefix, so a font's name appears as Font.Name=...
    // String lists are left to GetPropText, which gives their content as one value.
    if (prop->Kind() == tkClass && prop->IsSubObject() && !prop->IsStringList()) {
      // The depth limit ends the walk if sub-objects should lead back to each other.
      if (TObject* sub = GetObjectProp(obj, prop.get()); sub && depth < 8)
        DumpObject(sub, name + u'.', out, depth + 1);
      continue;
    }
    out << name + u'=' + GetPropText(obj, prop.get());
  }
  // Defined properties do not appear in the property list, so the bytes they would be saved as are
  // compared in hexadecimal form.
  if (auto* persistent = dynamic_cast<TPersistent*>(obj)) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteDefinedProperties(persistent);
    out << prefix + QStringLiteral("#defined=") + QString::fromLatin1(stream.Bytes().toHex());
  }
}

// The list starts with the root, which AllObjects() leaves out. Parent name and child count go in
// front of each object's values, so two trees with equal values but a different structure or order
// do not compare equal.
QStringList DumpTree(TvlxComponent* root)
{
  QStringList out;
  std::vector<TvlxComponent*> all{root};
  const auto& descendants = root->AllObjects();
  all.insert(all.end(), descendants.begin(), descendants.end());
  for (TvlxComponent* c : all) {
    out << QStringLiteral("[%1 %2 parent=%3 children=%4]")
               .arg(c->ClassName(), c->Name(), c->Parent() ? c->Parent()->Name() : QString())
               .arg(c->Objects().size());
    DumpObject(c, QString(), out);
  }
  return out;
}

class Serializer : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. An element whose class is not registered is not
  // created on loading but listed as an error.
  static void SetUpTestSuite() { RegisterTreeModel(); }
};

// The fixture holds one case of each way a value can be written, and the test checks the resulting
// objects one by one, so a failure here points at reading alone, without any saving involved.
TEST_F(Serializer, LoadsTheTemplateIntoATree)
{
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("basic.vl3")));
  EXPECT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text().toStdString();
  EXPECT_EQ(report.Name(), QString());  // the root's Name is ignored
  EXPECT_EQ(report.Tag(), 3);
  ASSERT_EQ(report.Objects().size(), 2u);

  auto* page = Find<TvlxReportPage>(report, "Page1");
  EXPECT_EQ(page->Orientation(), poPortrait);
  auto* band1 = Find<TvlxBand>(report, "Band1");
  auto* band2 = Find<TvlxBand>(report, "Band2");
  EXPECT_EQ(band1->Child(), band2);  // a reference to an element read later
  EXPECT_EQ(band1->OnBeforePrint(), QStringLiteral("Band1OnBeforePrint"));
  ASSERT_EQ(band1->Objects().size(), 4u);

  auto* memo1 = Find<TvlxMemoView>(report, "Memo1");
  EXPECT_EQ(memo1->Parent(), band1);
  EXPECT_EQ(memo1->Left(), 12.5);
  EXPECT_EQ(memo1->Height(), 18.9);
  EXPECT_FALSE(memo1->ParentFont());
  EXPECT_EQ(memo1->Font()->Name(), QStringLiteral("Times New Roman"));
  // 255 is pure red, since the low byte of a colour is red.
  EXPECT_EQ(memo1->Font()->Color(), 255);
  EXPECT_EQ(memo1->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(memo1->Frame()->Typ(), (TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
  // The left line has a width of its own while the top line keeps 1: a single side can differ from
  // the rest of the frame.
  EXPECT_EQ(memo1->Frame()->LeftLine()->Width(), 2);
  EXPECT_EQ(memo1->Frame()->TopLine()->Width(), 1);
  EXPECT_EQ(memo1->TagStr(), QStringLiteral("a & b"));
  // Text ends with a line break after the last line. Saving drops that final break again, as the
  // next test shows.
  EXPECT_EQ(memo1->Text(), QStringLiteral("Line 1\r\nLine \"2\"\r\n"));

  auto* memo2 = Find<TvlxMemoView>(report, "Memo2");
  auto* memo3 = Find<TvlxMemoView>(report, "Memo3");
  EXPECT_FALSE(memo2->Visible());
  EXPECT_FALSE(memo3->Visible());
  EXPECT_EQ(memo2->FlowTo(), memo3);
  EXPECT_EQ(memo2->Lines()->Count(), 2);
  EXPECT_TRUE(memo2->ParentFont());
  EXPECT_EQ(memo3->Align(), baLeft);
  EXPECT_EQ(memo3->Tag(), -4);
  EXPECT_EQ(VarToStr(memo3->Value()), QStringLiteral("12"));

  auto* blob = Find<TtstBlobView>(report, "Blob1");
  EXPECT_EQ(blob->Big, 0x0102030405060708);
  EXPECT_EQ(blob->Caption, QStringLiteral("Hi"));
  EXPECT_EQ(blob->Items, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));

  auto* button = Find<TvlxButtonControl>(report, "Button1");
  EXPECT_EQ(button->Caption(), QStringLiteral("OK"));
  EXPECT_EQ(button->OnClick(), QStringLiteral("Button1Click"));
  EXPECT_EQ(button->AbsLeft(), 8);
  auto* timer = Find<TvlxTimerComponent>(report, "Timer1");
  EXPECT_EQ(timer->Left(), 12);
  EXPECT_EQ(timer->Top(), 300);
  // Every object must have left the loading state, or setters called later would still act as
  // during a load.
  for (TvlxComponent* c : report.AllObjects())
    EXPECT_FALSE(c->IsLoading());
}

// Looks at the saved bytes in three ways: by expected fragments, with xmllint where it is
// installed, and with Python's parser, which this test requires.
TEST_F(Serializer, SavedTemplateIsWellFormedXml)
{
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("basic.vl3")));
  const QByteArray saved = SaveBytes(report);
  EXPECT_TRUE(
      saved.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TvlxReport"));
  EXPECT_TRUE(saved.contains("\r\n  <TvlxReportPage Name=\"Page1\""));
  EXPECT_TRUE(saved.contains("\r\n    <TvlxChild Name=\"Band1\""));
  EXPECT_TRUE(saved.contains(" Child=\"Band2\""));
  // Defaults are left out; floats without a default are written.
  EXPECT_FALSE(saved.contains("Orientation="));
  EXPECT_TRUE(saved.contains("PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\" LeftMargin=\"10\""));
  // A memo with an empty text still carries Text.
  EXPECT_TRUE(saved.contains("<TvlxMemoView Name=\"Memo2\"")) << saved.constData();
  EXPECT_TRUE(saved.contains("Text=\"\""));
  // Line breaks are written as character references. As plain characters an XML parser would turn
  // them into spaces inside an attribute.
  EXPECT_TRUE(saved.contains("Text=\"Line 1&#13;&#10;Line &#34;2&#34;\""));
  // Defined properties are written as hexadecimal text in one attribute, PropData, next to the
  // ordinary ones.
  EXPECT_TRUE(saved.contains("PropData=\"05704C656674020C0470546F70032C01\""));
  EXPECT_TRUE(
      saved.contains("PropData=\"034269671308070605040302010743617074696F6E06024869054974656D7301060161060162"
                     "00\""));

  if (haveTool(QStringLiteral("xmllint"))) {
    // The dash makes xmllint read from standard input, where the saved bytes are passed.
    const auto lint =
        runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, saved);
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
  }
  // The program is passed on the command line because standard input carries the XML. It prints
  // the root tag, the number of memos and a few attribute values for comparison with one expected
  // line.
  const QByteArray script =
      "import sys, xml.etree.ElementTree as ET\n"
      "root = ET.fromstring(sys.stdin.buffer.read())\n"
      "memo = root.find('.//TvlxMemoView[@Name=\"Memo1\"]')\n"
      "print(root.tag, len(root.findall('.//TvlxMemoView')), memo.get('Font.Style'), "
      "repr(memo.get('Text')),\n"
      "      root.find('.//TvlxChild[@Name=\"Band1\"]').get('Child'), memo.get('Left'))\n";
  const auto py =
      runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)}, saved);
  EXPECT_EQ(py.exitCode, 0) << py.err.constData();
  // Font.Style prints as 3 because a set is written as a number: bold is 1, italic 2. The line
  // break in Text arrives as real characters, so the references were understood by an independent
  // parser.
  EXPECT_EQ(py.out.trimmed(), QByteArray("TvlxReport 3 3 'Line 1\\r\\nLine \"2\"' Band2 12.5"));
}

// Two separate demands: the reloaded tree has the same values, and saving it again gives the same
// bytes. The second also catches attributes that change their order or form without changing a
// value.
TEST_F(Serializer, LoadOfSaveEqualsTheOriginalPropertyByProperty)
{
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("basic.vl3")));
  // The angle bracket makes this value depend on escaping in both directions.
  Find<TvlxMemoView>(report, "Memo3")->SetValue(Variant(QStringLiteral("x<y")));
  const QByteArray saved = SaveBytes(report);
  TvlxReport again;
  LoadBytes(again, saved);
  EXPECT_EQ(again.Errors()->Count(), 0) << again.Errors()->Text().toStdString();
  EXPECT_EQ(DumpTree(&again), DumpTree(&report));
  EXPECT_EQ(SaveBytes(again), saved);

  // The same with every value written.
  TMemoryStream full;
  // With the last argument true the defaults are written as well. Reading them back must give the
  // same tree, so writing a default may not have side effects on other properties.
  report.SaveToStream(full, true, true);
  TvlxReport third;
  LoadBytes(third, full.Bytes());
  EXPECT_EQ(DumpTree(&third), DumpTree(&report));
}

// A report whose objects compare with those of a parent template.
class InheritedReport : public TvlxReport {
 public:
  explicit InheritedReport(TvlxReport* Parent) : FParentReport(Parent) {}
  // An empty name stands for the report itself. For a name the parent does not know there is
  // nothing to compare with, and the object is written in full, as the added memo in the next
  // test.
  TPersistent* GetAncestor(const QString& Name) override
  {
    if (Name.isEmpty()) return FParentReport;
    return FParentReport->FindObject(Name);
  }

 private:
  // Not owned. The tests declare the parent before the child, so it is destroyed after it.
  TvlxReport* FParentReport;
};

// Loads the parent template into a child report, every object marked as
// coming from the parent.
void LoadInherited(InheritedReport& child, const QByteArray& parentBytes)
{
  LoadBytes(child, parentBytes);
  // The mark is what makes saving write an object as an inherited element. It is set after
  // loading, so objects added later do not carry it and are written under their class name.
  for (TvlxComponent* c : child.AllObjects())
    c->SetComponentState(csAncestor, true);
}

// Changes a number, a text and a reference and adds a memo, then expects exactly these in the
// output. Unchanged objects still appear, with only their name.
TEST_F(Serializer, InheritedSaveWritesOnlyDifferences)
{
  const QByteArray parentBytes = ReadFixture(QStringLiteral("basic.vl3"));
  TvlxReport parent;
  LoadBytes(parent, parentBytes);

  InheritedReport child(&parent);
  LoadInherited(child, parentBytes);
  ASSERT_EQ(child.Errors()->Count(), 0) << child.Errors()->Text().toStdString();
  ASSERT_EQ(child.AllObjects().size(), parent.AllObjects().size());
  Find<TvlxMemoView>(child, "Memo1")->SetLeft(50);
  Find<TvlxMemoView>(child, "Memo2")->SetText(QStringLiteral("changed"));
  // A cleared reference has to be written as nil. If it were left out, reading would keep the
  // reference that the parent's template sets.
  Find<TvlxBand>(child, "Band1")->SetChild(nullptr);
  auto* added = new TvlxMemoView(Find<TvlxBand>(child, "Band2"));
  added->SetName(QStringLiteral("Added"));

  const QByteArray saved = SaveBytes(child);
  const QString text = QString::fromUtf8(saved);
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo1\" Left=\"50\"/>"))) << saved.constData();
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo2\" Text=\"changed\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo3\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Band1\" Child=\"nil\">")));
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Timer1\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<TvlxMemoView Name=\"Added\"")));
  // The page's measures are floats that a full save always writes; here they equal the parent's
  // and must not appear.
  EXPECT_FALSE(text.contains(QStringLiteral("PaperWidth")));

  // Read over the parent's objects, it gives the child back.
  InheritedReport restored(&parent);
  // The order matters: the parent's objects must exist before the differences are read, because an
  // inherited element changes an object found by its name and does not name a class.
  LoadInherited(restored, parentBytes);
  LoadBytes(restored, saved);
  EXPECT_EQ(restored.Errors()->Count(), 0) << restored.Errors()->Text().toStdString();
  EXPECT_EQ(Find<TvlxMemoView>(restored, "Memo1")->Left(), 50);
  EXPECT_EQ(Find<TvlxMemoView>(restored, "Memo2")->Text(), QStringLiteral("changed\r\n"));
  EXPECT_EQ(Find<TvlxMemoView>(restored, "Added")->Parent()->Name(), QStringLiteral("Band2"));
  // "nil" clears the reference the parent set.
  EXPECT_EQ(Find<TvlxBand>(restored, "Band1")->Child(), nullptr);
  // Clearing the child's reference must leave the parent report's own band untouched.
  EXPECT_NE(Find<TvlxBand>(parent, "Band1")->Child(), nullptr);
}

// Lists the spellings a value may have in a template, each with a check of the object it should
// give. Every case is applied three times: once as text and twice from one parsed list, always to
// a new memo.
TEST_F(Serializer, ValueTexts)
{
  struct Case {
    const char* attributes;
    std::function<bool(TvlxMemoView*)> check;
  };
  // Among the cases: numbers as bit masks for sets, a comma as decimal sign, spaces inside a
  // number, short names for the bounds, and text that is no attribute at the end. None of them may
  // leave an error, not even the unknown names.
  const std::vector<Case> cases{
      {R"(Font.Style="3")",
       [](TvlxMemoView* m) {
         // The number is a bit mask: 3 is 1 + 2, the first two members of the set.
         return m->Font()->Style() == TFontStyles{fsBold, fsItalic};
       }},
      {R"(Visible="0")", [](TvlxMemoView* m) { return !m->Visible(); }},
      {R"(Visible="False")", [](TvlxMemoView* m) { return !m->Visible(); }},
      {R"(Visible="false")", [](TvlxMemoView* m) { return !m->Visible(); }},
      {R"(Left="12,5")", [](TvlxMemoView* m) { return m->Left() == 12.5; }},
      {R"(Left=" 1 234.5 ")", [](TvlxMemoView* m) { return m->Left() == 1234.5; }},
      {R"(l="7,25" t="1" w="2.5" h="3")",
       [](TvlxMemoView* m) {
         return m->Left() == 7.25 && m->Top() == 1 && m->Width() == 2.5 && m->Height() == 3;
       }},
      {R"(Align="2")", [](TvlxMemoView* m) { return m->Align() == baRight; }},
      {R"(Restrictions="6")",
       [](TvlxMemoView* m) {
         // 6 is 2 + 4, so the second and third members of the set are on and the first is not.
         return m->Restrictions() == TvlxRestrictions{rfDontSize, rfDontMove};
       }},
      {R"(x="a&#13;&#10;b")", [](TvlxMemoView* m) { return m->Text() == QStringLiteral("a\r\nb\r\n"); }},
      {R"(Frame.LeftLine.Style="fsDot" Frame.Color="255")",
       [](TvlxMemoView* m) {
         // A frame colour reaches all its lines, which is why the right line shows 255, while the
         // style was given for the left line only.
         return m->Frame()->LeftLine()->Style() == fsDot && m->Frame()->RightLine()->Color() == 255;
       }},
      {R"(  Tag = "5"   TagStr="q")", [](TvlxMemoView* m) { return m->Tag() == 5 && m->TagStr() == "q"; }},
      {R"(Unknown.Sub="1" Font.Nope="2" Tag="6")", [](TvlxMemoView* m) { return m->Tag() == 6; }},
      {R"(Tag="7" broken)", [](TvlxMemoView* m) { return m->Tag() == 7; }},
  };
  for (const Case& c : cases) {
    TvlxMemoView memo(nullptr);
    TMemoryStream dummy;
    TvlxXMLSerializer serializer(dummy);
    serializer.XMLToObj(QString::fromUtf8(c.attributes), &memo);
    EXPECT_TRUE(c.check(&memo)) << c.attributes;
    EXPECT_EQ(serializer.Errors()->Count(), 0) << c.attributes;
    // Parsed once and applied to several objects: the same each time.
    TvlxAttributeList parsed(QString::fromUtf8(c.attributes));
    for (int k = 0; k < 2; ++k) {
      TvlxMemoView again(nullptr);
      serializer.XMLToObj(parsed, &again);
      EXPECT_TRUE(c.check(&again)) << c.attributes << " " << k;
    }
    EXPECT_EQ(serializer.Errors()->Count(), 0) << c.attributes;
  }
}

// A parsed attribute list gives the errors its text gives, every time it
// is applied, and applies to objects of another class as that class reads it.
TEST_F(Serializer, ParsedAttributesActAsTheirText)
{
  // Four of the six contain a value that cannot be read, together with valid ones, so that the
  // comparison covers the error text and also what is still applied around it.
  const char* texts[] = {
      R"(Left="x" Top="4")",
      R"(Tag="99999999999" Width="7")",
      R"(Text="&#99999999999;" Height="3")",
      R"(Frame.Width="wide" Align="baNowhere" Left="2")",
      R"(Nothing.Sub="1" Visible="0")",
      R"(HAlign="haRight" Align="2" Frame.Typ="15" Restrictions="6" Tag="-3")",
  };
  for (const char* text : texts) {
    TMemoryStream dummy;
    // Separate serializers keep the errors of the text and of the parsed list apart.
    TvlxXMLSerializer plain(dummy), parsedOnce(dummy);
    TvlxMemoView a(nullptr), b(nullptr), c(nullptr);
    plain.XMLToObj(QString::fromUtf8(text), &a);
    TvlxAttributeList parsed(QString::fromUtf8(text));
    parsedOnce.XMLToObj(parsed, &b);
    EXPECT_EQ(parsedOnce.Errors()->Text(), plain.Errors()->Text()) << text;
    // Without clearing, the messages of the first application would still be there and hide a
    // second application that reports nothing.
    parsedOnce.Errors()->Clear();
    parsedOnce.XMLToObj(parsed, &c);
    EXPECT_EQ(parsedOnce.Errors()->Text(), plain.Errors()->Text()) << text;
    for (TvlxMemoView* m : {&b, &c}) {
      EXPECT_EQ(m->Left(), a.Left()) << text;
      EXPECT_EQ(m->Top(), a.Top()) << text;
      EXPECT_EQ(m->Width(), a.Width()) << text;
      EXPECT_EQ(m->Height(), a.Height()) << text;
      EXPECT_EQ(m->Visible(), a.Visible()) << text;
      EXPECT_EQ(m->Text(), a.Text()) << text;
      // The bounds and texts above give a readable failure; this line covers the remaining written
      // properties as well.
      EXPECT_EQ(parsedOnce.ObjToXML(m), plain.ObjToXML(&a)) << text;
    }
  }

  // One list for a memo, then a band, then a memo again.
  TvlxAttributeList shared(u"Text=\"one\" Left=\"3\" Top=\"2,5\""_qs);
  EXPECT_EQ(shared.Count(), 3);
  TMemoryStream dummy;
  TvlxXMLSerializer serializer(dummy);
  TvlxMemoView memo(nullptr);
  TvlxMasterData band(nullptr);
  TvlxMemoView memo2(nullptr);
  serializer.XMLToObj(shared, &memo);
  // The class changes in the middle and then changes back, so nothing remembered for one class may
  // be applied to an object of another.
  serializer.XMLToObj(shared, &band);
  serializer.XMLToObj(shared, &memo2);
  EXPECT_EQ(memo.Text(), u"one\r\n"_qs);
  EXPECT_EQ(memo2.Text(), u"one\r\n"_qs);
  EXPECT_EQ(band.Left(), 3);
  EXPECT_EQ(band.Top(), 2.5);
  EXPECT_EQ(memo2.Top(), 2.5);
  EXPECT_EQ(serializer.Errors()->Count(), 0) << serializer.Errors()->Text().toStdString();

  // A component read from a class, a parsed base and its own attributes:
  // the own ones come last and win.
  TvlxComponent* made =
      serializer.ReadComponentStr(&band, u"TvlxMemoView"_qs, &shared, u"Left=\"9\" u=\"two\""_qs, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), &band);
  EXPECT_EQ(made->Left(), 9);
  EXPECT_EQ(made->Top(), 2.5);
  EXPECT_EQ(static_cast<TvlxMemoView*>(made)->Text(), u"two\r\n"_qs);
  // For a single component an unknown class raises an exception. When a whole tree is loaded the
  // same problem only adds a line to the error list.
  EXPECT_THROW(serializer.ReadComponentStr(&band, u"TNoSuchClass"_qs, &shared, QStringView(), false),
               EClassNotFound);
}

TEST_F(Serializer, OwnAttributesByNumberReadAsTheirText)
{
  // Objects made from a parsed base and own attributes given by number are
  // the objects the base and the own text make, also once the serializer
  // knows how each number applies (the second round).
  TvlxAttributeList base(u"Left=\"3\" Text=\"[base]\" HAlign=\"haRight\""_qs);
  // Each serializer has its own copy of the base list, so the text path cannot profit from
  // anything the numbered path leaves in the first.
  TvlxAttributeList baseOfText(u"Left=\"3\" Text=\"[base]\" HAlign=\"haRight\""_qs);
  // The position in this table is the attribute's number. u and x are two short names for the
  // memo's text, so two different numbers may set the same property.
  const QString names[] = {u"u"_qs, u"Left"_qs, u"x"_qs, u"Top"_qs};
  struct TCase {
    std::vector<std::pair<int, QString>> Own;
  };
  // The third case gives the numbers in falling order and a value with a line break. The fourth
  // empties the base's text, and the last has no attributes of its own, so the base alone decides.
  const TCase cases[] = {
      {{{0, u"one"_qs}}},
      {{{1, u"7"_qs}}},
      {{{3, u"2,5"_qs}, {2, u"two\r\nlines"_qs}}},
      {{{2, u""_qs}}},
      {{}},
  };
  TMemoryStream dummy;
  TvlxXMLSerializer byNumber(dummy);
  TvlxXMLSerializer byText(dummy);
  TvlxMasterData band(nullptr);
  for (int round = 0; round < 2; ++round) {
    for (const TCase& c : cases) {
      std::vector<TvlxNumberedAttribute> own;
      QString text;
      for (const auto& [index, value] : c.Own) {
        own.push_back(TvlxNumberedAttribute{index, names[index], value});
        // The text form needs the value escaped, while the numbered form takes it as it is; only
        // then do both describe the same value.
        text += names[index] + u"=\""_qs + vlxEscapeXMLText(value) + u"\" "_qs;
      }
      TvlxComponent* numbered =
          byNumber.ReadComponent(&band, TvlxMemoView::StaticClass(), &base, std::span(own), true);
      TvlxComponent* read =
          byText.ReadComponentStr(&band, TvlxMemoView::StaticClass(), &baseOfText, text, true);
      ASSERT_NE(numbered, nullptr);
      // Compares the class name together with all written attributes, in their order.
      EXPECT_EQ(byNumber.WriteComponentStr(numbered), byText.WriteComponentStr(read)) << text.toStdString();
    }
  }
  EXPECT_EQ(byNumber.Errors()->Count(), 0) << byNumber.Errors()->Text().toStdString();
}

TEST_F(Serializer, DottedAttributesOfAParsedListReachEachObjectsOwnSubObjects)
{
  // The way into the sub-objects is found once per type of object and then
  // taken again: every object gets the values in its own font and frame.
  const QString text = u"Font.Name=\"Courier New\" Font.Style=\"1\" Frame.Typ=\"4\" Nothing.Sub=\"2\""_qs;
  TvlxAttributeList shared(text);
  TMemoryStream dummy;
  TvlxXMLSerializer serializer(dummy), plain(dummy);
  TvlxMemoView first(nullptr), second(nullptr), reference(nullptr);
  TvlxMasterData band(nullptr), bandReference(nullptr);
  serializer.XMLToObj(shared, &first);
  serializer.XMLToObj(shared, &band);
  serializer.XMLToObj(shared, &second);
  plain.XMLToObj(text, &reference);
  plain.XMLToObj(text, &bandReference);
  EXPECT_EQ(first.Font()->Name(), u"Courier New"_qs);
  // Guards the comparison: only with separate font objects can a value that went to the first
  // memo's font be missing in the second one.
  EXPECT_NE(first.Font(), second.Font());
  for (TvlxMemoView* memo : {&first, &second})
    EXPECT_EQ(serializer.ObjToXML(memo), plain.ObjToXML(&reference));
  // The band is compared with a band read from the text, since its class may write other
  // attributes than a memo does.
  EXPECT_EQ(serializer.ObjToXML(&band), plain.ObjToXML(&bandReference));
  EXPECT_EQ(band.Font()->Name(), u"Courier New"_qs);
  EXPECT_EQ(serializer.Errors()->Text(), plain.Errors()->Text());
}

// Attributes applied by their number in a name table give each object
// what the same attribute read from a text gives, whatever the object's
// class, and each object gets its own value.
TEST_F(Serializer, AttributesAppliedByNumberActAsTheirText)
{
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  };
  // One case per kind of property, because each kind is converted in its own way. The last two
  // cover an unknown name, which is skipped, and values that are errors.
  const Case cases[] = {
      {"GroupIndex", "3", "-7"},                    // integer
      {"Color", "255", "clRed"},                    // integer with names
      {"Left", "12.5", "3"},                        // float
      {"l", "7", "8.25"},                           // float by its short name
      {"Align", "baRight", "2"},                    // enumeration
      {"Visible", "False", "1"},                    // boolean
      {"Restrictions", "6", "1"},                   // set
      {"TagStr", "one", ""},                        // string
      {"u", "first\r\nline", "second"},             // memo text
      {"Font.Style", "3", "1"},                     // nested
      {"Frame.Typ", "15", "4"},                     // nested set
      {"Frame.LeftLine.Style", "fsDot", "fsDash"},  // nested twice
      {"Memo.Text", "a\r\nb", "c"},                 // a class property's list
      {"Font.Nope", "1", "2"},                      // unknown: skipped
      {"Tag", "x", "99999999999"},                  // invalid: an error each
  };
  // The serializer is kept through all cases, so what it has learned for a number is used again
  // for the next value and object.
  TMemoryStream dummy;
  TvlxXMLSerializer byNumber(dummy);
  // The number stands for one name as long as this serializer lives, so it goes up only after all
  // values of a case. Giving it to a second name would apply the value in the wrong way.
  int index = 0;
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    // Returning to the first value shows that no value is kept along with the number.
    for (const char* value : {c.first, c.second, c.first}) {
      SCOPED_TRACE(std::string(c.name) + "=" + value);
      // A new one for each value, so its error list holds this value's messages only; the lasting
      // serializer is cleared by hand below for the same reason.
      TvlxXMLSerializer byText(dummy);
      TvlxMemoView viaNumber(nullptr), viaText(nullptr);
      TvlxMasterData bandViaNumber(nullptr), bandViaText(nullptr);
      const QString text =
          name + QStringLiteral("=\"") + vlxEscapeXMLText(QString::fromUtf8(value)) + QLatin1Char('"');
      byNumber.Errors()->Clear();
      byNumber.ApplyAttribute(&viaNumber, index, name, QString::fromUtf8(value));
      byNumber.ApplyAttribute(&bandViaNumber, index, name, QString::fromUtf8(value));
      byText.XMLToObj(text, &viaText);
      byText.XMLToObj(text, &bandViaText);
      // The dump also shows properties that were changed by mistake, not only the one being set.
      EXPECT_EQ(DumpTree(&viaNumber), DumpTree(&viaText));
      EXPECT_EQ(DumpTree(&bandViaNumber), DumpTree(&bandViaText));
      EXPECT_EQ(byNumber.Errors()->Text(), byText.Errors()->Text());
    }
    ++index;
  }

  // A reference waits to be resolved as one read from a text does.
  TvlxMemoView target(nullptr), viaNumber(nullptr), viaText(nullptr);
  target.SetName(u"Target"_qs);
  TvlxXMLSerializer byText(dummy);
  // index is now one past the last case and so is a fresh number.
  byNumber.ApplyAttribute(&viaNumber, index, u"FlowTo", u"Target"_qs);
  byText.XMLToObj(u"FlowTo=\"Target\""_qs, &viaText);
  std::vector<TvlxFixupItem> numbered, read;
  // Nothing has been resolved yet, so both lists must hold one waiting entry. The entries name
  // different objects, but the same property and the same target name.
  byNumber.CopyFixupList(&numbered);
  byText.CopyFixupList(&read);
  ASSERT_EQ(numbered.size(), 1u);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(numbered[0].Obj, &viaNumber);
  EXPECT_EQ(numbered[0].PropInfo, read[0].PropInfo);
  EXPECT_EQ(numbered[0].Value, read[0].Value);
}

// Covers what is left out on writing: defaults, values equal to an ancestor's, and float
// differences too small to matter. Each step builds on the memos as the previous one left them.
TEST_F(Serializer, WritingRules)
{
  TvlxMemoView memo(nullptr);
  TMemoryStream dummy;
  TvlxXMLSerializer serializer(dummy);
  memo.SetText(QStringLiteral("one\r\ntwo\r\n"));
  memo.SetColor(0x1FFFFFFF);
  const QString text = serializer.ObjToXML(&memo);
  // The colour set above does not appear because it is the default. The bounds have no default and
  // are written even when 0, and the text loses its final line break.
  EXPECT_EQ(text, QStringLiteral(" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Text=\"one&#13;&#10;two\""));
  EXPECT_EQ(serializer.WriteComponentStr(&memo), QStringLiteral("TvlxMemoView") + text);

  TvlxMemoView other(nullptr);
  other.SetLeft(0.0000005);
  // Has no final line break, unlike the text of the ancestor, and still counts as equal.
  other.SetText(QStringLiteral("one\r\ntwo"));
  // Sets all four lines, yet one attribute is enough: lines that follow the frame's width are not
  // written one by one.
  other.Frame()->SetWidth(3);
  // Against an ancestor: equal values and tiny float differences are left out.
  EXPECT_EQ(serializer.ObjToXML(&other, QString(), &memo), QStringLiteral(" Frame.Width=\"3\""));
  other.Frame()->TopLine()->SetWidth(2);
  EXPECT_EQ(serializer.ObjToXML(&other, QString(), &memo),
            QStringLiteral(" Frame.Width=\"3\" Frame.TopLine.Width=\"2\""));
  // A line that keeps the ancestor's width while the frame's width changed is
  // written, since reading Frame.Width sets every line.
  other.Frame()->TopLine()->SetWidth(1);
  const QString attributes = serializer.ObjToXML(&other, QString(), &memo);
  EXPECT_EQ(attributes, QStringLiteral(" Frame.Width=\"3\" Frame.TopLine.Width=\"1\""));
  // Reading shows why the extra attribute is needed and why it must come second: Frame.Width sets
  // all lines to 3, then the top line goes back to 1.
  TvlxMemoView reread(nullptr);
  serializer.XMLToObj(attributes, &reread);
  EXPECT_EQ(reread.Frame()->TopLine()->Width(), 1);
  EXPECT_EQ(reread.Frame()->LeftLine()->Width(), 3);
  serializer.SetSerializeDefaultValues(true);
  EXPECT_TRUE(serializer.ObjToXML(&memo).contains(QStringLiteral(" Align=\"baNone\"")));
  // Default values are written, but a memo text equal to the ancestor's is not.
  const QString full = serializer.ObjToXML(&other, QString(), &memo);
  EXPECT_TRUE(full.contains(QStringLiteral(" Left=\"")));
  EXPECT_FALSE(full.contains(QStringLiteral(" Text=\"")));
}

// Old templates hold text in the system's code page, so the test fixes that page to get the same
// letters on every machine.
TEST_F(Serializer, OldFormatTemplates)
{
  const QString previous = AnsiCodePageName();
  // The code page is a global setting. It is put back right after loading, before a check can end
  // the test.
  SetAnsiCodePageName(QStringLiteral("WINDOWS-1252"));
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("old.vl3")));
  SetAnsiCodePageName(previous);
  EXPECT_EQ(report.Errors()->Count(), 0);
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo1")->TagStr(), QStringLiteral("caf\u00e9"));
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo1")->Text(), QStringLiteral("Gr\u00fc\u00dfe\r\n"));
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo2")->Text(), QStringLiteral("\u00e9t\u00e9\r\n"));
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo3")->Text(), QStringLiteral("\u00e9\r\n"));
  // Saving always writes the new format.
  EXPECT_TRUE(SaveBytes(report).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
}

// Loads a template with many mistakes and requires that each is listed with enough text to find
// it, while the readable parts still arrive in the tree.
TEST_F(Serializer, BadInputIsListedNotFatal)
{
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("bad.vl3")));
  const QStringList errors = report.Errors()->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Looks for a part of a message. The two contains() calls on the list itself, by contrast, need
  // the whole message to match.
  auto has = [&](const QString& part) {
    for (const QString& e : errors)
      if (e.contains(part)) return true;
    return false;
  };
  // Compares whole entries, so the message must be there exactly once however often the class
  // occurs.
  EXPECT_EQ(errors.count(QStringLiteral("Cannot find class TvlxUnknownView")), 1)
      << errors.join('\n').toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("Cannot find class TvlxFrame")));
  EXPECT_EQ(report.FindObject(QStringLiteral("GhostChild")), nullptr);
  EXPECT_EQ(report.FindObject(QStringLiteral("Ghost2")), nullptr);
  EXPECT_EQ(report.FindObject(QStringLiteral("Orphan")), nullptr);
  EXPECT_TRUE(has(QStringLiteral("PropData of Memo1: invalid hexadecimal text")));
  EXPECT_TRUE(has(QStringLiteral("PropData of Blob1: Property Now does not exist")));
  EXPECT_TRUE(has(QStringLiteral("PropData of Blob2: ")));
  EXPECT_TRUE(has(QStringLiteral("'x' is not a valid")));
  EXPECT_TRUE(has(QStringLiteral("'wide' is not a valid")));
  EXPECT_TRUE(has(QStringLiteral("Orientation=\"9\"")));
  EXPECT_TRUE(has(QStringLiteral("Align=\"baNowhere\"")));
  EXPECT_TRUE(has(QStringLiteral("Style=\"999\"")));
  EXPECT_TRUE(has(QStringLiteral("Tag=\"99999999999\"")));
  EXPECT_TRUE(has(QStringLiteral("Invalid property value")));  // FlowTo names a band
  // An unknown property name is ignored, not listed, so that it does not hide the real errors.
  EXPECT_FALSE(has(QStringLiteral("NoSuchProperty")));
  // Errors are sorted, each once.
  QStringList sorted = errors;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(errors, sorted);

  // The second reference of a cycle of child bands is refused and listed.
  auto* band1 = Find<TvlxBand>(report, "Band1");
  auto* band2 = Find<TvlxBand>(report, "Band2");
  EXPECT_EQ(band1->Child(), band2);
  EXPECT_EQ(band2->Child(), nullptr);
  EXPECT_TRUE(has(QStringLiteral("Circular child reference is not allowed")));
  // The memo whose other attributes failed still has its valid position, and the band below still
  // has all four objects.
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo1")->Left(), 3);
  EXPECT_EQ(Find<TtstBlobView>(report, "Blob1")->Big, 0);
  EXPECT_EQ(band1->Objects().size(), 4u);

  // Malformed XML raises and collects nothing.
  TvlxReport broken;
  // Broken structure is different from a wrong value: there is no sure place to go on, so the load
  // stops with an exception.
  EXPECT_THROW(LoadBytes(broken, QByteArray("<?xml version=\"1.0\"?><TvlxReport><a")),
               TvlxInvalidXMLException);
  EXPECT_EQ(broken.Errors()->Count(), 0);
}

// A collection item that refers to a band.
class TtstLinkItem : public TCollectionItem {
  VELMORA_CLASS(TtstLinkItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  // Publishing Target is what lets the collection's reading and writing carry the reference to the
  // band.
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Target); }
  TvlxBand* Target() const { return FTarget; }
  void SetTarget(TvlxBand* Value) { FTarget = Value; }

 private:
  // A plain reference; the item does not own the band.
  TvlxBand* FTarget = nullptr;
};

// A view that keeps its links as a defined property, in the platform's
// own collection form.
class TtstLinkView : public TvlxView {
  VELMORA_CLASS(TtstLinkView, TvlxView)

 public:
  explicit TtstLinkView(TComponent* AOwner) : TvlxView(AOwner), Links(TtstLinkItem::StaticClass()) {}
  void DefineProperties(TFiler* Filer) override
  {
    // Must stay, so that the properties defined by the base class are still read and written.
    inherited::DefineProperties(Filer);
    // The last argument is the condition for writing: a view without links leaves no entry. The
    // reading lambda runs only if the name is found in PropData.
    Filer->DefineProperty(
        QStringLiteral("Links"), [this](TReader& R) { R.ReadCollection(&Links); },
        [this](TWriter& W) { W.WriteCollection(&Links); }, Links.Count() > 0);
  }
  TCollection Links;
};

// The block is read while its view is being loaded, when Band2 does not exist yet. The reference
// therefore has to wait until the whole tree is there.
TEST_F(Serializer, PropDataReferencesResolveAfterTheWholeTree)
{
  // Needed before the second load, which creates the view from its class name.
  RegisterClasses({TtstLinkView::StaticClass()});
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("basic.vl3")));
  auto* view = new TtstLinkView(Find<TvlxBand>(report, "Band1"));
  view->SetName(QStringLiteral("Links1"));
  // Band2 comes after the view in the file, Band1 before it.
  static_cast<TtstLinkItem*>(view->Links.Add())->SetTarget(Find<TvlxBand>(report, "Band2"));
  static_cast<TtstLinkItem*>(view->Links.Add())->SetTarget(Find<TvlxBand>(report, "Band1"));
  const QByteArray saved = SaveBytes(report);
  ASSERT_TRUE(saved.contains("<TtstLinkView Name=\"Links1\"")) << saved.constData();

  TvlxReport again;
  LoadBytes(again, saved);
  EXPECT_EQ(again.Errors()->Count(), 0) << again.Errors()->Text().toStdString();
  auto* reread = Find<TtstLinkView>(again, "Links1");
  ASSERT_EQ(reread->Links.Count(), 2);
  EXPECT_EQ(static_cast<TtstLinkItem*>(reread->Links.Items(0))->Target(), Find<TvlxBand>(again, "Band2"));
  EXPECT_EQ(static_cast<TtstLinkItem*>(reread->Links.Items(1))->Target(), Find<TvlxBand>(again, "Band1"));

  // A block read twice frees the items of the first reading: their
  // references are dropped, the second reading's are resolved.
  QByteArray twice = saved;
  // Starts at the view's name, so the first PropData after it is the view's own. PropData= and its
  // quote are 10 characters, so at + 10 is the first character of the value, and the next quote
  // ends it.
  const qsizetype at = twice.indexOf("PropData=", twice.indexOf("Links1"));
  const qsizetype end = twice.indexOf('"', at + 10);
  const QByteArray attribute = twice.mid(at, end + 1 - at);
  // Placed after the closing quote with a space, so the same element now carries the attribute
  // twice.
  twice.insert(end + 1, " " + attribute);
  TvlxReport third;
  LoadBytes(third, twice);
  auto* readTwice = Find<TtstLinkView>(third, "Links1");
  // Two and not four: the second reading replaces the items. References still waiting for the
  // freed items would otherwise be written to memory that is gone.
  ASSERT_EQ(readTwice->Links.Count(), 2);
  EXPECT_EQ(static_cast<TtstLinkItem*>(readTwice->Links.Items(0))->Target(), Find<TvlxBand>(third, "Band2"));
}

// An empty value is normally left out, but over a parent that has a value the omission would mean
// that nothing changed. The empty value must then be written.
TEST_F(Serializer, EmptiedInheritedTextsAndListsSurviveAReload)
{
  const QByteArray parentBytes = ReadFixture(QStringLiteral("basic.vl3"));
  TvlxReport parent;
  LoadBytes(parent, parentBytes);
  InheritedReport child(&parent);
  LoadInherited(child, parentBytes);
  Find<TvlxMemoView>(child, "Memo1")->SetTagStr(QString());  // the parent's is "a & b"
  Find<TvlxMemoView>(child, "Memo2")->Lines()->Clear();      // the parent's has two lines
  Find<TvlxMemoView>(child, "Memo1")->Lines()->Clear();      // empty in both: not written
  Find<TvlxMemoView>(child, "Memo3")->SetValue(Variant());   // the parent's is "12"
  const QString text = QString::fromUtf8(SaveBytes(child));
  // The tag is the only attribute: the memo's lines are empty in parent and child and so do not
  // appear.
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo1\" TagStr=\"\"/>"))) << text.toStdString();
  // An emptied list is written as Lines.Text, since the list itself has no value that could be
  // given as an attribute.
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo2\" Lines.Text=\"\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<inherited Name=\"Memo3\" Value=\"\"/>")));

  InheritedReport restored(&parent);
  LoadInherited(restored, parentBytes);
  // Read over the parent's objects, the empty attributes have to remove what the first load put
  // there.
  LoadBytes(restored, text.toUtf8());
  EXPECT_EQ(restored.Errors()->Count(), 0) << restored.Errors()->Text().toStdString();
  EXPECT_EQ(Find<TvlxMemoView>(restored, "Memo1")->TagStr(), QString());
  EXPECT_EQ(Find<TvlxMemoView>(restored, "Memo2")->Lines()->Count(), 0);
  EXPECT_EQ(VarToStr(Find<TvlxMemoView>(restored, "Memo3")->Value()), QString());
  // Without an ancestor an empty text is still left out.
  TMemoryStream dummy;
  TvlxXMLSerializer serializer(dummy);
  EXPECT_FALSE(serializer.ObjToXML(Find<TvlxMemoView>(restored, "Memo1")).contains(QStringLiteral("TagStr")));
}

TEST_F(Serializer, TreeDeeperThanReadingAcceptsIsNotSaved)
{
  // Reading accepts TvlxXMLReader::MaxDepth nested elements, the report's
  // own included.
  auto build = [](TvlxReport& report, int levels) {
    // The report is level 1 and this page level 2; the loop adds levels - 2 bands, each inside the
    // one before. For 4 levels that gives report, page, Band2 and Band3.
    TvlxComponent* parent = new TvlxReportPage(&report);
    parent->SetName(QStringLiteral("Page1"));
    for (int i = 2; i < levels; ++i) {
      auto* band = new TvlxBand(parent);
      band->SetName(QStringLiteral("Band%1").arg(i));
      parent = band;
    }
  };
  TvlxReport fits;
  build(fits, TvlxXMLReader::MaxDepth);
  // The deepest tree allowed must be saved and also read again, so that both sides agree on the
  // same limit.
  const QByteArray saved = SaveBytes(fits);
  TvlxReport reread;
  LoadBytes(reread, saved);
  EXPECT_EQ(reread.AllObjects().size(), fits.AllObjects().size());

  TvlxReport deep;
  build(deep, TvlxXMLReader::MaxDepth + 1);
  TMemoryStream stream;
  // One level more has to raise before anything is written: the size check at the end finds the
  // stream empty, so no partial template is left behind.
  try {
    deep.SaveToStream(stream);
    ADD_FAILURE() << "saved";
  } catch (const EWriteError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("nested deeper than 512 levels")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(stream.Size(), 0);
}

// Coordinates far outside any screen are clamped where the control is
// placed: position plus size never overflows (the sanitizer build aborts on
// a signed overflow).
TEST_F(Serializer, ExtremeControlBoundsAreClamped)
{
  TvlxReport report;
  LoadBytes(report,
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                       "<TvlxReport><TvlxDialogPage Name=\"Dialog1\" Width=\"300\" Height=\"200\">"
                       "<TvlxButtonControl Name=\"B1\" Left=\"3e9\" Top=\"-3e9\" Width=\"3e9\" "
                       "Height=\"1e300\"/>"
                       "<TvlxButtonControl Name=\"B2\" Left=\"2147483600\" Top=\"0\" Width=\"2147483600\" "
                       "Height=\"10\"/>"
                       "</TvlxDialogPage></TvlxReport>"));
  // B1 has values beyond the integer range. B2's left and width each fit, but their sum of
  // 4294967200 does not, so limiting each value to the integer range alone would not be enough.
  for (const char* name : {"B1", "B2"}) {
    auto* button = Find<TvlxButtonControl>(report, name);
    ASSERT_NE(button, nullptr);
    const TControl* control = button->Control();
    EXPECT_LE(control->Left(), TControl::MaxExtent) << name;
    EXPECT_GE(control->Top(), -TControl::MaxExtent) << name;
    EXPECT_LE(control->Width(), TControl::MaxExtent) << name;
    const TRect bounds = control->BoundsRect();
    // Adds in 64 bits, so the expected edge cannot overflow in the test itself.
    EXPECT_EQ(qint64(bounds.Right), qint64(control->Left()) + control->Width()) << name;
    EXPECT_EQ(qint64(bounds.Bottom), qint64(control->Top()) + control->Height()) << name;
    // The same limits hold for values set in code, not just for those read from a template.
    button->SetLeft(-1e308);
    button->SetWidth(1e308);
    EXPECT_EQ(control->Left(), -TControl::MaxExtent);
    EXPECT_EQ(control->Width(), TControl::MaxExtent);
  }
}

// Positions, sizes and other measures beyond what a device coordinate can
// hold are refused where they are read, each with an error naming the
// object; the object keeps its value.
TEST_F(Serializer, MeasuresBeyondTheBoundAreErrorsNamingTheObject)
{
  TvlxReport report;
  LoadBytes(report, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                               "<TvlxReport><TvlxReportPage Name=\"Page1\">"
                               "<TvlxMemoView Name=\"Memo1\" Left=\"3e9\" Top=\"-1e12\" Width=\"20\" "
                               "Height=\"1e12\" Frame.Width=\"5e9\"/>"
                               "<TvlxMemoView Name=\"Memo2\" Left=\"10000000\" Top=\"-10000000\" Width=\"5\" "
                               "Height=\"5\"/>"
                               "</TvlxReportPage></TvlxReport>"));
  const QString errors = report.Errors()->Text();
  // Each of the four bad attributes must be listed with the object's name, so one bad value does
  // not end the reading of the element.
  for (const char* part :
       {"Memo1: invalid property value Left=\"3e9\"", "Memo1: invalid property value Top=",
        "Memo1: invalid property value Height=\"1e12\"", "Memo1: invalid property value Frame.Width=\"5e9\""})
    EXPECT_TRUE(errors.contains(QString::fromLatin1(part))) << part << "\n" << errors.toStdString();
  // Memo2 lies exactly on the bound, 10000000 in both directions, and must be accepted.
  EXPECT_FALSE(errors.contains(QStringLiteral("Memo2"))) << errors.toStdString();
  auto* memo = Find<TvlxMemoView>(report, "Memo1");
  // The one valid value among the bad ones is applied, while the refused ones leave what the new
  // memo had.
  EXPECT_EQ(memo->Width(), 20);
  EXPECT_EQ(memo->Left(), 0);
  EXPECT_LT(memo->Height(), 1e7);
  EXPECT_EQ(Find<TvlxMemoView>(report, "Memo2")->Left(), 1e7);
}

// Many sibling bands, each the child band of the one before: loading and
// freeing take time linear in their number (each insert and each free once
// told every other component, and freeing searched the lists from the
// wrong end); the figures are in bench/bench_template. Freeing clears every
// reference between the bands through their free-notification links, which
// the sanitizer build checks.
TEST_F(Serializer, ManySiblingBandsLoadAndFree)
{
  // Each band names the next one, so every reference points to an element read later and has to
  // wait until the end of the load.
  constexpr int kBands = 20000;
  QByteArray text =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TvlxReport>"
      "<TvlxReportPage Name=\"Page1\">";
  for (int i = 0; i < kBands; ++i)
    text += "<TvlxChild Name=\"Band" + QByteArray::number(i) + "\" Child=\"Band" + QByteArray::number(i + 1) +
            "\" Height=\"20\"/>";
  text += "</TvlxReportPage></TvlxReport>";
  // On the heap, because the test frees the report itself at the end.
  auto* report = new TvlxReport;
  LoadBytes(*report, text);
  // One more than the bands, for the page.
  EXPECT_EQ(report->AllObjects().size(), size_t(kBands) + 1);
  EXPECT_EQ(report->Errors()->Count(), 0) << report->Errors()->Text().left(300).toStdString();
  auto* first = Find<TvlxBand>(*report, "Band0");
  auto* second = Find<TvlxBand>(*report, "Band1");
  EXPECT_EQ(first->Child(), second);
  EXPECT_EQ(Find<TvlxBand>(*report, "Band19998")->Child(), Find<TvlxBand>(*report, "Band19999"));
  // The last band names Band20000, which does not exist. The reference stays empty, and the error
  // list was empty too.
  EXPECT_EQ(Find<TvlxBand>(*report, "Band19999")->Child(), nullptr);  // no Band20000
  // Freeing one band clears the reference of the band before it.
  second->Free();
  EXPECT_EQ(first->Child(), nullptr);
  report->Free();
}

// Reads and writes single components outside a full load, and shows who resolves references in
// that case.
TEST_F(Serializer, SingleObjects)
{
  TvlxReport report;
  LoadBytes(report, ReadFixture(QStringLiteral("basic.vl3")));
  auto* band = Find<TvlxBand>(report, "Band2");
  TMemoryStream dummy;
  TvlxXMLSerializer serializer(dummy);
  TvlxComponent* made = serializer.ReadComponentStr(
      band, QStringLiteral("TvlxMemoView Name=\"Fresh\" Left=\"4\" FlowTo=\"Memo1\""), false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), band);
  EXPECT_EQ(made->Left(), 4);
  // With false the reference is resolved at once, and names are searched below the given parent
  // only. One that is not found stays empty without an exception.
  EXPECT_EQ(static_cast<TvlxMemoView*>(made)->FlowTo(), nullptr);  // Memo1 is not below Band2
  // Text without a class name makes no object and raises no error.
  EXPECT_EQ(serializer.ReadComponentStr(band, QStringLiteral("   "), false), nullptr);
  EXPECT_THROW(serializer.ReadComponentStr(band, QStringLiteral("TNoSuchClass Left=\"1\""), false),
               EClassNotFound);

  TvlxXMLSerializer fixups(dummy);
  // With true the reference is not resolved by this call, so FlowTo is still empty afterwards
  // although Memo3 exists in the report.
  TvlxComponent* deferred =
      fixups.ReadComponentStr(&report, QStringLiteral("TvlxMemoView FlowTo=\"Memo3\""), true);
  EXPECT_EQ(static_cast<TvlxMemoView*>(deferred)->FlowTo(), nullptr);
  // Applying the attribute to the finished object leaves one waiting entry, which only
  // ResolveReferences turns into a pointer.
  fixups.XMLToObj(QStringLiteral("FlowTo=\"Memo3\""), deferred);
  std::vector<TvlxFixupItem> copied;
  fixups.CopyFixupList(&copied);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].Value, QStringLiteral("Memo3"));
  fixups.ResolveReferences();
  EXPECT_EQ(static_cast<TvlxMemoView*>(deferred)->FlowTo(), Find<TvlxMemoView>(report, "Memo3"));

  TMemoryStream out;
  TvlxXMLSerializer writer(out);
  writer.WriteComponent(Find<TvlxMemoView>(report, "Memo3"));
  // A single element is written without an XML declaration and, here, without a Name attribute.
  EXPECT_TRUE(out.Bytes().startsWith("<TvlxMemoView Tag=\"-4\" Align=\"baLeft\" Left=\"0\""))
      << out.Bytes().constData();
  EXPECT_TRUE(out.Bytes().endsWith("/>"));
  // Writing left the position at the end; reading has to begin at the start of the element.
  out.SetPosition(0);
  TvlxXMLSerializer reader(out);
  TvlxComponent* read = reader.ReadComponent(band);
  EXPECT_FALSE(read->Visible());
}

// Random damage to a valid template: every load either reads or raises
// "Invalid file format"; nothing crashes, hangs or leaks.
TEST_F(Serializer, SurvivesRandomMutations)
{
  const QByteArray original = ReadFixture(QStringLiteral("basic.vl3"));
  // The fixed seed makes every run damage the template in the same way, so a failing round can be
  // repeated.
  std::mt19937 random(20261216);
  const QByteArray interesting("<>\"=&#;/. 0123456789-ABCDEFxz\r\n");
  int raised = 0;
  for (int round = 0; round < 10000; ++round) {
    QByteArray bytes = original;
    const int edits = 1 + int(random() % 4);
    // A removal can empty the bytes, and the remainder by a size of 0 below would be undefined;
    // the loop ends in that case.
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
      const qsizetype at = qsizetype(random() % quint32(bytes.size()));
      switch (random() % 5) {
        case 0:
          bytes[at] = char(random() % 256);
          break;
        case 1:
          // Characters with a meaning in the format reach deeper into the parser than random
          // bytes, which mostly spoil a name or a value.
          bytes[at] = interesting[qsizetype(random() % quint32(interesting.size()))];
          break;
        case 2:
          bytes.remove(at, qsizetype(1 + random() % 16));
          break;
        case 3:
          bytes.insert(at, interesting[qsizetype(random() % quint32(interesting.size()))]);
          break;
        default: {
          const qsizetype from = qsizetype(random() % quint32(bytes.size()));
          // Copies 1 to 40 bytes to another place, which can double attributes or tags. Near the
          // end mid() returns fewer bytes.
          bytes.insert(at, bytes.mid(from, qsizetype(1 + random() % 40)));
          break;
        }
      }
    }
    TvlxReport report;
    try {
      LoadBytes(report, bytes);
      // Damaged trees that could be read are also saved from time to time, at most 625 times in
      // all.
      if (round % 16 == 0) SaveBytes(report);
    } catch (const TvlxInvalidXMLException&) {
      ++raised;
    }
  }
  // Both outcomes must occur: if no round raised, or all did, the edits would be testing only one
  // side of the reader.
  EXPECT_GT(raised, 0);
  EXPECT_LT(raised, 10000);
}

}  // namespace
