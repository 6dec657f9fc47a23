// A report over a query on a table of 100,000 rows: the engine prepares it
// through the client data set over the query, and the PDF export writes
// every row (checked with pdfinfo and pdftotext). The client data set keeps
// what lies beyond its memory bound in a temporary file and still walks
// every record both ways.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "DataFixture.h"
#include "export/pdf/vlxExportPDF.h"

using namespace velmora;
using namespace velmora::test;

TEST_F(DataReport, HundredThousandRowsPrepareAndExportToPdf)
{
  constexpr int kRows = 100000;
  const QString file =
      MakeSqlite(QStringLiteral("CREATE TABLE big (N INTEGER, T TEXT);\n"
                                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                "WHERE n < %1)\n"
                                "INSERT INTO big SELECT n, 'row ' || n FROM c;\n")
                     .arg(kRows)
                     .toUtf8());
  TvlxDBXQuery* query =
      AddSqliteQuery(file, QStringLiteral("SELECT N, T FROM big WHERE N >= :FROM ORDER BY N"));
  query->ParamByName(QStringLiteral("FROM"))->SetExpression(QStringLiteral("1"));
  Report->EngineOptions()->SetUseFileCache(true);
  AddBand(query, QStringLiteral("[Query.\"T\"]"));
  auto* band = dynamic_cast<TvlxBand*>(Report->FindObject(QStringLiteral("MasterData1")));
  ASSERT_NE(band, nullptr);
  band->SetHeight(16);
  dynamic_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")))->SetBounds(0, 0, 200, 16);

  ASSERT_TRUE(Report->PrepareReport()) << Report->Errors()->Text().toStdString();
  const int pages = Report->PreviewPages()->Count();
  ASSERT_GT(pages, 100);

  const QString pdf = Dir.filePath(QStringLiteral("big.pdf"));
  TvlxPDFExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(pdf);
  ASSERT_TRUE(Report->Export(&filter)) << Report->Errors()->Text().toStdString();

  const ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.out.contains(QStringLiteral("Pages:           %1").arg(pages).toUtf8()))
      << info.out.constData();
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, {}, 600000);
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  // Every row once, in order.
  const QStringList rows = QString::fromUtf8(text.out).split(
      QRegularExpression(QStringLiteral("[\\r\\n\\f]+")), Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), kRows);
  EXPECT_EQ(rows.first(), QStringLiteral("row 1"));
  EXPECT_EQ(rows[49999], QStringLiteral("row 50000"));
  EXPECT_EQ(rows.last(), QStringLiteral("row 100000"));
}

// A result far beyond the client data set's memory bound: the records past
// it go to one temporary file only this user can read, every record
// reads back with its values whichever way the data set walks (forward,
// back from the end, bookmarks, Locate), and the file goes when the data
// set closes.
TEST_F(DataReport, DbxClientDataSetKeepsRecordsBeyondItsBoundInAFile)
{
  constexpr int kRows = 2000;
  const QString file =
      MakeSqlite(QStringLiteral("CREATE TABLE big (N INTEGER, T TEXT, A REAL, B BLOB, P TEXT);\n"
                                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                "WHERE n < %1)\n"
                                "INSERT INTO big SELECT n, 'Zürich ' || n, n / 4.0, "
                                "CASE WHEN n % 3 = 0 THEN NULL ELSE zeroblob(n % 7 + 1) END, "
                                "replace(hex(zeroblob(100)), '0', 'x') FROM c;\n")
                     .arg(kRows)
                     .toUtf8());
  const QString temp = Dir.filePath(QStringLiteral("temp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  const QByteArray oldTemp = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.toLocal8Bit());
  struct TRestore {
    QByteArray Value;
    ~TRestore()
    {
      if (Value.isNull())
        qunsetenv("TMPDIR");
      else
        qputenv("TMPDIR", Value);
    }
  } restore{oldTemp};
  // The record files the process holds open there, by their modes: the
  // file may have no name at all (made unnamed where the system can).
  const auto recordFiles = [&] {
    std::vector<mode_t> modes;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      const QByteArray link = QFile::encodeName(descriptors.filePath(fd));
      char target[4096];
      const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
      if (length <= 0) continue;
      const QString name = QFile::decodeName(QByteArray(target, length));
      if (!name.startsWith(temp + QStringLiteral("/#")) &&
          !name.startsWith(temp + QStringLiteral("/velmora-records-")))
        continue;
      struct stat info {};
      if (stat(link.constData(), &info) == 0) modes.push_back(info.st_mode & 0777);
    }
    return modes;
  };

  TSQLConnection connection;
  connection.SetDatabaseName(file);
  TSQLQuery query;
  query.SetSQLConnection(&connection);
  query.SQL().SetText(QStringLiteral("SELECT N, T, A, B, P FROM big ORDER BY N"));
  TvlxDBXDataset ds(nullptr, std::make_unique<TvlxDBXBoundedRecords>(16 * 1024));
  ds.SetDataset(&query);
  ds.SetBufferRecords(100);
  ds.Open();
  const std::vector<mode_t> files = recordFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.front() & 077, 0u) << std::oct << files.front();

  const auto expectRow = [&](int n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(ds.FieldByName(QStringLiteral("N"))->AsInteger(), n);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("Zürich %1").arg(n));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("A"))->AsFloat(), n / 4.0);
    TField* blob = ds.FieldByName(QStringLiteral("B"));
    if (n % 3 == 0)
      EXPECT_TRUE(blob->IsNull());
    else
      EXPECT_EQ(blob->AsBytes(), QByteArray(n % 7 + 1, '\0'));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("P"))->AsString(), QString(200, u'x'));
    EXPECT_EQ(ds.RecNo(), n);
  };
  TBookmark early, late;
  int n = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    expectRow(++n);
    if (n == 5) early = ds.GetBookmark();
    if (n == kRows - 5) late = ds.GetBookmark();
  }
  EXPECT_EQ(n, kRows);
  for (ds.Last(); !ds.Bof(); ds.Prior())
    expectRow(n--);
  EXPECT_EQ(n, 0);
  ds.GotoBookmark(late);
  expectRow(kRows - 5);
  ds.GotoBookmark(early);
  expectRow(5);
  EXPECT_EQ(ds.RecordCount(), kRows);
  ASSERT_TRUE(ds.Locate(QStringLiteral("T"), Variant(QStringLiteral("Zürich 1999")), TLocateOptions()));
  expectRow(1999);

  ds.Close();
  EXPECT_TRUE(recordFiles().empty());
}
