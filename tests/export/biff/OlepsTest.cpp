/*
 * Checks the OLE property-set writer at three depths: the raw bytes of a flushed stream, the data
 * of single properties, and a whole compound file read back by olefile. The byte tests add strings
 * to a set, flush the stream to memory and read little-endian fields at fixed offsets. The
 * workbook test sends one sample summary through both summary writers into streams of the same
 * document, saves it in a temporary folder and compares what the Python reader reports. The tests
 * share constants and helpers but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include "BiffTestSupport.h"
#include "export/biff/vlxCbff.h"
#include "export/biff/vlxOleps.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

using namespace velmora;
using velmora::test::le16;
using velmora::test::le32;

namespace {

const TOlepsFmtId SummaryId = OlepsFmtId("F29F85E0-4FF9-1068-AB91-08002B27B3D9");

QByteArray flush(TOlepsStream& Stream)
{
  TMemoryStream out;
  Stream.Flush(out);
  return out.Bytes();
}

// The texts all differ, so a value written under the wrong property shows up as a mismatch. No
// last author and no save time are set here, yet the workbook test expects both: they come from
// Author and Created.
TOlepsSummary sampleSummary()
{
  TOlepsSummary s;
  s.Title = "Quarterly sales";
  s.Subject = "Sales by region";
  s.Author = "Ann Author";
  s.Keywords = "sales, regions";
  s.Revision = "3";
  s.Application = "Velmora";
  s.Comments = "Prepared from the ledger";
  s.Category = "Reports";
  s.Company = "Example Ltd";
  s.Manager = "Max Manager";
  // 12:30 in Berlin in summer is 10:30 UTC.
  s.Created = QDateTime(QDate(2024, 6, 1), QTime(12, 30, 0), QTimeZone("Europe/Berlin"));
  return s;
}

}  // namespace

TEST(Oleps, StreamHeaderAndFirstSectionAt48)
{
  TOlepsStream stream;
  stream.Add(SummaryId)->AddAnsi(2, "abc");
  const QByteArray bytes = flush(stream);
  EXPECT_EQ(le16(bytes, 0), 0xFFFE);
  EXPECT_EQ(le16(bytes, 2), 0);
  EXPECT_EQ(le32(bytes, 4), 0x00020001u);
  EXPECT_EQ(bytes.mid(8, 16), QByteArray(16, '\0'));
  EXPECT_EQ(le32(bytes, 24), 1u);
  // The first three groups of the id are stored little-endian and the last eight bytes in written
  // order, so F29F85E0 becomes E0859FF2, 4FF9 becomes F94F and 1068 becomes 6810.
  EXPECT_EQ(bytes.mid(28, 16), QByteArray::fromHex("E0859FF2F94F6810AB9108002B27B3D9"));
  // The 28 bytes before the id, its 16 bytes and this 4-byte offset end at 48, so the section
  // follows without a gap.
  EXPECT_EQ(le32(bytes, 44), 48u);
  // A section starts with its own size, which counts this field too; with one section it reaches
  // to the end of the stream.
  EXPECT_EQ(le32(bytes, 48), uint32_t(bytes.size() - 48));
}

TEST(Oleps, SectionLayouts)
{
  struct Case {
    const char* what;
    QList<QByteArray> strings;  // one type-30 property each
    int properties;
    uint32_t sectionSize;
    uint32_t firstOffset;  // of the first property's value, from the section start
  };
  // Values are padded to 4 bytes: "abcd" and its null take 5 and fill 8, so the value needs 4 + 4
  // + 8 = 16. A one-character string needs 4 + 4 + 4 = 12, so eleven make 8 + 88 + 132 = 228, with
  // the first value behind the index at 8 + 88 = 96.
  const QList<Case> cases = {
      {"all strings empty", {"", ""}, 0, 8, 0},
      // 8 + 8 index bytes, then type (4) + count (4) + "abc\0" (4).
      {"3 characters", {"abc"}, 1, 16 + 12, 16},
      {"4 characters", {"abcd"}, 1, 16 + 16, 16},
      {"eleven properties",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       11,
       8 + 8 * 11 + 11 * 12,
       96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOlepsStream stream;
    TOlepsPropSet* set = stream.Add(SummaryId);
    int id = 2;
    for (const QByteArray& s : c.strings)
      set->AddAnsi(id++, s);
    const QByteArray section = flush(stream).mid(48);
    EXPECT_EQ(le32(section, 0), c.sectionSize);
    EXPECT_EQ(uint32_t(section.size()), c.sectionSize);
    EXPECT_EQ(le32(section, 4), uint32_t(c.properties));
    // An empty section is just its size and its count, 8 bytes, with no index entry to read at
    // offset 12.
    if (c.properties == 0) continue;
    // Index entries start at 8 with the property id, and the value's offset follows at 12.
    EXPECT_EQ(le32(section, 12), c.firstOffset);
    EXPECT_EQ(le16(section, c.firstOffset), olepsVtLpstr);
    // The count takes in the null but not the padding: 5 for "abcd", although 8 bytes are stored.
    EXPECT_EQ(le32(section, c.firstOffset + 4), uint32_t(c.strings.first().size() + 1));
  }
}

TEST(Oleps, StringForms)
{
  TOlepsProp ansi(2, olepsVtLpstr);
  // Written directly, an empty string is a bare zero count without a null; the Add methods below
  // create no property for it at all.
  ansi.WriteAnsi("");
  EXPECT_EQ(ansi.Data(), QByteArray(4, '\0'));
  TOlepsProp ucs(2, olepsVtLpstr);
  // This form counts bytes: two characters and the null make 6, then two bytes of padding.
  ucs.WriteUCS(QStringLiteral("ab"));
  EXPECT_EQ(ucs.Data(), QByteArray::fromHex("06000000"
                                            "610062000000"
                                            "0000"));
  TOlepsPropSet set(SummaryId);
  EXPECT_EQ(set.AddUnicode(2, QString()), nullptr);
  EXPECT_EQ(set.AddUCS(2, QString()), nullptr);
  EXPECT_EQ(set.AddAnsi(2, QByteArray()), nullptr);
  // This form counts characters: three and the null make 4, and their 8 bytes need no padding.
  EXPECT_EQ(set.AddUnicode(3, QStringLiteral("abc"))->Data(), QByteArray::fromHex("04000000"
                                                                                  "6100620063000000"));
  // The three refused strings left nothing in the set.
  EXPECT_TRUE(set.Props().size() == 1);
}

TEST(Oleps, TimesAreUtcFileTimes)
{
  const QDateTime berlin(QDate(2024, 6, 1), QTime(12, 30, 0), QTimeZone("Europe/Berlin"));
  const QDateTime utc(QDate(2024, 6, 1), QTime(10, 30, 0), QTimeZone::utc());
  // Berlin is two hours ahead of UTC on this date, so both values name one instant. File times
  // count steps of 100 nanoseconds, which is why the check below expects the seconds times
  // 10,000,000.
  EXPECT_EQ(OlepsFileTime(berlin), OlepsFileTime(utc));
  // 1601-01-01 to 1970-01-01 is 11,644,473,600 seconds.
  EXPECT_EQ(OlepsFileTime(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())), 116444736000000000ull);
}

// The two streams of a workbook, read by olefile's metadata reader.
TEST(Oleps, OlefileReadsTheSummaryOfAWorkbook)
{
  const TOlepsSummary summary = sampleSummary();
  TCbffDocument doc;
  // This is over the compound file format's usual 4096-byte limit for small streams.
  doc.Root()->Add("Workbook")->Stream().WriteBytes(QByteArray(5000, 'w'));
  OlepsWriteSummaryInformation(summary, doc.Root()->Add(OlepsSummaryInformationName())->Stream());
  OlepsWriteDocumentSummaryInformation(summary,
                                       doc.Root()->Add(OlepsDocumentSummaryInformationName())->Stream());
  TMemoryStream out;
  doc.Flush(out);
  QTemporaryDir dir;
  const QString path = dir.filePath("summary.xls");
  SaveFileAtomic(path, out.Bytes());
  const QJsonObject result = test::readJson("ole_read.py", {path, "--metadata"});
  EXPECT_TRUE(result.value("warnings").toArray().isEmpty());
  const QJsonObject meta = result.value("metadata").toObject();
  EXPECT_EQ(meta.value("codepage").toString(), "1200");
  EXPECT_EQ(meta.value("codepage_doc").toString(), "1200");
  EXPECT_EQ(meta.value("title").toString(), summary.Title);
  EXPECT_EQ(meta.value("subject").toString(), summary.Subject);
  EXPECT_EQ(meta.value("author").toString(), summary.Author);
  EXPECT_EQ(meta.value("last_saved_by").toString(), summary.Author);
  EXPECT_EQ(meta.value("keywords").toString(), summary.Keywords);
  EXPECT_EQ(meta.value("comments").toString(), summary.Comments);
  EXPECT_EQ(meta.value("revision_number").toString(), summary.Revision);
  EXPECT_EQ(meta.value("creating_application").toString(), summary.Application);
  EXPECT_EQ(meta.value("category").toString(), summary.Category);
  EXPECT_EQ(meta.value("company").toString(), summary.Company);
  EXPECT_EQ(meta.value("manager").toString(), summary.Manager);
  EXPECT_EQ(meta.value("security").toString(), "0");
  // olefile gives FILETIMEs as UTC times.
  EXPECT_EQ(meta.value("create_time").toString(), "2024-06-01 10:30:00");
  EXPECT_EQ(meta.value("last_saved_time").toString(), "2024-06-01 10:30:00");
}
