// The mail helpers: base64 against coreutils' base64, the RFC date, content
// types from the shared MIME database, socket error texts, the message pump
// and the MAPI sender's least form.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimer>

#include "export/mail/vlxMailUtils.h"
#include "export/mail/vlxSendMAPI.h"
#include "platform/base/DateUtils.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

// The sizes cover every remainder by 3, so no, one and two padding characters, and the edges of a
// 57-byte mail line. "-w0" turns off wrapping in the tool, so equality also means the encoder puts
// in no line breaks: 58 bytes give 80 characters in one run.
TEST(MailUtils, Base64EqualsCoreutilsOnRandomData)
{
  // A fixed seed gives the same bytes in each run, so a failing size can be repeated.
  QRandomGenerator random(43);
  for (int size : {0, 1, 2, 3, 56, 57, 58, 114, 1000, 4099}) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
      c = char(random.bounded(256));
    const auto reference = runTool(QStringLiteral("base64"), {QStringLiteral("-w0")}, bytes);
    ASSERT_EQ(reference.exitCode, 0);
    const QString encoded = vlxBase64Encode(bytes);
    EXPECT_EQ(encoded, QString::fromLatin1(reference.out)) << size;
    EXPECT_EQ(vlxBase64Decode(encoded), bytes) << size;
  }
}

TEST(MailUtils, Base64DecodeOfUnpaddedAndOddTexts)
{
  // "TWF" holds 18 bits: 16 make "Ma", and the last two, 01, come out as a byte of value 1. With
  // "TWE" those two are 00 and vanish. In "T*E=" the zero for "*" leaves 01001100 00000001, which
  // is "L" and 1.
  const struct {
    const char* Text;
    QByteArray Bytes;
  } cases[] = {
      {"", QByteArray()},
      {"====", QByteArray()},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},                     // leftover bits zero: as padded
      {"TWF", QByteArray("Ma\x01", 3)},  // leftover bits 01: one more byte
      {"TQ==", "M"},
      {"T*E=", QByteArray("L\x01", 2)},  // "*" counts as 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlxBase64Decode(QString::fromLatin1(c.Text)), c.Bytes) << c.Text;
}

TEST(MailUtils, RFCDateAndTimeZoneBias)
{
  // The formatter shifts nothing: the time passed in is printed as it stands, with "GMT" after it.
  // Conversion from local time is the work of vlxRFCDateGMT.
  EXPECT_EQ(vlxFormatRFCDate(EncodeDate(2010, 3, 5) + EncodeTime(7, 8, 9, 0)),
            QStringLiteral("Fri, 05 Mar 2010 07:08:09 GMT"));
  EXPECT_EQ(vlxFormatRFCDate(EncodeDate(1999, 12, 26) + EncodeTime(23, 59, 0, 0)),
            QStringLiteral("Sun, 26 Dec 1999 23:59:00 GMT"));
  // The bias is the offset in effect now; the GMT date is the universal
  // time Qt gives for the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  // The bias is what must be added to local time to reach universal time, so its sign is the
  // reverse of Qt's offset: two hours east is 7200 seconds and gives -120.
  EXPECT_EQ(vlxTimeZoneBias(), -now.offsetFromUtc() / 60);
  const QDateTime utc = now.toUTC();
  // Built from the same moment as utc, with milliseconds left out because the text ends at
  // seconds.
  const TDateTime local = EncodeDate(now.date().year(), now.date().month(), now.date().day()) +
                          EncodeTime(now.time().hour(), now.time().minute(), now.time().second(), 0);
  EXPECT_EQ(vlxRFCDateGMT(local),
            QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QStringLiteral(" GMT"));
}

TEST(MailUtils, PadLeft)
{
  EXPECT_EQ(vlxPadLeft(QStringLiteral("7"), u'0', 2), QStringLiteral("07"));
  EXPECT_EQ(vlxPadLeft(QStringLiteral("12"), u'0', 2), QStringLiteral("12"));
  // The count is an exact width, not a minimum: a longer text keeps its first characters, so "123"
  // at width 2 becomes "12" and width 0 gives an empty text.
  EXPECT_EQ(vlxPadLeft(QStringLiteral("123"), u'0', 2), QStringLiteral("12"));
  EXPECT_EQ(vlxPadLeft(QStringLiteral("1"), u'0', 0), QString());
  EXPECT_EQ(vlxPadLeft(QString(), u'x', 3), QStringLiteral("xxx"));
}

TEST(MailUtils, MimeTypesFromTheSharedDatabase)
{
  // The type comes from the name alone, in either letter case; the files are not created here. An
  // extension without a known type, or none, falls back to application/octet-stream.
  const struct {
    const char* Name;
    const char* Type;
  } cases[] = {
      {"/tmp/report.pdf", "application/pdf"},
      {"Report.PDF", "application/pdf"},
      {"list.csv", "text/csv"},
      {"notes.txt", "text/plain"},
      {"page.html", "text/html"},
      {"book.xls", "application/vnd.ms-excel"},
      {"report.vp3", "application/octet-stream"},
      {"data.nosuchext", "application/octet-stream"},
      {"no-extension", "application/octet-stream"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlxMimeTypeOf(QString::fromLatin1(c.Name)), QLatin1String(c.Type)) << c.Name;
}

TEST(MailUtils, SocketErrorTexts)
{
  EXPECT_EQ(vlxSocketErrorText(10061), QStringLiteral("Connection refused.(10061)"));
  EXPECT_EQ(vlxSocketErrorText(10060), QStringLiteral("Connection timed out.(10060)"));
  EXPECT_EQ(vlxSocketErrorText(11001), QStringLiteral("Host not found.(11001)"));
  EXPECT_EQ(vlxSocketErrorText(500), QStringLiteral("Exception occured with astadataset(500)"));
  // An unlisted code still shows its number. ClosedPortGivesConnectionRefused in the SMTP tests
  // compares the 10061 text literally, so a change of wording must be made there too.
  EXPECT_EQ(vlxSocketErrorText(12345), QStringLiteral("Unknown error(12345)"));
}

TEST(MailUtils, PumpDispatchesPendingEvents)
{
  bool ran = false;
  // A zero timer fires only when events are processed, so ran stays false unless a single pump
  // call dispatches it.
  QTimer::singleShot(0, [&] { ran = true; });
  vlxPumpMessages();
  EXPECT_TRUE(ran);
}

TEST(MapiControl, NamesAndAddresses)
{
  // The name is everything before "<", its trailing blank included; without brackets there is no
  // name.
  EXPECT_EQ(TMapiControl::GetName(QStringLiteral("Ann Lee <ann@example.org>")), QStringLiteral("Ann Lee "));
  EXPECT_EQ(TMapiControl::GetAddress(QStringLiteral("Ann Lee <ann@example.org>")),
            QStringLiteral("ann@example.org"));
  EXPECT_EQ(TMapiControl::GetName(QStringLiteral("ann@example.org")), QString());
  EXPECT_EQ(TMapiControl::GetAddress(QStringLiteral("ann@example.org")), QStringLiteral("ann@example.org"));
  // The only ">" stands before the "<", so there is no bracket pair and the whole text is
  // returned.
  EXPECT_EQ(TMapiControl::GetAddress(QStringLiteral("a > b <c")), QStringLiteral("a > b <c"));
}

TEST(MapiControl, SendingSaysThereIsNoMapi)
{
  TMapiControl mapi(nullptr);
  TStringList recipients;
  recipients.Add(QStringLiteral("ann@example.org"));
  mapi.SetRecipients(&recipients);
  EXPECT_EQ(mapi.Recipients()->Count(), 1);
  // The refusal comes back as the returned text, even with a recipient set.
  EXPECT_EQ(mapi.Sendmail(QString(), QString()), QStringLiteral("MAPI access denied"));
}
