#include "export/mail/vlxSMTP.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <chrono>

#include "core/vlxContracts.h"
#include "core/vlxMD5.h"
#include "core/vlxResources.h"
#include "export/mail/vlxMailUtils.h"
#include "platform/base/CodePages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

// The longest reply line taken (RFC 5321 allows 512 bytes).
constexpr qsizetype MaxReplyLine = 64 * 1024;
constexpr int Base64Block = 57;

// The socket layer's number of a socket error, as vlxSocketErrorText knows
// them; 0 for errors it has no number for.
int SocketErrorCode(QAbstractSocket::SocketError Error)
{
  switch (Error) {
    case QAbstractSocket::ConnectionRefusedError:
      return 10061;
    case QAbstractSocket::RemoteHostClosedError:
      return 10054;
    case QAbstractSocket::HostNotFoundError:
      return 11001;
    case QAbstractSocket::SocketAccessError:
      return 10013;
    case QAbstractSocket::SocketResourceError:
      return 10055;
    case QAbstractSocket::SocketTimeoutError:
      return 10060;
    case QAbstractSocket::NetworkError:
      return 10050;
    case QAbstractSocket::AddressInUseError:
      return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return 10045;
    default:
      return 0;
  }
}

bool HasControlCharacter(const QString& Text)
{
  for (QChar c : Text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// The path and the name an attachment entry stands for: "path=name", or a
// path sent under its own file name.
void SplitMailFile(const QString& Entry, QString& Path, QString& Name)
{
  const qsizetype eq = Entry.indexOf(u'=');
  if (eq >= 0) {
    Path = Entry.left(eq);
    Name = Entry.mid(eq + 1);
  } else {
    Path = Entry;
    Name = ExtractFileName(Entry);
  }
}

quint64 TickCount()
{
  using namespace std::chrono;
  return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// ---- the socket holder ----------------------------------------------------

TvlxSMTPClientThread::TvlxSMTPClientThread(TvlxSMTPClient* Client)
    : FClient(Client), FSocket(std::make_unique<QSslSocket>())
{
}

TvlxSMTPClientThread::~TvlxSMTPClientThread()
{
  FSocket->disconnect();
  FSocket->abort();
}

void TvlxSMTPClientThread::Execute()
{
  Terminated = false;
  // The trusted certificates as the process has them now.
  FSocket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
  const quint16 port = quint16(FClient->Port());
  if (FClient->Port() == 465 || FClient->ImplicitTLS)
    FSocket->connectToHostEncrypted(FClient->Host(), port);
  else
    FSocket->connectToHost(FClient->Host(), port);
}

// ---- the client -------------------------------------------------------------

TvlxSMTPClient::TvlxSMTPClient(TComponent* AOwner)
    : TComponent(AOwner),
      FMailFiles(std::make_unique<TStringList>()),
      FErrors(std::make_unique<TStringList>()),
      FLog(std::make_unique<TStringList>()),
      FThread(std::make_unique<TvlxSMTPClientThread>(this))
{
  QSslSocket* socket = FThread->Socket();
  // Every handler runs inside the event pump of Connect; nothing it raises
  // may reach the event loop.
  const auto guard = [this](auto Handler) {
    return [this, Handler]() {
      try {
        (this->*Handler)();
      } catch (const std::exception& e) {
        Abort(QStringLiteral("Data receive error: ") + QString::fromUtf8(e.what()));
      }
    };
  };
  QObject::connect(socket, &QSslSocket::connected, socket, guard(&TvlxSMTPClient::SocketConnect));
  QObject::connect(socket, &QSslSocket::encrypted, socket, guard(&TvlxSMTPClient::SocketEncrypted));
  QObject::connect(socket, &QSslSocket::readyRead, socket, guard(&TvlxSMTPClient::SocketRead));
  QObject::connect(socket, &QSslSocket::disconnected, socket, guard(&TvlxSMTPClient::SocketDisconnect));
  QObject::connect(socket, &QSslSocket::errorOccurred, socket,
                   [this](QAbstractSocket::SocketError Error) { SocketError(int(Error)); });
  QObject::connect(socket, &QSslSocket::sslErrors, socket, [this](const QList<QSslError>& List) {
    for (const QSslError& e : List)
      FTLSErrors += (FTLSErrors.isEmpty() ? QString() : QStringLiteral("; ")) + e.errorString();
  });
}

TvlxSMTPClient::~TvlxSMTPClient()
{
  Close();
  FThread.reset();
}

void TvlxSMTPClient::SetActive(bool Value)
{
  if (Value == FActive) return;
  if (Value)
    Connect();
  else
    Disconnect();
}

void TvlxSMTPClient::Open()
{
  SetActive(true);
}

void TvlxSMTPClient::Close()
{
  FBreaked = true;
  SetActive(false);
}

void TvlxSMTPClient::Disconnect()
{
  if (FThread) {
    FThread->Socket()->abort();
    FThread->Terminated = true;
  }
  FActive = false;
}

// ---- texts of the header ----------------------------------------------------

QString TvlxSMTPClient::EncodeHeader(const QString& T)
{
  if (T.isEmpty()) return QString();
  return QStringLiteral("=?UTF-8?B?") + vlxBase64Encode(T.toUtf8()) + QStringLiteral("?=");
}

QString TvlxSMTPClient::EncodeAddress(const QString& T)
{
  QString display, address;
  const qsizetype lt = T.indexOf(u'<');
  const qsizetype at = T.indexOf(u'@');
  const qsizetype gt = T.indexOf(u'>');
  if (lt >= 0 && at > lt && gt > at) {
    display = T.left(lt);
    address = T.mid(lt);
  } else if (at < 0) {
    display = T;
  } else {
    const qsizetype blank = T.lastIndexOf(u' ', at);
    display = blank >= 0 ? T.left(blank) : QString();
    address = u'<' + (blank >= 0 ? T.mid(blank + 1) : T) + u'>';
  }
  return (display.isEmpty() ? QString() : EncodeHeader(display)) + address;
}

QString TvlxSMTPClient::ExtractAddress(const QString& T)
{
  const qsizetype at = T.indexOf(u'@');
  if (at < 0) return QString();
  qsizetype start = at;
  while (start > 0 && T[start - 1] != u'<' && T[start - 1] != u' ')
    --start;
  qsizetype end = at;
  while (end < T.size() && T[end] != u'>' && T[end] != u' ')
    ++end;
  return T.mid(start, end - start);
}

QString TvlxSMTPClient::GetDomain(const QString& T)
{
  const qsizetype at = T.indexOf(u'@');
  return at < 0 ? T : T.mid(at + 1);
}

// ---- the dialogue -----------------------------------------------------------

void TvlxSMTPClient::AddLog(const QString& Line)
{
  FLog->Add(Line);
}

void TvlxSMTPClient::SaveLog()
{
  // The log file grows from one dialogue to the next, up to its bound.
  while (FLog->Count() > vlxSMTPLogLines)
    FLog->Delete(0);
  if (LogFile.isEmpty()) return;
  try {
    SaveFileAtomic(LogFile, TextToAnsi(FLog->Text()), 0600);
  } catch (const Exception& e) {
    FErrors->Add(e.Message());
  }
}

bool TvlxSMTPClient::CheckInput()
{
  const struct {
    const char* What;
    const QString& Text;
  } texts[] = {{"sender address", FMailFrom},   {"recipient address", FMailTo}, {"subject", FMailSubject},
               {"organization", FOrganization}, {"user name", FUser},           {"host name", FHost}};
  for (const auto& t : texts)
    if (HasControlCharacter(t.Text)) {
      FErrors->Add(QStringLiteral("The %1 holds a line break or another control character; nothing was sent")
                       .arg(QLatin1String(t.What)));
      return false;
    }
  for (int i = 0; i < FMailFiles->Count(); ++i) {
    QString path, name;
    SplitMailFile(FMailFiles->Strings(i), path, name);
    if (HasControlCharacter(name)) {
      FErrors->Add(
          QStringLiteral("The attachment name \"%1\" holds a line break or another control character; "
                         "nothing was sent")
              .arg(name.simplified()));
      return false;
    }
    if (!FileExists(path)) {
      FErrors->Add(QStringLiteral("The attachment \"%1\" does not exist; nothing was sent").arg(path));
      return false;
    }
  }
  return true;
}

void TvlxSMTPClient::Connect()
{
  FLog->Clear();
  if (!LogFile.isEmpty() && FileExists(LogFile)) {
    try {
      FLog->LoadFromFile(LogFile);
    } catch (const Exception&) {
      // An unreadable log starts afresh.
      FLog->Clear();
    }
  }
  AddLog(DateTimeToStr(Now()));
  FErrors->Clear();
  FBreaked = false;
  const TFinally endLog([this] {
    AddLog(QStringLiteral("---") + DateTimeToStr(Now()));
    for (int i = 0; i < FErrors->Count(); ++i)
      AddLog(FErrors->Strings(i));
    SaveLog();
  });
  if (!CheckInput()) return;

  FActive = true;
  FStep = TStep::Greeting;
  FAnswer.clear();
  FCode = 0;
  FAccepted = false;
  FAuth = FUser;
  FPending.clear();
  FReplyLines.clear();
  FTLSErrors.clear();
  FRecipients = FMailTo.split(u',');
  FNextRecipient = 0;

  if (FShowProgress && vlxProgressFactory()) {
    FProgress = vlxProgressFactory()(nullptr);
    FProgress->Execute(100, vlxTextById(8924) + u' ' + FMailTo, false, true);
  }
  const TFinally cleanup([this] {
    delete FProgress;
    FProgress = nullptr;
    Disconnect();
  });

  FThread->Execute();
  // A timer wakes the pump at least every 100 ms; socket events wake it
  // sooner.
  QTimer tick;
  tick.start(100);
  const quint64 start = TickCount();
  while (FActive && !FBreaked) {
    if (FProgress) FProgress->Tick();
    vlxPumpMessages();
    if (!FActive || FBreaked) break;
    if (TickCount() - start > quint64(FTimeOut) * 1000) {
      FErrors->Add(vlxResourceText(QStringLiteral("expMtm"), QStringLiteral("Timeout expired")) +
                   QStringLiteral(" (") + QString::number(FTimeOut) + u')');
      break;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void TvlxSMTPClient::Send(const QString& Command, const QString& Logged)
{
  FThread->Socket()->write(TextToAnsi(Command) + "\r\n");
  AddLog(u'>' + (Logged.isEmpty() ? Command : Logged));
}

void TvlxSMTPClient::SocketConnect()
{
  // The server speaks first; its greeting is the first reply.
  FStep = TStep::Greeting;
}

void TvlxSMTPClient::SocketEncrypted()
{
  // After STARTTLS the session starts anew: EHLO again, over TLS. With TLS
  // from the start the greeting is still to come.
  if (FStep != TStep::StartTLS) return;
  FStep = TStep::Ehlo;
  const QString domain = GetDomain(ExtractAddress(FMailFrom));
  Send(QStringLiteral("EHLO ") + (domain.isEmpty() ? QStringLiteral("localhost") : domain));
}

void TvlxSMTPClient::SocketRead()
{
  QSslSocket* socket = FThread->Socket();
  FPending += socket->readAll();
  while (FActive) {
    const qsizetype lf = FPending.indexOf('\n');
    if (lf < 0) {
      if (FPending.size() > MaxReplyLine)
        Abort(QStringLiteral("Data receive error: the reply line is too long"));
      return;
    }
    QByteArray line = FPending.left(lf);
    FPending.remove(0, lf + 1);
    if (line.endsWith('\r')) line.chop(1);
    FAnswer = line;
    AddLog(u'<' + AnsiToText(line));
    bool ok = line.size() >= 3;
    const int code = ok ? line.left(3).toInt(&ok) : 0;
    if (!ok || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
      Abort(QStringLiteral("Data receive error: \"%1\" is no reply").arg(AnsiToText(line)));
      return;
    }
    FCode = code;
    FReplyLines.append(AnsiToText(line.mid(4)));
    // "250-..." lines continue the reply; the line with a blank ends it.
    if (line.size() > 3 && line[3] == '-') continue;
    const QStringList lines = std::exchange(FReplyLines, QStringList());
    HandleReply(lines);
    if (FStep == TStep::StartTLS && FCode == 220) {
      // Whatever came with the answer to STARTTLS was sent in clear: it is
      // dropped, not taken as part of the encrypted session.
      FPending.clear();
      return;
    }
  }
}

void TvlxSMTPClient::HandleReply(const QStringList& Lines)
{
  const QString domain = GetDomain(ExtractAddress(FMailFrom));
  const QString hello = domain.isEmpty() ? QStringLiteral("localhost") : domain;
  switch (FStep) {
    case TStep::Greeting:
      if (FCode != 220) return Fail(AnsiToText(FAnswer));
      FStep = TStep::Ehlo;
      return Send(QStringLiteral("EHLO ") + hello);
    case TStep::Ehlo:
      if (FCode == 250) return AfterHello(Lines.mid(1));
      // A server that does not know EHLO is greeted the old way.
      if (FCode / 100 != 5 || FThread->Socket()->isEncrypted()) return Fail(AnsiToText(FAnswer));
      FStep = TStep::Helo;
      return Send(QStringLiteral("HELO ") + hello);
    case TStep::Helo:
      if (FCode != 250) return Fail(AnsiToText(FAnswer));
      return AfterHello(QStringList());
    case TStep::StartTLS:
      if (FCode != 220) return Fail(AnsiToText(FAnswer));
      FThread->Socket()->startClientEncryption();
      return;
    case TStep::AuthLogin:
    case TStep::AuthUser:
      if (FCode != 334) return Fail(AnsiToText(FAnswer));
      FStep = FStep == TStep::AuthLogin ? TStep::AuthUser : TStep::AuthPassword;
      Send(vlxBase64Encode(TextToAnsi(FAuth)), QStringLiteral("****"));
      FAuth = FPassword;
      return;
    case TStep::AuthPassword:
      if (FCode != 235) return Fail(AnsiToText(FAnswer));
      FAccepted = true;
      return SendMailFrom();
    case TStep::MailFrom:
      if (FCode != 250) return Fail(AnsiToText(FAnswer));
      return SendRecipient();
    case TStep::RcptTo:
      // A refused recipient ends the dialogue: the message is not sent to
      // part of its recipients as if it had reached all.
      if (FCode != 250 && FCode != 251) return Fail(AnsiToText(FAnswer));
      return SendRecipient();
    case TStep::Data: {
      if (FCode != 354) return Fail(AnsiToText(FAnswer));
      const QByteArray message = BuildMessage();
      FStep = TStep::Message;
      FThread->Socket()->write(message);
      AddLog(QStringLiteral(">message(skipped)"));
      return;
    }
    case TStep::Message:
      if (FCode != 250) return Fail(AnsiToText(FAnswer));
      FStep = TStep::Quit;
      return Send(QStringLiteral("QUIT"));
    case TStep::Quit:
      FStep = TStep::Done;
      // A server that does not close after QUIT is left by the client.
      FThread->Socket()->disconnectFromHost();
      return;
    case TStep::Done:
      return;
  }
}

void TvlxSMTPClient::AfterHello(const QStringList& Capabilities)
{
  QSslSocket* socket = FThread->Socket();
  const bool encrypted = socket->isEncrypted();
  bool offersTLS = false;
  for (const QString& c : Capabilities)
    offersTLS = offersTLS || c.trimmed().compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0;
  if (!encrypted && offersTLS) {
    if (!QSslSocket::supportsSsl()) {
      if (!FUser.isEmpty())
        return Fail(QStringLiteral("TLS is not available on this system: the login is not sent in clear"));
    } else {
      FStep = TStep::StartTLS;
      return Send(QStringLiteral("STARTTLS"));
    }
  }
  if (FUser.isEmpty()) return SendMailFrom();
  if (!encrypted)
    return Fail(
        QStringLiteral("The server %1 offers no encryption (STARTTLS): the login and password are not "
                       "sent over a clear connection")
            .arg(FHost));
  FStep = TStep::AuthLogin;
  FAuth = FUser;
  Send(QStringLiteral("AUTH LOGIN"));
}

void TvlxSMTPClient::SendMailFrom()
{
  FStep = TStep::MailFrom;
  Send(QStringLiteral("MAIL FROM: <") + ExtractAddress(FMailFrom) + u'>');
}

void TvlxSMTPClient::SendRecipient()
{
  if (FNextRecipient >= FRecipients.size()) {
    FStep = TStep::Data;
    return Send(QStringLiteral("DATA"));
  }
  FStep = TStep::RcptTo;
  Send(QStringLiteral("RCPT TO: <") + ExtractAddress(FRecipients[FNextRecipient++]) + u'>');
}

void TvlxSMTPClient::Fail(const QString& Text)
{
  FErrors->Add(Text);
  FStep = TStep::Quit;
  Send(QStringLiteral("QUIT"));
}

void TvlxSMTPClient::Abort(const QString& Text)
{
  FErrors->Add(Text);
  FStep = TStep::Done;
  Disconnect();
}

void TvlxSMTPClient::SocketDisconnect()
{
  // A dialogue ends well only with the server's goodbye after the message;
  // a failure already listed is not listed twice.
  if ((FStep != TStep::Done || !FAnswer.contains("221")) && FErrors->Count() == 0)
    FErrors->Add(FAnswer.isEmpty()
                     ? QStringLiteral("The server %1 closed the connection without a reply").arg(FHost)
                     : AnsiToText(FAnswer));
  FActive = false;
}

void TvlxSMTPClient::SocketError(int QtError)
{
  const auto error = QAbstractSocket::SocketError(QtError);
  // The server closing the connection is its disconnection, not an error.
  if (error == QAbstractSocket::RemoteHostClosedError || !FActive) return;
  if (!FAnswer.isEmpty()) FErrors->Add(AnsiToText(FAnswer));
  if (error == QAbstractSocket::SslHandshakeFailedError) {
    FErrors->Add(QStringLiteral("The TLS connection to %1 failed: %2")
                     .arg(FHost, FTLSErrors.isEmpty() ? FThread->Socket()->errorString() : FTLSErrors));
  } else {
    const int code = SocketErrorCode(error);
    FErrors->Add(code != 0 ? vlxSocketErrorText(code) : FThread->Socket()->errorString());
  }
  FActive = false;
}

// ---- the message --------------------------------------------------------------

QByteArray TvlxSMTPClient::BuildMessage()
{
  const TDateTime now = Now();
  const QByteArray boundary =
      "----------" + vlxMD5HexOfString(TextToAnsi(DateTimeToStr(now))).left(14).toUpper().toLatin1();
  QByteArray m;
  const auto line = [&m](const QByteArray& Text) { m += Text + "\r\n"; };
  const auto text = [](const QString& T) { return TextToAnsi(T); };
  line("Date: " + text(vlxRFCDateGMT(now)));
  line("From: " + text(EncodeAddress(FMailFrom)));
  line("Reply-To: " + text(EncodeAddress(FMailFrom)));
  if (!FOrganization.isEmpty()) line("Organization: " + text(EncodeHeader(FOrganization)));
  line("X-Priority: 3 (Normal)");
  if (FConfirmReading) {
    line("X-Confirm-Reading-To: " + text(EncodeAddress(FMailFrom)));
    line("Return-Receipt-To: " + text(EncodeAddress(FMailFrom)));
  }
  QString domainPart = FMailFrom;
  const qsizetype at = FMailFrom.indexOf(u'@');
  if (at >= 0) {
    const qsizetype gt = FMailFrom.indexOf(u'>', at);
    domainPart = FMailFrom.mid(at, gt < 0 ? -1 : gt - at);
  }
  line("Message-ID: <" + QByteArray::number(TickCount()) + '.' +
       text(FormatDateTime(QStringLiteral("yyyymmddhhnnss"), now)) + text(domainPart) + '>');
  QStringList to;
  for (const QString& r : FMailTo.split(u','))
    to += EncodeAddress(r);
  line("To: " + text(to.join(u',')));
  line("Subject: " + text(EncodeHeader(FMailSubject)));
  line("MIME-Version: 1.0");
  line("Content-Type: multipart/mixed; boundary=\"" + boundary + '"');
  line("");
  line("--" + boundary);
  line("Content-Type: text/plain; charset=utf-8");
  line("Content-Transfer-Encoding: 8bit");
  line("");
  // Every line of the text ends with CR LF (a lone LF or CR too); a line
  // that begins with "." gets one more.
  QString body = FMailText;
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (!FMailText.isEmpty())
    for (const QString& l : body.split(u'\n'))
      line((l.startsWith(u'.') ? "." : "") + l.toUtf8());

  for (int i = 0; i < FMailFiles->Count(); ++i) {
    QString path, name;
    SplitMailFile(FMailFiles->Strings(i), path, name);
    QFile file(NormalizePathDelimiters(path));
    if (!file.open(QIODevice::ReadOnly))
      throw EFOpenError(
          QStringLiteral("Cannot open the attachment \"%1\". %2").arg(path, file.errorString()));
    line("--" + boundary);
    line("Content-Type: " + text(vlxMimeTypeOf(path)) + "; name=\"" + text(EncodeHeader(name)) + '"');
    line("Content-Transfer-Encoding: base64");
    // A quoted string: "\" and '"' in the name are escaped, so that a name
    // such as "Q1\new" arrives as it is.
    QString quoted = name;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    line("Content-Disposition: attachment; filename=\"" + text(quoted) + '"');
    line("");
    while (true) {
      const QByteArray block = file.read(Base64Block);
      if (block.isEmpty() && file.error() != QFileDevice::NoError)
        throw EReadError(
            QStringLiteral("Cannot read the attachment \"%1\". %2").arg(path, file.errorString()));
      line(vlxBase64Encode(block).toLatin1());
      if (block.size() < Base64Block) break;
    }
  }
  line("");
  line("--" + boundary + "--");
  line(".");
  return m;
}

}  // namespace velmora
