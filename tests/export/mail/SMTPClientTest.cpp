// The SMTP client against a real SMTP server on loopback (python3-aiosmtpd):
// plain, AUTH LOGIN over a clear connection (refused), STARTTLS with a
// certificate made by openssl, TLS from the start; every message received is
// read back by Python's email package.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/vlxResources.h"
#include "export/mail/vlxMailUtils.h"
#include "export/mail/vlxSMTP.h"
#include "export/vlxExportStrings.h"
#include "support/SmtpTestServer.h"

using namespace velmora;
using velmora::test::SmtpTestServer;

namespace {

QByteArray RandomBytes(int Size, quint32 Seed)
{
  // The seed fixes the content, so the bytes read back from the server can be compared with a
  // known original.
  QRandomGenerator random(Seed);
  QByteArray bytes(Size, '\0');
  for (char& c : bytes)
    c = char(random.bounded(256));
  return bytes;
}

// Returns the full path, ready to be added to MailFiles. The file is closed when f goes out of
// scope on return, so its content is complete before a client opens it.
QString Write(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes)
{
  const QString path = Dir.filePath(Name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(Bytes);
  return path;
}

QByteArray ReadFile(const QString& Path)
{
  QFile f(Path);
  // A file that cannot be opened gives the same empty result as an empty one; the attachment
  // checks therefore compare with data that is not empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the client's error list into a QStringList, which can be compared as a whole and joined
// with "|" for the failure message.
QStringList ErrorsOf(const TvlxSMTPClient& Client)
{
  QStringList lines;
  for (int i = 0; i < Client.Errors()->Count(); ++i)
    lines += Client.Errors()->Strings(i);
  return lines;
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long SmtpStatusKB(const char* Key)
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // With the key "VmRSS:" the line "VmRSS:   1234 kB" loses the key and one character more, is
  // trimmed to "1234 kB" and cut at the blank, which gives 1234. A key that is not found gives 0.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(Key)) return line.mid(int(qstrlen(Key)) + 1).trimmed().split(' ').first().toLong();
  return 0;
}

struct SMTPClient : ::testing::Test {
  // Runs once before the first test of this fixture, not before each one.
  static void SetUpTestSuite() { vlxExportStringsStartup(); }
  // Gives a client a complete, sendable mail. Tests call it first and then override the one
  // setting they are about, so what differs from here is the cause of the outcome.
  void Configure(TvlxSMTPClient& Client, int Port)
  {
    Client.SetHost(QStringLiteral("127.0.0.1"));
    Client.SetPort(Port);
    // The time-out is in seconds; the tests with servers that stall lower it to keep their run
    // short.
    Client.SetTimeOut(20);
    Client.SetMailFrom(QStringLiteral("Mary Smith <mary@example.org>"));
    Client.SetMailTo(QStringLiteral("ann@example.org, bob@example.net"));
    Client.SetMailSubject(QStringLiteral("Quarterly report \u00e4\u00f6\u00fc \u20ac"));
    // A line holding only "." would end the message in SMTP, and a leading "." is removed by the
    // receiver, so this text arrives whole only if the client doubles those dots.
    Client.SetMailText(QStringLiteral("Hello,\r\n.\r\n.hidden\r\nbye"));
  }
  // GoogleTest makes a new fixture object for each test, so each test has its own empty folder,
  // removed with its files at the end.
  QTemporaryDir dir;
};

}  // namespace

TEST_F(SMTPClient, PlainServerReceivesTheMessageWithItsAttachments)
{
  SmtpTestServer server(QStringLiteral("plain"));
  // A port of 0 means there is no server to talk to, so the test stops here instead of failing
  // later with misleading errors.
  ASSERT_NE(server.Port(), 0);
  // 57 bytes are 19 groups of three and encode to 76 characters without padding, exactly one full
  // line; the larger file needs many lines.
  const QByteArray exact = RandomBytes(57, 1);
  const QByteArray random = RandomBytes(100000, 2);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  client.SetOrganization(QStringLiteral("Acme \u00c5B"));
  client.SetConfirmReading(true);
  // An entry may be "path=name": the file is read from the path and the receiver sees the name.
  // The second entry has no "=", so its own file name is used.
  client.MailFiles()->Add(Write(dir, QStringLiteral("a.bin"), exact) + QStringLiteral("=Fifty seven.pdf"));
  client.MailFiles()->Add(Write(dir, QStringLiteral("data.csv"), random));
  // Open runs the whole dialogue before it returns, from connecting to the goodbye, so errors, log
  // and delivered mail can be checked straight away and the client is no longer active.
  client.Open();
  EXPECT_TRUE(ErrorsOf(client).isEmpty()) << ErrorsOf(client).join(u'|').toStdString();
  EXPECT_FALSE(client.Active());
  ASSERT_EQ(server.Count(), 1);

  const QJsonObject envelope = server.Envelope(0);
  // The envelope carries bare addresses: the display name given in Configure belongs only in the
  // header.
  EXPECT_EQ(envelope[QStringLiteral("from")].toString(), QStringLiteral("mary@example.org"));
  EXPECT_EQ(envelope[QStringLiteral("to")].toArray().toVariantList(),
            (QVariantList{QStringLiteral("ann@example.org"), QStringLiteral("bob@example.net")}));
  EXPECT_FALSE(envelope[QStringLiteral("tls")].toBool());

  const QJsonObject mail = server.Parsed(0);
  // Defects are what Python's parser objects to in the structure of the message; on failure the
  // whole parsed mail is printed.
  EXPECT_TRUE(mail[QStringLiteral("defects")].toArray().isEmpty())
      << QJsonDocument(mail).toJson().toStdString();
  const QJsonObject h = mail[QStringLiteral("headers")].toObject();
  // The display name is sent with its blank before "<".
  EXPECT_EQ(h[QStringLiteral("From")].toString().simplified(),
            QStringLiteral("Mary Smith <mary@example.org>"));
  EXPECT_EQ(h[QStringLiteral("Subject")].toString(),
            QStringLiteral("Quarterly report \u00e4\u00f6\u00fc \u20ac"));
  EXPECT_EQ(h[QStringLiteral("Organization")].toString(), QStringLiteral("Acme \u00c5B"));
  EXPECT_EQ(h[QStringLiteral("To")].toString(), QStringLiteral("ann@example.org, bob@example.net"));
  // No priority was set, so this is the default.
  EXPECT_EQ(h[QStringLiteral("X-Priority")].toString(), QStringLiteral("3 (Normal)"));
  // Comes from SetConfirmReading; the receipt goes to the sender. HeaderFormsAndTheMessageBody
  // checks that the header is missing without it.
  EXPECT_EQ(h[QStringLiteral("Return-Receipt-To")].toString().simplified(),
            QStringLiteral("Mary Smith <mary@example.org>"));
  // The right half of the ID is the domain of the sender's address.
  EXPECT_TRUE(h[QStringLiteral("Message-ID")].toString().endsWith(QStringLiteral("@example.org>")));
  // Universal time may be read back either as "GMT" or as a zero offset, so both endings are
  // accepted.
  const QString date = h[QStringLiteral("Date")].toString();
  EXPECT_TRUE(date.endsWith(QStringLiteral(" GMT")) || date.endsWith(QStringLiteral("0000")))
      << date.toStdString();
  // The lines that begin with "." arrive as they were written.
  EXPECT_EQ(mail[QStringLiteral("text")].toString(), QStringLiteral("Hello,\n.\n.hidden\nbye"));
  const QJsonArray attachments = mail[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 2);
  EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), QStringLiteral("Fifty seven.pdf"));
  // The type follows the path, here "a.bin", and not the name shown to the receiver, which ends in
  // ".pdf".
  EXPECT_EQ(attachments[0][QStringLiteral("content_type")].toString(),
            QStringLiteral("application/octet-stream"));
  // The JSON holds only a path; the decoded attachment is read from that file and compared byte
  // for byte.
  EXPECT_EQ(ReadFile(attachments[0][QStringLiteral("path")].toString()), exact);
  EXPECT_EQ(attachments[1][QStringLiteral("filename")].toString(), QStringLiteral("data.csv"));
  EXPECT_EQ(attachments[1][QStringLiteral("content_type")].toString(), QStringLiteral("text/csv"));
  EXPECT_EQ(ReadFile(attachments[1][QStringLiteral("path")].toString()), random);

  // The 57-byte file is one base64 line of 76 characters and an empty line.
  const QByteArray raw = server.Raw(0);
  EXPECT_TRUE(raw.contains("\r\n\r\n" + vlxBase64Encode(exact).toLatin1() + "\r\n\r\n--"));
  // The log names each command and reply, never the message.
  const QString log = client.Log()->Text();
  // In the log ">" marks what the client sent and "<" what the server answered; 221 is the reply
  // that closes the session.
  EXPECT_TRUE(log.contains(QStringLiteral(">MAIL FROM: <mary@example.org>")));
  EXPECT_TRUE(log.contains(QStringLiteral(">RCPT TO: <bob@example.net>")));
  EXPECT_TRUE(log.contains(QStringLiteral(">message(skipped)")));
  EXPECT_TRUE(log.contains(QStringLiteral("<221")));
}

TEST_F(SMTPClient, LoginIsNeverSentOverAClearConnection)
{
  SmtpTestServer server(QStringLiteral("auth"));
  ASSERT_NE(server.Port(), 0);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  // Setting a user is what makes the client want to log in; the plain server tests leave it out
  // and send without authentication.
  client.SetUser(SmtpTestServer::User());
  client.SetPassword(SmtpTestServer::Password());
  client.Open();
  const QStringList errors = ErrorsOf(client);
  // Exactly one error: the client gives up at this point and neither tries the login nor goes on
  // to send the mail without it.
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(errors[0].contains(QStringLiteral("offers no encryption"))) << errors[0].toStdString();
  EXPECT_EQ(server.Count(), 0);
  const QString log = client.Log()->Text();
  EXPECT_FALSE(log.contains(QStringLiteral(">AUTH")));
  // AUTH LOGIN sends the name in base64, so a search for the clear name alone would miss a leak
  // into the log.
  EXPECT_FALSE(log.contains(vlxBase64Encode(SmtpTestServer::User().toUtf8())));
}

TEST_F(SMTPClient, StartTLSWithLoginAndAVerifiedCertificate)
{
  SmtpTestServer server(QStringLiteral("starttls"));
  ASSERT_NE(server.Port(), 0);
  // Must come before Open, since the server's certificate is checked during the handshake.
  server.TrustTestCA();
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  client.SetUser(SmtpTestServer::User());
  client.SetPassword(SmtpTestServer::Password());
  client.MailFiles()->Add(Write(dir, QStringLiteral("r.pdf"), RandomBytes(3000, 3)));
  client.Open();
  // Called right after Open and before the first check, so that a failed ASSERT cannot leave the
  // test CA trusted. ACertificateNotTrustedEndsTheDialogueBeforeTheLogin depends on it being
  // unknown.
  SmtpTestServer::UntrustTestCA();
  EXPECT_TRUE(ErrorsOf(client).isEmpty()) << ErrorsOf(client).join(u'|').toStdString();
  ASSERT_EQ(server.Count(), 1);
  // Seen from the server's side: the mail arrived over TLS and after a successful login.
  EXPECT_TRUE(server.Envelope(0)[QStringLiteral("tls")].toBool());
  EXPECT_TRUE(server.Envelope(0)[QStringLiteral("authenticated")].toBool());
  const QString log = client.Log()->Text();
  EXPECT_TRUE(log.contains(QStringLiteral(">STARTTLS")));
  // Credentials are logged as ">****". The password is searched for in both forms, as base64 and
  // in clear.
  EXPECT_TRUE(log.contains(QStringLiteral(">****")));
  EXPECT_FALSE(log.contains(vlxBase64Encode(SmtpTestServer::Password().toUtf8())));
  EXPECT_FALSE(log.contains(SmtpTestServer::Password()));
}

// SMTPS as on port 465: TLS from the first byte, the greeting and the login
// already encrypted, no STARTTLS asked for.
TEST_F(SMTPClient, ImplicitTLSFromTheFirstByte)
{
  SmtpTestServer server(QStringLiteral("tls"));
  ASSERT_NE(server.Port(), 0);
  server.TrustTestCA();
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  // Has to be set before Open, because it decides whether TLS starts before the greeting is read.
  client.ImplicitTLS = true;
  client.SetUser(SmtpTestServer::User());
  client.SetPassword(SmtpTestServer::Password());
  const QByteArray report = RandomBytes(5000, 465);
  client.MailFiles()->Add(Write(dir, QStringLiteral("r.pdf"), report));
  client.Open();
  SmtpTestServer::UntrustTestCA();
  EXPECT_TRUE(ErrorsOf(client).isEmpty()) << ErrorsOf(client).join(u'|').toStdString();
  ASSERT_EQ(server.Count(), 1);
  EXPECT_TRUE(server.Envelope(0)[QStringLiteral("tls")].toBool());
  EXPECT_TRUE(server.Envelope(0)[QStringLiteral("authenticated")].toBool());
  const QJsonArray attachments = server.Parsed(0)[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(ReadFile(attachments[0][QStringLiteral("path")].toString()), report);
  const QString log = client.Log()->Text();
  // The connection is encrypted already, so there is nothing to upgrade; the login command itself
  // is still logged, but not the password.
  EXPECT_FALSE(log.contains(QStringLiteral(">STARTTLS")));
  EXPECT_TRUE(log.contains(QStringLiteral(">AUTH LOGIN")));
  EXPECT_FALSE(log.contains(SmtpTestServer::Password()));

  // Without the trusted CA the TLS handshake fails before any command.
  SmtpTestServer untrusted(QStringLiteral("tls"));
  ASSERT_NE(untrusted.Port(), 0);
  // Relies on UntrustTestCA having run above. Apart from the shorter time-out, the settings are
  // those that were just delivered, so only the missing trust can explain the failure.
  TvlxSMTPClient refused(nullptr);
  Configure(refused, untrusted.Port());
  refused.ImplicitTLS = true;
  refused.SetTimeOut(10);
  refused.SetUser(SmtpTestServer::User());
  refused.SetPassword(SmtpTestServer::Password());
  refused.Open();
  ASSERT_FALSE(ErrorsOf(refused).isEmpty());
  EXPECT_EQ(untrusted.Count(), 0);
  // EHLO is the client's first command, so its absence shows that nothing was said before the
  // handshake failed.
  EXPECT_FALSE(refused.Log()->Text().contains(QStringLiteral(">EHLO")));
}

TEST_F(SMTPClient, ACertificateNotTrustedEndsTheDialogueBeforeTheLogin)
{
  SmtpTestServer server(QStringLiteral("starttls"));
  ASSERT_NE(server.Port(), 0);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  client.SetUser(SmtpTestServer::User());
  client.SetPassword(SmtpTestServer::Password());
  client.Open();
  const QStringList errors = ErrorsOf(client);
  ASSERT_FALSE(errors.isEmpty());
  // The last error is the one that ended the dialogue; only its beginning is compared, as the rest
  // is the detail of the failed handshake.
  EXPECT_TRUE(errors.last().startsWith(QStringLiteral("The TLS connection to 127.0.0.1 failed")))
      << errors.join(u'|').toStdString();
  EXPECT_EQ(server.Count(), 0);
  // The server offered encryption, but an unverified certificate counts as none: the login is not
  // attempted.
  EXPECT_FALSE(client.Log()->Text().contains(QStringLiteral(">AUTH")));
}

TEST_F(SMTPClient, ARefusedRecipientIsAnError)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  // Also covers a list without a blank after the comma.
  client.SetMailTo(QStringLiteral("ann@example.org,refused@example.org"));
  client.Open();
  const QStringList errors = ErrorsOf(client);
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("550 "))) << errors[0].toStdString();
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(SMTPClient, AMissingAttachmentSendsNothing)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  client.MailFiles()->Add(dir.filePath(QStringLiteral("gone.pdf")) + QStringLiteral("=report.pdf"));
  client.Open();
  const QStringList errors = ErrorsOf(client);
  ASSERT_EQ(errors.size(), 1);
  // The error names the path that was looked for, not the "report.pdf" the receiver would have
  // seen.
  EXPECT_TRUE(errors[0].contains(QStringLiteral("gone.pdf\" does not exist")));
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(SMTPClient, ControlCharactersInAddressesAndHeadersAreRefused)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  // What is both the label of a failing case and the word expected in the error; Set is the setter
  // that receives the bad value.
  const struct {
    const char* What;
    void (TvlxSMTPClient::*Set)(const QString&);
    QString Value;
  } cases[] = {
      {"subject", &TvlxSMTPClient::SetMailSubject, QStringLiteral("Hi\r\nBcc: eve@example.com")},
      {"recipient address", &TvlxSMTPClient::SetMailTo,
       QStringLiteral("ann@example.org>\r\nRCPT TO: <eve@x.org")},
      {"sender address", &TvlxSMTPClient::SetMailFrom, QStringLiteral("m@example.org\nX: y")},
      {"organization", &TvlxSMTPClient::SetOrganization, QStringLiteral("A\tB")},
  };
  for (const auto& c : cases) {
    // A new client for each case, so the error count starts at zero.
    TvlxSMTPClient client(nullptr);
    Configure(client, server.Port());
    (client.*c.Set)(c.Value);
    client.Open();
    const QStringList errors = ErrorsOf(client);
    ASSERT_EQ(errors.size(), 1) << c.What;
    EXPECT_EQ(errors[0],
              QStringLiteral("The %1 holds a line break or another control character; nothing was sent")
                  .arg(QLatin1String(c.What)));
  }
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  // The shown name of an attachment ends up in a header too, so the part after "=" is held to the
  // same rule.
  client.MailFiles()->Add(Write(dir, QStringLiteral("x.pdf"), "x") + QStringLiteral("=a\r\nX-Evil: 1.pdf"));
  client.Open();
  EXPECT_EQ(client.Errors()->Count(), 1);
  // All five clients used this one server, so a count of zero covers every case above.
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(SMTPClient, ClosedPortGivesConnectionRefused)
{
  TvlxSMTPClient client(nullptr);
  // Nothing listens on this port, so the attempt is refused at once and the 20-second time-out
  // plays no part.
  Configure(client, test::ClosedLoopbackPort());
  client.Open();
  EXPECT_EQ(ErrorsOf(client), QStringList{QStringLiteral("Connection refused.(10061)")});
}

// Servers that break the protocol: each dialogue ends within the time-out
// and a second, holds less than 100 MB, and gets the verdict it deserves.
TEST_F(SMTPClient, HostileServersEndInTimeWithBoundedMemory)
{
  // Built from the client's own limits, so changing a limit does not break the test; changing the
  // wording does.
  const QString tooLong = QStringLiteral("is longer than %1 lines or %2 bytes")
                              .arg(vlxSMTPMaxReplyLines)
                              .arg(vlxSMTPMaxReplyBytes);
  const struct {
    const char* Mode;
    QString Error;  // a part of the one error; empty: delivered
  } cases[] = {
      {"endless-continuation",
       QStringLiteral("a reply line is longer than %1 bytes").arg(vlxSMTPMaxReplyLine)},
      {"short-line-flood", tooLong},
      {"drip", QStringLiteral("Timeout expired (3)")},
      {"early-replies", QStringLiteral("before it was sent; the dialogue is not in step")},
      {"no-goodbye", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    SmtpTestServer server(QString::fromLatin1(c.Mode));
    ASSERT_NE(server.Port(), 0);
    TvlxSMTPClient client(nullptr);
    Configure(client, server.Port());
    // The "(3)" expected in the drip case and the 4000 ms bound below both follow from this value;
    // change them together.
    client.SetTimeOut(3);
    // Resident memory before the dialogue. VmHWM below is the peak of the whole process, so an
    // earlier peak counts towards the 100 MB too.
    const long before = SmtpStatusKB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    client.Open();
    // The bound covers the whole call, so a server that keeps sending a little at a time cannot
    // extend the dialogue beyond the time-out.
    EXPECT_LT(timer.elapsed(), (3 + 1) * 1000);
    EXPECT_LT(SmtpStatusKB("VmHWM:") - before, 100 * 1024);
    EXPECT_FALSE(client.Active());
    const QStringList errors = ErrorsOf(client);
    // Without a goodbye the mail has still been accepted, so that case must report success;
    // reporting an error could lead the user to send it twice.
    if (c.Error.isEmpty()) {
      EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
      EXPECT_EQ(server.Count(), 1);
    } else {
      ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
      EXPECT_TRUE(errors[0].contains(c.Error)) << errors[0].toStdString();
      // The broken replies must be noticed before the message itself goes out.
      EXPECT_FALSE(client.Log()->Text().contains(QStringLiteral(">message(skipped)")));
    }
    // A server that floods the client with replies must not make the log grow without end either.
    EXPECT_LE(client.Log()->Count(), 2 * vlxSMTPLogLines);
  }
}

// A display name in quotes may hold a comma: the recipient is one mailbox.
TEST_F(SMTPClient, ACommaInAQuotedDisplayNameDoesNotSplitTheRecipient)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  TvlxSMTPClient client(nullptr);
  Configure(client, server.Port());
  client.SetMailFrom(QStringLiteral("\"Smith, Mary\" <mary@example.org>"));
  client.SetMailTo(QStringLiteral("\"Eve, X\" <eve@example.org>, ann@example.org"));
  client.Open();
  EXPECT_TRUE(ErrorsOf(client).isEmpty()) << ErrorsOf(client).join(u'|').toStdString();
  ASSERT_EQ(server.Count(), 1);
  EXPECT_EQ(server.Envelope(0)[QStringLiteral("from")].toString(), QStringLiteral("mary@example.org"));
  // Two recipients from a text with two commas: only the one outside the quotes separates.
  EXPECT_EQ(server.Envelope(0)[QStringLiteral("to")].toArray().toVariantList(),
            (QVariantList{QStringLiteral("eve@example.org"), QStringLiteral("ann@example.org")}));
  const QJsonObject mail = server.Parsed(0);
  EXPECT_TRUE(mail[QStringLiteral("defects")].toArray().isEmpty())
      << QJsonDocument(mail).toJson().toStdString();
  const QJsonObject addresses = mail[QStringLiteral("addresses")].toObject();
  const QJsonArray to = addresses[QStringLiteral("To")].toArray();
  ASSERT_EQ(to.size(), 2) << QJsonDocument(mail).toJson().toStdString();
  // Each address is a pair of name and mailbox. The name is trimmed because it is sent with the
  // blank that stood before "<".
  EXPECT_EQ(to[0][0].toString().trimmed(), QStringLiteral("Eve, X"));
  EXPECT_EQ(to[0][1].toString(), QStringLiteral("eve@example.org"));
  EXPECT_EQ(to[1][1].toString(), QStringLiteral("ann@example.org"));
  const QJsonArray from = addresses[QStringLiteral("From")].toArray();
  ASSERT_EQ(from.size(), 1);
  EXPECT_EQ(from[0][0].toString().trimmed(), QStringLiteral("Smith, Mary"));
  EXPECT_EQ(from[0][1].toString(), QStringLiteral("mary@example.org"));
}

TEST_F(SMTPClient, MuteListenerTimesOut)
{
  QTcpServer mute;
  // The system completes the TCP connection for a listening socket, so the client connects and
  // then waits for a greeting that never comes. That tests the time-out for reading, not for
  // connecting.
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
  TvlxSMTPClient client(nullptr);
  Configure(client, mute.serverPort());
  client.SetTimeOut(2);
  client.Open();
  EXPECT_EQ(ErrorsOf(client), QStringList{QStringLiteral("Timeout expired (2)")});
}

TEST_F(SMTPClient, TheLogFileGrowsUpToItsBound)
{
  const QString logFile = dir.filePath(QStringLiteral("smtp.log"));
  QByteArray old;
  // Fifty lines more than the bound, so the file is too long even before the client adds its own.
  for (int i = 0; i < vlxSMTPLogLines + 50; ++i)
    old += "old line " + QByteArray::number(i) + "\r\n";
  Write(dir, QStringLiteral("smtp.log"), old);
  TvlxSMTPClient client(nullptr);
  Configure(client, test::ClosedLoopbackPort());
  client.LogFile = logFile;
  client.Open();
  const QList<QByteArray> lines = ReadFile(logFile).split('\n');
  // Splitting after the last line break yields one empty piece, hence the one above the bound.
  EXPECT_LE(lines.size(), vlxSMTPLogLines + 1);
  EXPECT_TRUE(ReadFile(logFile).contains("Connection refused.(10061)"));
  // The oldest lines are dropped while the new error is kept.
  EXPECT_FALSE(ReadFile(logFile).contains("old line 0\r\n"));
}

TEST(SMTPMessage, HeaderFormsAndTheMessageBody)
{
  // An empty text stays empty instead of becoming an encoded word around nothing; any other text
  // is encoded, even plain ASCII such as "Hi".
  EXPECT_EQ(TvlxSMTPClient::EncodeHeader(QString()), QString());
  EXPECT_EQ(TvlxSMTPClient::EncodeHeader(QStringLiteral("Hi")), QStringLiteral("=?UTF-8?B?SGk=?="));
  const struct {
    const char* In;
    const char* Encoded;
    const char* Extracted;
  } addresses[] = {
      {"Ann <ann@x.org>", "=?UTF-8?B?QW5uIA==?=<ann@x.org>", "ann@x.org"},
      {"ann@x.org", "<ann@x.org>", "ann@x.org"},
      {" bob@y.org", "<bob@y.org>", "bob@y.org"},
      {"Bob bob@y.org", "=?UTF-8?B?Qm9i?=<bob@y.org>", "bob@y.org"},
      {"nobody", "=?UTF-8?B?bm9ib2R5?=", ""},
      {"", "", ""},
      {"\"Eve, X\" <eve@x.org>", "=?UTF-8?B?RXZlLCBYIA==?=<eve@x.org>", "eve@x.org"},
      {"\"a <b@c.org>\" <d@e.org>", "=?UTF-8?B?YSA8YkBjLm9yZz4g?=<d@e.org>", "d@e.org"},
  };
  for (const auto& a : addresses) {
    EXPECT_EQ(TvlxSMTPClient::EncodeAddress(QString::fromUtf8(a.In)), QString::fromUtf8(a.Encoded)) << a.In;
    EXPECT_EQ(TvlxSMTPClient::ExtractAddress(QString::fromUtf8(a.In)), QString::fromUtf8(a.Extracted))
        << a.In;
  }
  // Of the five commas, three stand inside quotes, angle brackets or a comment and do not
  // separate, so three mailboxes remain.
  EXPECT_EQ(
      TvlxSMTPClient::SplitMailboxes(QStringLiteral("\"Eve, X\" <eve@x.org>,<a,b@y.org> (c, d),z@w.org")),
      (QStringList{QStringLiteral("\"Eve, X\" <eve@x.org>"), QStringLiteral("<a,b@y.org> (c, d)"),
                   QStringLiteral("z@w.org")}));
  // An empty text gives one empty entry, not an empty list.
  EXPECT_EQ(TvlxSMTPClient::SplitMailboxes(QString()), QStringList{QString()});
  EXPECT_EQ(TvlxSMTPClient::GetDomain(QStringLiteral("a@b.org")), QStringLiteral("b.org"));
  // Without "@" the whole text is taken as the domain.
  EXPECT_EQ(TvlxSMTPClient::GetDomain(QStringLiteral("local")), QStringLiteral("local"));

  TvlxSMTPClient client(nullptr);
  client.SetMailFrom(QStringLiteral("m@example.org"));
  client.SetMailTo(QStringLiteral("a@x.org, b@y.org"));
  client.SetMailText(QStringLiteral(".\r\nline"));
  // The message can be built without a connection, so its exact bytes are checked here with no
  // server.
  const QByteArray m = client.BuildMessage();
  // An empty subject still has its header line, while the organization and receipt headers are
  // left out when unset.
  EXPECT_TRUE(m.contains("\r\nSubject: \r\n"));
  EXPECT_FALSE(m.contains("Organization:"));
  EXPECT_FALSE(m.contains("Return-Receipt-To:"));
  EXPECT_TRUE(m.contains("\r\nTo: <a@x.org>,<b@y.org>\r\n"));
  // The first text line "." is doubled to "..", right after the empty line that ends the headers
  // of the part.
  EXPECT_TRUE(m.contains("8bit\r\n\r\n..\r\nline\r\n"));
  // The result already contains the closing boundary and the single "." that ends the data, so the
  // sender must not add another.
  EXPECT_TRUE(m.endsWith("--\r\n.\r\n"));
}
