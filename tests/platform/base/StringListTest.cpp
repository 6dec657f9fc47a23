/*
 * Checks TStringList, and the defaults its base TStrings supplies, in two ways. The behaviour
 * table is run by RunCommand on a TStringList and by a Pascal program compiled on the spot, and
 * the two outputs are compared line by line; other tests state fixed results for messages, line
 * breaks, encodings, ownership, change events and streaming. Lines turns a list into one string,
 * so that a single comparison covers count, order and contents. Tests that depend on fpc or iconv
 * are skipped where the tool isn't installed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Turns a table argument into its real text. An unknown escaped character stands for itself, which
// is how a doubled backslash becomes one, while "\e" adds nothing and so yields an empty string. A
// lone backslash at the end is kept, since no character follows it.
QString Unescape(const QString& s)
{
  QString result;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
      const QChar c = s[++i];
      if (c == QLatin1Char('r'))
        result += QLatin1Char('\r');
      else if (c == QLatin1Char('n'))
        result += QLatin1Char('\n');
      else if (c == QLatin1Char('t'))
        result += QLatin1Char('\t');
      else if (c != QLatin1Char('e'))
        result += c;
    } else {
      result += s[i];
    }
  }
  return result;
}

// Keeps each result on one output line. The reference output is split at line feeds, so a raw
// break inside a result would shift every comparison after it.
QString Escape(const QString& s)
{
  QString result;
  for (QChar c : s) {
    if (c == QLatin1Char('\r'))
      result += QLatin1String("\\r");
    else if (c == QLatin1Char('\n'))
      result += QLatin1String("\\n");
    else if (c == QLatin1Char('\t'))
      result += QLatin1String("\\t");
    else if (c == QLatin1Char('\\'))
      result += QLatin1String("\\\\");
    else
      result += c;
  }
  return result;
}

// Gives, for example, "0:" for no lines but "1: <>" for one empty line. The brackets also make
// leading and trailing blanks visible.
QString Lines(const TStrings& list)
{
  QString r = QString::number(list.Count()) + QLatin1Char(':');
  for (int i = 0; i < list.Count(); ++i)
    r += QStringLiteral(" <") + Escape(list.Strings(i)) + QLatin1Char('>');
  return r;
}

// Runs one command of the behaviour table on `list` and returns its result
// as the reference program (StringListOracle.pas) prints it.
QString RunCommand(std::unique_ptr<TStringList>& list, const QString& line)
{
  // QStringList::value returns an empty string for a field that isn't there, so commands with
  // fewer arguments need no bounds check. The delim, quote and sep commands take the first
  // character of their argument and therefore need a non-empty one in the table.
  const QStringList fields = line.split(QLatin1Char('\t'));
  const QString cmd = fields.value(0);
  const QString a1 = Unescape(fields.value(1));
  const QString a2 = Unescape(fields.value(2));
  try {
    QString r = QStringLiteral("ok");
    // The list is passed as a reference to its unique_ptr so that "new" can swap in a fresh
    // object, which drops all settings made by earlier commands along with the lines. Commands
    // that only change something keep the result "ok".
    if (cmd == QLatin1String("new"))
      list = std::make_unique<TStringList>();
    else if (cmd == QLatin1String("sorted"))
      list->SetSorted(a1 == QLatin1String("1"));
    else if (cmd == QLatin1String("cs"))
      list->SetCaseSensitive(a1 == QLatin1String("1"));
    else if (cmd == QLatin1String("strict"))
      list->SetStrictDelimiter(a1 == QLatin1String("1"));
    else if (cmd == QLatin1String("dup"))
      list->SetDuplicates(a1 == QLatin1String("ignore")   ? dupIgnore
                          : a1 == QLatin1String("accept") ? dupAccept
                                                          : dupError);
    else if (cmd == QLatin1String("delim"))
      list->SetDelimiter(a1[0]);
    else if (cmd == QLatin1String("quote"))
      list->SetQuoteChar(a1[0]);
    else if (cmd == QLatin1String("sep"))
      list->SetNameValueSeparator(a1[0]);
    else if (cmd == QLatin1String("add"))
      r = QString::number(list->Add(a1));
    else if (cmd == QLatin1String("find")) {
      // Not a valid index, so a Find that forgets to set its output shows up in the printed
      // result, also when nothing is found.
      int index = -7;
      const bool found = list->Find(a1, index);
      r = QLatin1String(found ? "true " : "false ") + QString::number(index);
    } else if (cmd == QLatin1String("indexof"))
      r = QString::number(list->IndexOf(a1));
    else if (cmd == QLatin1String("indexofname"))
      r = QString::number(list->IndexOfName(a1));
    else if (cmd == QLatin1String("value"))
      r = Escape(list->Values(a1));
    else if (cmd == QLatin1String("setvalue"))
      list->SetValues(a1, a2);
    else if (cmd == QLatin1String("names"))
      r = Escape(list->Names(a1.toInt()));
    else if (cmd == QLatin1String("vfi"))
      r = Escape(list->ValueFromIndex(a1.toInt()));
    else if (cmd == QLatin1String("comma"))
      r = Escape(list->CommaText());
    else if (cmd == QLatin1String("setcomma"))
      list->SetCommaText(a1);
    else if (cmd == QLatin1String("delimited"))
      r = Escape(list->DelimitedText());
    else if (cmd == QLatin1String("setdelimited"))
      list->SetDelimitedText(a1);
    else if (cmd == QLatin1String("text"))
      r = Escape(list->Text());
    else if (cmd == QLatin1String("delete"))
      list->Delete(a1.toInt());
    else if (cmd == QLatin1String("insert"))
      list->Insert(a1.toInt(), a2);
    else if (cmd == QLatin1String("exchange"))
      list->Exchange(a1.toInt(), a2.toInt());
    else if (cmd == QLatin1String("move"))
      list->Move(a1.toInt(), a2.toInt());
    else if (cmd == QLatin1String("sort"))
      list->Sort();
    else if (cmd == QLatin1String("list"))
      r = Lines(*list);
    else
      r = QStringLiteral("unknown command ") + cmd;
    return r;
  } catch (const Exception&) {
    // The table compares only whether a command fails; the wording of messages is checked in the
    // ErrorMessages test. Exceptions of other types aren't caught here.
    return QStringLiteral("error");
  }
}

// Commands (tab-separated, "\e" is an empty argument) whose results must
// agree with the reference program.
const char* const BehaviourTable = R"(new
add	b
add	a
add	c
add	a
list
indexof	A
indexof	d
sort
list
new
sorted	1
add	pear
add	apple
add	Plum
add	APPLE
list
indexof	PEAR
find	banana
find	zebra
find	\e
new
sorted	1
dup	accept
add	m
add	a
add	M
add	m
add	z
list
find	M
new
sorted	1
dup	error
add	x
add	y
add	X
list
insert	0	q
exchange	0	1
list
sorted	0
insert	0	q
list
new
add	Name=Value
add	plain
add	other=1=2
add	=empty name
indexofname	NAME
indexofname	plain
indexofname	other
indexofname	\e
value	name
value	OTHER
value	missing
names	0
names	1
names	2
vfi	0
vfi	2
setvalue	other	3
setvalue	new	4
list
sep	:
add	a:b
value	A
new
add	a
add	b c
add	d,e
add	f"g
add	\e
add	h\ti
comma
delimited
delim	;
quote	'
delimited
new
add	\e
comma
new
setcomma	a,b,c
list
setcomma	 a , b c ,"d ""e"" f" , g
list
setcomma	a,,b
list
setcomma	a,
list
setcomma	a, 
list
setcomma	,
list
setcomma	""
list
setcomma	\e
list
setcomma	   
list
setcomma	"a"b,c
list
setcomma	"unclosed, quote
list
strict	1
setcomma	 a , b c ,"d"
list
new
delim	;
setdelimited	x;"y;z";w v
list
comma
new
add	0
add	1
add	2
add	3
move	0	3
list
move	3	1
list
exchange	0	3
list
delete	1
list
delete	5
insert	4	x
insert	3	x
list
new
add	line1
add	line2
text
)";

// Copies the source into the temporary folder first, so the compiler's output stays out of the
// test sources. The program takes its name from oracle.pas. An empty return value means that
// compilation failed, and the caller must check for it before running anything.
QString CompileOracle(const QString& folder)
{
  const QString source = folder + QStringLiteral("/oracle.pas");
  QFile::copy(velmora::test::testDirPath(QStringLiteral("StringListOracle.pas")), source);
  const auto result =
      test::runTool(QStringLiteral("fpc"), {QStringLiteral("-v0"), QStringLiteral("-FE") + folder, source});
  if (result.exitCode != 0) return QString();
  return folder + QStringLiteral("/oracle");
}

// Fails in a readable way when nothing is thrown, because the placeholder equals no expected
// message. Exceptions outside E go on to gtest, so the type is checked together with the text.
template <typename E>
QString StringListMessageOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

// Returns the path so that the call can be nested inside LoadFromFile. The file is flushed and
// closed by its destructor before the caller gets to use the path.
QString WriteTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
  const QString path = dir.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

// Opens without the Text flag, so CR LF pairs and byte-order marks arrive exactly as stored.
QByteArray StringListReadAll(const QString& path)
{
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

}  // namespace

TEST(StringListBehaviour, AgreesWithReferenceProgram)
{
  if (!test::haveTool(QStringLiteral("fpc"))) GTEST_SKIP() << "fpc missing";
  QTemporaryDir dir;
  const QString oracle = CompileOracle(dir.path());
  ASSERT_FALSE(oracle.isEmpty()) << "the reference program did not compile";
  const QByteArray table(BehaviourTable);
  const auto result = test::runTool(oracle, {}, table);
  ASSERT_EQ(result.exitCode, 0) << result.err.constData();
  // Empty parts are kept here because a result can itself be empty, such as the value of a missing
  // name. Dropping them would pair later commands with the wrong results.
  const QStringList expected = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
  // Here the only empty part is the one after the final line break, and it isn't a command.
  const QStringList commands = QString::fromUtf8(table).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Guards the indexing of expected below if the reference program stops early.
  ASSERT_GE(expected.size(), commands.size());
  std::unique_ptr<TStringList> list = std::make_unique<TStringList>();
  // All commands share one list, so after a mismatch later ones may fail as well until the next
  // "new" resets the state. The first reported command is the one to look at.
  for (qsizetype i = 0; i < commands.size(); ++i)
    EXPECT_EQ(RunCommand(list, commands[i]), expected[i])
        << "command " << i + 1 << ": " << qPrintable(commands[i]);
}

TEST(StringListBehaviour, PlatformRulesWhereTheReferenceDiffers)
{
  // Lines without a separator have no value; an empty value deletes the line.
  TStringList list;
  list.Add(QStringLiteral("ab"));
  list.Add(QStringLiteral("k=v"));
  EXPECT_EQ(list.ValueFromIndex(0), QString());
  // Index -1 reads as an empty value and isn't an error; the set call further down uses the same
  // index to append a line.
  EXPECT_EQ(list.ValueFromIndex(-1), QString());
  // Names match without regard to case, so "K" finds "k=v" and the empty value removes that line,
  // leaving "ab".
  list.SetValues(QStringLiteral("K"), QString());
  EXPECT_EQ(list.Count(), 1);
  // The appended line has an empty name, hence "=x". Setting it to an empty value then deletes it
  // again.
  list.SetValueFromIndex(-1, QStringLiteral("x"));
  EXPECT_EQ(list.Strings(1), QStringLiteral("=x"));
  list.SetValueFromIndex(1, QString());
  EXPECT_EQ(list.Count(), 1);

  // With a strict delimiter only the delimiter and the quote are quoted.
  TStringList strict;
  strict.SetStrictDelimiter(true);
  // Blanks and the tab belong to the items here, so " a b " stays one item. Only the third needs
  // quotes, because it contains the delimiter.
  strict.SetCommaText(QStringLiteral(" a b ,c\t,\"d,e\""));
  EXPECT_EQ(Lines(strict), QStringLiteral("3: < a b > <c\\t> <d,e>"));
  EXPECT_EQ(strict.CommaText(), QStringLiteral(" a b ,c\t,\"d,e\""));

  // Case-sensitive order puts the lower-case letter first; punctuation
  // sorts before digits, digits before letters.
  TStringList sorted;
  sorted.SetCaseSensitive(true);
  sorted.SetSorted(true);
  // Seven adds leave six lines: the second "a" is dropped under the default duplicates setting,
  // while "A" counts as different because the list is case-sensitive.
  for (const char* s : {"b", "B", "a", "A", "_", "1", "a"})
    sorted.Add(QString::fromLatin1(s));
  EXPECT_EQ(sorted.CommaText(), QStringLiteral("_,1,a,A,b,B"));
  int index = -1;
  EXPECT_FALSE(sorted.Find(QStringLiteral("Ab"), index));
  // A failed Find returns the place where the string would be inserted: "Ab" belongs after "A" at
  // 3 and before "b", so 4.
  EXPECT_EQ(index, 4);
  EXPECT_TRUE(sorted.Find(QStringLiteral("B"), index));
  EXPECT_EQ(index, 5);
  // Switching to case-insensitive re-sorts; the duplicates stay.
  sorted.SetCaseSensitive(false);
  EXPECT_EQ(sorted.Count(), 6);
  // "b" and "B" are now equal and sit at 4 and 5. Halving the index accepts either one, so the
  // test doesn't fix which of two equal lines is found.
  EXPECT_EQ(sorted.IndexOf(QStringLiteral("b")) / 2, 2);

  // A new value in a sorted list goes to its sorted place.
  TStringList values;
  values.SetSorted(true);
  values.SetValues(QStringLiteral("m"), QStringLiteral("1"));
  values.SetValues(QStringLiteral("c"), QStringLiteral("2"));
  EXPECT_EQ(values.CommaText(), QStringLiteral("c=2,m=1"));
  // Changing an existing line in place could break the order, so a sorted list refuses it, whereas
  // a new name can simply be inserted. The list must be unchanged after the refusal.
  EXPECT_THROW(values.SetValues(QStringLiteral("c"), QStringLiteral("3")), EStringListError);
  EXPECT_EQ(values.CommaText(), QStringLiteral("c=2,m=1"));
}

TEST(StringListBehaviour, ErrorMessages)
{
  TStringList list;
  list.Add(QStringLiteral("a"));
  struct Case {
    std::function<void()> action;
    const char* message;
  };
  // The cases run from top to bottom on one list holding "a", and their order matters: the seventh
  // switches sorting on, and the last two rely on it. Insert reports 2 because 1, the count, would
  // still be a valid place to append. Move and Exchange report the index that is out of range, not
  // the first argument. The last case fails because "A" equals "a" when case is ignored.
  const Case cases[] = {
      {[&] { list.Strings(1); }, "List index out of bounds (1)"},
      {[&] { list.Objects(-1); }, "List index out of bounds (-1)"},
      {[&] { list.Delete(3); }, "List index out of bounds (3)"},
      {[&] { list.Insert(2, QString()); }, "List index out of bounds (2)"},
      {[&] { list.Move(0, 1); }, "List index out of bounds (1)"},
      {[&] { list.Exchange(0, 1); }, "List index out of bounds (1)"},
      {[&] { list.SetSorted(true), list.SetStrings(0, QStringLiteral("b")); },
       "Operation not allowed on sorted list"},
      {[&] { list.Insert(0, QStringLiteral("b")); }, "Operation not allowed on sorted list"},
      {[&] { list.SetDuplicates(dupError), list.Add(QStringLiteral("A")); },
       "String list does not allow duplicates"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringListMessageOf<EStringListError>(c.action), QString::fromLatin1(c.message));
  // None of the failed calls may have changed the contents.
  EXPECT_EQ(Lines(list), QStringLiteral("1: <a>"));
  list.Add(QStringLiteral("b"));
  // A failed move in a sorted list loses nothing.
  EXPECT_THROW(list.Move(0, 1), EStringListError);
  EXPECT_EQ(Lines(list), QStringLiteral("2: <a> <b>"));
}

TEST(StringListText, LineBreaks)
{
  struct Case {
    QString text;
    QString lines;
  };
  // CR LF counts as one break, but LF CR as two, which puts an empty line between "a" and "b". A
  // break at the very end closes its line and doesn't start another, so a lone CR LF gives one
  // empty line and empty text gives none.
  const Case cases[] = {
      {QStringLiteral("a\r\nb\r\n"), QStringLiteral("2: <a> <b>")},
      {QStringLiteral("a\nb"), QStringLiteral("2: <a> <b>")},
      {QStringLiteral("a\rb\r"), QStringLiteral("2: <a> <b>")},
      {QStringLiteral("a\r\rb"), QStringLiteral("3: <a> <> <b>")},
      {QStringLiteral("a\n\rb"), QStringLiteral("3: <a> <> <b>")},
      {QStringLiteral("\r\n"), QStringLiteral("1: <>")},
      {QString(), QStringLiteral("0:")},
      {QStringLiteral("x\ty"), QStringLiteral("1: <x\\ty>")},
  };
  // Reused for every case without clearing, so SetText also has to replace what the previous case
  // left.
  TStringList list;
  for (const Case& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << qPrintable(Escape(c.text));
  }
  list.SetText(QStringLiteral("a\nb"));
  // Whatever break was read, Text writes CR LF, and it does so after the last line too.
  EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\n"));
}

TEST(StringListFiles, SaveAndLoadRoundTrip)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lines.txt"));
  TStringList list;
  // The empty string checks that a blank line in the middle survives the round trip, and the
  // accented line that the encoding does.
  for (const char16_t* s : {u"first", u"", u"\u00e9t\u00e9 \u20ac", u"last"})
    list.Add(QString::fromUtf16(s));
  list.SaveToFile(path);
  // ANSI is UTF-8 by default: no byte-order mark, CR LF after every line.
  EXPECT_EQ(StringListReadAll(path), list.Text().toUtf8());
  EXPECT_TRUE(StringListReadAll(path).endsWith("last\r\n"));
  TStringList loaded;
  loaded.LoadFromFile(path);
  EXPECT_TRUE(loaded.Equals(list));

  // LF-only and CR-only files load as lines.
  loaded.LoadFromFile(WriteTemp(dir, QStringLiteral("lf.txt"), "one\ntwo\n\nfour"));
  EXPECT_EQ(Lines(loaded), QStringLiteral("4: <one> <two> <> <four>"));
  loaded.LoadFromFile(WriteTemp(dir, QStringLiteral("cr.txt"), "one\rtwo\r"));
  EXPECT_EQ(Lines(loaded), QStringLiteral("2: <one> <two>"));
  EXPECT_THROW(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}

TEST(StringListFiles, EncodingsAndByteOrderMarks)
{
  QTemporaryDir dir;
  const QString text = QString::fromUtf16(u"\u0416\u00e9\r\nz\r\n");
  struct Case {
    const char* name;
    QByteArray bytes;
    TEncoding encoding;
  };
  // The bytes serve twice, as the file to load and as the exact file expected after saving. That
  // works because the text already ends each line with CR LF, the form in which it is written. The
  // last case has no mark and so falls back to ANSI.
  const Case cases[] = {
      {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TEncoding::UTF8()},
      {"utf16le", TEncoding::Unicode().GetPreamble() + TEncoding::Unicode().GetBytes(text),
       TEncoding::Unicode()},
      {"utf16be", TEncoding::BigEndianUnicode().GetPreamble() + TEncoding::BigEndianUnicode().GetBytes(text),
       TEncoding::BigEndianUnicode()},
      {"nobom", text.toUtf8(), TEncoding::ANSI()},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.LoadFromFile(WriteTemp(dir, QString::fromLatin1(c.name), c.bytes));
    EXPECT_EQ(list.Text(), text) << c.name;
    // Must stop the test on failure, since the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(list.Encoding().has_value());
    EXPECT_TRUE(*list.Encoding() == c.encoding) << c.name;
    // Saving without an encoding keeps the one found, with its mark.
    const QString saved = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".out"));
    list.SaveToFile(saved);
    EXPECT_EQ(StringListReadAll(saved), c.bytes) << c.name;
  }

  // A given encoding skips its own mark only.
  TStringList list;
  // The mark must not end up in the text; otherwise the first line would be U+FEFF followed by
  // "x".
  list.LoadFromFile(WriteTemp(dir, QStringLiteral("bom"), QByteArray("\xEF\xBB\xBFx")), TEncoding::UTF8());
  EXPECT_EQ(list.Strings(0), QStringLiteral("x"));
  // In code page 1251 the bytes C6 and E9 are the letters U+0416 and U+0439. Bytes without a mark
  // are thus read by the encoding given.
  list.LoadFromFile(WriteTemp(dir, QStringLiteral("cp"), QByteArray("\xC6\xE9")),
                    TEncoding::GetEncoding(1251));
  EXPECT_EQ(list.Strings(0), QString::fromUtf16(u"\u0416\u0439"));
  list.SetWriteBOM(false);
  const QString path = dir.filePath(QStringLiteral("nobom16"));
  list.SaveToFile(path, TEncoding::Unicode());
  // Two letters and the CR LF pair make four units, 8 bytes with the low byte first, and no mark
  // in front.
  EXPECT_EQ(StringListReadAll(path), QByteArray("\x16\x04\x39\x04\r\0\n\0", 8));
}

TEST(StringListFiles, Utf16CheckedByIconv)
{
  if (!test::haveTool(QStringLiteral("iconv"))) GTEST_SKIP() << "iconv missing";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("u16.txt"));
  TStringList list;
  list.Add(QString::fromUtf16(u"\u041f\u0440\u0438\u0432\u0435\u0442"));
  // Needs a surrogate pair, so the check also covers characters of four bytes in UTF-16.
  list.Add(QString::fromUtf16(u"\U0001F600"));
  // With an explicit UTF-16LE source, iconv would pass a mark through as an ordinary U+FEFF, and
  // the comparison would fail.
  list.SetWriteBOM(false);
  list.SaveToFile(path, TEncoding::Unicode());
  const auto result =
      test::runTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16LE"),
                                              QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
  ASSERT_EQ(result.exitCode, 0) << result.err.constData();
  EXPECT_EQ(QString::fromUtf8(result.out), list.Text());
}

namespace {

// Counts its live instances in an int owned by the test, which must outlive every instance.
// Comparing the count before and after a list operation shows whether the list freed an object.
class TTracked : public TObject {
 public:
  explicit TTracked(int* alive) : FAlive(alive) { ++*FAlive; }
  ~TTracked() override { --*FAlive; }

 private:
  int* FAlive;
};

// Logs "<" before a change and ">" after it, so the string shows both how often the events fire
// and whether they are paired.
class TChangeCounter : public TObject {
 public:
  void Changing(TObject*) { FLog += QLatin1Char('<'); }
  void Changed(TObject* sender)
  {
    FLog += QLatin1Char('>');
    FLastSender = sender;
  }
  QString FLog;
  TObject* FLastSender = nullptr;
};

}  // namespace

TEST(StringListObjects, ObjectsAndOwnership)
{
  int alive = 0;
  {
    // The argument makes the list own its objects, so it deletes an object when its line is
    // removed and the remaining ones when it is destroyed.
    TStringList list(true);
    list.AddObject(QStringLiteral("a"), new TTracked(&alive));
    auto* b = new TTracked(&alive);
    list.AddObject(QStringLiteral("b"), b);
    list.AddObject(QStringLiteral("c"), new TTracked(&alive));
    list.Add(QStringLiteral("d"));
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(list.IndexOfObject(b), 1);
    // A line added without an object holds null, so searching for null finds "d".
    EXPECT_EQ(list.IndexOfObject(nullptr), 3);
    // Moving keeps the object alive and with its line.
    list.Move(1, 3);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(list.Objects(3), b);
    EXPECT_EQ(list.Strings(3), QStringLiteral("b"));
    list.Exchange(0, 3);
    EXPECT_EQ(list.Objects(0), b);
    // After the exchange "b" is first, so this frees the object b points to; the pointer must not
    // be used from here on.
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    TStringList copy;
    // Assign copies the object pointers but not the ownership. If both lists owned them, each
    // object would be deleted twice; as it is, clearing the copy leaves the count at 2.
    copy.Assign(&list);
    EXPECT_FALSE(copy.OwnsObjects());
    EXPECT_EQ(copy.Objects(0), list.Objects(0));
    copy.Clear();
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
  {
    TStringList list(true);
    list.AddObject(QStringLiteral("x"), new TTracked(&alive));
    list.Clear();
    EXPECT_EQ(alive, 0);
    // Not owning: the list leaves its objects alone.
    TTracked kept(&alive);
    list.SetOwnsObjects(false);
    list.AddObject(QStringLiteral("y"), &kept);
    list.Delete(0);
    EXPECT_EQ(alive, 1);
  }
}

TEST(StringListObjects, ChangeEventsAndUpdates)
{
  TChangeCounter counter;
  TStringList list;
  list.SetOnChanging(TNotifyEvent(&counter, &TChangeCounter::Changing));
  list.SetOnChange(TNotifyEvent(&counter, &TChangeCounter::Changed));
  EXPECT_TRUE(list.OnChange() == TNotifyEvent(&counter, &TChangeCounter::Changed));
  list.Add(QStringLiteral("a"));
  list.SetStrings(0, QStringLiteral("b"));
  // Each single edit outside an update block produces its own pair of events.
  EXPECT_EQ(counter.FLog, QStringLiteral("<><>"));
  EXPECT_EQ(counter.FLastSender, &list);
  counter.FLog.clear();
  // Nested updates are counted: the outermost BeginUpdate fires the first event and the matching
  // last EndUpdate the second. The two edits and the inner pair add nothing to the log.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(QStringLiteral("c"));
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(counter.FLog, QStringLiteral("<"));
  list.EndUpdate();
  EXPECT_EQ(counter.FLog, QStringLiteral("<>"));
  // Text, CommaText and loading replace the list inside one bracket.
  counter.FLog.clear();
  list.SetText(QStringLiteral("1\n2\n3"));
  list.SetCommaText(QStringLiteral("x,y"));
  EXPECT_EQ(counter.FLog, QStringLiteral("<><>"));
  counter.FLog.clear();
  list.Clear();
  // Clearing a list that is already empty fires no events.
  list.Clear();
  EXPECT_EQ(counter.FLog, QStringLiteral("<>"));
  list.SetOnChange(nullptr);
  list.SetOnChanging(nullptr);
}

TEST(StringListObjects, AssignAddStringsEqualsAndCustomSort)
{
  TStringList source;
  source.SetCommaText(QStringLiteral("b,a,a"));
  source.SetSorted(true);  // keeps the duplicate it already holds
  // Applies to later adds and doesn't remove the second "a". Assign must therefore copy both equal
  // lines even though the target ends up with the same setting.
  source.SetDuplicates(dupError);
  source.SetNameValueSeparator(QLatin1Char(':'));
  TStringList target;
  target.Add(QStringLiteral("old"));
  target.Assign(&source);
  EXPECT_TRUE(target.Equals(source));
  EXPECT_TRUE(target.Sorted());
  EXPECT_EQ(target.Duplicates(), dupError);
  EXPECT_EQ(target.NameValueSeparator(), QLatin1Char(':'));
  // Assigning a list to itself must not clear it before reading from it.
  target.Assign(&target);
  EXPECT_EQ(target.Count(), 3);

  TStringList plain;
  plain.SetCommaText(QStringLiteral("z,y"));
  // The source grows while it is being read, so the number of lines to add has to be fixed
  // beforehand, or the loop would never end.
  plain.AddStrings(plain);
  EXPECT_EQ(plain.CommaText(), QStringLiteral("z,y,z,y"));
  TStringList sorted;
  sorted.SetSorted(true);
  // Of the four lines added, the repeated "z" and "y" are dropped by the default duplicates
  // setting.
  sorted.AddStrings(plain);
  EXPECT_EQ(sorted.CommaText(), QStringLiteral("y,z"));
  EXPECT_FALSE(sorted.Equals(plain));
  TStringList upper;
  upper.SetCommaText(QStringLiteral("Y,Z"));
  EXPECT_FALSE(sorted.Equals(upper));  // exact comparison

  // Custom order: by length, then stable.
  TStringList words;
  words.SetCommaText(QStringLiteral("ccc,a,bb,d,ee"));
  // The comparison gets indexes and returns a negative, zero or positive number like strcmp.
  // Lengths 3, 1, 2, 1, 2 give "a,d" and then "bb,ee", each pair in its original order because
  // equal items aren't swapped.
  words.CustomSort([](TStringList* list, int i, int j) {
    return static_cast<int>(list->Strings(i).size() - list->Strings(j).size());
  });
  EXPECT_EQ(words.CommaText(), QStringLiteral("a,d,bb,ee,ccc"));
  EXPECT_EQ(words.ClassName(), QStringLiteral("TStringList"));
  EXPECT_TRUE(words.InheritsFrom(TStrings::StaticClass()));
}

TEST(StringListStreams, StringStreamAndStreams)
{
  TStringStream stream(QString::fromUtf16(u"\u00e9a"));
  EXPECT_EQ(stream.Size(), 3);  // UTF-8, the default ANSI code page
  EXPECT_EQ(stream.DataString(), QString::fromUtf16(u"\u00e9a"));
  stream.Seek(0, soEnd);
  stream.WriteString(QStringLiteral("\r\nb"));
  stream.SetPosition(0);
  TStringList list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Lines(list), QString::fromUtf16(u"2: <\u00e9a> <b>"));
  // Positions count bytes, not characters: the accented letter takes bytes 0 and 1, so "a" starts
  // at 2.
  stream.SetPosition(2);
  EXPECT_EQ(stream.ReadString(1), QStringLiteral("a"));

  TStringStream utf16(QStringLiteral("xy"), TEncoding::Unicode());
  EXPECT_EQ(utf16.Bytes(), QByteArray("x\0y\0", 4));
  TMemoryStream out;
  out.WriteBytes("head:");
  // Writes at the stream's current position, after "head:", and puts the UTF-8 mark there even
  // though that isn't the start of the stream.
  list.SaveToStream(out, TEncoding::UTF8());
  EXPECT_EQ(out.Bytes(), QByteArray("head:\xEF\xBB\xBF") + QString::fromUtf16(u"\u00e9a\r\nb\r\n").toUtf8());
}

namespace {

// The least a string list must provide; everything else comes from TStrings.
class TPlainStrings : public TStrings {
 public:
  // An index equal to the count is valid and appends. The check has to come before the iterator
  // arithmetic, which is undefined outside the vector, and it relies on ListIndexError throwing
  // and not returning.
  void Insert(int index, const QString& s) override
  {
    if (index < 0 || index > Count()) ListIndexError(index);
    FLines.insert(FLines.begin() + index, s);
  }
  // Stricter than Insert: the count itself is refused, because there is no line at that index.
  void Delete(int index) override
  {
    if (index < 0 || index >= Count()) ListIndexError(index);
    FLines.erase(FLines.begin() + index);
  }
  void Clear() override { FLines.clear(); }

 protected:
  QString Get(int index) const override
  {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FLines[index];
  }
  int GetCount() const override { return static_cast<int>(FLines.size()); }

 private:
  // Stores text only. There is no place for objects, so Objects falls back to the base class,
  // which the test expects to give null.
  std::vector<QString> FLines;
};

}  // namespace

TEST(StringListBase, DefaultsOfTheAbstractList)
{
  TPlainStrings plain;
  plain.SetText(QStringLiteral("one\ntwo=2\nthree"));
  EXPECT_EQ(plain.IndexOf(QStringLiteral("ONE")), 0);  // the base ignores case
  EXPECT_EQ(plain.Values(QStringLiteral("Two")), QStringLiteral("2"));
  // TPlainStrings doesn't define Exchange, Move or SetStrings, so these calls run the base
  // versions, which have to get by with the few methods it overrides.
  plain.Exchange(0, 2);
  EXPECT_EQ(Lines(plain), QStringLiteral("3: <three> <two=2> <one>"));
  // The target index counts after the line has been taken out: without "three" two lines remain,
  // and inserting at 2 puts it last.
  plain.Move(0, 2);
  EXPECT_EQ(Lines(plain), QStringLiteral("3: <two=2> <one> <three>"));
  plain.SetStrings(1, QStringLiteral("uno"));
  plain.SetValues(QStringLiteral("two"), QStringLiteral("dos"));
  EXPECT_EQ(plain.CommaText(), QStringLiteral("two=dos,uno,three"));
  EXPECT_EQ(plain.Objects(0), nullptr);
  // Unlike Insert, Move doesn't accept the count as its target.
  EXPECT_THROW(plain.Move(0, 3), EStringListError);

  TStringList list;
  // Copies between two different TStrings classes, here and in the other direction below, so
  // Assign can't depend on the source being a TStringList.
  list.Assign(&plain);
  EXPECT_TRUE(list.Equals(plain));
  plain.Clear();
  plain.Assign(&list);
  EXPECT_EQ(plain.Text(), list.Text());
}

TEST(StringListStreams, DefinedPropertyStrings)
{
  TStringList list;
  list.SetCommaText(QStringLiteral("alpha,\"with blank\","));
  TMemoryStream stream;
  {
    // The block ends the writer's life before the stream's bytes are examined, and the reader
    // below is scoped in the same way.
    TWriter writer(stream);
    writer.WriteProperties(&list);
  }
  // The property name is stored with its length in front, 7 for "Strings", followed by a byte of
  // value 1: 9 bytes in all.
  EXPECT_TRUE(stream.Bytes().startsWith(QByteArray("\x07Strings\x01", 9)));
  stream.SetPosition(0);
  TStringList read;
  // Shows that reading replaces the lines already present and doesn't add to them.
  read.Add(QStringLiteral("replaced"));
  {
    TReader reader(stream);
    reader.ReadProperties(&read);
  }
  EXPECT_TRUE(read.Equals(list));

  // Against an equal ancestor nothing is written; an empty list writes nothing.
  TMemoryStream empty;
  {
    TWriter writer(empty);
    // This is the list read back above, equal to the one being written, so there is no difference
    // to store.
    writer.SetAncestor(&read);
    writer.WriteProperties(&list);
    TStringList none;
    // Removes the ancestor so that the second write is skipped purely because the list is empty.
    writer.SetAncestor(nullptr);
    writer.WriteProperties(&none);
  }
  EXPECT_EQ(empty.Size(), 0);
}

TEST(StringListFiles, SaveReplacesTheFileWhole)
{
  // A reader that opened the old file keeps reading all of it: the save
  // writes a new file and puts it in place instead of truncating the old one,
  // so a save that fails half-way cannot leave a cut file behind.
  QTemporaryDir dir;
  const QByteArray old = "old line one\r\nold line two\r\n";
  const QString path = WriteTemp(dir, QStringLiteral("lines.txt"), old);
  // Narrower than the mode a new file usually gets, so the permission check after the save can
  // tell a mode carried over from a default one.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  TFileStream reader(path, fmOpenRead);
  TStringList list;
  list.Add(QStringLiteral("new"));
  list.SaveToFile(path);
  EXPECT_EQ(reader.ReadToEnd(), old);
  EXPECT_EQ(StringListReadAll(path), QByteArray("new\r\n"));
  // The file keeps its mode.
  EXPECT_FALSE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther));
  // Hidden files are counted as well, so a temporary file left in the folder by the save would
  // make this 2.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_THROW(list.SaveToFile(dir.filePath(QStringLiteral("missing/lines.txt"))), EStreamError);
}
