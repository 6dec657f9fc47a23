/*
 * Tests the ini classes through both of their storage styles: TMemIniFile holds its text in memory
 * until UpdateFile, while TIniFile reads and writes the file as it is used. Two interop tests swap
 * files with python's configparser, run as a child process, so the file format is checked against
 * an independent reader and writer. The other tests feed in lines or raw bytes, make changes
 * through the Write, Delete and Erase calls, then compare GetStrings or the file bytes with an
 * exact result. Tests that touch the disk work in their own TTempFolder, so they share no files
 * with one another.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Reads an ini file with python's configparser (names kept as written) and
// returns {section: {key: value}}.
QJsonObject ReadWithConfigParser(const QString& fileName)
{
  // Interpolation is off so that a value such as "100%" is taken literally. Strict mode makes
  // python fail on a repeated section or key, which turns a duplicate written by the ini class
  // into a non-zero exit code.
  const QString script = QStringLiteral(
      "import configparser, json, sys\n"
      "p = configparser.ConfigParser(interpolation=None, delimiters=('=',), strict=True)\n"
      "p.optionxform = str\n"
      "with open(sys.argv[1], encoding='utf-8') as f:\n"
      "    p.read_file(f)\n"
      "print(json.dumps({s: dict(p.items(s)) for s in p.sections()}))\n");
  const test::ToolResult result =
      test::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, fileName});
  // The non-fatal EXPECT form is needed because ASSERT macros can only be used in functions that
  // return void. If python printed no valid JSON, the result is an empty object and the caller's
  // comparison fails as well.
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  return QJsonDocument::fromJson(result.out).object();
}

// Counterpart of ReadWithConfigParser: takes the same {section: {key: value}} shape, sends it as
// JSON on standard input and lets python lay out the file.
void WriteWithConfigParser(const QString& fileName, const QJsonObject& contents)
{
  const QString script = QStringLiteral(
      "import configparser, json, sys\n"
      "p = configparser.ConfigParser(interpolation=None)\n"
      "p.optionxform = str\n"
      "p.read_dict(json.loads(sys.stdin.read()))\n"
      "with open(sys.argv[1], 'w', encoding='utf-8') as f:\n"
      "    p.write(f)\n");
  const test::ToolResult result = test::runTool(
      QStringLiteral("python3"), {QStringLiteral("-c"), script, fileName}, QJsonDocument(contents).toJson());
  // A failure here returns from this helper only; the calling test carries on.
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
}

const QJsonObject& SampleContents()
{
  // All values are strings because configparser knows no other type, so a number here would never
  // compare equal. Expr puts '=', ';', brackets, '%' and non-ASCII text after the first '=', where
  // they must be plain text, and Empty checks that a key without text is still a key.
  static const QJsonObject contents{
      {QStringLiteral("Form4.TvlxDesignerForm"),
       QJsonObject{{QStringLiteral("Left"), QStringLiteral("120")},
                   {QStringLiteral("Units"), QStringLiteral("2")},
                   {QStringLiteral("Maximized"), QStringLiteral("0")}}},
      {QStringLiteral("EmailExport.Properties"),
       QJsonObject{{QStringLiteral("FromName"), QStringLiteral("Ada Lovelace")},
                   {QStringLiteral("Host"), QStringLiteral("mail.example.org")},
                   {QStringLiteral("Expr"), QStringLiteral("a=b; c=[d] 100% \u00e9\u20ac")},
                   {QStringLiteral("Empty"), QString()}}},
      {QStringLiteral("Mixed Case Section"),
       QJsonObject{{QStringLiteral("CamelKey"), QStringLiteral("Value")}}},
  };
  return contents;
}

}  // namespace

TEST(IniFilesInterop, WrittenFileReadsBackInConfigParser)
{
  if (!test::haveTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing";
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("settings.ini"));
  {
    // The inner block ends the object's life before python opens the file, so the test sees only
    // what UpdateFile put on disk.
    TMemIniFile ini(fileName);
    const QJsonObject& contents = SampleContents();
    for (auto section = contents.begin(); section != contents.end(); ++section) {
      const QJsonObject values = section.value().toObject();
      for (auto value = values.begin(); value != values.end(); ++value) {
        ini.WriteString(section.key(), value.key(), value.value().toString());
      }
    }
    // A rewrite in other letter case changes the value, not the spelling.
    ini.WriteString(QStringLiteral("form4.tvlxdesignerform"), QStringLiteral("UNITS"), QStringLiteral("2"));
    ini.UpdateFile();
  }
  // Python keeps names as written here, so Units and UNITS would be two different keys to it. Had
  // the rewrite above added a second spelling instead of finding the first, an extra section would
  // make this comparison fail. JSON objects compare without regard to order.
  EXPECT_EQ(ReadWithConfigParser(fileName), SampleContents());
}

TEST(IniFilesInterop, ConfigParserFileReadsBack)
{
  if (!test::haveTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing";
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("py.ini"));
  // configparser writes "Left = 120", with spaces around the '=', so the reader has to trim both
  // name and value to match the sample.
  WriteWithConfigParser(fileName, SampleContents());

  // Runs the same checks on TMemIniFile first and TIniFile second, through the common base class.
  for (int fileBacked = 0; fileBacked < 2; ++fileBacked) {
    std::unique_ptr<TCustomIniFile> ini;
    if (fileBacked) {
      ini = std::make_unique<TIniFile>(fileName);
    } else {
      ini = std::make_unique<TMemIniFile>(fileName);
    }
    QJsonObject read;
    for (const QString& section : ini->ReadSections()) {
      QJsonObject values;
      for (const QString& key : ini->ReadSection(section)) {
        // The default is a visible marker, so a key that is listed but cannot be read differs from
        // one whose value is really empty.
        values.insert(key, ini->ReadString(section, key, QStringLiteral("<missing>")));
      }
      read.insert(section, values);
    }
    EXPECT_EQ(read, SampleContents());
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("FORM4.TVLXDESIGNERFORM"), QStringLiteral("units"), 0), 2);
  }
}

TEST(IniFiles, CaseInsensitiveNamesKeepTheirSpelling)
{
  // Braces are needed: with parentheses, the compiler would take this line as the declaration of a
  // function named ini.
  TMemIniFile ini{QString()};
  ini.WriteString(QStringLiteral("Section"), QStringLiteral("Key"), QStringLiteral("1"));
  ini.WriteString(QStringLiteral("SECTION"), QStringLiteral("kEY"), QStringLiteral("2"));
  ini.WriteString(QStringLiteral(" section "), QStringLiteral(" Other "), QStringLiteral("3"));
  // All three writes land in one section. The second finds Key by its other spelling and replaces
  // the value in place, and the third has the outer spaces trimmed from its section and key names.
  EXPECT_EQ(ini.GetStrings(),
            (QStringList{QStringLiteral("[Section]"), QStringLiteral("Key=2"), QStringLiteral("Other=3")}));
  EXPECT_EQ(ini.ReadString(QStringLiteral("sEcTiOn"), QStringLiteral("KEY"), QString()), QStringLiteral("2"));
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("SECTION")));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("section"), QStringLiteral("other")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("section"), QStringLiteral("missing")));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("missing")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("missing"), QStringLiteral("Key"), QStringLiteral("dflt")),
            QStringLiteral("dflt"));
}

TEST(IniFiles, MalformedLinesAreSkippedAndKept)
{
  TMemIniFile ini{QString()};
  // The positions matter, because the expected result below is built by index: the line for a is 2
  // and the line for b is 8.
  const QStringList lines{
      QStringLiteral("orphan=before any section"),
      QStringLiteral("[Good]"),
      QStringLiteral("  a = 1  "),
      QStringLiteral("no equals sign here"),
      QStringLiteral("=no key"),
      QStringLiteral("; comment=not a key"),
      QStringLiteral("[unterminated"),
      QStringLiteral("a=second a is ignored"),
      QStringLiteral("b=2"),
      QStringLiteral("[]"),
      QStringLiteral("empty=section name"),
      QStringLiteral("[good]"),
      QStringLiteral("a=repeated section"),
      QStringLiteral("c=3"),
      QString(QChar(0)) + QStringLiteral("\x01\x7f=binary"),
  };
  ini.SetStrings(lines);
  // "[]" opens a section with an empty name, while "[good]" repeats a known section and is not
  // listed again. The orphan line before the first header gives no section.
  EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Good"), QString()}));
  // "[unterminated" does not close Good, so b=2 still belongs to it. The second a is dropped
  // because the first one wins, and c is absent because only the first block of a repeated section
  // is read.
  EXPECT_EQ(ini.ReadSection(QStringLiteral("good")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Good"), QStringLiteral("a"), QString()), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Good"), QStringLiteral("c"), QStringLiteral("x")),
            QStringLiteral("x"));
  EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("empty"), QString()), QStringLiteral("section name"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Good"), QStringLiteral("; comment")));

  // A change rewrites its own line only.
  ini.WriteString(QStringLiteral("Good"), QStringLiteral("b"), QStringLiteral("20"));
  QStringList expected = lines;
  // The line for a also comes back trimmed, from "  a = 1  " to "a=1", although only b was
  // written. Lines that are not a usable key return unchanged, including those under the repeated
  // section.
  expected[2] = QStringLiteral("a=1");
  expected[8] = QStringLiteral("b=20");
  EXPECT_EQ(ini.GetStrings(), expected);

  // Bytes that are no text at all still load.
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("junk.ini"));
  QByteArray junk;
  // 131 is odd, so i * 131 modulo 256 passes through all 256 byte values before it repeats, 16
  // times over in 4096 bytes. The junk therefore holds zero bytes, line breaks, brackets and
  // invalid UTF-8.
  for (int i = 0; i < 4096; ++i)
    junk += char((i * 131) & 0xff);
  // The line break after the junk ends whatever line it left open, so [T] starts a line of its own
  // and is found.
  SaveFileAtomic(fileName, "[S]\nk=v\n" + junk + "\n[T]\nx=y\n");
  TMemIniFile loaded(fileName);
  EXPECT_EQ(loaded.ReadString(QStringLiteral("T"), QStringLiteral("x"), QString()), QStringLiteral("y"));
}

TEST(IniFiles, QuotedValuesAndUnwritableText)
{
  TMemIniFile ini{QString()};
  // Quotes are removed only when the value begins and ends with the same kind. Spaces inside them
  // survive, a mismatched pair stays as it is, and a lone quote does not count as both ends.
  ini.SetStrings({QStringLiteral("[Q]"), QStringLiteral("d=\"  spaced  \""), QStringLiteral("s='single'"),
                  QStringLiteral("m=\"mismatched'"), QStringLiteral("one=\"")});
  EXPECT_EQ(ini.ReadString(QStringLiteral("Q"), QStringLiteral("d"), QString()),
            QStringLiteral("  spaced  "));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Q"), QStringLiteral("s"), QString()), QStringLiteral("single"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Q"), QStringLiteral("m"), QString()),
            QStringLiteral("\"mismatched'"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Q"), QStringLiteral("one"), QString()), QStringLiteral("\""));
  EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("q")).first(), QStringLiteral("d=  spaced  "));

  // What is written reads back exactly.
  const QString values[] = {QStringLiteral(" lead"),      QStringLiteral("trail\t"),
                            QStringLiteral("\"quoted\""), QStringLiteral("'x'"),
                            QStringLiteral("\""),         QStringLiteral("plain \"inner\" text")};
  // Stored bare, these values would change on reading: " lead" would lose its space and 'x' would
  // come back as x. The copy is loaded from the written lines, so the round trip goes through the
  // parser and not through values held by the first object.
  for (const QString& value : values) {
    ini.WriteString(QStringLiteral("W"), QStringLiteral("v"), value);
    TMemIniFile copy{QString()};
    copy.SetStrings(ini.GetStrings());
    EXPECT_EQ(copy.ReadString(QStringLiteral("W"), QStringLiteral("v"), QString()), value)
        << value.toStdString();
  }

  // Text that would break the file form is refused, nothing is written.
  const QStringList before = ini.GetStrings();
  // Written as it stands, this value would end its line early and open a new section X. The names
  // refused below would likewise be read as something else: "k=j" with value 1 would parse as key
  // k with value "j=1", and ";k" as a comment.
  EXPECT_THROW(ini.WriteString(QStringLiteral("W"), QStringLiteral("v"), QStringLiteral("a\r\n[X]\r\nb=c")),
               EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("W"), QStringLiteral("k=j"), QStringLiteral("1")),
               EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("W"), QStringLiteral(" "), QStringLiteral("1")),
               EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("W"), QStringLiteral(";k"), QStringLiteral("1")),
               EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("a\nb"), QStringLiteral("k"), QStringLiteral("1")),
               EIniFileException);
  EXPECT_EQ(ini.GetStrings(), before);
}

TEST(IniFiles, IntegersAndBooleans)
{
  TMemIniFile ini{QString()};
  struct Case {
    const char* text;
    int expected;
  };
  // The value 99 is the default passed in and marks text that is not accepted. Spaces around the
  // number, a sign and the prefixes $ or 0x are allowed, and a leading zero does not mean octal.
  // Hex may fill 32 bits and wraps to negative, so $FFFFFFFF is -1, but $1FFFFFFFF is too wide.
  // Decimal gets no such wrap: 2147483648 falls back to the default.
  const Case cases[] = {
      {"12", 12},         {" -7 ", -7},  {"+5", 5},         {"$1F", 31},
      {"0x1f", 31},       {"-$10", -16}, {"$FFFFFFFF", -1}, {"2147483647", 2147483647},
      {"010", 10},        {"abc", 99},   {"", 99},          {"12abc", 99},
      {"2147483648", 99}, {"$", 99},     {"- 5", 99},       {"1.5", 99},
      {"$1FFFFFFFF", 99},
  };
  for (const Case& c : cases) {
    ini.WriteString(QStringLiteral("N"), QStringLiteral("v"), QString::fromUtf8(c.text));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("v"), 99), c.expected) << c.text;
  }
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("missing"), -3), -3);

  ini.WriteInteger(QStringLiteral("N"), QStringLiteral("i"), -42);
  EXPECT_EQ(ini.ReadString(QStringLiteral("N"), QStringLiteral("i"), QString()), QStringLiteral("-42"));
  ini.WriteBool(QStringLiteral("B"), QStringLiteral("t"), true);
  ini.WriteBool(QStringLiteral("B"), QStringLiteral("f"), false);
  EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("B")),
            (QStringList{QStringLiteral("t=1"), QStringLiteral("f=0")}));
  // An expected value of -1 means the text is no number and the default must come back. Any number
  // other than zero counts as true, negative ones included.
  const std::pair<const char*, int> bools[] = {{"1", 1},  {"0", 0},  {"2", 1},
                                               {"-1", 1}, {"$0", 0}, {"yes", -1}};
  for (const auto& [text, expected] : bools) {
    ini.WriteString(QStringLiteral("B"), QStringLiteral("v"), QString::fromUtf8(text));
    // Both defaults are tried, so a stored value that was ignored in favour of the default would
    // fail in one of the two rounds.
    for (bool dflt : {false, true}) {
      EXPECT_EQ(ini.ReadBool(QStringLiteral("B"), QStringLiteral("v"), dflt),
                expected < 0 ? dflt : expected != 0)
          << text;
    }
  }
}

TEST(IniFiles, EditingSectionsAndKeys)
{
  TMemIniFile ini{QString()};
  ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
  ini.WriteString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2"));
  ini.WriteString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
  // The later write to A goes after x inside its own section, not at the end of the text, and a
  // blank line separates the two sections.
  EXPECT_EQ(ini.GetStrings(),
            (QStringList{QStringLiteral("[A]"), QStringLiteral("x=1"), QStringLiteral("z=3"), QString(),
                         QStringLiteral("[B]"), QStringLiteral("y=2")}));
  ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
  // Deleting a key or a section entry that does not exist is harmless and raises nothing.
  ini.DeleteKey(QStringLiteral("a"), QStringLiteral("missing"));
  ini.DeleteKey(QStringLiteral("missing"), QStringLiteral("x"));
  EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), QStringList{QStringLiteral("z")});
  ini.EraseSection(QStringLiteral("b"));
  EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("A")});
  ini.Clear();
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  EXPECT_TRUE(ini.GetStrings().isEmpty());

  // Many keys in one section stay fast and ordered.
  for (int i = 0; i < 20000; ++i) {
    ini.WriteString(QStringLiteral("Big"), QStringLiteral("Items%1").arg(i), QString::number(i));
  }
  EXPECT_EQ(ini.ReadSection(QStringLiteral("big")).size(), 20000);
  EXPECT_EQ(ini.ReadString(QStringLiteral("big"), QStringLiteral("items19999"), QString()),
            QStringLiteral("19999"));
}

TEST(IniFiles, MemIniFileWritesOnUpdateFileOnly)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("mem.ini"));
  {
    TMemIniFile ini(fileName);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
  }
  EXPECT_FALSE(FileExists(fileName));  // dropped without UpdateFile
  {
    TMemIniFile ini(fileName);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    ini.UpdateFile();
    EXPECT_EQ(ini.FileName(), fileName);
  }
  // Lines are written with CRLF ends, the last one included.
  EXPECT_EQ(LoadFileBytes(fileName), QByteArray("[S]\r\nk=v\r\n"));

  TMemIniFile other(QStringLiteral("unused.ini"));
  // With true, Rename loads the contents of the newly named file. With false, as in the next call,
  // it keeps what is in memory and only changes where UpdateFile will write.
  other.Rename(fileName, true);
  EXPECT_EQ(other.ReadString(QStringLiteral("s"), QStringLiteral("K"), QString()), QStringLiteral("v"));
  other.Rename(tmp.FilePath(QStringLiteral("copy.ini")), false);
  EXPECT_EQ(other.ReadString(QStringLiteral("s"), QStringLiteral("K"), QString()), QStringLiteral("v"));
  other.UpdateFile();
  EXPECT_EQ(LoadFileBytes(tmp.FilePath(QStringLiteral("copy.ini"))), LoadFileBytes(fileName));

  // Neither the constructor nor WriteString minds the absent folder; the error comes only when
  // UpdateFile tries to create the file.
  TMemIniFile nowhere(tmp.FilePath(QStringLiteral("no/folder.ini")));
  nowhere.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
}

TEST(IniFiles, IniFileWritesThroughAndSeesOtherWriters)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("live.ini"));
  // Two objects stand for two independent users of one file, so each has to notice what the other
  // wrote since its own last access.
  TIniFile first(fileName);
  TIniFile second(fileName);
  EXPECT_EQ(second.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")),
            QStringLiteral("none"));
  first.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
  // The bytes are on disk right after WriteString, with no UpdateFile call.
  EXPECT_EQ(LoadFileBytes(fileName), QByteArray("[S]\r\nk=1\r\n"));
  EXPECT_EQ(second.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  second.WriteString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("2"));
  // This object last wrote before j existed. It must apply its change to the current file, since
  // saving its older view would drop j.
  first.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("3"));  // keeps j
  // Appends a section behind the backs of both objects, with LF line ends this time.
  SaveFileAtomic(fileName, LoadFileBytes(fileName) + "[T]\nedited=outside\n");
  EXPECT_EQ(first.ReadSectionValues(QStringLiteral("s")),
            (QStringList{QStringLiteral("k=3"), QStringLiteral("j=2")}));
  EXPECT_EQ(first.ReadString(QStringLiteral("T"), QStringLiteral("edited"), QString()),
            QStringLiteral("outside"));
  first.EraseSection(QStringLiteral("t"));
  EXPECT_FALSE(second.SectionExists(QStringLiteral("T")));

  // A file in a folder that does not exist cannot be written.
  TIniFile broken(tmp.FilePath(QStringLiteral("missing\\x.ini")));
  EXPECT_EQ(broken.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
  // A try block is used in place of EXPECT_THROW so that the message can be checked too.
  try {
    broken.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to write to "))) << e.what();
  }
  // The refused value must not linger in the object: reading still gives the default, as before
  // the attempt.
  EXPECT_EQ(broken.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
}

TEST(IniFiles, TextEncodings)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("enc.ini"));
  struct Case {
    QByteArray bytes;
    QString expected;
  };
  const QString text = QStringLiteral("caf\u00e9 \u20ac");
  // FF FE is the byte order mark of little-endian UTF-16, so the loop below puts the low byte of
  // each code unit first. The euro sign U+20AC becomes AC 20.
  QByteArray utf16 = "\xFF\xFE";
  for (QChar c : QStringLiteral("[S]\r\nk=") + text) {
    utf16 += char(c.unicode() & 0xff);
    utf16 += char(c.unicode() >> 8);
  }
  const Case cases[] = {
      {"[S]\nk=" + text.toUtf8(), text},
      {"\xEF\xBB\xBF[S]\nk=" + text.toUtf8(), text},
      {"[S]\nk=caf\xE9 \x80", text},  // windows-1252
      {utf16, text},
  };
  for (const Case& c : cases) {
    SaveFileAtomic(fileName, c.bytes);
    TMemIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), c.expected);
    // Unchanged lines keep their bytes (a UTF-16 file becomes UTF-8); a
    // changed line is written as UTF-8.
    ini.UpdateFile();
    // The inputs use LF and lack a final line end, while the saved file has CRLF throughout and
    // one at the end. The UTF-8 byte order mark and the windows-1252 bytes E9 and 80 are expected
    // back unchanged.
    QByteArray kept = c.bytes.startsWith("\xFF\xFE") ? "[S]\nk=" + text.toUtf8() : c.bytes;
    kept.replace("\n", "\r\n");
    EXPECT_EQ(LoadFileBytes(fileName), kept + "\r\n");
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), text + QStringLiteral("!"));
    ini.UpdateFile();
    // Keeps everything before the changed line, including a byte order mark, and then expects that
    // line in UTF-8. In the windows-1252 case E9 becomes C3 A9 for this line.
    kept.truncate(kept.indexOf("k="));
    EXPECT_EQ(LoadFileBytes(fileName), kept + "k=" + text.toUtf8() + "!\r\n");
  }
}

TEST(IniFiles, OneStrayByteChangesOnlyItsOwnLine)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("stray.ini"));
  const QString greeting = QStringLiteral("Gr\u00fc\u00dfe");
  // Mixes encodings line by line: a comment with an invalid byte, a greeting in valid UTF-8 and a
  // value in windows-1252. Choosing one encoding for the whole file would garble either the
  // greeting or the latin value.
  const QByteArray original = "; comment with a stray \xFF byte\r\n[S]\r\n  Greeting = " + greeting.toUtf8() +
                              "\r\nlatin=caf\xE9\r\n\r\n[T]\r\nx=1\r\n";
  SaveFileAtomic(fileName, original);
  {
    TMemIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("greeting"), QString()), greeting);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("latin"), QString()),
              QStringLiteral("caf\u00e9"));
    ini.WriteString(QStringLiteral("T"), QStringLiteral("y"), greeting);
    ini.UpdateFile();
  }
  // T is the last section, so its new key is simply appended. The greeting line keeps its indent
  // and the spaces around '=' in the file, although a name and value are read from it.
  QByteArray expected = original + "y=" + greeting.toUtf8() + "\r\n";
  EXPECT_EQ(LoadFileBytes(fileName), expected);
  TIniFile live(fileName);
  live.WriteString(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("2"));
  expected.replace("x=1", "x=2");
  EXPECT_EQ(LoadFileBytes(fileName), expected);
  // The same rule on bare bytes: E9 alone is not valid UTF-8 and is read as windows-1252, while C3
  // A9 on the next line is valid UTF-8, and both give the same letter.
  EXPECT_EQ(TIniContents::DecodeBytes("a=\xE9\nb=\xC3\xA9\n"), QStringLiteral("a=\u00e9\nb=\u00e9\n"));
}

TEST(IniFiles, NamesWithLoneSurrogatesAreRefused)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("names.ini"));
  // Half of a surrogate pair has no UTF-8 form, so such a name could not be read back from the
  // file. The full pair in the next string is one ordinary character and must be accepted.
  const QString lone = QStringLiteral("key") + QChar(0xD800);
  const QString pair = QStringLiteral("key") + QString::fromUcs4(U"\U0001F600");
  TMemIniFile mem(fileName);
  TIniFile live(fileName);
  for (TCustomIniFile* ini : {static_cast<TCustomIniFile*>(&mem), static_cast<TCustomIniFile*>(&live)}) {
    EXPECT_THROW(ini->WriteString(QStringLiteral("S"), lone, QStringLiteral("v")), EIniFileException);
    EXPECT_THROW(
        ini->WriteString(QChar(0xDC00) + QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")),
        EIniFileException);
    ini->WriteString(QStringLiteral("S"), pair, QStringLiteral("v"));
  }
  // The live object has already put the same key into this file. Saving the in-memory object on
  // top must leave one entry, not two.
  mem.UpdateFile();
  TMemIniFile reread(fileName);
  EXPECT_EQ(reread.ReadSection(QStringLiteral("S")), QStringList{pair});
}

TEST(IniFiles, ProcessesWritingOneFileKeepEveryKey)
{
  TTempFolder tmp;
  const QString fileName = tmp.FilePath(QStringLiteral("shared.ini"));
  constexpr int kProcesses = 3, kKeys = 40;
  const auto key = [](int process, int i) { return QStringLiteral("p%1k%2").arg(process).arg(i); };
  // Nine children run, three of each kind chosen by child % 3. The child number is part of the
  // key, so no two of them write the same one: child 4 is of kind 1 and writes p4k0 to p4k39 into
  // Mem. Any key lost at the end was therefore overwritten by another process's save.
  ASSERT_TRUE(test::runInChildProcesses(kProcesses * 3, [&](int child) {
    const int kind = child % 3;
    if (kind == 0) {  // written through key by key
      TIniFile ini(fileName);
      for (int i = 0; i < kKeys; ++i)
        ini.WriteString(QStringLiteral("Live"), key(child, i), QString::number(i));
    } else if (kind == 1) {  // one object, saved now and then
      TMemIniFile ini(fileName);
      for (int i = 0; i < kKeys; ++i) {
        ini.WriteString(QStringLiteral("Mem"), key(child, i), QString::number(i));
        // Saves at i = 7, 15, 23, 31 and 39, so other processes can change the file between two
        // saves of this object, and each save must keep their keys.
        if (i % 8 == 7) ini.UpdateFile();
      }
      ini.UpdateFile();
    } else {  // loaded once, saved once, after the others wrote
      // The loaded contents may be out of date by the time of the single save, so UpdateFile has
      // to merge this object's changes into the file as it then stands.
      TMemIniFile ini(fileName);
      for (int i = 0; i < kKeys; ++i)
        ini.WriteString(QStringLiteral("Once"), key(child, i), QString::number(i));
      // Removing a key that nobody wrote must not affect the rest of Live, even if this object saw
      // that section as empty.
      ini.DeleteKey(QStringLiteral("Live"), QStringLiteral("absent"));
      ini.UpdateFile();
    }
  }));
  TMemIniFile result(fileName);
  for (int child = 0; child < kProcesses * 3; ++child) {
    const QString section =
        QStringList{QStringLiteral("Live"), QStringLiteral("Mem"), QStringLiteral("Once")}[child % 3];
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(result.ReadString(section, key(child, i), QString()), QString::number(i))
          << child << " " << i;
  }
}

TEST(IniFiles, FloatsDatesTimesAndBinary)
{
  TMemIniFile ini{QString()};
  // 3.25 is exact in binary, so the value read back can be compared without a tolerance.
  ini.WriteFloat(QStringLiteral("V"), QStringLiteral("f"), 3.25);
  EXPECT_EQ(ini.ReadString(QStringLiteral("V"), QStringLiteral("f"), QString()), QStringLiteral("3.25"));
  EXPECT_EQ(ini.ReadFloat(QStringLiteral("V"), QStringLiteral("f"), 0), 3.25);
  const TDateTime date = EncodeDate(2024, 2, 29);
  const TDateTime time = EncodeTime(13, 45, 30, 0);
  ini.WriteDate(QStringLiteral("V"), QStringLiteral("d"), date);
  ini.WriteTime(QStringLiteral("V"), QStringLiteral("t"), time);
  ini.WriteDateTime(QStringLiteral("V"), QStringLiteral("dt"), date + time);
  EXPECT_EQ(ini.ReadString(QStringLiteral("V"), QStringLiteral("d"), QString()), DateToStr(date));
  EXPECT_EQ(ini.ReadDate(QStringLiteral("V"), QStringLiteral("d"), 0), date);
  // Times are fractions of a day and pass through text, so they may differ in the last digits. The
  // tolerance of 1e-9 day is about 0.09 milliseconds.
  EXPECT_NEAR(ini.ReadTime(QStringLiteral("V"), QStringLiteral("t"), 0), time, 1e-9);
  EXPECT_NEAR(ini.ReadDateTime(QStringLiteral("V"), QStringLiteral("dt"), 0), date + time, 1e-9);
  ini.WriteString(QStringLiteral("V"), QStringLiteral("bad"), QStringLiteral("not a number"));
  // Text that cannot be converted is treated like an absent key: both give the caller's default.
  for (const char* key : {"bad", "missing"}) {
    const QString name = QString::fromUtf8(key);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("V"), name, -1.5), -1.5);
    EXPECT_EQ(ini.ReadDate(QStringLiteral("V"), name, 7), 7);
    EXPECT_EQ(ini.ReadTime(QStringLiteral("V"), name, 0.5), 0.5);
    EXPECT_EQ(ini.ReadDateTime(QStringLiteral("V"), name, 8), 8);
  }

  TMemoryStream source;
  // The length is passed explicitly because the data starts with a zero byte, which would
  // otherwise end the string at once.
  source.WriteBytes(QByteArray("\x00\x01\xab\xff", 4));
  source.SetPosition(1);
  // Writing starts at the stream's current position, not its beginning: from position 1 the bytes
  // 01 AB FF are stored as six hex digits, and the stream is left at its end.
  ini.WriteBinaryStream(QStringLiteral("B"), QStringLiteral("data"), &source);
  EXPECT_EQ(source.Position(), 4);
  EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("data"), QString()), QStringLiteral("01ABFF"));
  TMemoryStream target;
  target.WriteBytes("xy");
  // The decoded bytes go in at the current position, after "xy", and the return value is their
  // count. The position is then put back to 2, where the new data begins, so the caller can read
  // it straight away.
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("B"), QStringLiteral("data"), &target), 3);
  EXPECT_EQ(target.Position(), 2);
  EXPECT_EQ(target.Bytes(), QByteArray("xy\x01\xab\xff", 5));
  ini.WriteString(QStringLiteral("B"), QStringLiteral("partly"), QStringLiteral("0aZZ11"));
  TMemoryStream partly;
  // Decoding stops at the first pair that is not hex: 0a gives one byte, ZZ ends the work, and the
  // valid 11 after it is not used.
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("B"), QStringLiteral("partly"), &partly), 1);
  EXPECT_EQ(partly.Bytes(), QByteArray("\x0a"));
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("B"), QStringLiteral("missing"), &partly), 0);
  // A null stream is accepted in both directions: reading returns 0, and writing creates no key.
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("B"), QStringLiteral("data"), nullptr), 0);
  ini.WriteBinaryStream(QStringLiteral("B"), QStringLiteral("none"), nullptr);
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("B"), QStringLiteral("none")));
}

TEST(IniFiles, StringLists)
{
  TStringList lines;
  lines.Add(QStringLiteral("[Sec]"));
  lines.Add(QStringLiteral("a=1"));
  lines.Add(QStringLiteral("b=2"));
  TMemIniFile ini{QString()};
  ini.SetStrings(lines);

  TStringList out;
  out.Add(QStringLiteral("old"));
  // The reading calls replace what the list held, so "old" is gone afterwards; GetStrings further
  // down is the one that adds to it.
  ini.ReadSection(QStringLiteral("sec"), out);
  EXPECT_EQ(out.Text(), QStringLiteral("a\r\nb\r\n"));
  ini.ReadSectionValues(QStringLiteral("sec"), out);
  EXPECT_EQ(out.Text(), QStringLiteral("a=1\r\nb=2\r\n"));
  EXPECT_EQ(out.Values(QStringLiteral("b")), QStringLiteral("2"));
  ini.ReadSections(out);
  EXPECT_EQ(out.Text(), QStringLiteral("Sec\r\n"));
  ini.GetStrings(out);  // appends
  EXPECT_EQ(out.Text(), QStringLiteral("Sec\r\n[Sec]\r\na=1\r\nb=2\r\n"));

  // Through the base class.
  TCustomIniFile& base = ini;
  // A missing section still empties the list, so a caller does not mistake entries from an earlier
  // call for its keys.
  base.ReadSection(QStringLiteral("missing"), out);
  EXPECT_EQ(out.Count(), 0);
}
