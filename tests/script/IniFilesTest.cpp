// The ini-file binding: forwarded members, string lists in sections, and
// copying whole files through streams; files written through the binding
// are read back by python3's configparser.
#include <QFile>
#include <QTemporaryDir>

#include "LibraryTestSupport.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "support/TestSupport.h"

using namespace velmora;
using zslib::LibraryTest;

// Calls the ini-file classes by class and member name through the helpers of LibraryTest. Objects
// travel in Variants and are released by hand with Free at the end of a test. GoogleTest builds a
// new fixture per test, so no file carries over from one to the next.
class IniFiles : public LibraryTest {
 protected:
  // Copies a script-side string list into a QStringList by reading Count and then the indexed
  // Strings property, so whole lists can be compared at once.
  QStringList Lines(const Variant& list)
  {
    QStringList result;
    const int count = Get("TStrings", "Count", list).AsInteger();
    for (int i = 0; i < count; ++i)
      result << VarToStr(Get("TStrings", "Strings", list, {i}));
    return result;
  }
  // Returns a newly created TStringList, which the calling test has to Free.
  Variant List(const QStringList& lines)
  {
    const Variant list = Create("TStringList");
    for (const QString& line : lines)
      CallMember("TStrings", "Add", list, {line});
    return list;
  }

  // The folder and the files in it go away with the fixture.
  QTemporaryDir FDir;
};

TEST_F(IniFiles, WrittenFileReadsInPython)
{
  const QString path = FDir.filePath("settings.ini");
  const Variant ini = Create("TIniFile", {path});
  EXPECT_EQ(VarToStr(CallMember("TObject", "ClassName", ini)), "TIniFile");
  EXPECT_EQ(VarToStr(Get("TCustomIniFile", "FileName", ini)), path);
  CallMember("TIniFile", "WriteString", ini, {"Main", "Title", "Sales report"});
  // Calls through TIniFile and TCustomIniFile mix on one object: members of the base class have to
  // accept the derived instance.
  CallMember("TCustomIniFile", "WriteInteger", ini, {"Main", "Copies", 3});
  CallMember("TCustomIniFile", "WriteBool", ini, {"Main", "Duplex", true});
  CallMember("TCustomIniFile", "WriteFloat", ini, {"Main", "Zoom", 1.25});
  CallMember("TCustomIniFile", "WriteDate", ini,
             {"Main", "Day", Variant::FromDate(EncodeDate(2026, 12, 16))});
  const Variant list = List({"alpha", "beta", "gamma"});
  CallMember("TCustomIniFile", "WriteTStrings", ini, {"Recent", list});

  // Python reads the file while ini is still alive, so the writes must already be on disk. Setting
  // optionxform to str keeps the case of keys, which configparser would otherwise lower, and
  // interpolation is off so that percent signs stay plain.
  const auto check = test::runTool(
      "python3",
      {"-c",
       "import configparser, sys\n"
       "c = configparser.ConfigParser(interpolation=None); c.optionxform = str; c.read(sys.argv[1])\n"
       "print(c['Main']['Title'], c['Main']['Copies'], c['Main']['Duplex'], c['Main']['Zoom'])\n"
       "print(sorted(c['Recent'].items()))",
       path});
  ASSERT_EQ(check.exitCode, 0) << check.err.constData();
  // True is stored as 1, and the fraction is written with a point.
  EXPECT_EQ(QString::fromUtf8(check.out).split('\n')[0], "Sales report 3 1 1.25");
  EXPECT_EQ(QString::fromUtf8(check.out).split('\n')[1],
            "[('Count', '3'), ('Items0', 'alpha'), ('Items1', 'beta'), ('Items2', 'gamma')]");

  // Read back through the binding.
  EXPECT_EQ(CallMember("TCustomIniFile", "ReadInteger", ini, {"Main", "Copies", 0}).AsInteger(), 3);
  EXPECT_TRUE(CallMember("TCustomIniFile", "ReadBool", ini, {"Main", "Duplex", false}).AsBoolean());
  EXPECT_EQ(CallMember("TCustomIniFile", "ReadFloat", ini, {"Main", "Zoom", 0.0}).AsDouble(), 1.25);
  const Variant day = CallMember("TCustomIniFile", "ReadDate", ini, {"Main", "Day", 0.0});
  // The result has to be a date Variant, although the default passed in is a plain number.
  EXPECT_EQ(day.VarType(), varDate);
  EXPECT_EQ(day.AsDouble(), EncodeDate(2026, 12, 16));
  EXPECT_EQ(VarToStr(CallMember("TIniFile", "ReadString", ini, {"Main", "Missing", "none"})), "none");
  EXPECT_TRUE(CallMember("TCustomIniFile", "SectionExists", ini, {"Recent"}).AsBoolean());
  // Three lines give the keys Items0 to Items2, so Items3 is the first one that must be absent.
  EXPECT_FALSE(CallMember("TCustomIniFile", "ValueExists", ini, {"Recent", "Items3"}).AsBoolean());
  const Variant sections = Create("TStringList");
  CallMember("TIniFile", "ReadSections", ini, {sections});
  EXPECT_EQ(Lines(sections), QStringList({"Main", "Recent"}));
  CallMember("TIniFile", "ReadSection", ini, {"Recent", sections});
  // The keys come in file order with Count last; Python listed it first only because of sorted().
  // The list is reused between calls, and the old lines have to be gone each time.
  EXPECT_EQ(Lines(sections), QStringList({"Items0", "Items1", "Items2", "Count"}));
  CallMember("TIniFile", "DeleteKey", ini, {"Main", "Zoom"});
  CallMember("TIniFile", "EraseSection", ini, {"Recent"});
  CallMember("TIniFile", "ReadSections", ini, {sections});
  EXPECT_EQ(Lines(sections), QStringList({"Main"}));
  for (const Variant& v : {ini, list, sections})
    Free(v);
}

TEST_F(IniFiles, StringListsInSections)
{
  const Variant ini = Create("TMemIniFile", {FDir.filePath("mem.ini")});
  // Items5 lies beyond the three lines written later, so it shows whether old entries are cleared
  // or kept.
  CallMember("TMemIniFile", "WriteString", ini, {"S", "Items5", "old"});
  CallMember("TMemIniFile", "WriteString", ini, {"S", "Other", "x"});
  const Variant three = List({"a", "b", "c"});

  // Without clearing, older keys stay.
  CallMember("TCustomIniFile", "WriteTStrings", ini, {"S", three, false});
  const Variant keys = Create("TStringList");
  CallMember("TMemIniFile", "ReadSection", ini, {"S", keys});
  // The older keys keep their places at the front, and the new ones are added behind them.
  EXPECT_EQ(Lines(keys), QStringList({"Items5", "Other", "Items0", "Items1", "Items2", "Count"}));
  // Clearing leaves exactly the list.
  CallMember("TCustomIniFile", "WriteTStrings", ini, {"S", three});
  // The write just before left out the last argument, so clearing the section is the default.
  CallMember("TMemIniFile", "ReadSection", ini, {"S", keys});
  EXPECT_EQ(Lines(keys), QStringList({"Items0", "Items1", "Items2", "Count"}));
  EXPECT_EQ(VarToStr(CallMember("TMemIniFile", "ReadString", ini, {"S", "Count", ""})), "3");

  const Variant read = List({"keep"});
  // The result is 0 even though three lines are added, so it must not be taken as the number of
  // lines read.
  EXPECT_EQ(CallMember("TCustomIniFile", "ReadTStrings", ini, {"S", read, false}).AsInteger(), 0);
  // With false as the last argument the lines are appended behind "keep"; the next call leaves it
  // out and replaces the content.
  EXPECT_EQ(Lines(read), QStringList({"keep", "a", "b", "c"}));
  CallMember("TCustomIniFile", "ReadTStrings", ini, {"S", read});
  EXPECT_EQ(Lines(read), QStringList({"a", "b", "c"}));
  // A section without "Count".
  CallMember("TCustomIniFile", "ReadTStrings", ini, {"None", read, false});
  EXPECT_EQ(Lines(read), QStringList({"a", "b", "c"}));
  CallMember("TCustomIniFile", "ReadTStrings", ini, {"None", read, true});
  // The clearing does not depend on finding anything: a section without Count still empties the
  // list when asked to.
  EXPECT_TRUE(Lines(read).isEmpty());

  CallMember("TMemIniFile", "WriteString", ini, {"V", "a", "1"});
  CallMember("TMemIniFile", "WriteString", ini, {"V", "b", "2"});
  CallMember("TMemIniFile", "ReadSectionValuesEx", ini, {"V", read});
  // The Ex variant gives the bare values, while ReadSectionValues below gives key=value lines and
  // replaces what the list held.
  EXPECT_EQ(Lines(read), QStringList({"1", "2"}));
  CallMember("TMemIniFile", "ReadSectionValues", ini, {"V", read});
  EXPECT_EQ(Lines(read), QStringList({"a=1", "b=2"}));
  for (const Variant& v : {ini, three, keys, read})
    Free(v);
}

TEST_F(IniFiles, CopiesThroughStreams)
{
  const Variant source = Create("TMemIniFile", {FDir.filePath("a.ini")});
  CallMember("TMemIniFile", "WriteString", source, {"One", "k", "v"});
  CallMember("TMemIniFile", "WriteString", source, {"Two", "x", "y z"});
  const Variant stream = Create("TMemoryStream");
  CallMember("TMemIniFile", "SaveIniFileToStream", source, {stream});
  EXPECT_GT(Get("TStream", "Size", stream).AsInt64(), 0);

  const Variant target = Create("TMemIniFile", {FDir.filePath("b.ini")});
  // Saving left the position behind the written bytes, so the stream is rewound before it is
  // loaded.
  Set("TStream", "Position", stream, 0);
  CallMember("TMemIniFile", "LoadIniFileFromStream", target, {stream});
  EXPECT_EQ(VarToStr(CallMember("TMemIniFile", "ReadString", target, {"Two", "x", ""})), "y z");
  const Variant lines = Create("TStringList");
  CallMember("TMemIniFile", "GetStrings", target, {lines});
  // An empty line separates the sections, and none follows the last one.
  EXPECT_EQ(Lines(lines), QStringList({"[One]", "k=v", "", "[Two]", "x=y z"}));

  // A file-backed ini file is replaced by the stream's lines.
  const QString path = FDir.filePath("c.ini");
  const Variant file = Create("TIniFile", {path});
  CallMember("TIniFile", "WriteString", file, {"Old", "gone", "1"});
  // The first load has read the stream to its end, so it needs another rewind.
  Set("TStream", "Position", stream, 0);
  CallMember("TIniFile", "LoadIniFileFromStream", file, {stream});
  EXPECT_FALSE(CallMember("TCustomIniFile", "SectionExists", file, {"Old"}).AsBoolean());
  EXPECT_EQ(VarToStr(CallMember("TIniFile", "ReadString", file, {"One", "k", ""})), "v");
  const Variant out = Create("TMemoryStream");
  CallMember("TIniFile", "SaveIniFileToStream", file, {out});
  // Both classes must write the same content with the same number of bytes, whichever of them
  // loaded it.
  EXPECT_EQ(Get("TStream", "Size", out).AsInt64(), Get("TStream", "Size", stream).AsInt64());

  // Nil arguments of the module's own operations do nothing.
  CallMember("TMemIniFile", "SaveIniFileToStream", source, {0});
  CallMember("TMemIniFile", "LoadIniFileFromStream", source, {0});
  CallMember("TIniFile", "ReadSectionValuesEx", file, {"One", 0});
  CallMember("TCustomIniFile", "WriteTStrings", source, {"One", 0});
  EXPECT_EQ(CallMember("TCustomIniFile", "ReadTStrings", source, {"One", 0}).AsInteger(), 0);
  // The nil calls on source must not have cleared anything: the key k is still there.
  EXPECT_EQ(VarToStr(CallMember("TMemIniFile", "ReadString", source, {"One", "k", ""})), "v");
  CallMember("TMemIniFile", "SetStrings", source, {lines});
  CallMember("TMemIniFile", "Clear", source);
  // Lines contained a section One, so its absence here is the work of Clear.
  EXPECT_FALSE(CallMember("TCustomIniFile", "SectionExists", source, {"One"}).AsBoolean());
  for (const Variant& v : {source, stream, target, lines, file, out})
    Free(v);
}

TEST_F(IniFiles, AbstractBaseCannotBeCreated)
{
  // The file name is passed just as for the concrete classes, so the refusal is about the class
  // and not about a missing argument.
  EXPECT_THROW(Create("TCustomIniFile", {FDir.filePath("x.ini")}), EInvalidOperation);
}
