/*
 * Converts text to and from bytes by branching on the kind stored in each TEncoding. UTF-8 and
 * both UTF-16 orders are handled here with Qt, while the CodePage kind breaks out of each switch
 * to the code-page layer, passing FCodePage. Readers call GetBufferEncoding first, then skip the
 * returned number of bytes before GetString.
 */
#include "platform/base/Encoding.h"

#include <QtEndian>

#include "platform/base/CodePages.h"

namespace velmora {

namespace {

constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;

}  // namespace

TEncoding TEncoding::ANSI()
{
  return TEncoding(Kind::CodePage, CP_ACP);
}

TEncoding TEncoding::UTF8()
{
  return TEncoding(Kind::Utf8, CP_UTF8);
}

TEncoding TEncoding::Unicode()
{
  return TEncoding(Kind::Utf16LE, CP_UTF16LE);
}

TEncoding TEncoding::BigEndianUnicode()
{
  return TEncoding(Kind::Utf16BE, CP_UTF16BE);
}

TEncoding TEncoding::GetEncoding(int codePage)
{
  switch (codePage) {
    case CP_UTF8:
      return UTF8();
    case CP_UTF16LE:
      return Unicode();
    case CP_UTF16BE:
      return BigEndianUnicode();
    default:
      // Called only for its exception; the returned name is dropped, so a bad number fails here
      // and not at the first conversion.
      CodePageIconvName(codePage);  // raises for an unknown code page
      return TEncoding(Kind::CodePage, codePage);
  }
}

QByteArray TEncoding::GetBytes(const QString& text) const
{
  switch (FKind) {
    case Kind::Utf8:
      return text.toUtf8();
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
      // Two bytes per UTF-16 unit, so 3 units fill 6 bytes; the swap below overwrites the whole
      // uninitialized buffer.
      QByteArray bytes(text.size() * 2, Qt::Uninitialized);
      if (FKind == Kind::Utf16LE)
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
      else
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
      return bytes;
    }
    case Kind::CodePage:
      break;
  }
  return TextToCodePage(text, FCodePage);
}

QString TEncoding::GetString(const QByteArray& bytes) const
{
  switch (FKind) {
    case Kind::Utf8:
      return QString::fromUtf8(bytes);
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
      // Integer division drops an odd byte: 5 bytes give 2 units. A leading mark is not removed
      // here and would become U+FEFF in the text.
      const qsizetype units = bytes.size() / 2;
      QString text(units, Qt::Uninitialized);
      auto* out = reinterpret_cast<char16_t*>(text.data());
      if (FKind == Kind::Utf16LE)
        qFromLittleEndian<char16_t>(bytes.constData(), units, out);
      else
        qFromBigEndian<char16_t>(bytes.constData(), units, out);
      return text;
    }
    case Kind::CodePage:
      break;
  }
  return CodePageToText(bytes, FCodePage);
}

QByteArray TEncoding::GetPreamble() const
{
  switch (FKind) {
    case Kind::Utf8:
      return QByteArray("\xEF\xBB\xBF", 3);
    case Kind::Utf16LE:
      return QByteArray("\xFF\xFE", 2);
    case Kind::Utf16BE:
      return QByteArray("\xFE\xFF", 2);
    case Kind::CodePage:
      break;
  }
  return QByteArray();
}

QString TEncoding::EncodingName() const
{
  switch (FKind) {
    case Kind::Utf8:
      return QStringLiteral("UTF-8");
    case Kind::Utf16LE:
      return QStringLiteral("UTF-16LE");
    case Kind::Utf16BE:
      return QStringLiteral("UTF-16BE");
    case Kind::CodePage:
      break;
  }
  return QString::fromLatin1(CodePageIconvName(FCodePage));
}

int TEncoding::GetBufferEncoding(const QByteArray& buffer, std::optional<TEncoding>& encoding,
                                 const TEncoding& defaultEncoding)
{
  // A given encoding is never replaced: with UTF8() set, a buffer starting FF FE returns 0.
  if (encoding) {
    const QByteArray preamble = encoding->GetPreamble();
    return !preamble.isEmpty() && buffer.startsWith(preamble) ? preamble.size() : 0;
  }
  // The three marks differ in their first byte, so at most one matches. A truncated mark such as
  // EF BB matches none and falls to the default.
  for (const TEncoding& candidate : {Unicode(), BigEndianUnicode(), UTF8()}) {
    const QByteArray preamble = candidate.GetPreamble();
    if (buffer.startsWith(preamble)) {
      encoding = candidate;
      return preamble.size();
    }
  }
  encoding = defaultEncoding;
  return 0;
}

}  // namespace velmora
