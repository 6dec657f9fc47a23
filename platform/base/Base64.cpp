/*
 * Converts bytes to Base64 text, and single Base64 characters back to their six-bit values.
 */
#include "platform/base/Base64.h"

namespace velmora {

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

QString vlxBase64Encode(const QByteArray& Bytes)
{
  QString out;
  // Four characters for each started group of three bytes: 4 bytes reserve 8.
  out.reserve((Bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const uchar*>(Bytes.constData());
  const qsizetype n = Bytes.size();
  qsizetype i = 0;
  for (; i + 2 < n; i += 3) {
    const quint32 v = quint32(p[i]) << 16 | quint32(p[i + 1]) << 8 | p[i + 2];
    for (int shift : {18, 12, 6, 0})
      out += QLatin1Char(Alphabet[(v >> shift) & 63]);
  }
  // One or two bytes remain and the missing bits count as zero: the single byte 0x4D gives the
  // values 19 and 16, so "TQ==".
  if (i < n) {
    const quint32 v = quint32(p[i]) << 16 | (i + 1 < n ? quint32(p[i + 1]) << 8 : 0);
    out += QLatin1Char(Alphabet[(v >> 18) & 63]);
    out += QLatin1Char(Alphabet[(v >> 12) & 63]);
    out += i + 1 < n ? QLatin1Char(Alphabet[(v >> 6) & 63]) : QLatin1Char('=');
    out += QLatin1Char('=');
  }
  return out;
}

// The padding character "=" gives -1 as well, so a decoder has to treat it separately.
int vlxBase64Value(QChar C)
{
  const char16_t c = C.unicode();
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

}  // namespace velmora
