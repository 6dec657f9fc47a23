/*
 * Checks an ordered list of variables in which some rows are headings: a name with a leading space
 * opens a category, and the rows after it belong to it until the next heading or an empty name.
 * The tests build lists with add() and fill() and compare all names after a change, because
 * membership depends on order alone. Saved lists then go through an XML file and through two
 * binary stream forms, and a keyed array is tested alongside.
 */
#include <gtest/gtest.h>

#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "tests/support/TestSupport.h"

using namespace velmora;

namespace {

QStringList variableItems(const TStrings& list)
{
  QStringList out;
  for (int i = 0; i < list.Count(); ++i)
    out << list.Strings(i);
  return out;
}

// Headings keep their leading space here, so the result also shows where categories begin.
QStringList names(const TvlxVariables& variables)
{
  QStringList out;
  for (int i = 0; i < variables.Count(); ++i)
    out << variables.Items(i)->Name();
  return out;
}

// The default Null suits headings and variables that have no value.
void add(TvlxVariables& variables, const QString& name, const Variant& value = Variant::Null())
{
  TvlxVariable* item = variables.Add();
  item->SetName(name);
  item->SetValue(value);
}

// Main (A, B), Totals (C).
void fill(TvlxVariables& v)
{
  add(v, QStringLiteral(" Main"));
  add(v, QStringLiteral("A"), QStringLiteral("1 + 1"));
  // Quotes, an ampersand and angle brackets are included because they need escaping in the XML
  // tests that reuse this list.
  add(v, QStringLiteral("B"), QStringLiteral("[Sales.\"Amount\"] & <x>"));
  add(v, QStringLiteral(" Totals"));
  add(v, QStringLiteral("C"), 42);
}

TEST(Variables, CategoriesAndLists)
{
  TvlxVariables v;
  fill(v);
  TStringList list;
  list.Add(QStringLiteral("kept"));
  v.GetCategoriesList(list, false);
  EXPECT_EQ(variableItems(list), (QStringList{"kept", "Main", "Totals"}));
  // The flag decides whether the list is cleared first: with false, "kept" survived; with true it
  // is gone.
  v.GetCategoriesList(list, true);
  EXPECT_EQ(variableItems(list), (QStringList{"Main", "Totals"}));
  v.GetVariablesList(QStringLiteral("Main"), list);
  EXPECT_EQ(variableItems(list), (QStringList{"A", "B"}));
  // An empty category asks for variables before the first heading, and here the list starts with
  // one.
  v.GetVariablesList(QString(), list);
  EXPECT_TRUE(variableItems(list).isEmpty());
  v.GetVariablesList(QStringLiteral("Nothing"), list);
  EXPECT_TRUE(variableItems(list).isEmpty());

  EXPECT_EQ(v.Variables(QStringLiteral("a")), Variant(QStringLiteral("1 + 1")));
  EXPECT_TRUE(v.Variables(QStringLiteral("missing")).IsNull());
  // Positions count headings too, and the search needs the leading space but not the case: Main is
  // 0, A 1, B 2 and Totals 3.
  EXPECT_EQ(v.IndexOf(QStringLiteral(" totals")), 3);

  // A already exists under Main, so its value changes while it stays there; it is not moved to
  // Totals.
  v.AddVariable(QStringLiteral("Totals"), QStringLiteral("A"), 5);
  EXPECT_EQ(names(v), (QStringList{" Main", "A", "B", " Totals", "C"}));
  EXPECT_EQ(v.Variables(QStringLiteral("A")), Variant(5));
  // An unknown category is not created, and the variable is dropped without an error.
  v.AddVariable(QStringLiteral("Nope"), QStringLiteral("D"), 1);
  EXPECT_EQ(v.Count(), 5);
  // The new row goes in just before the next heading. Placed at the end of the list it would fall
  // under Totals.
  v.AddVariable(QStringLiteral("Main"), QStringLiteral("D"), 1);
  EXPECT_EQ(names(v), (QStringList{" Main", "A", "B", "D", " Totals", "C"}));
  v.AddVariable(QStringLiteral("Totals"), QStringLiteral("E"), 2);
  EXPECT_EQ(names(v), (QStringList{" Main", "A", "B", "D", " Totals", "C", "E"}));

  v.DeleteCategory(QStringLiteral("main"));
  EXPECT_EQ(names(v), (QStringList{" Totals", "C", "E"}));
  v.DeleteCategory(QStringLiteral("main"));
  EXPECT_EQ(v.Count(), 3);
  v.DeleteVariable(QStringLiteral("c"));
  v.DeleteVariable(QStringLiteral("zzz"));
  EXPECT_EQ(names(v), (QStringList{" Totals", "E"}));

  // Assigning by name changes an existing variable or appends a new one, which then belongs to
  // whichever category comes last.
  v.SetVariables(QStringLiteral("e"), 7);
  v.SetVariables(QStringLiteral("New"), 8);
  EXPECT_EQ(names(v), (QStringList{" Totals", "E", "New"}));
  EXPECT_EQ(v.Variables(QStringLiteral("E")), Variant(7));
}

TEST(Variables, EmptyNameEndsCategory)
{
  TvlxVariables v;
  add(v, QStringLiteral("Free"));
  add(v, QStringLiteral(" Main"));
  add(v, QStringLiteral("A"));
  // The empty name closes Main, so Z belongs to no category, and it is not among the variables
  // before the first heading either.
  add(v, QString());
  add(v, QStringLiteral("Z"));
  TStringList list;
  v.GetVariablesList(QString(), list);
  EXPECT_EQ(variableItems(list), (QStringList{"Free"}));
  v.GetVariablesList(QStringLiteral("Main"), list);
  EXPECT_EQ(variableItems(list), (QStringList{"A"}));
  v.AddVariable(QStringLiteral("Main"), QStringLiteral("B"), 1);
  EXPECT_EQ(names(v), (QStringList{"Free", " Main", "A", "B", "", "Z"}));
  // Deletion stops at the empty row and leaves it in place, so Z does not slip into another
  // category.
  v.DeleteCategory(QStringLiteral("Main"));
  EXPECT_EQ(names(v), (QStringList{"Free", "", "Z"}));
}

TEST(Variables, SaveAndLoad)
{
  TvlxVariables v;
  fill(v);
  // A variable without a value has to come back as Null and not as empty text.
  add(v, QStringLiteral("NoValue"));
  TTempFolder folder;
  const QString file = folder.FilePath(QStringLiteral("vars.xml"));
  v.SaveToFile(file);

  const auto count = test::runTool(
      QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("count(/variables/item)"), file});
  EXPECT_EQ(count.out.trimmed(), "6");
  // XPath counts from 1, so item 3 is B. An outside parser undoes the escaping, and chopped(1)
  // removes the line end it prints.
  const auto value =
      test::runTool(QStringLiteral("xmllint"),
                    {QStringLiteral("--xpath"), QStringLiteral("string(/variables/item[3]/@Value)"), file});
  EXPECT_EQ(QString::fromUtf8(value.out).chopped(1), QStringLiteral("[Sales.\"Amount\"] & <x>"));
  EXPECT_TRUE(LoadFileBytes(file).contains("\n  <item"));  // indented

  TvlxVariables back;
  add(back, QStringLiteral("dropped"));
  back.LoadFromFile(file);
  ASSERT_EQ(names(back), names(v));
  for (int i = 0; i < v.Count(); ++i) {
    // Values are compared as text, and being Null is checked apart because Null and empty text
    // look alike in that form.
    EXPECT_EQ(VarToStr(back.Items(i)->Value()), VarToStr(v.Items(i)->Value())) << i;
    EXPECT_EQ(back.Items(i)->Value().IsNull(), v.Items(i)->Value().IsNull()) << i;
  }

  // Another root clears the list and reads nothing.
  TBytesStream other(
      QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><other><item "
                 "Name=\"x\"/></other>"));
  back.LoadFromStream(other);
  EXPECT_EQ(back.Count(), 0);
  TBytesStream upper(
      QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><VARIABLES><ITEM Name=\"x\" "
                 "Value=\"1\"/><skip Name=\"y\"/></VARIABLES>"));
  // Element names match in any case, and a child that is not an item is passed over.
  back.LoadFromStream(upper);
  EXPECT_EQ(names(back), (QStringList{"x"}));
  EXPECT_THROW(back.LoadFromFile(folder.FilePath(QStringLiteral("missing.xml"))), EFOpenError);
}

TEST(Variables, AssignAndArray)
{
  TvlxVariables v;
  add(v, QStringLiteral("A"), 1);
  TvlxVariable copy;
  copy.Assign(v.Items(0));
  EXPECT_EQ(copy.Name(), QStringLiteral("A"));
  EXPECT_EQ(copy.Value(), Variant(1));
  copy.Assign(&v);  // another kind of source changes nothing
  EXPECT_EQ(copy.Name(), QStringLiteral("A"));

  TvlxArray array;
  EXPECT_TRUE(array.Items(QStringLiteral("k")).IsNull());
  array.SetItems(QStringLiteral("Key"), 1);
  // A number used as a key is the same as its text, so 10 is found again as "10". Key and KEY are
  // one entry too, which leaves two; index 1 shows that entries stay in the order they were added.
  array.SetItems(10, QStringLiteral("ten"));
  array.SetItems(QStringLiteral("KEY"), 2);
  EXPECT_EQ(array.Count(), 2);
  EXPECT_EQ(array.Items(QStringLiteral("key")), Variant(2));
  EXPECT_EQ(array.Items(QStringLiteral("10")), Variant(QStringLiteral("ten")));
  EXPECT_EQ(array.IndexOf(10), 1);
  EXPECT_EQ(array.IndexOf(11), -1);
}

}  // namespace

namespace {

using namespace velmora;

QByteArray writeBlock(TvlxVariables& v, const TvlxObjToXML& objToXML)
{
  TMemoryStream stream;
  {
    // The writer buffers its output, so it sits in a block of its own and is destroyed before the
    // bytes are taken.
    TWriter writer(stream);
    vlxWriteCollectionXML(v, writer, objToXML);
  }
  return stream.Bytes();
}

void readBlock(TvlxVariables& v, const QByteArray& bytes)
{
  TBytesStream stream(bytes);
  TReader reader(stream);
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  // The callback turns the XML text of one item into its properties; the serializer's own stream
  // is needed just to construct it.
  vlxReadCollectionXML(v, reader,
                       [&](const QString& text, TPersistent* item) { serializer.XMLToObj(text, item); });
}

TEST(VariablesBlock, XMLAndNativeForms)
{
  TvlxVariables v;
  fill(v);
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  const QByteArray xml = writeBlock(v, [&](TPersistent* item) { return serializer.ObjToXML(item); });
  // A list (1) of one-string lists, each closed by 0.
  ASSERT_TRUE(xml.startsWith("\x01\x01"));
  // The two zeros close the last item's list and then the outer one.
  EXPECT_TRUE(xml.endsWith(QByteArray("\x00\x00", 2)));
  EXPECT_TRUE(xml.contains("Name=\"A\" Value=\"1 + 1\""));
  TvlxVariables back;
  add(back, QStringLiteral("dropped"));
  readBlock(back, xml);
  EXPECT_EQ(names(back), names(v));
  EXPECT_EQ(back.Variables(QStringLiteral("B")), v.Variables(QStringLiteral("B")));

  // The native form; characters above 127 stored as code 1 and the code less 128.
  v.Items(1)->SetName(QStringLiteral("K\x01") + QChar(0x64));
  v.Items(2)->SetValue(QStringLiteral("\x01") + QChar(0x7C) + QStringLiteral("1"));
  // Passing no callback selects the native form.
  const QByteArray native = writeBlock(v, nullptr);
  EXPECT_EQ(native.at(0), char(vaCollection));
  // The reader is not told which form it gets; it has to tell them apart by the data.
  readBlock(back, native);
  ASSERT_EQ(back.Count(), v.Count());
  EXPECT_EQ(back.Items(1)->Name(), QStringLiteral("K") + QChar(0xE4));
  EXPECT_EQ(back.Items(2)->Value(), Variant(QString(QChar(0xFC)) + QStringLiteral("1")));
  EXPECT_EQ(back.Items(4)->Value(), Variant(42));

  // Cutting three bytes removes both end marks and the last character of the final text, so
  // reading must raise instead of accepting a shortened list.
  TBytesStream truncated(xml.left(xml.size() - 3));
  TReader reader(truncated);
  EXPECT_THROW(vlxReadCollectionXML(back, reader, [](const QString&, TPersistent*) {}), EReadError);
}

}  // namespace
