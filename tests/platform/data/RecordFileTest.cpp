#include <gtest/gtest.h>

#include <vector>

#include "platform/data/RecordFile.h"

using namespace velmora;

namespace {

// Record n of a table whose cells hold every kind a dataset keeps, a text
// long enough that the records fill several chunks of the file, and a blob.
std::vector<TRecordCell> Row(int n)
{
  std::vector<TRecordCell> cells(11);
  cells[1].SetValue(Variant::Null());
  cells[2].SetValue(Variant(n % 2 == 0));
  cells[3].SetValue(Variant(n));
  cells[4].SetValue(Variant(static_cast<long long>(n) * 10000000000LL));
  cells[5].SetValue(Variant(n / 7.0));
  cells[6].SetValue(Variant::FromDate(45000.5 + n));
  cells[7].SetValue(Variant::FromCurrencyScaled(qint64(n) * 12345));
  cells[8].SetValue(Variant(QStringLiteral("Kunde %1 – Zürich ✓ ").arg(n).repeated(1 + n % 40)));
  cells[9].SetBytes(QByteArray(n % 5 + 1, char(n)));
  cells[10].SetValue(Variant(QString()));
  return cells;
}

void ExpectSame(const std::vector<TRecordCell>& Want, const std::vector<TRecordCell>& Got)
{
  ASSERT_EQ(Want.size(), Got.size());
  for (size_t c = 0; c < Want.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Got[c].Value().VarType(), Want[c].Value().VarType());
    EXPECT_EQ(Got[c].Bytes(), Want[c].Bytes());
    if (Want[c].Value().IsEmpty() || Want[c].Value().IsNull()) continue;
    EXPECT_EQ(Got[c].Value().AsString(), Want[c].Value().AsString());
  }
}

TEST(RecordFile, GivesBackEveryValueByNumberInAnyOrder)
{
  TRecordFile file;
  const int rows = 3000;
  std::vector<TRecordCell> got;
  for (int n = 0; n < rows; ++n) {
    file.Add(Row(n));
    // A record just added reads back before it reaches the file.
    if (n % 500 == 0) {
      file.Get(n, got);
      ExpectSame(Row(n), got);
    }
  }
  ASSERT_EQ(file.Count(), rows);
  for (int n = rows - 1; n >= 0; n -= 7) {
    file.Get(n, got);
    ExpectSame(Row(n), got);
  }
  for (int n : {0, rows - 1, 1234, 1, 2999, 17}) {
    file.Get(n, got);
    ExpectSame(Row(n), got);
  }
}

TEST(RecordFile, ClearedItStartsAgain)
{
  TRecordFile file;
  for (int n = 0; n < 2000; ++n)
    file.Add(Row(n));
  file.Clear();
  EXPECT_EQ(file.Count(), 0);
  for (int n = 100; n < 300; ++n)
    file.Add(Row(n));
  std::vector<TRecordCell> got;
  file.Get(0, got);
  ExpectSame(Row(100), got);
  file.Get(199, got);
  ExpectSame(Row(299), got);
}

}  // namespace
