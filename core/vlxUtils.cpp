/*
 * Holds the helpers the object model shares: rectangle overlap, hexadecimal and number text, page
 * ranges, bracketed expressions, component lookup, stored collections, message boxes and bitmap
 * drawing. The functions stand mostly alone, but some meet in a common core: both hexadecimal
 * readers use one decoder with a strict switch, and vlxDrawGraphic chooses among the stretch and
 * mask routines. The one state kept between calls is the lookup for global component names, which
 * starts empty and has to be installed before a dotted name can be found.
 */
#include "core/vlxUtils.h"

#include <dlfcn.h>

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/vlxChecksum.h"
#include "core/vlxClass.h"
#include "core/vlxHex.h"
#include "core/vlxImageList.h"
#include "core/vlxResources.h"
#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

TvlxRect vlxMakeRect(Extended Left, Extended Top, Extended Right, Extended Bottom)
{
  return {Left, Top, Right, Bottom};
}

TvlxPoint vlxMakePoint(Extended X, Extended Y)
{
  return {X, Y};
}

// ---- rectangles ------------------------------------------------------------

TvlxRectArea::TvlxRectArea(Extended Left, Extended Top, Extended Right, Extended Bottom)
    : X(Left), Y(Top), X1(Right), Y1(Bottom)
{
}

// Uses absolute positions, so components on different parents can be compared.
TvlxRectArea::TvlxRectArea(const TvlxComponent& c)
    : TvlxRectArea(c.AbsLeft(), c.AbsTop(), c.AbsLeft() + c.Width(), c.AbsTop() + c.Height())
{
}

// The margin of 0.0001 keeps touching edges from counting as overlap: for 0 to 10 against 10 to 20
// the test 10 < 9.9999 fails. Rounding noise smaller than the margin is ignored the same way.
bool TvlxRectArea::InterceptsX(const TvlxRectArea& a) const
{
  return a.X < X1 - 0.0001 && a.X1 > X + 0.0001;
}

bool TvlxRectArea::InterceptsY(const TvlxRectArea& a) const
{
  return a.Y < Y1 - 0.0001 && a.Y1 > Y + 0.0001;
}

// Only the horizontal extent is filled and the vertical edges are 0: 0 to 10 with 6 to 15 gives 6
// to 10. The caller owns the result, which is nullptr without an overlap. InterceptY is the
// vertical counterpart.
std::unique_ptr<TvlxRectArea> TvlxRectArea::InterceptX(const TvlxRectArea& a) const
{
  if (!InterceptsX(a)) return nullptr;
  return std::make_unique<TvlxRectArea>(Max(X, a.X), 0, Min(X1, a.X1), 0);
}

std::unique_ptr<TvlxRectArea> TvlxRectArea::InterceptY(const TvlxRectArea& a) const
{
  if (!InterceptsY(a)) return nullptr;
  return std::make_unique<TvlxRectArea>(0, Max(Y, a.Y), 0, Min(Y1, a.Y1));
}

// ---- streams and text --------------------------------------------------------

std::uint32_t vlxCRC32OfStream(TStream& Stream)
{
  // The checksum covers the stream from its start wherever the position stands, and the position
  // is put back afterwards.
  const int64_t saved = Stream.Position();
  Stream.SetPosition(0);
  std::uint32_t crc = 0;
  char buffer[65536];
  for (;;) {
    const int64_t got = Stream.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    // The running value is passed back in, so the blocks chain into one checksum however many
    // bytes each read returns.
    crc = vlxCRC32(buffer, std::size_t(got), crc);
  }
  Stream.SetPosition(saved);
  return crc;
}

// Grows Out once and writes the digits in place, high half first, so the byte 63 becomes "3F".
// Text already in Out is kept.
void vlxAppendHex(QString& Out, const char* Data, qsizetype Size)
{
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  const qsizetype start = Out.size();
  Out.resize(start + 2 * Size);
  // The pointer is taken after the resize, which may move the text to another buffer.
  char16_t* out = reinterpret_cast<char16_t*>(Out.data()) + start;
  for (qsizetype i = 0; i < Size; ++i) {
    // As a signed char, a byte above 127 would give a negative index into the digits.
    const auto byte = static_cast<unsigned char>(Data[i]);
    *out++ = digits[byte >> 4];
    *out++ = digits[byte & 15];
  }
}

QString vlxStreamToHex(TMemoryStream& Stream)
{
  QString hex;
  vlxAppendHex(hex, Stream.Memory(), qsizetype(Stream.Size()));
  return hex;
}

namespace {

// Decodes the pairs of hexadecimal digits of Text into Out (Text.size() / 2
// bytes). A pair that is not hexadecimal ends the decoding with false when
// Strict, else it gives a zero byte.
bool vlxDecodeHex(QStringView Text, char* Out, bool Strict)
{
  // An odd last digit is ignored here; vlxHexToMemory refuses such text beforehand.
  const qsizetype count = Text.size() / 2;
  const char16_t* in = Text.utf16();
  for (qsizetype i = 0; i < count; ++i) {
    const int hi = HexDigitValue(in[2 * i]);
    const int lo = HexDigitValue(in[2 * i + 1]);
    // A negative value marks a character that is no digit, and its sign bit survives the OR, so
    // one test covers both halves.
    if ((hi | lo) < 0) {
      if (Strict) return false;
      Out[i] = 0;
      continue;
    }
    Out[i] = char(hi << 4 | lo);
  }
  return true;
}

}  // namespace

// The lenient reading: "4G41" gives the bytes 0 and 65. The stream is overwritten from its start
// without being cleared first, and the position is left behind the written bytes.
void vlxHexToStream(const QString& Text, TStream& Stream)
{
  QByteArray bytes(Text.size() / 2, '\0');
  vlxDecodeHex(Text, bytes.data(), false);
  Stream.SetPosition(0);
  Stream.WriteBytes(bytes);
}

// The strict reading: an odd length or one bad pair gives false and an empty stream, never a
// partial one. Empty text succeeds with an empty stream. On success the stream stands at its
// start, ready to be read.
bool vlxHexToMemory(QStringView Text, TMemoryStream& Stream)
{
  Stream.Clear();
  if (Text.size() % 2 != 0) return false;
  Stream.SetSize(Text.size() / 2);
  if (!vlxDecodeHex(Text, Stream.Memory(), true)) {
    Stream.Clear();
    return false;
  }
  Stream.SetPosition(0);
  return true;
}

// Empty parts in the middle are kept, but a separator at the end adds none: "a;;b" gives "a", ""
// and "b", while "a;" gives just "a". Empty text gives an empty list.
void vlxSplitToStrings(const QString& Text, TStrings& List, QChar Separator)
{
  List.BeginUpdate();
  List.Clear();
  qsizetype start = 0;
  while (start < Text.size()) {
    qsizetype end = Text.indexOf(Separator, start);
    if (end < 0) end = Text.size();
    List.Add(Text.mid(start, end - start));
    start = end + 1;
  }
  List.EndUpdate();
}

QString vlxReplaceChar(const QString& Text, QChar From, QChar To)
{
  QString result = Text;
  result.replace(From, To);
  return result;
}

QString vlxSlashToBackslash(const QString& Text)
{
  return vlxReplaceChar(Text, u'/', u'\\');
}

// ---- numbers -------------------------------------------------------------------

namespace {

// The plain decimals of positions and sizes ("-12", "70.5", "3,25", blanks
// anywhere) read without building a text: false for any other text, which
// the general reading takes. Both readings round the same decimal number to
// the nearest double.
bool vlxParsePlainDecimal(const QString& Text, Extended& Value)
{
  char digits[32];
  int n = 0;
  int before = 0;  // digits before the point
  int after = 0;   // ... and after it
  bool point = false;
  for (const QChar c : Text) {
    const char16_t u = c.unicode();
    if (u == u' ') continue;
    // Text too long for the buffer goes to the general reading instead of being cut.
    if (n == int(sizeof digits)) return false;
    if (u >= u'0' && u <= u'9') {
      ++(point ? after : before);
      digits[n++] = char(u);
    } else if (u == u'-' && n == 0) {
      // A minus counts only as the first character kept, blanks aside.
      digits[n++] = '-';
    } else if ((u == u'.' || u == u',') && !point && before > 0) {
      // Comma and point both become the point that from_chars expects, so "3,25" is read as 3.25.
      // A second separator, or one without a digit before it, as in ".5", is left to the general
      // reading.
      point = true;
      digits[n++] = '.';
    } else {
      return false;
    }
  }
  if (before == 0 || (point && after == 0)) return false;
  const std::from_chars_result read = std::from_chars(digits, digits + n, Value);
  // The number must use up the whole buffer, otherwise the general reading decides.
  return read.ec == std::errc() && read.ptr == digits + n;
}

}  // namespace

Extended vlxParseFloat(const QString& Text)
{
  if (Extended value = 0; vlxParsePlainDecimal(Text, value)) return value;
  // StrToFloat knows only the current decimal separator, so comma and point are both turned into
  // it. Neither is therefore read as a thousands separator.
  const QChar separator = FormatSettings().DecimalSeparator;
  QString text;
  text.reserve(Text.size());
  for (QChar c : Text) {
    if (c == u' ') continue;
    text.append(c == u',' || c == u'.' ? separator : c);
  }
  return StrToFloat(text);
}

bool vlxIsFloatText(const QString& Text)
{
  // Uses the real reader, so it accepts exactly what vlxParseFloat accepts. Exceptions other than
  // EConvertError pass through.
  try {
    vlxParseFloat(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The clamp keeps the cast within
// int, so 3000000000 gives 1000000000.
int vlxRound(Extended Value)
{
  constexpr qint64 limit = 1'000'000'000;
  return int(std::clamp(RoundHalfEven(Value), -limit, limit));
}

QString vlxFloatToShortStr(Extended Value)
{
  // Whole numbers are written without decimals, others with two: 12 stays "12", while 12.5 becomes
  // "12.50" where the point is the separator. The finite test is needed because an infinity equals
  // its own truncation.
  if (std::isfinite(Value) && std::trunc(Value) == Value) return FloatToStr(Value);
  return Format(QStringLiteral("%2.2f"), {Value});
}

QString vlxFloatToFixed(Extended Value, int Decimals, QChar DecimalSeparator)
{
  // QString::number writes a point in any locale, so replacing that one character is enough.
  QString text = QString::number(Value, 'f', qBound(0, Decimals, 18));
  text.replace(u'.', DecimalSeparator);
  return text;
}

// Expands "1,3-5,8-" with LastPage 10 to 1, 3, 4, 5, 8, 9, 10. Bad text raises EConvertError, and
// the pages added before that point stay in List. Blanks are ignored, and text of blanks alone
// gives an empty list.
void vlxExpandPageRanges(const QString& Text, TStrings& List, int LastPage)
{
  List.BeginUpdate();
  List.Clear();
  QString text = Text;
  text.remove(u' ');
  if (text.isEmpty()) {
    List.EndUpdate();
    return;
  }
  if (text.endsWith(u'-')) text += QString::number(LastPage);
  // A number is handled only when the separator after it arrives, so the added comma flushes the
  // last one.
  text += u',';

  const auto badText = [&Text]() {
    return EConvertError(QStringLiteral("'%1' is not a valid page range").arg(Text));
  };
  qint64 count = 0;
  const auto add = [&](qint64 page) {
    // Counted before each page is added, so a huge range such as "1-2000000000" stops at the limit
    // instead of filling memory.
    if (++count > vlxMaxExpandedPages) throw badText();
    List.Add(QString::number(page));
  };
  QString number;
  bool inRange = false;
  qint64 rangeStart = 0;
  try {
    for (QChar c : text) {
      if (c.unicode() >= '0' && c.unicode() <= '9') {
        number += c;
        continue;
      }
      if (c != u',' && c != u'-') throw badText();
      // With no digits collected, as in "1,,2" or "-3", StrToInt raises and so rejects the text.
      const qint64 value = StrToInt(number);
      number.clear();
      if (c == u'-') {
        // A second minus within one range, as in "1-2-3", is an error.
        if (inRange) throw badText();
        inRange = true;
        rangeStart = value;
      } else if (inRange) {
        inRange = false;
        // A reversed range such as "5-3" adds no page.
        for (qint64 page = rangeStart; page <= value; ++page)
          add(page);
      } else {
        add(value);
      }
    }
  } catch (...) {
    // Balances BeginUpdate on the error path too; otherwise the list would stay locked for
    // updates.
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

QString vlxColorToHexRGB(TColor Color)
{
  // ColorToRGB resolves system colours first. The lowest byte of a TColor is red, so it is written
  // first: clRed, 255, gives "#ff0000".
  const quint32 rgb = quint32(ColorToRGB(Color));
  return QStringLiteral("#%1%2%3")
      .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(rgb >> 8 & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(rgb >> 16 & 0xFF, 2, 16, QLatin1Char('0'));
}

// ---- bracketed expressions ---------------------------------------------------

QString vlxExtractBracketed(const QString& Text, const QString& OpenBracket, const QString& CloseBracket,
                            int& Start, int& End)
{
  // Start and End are positions counted from 1. When no pair is found the result is empty, Start
  // is unchanged and End equals Start. With Text "a[b[c]]" and Start 2 the result is "b[c]" and
  // End becomes 7.
  End = Start;
  if (OpenBracket.isEmpty() || CloseBracket.isEmpty() || Start < 1 ||
      QStringView(Text).mid(Start - 1).startsWith(OpenBracket) == false)
    return QString();
  int depth = 0;
  bool inDouble = false;
  bool inSingle = false;
  int opening = Start;
  // A bracket is compared whole only where its first character stands.
  const QChar open = OpenBracket.front(), close = CloseBracket.front();
  for (int i = Start; i <= Text.size(); ++i) {
    const QChar c = Text[i - 1];
    // Brackets inside quotes are plain text, so the "]" within "[x = ']']" does not close the
    // expression.
    if (!inDouble && !inSingle && (c == open || c == close)) {
      const QStringView rest = QStringView(Text).mid(i - 1);
      if (c == open && rest.startsWith(OpenBracket)) {
        if (depth == 0) opening = i;
        ++depth;
      } else if (c == close && rest.startsWith(CloseBracket)) {
        --depth;
      }
    }
    // A quote of one kind inside the other is an ordinary character.
    if (c == u'"' && !inSingle)
      inDouble = !inDouble;
    else if (c == u'\'' && !inDouble)
      inSingle = !inSingle;
    if (depth == 0) {
      Start = opening;
      // End is the last character of the closing bracket: in "<%x%>" that bracket begins at 4, so
      // End is 5.
      End = i + int(CloseBracket.size()) - 1;
      const int from = opening + int(OpenBracket.size());
      return Text.mid(from - 1, i - from);
    }
  }
  // Not closed: no bracket pair.
  return QString();
}

// ---- components ------------------------------------------------------------------

namespace {

TvlxFindGlobalComponent& globalLookup()
{
  // Built on first use, so it exists whenever it is needed, whatever the order of static
  // initialisation.
  static TvlxFindGlobalComponent lookup;
  return lookup;
}

// Asks by class name, so the form and report classes need not be known here. A null component is
// of no kind.
bool isKindOf(const TComponent* Component, QStringView ClassName)
{
  return Component && Component->ClassType()->InheritsFrom(ClassName);
}

bool isReport(const TComponent* Component)
{
  return isKindOf(Component, u"TvlxReport");
}

bool isFormOrDataModule(const TComponent* Component)
{
  return isKindOf(Component, u"TCustomForm") || isKindOf(Component, u"TDataModule");
}

bool isFrame(const TComponent* Component)
{
  return isKindOf(Component, u"TCustomFrame");
}

// Resolves up to three levels: "Form1.Frame1.Edit1" asks the global lookup for Form1, then Form1
// for Frame1, then Frame1 for Edit1. A dotted name never consults Owner.
TComponent* locate(TComponent* Owner, const QString& Name)
{
  const qsizetype point = Name.indexOf(u'.');
  if (point >= 0) {
    const TvlxFindGlobalComponent& lookup = globalLookup();
    // Calling an empty std::function would throw, so without an installed lookup a dotted name is
    // simply not found.
    TComponent* global = lookup ? lookup(Name.left(point)) : nullptr;
    if (!global) return nullptr;
    const QString rest = Name.mid(point + 1).left(255);
    const qsizetype framePoint = rest.indexOf(u'.');
    if (framePoint < 0) return global->FindComponent(rest);
    TComponent* frame = global->FindComponent(rest.left(framePoint));
    return frame ? frame->FindComponent(rest.mid(framePoint + 1)) : nullptr;
  }
  if (!Owner) throw EInvalidOperation(QStringLiteral("no owner"));
  TComponent* found = Owner->FindComponent(Name);
  // Components next to a report, on the form that owns it, can be named without a prefix.
  if (!found && isReport(Owner) && Owner->Owner()) found = Owner->Owner()->FindComponent(Name);
  return found;
}

}  // namespace

// Hands back the former lookup, so a caller can restore it later.
TvlxFindGlobalComponent vlxSetFindGlobalComponent(TvlxFindGlobalComponent Lookup)
{
  TvlxFindGlobalComponent previous = std::move(globalLookup());
  globalLookup() = std::move(Lookup);
  return previous;
}

TComponent* vlxLocateComponent(TComponent* Owner, const QString& Name)
{
  // A name that is not found gives nullptr; only an exception during the search, such as a missing
  // owner, becomes "Missing" plus the name.
  try {
    return locate(Owner, Name);
  } catch (const Exception&) {
    throw EClassNotFound(QStringLiteral("Missing ") + Name);
  }
}

// Builds the text that locate can resolve again: a bare name for what it finds through Owner or a
// report's owner, and dotted names for forms, data modules and frames. A component owned by
// anything else gives empty text.
QString vlxComponentFullName(TComponent* Owner, TComponent* Component)
{
  if (!Component) return QString();
  TComponent* owner = Component->Owner();
  if (!owner || owner == Owner || (isReport(Owner) && owner == Owner->Owner())) return Component->Name();
  if (isFormOrDataModule(owner)) return owner->Name() + u'.' + Component->Name();
  if (isFrame(owner)) {
    if (owner->Owner()) return owner->Owner()->Name() + u'.' + owner->Name() + u'.' + Component->Name();
    return owner->Name() + u'.' + Component->Name();
  }
  return QString();
}

// ---- stored collection blocks -----------------------------------------------------

void vlxWriteCollectionXML(TCollection& Collection, TWriter& Writer, const TvlxObjToXML& ObjToXML)
{
  // Without a converter the native collection block is written; vlxReadCollectionXML tells the two
  // layouts apart by their first value.
  if (!ObjToXML) {
    Writer.WriteCollection(&Collection);
    return;
  }
  Writer.WriteListBegin();
  for (int i = 0; i < Collection.Count(); ++i) {
    // Each item is a list of its own holding one string, the nesting the reader's two loops
    // expect.
    Writer.WriteListBegin();
    Writer.WriteString(ObjToXML(Collection.Items(i)));
    Writer.WriteListEnd();
  }
  Writer.WriteListEnd();
}

namespace {

// Native blocks keep characters above 127 as code 1 followed by the code
// less 128.
QString decodeHighCharacters(const QString& Text)
{
  if (!Text.contains(QChar(1))) return Text;
  QString result;
  result.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // Code 1 followed by "i" (105) gives character 233. A code 1 at the very end has no partner
    // and is kept as it is.
    if (Text[i] == QChar(1) && i + 1 < Text.size()) {
      result += QChar(char16_t(Text[++i].unicode() + 128));
      continue;
    }
    result += Text[i];
  }
  return result;
}

// Covers writable string properties and variants that hold a string; it does not descend into
// nested objects.
void decodeItemStrings(TPersistent* Item)
{
  const TPropList& props = GetPropList(Item);
  for (int i = 0; i < props.Count(); ++i) {
    const TPropInfo* prop = props[i];
    if (!prop->IsWritable()) continue;
    if (prop->PropType()->IsString()) {
      SetStrProp(Item, prop, decodeHighCharacters(GetStrProp(Item, prop)));
    } else if (prop->Kind() == tkVariant) {
      const Variant value = GetVariantProp(Item, prop);
      if (value.IsString()) SetVariantProp(Item, prop, Variant(decodeHighCharacters(value.AsString())));
    }
  }
}

}  // namespace

void vlxReadCollectionXML(TCollection& Collection, TReader& Reader, const TvlxXMLToObj& XMLToObj)
{
  if (Reader.NextValue() == vaCollection) {
    Reader.ReadCollection(&Collection);
    // The characters are decoded after the whole block has been read, since the native reader
    // stores them as they stand.
    for (int i = 0; i < Collection.Count(); ++i)
      decodeItemStrings(Collection.Items(i));
    return;
  }
  Reader.ReadListBegin();
  Collection.BeginUpdate();
  try {
    Collection.Clear();
    while (!Reader.EndOfList()) {
      Reader.ReadListBegin();
      // The item is added first because the converter fills an existing object. If it raises, the
      // items read so far remain in the collection.
      TCollectionItem* item = Collection.Add();
      while (!Reader.EndOfList())
        XMLToObj(Reader.ReadString(), item);
      Reader.ReadListEnd();
    }
    Reader.ReadListEnd();
  } catch (...) {
    // Ends the update on failure as well, so that BeginUpdate stays paired.
    Collection.EndUpdate();
    throw;
  }
  Collection.EndUpdate();
}

// ---- messages and errors -------------------------------------------------------

void vlxHandleReportError(TvlxSilentMode Mode, const QString& Msg)
{
  switch (Mode) {
    case simMessageBoxes:
      vlxShowErrorBox(Msg);
      break;
    // The message is dropped and the caller continues as if it had been shown.
    case simSilent:
      break;
    case simReThrow:
      throw Exception(Msg);
  }
}

void vlxShowErrorBox(const QString& Text)
{
  GetUIServices().MessageBox(Text, vlxGlobalResources().Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
}

void vlxShowInfoBox(const QString& Text)
{
  GetUIServices().MessageBox(Text, vlxGlobalResources().Get(QStringLiteral("mbInfo")),
                             MB_OK | MB_ICONINFORMATION);
}

int vlxAskConfirm(const QString& Text, int Buttons)
{
  return GetUIServices().MessageBox(Text, vlxGlobalResources().Get(QStringLiteral("mbConfirm")),
                                    Buttons | MB_ICONQUESTION);
}

// ---- files and folders -----------------------------------------------------------

QString vlxSystemTempFolder()
{
  return GetTempPath();
}

QString vlxNewTempFileName()
{
  return CreateTempFile();
}

QString vlxNewTempFileIn(const QString& Folder)
{
  return CreateTempFile(Folder);
}

QString vlxModuleFileName()
{
  Dl_info info;
  // Looking up this function's own address yields the file that contains this code: the shared
  // library if it was linked into one, otherwise the program. dladdr returns 0 on failure, which
  // gives an empty name.
  if (::dladdr(reinterpret_cast<void*>(&vlxModuleFileName), &info) != 0 && info.dli_fname && *info.dli_fname)
    return ExpandFileName(QFile::decodeName(info.dli_fname));
  return QString();
}

QString vlxModuleFolder()
{
  return LibraryFolder();
}

// ---- bitmaps and pictures ------------------------------------------------------

namespace {

// The bitmap's pixels as a device-independent 32-bit image.
QImage deviceIndependent(const TBitmap& Bitmap)
{
  return Bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void vlxDrawBitmapTransparent(TCanvas& Canvas, int X, int Y, TBitmap* Bitmap)
{
  if (!Bitmap || Bitmap->Empty()) return;
  const QImage& image = Bitmap->Image();
  // The bottom left pixel names the transparent colour; every pixel of that colour is left out,
  // not only the background around the picture.
  const TColor key = QColorToColor(QColor(image.pixel(0, image.height() - 1)));
  const QImage masked = vlxMaskColor(image, key);
  Canvas.DrawImage(Bounds(X, Y, image.width(), image.height()), masked, masked.rect(), false);
}

void vlxStretchBitmap(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap)
{
  if (!Bitmap || Bitmap->Empty()) return;
  const QImage& image = Bitmap->Image();
  Canvas.DrawImage(Rect, image, image.rect(), true);
}

void vlxStretchBitmapForPrint(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap)
{
  if (!Bitmap || Bitmap->Empty()) return;
  const QImage image = deviceIndependent(*Bitmap);
  Canvas.DrawImage(Rect, image, image.rect(), true);
}

void vlxDrawMaskedBitmap(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap, bool UseDIB,
                         TColor TransparentColor)
{
  if (!Bitmap || Bitmap->Empty()) return;
  const QImage source = UseDIB ? deviceIndependent(*Bitmap) : Bitmap->Image();
  // Masked pixels keep the destination, every other pixel takes the source:
  // what the XOR, AND-mask, XOR sequence leaves on the device.
  const QImage masked = vlxMaskColor(source, TransparentColor);
  Canvas.DrawImage(Rect, masked, masked.rect(), !Bitmap->Monochrome());
}

void vlxDrawGraphic(TCanvas& Canvas, const TRect& Rect, TGraphic* Graphic, TColor TransparentColor,
                    bool Transparent, bool HighQuality, bool IsPrinting)
{
  // The canvas brush turns white even when there is nothing to draw.
  Canvas.Brush()->SetColor(clWhite);
  if (!Graphic || Graphic->Empty()) return;
  const bool isMetafile = Graphic->InheritsFrom(TMetafile::StaticClass());
  auto* bitmap = dynamic_cast<TBitmap*>(Graphic);
  // Only an opaque metafile drawn on the screen at normal quality skips this block. Everything
  // else is first painted on a work bitmap of the graphic's own size and then scaled to Rect.
  if (!isMetafile || IsPrinting || (Transparent && !bitmap) || HighQuality) {
    TBitmap work;
    work.SetPixelFormat(IsPrinting ? pf32bit : pf24bit);
    work.SetSize(Graphic->Width(), Graphic->Height());
    // Filling with the transparent colour first makes the places the graphic leaves bare match the
    // mask, so they drop out below. In an opaque drawing they show this colour instead.
    work.Canvas()->Brush()->SetColor(TransparentColor);
    work.Canvas()->FillRect(Bounds(0, 0, work.Width(), work.Height()));
    work.Canvas()->Draw(0, 0, Graphic);
    if (Transparent)
      vlxDrawMaskedBitmap(Canvas, Rect, &work, IsPrinting, TransparentColor);
    else if (IsPrinting)
      vlxStretchBitmapForPrint(Canvas, Rect, &work);
    else
      vlxStretchBitmap(Canvas, Rect, &work);
    return;
  }
  Graphic->SetTransparent(Transparent);
  if (bitmap && Transparent)
    vlxDrawMaskedBitmap(Canvas, Rect, bitmap, false, TransparentColor);
  else
    Canvas.StretchDraw(Rect, Graphic);
}

void vlxSliceImageStrip(TBitmap& Strip, int CellWidth, int CellHeight, TvlxImageList& MainList,
                        TvlxImageList* DisabledList)
{
  // A cell size of zero would keep the loop below from ever advancing.
  if (CellWidth <= 0 || CellHeight <= 0 || Strip.Empty()) return;
  const QImage strip = Strip.Image().convertToFormat(QImage::Format_RGB32);
  TBitmap cell;
  cell.SetPixelFormat(pf24bit);
  const auto take = [&](int x, int y, TvlxImageList& list) {
    QImage pixels(CellWidth, CellHeight, QImage::Format_RGB32);
    // A cell reaching past the strip is padded with white: with a strip 40 wide and cells of 16,
    // the third cell has 8 columns of picture and 8 of white.
    pixels.fill(Qt::white);
    for (int row = 0; row < CellHeight && y + row < strip.height(); ++row) {
      const auto* from = reinterpret_cast<const QRgb*>(strip.constScanLine(y + row));
      auto* to = reinterpret_cast<QRgb*>(pixels.scanLine(row));
      for (int col = 0; col < CellWidth && x + col < strip.width(); ++col)
        to[col] = from[x + col];
    }
    cell.SetImage(pixels);
    // Each cell brings its own mask colour, its bottom left pixel, so cells with different
    // backgrounds can share a strip.
    list.AddMasked(cell, QColorToColor(QColor(pixels.pixel(0, CellHeight - 1))));
  };
  int x = 0;
  int y = 0;
  while (y < strip.height()) {
    take(x, y, MainList);
    // With a second list the cells alternate between normal and disabled, so a row of 64 pixels
    // with cells of 16 gives two images to each list. Both lists grow together, which keeps the
    // pairs at matching places.
    if (DisabledList) {
      x += CellWidth;
      take(x, y, *DisabledList);
    }
    x += CellWidth;
    if (x >= strip.width()) {
      x = 0;
      y += CellHeight;
    }
  }
}

}  // namespace velmora
