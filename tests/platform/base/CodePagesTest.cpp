/*
 * Exercises conversion between QString text and bytes in numbered code pages. Text goes out
 * through TextToCodePage and comes back through CodePageToText; wrappers such as TextToAnsi and
 * OemToText pick the page from a setting instead of an argument. The ANSI name, the OEM page and
 * the thread locale are state that outlives a call, so the fixture puts them back after each test.
 * Where the iconv command is used, its output is the independent expectation.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Sample text of each script, with a character no code page of the table holds.
const QString kCyrillic = QString::fromUtf8("Съешь же ещё этих мягких булок, да выпей чаю. №1");
// Mixes double-byte characters with half-width katakana and ASCII, which take one byte each in
// code page 932, so a converter must switch widths inside one string.
const QString kJapanese = QString::fromUtf8("日本語のテキスト、ｶﾀｶﾅ と ASCII 123");
const QString kThai = QString::fromUtf8("ภาษาไทย สวัสดีครับ ๑๒๓");
const QString kCentralEurope = QString::fromUtf8("Příliš žluťoučký kůň úpěl ďábelské ódy. Łódź ő ű");

// Restores the process-wide settings a test changes.
class CodePagesTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early. The tests share one thread, so a thread locale
  // left behind would change what CP_THREAD_ACP means in the next test.
  void TearDown() override
  {
    SetAnsiCodePageName(QStringLiteral("UTF-8"));
    SetOemCodePage(437);
    SetThreadLocale(LOCALE_USER_DEFAULT);
  }
};

}  // namespace

TEST_F(CodePagesTest, CharsetTable)
{
  // The last row holds because the OEM page is 437 at this point; charset 255 follows the setting,
  // as the lines after the loop show with 866.
  const std::pair<int, int> table[] = {
      {0, 1252},   {1, 1252},   {2, CP_SYMBOL}, {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
      {134, 936},  {136, 950},  {161, 1253},    {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
      {186, 1257}, {204, 1251}, {222, 874},     {238, 1250}, {255, 437},
  };
  for (const auto& [charset, codePage] : table) {
    EXPECT_EQ(CharsetToCodePage(charset), codePage) << charset;
    EXPECT_TRUE(IsCodePageSupported(codePage)) << codePage;
  }
  SetOemCodePage(866);
  EXPECT_EQ(CharsetToCodePage(OEM_CHARSET), 866);
  for (int unknown : {3, 100, 200, 254, -1}) {
    try {
      CharsetToCodePage(unknown);
      ADD_FAILURE() << unknown;
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unknown character set %1").arg(unknown));
    }
  }
}

TEST_F(CodePagesTest, AgreesWithIconvCommand)
{
  if (!test::haveTool(QStringLiteral("iconv"))) GTEST_SKIP() << "iconv not installed";
  const struct {
    int charset;
    const char* iconvName;
    QString text;
  } cases[] = {
      {RUSSIAN_CHARSET, "CP1251", kCyrillic},
      {SHIFTJIS_CHARSET, "CP932", kJapanese},
      {THAI_CHARSET, "CP874", kThai},
      {EASTEUROPE_CHARSET, "CP1250", kCentralEurope},
  };
  for (const auto& c : cases) {
    // The page number comes from the charset and the iconv name from the table, so a wrong charset
    // mapping shows up as differing bytes.
    const int codePage = CharsetToCodePage(c.charset);
    const auto encoded = test::runTool(QStringLiteral("iconv"),
                                       {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                        QString::fromLatin1(c.iconvName)},
                                       c.text.toUtf8());
    ASSERT_EQ(encoded.exitCode, 0) << c.iconvName << encoded.err.constData();
    // Starts as true so that the check for false proves the call wrote the flag.
    bool usedDefault = true;
    EXPECT_EQ(TextToCodePage(c.text, codePage, &usedDefault), encoded.out) << c.iconvName;
    EXPECT_FALSE(usedDefault);
    const auto decoded = test::runTool(QStringLiteral("iconv"),
                                       {QStringLiteral("-f"), QString::fromLatin1(c.iconvName),
                                        QStringLiteral("-t"), QStringLiteral("UTF-8")},
                                       encoded.out);
    ASSERT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(CodePageToText(encoded.out, codePage), QString::fromUtf8(decoded.out)) << c.iconvName;
    EXPECT_EQ(CodePageToText(encoded.out, codePage), c.text);
  }
}

TEST_F(CodePagesTest, UnmappableCharactersBecomeDefaultChar)
{
  bool usedDefault = false;
  // Ж has no byte in 1252 and turns into one ?, while € has 0x80. The literal is split because
  // \x80b would be read as a single hex escape.
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("aЖ€b"), 1252, &usedDefault), QByteArray("a?\x80"
                                                                                      "b"));
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("x日y"), 1251, &usedDefault), QByteArray("x?y"));
  EXPECT_TRUE(usedDefault);
  // A character outside the BMP is one "?", a lone surrogate too.
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("a😀b"), 932, &usedDefault), QByteArray("a?b"));
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(TextToCodePage(QString(QChar(0xD800)) + u'z', 1250), QByteArray("?z"));
  // UTF-8 can hold any character but not half a surrogate pair, so the default character is needed
  // here as well.
  EXPECT_EQ(TextToCodePage(QString(QChar(0xDC00)), CP_UTF8), QByteArray("?"));
  // The flag is still true from an earlier call; a conversion without loss has to reset it.
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("ok"), 1250, &usedDefault), QByteArray("ok"));
  EXPECT_FALSE(usedDefault);
}

TEST_F(CodePagesTest, UndefinedAndInvalidBytes)
{
  // 0x81 is undefined in CP1252: it becomes U+0081 and survives a round trip.
  const QByteArray undefined("\x81\x8d\x41", 3);
  const QString text = CodePageToText(undefined, 1252);
  EXPECT_EQ(text, QString(QChar(0x81)) + QChar(0x8D) + u'A');
  EXPECT_EQ(TextToCodePage(text, 1252), undefined);
  // A truncated double-byte character and an invalid UTF-8 byte give U+FFFD.
  EXPECT_EQ(CodePageToText(QByteArray("a\x82", 2), 932), QString(u'a') + QChar(0xFFFD));
  // 0xFF cannot occur in UTF-8. Just that byte is replaced, and the b after it survives.
  EXPECT_EQ(CodePageToText(QByteArray("a\xff"
                                      "b",
                                      3),
                           CP_UTF8),
            QString(u'a') + QChar(0xFFFD) + u'b');
  EXPECT_EQ(CodePageToText(QByteArray(), 932), QString());
  EXPECT_TRUE(IsValidUtf8(QByteArray("a\xc3\xa9")));
  EXPECT_FALSE(IsValidUtf8(QByteArray("a\xc3")));
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xe9t\xe9")));
  // The ANSI page is UTF-8 here, which these bytes do not satisfy, so they are read as Western
  // single-byte text. With CP1251 set below, the same 0xE9 becomes й.
  EXPECT_EQ(Utf8OrAnsiToText(QByteArray("\xe9t\xe9")), QString::fromUtf8("été"));
  SetAnsiCodePageName(QStringLiteral("CP1251"));
  EXPECT_EQ(Utf8OrAnsiToText(QByteArray("\xe9")), QString::fromUtf8("й"));
  EXPECT_EQ(TextToCodePage(QString(), 932), QByteArray());
}

TEST_F(CodePagesTest, SymbolCodePage)
{
  const QByteArray bytes("\x05\x20\x41\xff", 4);
  const QString text = CodePageToText(bytes, CP_SYMBOL);
  // Bytes from 0x20 up move into the private use area by adding 0xF000, so 0x41 becomes U+F041;
  // the control byte 0x05 keeps its value.
  EXPECT_EQ(text, QString(QChar(0x05)) + QChar(0xF020) + QChar(0xF041) + QChar(0xF0FF));
  EXPECT_EQ(TextToCodePage(text, CP_SYMBOL), bytes);
  EXPECT_EQ(TextToCodePage(QStringLiteral("AB"), CP_SYMBOL), QByteArray("AB"));
  bool usedDefault = false;
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("Ж"), CP_SYMBOL, &usedDefault), QByteArray("?"));
  EXPECT_TRUE(usedDefault);
}

TEST_F(CodePagesTest, AnsiAndOemSettings)
{
  EXPECT_EQ(AnsiCodePageName(), QStringLiteral("UTF-8"));
  EXPECT_EQ(AnsiCodePage(), CP_UTF8);
  EXPECT_EQ(TextToAnsi(QString::fromUtf8("é")), QByteArray("\xc3\xa9"));
  SetAnsiCodePageName(QStringLiteral("windows-1252"));
  EXPECT_EQ(AnsiCodePage(), 1252);
  EXPECT_EQ(TextToAnsi(QString::fromUtf8("é€")), QByteArray("\xe9\x80"));
  EXPECT_EQ(AnsiToText(QByteArray("\xe9")), QString::fromUtf8("é"));
  SetAnsiCodePageName(QStringLiteral("KOI8-R"));
  EXPECT_EQ(AnsiCodePage(), 20866);
  SetAnsiCodePageName(QStringLiteral("ISO-8859-15"));
  EXPECT_EQ(AnsiCodePage(), 28605);
  // A rejected name must leave the old setting in force; the name read back afterwards is still
  // ISO-8859-15.
  EXPECT_THROW(SetAnsiCodePageName(QStringLiteral("NO-SUCH-CODEPAGE")), EOSError);
  EXPECT_THROW(SetAnsiCodePageName(QString()), EOSError);
  EXPECT_EQ(AnsiCodePageName(), QStringLiteral("ISO-8859-15"));

  EXPECT_EQ(OemCodePage(), 437);
  EXPECT_EQ(OemToText(QByteArray("\xc4\xb3\xda", 3)), QString::fromUtf8("─│┌"));
  SetOemCodePage(866);
  EXPECT_EQ(OemToText(QByteArray("\x80", 1)), QString::fromUtf8("А"));
  EXPECT_THROW(SetOemCodePage(12345), EOSError);
  // CP_OEMCP stands for this very setting, so storing it would make the setting refer to itself.
  EXPECT_THROW(SetOemCodePage(CP_OEMCP), EOSError);
  EXPECT_EQ(OemCodePage(), 866);
}

TEST_F(CodePagesTest, NamesAndSpecialCodePages)
{
  EXPECT_EQ(CodePageIconvName(1361), QByteArray("JOHAB"));
  EXPECT_EQ(CodePageIconvName(CP_MACCP), QByteArray("MACINTOSH"));
  EXPECT_EQ(CodePageIconvName(CP_OEMCP), QByteArray("CP437"));
  EXPECT_EQ(CodePageIconvName(CP_ACP), QByteArray("UTF-8"));
  EXPECT_EQ(CodePageToText(QByteArray("\x8a", 1), CP_MACCP), QString::fromUtf8("ä"));
  EXPECT_THROW(CodePageIconvName(CP_SYMBOL), EOSError);
  EXPECT_THROW(CodePageToText(QByteArray("a"), 99999), EOSError);
  EXPECT_FALSE(IsCodePageSupported(99999));
  // Vietnamese letters without a single byte are written as base and mark.
  const auto expected = test::runTool(
      QStringLiteral("iconv"),
      {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1258")},
      QString::fromUtf8("Tiếng Việt").toUtf8());
  ASSERT_EQ(expected.exitCode, 0);
  EXPECT_EQ(TextToCodePage(QString::fromUtf8("Tiếng Việt"), 1258), expected.out);
}

TEST_F(CodePagesTest, ThreadLocaleCodePage)
{
  EXPECT_EQ(LocaleCodePage(1049), 1251);
  // The user default locale has no page of its own and defers to the ANSI setting, UTF-8 here. A
  // lone 0xC0 is invalid there, hence U+FFFD on the next line.
  EXPECT_EQ(LocaleCodePage(LOCALE_USER_DEFAULT), CP_ACP);
  EXPECT_EQ(CodePageToText(QByteArray("\xc0", 1), CP_THREAD_ACP), QString(QChar(0xFFFD)));
  SetThreadLocale(1049);
  EXPECT_EQ(ThreadLocale(), 1049);
  EXPECT_EQ(CodePageToText(QByteArray("\xc0", 1), CP_THREAD_ACP), QString::fromUtf8("А"));
  // Other threads keep their own locale and converters.
  QString otherThread;
  // The new thread starts with the default locale, not the 1049 set above, so 0xC0 gives U+FFFD
  // again. The explicit page 1253 does not depend on the locale.
  std::thread worker([&] {
    otherThread = CodePageToText(QByteArray("\xc0", 1), CP_THREAD_ACP) + CodePageToText("\xc0", 1253);
  });
  // The join must come before otherThread is read, since the worker writes it without a lock.
  worker.join();
  EXPECT_EQ(otherThread, QString(QChar(0xFFFD)) + QString::fromUtf8("ΐ"));
}

TEST_F(CodePagesTest, HostStringsReadStraightAsUtf8OrThroughTheCodePage)
{
  EXPECT_EQ(AnsiToText(static_cast<const char*>(nullptr)), QString());
  EXPECT_EQ(AnsiToText(""), QString());
  EXPECT_EQ(AnsiToText(kCyrillic.toUtf8().constData()), kCyrillic);
  // Not UTF-8: replaced as the converter replaces.
  EXPECT_EQ(AnsiToText("a\xff"
                       "b"),
            AnsiToText(QByteArray("a\xff"
                                  "b")));
  SetAnsiCodePageName(QStringLiteral("CP1251"));
  EXPECT_EQ(AnsiToText(TextToAnsi(kCyrillic).constData()), kCyrillic);
  SetAnsiCodePageName(QStringLiteral("UTF-8"));
  EXPECT_EQ(AnsiToText(kJapanese.toUtf8().constData()), kJapanese);
}

TEST_F(CodePagesTest, HostTextNotValidInTheCodePageIsReadAsWindows1252AndSaidSo)
{
  struct Case {
    const char* CodePage;
    QByteArray Bytes;
    QString Text;
    bool Valid;
  };
  const QString grusse = QString::fromUtf8("Grüße");
  // For invalid input the expected text is what windows-1252 makes of the same bytes: 0xFC 0xDF
  // read as üß, a trailing 0xC3 as Ã. In the CP850 row 0x81 and 0xE1 are ü and ß, so no fallback
  // takes place.
  const Case cases[] = {
      {"UTF-8", QByteArray(), QString(), true},
      {"UTF-8", grusse.toUtf8(), grusse, true},
      {"UTF-8", kJapanese.toUtf8(), kJapanese, true},
      // windows-1252 bytes handed to a UTF-8 library, a truncated sequence.
      {"UTF-8",
       QByteArray("Gr\xFC\xDF"
                  "e"),
       grusse, false},
      {"UTF-8", QByteArray("ab\xC3"), QString::fromUtf8("abÃ"), false},
      {"CP850",
       QByteArray("Gr\x81\xE1"
                  "e"),
       grusse, true},
      {"CP1251", TextToCodePage(kCyrillic, 1251), kCyrillic, true},
      // A lead byte without its trail byte.
      {"SHIFT_JIS", QByteArray("A\x82"), QString::fromUtf8("A‚"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.CodePage) + " " + c.Bytes.toHex().toStdString());
    SetAnsiCodePageName(QString::fromLatin1(c.CodePage));
    // Begins as the opposite of the expected value, so a call that leaves it alone fails.
    bool valid = !c.Valid;
    EXPECT_EQ(AnsiToTextChecked(c.Bytes, valid), c.Text);
    EXPECT_EQ(valid, c.Valid);
  }
}

TEST_F(CodePagesTest, CodePagesByNumberOrName)
{
  // Case and surrounding spaces are ignored and a bare number is accepted. Names that match
  // nothing and negative numbers give CP_ACP, while SetAnsiCodePageName raises for an unknown
  // name.
  const std::pair<const char*, int> table[] = {
      {"850", 850},       {" CP850 ", 850}, {"ibm437", 437}, {"windows-1252", 1252}, {"latin1", 28591},
      {"Shift_JIS", 932}, {"UTF-8", 65001}, {"", CP_ACP},    {"no such", CP_ACP},    {"-5", CP_ACP},
  };
  for (const auto& [name, number] : table)
    EXPECT_EQ(CodePageOfName(QString::fromLatin1(name)), number) << name;
}
