// The PDF document writer: one pass, front to back, PDF 1.5 without object
// streams, cross-reference streams or incremental updates. It numbers and
// reserves objects, writes page content streams and page objects, the page
// tree, the Info dictionary, the catalog, the cross-reference table and the
// trailer, and protects the document with the standard security handler
// (revision 3, 128-bit RC4) when a password is set.
//
// The writer knows nothing of reports: the export filter hands it the options
// of one export (a copy, so nothing the writer decides flows back into the
// filter's options) and the content of each page.
//
// Output goes either into a caller's stream (left open) or into a file, which
// is written as a temporary file beside the target and renamed over it only
// when the document is complete: a failed export never leaves a truncated PDF
// under the target's name.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/TypInfo.h"

class QImage;

namespace velmora {

class TStream;
class TAtomicFileWriter;
class TvlxPDFSecurity;
class TvlxPDFFont;
class TFontFallback;
struct TFontFace;

VELMORA_DECLARE_EXCEPTION(EvlxPDFError, Exception)

// Permissions of a protected document.
VELMORA_ENUM(TvlxPDFEncBit, ePrint, eModify, eCopy, eAnnot)
VELMORA_SET(TvlxPDFEncBits, TvlxPDFEncBit)
inline constexpr TvlxPDFEncBits vlxPDFAllPermissions{ePrint, eModify, eCopy, eAnnot};

// A link annotation of the document, written in Finish.
struct TvlxPDFAnnot {
  int Number = 0;        // reserved object number
  QByteArray Rect;       // "x1 y1 x2 y2" in points
  QByteArray Hyperlink;  // the address bytes (the writer escapes them); empty for a link into the document
  int DestPage = 0;      // index among the written pages
  int DestY = 0;         // points
};

// One font's part of a line of text: the glyph ids it shows.
struct TvlxPDFGlyphRun {
  TvlxPDFFont* Font = nullptr;
  QList<std::uint16_t> Glyphs;
};

// The options one document is written with.
struct TvlxPDFWriterOptions {
  bool Compressed = true;
  // Font programs are embedded (as subsets). Text written as glyph ids is
  // embedded whatever this says; it only matters for fonts without glyph ids.
  bool EmbeddedFonts = false;
  bool EmbedFontsIfProtected = true;
  bool Outline = false;  // the page mode shows the outline
  QString Title;
  QString Author = QStringLiteral("Velmora");
  QString Subject = QStringLiteral("Velmora PDF export");
  QString Keywords, Creator, Producer;
  QByteArray UserPassword, OwnerPassword;  // ANSI bytes
  TvlxPDFEncBits ProtectionFlags = vlxPDFAllPermissions;
  bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
  bool FitWindow = false, CenterWindow = false;
  bool PrintScaling = false;
};

// The value of the /P entry for a set of permissions.
int vlxPDFPermissionValue(TvlxPDFEncBits Flags);

// Reals in PDF syntax: exactly two decimals, "." as separator.
QByteArray vlxPDFReal(double Value);
// The same appended to Out (no temporary for the common values).
void vlxPDFAppendReal(QByteArray& Out, double Value);
// Writes the real as vlxPDFAppendReal does into the 32 characters before
// End and returns where it starts; nullptr for a value that needs the
// general conversion (a rounding tie, a huge, negative-zero or odd value).
const char* vlxPDFRealText(double Value, char* End);

// zlib format (RFC 1950) at level 1.
QByteArray vlxPDFDeflate(const QByteArray& Data);

class TvlxPDFWriter {
 public:
  TvlxPDFWriter();
  ~TvlxPDFWriter();
  TvlxPDFWriter(const TvlxPDFWriter&) = delete;
  TvlxPDFWriter& operator=(const TvlxPDFWriter&) = delete;

  // Starts a document into Stream (not owned, left open) or, when Stream is
  // null, into FileName (created on Finish, replacing an existing file).
  // Writes the header and reserves object 1 for the page tree. A file whose
  // temporary companion cannot be created raises EFCreateError.
  void Start(const TvlxPDFWriterOptions& Options, TStream* Stream, const QString& FileName);
  // Writes the fonts, page tree, Info, the objects BeforeCatalog writes
  // (the outline), the link annotations, the catalog, the cross-reference
  // table and trailer, and completes the output (renames the temporary
  // file).
  void Finish(const std::function<void(TvlxPDFWriter&)>& BeforeCatalog = {});
  // Drops an unfinished document: the target file stays as it was.
  void Abort();
  bool Active() const { return FActive; }

  // ---- pages ----
  // Starts a page of the given size in points with an empty content buffer.
  void StartPage(double Width, double Height);
  // The current page's content stream; every line ends with CR LF.
  QByteArray& Content() { return FContent; }
  double PageWidth() const { return FPageWidth; }
  double PageHeight() const { return FPageHeight; }
  // Writes the content stream and the page object.
  void FinishPage();
  int PageCount() const { return int(FPagesRef.size()); }
  // The object numbers of the written page objects, in page order.
  const std::vector<int>& PageRefs() const { return FPagesRef; }
  // The heights in points of the written pages, in page order.
  const std::vector<double>& PageHeights() const { return FPageHeights; }

  // ---- pictures ----
  // Places JPEG data (three 8-bit components) on the current page and
  // returns its picture index ("/Im" and the index names it). Data that
  // equals a picture already placed on this page (same MD5) reuses that
  // picture; otherwise the image object is written at once. The table is
  // emptied at the end of every page, so indexes keep growing through the
  // document.
  int AddPicture(const QByteArray& Jpeg, int Width, int Height);
  // Places a picture losslessly (8-bit RGB, deflated) in the same way.
  int AddImage(const QImage& Image);
  // The picture objects written so far (a test hook).
  int PictureObjectCount() const { return FPictureObjects; }

  // ---- links ----
  // Reserves the annotation's number, names it in the current page's
  // /Annots and keeps it for Finish.
  void AddAnnotation(TvlxPDFAnnot Annot);
  const std::vector<TvlxPDFAnnot>& Annotations() const { return FAnnots; }

  // ---- fonts ----
  // The document's font for a face and style, created on first use (its
  // resource name is "/F" and its position); every page from the current
  // one on names it in its resources. The size takes no part.
  TvlxPDFFont& FontFor(const QString& FaceName, bool Bold, bool Italic, bool Underline = false,
                       bool StrikeOut = false);
  // The document's font for an installed face that font fallback picked,
  // created on first use; any font of the same face serves.
  TvlxPDFFont& FallbackFontFor(const TFontFace& Face);
  // A line shaped for Font, whose face and style the text layout measured
  // with the fallback chain Chain: the characters that chain gives to
  // other faces are shaped in their fallback fonts. Runs of one font each,
  // in visual order.
  std::vector<TvlxPDFGlyphRun> ShapeLine(TvlxPDFFont& Font, const TFontFallback& Chain, const QString& Text,
                                         bool RightToLeft);
  const std::vector<std::unique_ptr<TvlxPDFFont>>& Fonts() const { return FFonts; }

  // ---- objects ----
  // Appends the current offset as a new object's cross-reference entry and
  // returns its number (from 1).
  int NewObjectNumber();
  // Points a reserved object's entry at the current offset.
  void SetObjectOffset(int Number);
  int ObjectCount() const { return int(FXRef.size()); }
  // The bytes written so far.
  std::int64_t Offset() const { return FWritten + FBuffer.size(); }

  void WriteRaw(const QByteArray& Bytes);
  void WriteLine(const QByteArray& Bytes);
  // A stream object with the given number: the dictionary line, "stream",
  // the bytes (encrypted with the object's key in a protected document),
  // CR LF when `EndLine`, "endstream", "endobj". The caller has written the
  // "obj" line.
  void WriteStreamBody(int Number, const QByteArray& Dictionary, const QByteArray& Bytes, bool EndLine);
  // A text string in an indirect object: UTF-16BE with a byte-order mark,
  // hexadecimal, or encrypted and escaped in a protected document.
  QByteArray TextString(const QString& Text, int Number) const;
  // A byte string in an indirect object: "(" escaped ")", encrypted first
  // in a protected document.
  QByteArray ByteString(const QByteArray& Bytes, int Number) const;
  // Encrypts bytes with an object's key; unchanged when not protected.
  QByteArray Encrypt(const QByteArray& Bytes, int Number) const;

  bool Protected() const { return FSecurity != nullptr; }
  const TvlxPDFWriterOptions& Options() const { return FOptions; }
  // Whether font programs are embedded in this document (local to it).
  bool EmbeddedFonts() const { return FEmbeddedFonts; }
  // 32 lower-case hexadecimal digits.
  const QByteArray& FileID() const { return FFileID; }

  // Set before Finish when an outline root was written.
  void SetOutlineRoot(int Number) { FOutlineRoot = Number; }
  // Reference lines of the current page's link annotations.
  QByteArray& PageAnnots() { return FPageAnnots; }

  // Offsets are written as ten digits of a 32-bit value; a document whose
  // output passes this limit raises EvlxPDFError. Tests lower it.
  void SetOffsetLimit(std::int64_t Limit) { FOffsetLimit = Limit; }

 private:
  int AddImageObject(const QByteArray& Data, int Width, int Height, const QByteArray& Filter,
                     qsizetype Length);
  void CheckOffset(std::int64_t Offset) const;
  void Flush();
  void WritePageTree();
  void WriteFonts();
  int WriteInfo();
  int WriteCatalog();
  void WriteXRefAndTrailer(int Root, int Info);
  void WriteAnnotations();
  void Reset();

  struct TXObject {
    int ObjId = 0;
    std::array<std::uint8_t, 16> Hash{};
  };

  TvlxPDFWriterOptions FOptions;
  bool FEmbeddedFonts = false;
  bool FActive = false;
  TStream* FStream = nullptr;
  std::unique_ptr<TAtomicFileWriter> FFile;
  QByteArray FBuffer;
  std::int64_t FWritten = 0;
  std::int64_t FOffsetLimit = 0xFFFFFFFFll;
  std::vector<std::int64_t> FXRef;
  std::vector<int> FPagesRef;
  std::vector<double> FPageHeights;
  std::vector<std::unique_ptr<TvlxPDFFont>> FFonts;
  std::vector<TXObject> FXObjects;  // this page's pictures; index = position + FXObjectBase
  int FXObjectBase = 0;
  std::vector<int> FUsedXObjects;  // indexes drawn on the page, each once
  int FPictureObjects = 0;
  std::vector<TvlxPDFAnnot> FAnnots;
  QByteArray FContent;
  QByteArray FPageAnnots;
  double FPageWidth = 0, FPageHeight = 0;
  bool FInPage = false;
  int FOutlineRoot = 0;
  QByteArray FFileID;
  std::unique_ptr<TvlxPDFSecurity> FSecurity;
};

}  // namespace velmora
