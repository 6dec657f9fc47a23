/*
 * Checks how the record stream stores bodies and strings that outgrow one record, whose body ends
 * at 8224 bytes. Tests add a record, write through the handle they get back, and look at the
 * result either through the stream's own records or as saved bytes cut up by biffRecords. Just the
 * newest record can grow, so the order of Add and Write matters throughout. The same content is
 * also sent through the cached form of the stream, which must give equal bytes, and long strings
 * are read back by xlrd.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <random>

#include "BiffTestSupport.h"
#include "core/vlxUtils.h"
#include "export/biff/vlxBIFF.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QByteArray bytesOf(const TBiffStream& Stream)
{
  TMemoryStream out;
  Stream.SaveToStream(out);
  return out.Bytes();
}

// An SST record holding 8 bytes, then the string.
QByteArray sstWith(const QString& Text)
{
  // The 8 bytes take the place of the table's two counters, so the string's own header starts at
  // offset 8. The flag true asks for a two-byte character count.
  TBiffStream stream(false);
  stream.Add(0x00FC).WriteZeros(8);
  TBiffUCS(Text, true).Flush(stream);
  return bytesOf(stream);
}

}  // namespace

TEST(BiffStream, LongBodyGoesOnInContinueRecords)
{
  TBiffStream stream(false);
  const QByteArray body(20000, 'x');
  stream.Add(0x00EB).Write(body);
  // 20000 bytes split into 8224, 8224 and 3552, and each of the three records adds a header of 4
  // bytes to the stream's size.
  ASSERT_EQ(stream.Count(), 3);
  EXPECT_EQ(stream.GetRecord(0).Size(), 8224);
  EXPECT_EQ(stream.GetRecord(1).Id(), biffContinue);
  EXPECT_EQ(stream.GetRecord(1).Size(), 8224);
  EXPECT_EQ(stream.GetRecord(2).Size(), 3552);
  EXPECT_FALSE(stream.GetRecord(3));
  EXPECT_EQ(stream.Size(), 20000 + 3 * 4);
  // The handle of the logical record still writes, into the last CONTINUE.
  TBiffRecord first = stream.GetRecord(0);
  // The two new bytes land behind the 3552 already in the last piece, which makes 3554.
  first.WriteConst(0xABCD, 2);
  EXPECT_EQ(stream.GetRecord(2).Size(), 3554);
}

TEST(BiffStream, OnlyTheLastRecordCanBeModified)
{
  TBiffStream stream(false);
  TBiffRecord first = stream.Add(0x0001);
  stream.Add(0x0002);
  try {
    // The second Add closed the first record; growing it now would need room in the middle of the
    // stream.
    first.WriteConst(1, 2);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Only the last record can be modified");
  }
  // Patching a written body stays allowed.
  TBiffRecord third = stream.Add(0x0003);
  third.WriteConst(0x11223344, 4);
  // The value lies as 44 33 22 11, so replacing the byte at 1 gives 44 99 22 11, read back as
  // 0x11229944. The 4 added to the offset below skips the record header.
  third.WriteBytes(1, 0x99, 1);
  EXPECT_EQ(stream.ReadValue(third.Offset() + 4, 4), 0x11229944u);
  // Two bytes from position 3 would end at 5, past the body of 4: a patch may not lengthen a
  // record.
  EXPECT_THROW(third.WriteBytes(3, 0, 2), EAssertionFailed);
  // One byte above the largest body a record may have.
  EXPECT_THROW(third.SetSize(8225), EAssertionFailed);
}

TEST(BiffStream, StringSplitting)
{
  struct Case {
    const char* what;
    QString text;
    int sstChars;       // characters in the SST record
    int continueFlag;   // first byte of the first CONTINUE
    int continueChars;  // characters in that CONTINUE
    int sstSize;        // the SST record's body
  };
  QString wide(10000, QChar('w'));
  // One character outside the 8-bit range makes the whole string 16-bit, in front of it as well.
  wide[5000] = QChar(0x263A);
  // The string header takes 3 bytes after the 8 zeros, which leaves 8213. That is 8213 narrow
  // characters, or 4106 wide ones with one byte left unused, since a character is not cut in half.
  // A CONTINUE spends its first byte on the option flag and so holds up to 4111 wide characters.
  const QList<Case> cases = {
      {"8-bit", QString(10000, QChar('a')), 8213, 0x00, 1787, 8224},
      {"16-bit", wide, 4106, 0x01, 4111, 8223},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TRecordInfo> records = biffRecords(sstWith(c.text));
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].size, c.sstSize);
    EXPECT_EQ(le16(records[0].body, 8), 10000);                  // count
    EXPECT_EQ(uint8_t(records[0].body.at(10)), c.continueFlag);  // option byte
    EXPECT_EQ(records[1].id, biffContinue);
    EXPECT_EQ(uint8_t(records[1].body.at(0)), c.continueFlag);
    const int charSize = c.continueFlag ? 2 : 1;
    EXPECT_EQ((records[1].size - 1) / charSize, std::min(c.continueChars, 10000 - c.sstChars));
    // 11 is the 8 leading bytes, the two-byte count and the option byte. Summing the pieces shows
    // that no character is lost or doubled at a split.
    int total = (c.sstSize - 11) / charSize;
    for (size_t i = 1; i < records.size(); ++i)
      total += (records[i].size - 1) / charSize;
    EXPECT_EQ(total, 10000);
  }
}

TEST(BiffStream, HeaderNeverPartsFromTheFirstCharacter)
{
  TBiffStream stream(false);
  stream.Add(0x00FC).WriteZeros(8221);  // 3 bytes free, 4 needed
  TBiffUCS text(QStringLiteral("xyz"), true);
  text.Flush(stream);
  const std::vector<TRecordInfo> records = biffRecords(bytesOf(stream));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].size, 8221);
  EXPECT_EQ(records[1].id, biffContinue);
  // The whole string moved on, so its own header opens the record; a repeated option byte is
  // needed just where characters were split.
  EXPECT_EQ(records[1].body, QByteArray::fromHex("030000") + "xyz");  // no option byte in front
}

TEST(BiffStream, EmptyStringAndRuns)
{
  TBiffStream stream(false);
  stream.Add(0x00FC);
  TBiffUCS(QString(), true).Flush(stream);
  TBiffUCS rich(QStringLiteral("ab"), false);
  rich.AddFormat(1, 5);
  rich.Flush(stream);
  // The empty string is a count of 0 and an option byte. The second has a one-byte count of 2,
  // option 0x08 for runs, one run, the characters, then the run itself: font 5 from character 1.
  EXPECT_EQ(biffRecords(bytesOf(stream))[0].body, QByteArray::fromHex("0000"
                                                                      "00"
                                                                      "02"
                                                                      "08"
                                                                      "0100"
                                                                      "6162"
                                                                      "01000500"));
}

TEST(BiffStream, StripCR)
{
  QString text = QStringLiteral("one\r\ntwo\r\n");
  BiffStripCR(text);
  EXPECT_EQ(text, "one\ntwo\n");
}

TEST(BiffStream, CachedStreamMatchesMemoryAndLeavesNoFiles)
{
  // A folder of its own: other tests running at the same time make files too.
  QTemporaryDir tempFolder;
  ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tempFolder.path()));
  const auto countTempFiles = [] {
    return QDir(vlxSystemTempFolder()).entryList({"vl*"}, QDir::Files).size();
  };
  const qsizetype before = countTempFiles();
  QByteArray cachedBytes;
  std::vector<QByteArray> streams;
  for (bool cached : {false, true}) {
    TBiffStream stream(cached);
    // The fixed seed gives both passes the same lengths, so the two streams can be compared.
    std::mt19937 gen(5);
    // Several megabytes, so the cached form spills to its files.
    for (int i = 0; i < 3000; ++i) {
      TBiffRecord r = stream.Add(uint16_t(0x0200 + i % 7));
      // Below 3000 bytes a body never needs a CONTINUE, so record numbers equal the loop's i and
      // record 2999 is the last one.
      QByteArray body(qsizetype(gen() % 3000), char('a' + i % 26));
      if (!body.isEmpty()) r.Write(body);
    }
    // Changes an early record after thousands of later ones, which the cached form must manage as
    // well.
    stream.GetRecord(10).WriteBytes(0, 0x01020304, 4);
    EXPECT_EQ(stream.GetRecord(2999).Id(), 0x0200 + 2999 % 7);
    streams.push_back(bytesOf(stream));
    if (cached) {
      // Counted while the stream is alive; the count after the loop shows that its files go with
      // it.
      EXPECT_GT(countTempFiles(), before);
    }
  }
  EXPECT_GT(streams[0].size(), 4 << 20);
  EXPECT_EQ(streams[0], streams[1]);
  EXPECT_EQ(countTempFiles(), before);
}

// xlrd reads long strings that run across CONTINUE records.
TEST(BiffStream, XlrdReadsLongStrings)
{
  QString wide;
  // Every second character needs 16 bits, so a wrong width or a split at an odd byte would garble
  // the text.
  for (int i = 0; i < 10000; ++i)
    wide.append(QChar(i % 2 ? 0x0416 : 'a' + i % 26));
  const QString narrow = QString(10000, QChar('n'));
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->AddCell(std::make_unique<TBiffTextCell>(0, 0, book.AddString(narrow)));
  sheet->AddCell(std::make_unique<TBiffTextCell>(1, 0, book.AddString(wide)));
  // Differs from the first string in its last character alone, far behind the first record's end,
  // and still must get an entry of its own.
  sheet->AddCell(std::make_unique<TBiffTextCell>(2, 0, book.AddString(narrow + "!")));
  book.AddSheet(std::move(sheet));
  QTemporaryDir dir;
  const QJsonObject result = readJson("xls_read.py", {saveWorkbook(biffStream(book), dir)});
  const QJsonArray cells = result["sheets"][0]["cells"].toArray();
  ASSERT_EQ(cells.size(), 3);
  EXPECT_EQ(cells[0][3].toString(), narrow);
  EXPECT_EQ(cells[1][3].toString(), wide);
  EXPECT_EQ(cells[2][3].toString(), narrow + "!");
}
