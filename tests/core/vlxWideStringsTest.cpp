/*
 * Checks a string list that keeps a numeric tag beside each line: how it splits and joins text,
 * reads and writes bytes, exchanges lines with other lists and stores itself as a component
 * property. The remaining tests cover the helpers that convert between wide text and bytes by
 * charset or code page. Most list tests fill a list, run one operation and compare the result
 * through Lines, with Hex spelling out byte content. The ANSI code page, the OEM code page and the
 * thread locale are settings that outlive a test, so the fixture resets them after each one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/vlxWideStrings.h"
#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Byte content is written as hex text because a zero byte would end an ordinary C string: "61 00"
// gives the two bytes 0x61 and 0x00.
QByteArray Hex(const char* text)
{
  return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Reads line by line instead of through Text(), so a line that holds a break inside stays one
// entry in the result.
QStringList Lines(const TStrings& list)
{
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i)
    lines.append(list.Strings(i));
  return lines;
}

// The list shows a tag through Objects as a pointer with the same number. Such a pointer refers to
// no object; it may be compared but not dereferenced.
TObject* TagObject(quintptr tag)
{
  return reinterpret_cast<TObject*>(tag);
}

// A list that leaves assignment to the source's AssignTo.
class DeferringList : public TStringList {
 public:
  // The list owns its objects and would free them, so a tag disguised as a pointer must not end up
  // in it.
  DeferringList() : TStringList(true) {}
  void Assign(TPersistent* Source) override { TPersistent::Assign(Source); }
};

class WideStringsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a code page or locale set by one test cannot
  // change the conversions in the next.
  void TearDown() override
  {
    SetAnsiCodePageName(QStringLiteral("UTF-8"));
    SetOemCodePage(437);
    SetThreadLocale(LOCALE_USER_DEFAULT);
  }
};

}  // namespace

TEST_F(WideStringsTest, TextSplitsAtEveryLineBreak)
{
  const QString ls(QChar(0x2028));
  // CR LF is one break, and so is CR LF followed by U+2028, but LF CR is two, so "a\n\rb" has an
  // empty line in the middle. A break at the end closes its line without opening another: "\r\n"
  // gives one empty line and two U+2028 give two. A zero character is ordinary text.
  const struct {
    QString text;
    QStringList lines;
  } cases[] = {
      {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\r\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
      {QStringLiteral("a") + ls + QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\r\n") + ls + QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}},
      {ls + ls, {QString(), QString()}},
      {QStringLiteral("\r\n"), {QString()}},
      {QStringLiteral("only"), {QStringLiteral("only")}},
      {QString(), {}},
      {QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
       {QStringLiteral("x") + QChar(0) + QStringLiteral("y")}},
  };
  TvlxWideStrings list;
  for (const auto& c : cases) {
    // The list is reused between cases, and this tagged line shows that SetText drops the old
    // lines and leaves no old tag on the new ones.
    list.AddTagged(QStringLiteral("old"), 3);
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text.toStdString();
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(list.Tag(i), 0u);
  }
  list.SetText(QStringLiteral("a\r\nb\r\n"));
  EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\n"));
  // Text() ends each line with CR LF whatever break was read, so a lone CR does not survive the
  // round trip and the last line gains a break.
  list.SetText(QStringLiteral("a\rb"));
  EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\n"));
}

TEST_F(WideStringsTest, SetTextOfGivesTheLinesOfTheTextSetBack)
{
  const QString ls(QChar(0x2028));
  // Lines as the line interface can hold them, breaks inside among them.
  const QStringList cases[] = {
      {},
      {QString()},
      {QStringLiteral("a"), QString(), QStringLiteral("b")},
      {QStringLiteral("x") + QChar(0) + QStringLiteral("y")},
      {QStringLiteral("a\rb"), QStringLiteral("c")},
      {QStringLiteral("a\n"), QString()},
      {QStringLiteral("a") + ls + QStringLiteral("b")},
      {QStringLiteral("\r\n"), QStringLiteral("z")},
  };
  for (const QStringList& lines : cases) {
    TvlxWideStrings source;
    // Tags start at 5, so a copied tag cannot be mistaken for the 0 that a fresh line has.
    for (int i = 0; i < lines.size(); ++i)
      source.AddTagged(lines[i], uint32_t(i + 5));
    TvlxWideStrings saved;
    // CopyLines takes lines and tags as they are, without splitting: "a\rb" stays one line here,
    // whereas SetTextOf below turns it into two.
    saved.CopyLines(source);
    ASSERT_EQ(Lines(saved), lines);
    for (int i = 0; i < saved.Count(); ++i)
      EXPECT_EQ(saved.Tag(i), uint32_t(i + 5));

    TvlxWideStrings expected;
    // The expected lines come from joining and splitting again. For "a\rb" and "c" the text is
    // "a\rb\r\nc\r\n", which gives a, b and c; SetTextOf must reach the same result from the list
    // itself.
    expected.SetText(source.Text());
    TvlxWideStrings list;
    list.AddTagged(QStringLiteral("old"), 3);
    list.SetTextOf(saved);
    EXPECT_EQ(Lines(list), Lines(expected)) << lines.join(u'|').toStdString();
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(list.Tag(i), 0u);
    // Onto itself alike.
    saved.SetTextOf(saved);
    // Source and target are the same object, so clearing the target before reading the source
    // would leave nothing to split.
    EXPECT_EQ(Lines(saved), Lines(expected));
    for (int i = 0; i < saved.Count(); ++i)
      EXPECT_EQ(saved.Tag(i), 0u);
  }
}

TEST_F(WideStringsTest, StreamsAndFiles)
{
  // A leading FF FE selects UTF-16 with the low byte first, and an odd byte at the end is dropped:
  // "FF FE 61" has no whole character and gives no lines. Without the mark the bytes go through
  // the ANSI code page, still UTF-8 here, so C3 A9 reads as é.
  const struct {
    const char* bytes;
    QStringList lines;
  } cases[] = {
      {"FF FE 61 00 62 00", {QStringLiteral("ab")}},
      {"61 62", {QStringLiteral("ab")}},
      {"FF FE 61 00 0D 00 0A 00 3E 04 62", {QStringLiteral("a"), QString::fromUtf8("о")}},
      {"FF FE 61", {}},
      {"FF FE", {}},
      {"C3 A9 0A 78", {QString::fromUtf8("é"), QStringLiteral("x")}},
  };
  for (const auto& c : cases) {
    TBytesStream stream(Hex(c.bytes));
    TvlxWideStrings list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Lines(list), c.lines) << c.bytes;
  }
  // The byte-order mark counts only at the current position.
  TBytesStream stream(Hex("00 FF FE 61 00"));
  stream.SetPosition(1);
  TvlxWideStrings list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Lines(list), QStringList({QStringLiteral("a")}));
  // Bytes without a mark go through the ANSI code page.
  SetAnsiCodePageName(QStringLiteral("CP1251"));
  TBytesStream cyrillic(Hex("E0 E1"));
  list.LoadFromStream(cyrillic);
  EXPECT_EQ(Lines(list), QStringList({QString::fromUtf8("аб")}));

  TBytesStream wide(Hex("61 00 0A 00 62 00 63"));
  // LoadFromWStream reads UTF-16 without needing a mark. The last byte, 63, is half a character
  // and is dropped.
  list.LoadFromWStream(wide);
  EXPECT_EQ(Lines(list), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

  TMemoryStream out;
  // Without an encoding the stream gets bare UTF-16 and no mark, so LoadFromStream would not
  // recognise it as such; LoadFromWStream would. With an encoding, as below, the encoding's mark
  // comes first.
  list.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), Hex("61 00 0D 00 0A 00 62 00 0D 00 0A 00"));

  TMemoryStream utf8;
  list.SetText(QString::fromUtf8("é"));
  list.SaveToStream(utf8, TEncoding::UTF8());
  EXPECT_EQ(utf8.Bytes(), Hex("EF BB BF C3 A9 0D 0A"));

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString fileName = folder.filePath(QStringLiteral("memo.txt"));
  list.SetText(QString::fromUtf8("Zeile 1\r\nЖ 2"));
  // Unlike SaveToStream without an encoding, SaveToFile puts FF FE in front. LoadFromFile depends
  // on it to read the text back as UTF-16 instead of through the ANSI code page.
  list.SaveToFile(fileName);
  QFile saved(fileName);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(),
            Hex("FF FE 5A 00 65 00 69 00 6C 00 65 00 20 00 31 00 0D 00 0A 00 16 04 20 00 32 00 0D 00 0A 00"));
  TvlxWideStrings loaded;
  loaded.LoadFromFile(fileName);
  EXPECT_EQ(Lines(loaded), QStringList({QStringLiteral("Zeile 1")}) << QString::fromUtf8("Ж 2"));
  // An empty list saved to a file (the mark alone) reads back empty.
  list.Clear();
  list.SaveToFile(fileName);
  loaded.LoadFromFile(fileName);
  EXPECT_EQ(loaded.Count(), 0);
  EXPECT_THROW(loaded.LoadFromFile(folder.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}

TEST_F(WideStringsTest, ListOperations)
{
  TvlxWideStrings list;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(list.Add(QStringLiteral("line %1").arg(i)), i);
  list.SetTag(2, 7);
  try {
    // An index equal to Count appends and anything beyond it raises: with five lines, 5 adds the
    // sixth while 6 fails and leaves the list as it was.
    list.SetStrings(6, QStringLiteral("x"));
    ADD_FAILURE();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Wide String Out of Bounds"));
  }
  EXPECT_EQ(list.Count(), 5);
  list.SetStrings(5, QStringLiteral("sixth"));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Strings(5), QStringLiteral("sixth"));
  EXPECT_THROW(list.Insert(-1, QStringLiteral("x")), EStringListError);
  // Insert below Count replaces the text and keeps the tag.
  list.Insert(2, QStringLiteral("replaced"));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Strings(2), QStringLiteral("replaced"));
  EXPECT_EQ(list.Tag(2), 7u);

  // Reading outside the list gives an empty string, null or 0, and setting a tag or object there
  // does nothing. SetStrings, Insert and Delete raise for a bad index instead.
  EXPECT_EQ(list.Strings(-1), QString());
  EXPECT_EQ(list.Strings(6), QString());
  EXPECT_EQ(list.Objects(6), nullptr);
  EXPECT_EQ(list.Tag(-1), 0u);
  list.SetObjects(6, TagObject(9));  // ignored
  list.SetTag(99, 9);
  // Objects and tags are two views of one value: tag 7 set earlier reads as a pointer, and the
  // pointer 0x11 set next reads as a tag.
  EXPECT_EQ(list.Objects(2), TagObject(7));
  list.SetObjects(1, TagObject(0x11));
  EXPECT_EQ(list.Tag(1), 0x11u);

  list.SetText(QStringLiteral("a\r\nb"));
  // The search is case-sensitive, so "A" does not find "a".
  EXPECT_EQ(list.IndexOf(QStringLiteral("A")), -1);
  EXPECT_EQ(list.IndexOf(QStringLiteral("b")), 1);
  EXPECT_EQ(list.AddObject(QStringLiteral("c"), TagObject(2)), 2);
  EXPECT_EQ(list.Tag(2), 2u);
  EXPECT_EQ(list.AddTagged(QStringLiteral("d"), 3), 3);
  list.Delete(0);
  EXPECT_EQ(Lines(list), QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
  // Tags move with their lines: "c" went from index 2 to 1 and kept its 2.
  EXPECT_EQ(list.Tag(1), 2u);
  try {
    list.Delete(3);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
  }
  // Adding a list to itself must stop at the count it began with, or it would chase its own
  // growing end. Three lines become six, and index 4 is the copy of "c" with its tag.
  list.AddStrings(list);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Tag(4), 2u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), QString());
}

TEST_F(WideStringsTest, AssignWithStringLists)
{
  TvlxWideStrings wide;
  wide.AddTagged(QStringLiteral("one"), 1);
  wide.AddTagged(QString::fromUtf8("двa"), 2);

  TvlxWideStrings copy;
  copy.Add(QStringLiteral("old"));
  copy.Assign(&wide);
  EXPECT_EQ(Lines(copy), Lines(wide));
  EXPECT_EQ(copy.Tag(1), 2u);

  TStringList plain;
  plain.Assign(&wide);
  EXPECT_EQ(Lines(plain), Lines(wide));
  // In a plain string list the tags arrive as object pointers; assigning the other way, below,
  // turns the pointers back into tags.
  EXPECT_EQ(plain.Objects(0), TagObject(1));

  TStringList source;
  source.Add(QStringLiteral("x"));
  source.AddObject(QStringLiteral("y"), TagObject(5));
  copy.Assign(&source);
  EXPECT_EQ(Lines(copy), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_EQ(copy.Tag(1), 5u);

  // Assigning through AssignTo; a list that owns its objects gets no tags.
  DeferringList owning;
  owning.Add(QStringLiteral("gone"));
  // TPersistent::Assign hands the work to the AssignTo of the wide list, which has to clear the
  // target first, since "gone" must not remain.
  owning.Assign(&wide);
  EXPECT_EQ(Lines(owning), Lines(wide));
  EXPECT_EQ(owning.Objects(0), nullptr);
  EXPECT_EQ(owning.Objects(1), nullptr);
}

TEST_F(WideStringsTest, ComponentStreamForm)
{
  TvlxWideStrings list;
  TMemoryStream empty;
  TWriter emptyWriter(empty);
  emptyWriter.WriteProperties(&list);
  // An empty list writes no property at all, not an empty one.
  EXPECT_EQ(empty.Size(), 0);

  list.SetText(QString::fromUtf8("a\r\nü"));
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteProperties(&list);
  // Compared byte for byte, so a change in the written form shows up even if the reader would
  // still accept it.
  EXPECT_EQ(stream.Bytes(), Hex("05 55 54 46 38 57 01 06 01 61 14 02 00 00 00 C3 BC 00"));

  // The first case is the form written above; the rest are other property names and string forms
  // the reader must accept. In the third, C3 28 is not valid UTF-8 and reads as an empty line
  // instead of failing, so the line after it keeps its index.
  const struct {
    const char* bytes;
    QStringList lines;
  } cases[] = {
      {"05 55 54 46 38 57 01 06 01 61 14 02 00 00 00 C3 BC 00",
       {QStringLiteral("a"), QString::fromUtf8("ü")}},
      {"07 53 74 72 69 6E 67 73 01 06 01 78 12 01 00 00 00 16 04 00",
       {QStringLiteral("x"), QString::fromUtf8("Ж")}},
      {"04 55 54 46 38 01 06 02 C3 A9 06 02 C3 28 0C 01 00 00 00 7A 00",
       {QString::fromUtf8("é"), QString(), QStringLiteral("z")}},
      {"07 53 54 52 49 4E 47 53 01 00", {}},
  };
  for (const auto& c : cases) {
    TvlxWideStrings read;
    // Reading replaces the old content, even when the stored list is empty as in the last case.
    read.AddTagged(QStringLiteral("cleared"), 4);
    TBytesStream in(Hex(c.bytes));
    TReader reader(in);
    reader.ReadProperties(&read);
    EXPECT_EQ(Lines(read), c.lines) << c.bytes;
    // The reader must use up exactly the bytes of the property; stopping early or late would
    // misread whatever follows in a larger stream.
    EXPECT_TRUE(reader.EndOfStream());
  }
  TvlxWideStrings read;
  TBytesStream unknown(Hex("05 4F 74 68 65 72 01 00"));
  TReader reader(unknown);
  // A property name the list does not define is an error and is not skipped.
  EXPECT_THROW(reader.ReadProperties(&read), EReadError);
}

TEST_F(WideStringsTest, ConversionsAgreeWithIconv)
{
  if (!test::haveTool(QStringLiteral("iconv"))) GTEST_SKIP() << "iconv not installed";
  const struct {
    int charset;
    const char* iconvName;
    QString text;
  } cases[] = {
      {RUSSIAN_CHARSET, "CP1251", QString::fromUtf8("Привет, мир! Ёлка № 5")},
      {SHIFTJIS_CHARSET, "CP932", QString::fromUtf8("こんにちは世界 ｱｲｳ ～")},
      {THAI_CHARSET, "CP874", QString::fromUtf8("สวัสดีชาวโลก ฿100")},
      {EASTEUROPE_CHARSET, "CP1250", QString::fromUtf8("Zażółć gęślą jaźń – ŘŠŤ")},
  };
  for (const auto& c : cases) {
    // iconv gets the text as UTF-8 on its input, and its output serves as the expected bytes, so
    // both directions are checked against an independent converter.
    const auto result = test::runTool(QStringLiteral("iconv"),
                                      {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                       QString::fromLatin1(c.iconvName)},
                                      c.text.toUtf8());
    ASSERT_EQ(result.exitCode, 0) << c.iconvName;
    EXPECT_EQ(vlxWideToAnsiCP(c.text, c.charset), result.out) << c.iconvName;
    EXPECT_EQ(vlxAnsiToWideCP(result.out, c.charset), c.text) << c.iconvName;
    // An explicit code page wins over the charset.
    const int codePage = vlxCharsetCodePage(c.charset);
    // DEFAULT_CHARSET alone would mean the ANSI code page, UTF-8 at this point, so getting iconv's
    // bytes shows that the third argument decides.
    EXPECT_EQ(vlxWideToAnsiCP(c.text, DEFAULT_CHARSET, codePage), result.out);
    EXPECT_EQ(vlxAnsiToWideCP(result.out, 0, codePage), c.text);
    // Lines of a list convert one by one to the same bytes.
    TvlxWideStrings list;
    list.SetText(c.text + QStringLiteral("\r\n") + c.text);
    EXPECT_EQ(vlxWideToAnsiCP(list.Strings(1), c.charset), result.out);
  }
}

TEST_F(WideStringsTest, CharsetCodePagesAndLocales)
{
  EXPECT_EQ(vlxCharsetCodePage(DEFAULT_CHARSET), CP_UTF8);
  EXPECT_EQ(vlxCharsetCodePage(ANSI_CHARSET), 1252);
  // For these charsets the result is a symbolic code page, not a concrete number. The conversions
  // further down show the Mac and OEM ones working: 0x8E and 0x82 both give é.
  EXPECT_EQ(vlxCharsetCodePage(MAC_CHARSET), CP_MACCP);
  EXPECT_EQ(vlxCharsetCodePage(OEM_CHARSET), CP_OEMCP);
  EXPECT_EQ(vlxCharsetCodePage(SYMBOL_CHARSET), CP_SYMBOL);
  EXPECT_EQ(vlxCharsetCodePage(RUSSIAN_CHARSET), 1251);
  // An unknown charset raises instead of falling back to a default, and the conversion lets the
  // same error through.
  EXPECT_THROW(vlxCharsetCodePage(99), EOSError);
  EXPECT_THROW(vlxAnsiToWideCP(QByteArray("a"), 99), EOSError);

  EXPECT_EQ(vlxAnsiToWideCP(QByteArray(), RUSSIAN_CHARSET), QString());
  EXPECT_EQ(vlxAnsiToWideCP(QByteArray("\xc3\xa9"), DEFAULT_CHARSET), QString::fromUtf8("é"));
  EXPECT_EQ(vlxAnsiToWideCP(QByteArray("\x8e"), MAC_CHARSET), QString::fromUtf8("é"));
  EXPECT_EQ(vlxAnsiToWideCP(QByteArray("\x82"), OEM_CHARSET), QString::fromUtf8("é"));
  // A character the code page lacks becomes "?": é has the byte E9 in 1252, 日 has none.
  EXPECT_EQ(vlxWideToAnsiCP(QString::fromUtf8("é日"), ANSI_CHARSET), QByteArray("\xe9?"));
  // DEFAULT_CHARSET follows the current ANSI code page, so its number changes from UTF-8 to 1253
  // as soon as the name is set.
  SetAnsiCodePageName(QStringLiteral("CP1253"));
  EXPECT_EQ(vlxCharsetCodePage(DEFAULT_CHARSET), 1253);
  EXPECT_EQ(vlxWideToAnsiCP(QString::fromUtf8("Ω"), DEFAULT_CHARSET), QByteArray("\xd9"));
  SetAnsiCodePageName(QStringLiteral("ARMSCII-8"));
  // For this code page name the result is CP_ACP, and the conversion below still works through it.
  EXPECT_EQ(vlxCharsetCodePage(DEFAULT_CHARSET), CP_ACP);
  EXPECT_EQ(vlxAnsiToWideCP(QByteArray("a"), DEFAULT_CHARSET), QStringLiteral("a"));

  const std::pair<int, int> locales[] = {
      {128, 1041}, {129, 1042}, {130, 2066},  {134, 2052}, {136, 3076}, {161, 1032}, {162, 1055},
      {163, 1066}, {177, 1037}, {178, 13313}, {186, 1061}, {204, 1049}, {222, 1054}, {238, 1029},
  };
  for (const auto& [charset, locale] : locales) {
    EXPECT_EQ(vlxLocaleOfCharset(charset), locale) << charset;
    // Cross-checks two mappings: a charset and its locale must lead to the same code page, so 204
    // and 1049 have to agree. A new pair has to fit both.
    EXPECT_EQ(LocaleCodePage(locale), CharsetToCodePage(charset)) << charset;
  }
  // Charsets without a locale of their own, 0 and 77 here, take the thread's locale and follow it
  // when it changes.
  EXPECT_EQ(vlxLocaleOfCharset(0), ThreadLocale());
  SetThreadLocale(1049);
  EXPECT_EQ(vlxLocaleOfCharset(0), 1049);
  EXPECT_EQ(vlxLocaleOfCharset(77), 1049);
}

TEST_F(WideStringsTest, OemToAnsi)
{
  // é and box drawing in CP437.
  const QByteArray oem(
      "\x82\xc4"
      "a",
      3);
  // With UTF-8 as the ANSI code page the result grows: é takes two bytes, the box line three and
  // "a" one, so three bytes become six. The literals break before "a" because it would otherwise
  // be read as part of the hex escape.
  EXPECT_EQ(vlxOemToAnsiStr(oem), QByteArray("\xc3\xa9\xe2\x94\x80"
                                             "a"));
  SetAnsiCodePageName(QStringLiteral("CP1252"));
  // A single-byte code page keeps the length. 1252 has no box line, so that byte becomes "?" and
  // does not vanish.
  const QByteArray ansi = vlxOemToAnsiStr(oem);
  EXPECT_EQ(ansi, QByteArray("\xe9?a"));
  EXPECT_EQ(ansi.size(), oem.size());
  // The round trip the exports make for an OEM-charset memo.
  const QString text = QString::fromUtf8("Größe ─ 5");
  // The text goes to OEM bytes, then to ANSI bytes, then back to wide text. CP437 holds all of it,
  // but 1252 lacks the box line, so the loss happens in the middle step.
  EXPECT_EQ(vlxAnsiToWideCP(vlxOemToAnsiStr(vlxWideToAnsiCP(text, OEM_CHARSET)), DEFAULT_CHARSET),
            QString::fromUtf8("Größe ? 5"));
}
