/*
 * Converts text between UTF-16 and byte encodings chosen by Windows code page number, iconv name,
 * font charset or locale. A number is first resolved to an iconv name by CodePageIconvName;
 * EncodingToText and TextToEncoding then handle UTF-8 through Qt where they can and take a
 * Converter from the calling thread's cache for the rest. The symbol code page has no iconv name
 * and is mapped by arithmetic. The ANSI and OEM settings are shared by the whole process, under a
 * mutex or as atomics, while the locale and the converters belong to one thread.
 */
#include "platform/base/CodePages.h"

#include <iconv.h>

#include <QStringDecoder>
#include <QStringView>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

// QString holds UTF-16 in the machine's byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// Copied into the output as two raw bytes, which fits because kUtf16 names the machine's own byte
// order.
constexpr char16_t kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';
// iconv_open reports failure with this value, not with a null handle.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

struct CodePageName {
  int codePage;
  const char* name;
};

// Windows code page numbers and the iconv names that convert them.
constexpr CodePageName kCodePageNames[] = {
    {437, "CP437"},         {737, "CP737"},        {775, "CP775"},          {850, "CP850"},
    {852, "CP852"},         {855, "CP855"},        {857, "CP857"},          {858, "CP858"},
    {860, "CP860"},         {861, "CP861"},        {862, "CP862"},          {863, "CP863"},
    {864, "CP864"},         {865, "CP865"},        {866, "CP866"},          {869, "CP869"},
    {874, "CP874"},         {932, "CP932"},        {936, "CP936"},          {949, "CP949"},
    {950, "CP950"},         {1200, "UTF-16LE"},    {1201, "UTF-16BE"},      {1250, "CP1250"},
    {1251, "CP1251"},       {1252, "CP1252"},      {1253, "CP1253"},        {1254, "CP1254"},
    {1255, "CP1255"},       {1256, "CP1256"},      {1257, "CP1257"},        {1258, "CP1258"},
    {1361, "JOHAB"},        {10000, "MACINTOSH"},  {10007, "MAC-CYRILLIC"}, {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},    {20127, "ASCII"},      {20866, "KOI8-R"},       {20932, "EUC-JP"},
    {21866, "KOI8-U"},      {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"}, {51932, "EUC-JP"},     {51936, "EUC-CN"},       {51949, "EUC-KR"},
    {54936, "GB18030"},     {65000, "UTF-7"},      {65001, "UTF-8"},
};

// Other iconv names with a Windows number (compared after Normalized()).
constexpr CodePageName kNameAliases[] = {
    {10000, "MAC"},    {10000, "MACROMAN"}, {932, "SHIFTJIS"}, {932, "SJIS"},     {932, "MSKANJI"},
    {936, "GBK"},      {950, "BIG5"},       {949, "UHC"},      {28591, "LATIN1"}, {20127, "USASCII"},
    {51936, "GB2312"}, {874, "TIS620"},     {1200, "UTF16"},   {28592, "LATIN2"},
};

struct CharsetCodePage {
  int charset;
  int codePage;
};

// OEM_CHARSET has no row because CharsetToCodePage answers it from the changeable OEM setting.
constexpr CharsetCodePage kCharsetCodePages[] = {
    {ANSI_CHARSET, 1252},    {DEFAULT_CHARSET, 1252}, {SYMBOL_CHARSET, CP_SYMBOL},
    {MAC_CHARSET, 10000},    {SHIFTJIS_CHARSET, 932}, {HANGEUL_CHARSET, 949},
    {JOHAB_CHARSET, 1361},   {GB2312_CHARSET, 936},   {CHINESEBIG5_CHARSET, 950},
    {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254}, {VIETNAMESE_CHARSET, 1258},
    {HEBREW_CHARSET, 1255},  {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},
    {RUSSIAN_CHARSET, 1251}, {THAI_CHARSET, 874},     {EASTEUROPE_CHARSET, 1250},
};

struct LocaleCodePageEntry {
  int localeId;
  int codePage;
};

// The locales that stand for the font charsets, with their ANSI code pages.
constexpr LocaleCodePageEntry kLocaleCodePages[] = {
    {1041, 932},  {1042, 949},  {2066, 1361}, {2052, 936},   {3076, 950},  {1028, 950},  {1032, 1253},
    {1055, 1254}, {1066, 1258}, {1037, 1255}, {13313, 1256}, {1025, 1256}, {1061, 1257}, {1049, 1251},
    {1054, 874},  {1029, 1250}, {1045, 1250}, {1038, 1250},  {1033, 1252}, {1031, 1252}, {1036, 1252},
};

// Upper case without "-", "_" and blanks: "utf-8" and "UTF8" compare equal.
QByteArray Normalized(const QByteArray& name)
{
  QByteArray result;
  result.reserve(name.size());
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    // Only ASCII letters are changed, so the result does not depend on the C locale.
    result.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  return result;
}

bool IsUtf8Name(const QByteArray& name)
{
  return Normalized(name) == "UTF8";
}

// The Windows number of an iconv name, or CP_ACP when it has none.
int NumberOfName(const QByteArray& name)
{
  // The main table goes first and its earlier row wins: "EUC-JP" is listed twice and gives 20932,
  // not 51932.
  const QByteArray n = Normalized(name);
  for (const auto& entry : kCodePageNames)
    if (Normalized(entry.name) == n) return entry.codePage;
  // Alias names are compared as they stand, so a new row must already be in normalized form.
  for (const auto& entry : kNameAliases)
    if (entry.name == n) return entry.codePage;
  // Last resort for names in neither table: "IBM1047" leaves the digits 1047. The number is not
  // checked against what iconv can open.
  for (const char* prefix : {"CP", "WINDOWS", "IBM", "MS"}) {
    if (!n.startsWith(prefix)) continue;
    const QByteArray digits = n.mid(qstrlen(prefix));
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (ok && number > 0) return number;
  }
  return CP_ACP;
}

// Owns one iconv conversion direction. It cannot be copied, because two owners would close the
// same handle twice.
class IconvDescriptor {
 public:
  IconvDescriptor(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
  ~IconvDescriptor()
  {
    if (FHandle != kNoIconv) iconv_close(FHandle);
  }
  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;

  bool Valid() const { return FHandle != kNoIconv; }
  iconv_t Handle() const { return FHandle; }
  // Puts the conversion back into its initial shift state. Descriptors are reused, so without this
  // a previous text could affect the next one.
  void Reset() const { iconv(FHandle, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t FHandle;
};

// Growable output buffer for iconv.
class OutputBuffer {
 public:
  // At least 16 bytes, since doubling a size of zero in Grow would never make room.
  explicit OutputBuffer(size_t capacity) : FData(std::max<size_t>(capacity, 16), '\0') {}

  char** Cursor() { return &FCursor; }
  size_t* Left() { return &FLeft; }
  // Has to run before the buffer is used: until then the cursor is null and no space is counted.
  void Start()
  {
    FCursor = FData.data();
    FLeft = FData.size();
  }
  void Grow()
  {
    // The resize may move the storage, so the cursor is kept as an offset and rebuilt: 16 of 16
    // bytes used becomes offset 16 with 16 left.
    const size_t used = FCursor - FData.data();
    FData.resize(FData.size() * 2);
    FCursor = FData.data() + used;
    FLeft = FData.size() - used;
  }
  void Put(const void* bytes, size_t count)
  {
    while (FLeft < count)
      Grow();
    std::memcpy(FCursor, bytes, count);
    FCursor += count;
    FLeft -= count;
  }
  size_t Used() const { return FCursor - FData.data(); }
  const char* Data() const { return FData.data(); }

 private:
  std::vector<char> FData;
  char* FCursor = nullptr;
  size_t FLeft = 0;
};

// Bytes to UTF-16 through an iconv decoder; invalid or truncated sequences
// give U+FFFD.
QString IconvDecode(const IconvDescriptor& decoder, const char* bytes, size_t count)
{
  decoder.Reset();
  OutputBuffer out(count * 2 + 16);
  out.Start();
  char* in = const_cast<char*>(bytes);
  size_t inLeft = count;
  while (inLeft > 0) {
    // iconv advances in, inLeft and the output cursor itself, so after an error the next round
    // resumes where it stopped.
    if (iconv(decoder.Handle(), &in, &inLeft, out.Cursor(), out.Left()) != size_t(-1)) break;
    if (errno == E2BIG) {
      out.Grow();
    } else if (errno == EILSEQ) {
      // One replacement for each rejected byte; decoding resumes at the byte after it.
      out.Put(&kReplacement, 2);
      ++in;
      --inLeft;
    } else {
      // The input ends inside a sequence: one replacement stands for the whole rest.
      out.Put(&kReplacement, 2);
      break;
    }
  }
  // A call without input makes the decoder release characters it still holds back; it is repeated
  // while the buffer is too small.
  while (iconv(decoder.Handle(), nullptr, nullptr, out.Cursor(), out.Left()) == size_t(-1) && errno == E2BIG)
    out.Grow();
  return QString(reinterpret_cast<const QChar*>(out.Data()), qsizetype(out.Used() / 2));
}

bool IsHighSurrogate(char16_t c)
{
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
  return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-16 to bytes through an iconv encoder. Characters without a mapping give
// "?" when `strict` is false; with `strict` the first one ends the conversion
// with false.
bool IconvEncode(const IconvDescriptor& encoder, const char16_t* units, size_t count, QByteArray& result,
                 bool* usedDefaultChar, bool strict)
{
  encoder.Reset();
  OutputBuffer out(count * 2 + 16);
  out.Start();
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units));
  // iconv counts bytes, so two for each UTF-16 unit.
  size_t inLeft = count * 2;
  while (inLeft > 0) {
    if (iconv(encoder.Handle(), &in, &inLeft, out.Cursor(), out.Left()) != size_t(-1)) break;
    if (errno == E2BIG) {
      out.Grow();
      continue;
    }
    // Leaves before anything is appended, so result is unchanged and the caller can put its own
    // substitute.
    if (strict) return false;
    out.Put(&kDefaultChar, 1);
    if (usedDefaultChar) *usedDefaultChar = true;
    if (errno != EILSEQ) break;
    const char16_t* unit = reinterpret_cast<const char16_t*>(in);
    // A surrogate pair is one character, so its 4 bytes are skipped together and give one "?"
    // instead of two.
    const size_t skip = inLeft >= 4 && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 4 : 2;
    in += std::min(skip, inLeft);
    inLeft -= std::min(skip, inLeft);
  }
  // Stateful encodings such as ISO-2022-JP need closing bytes that return to the initial state;
  // this call writes them.
  while (iconv(encoder.Handle(), nullptr, nullptr, out.Cursor(), out.Left()) == size_t(-1) && errno == E2BIG)
    out.Grow();
  result.append(out.Data(), qsizetype(out.Used()));
  return true;
}

// One code page, ready to convert on the thread that built it. A code page in
// which every byte stands for one UTF-16 unit works from lookup tables; any
// other keeps its iconv decoder and encoder.
class Converter {
 public:
  explicit Converter(const QByteArray& iconvName)
      : FDecoder(kUtf16, iconvName.constData()), FEncoder(iconvName.constData(), kUtf16)
  {
    // Both directions must open, even if only one is going to be used.
    if (!FDecoder.Valid() || !FEncoder.Valid())
      throw EOSError(
          QStringLiteral("The code page \"%1\" is not supported").arg(QString::fromLatin1(iconvName)));
    BuildTables();
  }

  QString Decode(const QByteArray& bytes) const
  {
    // Multi-byte and stateful encodings need iconv, as their bytes have no meaning one by one.
    if (!FSingleByte) return IconvDecode(FDecoder, bytes.constData(), size_t(bytes.size()));
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (char byte : bytes)
      *out++ = FDecodeTable[uchar(byte)];
    return result;
  }

  // Sets usedDefaultChar when a "?" is substituted but never clears it; TextToEncoding does that
  // beforehand.
  QByteArray Encode(QStringView text, bool* usedDefaultChar) const
  {
    QByteArray result;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const size_t count = size_t(text.size());
    if (!FSingleByte) {
      IconvEncode(FEncoder, units, count, result, usedDefaultChar, false);
      return result;
    }
    result.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
      const char16_t unit = units[i];
      const auto& page = FEncodePages[unit >> 8];
      // A missing page or a -1 entry means that no single byte stands for this unit.
      if (page && (*page)[unit & 0xFF] >= 0) {
        result.append(char((*page)[unit & 0xFF]));
        continue;
      }
      // Not a single byte: iconv may still write it as a sequence (a base
      // letter and a combining mark in CP1258).
      const size_t length = i + 1 < count && IsHighSurrogate(unit) && IsLowSurrogate(units[i + 1]) ? 2 : 1;
      // Strict mode keeps iconv from writing its own "?", so the substitution and the flag are
      // handled here.
      if (!IconvEncode(FEncoder, units + i, length, result, nullptr, true)) {
        result.append(kDefaultChar);
        if (usedDefaultChar) *usedDefaultChar = true;
      }
      // The loop adds one itself, so only the second half of a surrogate pair is skipped here.
      i += length - 1;
    }
    return result;
  }

 private:
  // Decodes each of the 256 bytes alone to find out whether tables can replace iconv. One byte
  // that needs a successor, or that gives no unit or several, rules the tables out.
  void BuildTables()
  {
    FSingleByte = true;
    std::array<bool, 256> defined{};
    for (int byte = 0; byte < 256 && FSingleByte; ++byte) {
      const char input = char(byte);
      // Each byte is tried from the initial state, so a shift or a held-back character from the
      // one before cannot distort it.
      FDecoder.Reset();
      char* in = const_cast<char*>(&input);
      size_t inLeft = 1;
      char16_t units[8];
      char* out = reinterpret_cast<char*>(units);
      size_t outLeft = sizeof(units);
      const size_t rc = iconv(FDecoder.Handle(), &in, &inLeft, &out, &outLeft);
      // A byte the code page does not define stands for the unit of the same number, 0x81 for
      // U+0081, so that it survives decoding and encoding again.
      if (rc == size_t(-1) && errno == EILSEQ) {
        FDecodeTable[byte] = char16_t(byte);
        continue;
      }
      // Fails on a lead byte, which iconv reports as incomplete input. The second call flushes a
      // held-back character so that it is counted below.
      if (rc == size_t(-1) || iconv(FDecoder.Handle(), nullptr, nullptr, &out, &outLeft) == size_t(-1)) {
        FSingleByte = false;
        break;
      }
      const size_t produced = (sizeof(units) - outLeft) / 2;
      if (produced != 1) {
        FSingleByte = false;
        break;
      }
      FDecodeTable[byte] = units[0];
      defined[byte] = true;
    }
    if (!FSingleByte) return;
    // Defined bytes first, so that they win over the stand-ins of undefined ones.
    for (bool definedPass : {true, false}) {
      for (int byte = 0; byte < 256; ++byte) {
        if (defined[byte] != definedPass) continue;
        const char16_t unit = FDecodeTable[byte];
        auto& page = FEncodePages[unit >> 8];
        if (!page) {
          page = std::make_unique<std::array<int16_t, 256>>();
          page->fill(-1);
        }
        // The first byte to claim a unit keeps it, so among defined bytes with the same meaning
        // the lowest one is written.
        if ((*page)[unit & 0xFF] < 0) (*page)[unit & 0xFF] = int16_t(byte);
      }
    }
  }

  IconvDescriptor FDecoder;
  IconvDescriptor FEncoder;
  bool FSingleByte = false;
  std::array<char16_t, 256> FDecodeTable{};
  // Indexed by the high byte, then the low byte: U+20AC is entry 0xAC of page 0x20. Pages exist
  // only where some byte maps; int16_t holds 0 to 255 as well as -1.
  std::array<std::unique_ptr<std::array<int16_t, 256>>, 256> FEncodePages;
};

// Converters of this thread by iconv name.
class ConverterCache {
 public:
  // The reference stays valid as long as the thread's cache, because entries are never removed and
  // each converter has its own allocation.
  const Converter& Get(const QByteArray& iconvName)
  {
    // Repeated conversions with the same encoding skip the map search.
    if (FLast && FLastName == iconvName) return *FLast;
    auto it = FConverters.find(iconvName);
    if (it == FConverters.end())
      it = FConverters.emplace(iconvName, std::make_unique<Converter>(iconvName)).first;
    FLastName = iconvName;
    FLast = it->second.get();
    return *FLast;
  }

 private:
  std::map<QByteArray, std::unique_ptr<Converter>> FConverters;
  QByteArray FLastName;
  const Converter* FLast = nullptr;
};

ConverterCache& ThreadConverters()
{
  // One cache per thread, because an iconv descriptor carries conversion state and must not be
  // used by two threads at once.
  thread_local ConverterCache cache;
  return cache;
}

struct Settings {
  std::mutex Lock;
  // The name, the number and AnsiIsUtf8 describe the same code page and have to change together;
  // the defaults agree on UTF-8.
  QByteArray AnsiName = "UTF-8";
  int AnsiNumber = CP_UTF8;
  std::atomic<bool> AnsiIsUtf8{true};  // read without the lock
  std::atomic<int> Oem{437};
};

Settings& GlobalSettings()
{
  // Created on first use, so it is ready even for calls made while other static objects are being
  // initialized.
  static Settings settings;
  return settings;
}

thread_local int tThreadLocale = LOCALE_USER_DEFAULT;

bool CanOpen(const QByteArray& iconvName)
{
  return IconvDescriptor(kUtf16, iconvName.constData()).Valid() &&
         IconvDescriptor(iconvName.constData(), kUtf16).Valid();
}

QString SymbolToText(const QByteArray& bytes)
{
  QString result(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  for (char byte : bytes) {
    // Control bytes keep their value, the others move to the private use area: 0x41 becomes
    // U+F041.
    const uchar b = uchar(byte);
    *out++ = b < 0x20 ? char16_t(b) : char16_t(0xF000 + b);
  }
  return result;
}

QByteArray TextToSymbol(const QString& text, bool* usedDefaultChar)
{
  QByteArray result;
  result.reserve(text.size());
  for (QChar c : text) {
    const char16_t unit = c.unicode();
    // Takes plain units as well as private use ones, so U+0041 and U+F041 both give the byte 0x41.
    if (unit <= 0xFF || (unit >= 0xF000 && unit <= 0xF0FF)) {
      result.append(char(unit & 0xFF));
    } else {
      result.append(kDefaultChar);
      if (usedDefaultChar) *usedDefaultChar = true;
    }
  }
  return result;
}

}  // namespace

QString AnsiCodePageName()
{
  Settings& settings = GlobalSettings();
  std::lock_guard guard(settings.Lock);
  return QString::fromLatin1(settings.AnsiName);
}

void SetAnsiCodePageName(const QString& iconvName)
{
  const QByteArray name = iconvName.trimmed().toLatin1();
  // Checked before the lock is taken, so a rejected name leaves the current setting untouched.
  if (name.isEmpty() || !CanOpen(name))
    throw EOSError(QStringLiteral("The code page \"%1\" is not supported").arg(iconvName));
  Settings& settings = GlobalSettings();
  std::lock_guard guard(settings.Lock);
  settings.AnsiName = name;
  settings.AnsiNumber = NumberOfName(name);
  settings.AnsiIsUtf8 = IsUtf8Name(name);
}

int CodePageOfName(const QString& name)
{
  const QByteArray text = name.trimmed().toLatin1();
  bool digits = false;
  const int number = text.toInt(&digits);
  // A text that is a number is taken as the code page without asking whether it is supported; zero
  // and negative numbers give CP_ACP.
  if (digits) return number > 0 ? number : CP_ACP;
  return NumberOfName(text);
}

int AnsiCodePage()
{
  Settings& settings = GlobalSettings();
  std::lock_guard guard(settings.Lock);
  return settings.AnsiNumber;
}

int OemCodePage()
{
  return GlobalSettings().Oem.load();
}

void SetOemCodePage(int codePage)
{
  // Only a concrete code page may be stored. CP_OEMCP, for one, would make CodePageIconvName look
  // itself up without end.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP ||
      !IsCodePageSupported(codePage))
    throw EOSError(QStringLiteral("The code page %1 is not supported").arg(codePage));
  GlobalSettings().Oem.store(codePage);
}

int ThreadLocale()
{
  return tThreadLocale;
}

void SetThreadLocale(int localeId)
{
  tThreadLocale = localeId;
}

int LocaleCodePage(int localeId)
{
  for (const auto& entry : kLocaleCodePages)
    if (entry.localeId == localeId) return entry.codePage;
  // An unlisted locale falls back to the ANSI setting, whereas CharsetToCodePage throws for an
  // unknown charset.
  return CP_ACP;
}

int CharsetToCodePage(int charset)
{
  if (charset == OEM_CHARSET) return OemCodePage();
  for (const auto& entry : kCharsetCodePages)
    if (entry.charset == charset) return entry.codePage;
  throw EOSError(QStringLiteral("Unknown character set %1").arg(charset));
}

QByteArray CodePageIconvName(int codePage)
{
  // The symbolic numbers are resolved first and may take several steps: CP_THREAD_ACP with locale
  // 1049 leads to 1251 and so to "CP1251".
  switch (codePage) {
    case CP_ACP: {
      Settings& settings = GlobalSettings();
      std::lock_guard guard(settings.Lock);
      return settings.AnsiName;
    }
    case CP_OEMCP:
      return CodePageIconvName(OemCodePage());
    case CP_MACCP:
      return CodePageIconvName(10000);
    case CP_THREAD_ACP:
      return CodePageIconvName(LocaleCodePage(ThreadLocale()));
    default:
      break;
  }
  for (const auto& entry : kCodePageNames)
    if (entry.codePage == codePage) return entry.name;
  // A number outside the table is still tried as "CP" plus its digits, and accepted only if iconv
  // opens it both ways.
  if (codePage > 0 && codePage != CP_SYMBOL) {
    const QByteArray name = "CP" + QByteArray::number(codePage);
    if (CanOpen(name)) return name;
  }
  throw EOSError(QStringLiteral("The code page %1 is not supported").arg(codePage));
}

bool IsCodePageSupported(int codePage)
{
  // Answered here because CodePageIconvName throws for the symbol code page.
  if (codePage == CP_SYMBOL) return true;
  try {
    return CanOpen(CodePageIconvName(codePage));
  } catch (const EOSError&) {
    return false;
  }
}

QString EncodingToText(const QByteArray& bytes, const QByteArray& iconvName)
{
  if (bytes.isEmpty()) return QString();
  if (IsUtf8Name(iconvName)) return QString::fromUtf8(bytes);
  return ThreadConverters().Get(iconvName).Decode(bytes);
}

QByteArray TextToEncoding(const QString& text, const QByteArray& iconvName, bool* usedDefaultChar)
{
  // Cleared before the early returns, so the caller gets a definite answer for empty text too.
  if (usedDefaultChar) *usedDefaultChar = false;
  if (text.isEmpty()) return QByteArray();
  // Text with a lone surrogate goes through iconv instead, since toUtf8 would replace it without
  // setting usedDefaultChar.
  if (IsUtf8Name(iconvName) && QStringView(text).isValidUtf16()) return text.toUtf8();
  return ThreadConverters().Get(iconvName).Encode(text, usedDefaultChar);
}

bool IsValidUtf8(const QByteArray& bytes)
{
  // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // decode only returns a deferred conversion; building the QString runs it, so this must come
  // before hasError.
  const QString text = decoder.decode(bytes);
  return !decoder.hasError();
}

QString Utf8OrAnsiToText(const QByteArray& bytes)
{
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
  const QByteArray ansi = CodePageIconvName(CP_ACP);
  // If the ANSI code page is UTF-8 itself, the bytes have just failed as that, so CP1252 is used:
  // a lone 0xE9 then reads as U+00E9.
  return EncodingToText(bytes, IsUtf8Name(ansi) ? QByteArray("CP1252") : ansi);
}

QString AnsiToText(const char* text)
{
  if (!text || !*text) return QString();
  // The atomic flag spares the common UTF-8 case the lock and a copy of the bytes.
  if (GlobalSettings().AnsiIsUtf8) return QString::fromUtf8(text, qsizetype(std::strlen(text)));
  return CodePageToText(QByteArray(text), CP_ACP);
}

QString AnsiToTextChecked(QByteArrayView bytes, bool& Valid)
{
  Valid = true;
  if (bytes.isEmpty()) return QString();
  if (GlobalSettings().AnsiIsUtf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) return text;
  } else {
    QString text = EncodingToText(bytes.toByteArray(), CodePageIconvName(CP_ACP));
    // IconvDecode marks a bad sequence only by U+FFFD in its result, so the text is searched for
    // it.
    if (!text.contains(QChar::ReplacementCharacter)) return text;
  }
  // The caller still gets readable text, decoded as CP1252, and learns from Valid that the ANSI
  // code page did not fit.
  Valid = false;
  return EncodingToText(bytes.toByteArray(), QByteArray("CP1252"));
}

QString CodePageToText(const QByteArray& bytes, int codePage)
{
  // Has to be caught before the name lookup, which throws for CP_SYMBOL.
  if (codePage == CP_SYMBOL) return SymbolToText(bytes);
  return EncodingToText(bytes, CodePageIconvName(codePage));
}

QByteArray TextToCodePage(const QString& text, int codePage, bool* usedDefaultChar)
{
  if (codePage == CP_SYMBOL) {
    // TextToSymbol only ever sets the flag, so it is cleared here.
    if (usedDefaultChar) *usedDefaultChar = false;
    return TextToSymbol(text, usedDefaultChar);
  }
  return TextToEncoding(text, CodePageIconvName(codePage), usedDefaultChar);
}

}  // namespace velmora
