/*
 * Runs a Python SMTP server as a child process, learns its port from the first line it prints, and
 * reads received messages back from files in a temporary folder. The constructor works in order:
 * mail folder, certificates if the mode needs them, process, port. The accessors exchange data
 * with the child only through numbered files in the mail folder, so they see whatever has been
 * written when they are called.
 */
#include "support/SmtpTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>

#include "support/TestSupport.h"

namespace velmora::test {

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

// A CA and a server certificate for 127.0.0.1 signed by it.
bool MakeCertificates(const QString& Dir)
{
  // Reports each openssl failure itself, so the caller only needs the false result to stop.
  const auto run = [&](const QStringList& Args) {
    const ToolResult r = runTool(QStringLiteral("openssl"), Args);
    if (r.exitCode != 0)
      ADD_FAILURE() << "openssl " << Args.join(u' ').toStdString() << ": " << r.err.toStdString();
    return r.exitCode == 0;
  };
  const QString ext = Dir + QStringLiteral("/server.ext");
  QFile f(ext);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(
      "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
      "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
  // Closing flushes the text to disk before openssl, a separate process, reads it through
  // -extfile.
  f.close();
  // The order matters: signing reads the CA pair from the first command and the request from the
  // second, and && stops at the first failure. With -nodes the keys are unencrypted, so openssl
  // asks for no passphrase.
  return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Velmora Test CA",
              "-keyout", Dir + "/ca.key", "-out", Dir + "/ca.pem", "-addext",
              "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
         run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
              Dir + "/server.key", "-out", Dir + "/server.csr"}) &&
         run({"x509", "-req", "-in", Dir + "/server.csr", "-CA", Dir + "/ca.pem", "-CAkey", Dir + "/ca.key",
              "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", Dir + "/server.pem"});
}

// Invalid JSON, or JSON whose top level is not an object, gives an empty object.
QJsonObject ReadJson(const QByteArray& Bytes)
{
  return QJsonDocument::fromJson(Bytes).object();
}

}  // namespace

SmtpTestServer::SmtpTestServer(const QString& Mode)
{
  QDir(FDir.path()).mkdir(QStringLiteral("mail"));
  QStringList args{fixturePath(QStringLiteral("support/smtp_server.py")), Mode, FDir.filePath("mail")};
  if (Mode == QLatin1String("starttls") || Mode == QLatin1String("tls")) {
    // Returning here leaves FProcess null, which the destructor checks for.
    if (!MakeCertificates(FDir.path())) return;
    args << FDir.filePath("server.pem") << FDir.filePath("server.key");
  }
  FProcess = std::make_unique<QProcess>();
  FProcess->setProcessChannelMode(QProcess::SeparateChannels);
  FProcess->start(Python, args);
  if (!FProcess->waitForStarted(10000)) {
    ADD_FAILURE() << "the SMTP test server did not start: " << FProcess->errorString().toStdString();
    return;
  }
  QByteArray out;
  // The line may arrive in pieces, so reading goes on until a newline. The 20 seconds apply to
  // each wait, not to the whole loop.
  while (!out.contains('\n') && FProcess->waitForReadyRead(20000))
    out += FProcess->readAllStandardOutput();
  if (!out.startsWith("PORT ")) {
    ADD_FAILURE() << "the SMTP test server did not listen: " << out.toStdString()
                  << FProcess->readAllStandardError().toStdString();
    return;
  }
  // For "PORT 2525\n", mid(5) drops the prefix and trimmed() the newline, leaving 2525.
  FPort = out.mid(5).trimmed().toInt();
}

SmtpTestServer::~SmtpTestServer()
{
  if (!FProcess) return;
  // End of file on stdin comes first, with five seconds to exit before the kill. FDir is declared
  // before FProcess and so destroyed after it, which keeps the folder in place while the child
  // runs.
  FProcess->closeWriteChannel();
  if (!FProcess->waitForFinished(5000)) {
    FProcess->kill();
    FProcess->waitForFinished(5000);
  }
}

QString SmtpTestServer::CAFile() const
{
  return FDir.filePath("ca.pem");
}

void SmtpTestServer::TrustTestCA()
{
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // This changes a copy, which takes effect only when set as the default again.
  config.addCaCertificates(QSslCertificate::fromPath(CAFile()));
  QSslConfiguration::setDefaultConfiguration(config);
}

void SmtpTestServer::UntrustTestCA()
{
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // Replaces the whole CA list, so other CAs added to the default go too; the remaining settings
  // stay.
  config.setCaCertificates(QSslConfiguration::systemCaCertificates());
  QSslConfiguration::setDefaultConfiguration(config);
}

QString SmtpTestServer::MessageBase(int Index) const
{
  // Files are numbered from 1 with at least three digits: Index 0 gives msg001, Index 11 gives
  // msg012.
  return FDir.filePath(QStringLiteral("mail/msg%1").arg(Index + 1, 3, 10, QLatin1Char('0')));
}

int SmtpTestServer::Count() const
{
  // Counting one extension counts each message once, although its .eml file and .parts folder
  // share the base name.
  return int(QDir(FDir.filePath("mail")).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

QByteArray SmtpTestServer::Raw(int Index) const
{
  QFile f(MessageBase(Index) + QStringLiteral(".eml"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject SmtpTestServer::Envelope(int Index) const
{
  QFile f(MessageBase(Index) + QStringLiteral(".json"));
  return f.open(QIODevice::ReadOnly) ? ReadJson(f.readAll()) : QJsonObject();
}

QJsonObject SmtpTestServer::Parsed(int Index) const
{
  const QString out = MessageBase(Index) + QStringLiteral(".parts");
  QDir().mkpath(out);
  const ToolResult r = runTool(Python, {fixturePath(QStringLiteral("support/read_mail.py")),
                                        MessageBase(Index) + QStringLiteral(".eml"), out});
  // A failed run marks the test as failed but does not stop it; output that is not JSON then
  // yields an empty object.
  if (r.exitCode != 0) ADD_FAILURE() << "read_mail.py: " << r.err.toStdString();
  return ReadJson(r.out);
}

int ClosedLoopbackPort()
{
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  // Port 0 lets the system pick a free port, which must be read before close() because a closed
  // server reports 0.
  const int port = server.serverPort();
  server.close();
  return port;
}

}  // namespace velmora::test
