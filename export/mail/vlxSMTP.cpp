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

constexpr int Base64Block = 57;
// The longest line the log keeps of a reply line.
constexpr qsizetype MaxLogLine = 512;
// After the message was accepted, how long the client waits for the goodbye.
constexpr quint64 GoodbyeWait = 5000;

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

// Walks an address text and tells for each character whether it stands
// outside double quotes and comments (a backslash inside quotes escapes the
// next character).
template <class F>
void SMTPWalkAddress(const QString& T, F&& Visit)
{
  bool quoted = false, escaped = false;
  int comment = 0;
  for (qsizetype i = 0; i < T.size(); ++i) {
    const QChar c = T[i];
    if (escaped) {
      escaped = false;
      continue;
    }
    if (quoted) {
      if (c == u'\\')
        escaped = true;
      else if (c == u'"')
        quoted = false;
      continue;
    }
    if (comment > 0) {
      if (c == u'(') ++comment;
      if (c == u')') --comment;
      continue;
    }
    if (c == u'"') {
      quoted = true;
    } else if (c == u'(') {
      comment = 1;
    } else if (!Visit(i, c)) {
      return;
    }
  }
}

// The first "<" outside quotes and comments; -1 when none.
qsizetype SMTPAngleStart(const QString& T)
{
  qsizetype found = -1;
  SMTPWalkAddress(T, [&](qsizetype i, QChar c) {
    if (c != u'<') return true;
    found = i;
    return false;
  });
  return found;
}

// A display name without its double quotes and escapes.
QString SMTPUnquoted(const QString& T)
{
  QString out;
  bool quoted = false, escaped = false;
  for (QChar c : T) {
    if (escaped) {
      out += c;
      escaped = false;
    } else if (quoted && c == u'\\') {
      escaped = true;
    } else if (c == u'"') {
      quoted = !quoted;
    } else {
      out += c;
    }
  }
  return out;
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
  const qsizetype lt = SMTPAngleStart(T);
  const qsizetype at = T.indexOf(u'@', std::max<qsizetype>(lt, 0));
  const qsizetype gt = at < 0 ? -1 : T.indexOf(u'>', at);
  if (lt >= 0 && at > lt && gt > at) {
    display = SMTPUnquoted(T.left(lt));
    address = T.mid(lt, gt + 1 - lt);
  } else if (T.indexOf(u'@') < 0) {
    display = T;
  } else {
    const qsizetype blank = T.lastIndexOf(u' ', T.indexOf(u'@'));
    display = blank >= 0 ? T.left(blank) : QString();
    address = u'<' + (blank >= 0 ? T.mid(blank + 1) : T) + u'>';
  }
  return (display.isEmpty() ? QString() : EncodeHeader(display)) + address;
}

QString TvlxSMTPClient::ExtractAddress(const QString& T)
{
  // The address in angle brackets; a "<" inside a quoted display name is
  // the name's.
  const qsizetype lt = SMTPAngleStart(T);
  if (lt >= 0) {
    const qsizetype at = T.indexOf(u'@', lt);
    const qsizetype gt = at < 0 ? -1 : T.indexOf(u'>', at);
    if (gt > at) return T.mid(lt + 1, gt - lt - 1).trimmed();
  }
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

QStringList TvlxSMTPClient::SplitMailboxes(const QString& List)
{
  QStringList mailboxes;
  qsizetype start = 0;
  bool angle = false;
  SMTPWalkAddress(List, [&](qsizetype i, QChar c) {
    if (c == u'<') angle = true;
    if (c == u'>') angle = false;
    if (c == u',' && !angle) {
      mailboxes += List.mid(start, i - start);
      start = i + 1;
    }
    return true;
  });
  mailboxes += List.mid(start);
  return mailboxes;
}

// ---- the dialogue -----------------------------------------------------------

void TvlxSMTPClient::KeepNewestLog()
{
  if (FLog->Count() <= vlxSMTPLogLines) return;
  QStringList newest;
  for (int i = FLog->Count() - vlxSMTPLogLines; i < FLog->Count(); ++i)
    newest += FLog->Strings(i);
  FLog->BeginUpdate();
  FLog->Clear();
  for (const QString& line : newest)
    FLog->Add(line);
  FLog->EndUpdate();
}

void TvlxSMTPClient::AddLog(const QString& Line)
{
  // The oldest lines go in batches, so that keeping the bound costs no more
  // than the lines logged.
  if (FLog->Count() >= 2 * vlxSMTPLogLines) KeepNewestLog();
  FLog->Add(Line.size() > MaxLogLine ? Line.left(MaxLogLine) + QStringLiteral("...") : Line);
}

void TvlxSMTPClient::SaveLog()
{
  // The log file grows from one dialogue to the next, up to its bound.
  KeepNewestLog();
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
  FPendingStart = 0;
  FReplyLines.clear();
  FReplyBytes = 0;
  FDelivered = false;
  FTLSErrors.clear();
  FRecipients = SplitMailboxes(FMailTo);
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

  FDeadline = TickCount() + quint64(std::max(FTimeOut, 0)) * 1000;
  // What the server sends waits in the kernel rather than in memory once
  // the socket holds a reply's worth.
  FThread->Socket()->setReadBufferSize(vlxSMTPMaxReplyBytes);
  FThread->Execute();
  // A timer wakes the pump at least every 100 ms; socket events wake it
  // sooner. Handling what arrived is bounded by the socket's buffer, so the
  // deadline is looked at however fast the server sends.
  QTimer tick;
  tick.start(100);
  while (FActive && !FBreaked) {
    if (FProgress) FProgress->Tick();
    vlxPumpMessages();
    if (!FActive || FBreaked) break;
    if (PastDeadline()) {
      // Once the server accepted the message, only its goodbye is missing.
      if (FDelivered)
        AddLog(QStringLiteral("The server did not say goodbye; the message was accepted"));
      else
        FErrors->Add(vlxResourceText(QStringLiteral("expMtm"), QStringLiteral("Timeout expired")) +
                     QStringLiteral(" (") + QString::number(FTimeOut) + u')');
      break;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

bool TvlxSMTPClient::PastDeadline() const
{
  return TickCount() > FDeadline;
}

bool TvlxSMTPClient::ArrivedEarly() const
{
  return FPendingStart < FPending.size() || FThread->Socket()->bytesAvailable() > 0;
}

void TvlxSMTPClient::Send(const QString& Command, const QString& Logged, bool CheckStep)
{
  // Without pipelining the server answers a command only once it has it:
  // data that came before the command went out answers something else.
  if (CheckStep && ArrivedEarly())
    return AbortOutOfStep(
        QStringLiteral("the command \"%1\"").arg((Logged.isEmpty() ? Command : Logged).section(u' ', 0, 1)));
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
  if (FStep == TStep::Done) {
    // The dialogue is over: what the server still sends is not kept.
    socket->readAll();
    return;
  }
  // The lines handled are cut off the buffer once, at the end.
  const TFinally compact([this] {
    FPending.remove(0, FPendingStart);
    FPendingStart = 0;
  });
  FPending += socket->readAll();
  while (FActive && FStep != TStep::Done) {
    if (PastDeadline()) return;  // the wait loop reports the time-out
    const qsizetype lf = FPending.indexOf('\n', FPendingStart);
    // The line without its CR LF, or what came of it so far.
    if ((lf < 0 ? FPending.size() : lf - 1) - FPendingStart > vlxSMTPMaxReplyLine)
      return Abort(QStringLiteral("Data receive error: a reply line is longer than %1 bytes")
                       .arg(vlxSMTPMaxReplyLine));
    if (lf < 0) return;
    QByteArray line = FPending.mid(FPendingStart, lf - FPendingStart);
    FPendingStart = lf + 1;
    if (line.endsWith('\r')) line.chop(1);
    FAnswer = line;
    AddLog(u'<' + AnsiToText(line));
    bool ok = line.size() >= 3;
    const int code = ok ? line.left(3).toInt(&ok) : 0;
    if (!ok || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
      Abort(QStringLiteral("Data receive error: \"%1\" is no reply").arg(AnsiToText(line.left(MaxLogLine))));
      return;
    }
    FCode = code;
    FReplyLines.append(AnsiToText(line.mid(4)));
    FReplyBytes += line.size();
    // "250-..." lines continue the reply; the line with a blank ends it.
    if (line.size() > 3 && line[3] == '-') {
      if (FReplyLines.size() >= vlxSMTPMaxReplyLines || FReplyBytes > vlxSMTPMaxReplyBytes)
        return Abort(QStringLiteral("Data receive error: a reply of the server %1 is longer than %2 lines or "
                                    "%3 bytes")
                         .arg(FHost)
                         .arg(vlxSMTPMaxReplyLines)
                         .arg(vlxSMTPMaxReplyBytes));
      continue;
    }
    const QStringList lines = std::exchange(FReplyLines, QStringList());
    FReplyBytes = 0;
    HandleReply(lines);
    if (FStep == TStep::StartTLS && FCode == 220) {
      // Whatever came with the answer to STARTTLS was sent in clear: it is
      // dropped, not taken as part of the encrypted session.
      FPendingStart = FPending.size();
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
      if (ArrivedEarly()) return AbortOutOfStep(QStringLiteral("the message"));
      const QByteArray message = BuildMessage();
      FStep = TStep::Message;
      FThread->Socket()->write(message);
      AddLog(QStringLiteral(">message(skipped)"));
      return;
    }
    case TStep::Message:
      // The answer to the message comes once the message is there, not
      // while part of it is still on its way.
      if (FThread->Socket()->bytesToWrite() > 0) return AbortOutOfStep(QStringLiteral("the message"));
      if (FCode != 250) return Fail(AnsiToText(FAnswer));
      FDelivered = true;
      FDeadline = std::min(FDeadline, TickCount() + GoodbyeWait);
      FStep = TStep::Quit;
      return Send(QStringLiteral("QUIT"), QString(), false);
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
  Send(QStringLiteral("QUIT"), QString(), false);
}

void TvlxSMTPClient::AbortOutOfStep(const QString& What)
{
  Abort(QStringLiteral("The server %1 answered %2 before it was sent; the dialogue is not in step and ends")
            .arg(FHost, What));
}

void TvlxSMTPClient::Abort(const QString& Text)
{
  FErrors->Add(Text);
  FStep = TStep::Done;
  Disconnect();
}

void TvlxSMTPClient::SocketDisconnect()
{
  // A dialogue ends well once the server accepted the message (its goodbye
  // may be missing); a failure already listed is not listed twice.
  if (!FDelivered && FErrors->Count() == 0)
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
  for (const QString& r : SplitMailboxes(FMailTo))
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
