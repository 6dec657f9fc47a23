#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <random>
#include <utility>
#include <vector>

#include "BiffTestSupport.h"
#include "core/vlxMD5.h"
#include "export/biff/vlxCbff.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

using namespace velmora;
using velmora::test::le16;
using velmora::test::le32;

namespace {

QByteArray randomBytes(qsizetype Size, unsigned Seed)
{
  std::mt19937 gen(Seed);
  QByteArray bytes(Size, '\0');
  for (char& c : bytes)
    c = char(gen());
  return bytes;
}

using TStreams = std::vector<std::pair<QString, QByteArray>>;

QByteArray writeDocument(const TStreams& Streams)
{
  TCbffDocument doc;
  for (const auto& [name, data] : Streams)
    doc.Root()->Add(name)->Stream().WriteBytes(data);
  TMemoryStream out;
  doc.Flush(out);
  return out.Bytes();
}

// The 128-byte directory record with the index; the directory sectors of
// these small files follow each other.
QByteArray dirEntry(const QByteArray& File, int Index)
{
  const qsizetype dir = 512 + qsizetype(le32(File, 48)) * 512;
  return File.mid(dir + Index * 128, 128);
}

QString entryName(const QByteArray& Entry)
{
  const int chars = le16(Entry, 64) / 2 - 1;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(Entry.constData()), chars);
}

// Reads the file with olefile: every stream must come back byte for byte,
// and olefile must not warn.
void expectOlefileReadsBack(const QByteArray& File, const TStreams& Streams)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.cfb");
  SaveFileAtomic(path, File);
  const QJsonObject result = test::readJson("ole_read.py", {path});
  EXPECT_TRUE(result.value("warnings").toArray().isEmpty()) << QJsonDocument(result).toJson().constData();
  const QJsonObject streams = result.value("streams").toObject();
  EXPECT_EQ(streams.size(), qsizetype(Streams.size()));
  for (const auto& [name, data] : Streams) {
    SCOPED_TRACE(name.toStdString());
    const QJsonObject found = streams.value(name).toObject();
    EXPECT_EQ(found.value("size").toInteger(), data.size());
    EXPECT_EQ(found.value("md5").toString(), vlxMD5HexOfString(data));
  }
}

}  // namespace

TEST(Cbff, ThreeStreamsReadBackByteIdentical)
{
  const TStreams streams = {{"Workbook", randomBytes(9000, 1)},
                            {QChar(5) + QStringLiteral("SummaryInformation"), randomBytes(300, 2)},
                            {QChar(5) + QStringLiteral("DocumentSummaryInformation"), randomBytes(200, 3)}};
  const QByteArray file = writeDocument(streams);
  EXPECT_TRUE(file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  EXPECT_EQ(le16(file, 26), 3);
  EXPECT_EQ(le16(file, 30), 9);
  EXPECT_EQ(le16(file, 32), 6);
  EXPECT_EQ(le32(file, 56), 4096u);
  expectOlefileReadsBack(file, streams);
}

TEST(Cbff, StreamsBelowTheCutOffLiveInTheMiniStream)
{
  struct Case {
    qsizetype size;
    bool mini;
  };
  for (const Case& c :
       {Case{4096, false}, Case{4095, true}, Case{100, true}, Case{1, true}, Case{70000, false}}) {
    SCOPED_TRACE(c.size);
    const TStreams streams = {{"Data", randomBytes(c.size, unsigned(c.size))}};
    const QByteArray file = writeDocument(streams);
    const QByteArray root = dirEntry(file, 0);
    const QByteArray data = dirEntry(file, 1);
    EXPECT_EQ(le32(data, 120), uint32_t(c.size));
    if (c.mini) {
      // The stream starts at mini sector 0; the root holds the mini stream,
      // whole mini sectors of 64 bytes.
      EXPECT_EQ(le32(data, 116), 0u);
      EXPECT_EQ(le32(root, 120), uint32_t((c.size + 63) / 64 * 64));
      EXPECT_NE(int32_t(le32(root, 116)), cbffEndOfChain);
      EXPECT_NE(int32_t(le32(file, 60)), cbffEndOfChain);
      EXPECT_EQ(le32(file, 64), 1u);
    } else {
      EXPECT_EQ(int32_t(le32(root, 116)), cbffEndOfChain);
      EXPECT_EQ(le32(root, 120), 0u);
      EXPECT_EQ(int32_t(le32(file, 60)), cbffEndOfChain);
      EXPECT_EQ(le32(file, 64), 0u);
    }
    expectOlefileReadsBack(file, streams);
  }
}

TEST(Cbff, OneShortStreamFillsTwoMiniSectorsPaddedWithFF)
{
  const QByteArray payload = randomBytes(100, 7);
  const QByteArray file = writeDocument({{"Short", payload}});
  const QByteArray root = dirEntry(file, 0);
  EXPECT_EQ(le32(root, 120), 128u);
  const qsizetype ministream = 512 + qsizetype(le32(root, 116)) * 512;
  EXPECT_EQ(file.mid(ministream, 100), payload);
  EXPECT_EQ(file.mid(ministream + 100, 28), QByteArray(28, '\xFF'));
  // The big sector that holds the mini stream is padded with 0xFF too.
  EXPECT_EQ(file.mid(ministream + 128, 384), QByteArray(384, '\xFF'));
  const qsizetype minifat = 512 + qsizetype(le32(file, 60)) * 512;
  EXPECT_EQ(le32(file, minifat), 1u);
  EXPECT_EQ(int32_t(le32(file, minifat + 4)), cbffEndOfChain);
  EXPECT_EQ(file.mid(minifat + 8, 504), QByteArray(504, '\xFF'));
}

TEST(Cbff, UnusedDirectorySlotsAreEmptyEntries)
{
  struct Case {
    int children;
    int records;
  };
  for (const Case& c : {Case{3, 4}, Case{4, 8}, Case{1, 4}}) {
    SCOPED_TRACE(c.children);
    TStreams streams;
    for (int i = 0; i < c.children; ++i)
      streams.push_back({QStringLiteral("S%1").arg(i), randomBytes(50 + i, unsigned(i))});
    const QByteArray file = writeDocument(streams);
    for (int i = 0; i <= c.children; ++i)
      EXPECT_EQ(uint8_t(dirEntry(file, i).at(66)), i == 0 ? 5 : 2);
    for (int i = c.children + 1; i < c.records; ++i) {
      const QByteArray entry = dirEntry(file, i);
      EXPECT_EQ(entry.left(68), QByteArray(68, '\0')) << i;
      EXPECT_EQ(int32_t(le32(entry, 68)), cbffNoStream);
      EXPECT_EQ(int32_t(le32(entry, 72)), cbffNoStream);
      EXPECT_EQ(int32_t(le32(entry, 76)), cbffNoStream);
      EXPECT_EQ(entry.mid(80), QByteArray(48, '\0'));
    }
    // Nothing after the last record of the directory's last sector.
    const qsizetype dirEnd = 512 + qsizetype(le32(file, 48)) * 512 + c.records * 128;
    EXPECT_EQ(dirEnd % 512, 0);
    expectOlefileReadsBack(file, streams);
  }
}

TEST(Cbff, SiblingsAreLinkedInNameOrderWhateverTheOrderAdded)
{
  // Added longest first: the directory still lists them shortest first.
  const TStreams streams = {{"Longest name", randomBytes(10, 1)},
                            {"Bb", randomBytes(20, 2)},
                            {"aa", randomBytes(30, 3)},
                            {"Middle", randomBytes(40, 4)}};
  const QByteArray file = writeDocument(streams);
  // Entries 1..4 in the order added; the root's child is the largest name
  // and each left link leads to the next smaller one.
  EXPECT_EQ(le32(dirEntry(file, 0), 76), 1u);
  EXPECT_EQ(entryName(dirEntry(file, 1)), "Longest name");
  EXPECT_EQ(le32(dirEntry(file, 1), 68), 4u);  // Middle
  EXPECT_EQ(le32(dirEntry(file, 4), 68), 2u);  // Bb
  EXPECT_EQ(le32(dirEntry(file, 2), 68), 3u);  // aa (upper case AA sorts before BB)
  EXPECT_EQ(int32_t(le32(dirEntry(file, 3), 68)), cbffNoStream);
  expectOlefileReadsBack(file, streams);
}

TEST(Cbff, LongNamesAreCutTo31Characters)
{
  const QString name = QString(40, QChar('n'));
  const QByteArray file = writeDocument({{name, randomBytes(10, 1)}});
  const QByteArray entry = dirEntry(file, 1);
  EXPECT_EQ(le16(entry, 64), 64);
  EXPECT_EQ(entryName(entry), QString(31, QChar('n')));
}

TEST(Cbff, EmptyStreamIsAStreamWithoutSectors)
{
  const TStreams streams = {{"Empty", QByteArray()}, {"Full", randomBytes(5000, 9)}};
  const QByteArray file = writeDocument(streams);
  const QByteArray entry = dirEntry(file, 1);
  EXPECT_EQ(uint8_t(entry.at(66)), 2);
  EXPECT_EQ(int32_t(le32(entry, 116)), cbffEndOfChain);
  EXPECT_EQ(le32(entry, 120), 0u);
  expectOlefileReadsBack(file, streams);
}

TEST(Cbff, MoreThan109TableSectorsUseTheExtension)
{
  // 7,100,000 bytes need 13,868 data sectors: 110 table sectors and one
  // extension sector.
  const TStreams streams = {{"Workbook", randomBytes(7100000, 11)}, {"Small", randomBytes(300, 12)}};
  const QByteArray file = writeDocument(streams);
  EXPECT_EQ(le32(file, 44), 110u);
  EXPECT_EQ(le32(file, 72), 1u);
  const uint32_t firstFat = le32(file, 76);
  for (int i = 0; i < 109; ++i)
    EXPECT_EQ(le32(file, 76 + 4 * i), firstFat + uint32_t(i));
  const qsizetype difat = 512 + qsizetype(le32(file, 68)) * 512;
  EXPECT_EQ(le32(file, 68), firstFat + 110);
  EXPECT_EQ(le32(file, difat), firstFat + 109);
  for (int slot = 1; slot < 127; ++slot)
    EXPECT_EQ(int32_t(le32(file, difat + 4 * slot)), cbffFreeSect);
  EXPECT_EQ(int32_t(le32(file, difat + 508)), cbffEndOfChain);
  EXPECT_EQ(file.size(), difat + 512);
  // The table marks its own sectors -3 and the extension's -4.
  const qsizetype fat = 512 + qsizetype(firstFat) * 512;
  EXPECT_EQ(int32_t(le32(file, fat + 4 * qsizetype(firstFat))), cbffFatSect);
  EXPECT_EQ(int32_t(le32(file, fat + 4 * qsizetype(firstFat + 110))), cbffDifSect);
  expectOlefileReadsBack(file, streams);
}

// Streams whose data a writer writes while the file is flushed give the file
// their bytes give: long ones go straight into the sectors (the extension
// included), short ones into the mini stream. A writer that writes other
// than it announced is an error.
TEST(Cbff, StreamsFromWritersGiveTheSameFile)
{
  const TStreams streams = {{"Workbook", randomBytes(7100000, 13)},
                            {"Short", randomBytes(300, 14)},
                            {"Exact", randomBytes(4096, 15)},
                            {"Odd", randomBytes(20001, 16)}};
  TCbffDocument doc;
  for (const auto& stream : streams) {
    const QByteArray* data = &stream.second;
    doc.Root()->Add(stream.first)->SetSource(data->size(), [data](TStream& Target) {
      Target.WriteBytes(*data);
    });
  }
  TMemoryStream out;
  doc.Flush(out);
  EXPECT_EQ(out.Bytes(), writeDocument(streams));

  TCbffDocument wrong;
  wrong.Root()->Add(QStringLiteral("Long"))->SetSource(20000, [](TStream& Target) {
    Target.WriteBytes(QByteArray(19999, 'x'));
  });
  TMemoryStream sink;
  EXPECT_THROW(wrong.Flush(sink), EAssertionFailed);
}
