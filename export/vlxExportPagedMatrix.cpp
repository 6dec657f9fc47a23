/*
 * Moves the objects of each finished page out of the central matrix into a spill device, then
 * rebuilds the grid from them page by page. AddPage spills, Prepare spills what is left and
 * settles the grid lines, and ForEachPart needs those sorted lines to find the rows of each part.
 * The central matrix keeps the styles for the whole run, so a spilled object carries just its
 * style index. The records have no field tags: the read and write functions must name the same
 * fields with the same types in the same order.
 */
#include "export/vlxExportPagedMatrix.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The spill's record of an object: fields as they are in memory (the file
// is read back by the same process), strings as their length (-1 for a
// null string) and UTF-16 code units, pictures as their pixels.
class TSpillWriter {
 public:
  explicit TSpillWriter(QByteArray& Bytes) : FBytes(Bytes) {}

  template <class T>
  TSpillWriter& operator<<(T Value)
  {
    // Stops a type that manages memory, such as a container, from being stored as raw bytes at
    // compile time. A QString goes to the overload below.
    static_assert(std::is_trivially_copyable_v<T>);
    Append(&Value, sizeof Value);
    return *this;
  }
  TSpillWriter& operator<<(const QString& Text)
  {
    *this << qint32(Text.isNull() ? -1 : Text.size());
    // Null and empty text both add no units here, so the length alone tells them apart. "ab" takes
    // 4 bytes of length and 4 of text.
    Append(Text.constData(), Text.size() * qsizetype(sizeof(QChar)));
    return *this;
  }
  void Raw(const char* Data, qsizetype Size)
  {
    *this << qint64(Size);
    Append(Data, Size);
  }

 private:
  // Through resize, which grows the buffer in steps, and a plain copy.
  void Append(const void* Data, qsizetype Size)
  {
    if (Size <= 0) return;
    // The old size is noted first, and data() is asked for after resize, because growing may move
    // the buffer.
    const qsizetype at = FBytes.size();
    FBytes.resize(at + Size);
    std::memcpy(FBytes.data() + at, Data, size_t(Size));
  }

  QByteArray& FBytes;
};

// Reads what TSpillWriter wrote; a read past the end fails the reader and
// yields zeros and empty strings from then on.
class TSpillReader {
 public:
  explicit TSpillReader(const QByteArray& Bytes) : FAt(Bytes.constData()), FEnd(FAt + Bytes.size()) {}

  bool Failed() const { return FFailed; }

  template <class T>
  TSpillReader& operator>>(T& Value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    // Cleared first, so that a failed read leaves zero and not the caller's earlier value.
    Value = T();
    if (const char* data = Take(sizeof Value)) std::memcpy(&Value, data, sizeof Value);
    return *this;
  }
  TSpillReader& operator>>(QString& Text)
  {
    qint32 size = 0;
    *this >> size;
    Text = QString();
    if (size < 0) return *this;
    const char* data = Take(qsizetype(size) * qsizetype(sizeof(QChar)));
    if (!data) return *this;
    Text.resize(size);
    std::memcpy(Text.data(), data, size_t(size) * sizeof(QChar));
    return *this;
  }
  // The bytes of Raw, or nullptr (Size 0) when the reader failed.
  const char* Raw(qint64& Size)
  {
    *this >> Size;
    const char* data = Size >= 0 ? Take(Size) : nullptr;
    if (!data) Size = 0;
    return data;
  }

 private:
  const char* Take(qint64 Size)
  {
    // Compares with the bytes left instead of moving the pointer first, so a huge size cannot run
    // it past the buffer. Failure is sticky: callers may read a whole record and check once at the
    // end.
    if (FFailed || Size < 0 || Size > FEnd - FAt) {
      FFailed = true;
      return nullptr;
    }
    const char* data = FAt;
    FAt += Size;
    return data;
  }

  // FAt must stay declared before FEnd, whose initializer uses it. Both point into the caller's
  // bytes, which have to outlive the reader.
  const char* FAt;
  const char* FEnd;
  bool FFailed = false;
};

void WriteImage(TSpillWriter& Out, const TBitmap* Bitmap)
{
  Out << bool(Bitmap);
  if (!Bitmap) return;
  const QImage& image = Bitmap->Image();
  Out << qint32(Bitmap->PixelFormat()) << qint32(image.format()) << qint32(image.width())
      << qint32(image.height());
  // Rows go out at their full stride, padding included: a row of five 24-bit pixels normally takes
  // 16 bytes, not 15.
  for (int y = 0; y < image.height(); ++y)
    Out.Raw(reinterpret_cast<const char*>(image.constScanLine(y)), image.bytesPerLine());
}

TBitmap* ReadImage(TSpillReader& In)
{
  bool present = false;
  In >> present;
  if (!present) return nullptr;
  qint32 pixelFormat = 0, format = 0, width = 0, height = 0;
  In >> pixelFormat >> format >> width >> height;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat(pixelFormat));
  // A bitmap without pixels still comes back as a bitmap with its pixel format, distinct from the
  // nullptr of an absent one.
  if (width > 0 && height > 0 && !In.Failed()) {
    QImage image(width, height, QImage::Format(format));
    for (int y = 0; y < height; ++y) {
      qint64 size = 0;
      const char* line = In.Raw(size);
      // A failed read gives size 0, which differs from the stride of a real row, so the null
      // pointer is not copied from.
      if (size != image.bytesPerLine()) break;
      std::memcpy(image.scanLine(y), line, size_t(size));
    }
    bitmap->SetImage(image);
  }
  return bitmap.release();
}

void WriteMetafile(TSpillWriter& Out, const TMetafile* Metafile)
{
  Out << bool(Metafile);
  if (!Metafile) return;
  Out << qint32(Metafile->Width()) << qint32(Metafile->Height()) << Metafile->Enhanced();
  Out.Raw(Metafile->Recording().data(), Metafile->Recording().size());
  // A plain metafile has no vector records and writes an empty block, which keeps the layout the
  // same for both kinds.
  const auto* recorded = dynamic_cast<const TvlxRecordedMetafile*>(Metafile);
  const QByteArray records = recorded ? recorded->Records : QByteArray();
  Out.Raw(records.constData(), records.size());
}

TMetafile* ReadMetafile(TSpillReader& In)
{
  bool present = false;
  In >> present;
  if (!present) return nullptr;
  qint32 width = 0, height = 0;
  bool enhanced = true;
  In >> width >> height >> enhanced;
  qint64 size = 0;
  const char* data = In.Raw(size);
  // The recorded kind serves for both: with empty Records its SaveToData falls back to that of
  // TMetafile.
  auto metafile = std::make_unique<TvlxRecordedMetafile>();
  QPicture recording;
  if (size > 0) recording.setData(data, uint(size));
  metafile->SetRecording(recording, width, height);
  metafile->SetEnhanced(enhanced);
  qint64 recordsSize = 0;
  const char* records = In.Raw(recordsSize);
  if (recordsSize > 0) metafile->Records = QByteArray(records, recordsSize);
  return metafile.release();
}

// One object as Spill wrote it; its style from Matrix.
std::unique_ptr<TvlxIEMObject> ReadObject(TSpillReader& In, const TvlxIEMatrix& Matrix)
{
  auto o = std::make_unique<TvlxIEMObject>();
  qint32 style = -1, lines = 0;
  // Mirrors the list in Spill. Fields that are not in it, such as Link and Parent, come back with
  // their defaults.
  In >> o->Name >> o->URL >> style >> o->IsText >> o->IsRichText >> o->HTMLTags >> o->RTL >> o->Left >>
      o->Top >> o->Width >> o->Height >> o->Header >> o->Footer >> o->Anchor >> lines;
  for (qint32 i = 0; i < lines && !In.Failed(); ++i) {
    QString line;
    In >> line;
    o->Memo().Add(line);
  }
  o->SetImage(ReadImage(In));
  o->SetMetafile(ReadMetafile(In));
  if (In.Failed()) throw EReadError(QStringLiteral("Cannot read the pages of the export back"));
  o->StyleIndex = style;
  // The pointer stays good while the list gains styles, because each style is held by its own
  // unique_ptr.
  if (style >= 0) o->Style = Matrix.GetStyleById(style);
  return o;
}

}  // namespace

TvlxIEMPagedMatrix::TvlxIEMPagedMatrix(bool UseFileCache, const QString& TempDir)
    : FMatrix(UseFileCache, TempDir)
{
  if (UseFileCache) {
    FSpillFile = std::make_unique<TTempFile>(TempDir);
    auto file = std::make_unique<QFile>(FSpillFile->FileName());
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
      throw EFCreateError(
          QStringLiteral("Cannot create file \"%1\". %2").arg(FSpillFile->FileName(), file->errorString()));
    FSpill = std::move(file);
  } else {
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    FSpill = std::move(buffer);
  }
}

TvlxIEMPagedMatrix::~TvlxIEMPagedMatrix()
{
  FSpill.reset();  // closed before its file goes
}

void TvlxIEMPagedMatrix::AddPage(TPrinterOrientation Orientation, Extended Width, Extended Height,
                                 Extended LeftMargin, Extended TopMargin, Extended RightMargin,
                                 Extended BottomMargin, bool MirrorMargins, int Index)
{
  FMatrix.AddPage(Orientation, Width, Height, LeftMargin, TopMargin, RightMargin, BottomMargin, MirrorMargins,
                  Index);
  // A page without objects still spills a part of zero bytes, which keeps part numbers in step
  // with the page numbers ForEachPart passes to GetPageBreak.
  Spill(FMatrix.TakeObjects());
}

void TvlxIEMPagedMatrix::Spill(std::vector<TvlxIEMObjectList> Objects)
{
  // A part is gathered in memory and goes to the spill in one write.
  QByteArray bytes;
  TSpillWriter out(bytes);
  for (const TvlxIEMObjectList& record : Objects) {
    const TvlxIEMObject& o = *record.Obj;
    out << o.Name << o.URL << qint32(o.StyleIndex) << o.IsText << o.IsRichText << o.HTMLTags << o.RTL
        << o.Left << o.Top << o.Width << o.Height << o.Header << o.Footer << o.Anchor
        << qint32(o.Memo().Count());
    for (int i = 0; i < o.Memo().Count(); ++i)
      out << o.Memo().Strings(i);
    WriteImage(out, o.Image());
    WriteMetafile(out, o.Metafile());
  }
  if (FSpill->write(bytes) != bytes.size())
    throw EWriteError(QStringLiteral("Cannot keep the pages of the export: %1").arg(FSpill->errorString()));
  // Listed once the write has succeeded. The byte count lets ForEachPart cut the spill back into
  // parts; the objects themselves are freed on return, as Objects is taken by value.
  FParts.push_back({int(Objects.size()), bytes.size()});
}

void TvlxIEMPagedMatrix::Prepare()
{
  // Objects after the last page form a last part of their own.
  if (FMatrix.ObjectsCount() > 0) Spill(FMatrix.TakeObjects());
  if (FMatrix.AreaFill) {
    // The background of each part starts at the grid's left edge.
    std::vector<Extended> x = FMatrix.XLines(), y = FMatrix.YLines();
    // The order does not matter here, since PrepareLines sorts the lines afterwards.
    x.push_back(0);
    y.push_back(0);
    FMatrix.SetLines(std::move(x), std::move(y));
  }
  FMatrix.PrepareLines();
}

void TvlxIEMPagedMatrix::ForEachPart(const std::function<bool(TvlxIEMatrix& Part)>& Visit)
{
  const std::vector<Extended>& lines = FMatrix.YLines();
  const int height = int(lines.size());
  // The first line of part p is the first line at or below the end of page
  // p - 1: every object of page p lies between it and the next part's.
  const auto firstLine = [&](int part) {
    if (part == 0) return 0;
    const Extended end = FMatrix.GetPageBreak(part - 1);
    return int(std::lower_bound(lines.begin(), lines.end(), end) - lines.begin());
  };
  // Writing left the position at the end. From here the parts are read one after another without
  // seeking.
  FSpill->seek(0);
  Extended shift = 0;
  std::vector<const TvlxIEMStyle*> rowAbove;
  const int parts = int(FParts.size());
  for (int p = 0; p < parts; ++p) {
    // Lines first .. last (none when the grid has no line).
    int first = 0, last = -1;
    if (height > 0) {
      // A page break below the last line yields an index one past the end; the clamp leaves such a
      // part a single line and thus no row.
      first = std::min(firstLine(p), height - 1);
      last = p + 1 < parts ? std::max(first, std::min(firstLine(p + 1), height - 1)) : height - 1;
    }
    TvlxIEMatrix part;
    part.ShareStylesWith(&FMatrix);
    part.ShowProgress = false;
    part.EmptyLines = FMatrix.EmptyLines;
    part.FramesOptimization = FMatrix.FramesOptimization;
    std::vector<Extended> partLines;
    if (last >= first) partLines.assign(lines.begin() + first, lines.begin() + (last + 1));
    part.SetLines(FMatrix.XLines(), std::move(partLines));
    part.SetLineShift(shift);
    part.SetRowAbove(rowAbove);
    if (FMatrix.AreaFill && last > first) {
      // Cropping lowers the top of the first part only: with its first line at 0 and MinTop 30 the
      // fill starts at 30 and is 30 shorter. Later parts fill from their first line.
      const Extended top = FMatrix.CropAreaFill && p == 0 ? std::max(lines[size_t(first)], FMatrix.MinTop())
                                                          : lines[size_t(first)];
      part.InsertAreaFill(FMatrix.CropAreaFill ? FMatrix.MinLeft() : 0, top, FMatrix.MaxWidth(),
                          lines[size_t(last)] - top);
    }
    const TPart& spilled = FParts[size_t(p)];
    // Read even for a part without rows, because the next part's bytes follow directly.
    const QByteArray bytes = FSpill->read(spilled.Bytes);
    if (bytes.size() != spilled.Bytes)
      throw EReadError(
          QStringLiteral("Cannot read the pages of the export back: %1").arg(FSpill->errorString()));
    TSpillReader in(bytes);
    for (int i = 0; i < spilled.Objects; ++i)
      part.AddPlaced(ReadObject(in, FMatrix));
    part.PrepareCells();
    if (part.Height() >= 2) {
      // The total removed so far, not an addition to it, as the part's lines already include the
      // earlier shift. If a part ending at 100 loses 20, shift is 20; if the next, ending at 140,
      // loses 5 more, it ends at 115 and shift becomes 25.
      shift = lines[size_t(last)] - part.YLines().back();
      // Height counts lines, so 4 lines make rows 0 to 2 and the last row is Height() - 2. The
      // style pointers outlive the part because the styles belong to FMatrix.
      rowAbove.assign(size_t(part.Width()), nullptr);
      for (int x = 0; x < part.Width(); ++x)
        rowAbove[size_t(x)] = part.GetStyle(x, part.Height() - 2);
    }
    // The part is destroyed at the end of this pass, so Visit must not keep a reference to it or
    // its objects.
    if (!Visit(part)) return;
  }
}

}  // namespace velmora
