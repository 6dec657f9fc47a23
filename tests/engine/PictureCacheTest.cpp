/*
 * Checks a store that numbers pictures from 1 and gives back their encoded bytes or a decoded
 * picture by that number. Entries are appended to a shared segment, held in memory or in a
 * temporary file, and can be written to XML as hex and loaded again. The tests follow that path
 * from the hex conversion through adding and reading to the XML form, with damaged input on the
 * way. Numbers must survive saving, loading and damage, since they are how a picture is found
 * again.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "EngineTestSupport.h"
#include "core/vlxXML.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::encodedImage;
using velmora::test::runTool;

namespace {

std::unique_ptr<TPicture> pictureOf(const QByteArray& bytes)
{
  auto picture = std::make_unique<TPicture>();
  TBytesStream stream(bytes);
  picture->LoadFromStream(stream);
  return picture;
}

}  // namespace

TEST(PictureCache, HexRoundTripAndDamage)
{
  // The length 3 is passed because the first byte is zero, where a plain C string would end.
  EXPECT_EQ(vlxBytesToHex(QByteArray("\x00\x7f\xab", 3)), QStringLiteral("007FAB"));
  struct Case {
    const char* hex;
    QByteArray bytes;
    bool valid;
  } cases[] = {
      {"007fAB", QByteArray("\x00\x7f\xab", 3), true},
      {"0A1", QByteArray("\x0a"), false},     // odd last digit ignored
      {"0A1G22", QByteArray("\x0a"), false},  // stops at the first bad pair
      {"", QByteArray(), true},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected result, so a call that never sets it fails
    // the check.
    bool valid = !c.valid;
    EXPECT_EQ(vlxHexToBytes(QString::fromLatin1(c.hex), &valid), c.bytes) << c.hex;
    EXPECT_EQ(valid, c.valid) << c.hex;
  }
}

TEST(PictureCache, IndexesLengthsAndEmptyPictures)
{
  TvlxPictureCache cache;
  TPicture empty;
  // An empty or null picture gets 0 and takes no entry, so the first real picture below still gets
  // 1.
  EXPECT_EQ(cache.AddPicture(&empty), 0);
  EXPECT_EQ(cache.AddPicture(nullptr), 0);
  EXPECT_EQ(cache.Count(), 0);

  const QByteArray png = encodedImage(7, 5, "PNG");
  const QByteArray jpg = encodedImage(9, 4, "JPEG");
  auto a = pictureOf(png);
  auto b = pictureOf(jpg);
  EXPECT_EQ(cache.AddPicture(a.get()), 1);
  EXPECT_EQ(cache.AddPicture(b.get()), 2);
  // The first item runs to the next item's offset, the last to the segment's end.
  TPicture out;
  ASSERT_TRUE(cache.GetPicture(1, &out));
  EXPECT_EQ(out.Width(), 7);
  EXPECT_EQ(out.Height(), 5);
  ASSERT_TRUE(cache.GetPicture(2, &out));
  EXPECT_EQ(out.Width(), 9);
  // The expected size comes from the data the graphic itself saves, not from the length of the
  // bytes it was loaded from.
  EXPECT_EQ(cache.GetBytes(2).size(), b->Graphic()->SaveToData().size());
  // Out of range clears the picture, no error.
  for (int index : {0, -1, 3}) {
    // A good picture is loaded before each bad index, so a null graphic afterwards shows that the
    // failed call cleared it.
    ASSERT_TRUE(cache.GetPicture(1, &out));
    EXPECT_FALSE(cache.GetPicture(index, &out));
    EXPECT_EQ(out.Graphic(), nullptr) << index;
  }
  // Bytes that are no picture clear it too.
  const int junk = cache.AddBytes("not a picture");
  EXPECT_FALSE(cache.GetPicture(junk, &out));
  EXPECT_EQ(out.Graphic(), nullptr);
}

TEST(PictureCache, XmlFormCheckedByImageTools)
{
  if (!velmora::test::haveTool("xxd") || !velmora::test::haveTool("identify")) GTEST_SKIP() << "xxd/identify";
  TvlxPictureCache cache;
  auto png = pictureOf(encodedImage(12, 8, "PNG"));
  auto jpg = pictureOf(encodedImage(20, 10, "JPEG"));
  cache.AddPicture(png.get());
  cache.AddPicture(jpg.get());

  TvlxXMLDocument doc;
  doc.Root()->SetName(QStringLiteral("preparedreport"));
  TvlxXMLItem* section = doc.Root()->Add(QStringLiteral("picturecache"));
  // An item left from before must go when the cache is saved: with it still there the count would
  // be 3, not 2.
  section->Add(QStringLiteral("stale"));
  cache.SaveToXML(section);
  ASSERT_EQ(section->Count(), 2);

  const char* expected[] = {"PNG 12x8", "JPEG 20x10"};
  for (int i = 0; i < 2; ++i) {
    const QString hex = section->GetItem(i)->GetProp(QStringLiteral("stream"));
    EXPECT_EQ(hex, hex.toUpper());
    // The hex is turned back into bytes by an outside tool, so a mistake shared by the cache's own
    // two conversions would still show.
    const auto bytes =
        runTool(QStringLiteral("xxd"), {QStringLiteral("-r"), QStringLiteral("-p")}, hex.toLatin1());
    ASSERT_EQ(bytes.exitCode, 0);
    const auto id = runTool(QStringLiteral("identify"), {QStringLiteral("-")}, bytes.out);
    ASSERT_EQ(id.exitCode, 0) << id.err.constData();
    EXPECT_TRUE(id.out.contains(expected[i])) << id.out.constData();
  }

  // Through a saved document and back: same indexes, same bytes.
  TMemoryStream saved;
  doc.SaveToStream(saved);
  TvlxXMLDocument loaded;
  // Saving leaves the stream at its end, so it is rewound before loading.
  saved.SetPosition(0);
  loaded.LoadFromStream(saved);
  TvlxPictureCache again;
  TStringList errors;
  again.LoadFromXML(loaded.Root()->FindItem(QStringLiteral("picturecache")), &errors);
  EXPECT_EQ(errors.Count(), 0);
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.GetBytes(1), cache.GetBytes(1));
  EXPECT_EQ(again.GetBytes(2), cache.GetBytes(2));
}

TEST(PictureCache, DamagedHexIsAnErrorEntryAndKeepsIndexes)
{
  TvlxXMLItem section;
  // Pairs 41 and 42 give "AB", ZZ stops the reading, and the valid 43 after it is dropped. The
  // item still takes index 1, so "DE" stays at 2.
  section.Add(QStringLiteral("item"))->SetProp(QStringLiteral("stream"), QStringLiteral("4142ZZ43"));
  section.Add(QStringLiteral("item"))->SetProp(QStringLiteral("stream"), QStringLiteral("4445"));
  section.Add(QStringLiteral("item"));  // no stream at all: an empty picture
  TvlxPictureCache cache;
  TStringList errors;
  cache.LoadFromXML(&section, &errors);
  ASSERT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.GetBytes(1), QByteArray("AB"));
  EXPECT_EQ(cache.GetBytes(2), QByteArray("DE"));
  EXPECT_EQ(cache.GetBytes(3), QByteArray());
  // Only the damaged item is reported; the one with no stream is not an error.
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_TRUE(errors.Strings(0).contains(QStringLiteral("picture 1"))) << errors.Strings(0).toStdString();
  // Without an error list the damage is still survived.
  cache.LoadFromXML(&section, nullptr);
  // Loading replaces the earlier entries: three again, not six.
  EXPECT_EQ(cache.Count(), 3);
}

TEST(PictureCache, FileModeUsesPrivateTempFilesRemovedOnClear)
{
  // Declared before the cache, so the cache is destroyed first and removes its files while the
  // directory still exists.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TvlxPictureCache cache;
  cache.SetTempDir(dir.path());
  cache.SetUseFileCache(true);
  cache.AddBytes("first");
  cache.AddBytes("second");
  // Settings are fixed by the first segment.
  cache.SetUseFileCache(false);
  cache.SetTempDir(QStringLiteral("elsewhere"));
  EXPECT_TRUE(cache.UseFileCache());
  EXPECT_EQ(cache.TempDir(), dir.path());
  // Both entries share one segment, hence one file.
  ASSERT_EQ(cache.TempFiles().size(), 1);
  const QString file = cache.TempFiles().first();
  EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("vlPic")));
  EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
  EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  EXPECT_EQ(cache.GetBytes(1), QByteArray("first"));
  EXPECT_EQ(cache.GetBytes(2), QByteArray("second"));
  // Adding after reads must still append at the end of the file, wherever the reads left its
  // position.
  cache.AddBytes("third");
  EXPECT_EQ(cache.GetBytes(3), QByteArray("third"));
  cache.Clear();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(cache.Count(), 0);
  // After Clear the mode may change; destruction removes the files too.
  cache.SetUseFileCache(false);
  cache.AddBytes("memory");
  EXPECT_TRUE(cache.TempFiles().isEmpty());
  // Kept outside the block so the path can be checked once the cache that owned the file is gone.
  QString second;
  {
    TvlxPictureCache other;
    other.SetTempDir(dir.path());
    other.SetUseFileCache(true);
    other.AddBytes("x");
    second = other.TempFiles().value(0);
    EXPECT_TRUE(QFile::exists(second));
  }
  EXPECT_FALSE(QFile::exists(second));
}
