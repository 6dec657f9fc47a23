// The SMTP client: delivers one message with attached files to an SMTP
// server and builds the MIME multipart message.
//
// The dialogue runs on the caller's thread over a QSslSocket: `Connect`
// opens the socket and waits in a loop that pumps events until the server
// has closed the connection, a socket error, the time-out or `Close`. Each
// reply is read as whole lines (a multi-line reply as one) and answers the
// command sent before it; a reply other than the one expected ends the
// dialogue with that reply line in `Errors`, so a refused sender, recipient,
// login or message is never taken for a success. A reply that was there
// before its command went out (a server that does not wait for the
// commands) ends the dialogue as an error too. The message counts as sent
// once the server accepted its data: a server that then closes without
// its goodbye (221) does not make it a failure.
//
// A server cannot make the client hold more than a bounded amount: a reply
// line has at most vlxSMTPMaxReplyLine bytes, a reply at most
// vlxSMTPMaxReplyLines lines and vlxSMTPMaxReplyBytes bytes, the socket
// buffers at most that much, and the log keeps a bounded number of lines of
// bounded length. `TimeOut` is a deadline for the whole dialogue, whatever
// the server sends meanwhile.
//
// Credentials never travel in clear: the client asks for STARTTLS whenever
// the server offers it (port 465 speaks TLS from the start), verifies the
// server's certificate against the system's store (the process's default
// TLS configuration), and refuses to log in over a connection that is not
// encrypted. Addresses and header values that hold control characters are
// refused before anything is sent.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/base/Component.h"
#include "platform/base/StringList.h"

class QSslSocket;

namespace velmora {

class TvlxCustomProgress;
class TvlxSMTPClient;

// The most lines the log file keeps (the oldest go first).
inline constexpr int vlxSMTPLogLines = 10000;
// The bounds of one reply of the server (RFC 5321 allows 512 bytes a line).
inline constexpr int vlxSMTPMaxReplyLine = 4096;
inline constexpr int vlxSMTPMaxReplyLines = 200;
inline constexpr int vlxSMTPMaxReplyBytes = 64 * 1024;

// Holds the client's socket. No worker thread runs: `Execute` opens the
// socket on the caller's thread.
class TvlxSMTPClientThread {
 public:
  explicit TvlxSMTPClientThread(TvlxSMTPClient* Client);
  ~TvlxSMTPClientThread();
  TvlxSMTPClientThread(const TvlxSMTPClientThread&) = delete;
  TvlxSMTPClientThread& operator=(const TvlxSMTPClientThread&) = delete;

  QSslSocket* Socket() const { return FSocket.get(); }
  // Opens the socket to the client's host and port (TLS from the start on
  // port 465); the connection proceeds while events are pumped.
  void Execute();
  bool Terminated = false;

 private:
  TvlxSMTPClient* FClient;
  std::unique_ptr<QSslSocket> FSocket;
};

class TvlxSMTPClient : public TComponent {
  VELMORA_CLASS(TvlxSMTPClient, TComponent)

 public:
  explicit TvlxSMTPClient(TComponent* AOwner);
  ~TvlxSMTPClient() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Active).Default(false);
    VELMORA_PROP(Host);
    VELMORA_PROP(Port).Default(25);
    VELMORA_PROP(TimeOut).Default(60);
    VELMORA_PROP(User);
    VELMORA_PROP(Password);
    VELMORA_PROP(MailFrom);
    VELMORA_PROP(MailTo);
    VELMORA_PROP(MailSubject);
    VELMORA_PROP(MailText);
    VELMORA_PROP(MailFiles);
    VELMORA_PROP(Organization);
    VELMORA_PROP(ShowProgress).Default(false);
    VELMORA_PROP(ConfirmReading).Default(false);
  }

  // Runs the whole dialogue; returns when it has ended.
  void Open();
  // Ends a running dialogue.
  void Close();
  // One dialogue: opens the socket and waits until it has ended.
  void Connect();
  void Disconnect();

  // The message as it goes out after the 354 reply, the final "." line
  // included.
  QByteArray BuildMessage();

  // The header forms of texts and addresses. A mailbox is an address in
  // angle brackets after a display name (plain or in double quotes), or a
  // bare address, optionally after a display name and a blank.
  static QString EncodeHeader(const QString& T);
  static QString EncodeAddress(const QString& T);
  static QString ExtractAddress(const QString& T);
  static QString GetDomain(const QString& T);
  // The mailboxes of a list separated by commas; a comma inside double
  // quotes, angle brackets or a comment does not separate.
  static QStringList SplitMailboxes(const QString& List);

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  const QString& Host() const { return FHost; }
  void SetHost(const QString& Value) { FHost = Value; }
  int Port() const { return FPort; }
  void SetPort(int Value) { FPort = Value; }
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int Value) { FTimeOut = Value; }
  const QString& User() const { return FUser; }
  void SetUser(const QString& Value) { FUser = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  const QString& MailFrom() const { return FMailFrom; }
  void SetMailFrom(const QString& Value) { FMailFrom = Value; }
  const QString& MailTo() const { return FMailTo; }
  void SetMailTo(const QString& Value) { FMailTo = Value; }
  const QString& MailSubject() const { return FMailSubject; }
  void SetMailSubject(const QString& Value) { FMailSubject = Value; }
  const QString& MailText() const { return FMailText; }
  void SetMailText(const QString& Value) { FMailText = Value; }
  TStringList* MailFiles() const { return FMailFiles.get(); }
  void SetMailFiles(TStringList* Value) { FMailFiles->Assign(Value); }
  const QString& Organization() const { return FOrganization; }
  void SetOrganization(const QString& Value) { FOrganization = Value; }
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  bool ConfirmReading() const { return FConfirmReading; }
  void SetConfirmReading(bool Value) { FConfirmReading = Value; }

  bool Breaked() const { return FBreaked; }
  // The failure texts of the last dialogue; empty after success.
  TStringList* Errors() const { return FErrors.get(); }
  // The log of the dialogues (credentials and the message left out).
  TStringList* Log() const { return FLog.get(); }
  QString LogFile;
  // TLS from the first byte (SMTPS) on a port other than 465, where the
  // client always speaks it.
  bool ImplicitTLS = false;

 private:
  // Where the dialogue stands: the command whose reply is awaited.
  enum class TStep {
    Greeting,
    Ehlo,
    Helo,
    StartTLS,
    AuthLogin,
    AuthUser,
    AuthPassword,
    MailFrom,
    RcptTo,
    Data,
    Message,
    Quit,
    Done
  };

  void SocketConnect();
  void SocketEncrypted();
  void SocketRead();
  void SocketDisconnect();
  void SocketError(int QtError);
  // One whole reply (its lines); the last line is FAnswer, its code FCode.
  void HandleReply(const QStringList& Lines);
  // After the server's greeting or its answer to EHLO/HELO: encryption,
  // login or the sender, as the connection allows.
  void AfterHello(const QStringList& Capabilities);
  void SendMailFrom();
  void SendRecipient();
  // Sends a command; the server must not have answered it already, so data
  // still unread at this moment ends the dialogue (unless CheckStep is off).
  void Send(const QString& Command, const QString& Logged = QString(), bool CheckStep = true);
  // The reply was there before its command had gone out in full.
  bool ArrivedEarly() const;
  bool PastDeadline() const;
  // Ends the dialogue with an error: the text goes to Errors, then QUIT.
  void Fail(const QString& Text);
  // Ends the dialogue at once (the connection is dropped).
  void Abort(const QString& Text);
  // Ends it because the server answered What before it had it.
  void AbortOutOfStep(const QString& What);
  // Refuses texts that would break the commands or the header.
  bool CheckInput();
  void AddLog(const QString& Line);
  // Drops the oldest lines of the log beyond vlxSMTPLogLines.
  void KeepNewestLog();
  void SaveLog();

  bool FActive = false;
  QString FHost = QStringLiteral("127.0.0.1");
  int FPort = 25;
  int FTimeOut = 60;
  QString FUser;
  QString FPassword;
  QString FMailFrom;
  QString FMailTo;
  QString FMailSubject;
  QString FMailText;
  std::unique_ptr<TStringList> FMailFiles;
  QString FOrganization;
  bool FShowProgress = false;
  bool FConfirmReading = false;
  bool FBreaked = false;
  std::unique_ptr<TStringList> FErrors;
  std::unique_ptr<TStringList> FLog;

  // The last reply line and its code.
  QByteArray FAnswer;
  int FCode = 0;
  // Whether the server accepted the login.
  bool FAccepted = false;
  // The credential the next 334 reply asks for.
  QString FAuth;
  QStringList FRecipients;
  int FNextRecipient = 0;
  TStep FStep = TStep::Greeting;
  // Bytes received and not yet handled (from FPendingStart on), and the
  // lines of a reply whose last line has not come yet with their size.
  QByteArray FPending;
  qsizetype FPendingStart = 0;
  QStringList FReplyLines;
  qsizetype FReplyBytes = 0;
  // The end of the dialogue (milliseconds of the steady clock).
  quint64 FDeadline = 0;
  // The server accepted the message.
  bool FDelivered = false;
  QString FTLSErrors;
  std::unique_ptr<TvlxSMTPClientThread> FThread;
  TvlxCustomProgress* FProgress = nullptr;
};

}  // namespace velmora
