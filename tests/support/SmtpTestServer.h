// A real SMTP server on loopback for the mail tests: python3-aiosmtpd run
// by tests/support/smtp_server.py in one of its modes, on a free port, with
// the messages it received read back by Python's email package
// (tests/support/read_mail.py). The STARTTLS and TLS modes use a CA and a
// server certificate for 127.0.0.1 that openssl makes in a folder of the
// server's own; TrustTestCA adds that CA to the process's TLS defaults.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace velmora::test {

class SmtpTestServer {
 public:
  // Mode: "plain", "auth", "starttls" or "tls". Fails the test (ADD_FAILURE)
  // when the server does not start; Port() is then 0.
  explicit SmtpTestServer(const QString& Mode);
  ~SmtpTestServer();

  int Port() const { return FPort; }
  // The login the server accepts.
  static QString User() { return QStringLiteral("reporter"); }
  static QString Password() { return QStringLiteral("s3cret-Pa55"); }
  // The CA certificate (PEM file) of the TLS modes.
  QString CAFile() const;
  // Makes the test CA trusted by new TLS connections of this process (the
  // default TLS configuration), until Untrust.
  void TrustTestCA();
  static void UntrustTestCA();

  // Number of messages received so far.
  int Count() const;
  // Message Index (from 0): the raw bytes, the envelope (from, to, tls,
  // authenticated) and what the email package read (headers, text,
  // attachments with their files, defects).
  QByteArray Raw(int Index) const;
  QJsonObject Envelope(int Index) const;
  QJsonObject Parsed(int Index) const;

 private:
  QString MessageBase(int Index) const;

  QTemporaryDir FDir;
  std::unique_ptr<QProcess> FProcess;
  int FPort = 0;
};

// A free loopback port nobody listens on.
int ClosedLoopbackPort();

}  // namespace velmora::test
