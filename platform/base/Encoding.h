// Text encodings for reading and writing text through streams: the library's
// ANSI code page, UTF-8, UTF-16 in both byte orders, and any code page that
// the code-page layer converts. A TEncoding is a small value; copies are
// cheap and compare equal when they encode alike.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmora {

class TEncoding {
 public:
  // The library's ANSI code page (a process setting, see platform/CodePages.h),
  // looked up at each conversion. No byte-order mark.
  static TEncoding ANSI();
  // The encoding of text files without a byte-order mark: ANSI.
  static TEncoding Default() { return ANSI(); }
  // UTF-8 with the byte-order mark EF BB BF as preamble.
  static TEncoding UTF8();
  // UTF-16 little-endian, preamble FF FE.
  static TEncoding Unicode();
  // UTF-16 big-endian, preamble FE FF.
  static TEncoding BigEndianUnicode();
  // By Windows code page number: 65001 is UTF8(), 1200 Unicode(), 1201
  // BigEndianUnicode(); any other code page converts through the code-page
  // layer without preamble. Raises EOSError for an unknown code page.
  static TEncoding GetEncoding(int codePage);

  QByteArray GetBytes(const QString& text) const;
  // An odd last byte of UTF-16 input is ignored; invalid UTF-8 gives U+FFFD.
  QString GetString(const QByteArray& bytes) const;
  QByteArray GetPreamble() const;
  // The Windows code page number (0 for ANSI).
  int CodePage() const { return FCodePage; }
  QString EncodingName() const;

  bool operator==(const TEncoding&) const = default;

  // Chooses the encoding of a text buffer and returns the length of its
  // byte-order mark. With no `encoding` given, a UTF-16 LE, UTF-16 BE or UTF-8
  // mark chooses that encoding, otherwise `defaultEncoding` is chosen (and 0
  // returned). With an `encoding` given, its preamble's length is returned when
  // the buffer starts with it, else 0.
  static int GetBufferEncoding(const QByteArray& buffer, std::optional<TEncoding>& encoding,
                               const TEncoding& defaultEncoding = Default());

 private:
  enum class Kind : unsigned char { CodePage, Utf8, Utf16LE, Utf16BE };
  TEncoding(Kind kind, int codePage) : FKind(kind), FCodePage(codePage) {}

  Kind FKind;
  int FCodePage;
};

}  // namespace velmora
