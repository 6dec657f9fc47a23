/*
 * Stores records as a stream of tagged cells and finds them again by their offsets. New records
 * collect in a write buffer that moves to a temporary file in chunks, while reads go through a
 * window of the file held in memory. FWritten is the border: offsets below it lie in the file, the
 * rest in the write buffer. PutRecordCell and Get must agree on the bytes of each kind.
 */
#include "platform/data/RecordFile.h"

#include <QDir>
#include <QTemporaryFile>
#include <cstring>

namespace velmora {

namespace {

// How a value is written: a kind byte and its bytes.
enum TRecordFileKind : quint8 {
  rkEmpty,
  rkNull,
  rkFalse,
  rkTrue,
  rkInt32,
  rkInt64,
  rkDouble,
  rkDate,
  rkCurrency,
  rkText,
  rkBytes
};

// Serves as the fill at which the write buffer goes to the file and as the least amount read back
// at once.
constexpr qsizetype kRecordFileChunk = 256 * 1024;

// Values are copied in the machine's own byte order, which fits a file that lives no longer than
// its store.
template <class T>
void PutRecordValue(QByteArray& Out, T Value)
{
  Out.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

void PutRecordBytes(QByteArray& Out, TRecordFileKind Kind, const QByteArray& Bytes)
{
  Out.append(char(Kind));
  PutRecordValue(Out, quint32(Bytes.size()));
  Out.append(Bytes);
}

void PutRecordCell(QByteArray& Out, const TRecordCell& Cell)
{
  // Bytes go before the value; a cell with empty bytes is written by its Value.
  if (!Cell.Bytes().isEmpty()) {
    PutRecordBytes(Out, rkBytes, Cell.Bytes());
    return;
  }
  const Variant& v = Cell.Value();
  switch (v.VarType()) {
    case varEmpty:
      Out.append(char(rkEmpty));
      return;
    case varNull:
      Out.append(char(rkNull));
      return;
    case varBoolean:
      Out.append(char(v.AsBoolean() ? rkTrue : rkFalse));
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      Out.append(char(rkInt32));
      // The small kinds share 32 bits, so a varByte or varWord comes back as an int.
      PutRecordValue(Out, qint32(v.AsInteger()));
      return;
    case varLongWord:
    case varInt64:
      Out.append(char(rkInt64));
      PutRecordValue(Out, qint64(v.AsInt64()));
      return;
    case varSingle:
    case varDouble:
      Out.append(char(rkDouble));
      PutRecordValue(Out, v.AsDouble());
      return;
    case varDate:
      Out.append(char(rkDate));
      PutRecordValue(Out, v.AsDate());
      return;
    case varCurrency:
      Out.append(char(rkCurrency));
      // The scaled integer keeps a currency exact, where a double might round it.
      PutRecordValue(Out, qint64(v.AsCurrencyScaled()));
      return;
    default:
      // Texts, and any other kind a driver gives, as text.
      PutRecordBytes(Out, rkText, v.AsString().toUtf8());
      return;
  }
}

}  // namespace

TRecordFile::TRecordFile() = default;
// Defined here, where QTemporaryFile is a complete type, as the unique_ptr needs to delete it.
TRecordFile::~TRecordFile() = default;

void TRecordFile::Add(const std::vector<TRecordCell>& Cells)
{
  // The offset counts through file and buffer: with 1000 bytes written and 200 waiting, the record
  // starts at 1200. A flush puts it at that same place in the file.
  FOffsets.push_back(FWritten + quint64(FWriteBuffer.size()));
  PutRecordValue(FWriteBuffer, quint32(Cells.size()));
  for (const TRecordCell& cell : Cells)
    PutRecordCell(FWriteBuffer, cell);
  if (FWriteBuffer.size() >= kRecordFileChunk) Flush();
}

void TRecordFile::Flush()
{
  if (FWriteBuffer.isEmpty()) return;
  if (!FFile) {
    FFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmora-records-XXXXXX"));
    if (!FFile->open()) {
      const QString reason = FFile->errorString();
      // Dropped so that the next Flush tries to make a file again instead of using one that is not
      // open.
      FFile.reset();
      throw EDatabaseError(QStringLiteral("Cannot make a temporary file for the records: %1").arg(reason));
    }
  }
  // The seek is needed because Read moves the position of the same file. FWritten grows after a
  // full write, so a failed one leaves the buffer and its offsets valid.
  if (!FFile->seek(qint64(FWritten)) || FFile->write(FWriteBuffer) != FWriteBuffer.size() || !FFile->flush())
    throw EDatabaseError(QStringLiteral("Cannot write the records to the temporary file %1: %2")
                             .arg(FFile->fileName(), FFile->errorString()));
  FWritten += quint64(FWriteBuffer.size());
  FWriteBuffer.clear();
}

const char* TRecordFile::Read(quint64 Offset, qsizetype Length)
{
  if (Offset >= FReadStart && Offset + quint64(Length) <= FReadStart + quint64(FReadBuffer.size()))
    return FReadBuffer.constData() + (Offset - FReadStart);
  // Reading a whole chunk lets a walk through neighbouring records go on without touching the file
  // each time.
  FReadBuffer.resize(std::max(Length, kRecordFileChunk));
  qint64 got = -1;
  if (FFile->seek(qint64(Offset))) got = FFile->read(FReadBuffer.data(), FReadBuffer.size());
  if (got < qint64(Length)) {
    FReadBuffer.clear();
    throw EDatabaseError(QStringLiteral("Cannot read the records from the temporary file %1: %2")
                             .arg(FFile->fileName(), FFile->errorString()));
  }
  // Cut to what was read, since near the end of the file it is less than a chunk and the test
  // above relies on the size.
  FReadBuffer.resize(got);
  FReadStart = Offset;
  return FReadBuffer.constData();
}

void TRecordFile::Get(int Index, std::vector<TRecordCell>& Cells)
{
  const quint64 start = FOffsets[size_t(Index)];
  const quint64 end = size_t(Index) + 1 < FOffsets.size() ? FOffsets[size_t(Index) + 1]
                                                          : FWritten + quint64(FWriteBuffer.size());
  const char* p = nullptr;
  if (start >= FWritten) {
    p = FWriteBuffer.constData() + (start - FWritten);
  } else {
    if (end > FWritten) Flush();
    p = Read(start, qsizetype(end - start));
  }
  const auto take = [&p](auto& Value) {
    // Copied rather than cast, as values follow each other without alignment.
    std::memcpy(&Value, p, sizeof Value);
    p += sizeof Value;
  };
  quint32 count = 0;
  take(count);
  // Fresh cells, so that rkEmpty has nothing to do and no old value stays.
  Cells.assign(count, TRecordCell());
  for (TRecordCell& cell : Cells) {
    const auto kind = TRecordFileKind(quint8(*p++));
    switch (kind) {
      case rkEmpty:
        break;
      case rkNull:
        cell.SetValue(Variant::Null());
        break;
      case rkFalse:
      case rkTrue:
        cell.SetValue(Variant(kind == rkTrue));
        break;
      case rkInt32: {
        qint32 v = 0;
        take(v);
        cell.SetValue(Variant(int(v)));
        break;
      }
      case rkInt64: {
        qint64 v = 0;
        take(v);
        cell.SetValue(Variant(static_cast<long long>(v)));
        break;
      }
      case rkDouble:
      case rkDate: {
        double v = 0;
        take(v);
        cell.SetValue(kind == rkDouble ? Variant(v) : Variant::FromDate(v));
        break;
      }
      case rkCurrency: {
        qint64 v = 0;
        take(v);
        cell.SetValue(Variant::FromCurrencyScaled(v));
        break;
      }
      case rkText:
      case rkBytes: {
        quint32 length = 0;
        take(length);
        if (kind == rkText)
          cell.SetValue(Variant(QString::fromUtf8(p, qsizetype(length))));
        else
          cell.SetBytes(QByteArray(p, qsizetype(length)));
        p += length;
        break;
      }
    }
  }
}

void TRecordFile::Clear()
{
  FOffsets.clear();
  FWriteBuffer.clear();
  FReadBuffer.clear();
  FReadStart = 0;
  FWritten = 0;
  FFile.reset();
}

}  // namespace velmora
