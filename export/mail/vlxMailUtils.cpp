/*
 * Stand-alone helpers that keep no changing state; the tables are constant. Only the date routines
 * build on one another: vlxRFCDateGMT moves a local time by vlxTimeZoneBias and hands it to
 * vlxFormatRFCDate, which pads its numbers with vlxPadLeft. vlxFormatRFCDate converts nothing and
 * always writes "GMT", so a local time has to go through vlxRFCDateGMT.
 */
#include "export/mail/vlxMailUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMimeDatabase>
#include <QThread>
#include <QTimeZone>
#include <algorithm>

#include "platform/base/Files.h"

namespace velmora {

namespace {

// Fixed English names, since the mail date format does not follow the user's language. Sunday
// comes first to match DayOfWeek, which counts from 1 for Sunday.
const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct TSocketError {
  int Code;
  const char* Message;
};

const TSocketError SocketErrors[] = {
    {500, "Exception occured with astadataset"},
    {501, "Unauthorized remote control attempted"},
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block. Check also the DataToSend property of the component (if any)."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Can't assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Can't send after socket shutdown."},
    {10059, "Too many references, can't splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty."},
    {10067, "Too many processes."},
    {10068, "Too many users."},
    {10069, "Disc Quota Exceeded."},
    {10070, "Stale NFS file handle."},
    {10071, "Too many levels of remote in path."},
    {10091, "Network subsystem is unavailable."},
    {10092, "WINSOCK DLL Version out of range."},
    {10093, "Winsock not loaded yet."},
    {11001, "Host not found."},
    {11002, "Non-authoritative 'Host not found' (try again or check DNS setup)."},
    {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, "Valid name, no data record (check DNSsetup)."},
};

}  // namespace

QByteArray vlxBase64Decode(const QString& Text)
{
  qsizetype n = Text.size();
  while (n > 0 && Text[n - 1] == u'=')
    --n;
  // Remembered because the tail rule at the end applies only to text that came without "=".
  const bool padded = n < Text.size();
  if (n == 0) return QByteArray();
  QByteArray out;
  out.reserve(n * 3 / 4 + 1);
  quint32 bits = 0;
  int count = 0;
  for (qsizetype i = 0; i < n; ++i) {
    // At most 12 bits are waiting at any time, so older bits shifted out at the top of the 32 were
    // already written. "TWE=" brings in 18 bits: two bytes, "Ma", come out and two zero bits stay
    // behind.
    bits = bits << 6 | quint32(std::max(vlxBase64Value(Text[i]), 0));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  // The bits of an incomplete last group that did not fill a byte.
  const quint32 rest = bits & ((1u << count) - 1);
  // The left-over bits become a byte as they are, not shifted up. "TWF" yields "Ma" and then a
  // byte of value 1, while "TWE" leaves zero bits and adds nothing.
  if (!padded && n % 4 != 0 && count > 0 && rest != 0) out += char(rest);
  return out;
}

QString vlxPadLeft(const QString& Text, QChar Fill, int Length)
{
  if (Length <= 0) return QString();
  if (Text.size() >= Length) return Text.left(Length);
  return QString(Length - Text.size(), Fill) + Text;
}

QString vlxFormatRFCDate(TDateTime Value)
{
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
  const auto two = [](int v) { return vlxPadLeft(QString::number(v), u'0', 2); };
  // The weekday is taken from the same Value as the day and month, so it stays right when the
  // shift to universal time crosses midnight.
  return QLatin1String(DayNames[DayOfWeek(Value) - 1]) + QStringLiteral(", ") + two(day) + u' ' +
         QLatin1String(MonthNames[month - 1]) + u' ' + QString::number(year) + u' ' + two(hour) + u':' +
         two(minute) + u':' + two(second) + QStringLiteral(" GMT");
}

// The sign is the reverse of the usual offset: two hours ahead of universal time gives -120, five
// hours behind gives 300.
int vlxTimeZoneBias()
{
  // The offset in effect now, daylight time included.
  return -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

QString vlxRFCDateGMT(TDateTime Value)
{
  // A TDateTime counts days, hence the 1440 minutes. The divisor must be floating point: -120 /
  // 1440.0 moves the time back two hours, while integer division would give 0. The present offset
  // has to hold for Value, as the bias is read from the clock.
  return vlxFormatRFCDate(Value + vlxTimeZoneBias() / 1440.0);
}

QString vlxMimeTypeOf(const QString& FileName)
{
  static const QString octetStream = QStringLiteral("application/octet-stream");
  const QString extension = ExtractFileExt(FileName);
  // The extension includes its dot, so a single character is a dot with nothing after it.
  if (extension.size() < 2) return octetStream;
  // Only the extension decides, never the contents.
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
  // The database answers an unknown extension with its default type, which is replaced by the
  // constant here.
  return type.isValid() && !type.isDefault() ? type.name() : octetStream;
}

QString vlxSocketErrorText(int Code)
{
  QString message = QStringLiteral("Unknown error");
  // The loop runs to the end, so the table needs no order, but a code entered twice would get its
  // last text.
  for (const TSocketError& e : SocketErrors)
    if (e.Code == Code) message = QLatin1String(e.Message);
  return message + u'(' + QString::number(Code) + u')';
}

void vlxPumpMessages()
{
  QCoreApplication* app = QCoreApplication::instance();
  // Only the application's own thread handles events, and their handlers may run before this
  // returns, so a caller's state can change meanwhile. The sleep keeps a wait loop on another
  // thread from using a full processor core.
  if (app && app->thread() == QThread::currentThread())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  else
    QThread::msleep(1);
}

}  // namespace velmora
