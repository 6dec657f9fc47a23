/*
 * Checks password protection of the workbook stream: which records stay readable, how a password
 * is removed or replaced, and whether an outside tool can open the result. Apart from the salt
 * check, which needs just two ciphers, the tests fill a workbook with the same cells, turn it into
 * a stream and compare records, whole streams or the cells read back.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "BiffTestSupport.h"
#include "export/biff/vlxBIFFRC4.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr uint16_t FilePassId = 0x002F;
constexpr uint16_t BoundSheetId = 0x0085;

// Two sheets of numbers and texts, large enough that records cross many
// 1,024-byte blocks.
void fill(TBiffWorkbook& Book)
{
  for (int s = 0; s < 2; ++s) {
    auto sheet = std::make_unique<TBiffSheet>(&Book);
    sheet->Name = QStringLiteral("Sheet %1").arg(s + 1);
    for (int r = 0; r < 300; ++r) {
      // Adding s makes the second sheet's numbers 1 higher than the first's, so sheets that were
      // mixed up would show in the values.
      sheet->AddCell(std::make_unique<TBiffNumberCell>(r, 0, r * 1.5 + s));
      sheet->AddCell(
          std::make_unique<TBiffTextCell>(r, 1, Book.AddString(QStringLiteral("row %1 Ж").arg(r))));
    }
    Book.AddSheet(std::move(sheet));
  }
}

}  // namespace

TEST(BiffEncryption, PlainWorkbookHasNoFilePass)
{
  TBiffWorkbook book;
  fill(book);
  book.SetPassword("secret");
  // An empty password must undo the one set before it, leaving no trace in the stream.
  book.SetPassword(QString());
  EXPECT_TRUE(biffRecords(biffStream(book), FilePassId).empty());
}

TEST(BiffEncryption, WhatStaysPlain)
{
  TBiffWorkbook plainBook, secretBook;
  fill(plainBook);
  fill(secretBook);
  secretBook.SetPassword("secret");
  const auto plain = biffRecords(biffStream(plainBook));
  const auto secret = biffRecords(biffStream(secretBook));
  ASSERT_EQ(secret.size(), plain.size() + 1);  // FILEPASS
  EXPECT_EQ(secret[0].body, plain[0].body);    // BOF
  EXPECT_EQ(secret[1].id, FilePassId);
  // With the 4-byte record header these 54 bytes make the 58 by which the sheet positions move
  // below.
  EXPECT_EQ(secret[1].size, 54);
  EXPECT_EQ(secret[1].body.left(6), QByteArray::fromHex("010001000100"));
  size_t changed = 0;
  for (size_t i = 2; i < secret.size(); ++i) {
    const TRecordInfo& s = secret[i];
    // FILEPASS sits at index 1 of the encrypted list only, so record i there pairs with record i -
    // 1 of the plain list.
    const TRecordInfo& p = plain[i - 1];
    ASSERT_EQ(s.id, p.id);
    ASSERT_EQ(s.size, p.size);
    if (s.id == BoundSheetId) {
      // The sheet positions differ by the FILEPASS record only.
      EXPECT_EQ(le32(s.body, 0), le32(p.body, 0) + 58);
      EXPECT_NE(s.body.mid(4), p.body.mid(4));
    } else if (s.id == biffBOF || s.id == 0x00E1) {
      EXPECT_EQ(s.body, p.body);
    } else if (s.size > 2) {
      // Bodies of one or two bytes are not counted, because so short a body can encrypt to itself
      // by chance.
      changed += s.body != p.body;
    }
  }
  EXPECT_GT(changed, 100u);
}

TEST(BiffEncryption, SaltComesFromTheRandomSource)
{
  // Two ciphers made at the same moment get different salts.
  TBiffRC4 a, b;
  EXPECT_NE(QByteArray(reinterpret_cast<const char*>(a.Salt()), 16),
            QByteArray(reinterpret_cast<const char*>(b.Salt()), 16));
}

// msoffcrypto-tool opens the file with the right password only; xlrd then
// reads the cells.
TEST(BiffEncryption, DecryptsWithTheRightPasswordOnly)
{
  TBiffWorkbook book;
  fill(book);
  book.SetPassword("first");
  book.SetPassword(QStringLiteral("Pässwörd"));  // a second password replaces the first
  QTemporaryDir dir;
  const QString path = saveWorkbook(biffStream(book), dir);
  const QString decrypted = dir.filePath("plain.xls");

  // The replaced password, one that differs only in the case of its first letter, and an empty
  // one.
  for (const char* wrong : {"first", "passwörd", ""}) {
    const ToolResult refused = runBiffScript("xls_decrypt.py", {path, QString::fromUtf8(wrong), decrypted});
    EXPECT_EQ(refused.exitCode, 2) << wrong << refused.out.constData() << refused.err.constData();
  }
  const ToolResult ok = runBiffScript("xls_decrypt.py", {path, QStringLiteral("Pässwörd"), decrypted});
  ASSERT_EQ(ok.exitCode, 0) << ok.out.constData() << ok.err.constData();
  const QJsonObject read = readJson("xls_read.py", {decrypted});
  const QJsonArray sheets = read["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_EQ(sheets[1]["name"].toString(), "Sheet 2");
  const QJsonArray cells = sheets[1]["cells"].toArray();
  ASSERT_EQ(cells.size(), 600);
  // Each row adds a number and then a text, so row r is at 2r and 2r + 1: 598 and 599 are row 299,
  // with the value 449.5.
  EXPECT_EQ(cells[598][3].toDouble(), 299 * 1.5 + 1);
  EXPECT_EQ(cells[599][3].toString(), QStringLiteral("row 299 Ж"));
}

TEST(BiffEncryption, CachedStreamGivesTheSameBytes)
{
  TBiffWorkbook book;
  fill(book);
  book.SetPassword("secret");
  // Both streams come from one workbook, so its salt must not change between writes.
  EXPECT_EQ(biffStream(book, true), biffStream(book, false));
}
