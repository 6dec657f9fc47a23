// The platform classes binding through the binding contract: lists, string
// lists, streams, components, the XML document, and which objects a script
// may free.
#include <QFile>
#include <QTemporaryDir>

#include "LibraryTestSupport.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"
#include "script/zs_xml.h"
#include "support/TestSupport.h"

using namespace velmora;
using zslib::LibraryTest;

// The inherited helpers take the class that declares a member, not the class of the object: Add is
// called as a member of TStrings on a TStringList.
class Classes : public LibraryTest {};

TEST_F(Classes, RegistersConstantsEnumerationsAndClassesInOrder)
{
  EXPECT_EQ(FScript->Find("fmCreate")->Value().AsInteger(), 0xFF00);
  EXPECT_EQ(FScript->Find("fmShareDenyNone")->Value().AsInteger(), 64);
  // This is the origin 2 passed to Seek in the stream test, and dupError is the 2 assigned to
  // Duplicates in the string list test.
  EXPECT_EQ(FScript->Find("soFromEnd")->Value().AsInteger(), 2);
  EXPECT_EQ(FScript->Find("dupError")->Value().AsInteger(), 2);
  EXPECT_EQ(FScript->Find("poLandscape")->Value().AsInteger(), 1);
  const char* classes[] = {"TObject",        "TPersistent",    "TCollectionItem", "TCollection",
                           "TList",          "TStrings",       "TStringList",     "TStream",
                           "TFileStream",    "TMemoryStream",  "TComponent",      "TzsXMLItem",
                           "TzsXMLDocument", "TCustomIniFile", "TMemIniFile",     "TIniFile"};
  for (const char* name : classes)
    EXPECT_NE(FScript->FindClass(name), nullptr) << name;
  EXPECT_EQ(FScript->FindClass("TStringList")->Ancestor(), "TStrings");
  // The default property is inherited from the ancestor.
  EXPECT_EQ(FScript->FindClass("TStringList")->DefProperty(), FScript->FindClass("TStrings")->DefProperty());
  EXPECT_EQ(static_cast<TzsMethodHelper*>(Member("TStream", "Read"))->Syntax(),
            "function Read(var Buffer: string; Count: Longint): Longint");
}

TEST_F(Classes, List)
{
  const Variant list = Create("TList");
  const Variant a = Create("TStringList"), b = Create("TStringList"), c = Create("TStringList");
  // Add returns the new index. The list then holds a, b, c, a, as the same object may stand in it
  // twice.
  EXPECT_EQ(CallMember("TList", "Add", list, {a}).AsInteger(), 0);
  CallMember("TList", "Add", list, {b});
  CallMember("TList", "Add", list, {c});
  EXPECT_EQ(CallMember("TList", "Add", list, {a}).AsInteger(), 3);
  EXPECT_EQ(Get("TList", "Count", list).AsInteger(), 4);
  // Removing an object that is not in the list gives -1 and leaves the count alone.
  EXPECT_EQ(CallMember("TList", "Remove", list, {list}).AsInteger(), -1);
  EXPECT_EQ(Get("TList", "Count", list).AsInteger(), 4);
  // The first of the two entries goes, leaving b, c, a, so c is now at index 1.
  EXPECT_EQ(CallMember("TList", "Remove", list, {a}).AsInteger(), 0);
  EXPECT_EQ(CallMember("TList", "IndexOf", list, {c}).AsInteger(), 1);
  EXPECT_EQ(Get("TList", "Items", list, {1}).AsObject(), c.AsObject());
  Set("TList", "Items", list, b, {1});
  EXPECT_EQ(Get("TList", "Items", list, {1}).AsObject(), b.AsObject());
  // From b, b, a the insertion makes c, b, b, a, and deleting index 1 leaves c, b, a.
  CallMember("TList", "Insert", list, {0, c});
  CallMember("TList", "Delete", list, {1});
  EXPECT_EQ(Get("TList", "Count", list).AsInteger(), 3);
  EXPECT_THROW(Get("TList", "Items", list, {7}), EListError);
  // An object freed while in the list is not handed out again.
  Free(c);
  EXPECT_THROW(Get("TList", "Items", list, {0}), EInvalidPointer);
  CallMember("TList", "Clear", list);
  EXPECT_EQ(Get("TList", "Count", list).AsInteger(), 0);
  // The list does not own its objects, so they are freed one by one; c is missing here because it
  // is already freed.
  for (const Variant& v : {list, a, b})
    Free(v);
}

TEST_F(Classes, StringList)
{
  const Variant list = Create("TStringList");
  EXPECT_EQ(VarToStr(CallMember("TObject", "ClassName", list)), "TStringList");
  EXPECT_EQ(CallMember("TStrings", "Add", list, {"pear"}).AsInteger(), 0);
  CallMember("TStrings", "Add", list, {"apple"});
  CallMember("TStrings", "Insert", list, {1, "fig=3"});
  EXPECT_EQ(VarToStr(Get("TStrings", "CommaText", list)), "pear,fig=3,apple");
  // An entry of the form name=value is split at the equals sign, and assigning to Values rewrites
  // the entry in place.
  EXPECT_EQ(VarToStr(Get("TStrings", "Names", list, {1})), "fig");
  EXPECT_EQ(VarToStr(Get("TStrings", "Values", list, {"fig"})), "3");
  Set("TStrings", "Values", list, "4", {"fig"});
  EXPECT_EQ(VarToStr(Get("TStrings", "Strings", list, {1})), "fig=4");
  Set("TStrings", "Strings", list, "kiwi", {1});
  // The search ignores case.
  EXPECT_EQ(CallMember("TStrings", "IndexOf", list, {"KIWI"}).AsInteger(), 1);
  // "pear" moves from the front to the end. Reading Text ends every line, the last one included,
  // with CR LF.
  CallMember("TStrings", "Move", list, {0, 2});
  EXPECT_EQ(VarToStr(Get("TStrings", "Text", list)), "kiwi\r\napple\r\npear\r\n");

  // Receives the arguments as they stand after a call, which is how a var parameter is read:
  // Find's index is argument 1, and the 0 passed in is a placeholder.
  std::vector<Variant> back;
  CallMember("TStringList", "Sort", list);
  EXPECT_EQ(VarToStr(Get("TStrings", "CommaText", list)), "apple,kiwi,pear");
  Set("TStringList", "Sorted", list, true);
  EXPECT_TRUE(Get("TStringList", "Sorted", list).AsBoolean());
  EXPECT_TRUE(CallMember("TStringList", "Find", list, {"kiwi", 0}, &back).AsBoolean());
  EXPECT_EQ(back[1].AsInteger(), 1);
  // The insertion point comes back also when the text is absent.
  EXPECT_FALSE(CallMember("TStringList", "Find", list, {"banana", 0}, &back).AsBoolean());
  // "banana" would go between "apple" and "kiwi", hence 1.
  EXPECT_EQ(back[1].AsInteger(), 1);

  // The refusal of duplicates works together with Sorted, which was switched on above; "kiwi" is
  // already in the list.
  Set("TStringList", "Duplicates", list, 2);
  EXPECT_EQ(Get("TStringList", "Duplicates", list).AsInteger(), 2);
  EXPECT_THROW(CallMember("TStrings", "Add", list, {"kiwi"}), Exception);

  const Variant owner = Create("TStringList");
  CallMember("TStrings", "AddObject", list, {"zeta", owner});
  // The list is sorted, and "zeta" comes after the three others, so its index is 3.
  EXPECT_EQ(Get("TStrings", "Objects", list, {3}).AsObject(), owner.AsObject());
  EXPECT_EQ(CallMember("TStrings", "IndexOfObject", list, {owner}).AsInteger(), 3);
  Free(owner);
  // The entry is still there after its object was freed, but reading the object is refused.
  EXPECT_THROW(Get("TStrings", "Objects", list, {3}), EInvalidPointer);
  Set("TStrings", "Text", list, "x\ny");
  // A bare line feed separates lines too, and a last line without an ending still counts.
  EXPECT_EQ(Get("TStrings", "Count", list).AsInteger(), 2);
  Free(list);
}

TEST_F(Classes, MemoryStreamAndFiles)
{
  QTemporaryDir dir;
  const Variant stream = Create("TMemoryStream");
  // Text is written with two bytes for each character, so "ab" fills the count of 4.
  EXPECT_EQ(CallMember("TStream", "Write", stream, {"ab", 4}).AsInteger(), 4);
  EXPECT_EQ(Get("TStream", "Size", stream).AsInt64(), 4);
  EXPECT_EQ(Get("TStream", "Position", stream).AsInt64(), 4);
  // A count beyond the text's bytes writes only its bytes.
  EXPECT_EQ(CallMember("TStream", "Write", stream, {"c", 10}).AsInteger(), 2);
  // Four bytes back from the end of 6 is position 2.
  EXPECT_EQ(CallMember("TStream", "Seek", stream, {-4, 2}).AsInt64(), 2);
  EXPECT_EQ(CallMember("TStream", "Seek", stream, {0, 0}).AsInt64(), 0);
  std::vector<Variant> back;
  // The count of 100 is cut to the 6 bytes present, and the text comes back through argument 0.
  EXPECT_EQ(CallMember("TStream", "Read", stream, {"", 100}, &back).AsInteger(), 6);
  EXPECT_EQ(VarToStr(back[0]), "abc");
  // An origin outside the known ones is an error, not a seek from the start.
  EXPECT_THROW(CallMember("TStream", "Seek", stream, {0, 7}), EStreamError);

  const QString path = dir.filePath("data.bin");
  CallMember("TMemoryStream", "SaveToFile", stream, {path});
  const Variant file = Create("TFileStream", {path, 0});
  EXPECT_EQ(Get("TStream", "Size", file).AsInt64(), 6);
  const Variant copy = Create("TMemoryStream");
  EXPECT_EQ(CallMember("TStream", "CopyFrom", copy, {file, 4}).AsInt64(), 4);
  EXPECT_EQ(Get("TStream", "Size", copy).AsInt64(), 4);
  // Copying leaves the position behind the copied bytes, so it goes back to 0 before reading. Four
  // of the six bytes were copied, which is "ab".
  Set("TStream", "Position", copy, 0);
  EXPECT_EQ(CallMember("TStream", "Read", copy, {"", 4}, &back).AsInteger(), 4);
  EXPECT_EQ(VarToStr(back[0]), "ab");
  EXPECT_THROW(Create("TFileStream", {dir.filePath("missing/none"), 0}), Exception);

  const Variant lines = Create("TStringList");
  CallMember("TStrings", "Add", lines, {"one"});
  CallMember("TStrings", "SaveToFile", lines, {dir.filePath("lines.txt")});
  CallMember("TStrings", "Clear", lines);
  CallMember("TStrings", "LoadFromFile", lines, {dir.filePath("lines.txt")});
  EXPECT_EQ(VarToStr(Get("TStrings", "Strings", lines, {0})), "one");
  // Freed while the temporary directory still exists, so that the file stream is closed before the
  // directory is removed.
  for (const Variant& v : {stream, file, copy, lines})
    Free(v);
}

TEST_F(Classes, ComponentsAndFreeing)
{
  // The 0 stands for no owner.
  const Variant owner = Create("TComponent", {0});
  const Variant child = Create("TComponent", {owner});
  EXPECT_EQ(Get("TComponent", "Owner", child).AsObject(), owner.AsObject());
  Free(owner);  // frees the child too
  // The variant still holds the old reference, but it is checked on use, so a freed object raises
  // an error.
  EXPECT_THROW(child.AsObject(), EInvalidPointer);

  // A script frees only what it created.
  TStringList native;
  // This list lives on the stack, and deleting it from a script would corrupt memory; the refusal
  // rests on the script not having created it.
  EXPECT_THROW(Free(Variant(static_cast<TObject*>(&native))), EInvalidOperation);
  EXPECT_THROW(Create("TCollection"), Exception);
}

TEST_F(Classes, XmlDocument)
{
  QTemporaryDir dir;
  const Variant doc = Create("TzsXMLDocument");
  const Variant root = Get("TzsXMLDocument", "Root", doc);
  Set("TzsXMLItem", "Name", root, "report");
  const Variant page = CallMember("TzsXMLItem", "Add", root);
  Set("TzsXMLItem", "Name", page, "page");
  // The ampersand has to be escaped in the saved file; python's parser below reads it back as
  // plain text.
  Set("TzsXMLItem", "Prop", page, "A & B", {"title"});
  Set("TzsXMLItem", "Data", page, 17);
  EXPECT_EQ(Get("TzsXMLItem", "Data", page).AsInteger(), 17);
  const Variant loose = Create("TzsXMLItem");
  Set("TzsXMLItem", "Name", loose, "band");
  // An item created on its own becomes a child here: its parent and its root are then the
  // document's root, and its index is 1, behind the page.
  CallMember("TzsXMLItem", "AddItem", root, {loose});
  EXPECT_EQ(Get("TzsXMLItem", "Count", root).AsInteger(), 2);
  EXPECT_EQ(CallMember("TzsXMLItem", "Find", root, {"band"}).AsInteger(), 1);
  EXPECT_EQ(CallMember("TzsXMLItem", "Root", loose).AsObject(), root.AsObject());
  EXPECT_EQ(Get("TzsXMLItem", "Parent", loose).AsObject(), root.AsObject());
  EXPECT_EQ(Get("TzsXMLItem", "Items", root, {0}).AsObject(), page.AsObject());
  EXPECT_THROW(Get("TzsXMLItem", "Items", root, {5}), EListError);

  const QString path = dir.filePath("doc.xml");
  CallMember("TzsXMLDocument", "SaveToFile", doc, {path});
  // A separate XML parser reads the file, so a fault shared by saving and loading would not go
  // unnoticed.
  const auto check =
      test::runTool("python3", {"-c",
                                "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                                "print(r.tag, [c.tag for c in r], r[0].get('title'))",
                                path});
  EXPECT_EQ(check.out.trimmed(), "report ['page', 'band'] A & B");

  // Items of a tree the script owns may be freed; the document's root may not.
  Free(page);
  // A freed item also leaves its parent's list.
  EXPECT_EQ(Get("TzsXMLItem", "Count", root).AsInteger(), 1);
  EXPECT_THROW(Free(root), EInvalidOperation);
  const Variant again = Create("TzsXMLDocument");
  CallMember("TzsXMLDocument", "LoadFromFile", again, {path});
  // The file was saved before the page was freed, so it still holds both items.
  EXPECT_EQ(Get("TzsXMLItem", "Count", Get("TzsXMLDocument", "Root", again)).AsInteger(), 2);
  Free(doc);
  Free(again);
}
