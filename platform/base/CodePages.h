// Code pages: conversions between UTF-16 text and 8-bit or double-byte text,
// the font-charset to code-page table, and the library's process-wide ANSI and
// OEM code page settings.
//
// Conversions run through iconv (glibc). Single-byte code pages are turned
// into lookup tables on first use; every other code page keeps an open iconv
// descriptor. Both are cached per thread, so conversions may run on any thread
// without locks.
//
// Rules shared by every conversion:
// - text to bytes: a character the code page cannot represent becomes the
//   default character "?" (no best-fit substitution);
// - bytes to text: a byte that a single-byte code page leaves undefined becomes
//   the character of the same number (U+0080..U+00FF), so such bytes survive a
//   round trip; an invalid or truncated sequence of a multi-byte code page
//   becomes U+FFFD;
// - the symbol code page (CP_SYMBOL, fonts of SYMBOL_CHARSET) maps the bytes
//   0x20..0xFF to U+F020..U+F0FF, as symbol fonts place their glyphs, and the
//   bytes 0x00..0x1F to themselves; back, U+F000..U+F0FF and U+0000..U+00FF
//   give their low byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora {

// Code page numbers with a meaning of their own.
inline constexpr int CP_ACP = 0;         // the library's ANSI code page (setting)
inline constexpr int CP_OEMCP = 1;       // the library's OEM code page (setting)
inline constexpr int CP_MACCP = 2;       // the Macintosh code page (Mac Roman)
inline constexpr int CP_THREAD_ACP = 3;  // the code page of the calling thread's locale
inline constexpr int CP_SYMBOL = 42;     // symbol fonts (see above)
inline constexpr int CP_UTF8 = 65001;

// Font character sets (the charset byte of a font).
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int MAC_CHARSET = 77;
inline constexpr int SHIFTJIS_CHARSET = 128;
inline constexpr int HANGEUL_CHARSET = 129;
inline constexpr int JOHAB_CHARSET = 130;
inline constexpr int GB2312_CHARSET = 134;
inline constexpr int CHINESEBIG5_CHARSET = 136;
inline constexpr int GREEK_CHARSET = 161;
inline constexpr int TURKISH_CHARSET = 162;
inline constexpr int VIETNAMESE_CHARSET = 163;
inline constexpr int HEBREW_CHARSET = 177;
inline constexpr int ARABIC_CHARSET = 178;
inline constexpr int BALTIC_CHARSET = 186;
inline constexpr int RUSSIAN_CHARSET = 204;
inline constexpr int THAI_CHARSET = 222;
inline constexpr int EASTEUROPE_CHARSET = 238;
inline constexpr int OEM_CHARSET = 255;

// The library's ANSI code page: any iconv encoding name, default "UTF-8".
// Setting a name iconv does not know raises EOSError and keeps the old one.
QString AnsiCodePageName();
void SetAnsiCodePageName(const QString& iconvName);
// The number of the ANSI code page (65001 for UTF-8, 1252 for CP1252 or
// WINDOWS-1252 ...), or CP_ACP when its name has no Windows number.
int AnsiCodePage();

// The library's OEM code page number, default 437. Setting a code page that
// cannot be converted raises EOSError and keeps the old one.
int OemCodePage();
void SetOemCodePage(int codePage);

// The calling thread's locale id (a Windows LCID). Its code page serves
// CP_THREAD_ACP. Default LOCALE_USER_DEFAULT (1024), whose code page is the
// library's ANSI code page.
inline constexpr int LOCALE_USER_DEFAULT = 1024;
int ThreadLocale();
void SetThreadLocale(int localeId);
// The ANSI code page of a locale id: the Windows code page for the locales of
// the font charsets (1049 gives 1251, 1041 gives 932 ...), CP_ACP otherwise.
int LocaleCodePage(int localeId);

// The code page of a font charset: 0 and 1 give 1252, 2 CP_SYMBOL, 77 10000,
// 128 932, 129 949, 130 1361, 134 936, 136 950, 161 1253, 162 1254, 163 1258,
// 177 1255, 178 1256, 186 1257, 204 1251, 222 874, 238 1250, 255 the OEM code
// page. This is the table a file format uses when it needs a single-byte page;
// the memo conversions map DEFAULT_CHARSET to the ANSI code page themselves.
// An unknown charset raises EOSError.
int CharsetToCodePage(int charset);

// The Windows number of a code page named by a number ("850"), by a
// number with its prefix ("CP850", "IBM850", "WINDOWS-1252") or by an iconv
// name with a Windows number ("LATIN1", "SHIFT_JIS"); CP_ACP for any other
// name.
int CodePageOfName(const QString& name);

// The iconv name of a code page number ("CP1251", "JOHAB", "MACINTOSH" ...).
// CP_ACP, CP_OEMCP, CP_THREAD_ACP resolve through the settings. Raises
// EOSError for CP_SYMBOL, which is no iconv encoding, and for an unknown number.
QByteArray CodePageIconvName(int codePage);

// True when the code page can be converted.
bool IsCodePageSupported(int codePage);

// Bytes in a code page to text. Raises EOSError for an unknown code page.
QString CodePageToText(const QByteArray& bytes, int codePage);
// Text to bytes in a code page; `usedDefaultChar`, when given, tells whether
// some character became "?". Raises EOSError for an unknown code page.
QByteArray TextToCodePage(const QString& text, int codePage, bool* usedDefaultChar = nullptr);

// The same by iconv encoding name ("UTF-8", "CP1251", "KOI8-R" ...).
QString EncodingToText(const QByteArray& bytes, const QByteArray& iconvName);
QByteArray TextToEncoding(const QString& text, const QByteArray& iconvName, bool* usedDefaultChar = nullptr);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const QByteArray& bytes);
// Bytes whose encoding is not recorded: UTF-8 when valid, else the ANSI code
// page (windows-1252 when the ANSI code page is UTF-8 itself).
QString Utf8OrAnsiToText(const QByteArray& bytes);

// Bytes in the ANSI code page to text, never replacing what is not valid in
// it silently: bytes that are not valid text of the code page (a broken
// UTF-8 sequence, an invalid multi-byte sequence) are all read as
// windows-1252 instead, and Valid tells the caller so (false).
QString AnsiToTextChecked(QByteArrayView bytes, bool& Valid);

// Shorthands for the ANSI and OEM code pages.
inline QString AnsiToText(const QByteArray& bytes)
{
  return CodePageToText(bytes, CP_ACP);
}
// A C string in the ANSI code page; straight from UTF-8 when that is the
// code page, as it is by default (no copy, no converter).
QString AnsiToText(const char* text);
inline QByteArray TextToAnsi(const QString& text)
{
  return TextToCodePage(text, CP_ACP);
}
inline QString OemToText(const QByteArray& bytes)
{
  return CodePageToText(bytes, CP_OEMCP);
}
inline QByteArray TextToOem(const QString& text)
{
  return TextToCodePage(text, CP_OEMCP);
}

}  // namespace velmora
