// Helper routines of the e-mail export and its SMTP client: base64 decoding, the
// date of the "Date: " header, the content type of an attachment, the texts
// of socket errors and the message pump of the client's wait loop.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/base/Base64.h"
#include "platform/base/DateUtils.h"

namespace velmora {

// The bytes of a base64 text: trailing "=" dropped, characters outside the
// alphabet counted as 0; an unpadded text whose last group leaves bits that
// are not zero gets one more byte for them.
QByteArray vlxBase64Decode(const QString& Text);
// "Fri, 05 Mar 2010 07:08:09 GMT" for that date and time.
QString vlxFormatRFCDate(TDateTime Value);
// Minutes to add to the local time to get the universal time (daylight
// time included while it is in effect).
int vlxTimeZoneBias();
// The RFC date of a local time moved to universal time.
QString vlxRFCDateGMT(TDateTime Value);
// Text padded on the left with Fill to Length characters (only the first
// Length characters of a longer text are kept).
QString vlxPadLeft(const QString& Text, QChar Fill, int Length);
// The content type of a file by its extension, from the shared MIME
// database; "application/octet-stream" for an extension it does not know.
QString vlxMimeTypeOf(const QString& FileName);
// The message of a socket error code (the codes of the system's socket
// layer, such as 10061 for a refused connection), followed by the code in
// parentheses: "Connection refused.(10061)". "Unknown error" for a code
// without a message.
QString vlxSocketErrorText(int Code);
// Dispatches the pending events of the calling thread's event loop; sleeps
// 1 ms on a thread that has none.
void vlxPumpMessages();

}  // namespace velmora
