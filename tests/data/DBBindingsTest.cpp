// The data-access classes in report scripts: a script walks a query and
// sums a field, filters records with OnFilterRecord, changes a field's text
// with OnGetText, locates records with the two options of Locate, and reads
// and sets query parameters.
#include "DataFixture.h"
#include "script/zs_iinterpreter.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// N runs from 1 to 10 without gaps, so a sum tells how many rows were read: 10 for four rows, 55
// for all ten. The mixed upper and lower case in T is what the Locate cases depend on.
const QByteArray kNumbers =
    "CREATE TABLE numbers (N INTEGER, T TEXT);\n"
    "INSERT INTO numbers VALUES (1, 'Apple'), (2, 'banana'), (3, 'Cherry'), (4, 'date'), (5, 'Elder'),\n"
    "  (6, 'fig'), (7, 'Grape'), (8, 'honeydew'), (9, 'Ice'), (10, 'jujube');\n";

class DBBindings : public DataReport {
 protected:
  void SetUp() override
  {
    // The base fixture is set up first because the lines below already use its report and helpers.
    DataReport::SetUp();
    Query = AddSqliteQuery(MakeSqlite(kNumbers),
                           QStringLiteral("SELECT N, T FROM numbers WHERE N <= :TOP ORDER BY N"));
    Query->ParamByName(QStringLiteral("TOP"))->SetExpression(QStringLiteral("10"));
    auto* page = new TvlxReportPage(Report.get());
    page->SetName(QStringLiteral("ScriptPage"));
    // The memos serve as the scripts' output: a script assigns their Text by component name and
    // the test reads it back through Text().
    for (const char* name : {"MemoA", "MemoB", "MemoC", "MemoD"}) {
      auto* memo = new TvlxMemoView(page);
      memo->SetName(QString::fromLatin1(name));
    }
  }
  void TearDown() override
  {
    // The query is closed while the report and its database still exist. The null check covers a
    // SetUp that failed before the query was made.
    if (Query) Query->Close();
    DataReport::TearDown();
  }

  // Runs `code` as the template's PascalScript main block.
  void Run(const QString& code)
  {
    Report->SetScriptLanguage(QStringLiteral("PascalScript"));
    Report->ScriptText()->SetText(code);
    // A failed ASSERT leaves only this method, not the calling test, whose later checks still run
    // on whatever the memos then hold.
    ASSERT_TRUE(Report->PrepareScript()) << Report->Errors()->Text().toStdString();
    // Only the script runs here; no report is prepared, so a script that needs records has to open
    // the query itself.
    Report->Script()->Execute();
    EXPECT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString();
  }
  QString Text(const char* name)
  {
    QString text = dynamic_cast<TvlxMemoView*>(Report->FindObject(QString::fromLatin1(name)))->Text();
    // A memo's text can end in a line break; one is cut off so that the tests compare the bare
    // value.
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text;
  }

  TvlxDBXQuery* Query = nullptr;
};

}  // namespace

TEST_F(DBBindings, ScriptWalksAQueryAndSumsAField)
{
  // The script sets TOP to 4 and then, reading it back, to 6. Opening the query evaluates the
  // expression and makes it 10, so the sum is 55 and not the 21 that six rows would give.
  Run(QStringLiteral(
      "var s: Integer;\n"
      "begin\n"
      "  Query1.ParamByName('TOP').Value := 4;\n"
      "  Query1.ParamByName('TOP').Value := Query1.Params.Items[0].Value + 2;\n"
      "  Query1.Active := True;\n"
      "  s := 0;\n"
      "  Query1.DataSet.First;\n"
      "  while not Query1.DataSet.Eof do begin\n"
      "    s := s + Query1.FieldByName('N').AsInteger;\n"
      "    Query1.DataSet.Next;\n"
      "  end;\n"
      "  MemoA.Text := IntToStr(s);\n"
      "  MemoB.Text := IntToStr(Query1.RecordCount) + ' ' + IntToStr(Query1.Params.IndexOf('top'));\n"
      "  if Query1.IsEmpty then MemoC.Text := 'empty' else MemoC.Text := 'rows';\n"
      "  Query1.Last;\n"
      "  MemoD.Text := Query1.Fields.Fields[1].AsString;\n"
      "end."));
  // The expression "10" wins over the value the script set: it is evaluated
  // whenever the query opens.
  EXPECT_EQ(Text("MemoA"), QStringLiteral("55"));
  // Ten records, and index 0 for 'top': IndexOf ignores case and counts from zero.
  EXPECT_EQ(Text("MemoB"), QStringLiteral("10 0"));
  EXPECT_EQ(Text("MemoC"), QStringLiteral("rows"));
  EXPECT_EQ(Text("MemoD"), QStringLiteral("jujube"));

  // Without an expression the script's value counts.
  Query->Close();
  Query->ParamByName(QStringLiteral("TOP"))->SetExpression(QString());
  Run(
      QStringLiteral("var s: Integer;\n"
                     "begin\n"
                     "  Query1.ParamByName('TOP').Value := 4;\n"
                     "  Query1.Active := True;\n"
                     "  s := 0;\n"
                     "  while not Query1.DataSet.Eof do begin\n"
                     "    s := s + Query1.DataSet.FieldByName('N').Value;\n"
                     "    Query1.DataSet.Next;\n"
                     "  end;\n"
                     "  MemoA.Text := IntToStr(s);\n"
                     "  try\n"
                     "    Query1.ParamByName('Nothing');\n"
                     "  except\n"
                     "    MemoB.Text := ExceptionMessage;\n"
                     "  end;\n"
                     "end."));
  // TOP stays 4, and 1 + 2 + 3 + 4 is 10. This script never calls First, since a freshly opened
  // query already stands on its first record.
  EXPECT_EQ(Text("MemoA"), QStringLiteral("10"));
  EXPECT_EQ(Text("MemoB"), QStringLiteral("Parameter \"Nothing\" not found"));
}

TEST_F(DBBindings, OnFilterRecordHidesRecordsTheScriptRefuses)
{
  // Through the report: the band prints the records the filter accepts.
  AddBand(Query, QStringLiteral("[Query.\"T\"]"));
  // The handler is assigned by the name of its procedure, and Filtered switches it on. It gets the
  // dataset positioned on the record in question and answers through the var parameter Accept.
  Report->ScriptText()->SetText(
      QStringLiteral("procedure OddOnly(DataSet: TDataSet; var Accept: Boolean);\n"
                     "begin\n"
                     "  Accept := DataSet.FieldByName('N').AsInteger mod 2 = 1;\n"
                     "end;\n"
                     "\n"
                     "begin\n"
                     "  Query1.DataSet.OnFilterRecord := 'OddOnly';\n"
                     "  Query1.Filtered := True;\n"
                     "end."));
  QStringList texts = PreparedTexts();
  texts.removeAll(QString());  // the empty memos of the script's page
  EXPECT_EQ(texts, QStringList({"Apple", "Cherry", "Elder", "Grape", "Ice"}));
}

TEST_F(DBBindings, OnGetTextChangesTheShownText)
{
  // The handler itself reads Sender.AsString, so AsString must give the stored value without
  // calling the handler. Only DisplayText goes through it, with the DisplayText argument True; the
  // "?" branch would reveal a call with False.
  Run(
      QStringLiteral("procedure Shout(Sender: TField; var Text: String; DisplayText: Boolean);\n"
                     "begin\n"
                     "  if DisplayText then Text := UpperCase(Sender.AsString) + '!' else Text := '?';\n"
                     "end;\n"
                     "\n"
                     "begin\n"
                     "  Query1.Active := True;\n"
                     "  Query1.FieldByName('T').OnGetText := 'Shout';\n"
                     "  Query1.DataSet.Next;\n"
                     "  MemoA.Text := Query1.FieldByName('T').DisplayText;\n"
                     "  MemoB.Text := Query1.FieldByName('T').AsString;\n"
                     "end."));
  EXPECT_EQ(Text("MemoA"), QStringLiteral("BANANA!"));
  EXPECT_EQ(Text("MemoB"), QStringLiteral("banana"));
}

// Locate passes on the two option bits (case-insensitive, partial key) and
// drops any other.
TEST_F(DBBindings, LocateKeepsOnlyItsTwoOptionBits)
{
  struct Case {
    const char* key;
    int options;
    const char* found;
  };
  // Bit 1 ignores case and bit 2 accepts a partial key. 7 is cut to 3, so BANA finds banana.
  // 0x7FFFFFFC has both low bits clear and acts as 0, an exact search. 6 is cut to 2, so cher is
  // partial but case-sensitive and misses Cherry.
  const Case cases[] = {
      {"BANANA", 0, "-"}, {"BANANA", 1, "2"}, {"bana", 0, "-"},          {"bana", 2, "2"},   {"BANA", 2, "-"},
      {"BANA", 3, "2"},   {"BANA", 7, "2"},   {"BANA", 0x7FFFFFFC, "-"}, {"Cherry", 4, "3"}, {"cher", 6, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.key)).arg(c.options).toStdString());
    Query->Close();
    // Each arg call fills both places of its marker, so the query's own Locate and that of its
    // DataSet get the same key and options. First puts the cursor back in between, so that the
    // second search does not start from the record the first one found.
    Run(QStringLiteral(
            "begin\n"
            "  Query1.Active := True;\n"
            "  if Query1.Locate('T', '%1', %2) then MemoA.Text := Query1.FieldByName('N').AsString\n"
            "  else MemoA.Text := '-';\n"
            "  Query1.DataSet.First;\n"
            "  if Query1.DataSet.Locate('T', '%1', %2) then MemoB.Text := Query1.FieldByName('N').AsString\n"
            "  else MemoB.Text := '-';\n"
            "end.")
            .arg(QLatin1String(c.key))
            .arg(c.options));
    EXPECT_EQ(Text("MemoA"), QLatin1String(c.found));
    EXPECT_EQ(Text("MemoB"), QLatin1String(c.found));
  }
}
