/*
 * Writes a PDF document front to back to a caller's stream or to a file committed at the end.
 * Start opens the document, StartPage and FinishPage enclose the drawing of each page, and Finish
 * writes what depends on all the pages. Page content gathers in FContent while pictures go
 * straight to the output, so a picture's object comes before the page that uses it. Objects refer
 * to each other by number, and FXRef keeps the byte offset of each for the closing cross-reference
 * table. Output passes through FBuffer, and with a password the strings and streams of objects are
 * encrypted on the way.
 */
#include "export/pdf/vlxPDFWriter.h"

#include <zlib.h>

#include <QDateTime>
#include <QImage>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/vlxMD5.h"
#include "core/vlxUtils.h"
#include "export/pdf/vlxPDFFont.h"
#include "export/pdf/vlxPDFSecurity.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/graphics/FontFallback.h"
#include "platform/graphics/TextShaper.h"

namespace velmora {

namespace {

constexpr qsizetype kFlushSize = 1 << 18;
// Page content room kept from one page for the next.
constexpr qsizetype kKeptContentSize = 1 << 20;

QByteArray Num(std::int64_t v)
{
  return QByteArray::number(qlonglong(v));
}

QByteArray Ref(int n)
{
  return Num(n) + " 0 R";
}

}  // namespace

int vlxPDFPermissionValue(TvlxPDFEncBits Flags)
{
  // -64 has its six lowest bits clear and all higher ones set; each granted right adds its own
  // bit. Print and copy give -64 + 4 + 16 = -44.
  return -64 + (Flags.Contains(ePrint) ? 4 : 0) + (Flags.Contains(eModify) ? 8 : 0) +
         (Flags.Contains(eCopy) ? 16 : 0) + (Flags.Contains(eAnnot) ? 32 : 0);
}

QByteArray vlxPDFReal(double Value)
{
  QByteArray out;
  vlxPDFAppendReal(out, Value);
  return out;
}

// Writes the text backwards so that it ends just before End, without a terminator, and returns its
// start, or nullptr when the caller must use the general conversion. It needs at most 14
// characters: a sign, ten digits, the point and two decimals. 12.346 scales to 1234.6, rounds to
// 1235 and gives "12.35"; 12.345 sits on a tie and gives nullptr.
const char* vlxPDFRealText(double Value, char* End)
{
  // Page content writes millions of these. Values clear of a rounding tie
  // are formatted here; ties (and huge, negative-zero or odd values) take
  // the general conversion, which rounds the exact binary value, halves
  // away from zero. The margin covers the error of the scaling by 100.
  const double a = std::fabs(Value);
  // Written as a negation so that NaN, for which a < 1e9 is false, is turned away too.
  if (!(a < 1e9)) return nullptr;
  const double s = a * 100, f = std::floor(s), frac = s - f;
  if (!(std::fabs(frac - 0.5) > 1e-9 + s * 1e-15)) return nullptr;
  const long long n = (long long)f + (frac > 0.5 ? 1 : 0);
  // -0.001 would lose its sign here, so it goes to the general conversion.
  if (Value < 0 && n == 0) return nullptr;
  char* p = End;
  long long whole = n / 100;
  const int cents = int(n % 100);
  *--p = char('0' + cents % 10);
  *--p = char('0' + cents / 10);
  *--p = '.';
  // The body runs at least once, so 0.25 gets its leading zero.
  do {
    *--p = char('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (Value < 0) *--p = '-';
  return p;
}

void vlxPDFAppendReal(QByteArray& Out, double Value)
{
  char buffer[32];
  char* end = buffer + sizeof buffer;
  if (const char* p = vlxPDFRealText(Value, end))
    Out.append(p, end - p);
  else
    Out.append(QByteArray::number(Value, 'f', 2));
}

namespace {

// One deflate state per thread, reset for each stream: setting up and
// freeing zlib's window and tables for every page cost more than a page's
// compression. The output is that of compress2 at the same level.
class TDeflater {
 public:
  TDeflater() { FReady = deflateInit(&FStream, 1) == Z_OK; }
  ~TDeflater()
  {
    if (FReady) deflateEnd(&FStream);
  }
  // A copy would share the zlib state, and both destructors would free it.
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  QByteArray Deflate(const QByteArray& Data)
  {
    // zlib counts avail_in and avail_out in uInt. Half its range leaves room for deflateBound,
    // which can exceed the input size.
    if (!FReady || Data.size() > qsizetype(std::numeric_limits<uInt>::max() / 2)) return Compress(Data);
    int rc = deflateReset(&FStream);
    QByteArray out(qsizetype(deflateBound(&FStream, uLong(Data.size()))), Qt::Uninitialized);
    if (rc == Z_OK) {
      FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
      FStream.avail_in = uInt(Data.size());
      FStream.next_out = reinterpret_cast<Bytef*>(out.data());
      FStream.avail_out = uInt(out.size());
      // With all the input present and the room deflateBound asks for, one call finishes the
      // stream. Z_OK would mean it is not finished, so that becomes an error instead of a cut
      // stream.
      rc = deflate(&FStream, Z_FINISH);
      if (rc == Z_STREAM_END)
        rc = Z_OK;
      else if (rc == Z_OK)
        rc = Z_BUF_ERROR;
    }
    if (rc != Z_OK)
      throw EvlxPDFError(QStringLiteral("Compressing a PDF stream failed (zlib error %1)").arg(rc));
    out.truncate(qsizetype(FStream.total_out));
    return out;
  }

 private:
  // Streams beyond what one deflate call takes (or no state): zlib's own loop.
  static QByteArray Compress(const QByteArray& Data)
  {
    uLongf size = compressBound(uLong(Data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(Data.constData()), uLong(Data.size()), 1);
    if (rc != Z_OK)
      throw EvlxPDFError(QStringLiteral("Compressing a PDF stream failed (zlib error %1)").arg(rc));
    out.truncate(qsizetype(size));
    return out;
  }

  z_stream FStream{};
  bool FReady = false;
};

}  // namespace

QByteArray vlxPDFDeflate(const QByteArray& Data)
{
  thread_local TDeflater deflater;
  return deflater.Deflate(Data);
}

TvlxPDFWriter::TvlxPDFWriter() = default;

TvlxPDFWriter::~TvlxPDFWriter()
{
  Abort();
}

// FOptions, FFileID and FEmbeddedFonts keep their values, as Start sets them anew. FStream belongs
// to the caller and is only forgotten.
void TvlxPDFWriter::Reset()
{
  FStream = nullptr;
  FFile.reset();
  FBuffer.clear();
  FWritten = 0;
  FXRef.clear();
  FPagesRef.clear();
  FPageHeights.clear();
  FFonts.clear();
  FXObjects.clear();
  FXObjectBase = 0;
  FUsedXObjects.clear();
  FPictureObjects = 0;
  FAnnots.clear();
  FContent.clear();
  FPageAnnots.clear();
  FInPage = false;
  FOutlineRoot = 0;
  FSecurity.reset();
  FActive = false;
}

// Stream takes precedence over FileName and has to live until Finish returns. A document still in
// progress is aborted first.
void TvlxPDFWriter::Start(const TvlxPDFWriterOptions& Options, TStream* Stream, const QString& FileName)
{
  Abort();
  FOptions = Options;
  if (Stream)
    FStream = Stream;
  else
    FFile = std::make_unique<TAtomicFileWriter>(FileName);
  FActive = true;

  // The identifier: the MD5 of a new GUID in its registry form.
  const QByteArray guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
  // Kept as 32 hex digits for /ID. The security handler gets the same 16 bytes in binary, because
  // a reader derives the key from /ID.
  FFileID = vlxMD5HexOfString(guid).toLatin1();

  FEmbeddedFonts = FOptions.EmbeddedFonts;
  if (!FOptions.UserPassword.isEmpty() || !FOptions.OwnerPassword.isEmpty()) {
    FSecurity = std::make_unique<TvlxPDFSecurity>(FOptions.UserPassword, FOptions.OwnerPassword,
                                                  vlxPDFPermissionValue(FOptions.ProtectionFlags),
                                                  QByteArray::fromHex(FFileID));
    FEmbeddedFonts = FOptions.EmbedFontsIfProtected;
  }

  WriteLine("%PDF-1.5");
  NewObjectNumber();  // 1: the page tree, written in Finish
}

// Also cleans up after a Finish that threw before the commit, discarding the file. Bytes already
// flushed to a caller's stream stay there.
void TvlxPDFWriter::Abort()
{
  if (FFile && !FFile->Committed()) FFile->Discard();
  Reset();
}

void TvlxPDFWriter::CheckOffset(std::int64_t Offset) const
{
  if (Offset > FOffsetLimit)
    throw EvlxPDFError(
        QStringLiteral("The PDF document is larger than 4 GiB; its cross-reference table cannot address it"));
}

void TvlxPDFWriter::Flush()
{
  if (FBuffer.isEmpty()) return;
  if (FStream) {
    if (FStream->Write(FBuffer.constData(), FBuffer.size()) != FBuffer.size())
      throw EWriteError(QStringLiteral("Writing the PDF document failed"));
  } else {
    FFile->Write(FBuffer);
  }
  // Counted only once the whole buffer is out; a failed write throws before this.
  FWritten += FBuffer.size();
  FBuffer.clear();
}

void TvlxPDFWriter::WriteRaw(const QByteArray& Bytes)
{
  FBuffer.append(Bytes);
  if (FBuffer.size() >= kFlushSize) Flush();
}

void TvlxPDFWriter::WriteLine(const QByteArray& Bytes)
{
  WriteRaw(Bytes);
  WriteRaw("\r\n");
}

// Stores the current offset as the object's position, which is right when the object is written at
// once. A number reserved for later needs SetObjectOffset just before its object is written.
// Numbers start at 1, so object n has entry n - 1.
int TvlxPDFWriter::NewObjectNumber()
{
  CheckOffset(Offset());
  FXRef.push_back(Offset());
  return int(FXRef.size());
}

void TvlxPDFWriter::SetObjectOffset(int Number)
{
  CheckOffset(Offset());
  FXRef.at(std::size_t(Number - 1)) = Offset();
}

// Number must be that of the object the bytes are written in, since a reader derives the key from
// it. RC4 keeps the length, so a /Length counted before encryption stays right.
QByteArray TvlxPDFWriter::Encrypt(const QByteArray& Bytes, int Number) const
{
  return FSecurity ? FSecurity->Crypt(Bytes, Number) : Bytes;
}

QByteArray TvlxPDFWriter::TextString(const QString& Text, int Number) const
{
  // The byte-order mark tells a reader that the string is UTF-16, high byte first: without a
  // password "A" becomes <FEFF0041>. Characters beyond 16 bits go out as their two surrogates.
  QByteArray utf16 = "\xFE\xFF";
  for (const QChar c : Text) {
    utf16.append(char(c.unicode() >> 8));
    utf16.append(char(c.unicode() & 0xFF));
  }
  if (FSecurity) return ByteString(utf16, Number);
  return "<" + utf16.toHex().toUpper() + ">";
}

QByteArray TvlxPDFWriter::ByteString(const QByteArray& Bytes, int Number) const
{
  return "(" + TvlxPDFSecurity::EscapeString(Encrypt(Bytes, Number)) + ")";
}

// The caller has already written the "n 0 obj" line, and Dictionary must bring its own closing
// ">>".
void TvlxPDFWriter::WriteStreamBody(int Number, const QByteArray& Dictionary, const QByteArray& Bytes,
                                    bool EndLine)
{
  WriteLine(Dictionary);
  WriteLine("stream");
  WriteRaw(Encrypt(Bytes, Number));
  if (EndLine) WriteRaw("\r\n");
  WriteLine("endstream");
  WriteLine("endobj");
}

void TvlxPDFWriter::StartPage(double Width, double Height)
{
  if (!FActive) throw EvlxPDFError(QStringLiteral("No PDF document is being written"));
  FPageWidth = Width;
  FPageHeight = Height;
  FContent.resize(0);
  FPageAnnots.clear();
  FUsedXObjects.clear();
  FInPage = true;
}

int TvlxPDFWriter::AddPicture(const QByteArray& Jpeg, int Width, int Height)
{
  // The JPEG is stored as it is. AddImageObject declares 8-bit DeviceRGB, so Jpeg has to hold
  // three such components.
  return AddImageObject(Jpeg, Width, Height, "/Filter /DCTDecode", Jpeg.size());
}

int TvlxPDFWriter::AddImage(const QImage& Image)
{
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
  QByteArray pixels;
  pixels.reserve(qsizetype(rgb.width()) * 3 * rgb.height());
  // Copied row by row because QImage pads scan lines to 4 bytes: a row of 5 pixels has 15 bytes of
  // data in 16, and PDF expects no such padding.
  for (int y = 0; y < rgb.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
  const QByteArray packed = vlxPDFDeflate(pixels);
  return AddImageObject(packed, rgb.width(), rgb.height(), "/Filter /FlateDecode", packed.size());
}

// Returns the index that names the picture in the page content, as in /Im3. Only pictures of the
// current page are searched, since FinishPage empties FXObjects; the same bytes again on this page
// give the same index and write no second object. After 3 pictures on page one, the first on page
// two gets index 3.
int TvlxPDFWriter::AddImageObject(const QByteArray& Data, int Width, int Height, const QByteArray& Filter,
                                  qsizetype Length)
{
  if (!FInPage) throw EvlxPDFError(QStringLiteral("No PDF page is being written"));
  TXObject entry;
  vlxMD5OfBuffer(Data.constData(), std::size_t(Data.size()), entry.Hash.data());
  int index = -1;
  for (std::size_t k = 0; k < FXObjects.size(); ++k)
    if (FXObjects[k].Hash == entry.Hash) {
      index = FXObjectBase + int(k);
      break;
    }
  if (index < 0) {
    entry.ObjId = NewObjectNumber();
    FXObjects.push_back(entry);
    index = FXObjectBase + int(FXObjects.size()) - 1;
    ++FPictureObjects;
    WriteLine(Num(entry.ObjId) + " 0 obj");
    WriteStreamBody(entry.ObjId,
                    "<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/ColorSpace /DeviceRGB\r\n"
                    "/BitsPerComponent 8\r\n" +
                        Filter + "\r\n/Width " + Num(Width) + "\r\n/Height " + Num(Height) + "\r\n/Length " +
                        Num(Length) + "\r\n>>",
                    Data, true);
  }
  // The resources name each picture once, however often it is drawn.
  if (std::find(FUsedXObjects.begin(), FUsedXObjects.end(), index) == FUsedXObjects.end())
    FUsedXObjects.push_back(index);
  return index;
}

// Only reserves the number so that the page can list it. The object is written in Finish, when the
// object numbers of later target pages are known.
void TvlxPDFWriter::AddAnnotation(TvlxPDFAnnot Annot)
{
  Annot.Number = NewObjectNumber();
  FPageAnnots += Ref(Annot.Number) + "\r\n";
  FAnnots.push_back(std::move(Annot));
}

// A link with a Hyperlink becomes a URI action, one without it a jump to DestPage, counted from 0.
// The nulls in /XYZ keep the reader's current left edge and zoom.
void TvlxPDFWriter::WriteAnnotations()
{
  for (const TvlxPDFAnnot& a : FAnnots) {
    SetObjectOffset(a.Number);
    WriteLine(Num(a.Number) + " 0 obj");
    WriteLine("<<");
    WriteLine("/Type /Annot");
    WriteLine("/Subtype /Link");
    WriteLine("/Rect [" + a.Rect + "]");
    if (!a.Hyperlink.isEmpty()) {
      WriteLine("/BS << /W 0 >>");
      WriteLine("/A <<");
      WriteLine("/URI " + ByteString(a.Hyperlink, a.Number));
      WriteLine("/Type /Action");
      WriteLine("/S /URI");
      WriteLine(">>");
    } else {
      WriteLine("/Border [16 16 0]");
      // A target past the last written page leaves a link that goes nowhere.
      if (a.DestPage >= 0 && std::size_t(a.DestPage) < FPagesRef.size())
        WriteLine("/Dest [" + Ref(FPagesRef[std::size_t(a.DestPage)]) + " /XYZ null " + Num(a.DestY) +
                  " null]");
    }
    WriteLine(">>");
    WriteLine("endobj");
  }
}

void TvlxPDFWriter::FinishPage()
{
  if (!FInPage) throw EvlxPDFError(QStringLiteral("No PDF page is being written"));
  FInPage = false;

  // The content stream.
  const int c = NewObjectNumber();
  WriteLine(Num(c) + " 0 obj");
  WriteRaw("<< ");
  if (FOptions.Compressed) {
    const QByteArray packed = vlxPDFDeflate(FContent);
    WriteStreamBody(
        c, "/Filter /FlateDecode /Length " + Num(packed.size()) + " /Length1 " + Num(FContent.size()) + " >>",
        packed, true);
  } else {
    // A buffer that does not end a line gets CR LF so that "endstream"
    // starts a line; the length counts only the content.
    const bool endLine = !FContent.endsWith("\r\n");
    WriteStreamBody(c, "/Length " + Num(FContent.size()) + " >>", FContent, endLine);
  }

  // Fonts first named on this page get their Type0 number now.
  for (auto& font : FFonts)
    if (!font->Reference) font->Reference = NewObjectNumber();

  // The page object.
  const int p = NewObjectNumber();
  FPagesRef.push_back(p);
  FPageHeights.push_back(FPageHeight);
  WriteLine(Num(p) + " 0 obj");
  WriteLine("<<");
  WriteLine("/Type /Page");
  WriteLine("/Parent 1 0 R");
  WriteLine("/MediaBox [0 0 " + vlxPDFReal(FPageWidth) + " " + vlxPDFReal(FPageHeight) + " ]");
  if (!FPageAnnots.isEmpty()) {
    WriteLine("/Annots [");
    WriteRaw(FPageAnnots);
    WriteLine("]");
    FPageAnnots.clear();
  }
  WriteLine("/Resources <<");
  WriteRaw("/Font << ");
  // Lists every font named so far in the document, not just those this page draws with. The loop
  // above has given each a number; WriteFonts follows in Finish.
  for (auto& font : FFonts)
    WriteRaw(font->Name + " " + Ref(font->Reference) + " ");
  WriteLine(">>");
  if (!FUsedXObjects.empty()) {
    WriteRaw("/XObject << ");
    for (int index : FUsedXObjects)
      WriteRaw("/Im" + Num(index) + " " + Ref(FXObjects.at(std::size_t(index - FXObjectBase)).ObjId) + " ");
    WriteLine(">>");
  }
  WriteLine("/ProcSet [/PDF /Text /ImageC ]");
  WriteLine(">>");
  WriteLine("/Contents " + Ref(c));
  WriteLine(">>");
  WriteLine("endobj");
  // The next page's content grows into the room this one took, unless a
  // page of pictures made it large.
  if (FContent.capacity() > kKeptContentSize)
    FContent = QByteArray();
  else
    FContent.resize(0);
  // Moves on by this page's pictures so that indices stay unique in the document. The /XObject
  // loop above still needs the old base.
  FXObjectBase += int(FXObjects.size());
  FXObjects.clear();
  FUsedXObjects.clear();
}

// FFonts holds pointers, so the returned reference stays valid while the list grows, until Reset.
// The name comes from the position: the third font is /F2.
TvlxPDFFont& TvlxPDFWriter::FontFor(const QString& FaceName, bool Bold, bool Italic, bool Underline,
                                    bool StrikeOut)
{
  for (auto& font : FFonts)
    if (font->Matches(FaceName, Bold, Italic, Underline, StrikeOut)) return *font;
  auto font = std::make_unique<TvlxPDFFont>(FaceName, Bold, Italic, Underline, StrikeOut);
  font->Name = "/F" + Num(qsizetype(FFonts.size()));
  FFonts.push_back(std::move(font));
  return *FFonts.back();
}

TvlxPDFFont& TvlxPDFWriter::FallbackFontFor(const TFontFace& Face)
{
  for (auto& font : FFonts)
    if (font->HasGlyphsOf(Face)) return *font;
  auto font = std::make_unique<TvlxPDFFont>(Face);
  font->Name = "/F" + Num(qsizetype(FFonts.size()));
  FFonts.push_back(std::move(font));
  return *FFonts.back();
}

// Splits a line into runs of one font each, in the order of the pieces. Face 0 of the chain stands
// for Font itself. Neighbouring pieces with the same font share a run, so faces 0, 0 and 1 give
// two runs if face 1 has a font of its own.
std::vector<TvlxPDFGlyphRun> TvlxPDFWriter::ShapeLine(TvlxPDFFont& Font, const TFontFallback& Chain,
                                                      const QString& Text, bool RightToLeft)
{
  if (Chain.Covers(Text)) return {{&Font, Font.RemapString(Text, RightToLeft)}};
  std::vector<TvlxPDFGlyphRun> runs;
  for (const TShapingPiece& piece : vlxShapingPieces(Text, RightToLeft, Chain)) {
    TvlxPDFFont* font = piece.Face == 0 ? &Font : &FallbackFontFor(Chain.Face(piece.Face));
    if (runs.empty() || runs.back().Font != font) runs.push_back({font, {}});
    font->ShapeRun(Text, piece.Start, piece.Length, piece.Rtl, runs.back().Glyphs);
  }
  return runs;
}

void TvlxPDFWriter::WriteFonts()
{
  for (auto& font : FFonts)
    font->WriteFont(*this);
}

void TvlxPDFWriter::WritePageTree()
{
  // Number 1 was reserved in Start, so its stored offset points just past the header line and has
  // to be replaced now that the tree is written.
  SetObjectOffset(1);
  WriteLine("1 0 obj");
  WriteLine("<<");
  WriteLine("/Type /Pages");
  WriteRaw("/Kids [");
  for (int p : FPagesRef)
    WriteRaw(Ref(p) + " ");
  WriteLine("]");
  WriteLine("/Count " + Num(qsizetype(FPagesRef.size())));
  WriteLine(">>");
  WriteLine("endobj");
}

int TvlxPDFWriter::WriteInfo()
{
  const int i = NewObjectNumber();
  WriteLine(Num(i) + " 0 obj");
  WriteLine("<<");
  WriteLine("/Title " + TextString(FOptions.Title, i));
  WriteLine("/Author " + TextString(FOptions.Author, i));
  WriteLine("/Subject " + TextString(FOptions.Subject, i));
  WriteLine("/Keywords " + TextString(FOptions.Keywords, i));
  WriteLine("/Creator " + TextString(FOptions.Creator, i));
  WriteLine("/Producer " + TextString(FOptions.Producer, i));
  const QString date = QDateTime::currentDateTime().toString(QStringLiteral("'D:'yyyyMMddHHmmss"));
  // In an encrypted document a reader decrypts these strings too, so the dates must go through
  // TextString. Otherwise plain ASCII is enough.
  if (FSecurity) {
    WriteLine("/CreationDate " + TextString(date, i));
    WriteLine("/ModDate " + TextString(date, i));
  } else {
    WriteLine("/CreationDate (" + date.toLatin1() + ")");
    WriteLine("/ModDate (" + date.toLatin1() + ")");
  }
  WriteLine(">>");
  WriteLine("endobj");
  return i;
}

int TvlxPDFWriter::WriteCatalog()
{
  const int r = NewObjectNumber();
  WriteLine(Num(r) + " 0 obj");
  WriteLine("<<");
  WriteLine("/Type /Catalog");
  WriteLine("/Pages 1 0 R");
  WriteLine(FOptions.Outline ? "/PageMode /UseOutlines" : "/PageMode /UseNone");
  // 0 means no outline. Whatever sets FOutlineRoot must do so before BeforeCatalog returns.
  if (FOutlineRoot) WriteLine("/Outlines " + Ref(FOutlineRoot));
  WriteLine("/ViewerPreferences <<");
  if (!FOptions.Title.isEmpty()) WriteLine("/DisplayDocTitle true");
  if (FOptions.HideToolbar) WriteLine("/HideToolbar true");
  if (FOptions.HideMenubar) WriteLine("/HideMenubar true");
  if (FOptions.HideWindowUI) WriteLine("/HideWindowUI true");
  if (FOptions.FitWindow) WriteLine("/FitWindow true");
  if (FOptions.CenterWindow) WriteLine("/CenterWindow true");
  if (!FOptions.PrintScaling) WriteLine("/PrintScaling /None");
  WriteLine(">>");
  WriteLine(">>");
  WriteLine("endobj");
  return r;
}

// Entries stand in order of object number, starting with the free entry 0, so 12 objects give "0
// 13" and /Size 13.
void TvlxPDFWriter::WriteXRefAndTrailer(int Root, int Info)
{
  // Taken before "xref" is written, because startxref must point at that word.
  const std::int64_t start = Offset();
  CheckOffset(start);
  WriteLine("xref");
  WriteLine("0 " + Num(qsizetype(FXRef.size()) + 1));
  WriteLine("0000000000 65535 f");
  QByteArray lines;
  lines.reserve(qsizetype(FXRef.size()) * 20);
  // Each entry must be exactly 20 bytes, since readers compute its position: ten digits, " 00000
  // n" and CR LF. Offset 1234 becomes 0000001234.
  for (std::int64_t offset : FXRef) {
    lines += Num(offset).rightJustified(10, '0');
    lines += " 00000 n\r\n";
    if (lines.size() >= kFlushSize) {
      WriteRaw(lines);
      lines.clear();
    }
  }
  WriteRaw(lines);
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size " + Num(qsizetype(FXRef.size()) + 1));
  WriteLine("/Root " + Ref(Root));
  WriteLine("/Info " + Ref(Info));
  WriteLine("/ID [<" + FFileID + "><" + FFileID + ">]");
  // Goes out unencrypted, as a reader needs O and U before it has a key.
  if (FSecurity) WriteRaw(FSecurity->EncryptDictionary());
  WriteLine(">>");
  WriteLine("startxref");
  WriteLine(Num(start));
  WriteLine("%%EOF");
}

// The order matters: the catalog comes after BeforeCatalog, which may still add objects, and the
// cross-reference table comes after every object it lists. Flush precedes Commit, or the file
// would lack its end. If a step throws, the document stays active until Abort, Start or the
// destructor drops it.
void TvlxPDFWriter::Finish(const std::function<void(TvlxPDFWriter&)>& BeforeCatalog)
{
  if (!FActive) throw EvlxPDFError(QStringLiteral("No PDF document is being written"));
  if (FInPage) FinishPage();
  WriteFonts();
  WritePageTree();
  const int info = WriteInfo();
  if (BeforeCatalog) BeforeCatalog(*this);
  WriteAnnotations();
  const int root = WriteCatalog();
  WriteXRefAndTrailer(root, info);
  Flush();
  if (FFile) FFile->Commit();
  Reset();
}

}  // namespace velmora
