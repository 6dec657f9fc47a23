// The aggregate list on its own: which calls the memos of a page register,
// and how the accumulators add, reset, keep and answer. Rows are fed by
// hand; expressions are answered by a small evaluator standing in for the
// report's script.
#include <gtest/gtest.h>

#include <map>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxVariables.h"
#include "engine/vlxAggregate.h"
#include "platform/base/Exceptions.h"

using namespace velmora;

namespace {

// Answers an expression with the current row's value of that name.
class RowEvaluator : public TvlxExpressionEvaluator {
 public:
  Variant Calc(const QString& Expression) override
  {
    auto it = Row.find(Expression);
    return it == Row.end() ? Variant::Null() : it->second;
  }
  std::map<QString, Variant> Row;
};

class Aggregates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxObjectModelStartup(); }

  void SetUp() override
  {
    report.SetEvaluator(&eval);
    page = new TvlxReportPage(&report);
    master = band<TvlxMasterData>("MasterData1");
    detail = band<TvlxDetailData>("DetailData1");
    footer = band<TvlxFooter>("Footer1");
    pageFooter = band<TvlxPageFooter>("PageFooter1");
    summary = band<TvlxReportSummary>("ReportSummary1");
    // The band tree the engine builds before it collects the calls.
    page->FSubBands = {master};
    master->FFooter = footer;
    master->FSubBands = {detail};
  }
  void TearDown() override { report.SetEvaluator(nullptr); }

  template <class T>
  T* band(const char* name)
  {
    auto* b = new T(page);
    b->SetName(QString::fromLatin1(name));
    return b;
  }
  TvlxMemoView* memo(TvlxBand* parent, const QString& text)
  {
    auto* m = new TvlxMemoView(parent);
    m->CreateUniqueName();
    m->Lines()->SetText(text);
    return m;
  }
  TvlxAggregateItem* only()
  {
    EXPECT_EQ(list.Count(), 1);
    return list.Count() ? list.Items(0) : nullptr;
  }
  // Feeds one row to the items of Band.
  void row(TvlxBand* b, const Variant& v, int column = 0)
  {
    eval.Row[QStringLiteral("X")] = v;
    list.AddValue(b, column);
  }
  Variant value(const char* name, const char* expr, TvlxBand* parent, int flags = 0, int column = 0)
  {
    return list.GetValue(parent, column, QString::fromLatin1(name), QString::fromLatin1(expr), nullptr,
                         flags);
  }

  RowEvaluator eval;
  TvlxReport report;
  TvlxReportPage* page = nullptr;
  TvlxMasterData* master = nullptr;
  TvlxDetailData* detail = nullptr;
  TvlxFooter* footer = nullptr;
  TvlxPageFooter* pageFooter = nullptr;
  TvlxReportSummary* summary = nullptr;
  TvlxAggregateList list{&report};
};

}  // namespace

TEST_F(Aggregates, CallsFoundInMemoTexts)
{
  struct Case {
    const char* text;
    // function, expression, band, count-invisible, running, call text; one line per item
    std::vector<std::tuple<TvlxAggregateFunction, QString, QString, bool, bool, QString>> items;
  };
  const std::vector<Case> cases = {
      {"Total [SUM(<DS.\"Amount\">)]",
       {{agSum, "<DS.\"Amount\">", "MasterData1", false, false, "SUM(<DS.\"Amount\">)"}}},
      {"[sum( X , DetailData1 , 3 )] and [COUNT(DetailData1,1)] [Count()]",
       {{agSum, "X", "DetailData1", true, true, "sum( X , DetailData1 , 3 )"},
        {agCount, "", "DetailData1", true, false, "COUNT(DetailData1,1)"},
        {agCount, "", "MasterData1", false, false, "Count()"}}},
      // Commas and brackets inside quotes and nested calls belong to the
      // argument; a call inside another expression is found too.
      {"[AVG(IIF(A > 0, (B), 'x,y)'), NoSuchBand, 2)]",
       {{agAvg, "IIF(A > 0, (B), 'x,y)')", "MasterData1", false, true,
         "AVG(IIF(A > 0, (B), 'x,y)'), NoSuchBand, 2)"}}},
      {"[FormatFloat('0.00', MAX(X) - MIN(<DS.\"Y\">))]",
       {{agMax, "X", "MasterData1", false, false, "MAX(X)"},
        {agMin, "<DS.\"Y\">", "MasterData1", false, false, "MIN(<DS.\"Y\">)"}}},
      // Inside quotes, with a blank before the parenthesis, as the last
      // character, or never closed: no call.
      {"[' SUM(X) ' + Str(SUM (X))] [SUM(] [MAX(X]", {}},
      // A variable holding a call stands for it; one that refers to itself
      // is expanded once.
      {"[Running] [Loop]",
       {{agSum, "X", "MasterData1", false, true, "SUM(X,,2)"},
        {agCount, "", "MasterData1", false, false, "COUNT()"}}},
  };
  report.Variables()->SetVariables(QStringLiteral("Running"), QStringLiteral("SUM(X,,2)"));
  report.Variables()->SetVariables(QStringLiteral("Loop"), QStringLiteral("Loop + COUNT()"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* m = memo(footer, QString::fromUtf8(c.text));
    list.Clear();
    list.AddItems(page);
    ASSERT_EQ(list.Count(), int(c.items.size()));
    for (int i = 0; i < list.Count(); ++i) {
      const TvlxAggregateItem* item = list.Items(i);
      const auto& [fn, expr, bandName, invisible, running, call] = c.items[size_t(i)];
      EXPECT_EQ(item->FAggregateFunction, fn);
      EXPECT_EQ(item->FExpression, expr);
      ASSERT_NE(item->FBand, nullptr);
      EXPECT_EQ(item->FBand->Name(), bandName);
      EXPECT_EQ(item->FCountInvisibleBands, invisible);
      EXPECT_EQ(item->FDontReset, running);
      EXPECT_EQ(item->FOriginalName, call);
      EXPECT_EQ(item->FParentBand, footer);
      EXPECT_EQ(item->FMemoName, m->Name());
      EXPECT_FALSE(item->FIsPageFooter);
    }
    m->Free();
  }
}

TEST_F(Aggregates, WhichMemosAreSearched)
{
  memo(master, "[SUM(X)]");  // the data band's own memo: not searched
  memo(detail, "[SUM(X)]");
  auto* off = memo(footer, "[SUM(X)]");
  off->SetAllowExpressions(false);
  auto* angled = memo(footer, "<SUM(X)>");
  angled->SetExpressionDelimiters(QStringLiteral("<,>"));
  auto* child = band<TvlxChild>("Child1");
  footer->SetChild(child);
  memo(child, "[COUNT()]");
  memo(pageFooter, "[SUM(X)]");
  memo(summary, "[MAX(X)]");
  auto* detailFooter = band<TvlxFooter>("Footer2");
  detail->FFooter = detailFooter;
  memo(detailFooter, "[MIN(X)]");
  auto* groupHeader = band<TvlxGroupHeader>("GroupHeader1");
  auto* groupFooter = band<TvlxGroupFooter>("GroupFooter1");
  groupHeader->FSubBands = {groupHeader};
  groupHeader->FFooter = groupFooter;
  master->FGroup = groupHeader;
  memo(groupFooter, "[AVG(X)]");
  memo(groupHeader, "[AVG(X)]");  // group headers are not searched

  list.AddItems(page);
  std::vector<std::tuple<QString, QString, TvlxAggregateFunction, bool>> found;
  for (int i = 0; i < list.Count(); ++i)
    found.emplace_back(list.Items(i)->FParentBand->Name(), list.Items(i)->FBand->Name(),
                       list.Items(i)->FAggregateFunction, list.Items(i)->FIsPageFooter);
  const std::vector<std::tuple<QString, QString, TvlxAggregateFunction, bool>> expected = {
      {"Footer1", "MasterData1", agSum, false},      {"Child1", "MasterData1", agCount, false},
      {"GroupFooter1", "MasterData1", agAvg, false}, {"Footer2", "DetailData1", agMin, false},
      {"PageFooter1", "MasterData1", agSum, true},   {"ReportSummary1", "MasterData1", agMax, false}};
  EXPECT_EQ(found, expected);

  // A page without top-level data bands has no page-level calls.
  page->FSubBands.clear();
  list.Clear();
  list.AddItems(page);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(Aggregates, FlagsThatAreNoNumberRaise)
{
  memo(footer, "[SUM(X, MasterData1, two)]");
  EXPECT_THROW(list.AddItems(page), EConvertError);
}

TEST_F(Aggregates, TotalsSkipNullsAndAverageOverValues)
{
  struct Case {
    const char* name;
    std::vector<Variant> rows;
    Variant expected;
  };
  const Variant null = Variant::Null();
  const std::vector<Case> cases = {
      {"SUM", {1, null, 2.5}, 3.5},
      {"SUM", {null, null}, 0},  // an all-Null group
      {"SUM", {}, 0},
      {"AVG", {2, null, 4}, 3.0},  // divided by the rows with a value
      {"AVG", {null}, 0},
      {"MIN", {5, null, 3, 4}, 3},
      {"MAX", {5, null, 7, 4}, 7},
      {"MIN", {QStringLiteral("pear"), QStringLiteral("apple")}, QStringLiteral("apple")},
      {"COUNT", {1, null, 2}, 3},       // COUNT counts rows
      {"SUM", {true, false, true}, 2},  // True counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((QString::fromLatin1(c.name) + QString::number(c.rows.size())).toStdString());
    list.Clear();
    auto* m = memo(footer,
                   QStringLiteral("[%1(%2)]")
                       .arg(QLatin1String(c.name), QLatin1String(QByteArray(c.name) == "COUNT" ? "" : "X")));
    list.AddItems(page);
    for (const Variant& v : c.rows)
      row(master, v);
    const Variant got = value(c.name, QByteArray(c.name) == "COUNT" ? "" : " x ", footer);
    EXPECT_TRUE(got == c.expected) << VarToStr(got).toStdString();
    m->Free();
  }
}

TEST_F(Aggregates, ResetRunningTotalsAndPasses)
{
  memo(footer, "[SUM(X)] [SUM(X,,2)]");
  memo(pageFooter, "[COUNT(,1)]");
  list.AddItems(page);
  ASSERT_EQ(list.Count(), 3);
  row(master, 4);
  row(master, 6);
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(10));
  EXPECT_TRUE(value("SUM", "X", footer, 2) == Variant(10));
  EXPECT_TRUE(value("COUNT", "", pageFooter, 1) == Variant(2));
  // No item of that flag combination, band or parent: Null.
  EXPECT_TRUE(value("SUM", "X", footer, 1).IsNull());
  EXPECT_TRUE(value("SUM", "X", pageFooter).IsNull());
  EXPECT_TRUE(list.GetValue(footer, 0, "SUM", "X", detail, 0).IsNull());
  EXPECT_TRUE(list.GetValue(footer, 0, "SUM", "X", master, 0) == Variant(10));

  list.Reset(footer);  // the footer printed
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(0));
  EXPECT_TRUE(value("SUM", "X", footer, 2) == Variant(10));  // running on
  EXPECT_TRUE(value("COUNT", "", pageFooter, 1) == Variant(2));
  row(master, 1);
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(1));
  EXPECT_TRUE(value("SUM", "X", footer, 2) == Variant(11));

  // Rows of an invisible band count only with flag 1.
  master->SetVisible(false);
  row(master, 100);
  master->SetVisible(true);
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(1));
  EXPECT_TRUE(value("COUNT", "", pageFooter, 1) == Variant(4));

  // Between the passes everything starts over, running totals too.
  list.ClearValues();
  EXPECT_TRUE(value("SUM", "X", footer, 2) == Variant(0));
  EXPECT_TRUE(value("COUNT", "", pageFooter, 1) == Variant(0));
  EXPECT_TRUE(list.Items(1)->FDontReset);
}

TEST_F(Aggregates, KeepTogetherAndTakingBackTheLastRow)
{
  memo(pageFooter, "[SUM(X)]");
  memo(footer, "[SUM(X)]");
  list.AddItems(page);
  row(master, 1);
  list.StartKeep();
  row(master, 2);
  row(master, 3);
  // The page footer of the page being closed leaves the kept rows out...
  EXPECT_TRUE(value("SUM", "X", pageFooter) == Variant(1));
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(6));
  list.Reset(pageFooter);
  list.EndKeep();
  // ...and the next page's footer counts them.
  EXPECT_TRUE(value("SUM", "X", pageFooter) == Variant(5));
  ASSERT_TRUE(list.Items(1)->FIsPageFooter);
  EXPECT_EQ(list.Items(1)->FItemsCount, 2);

  list.DeleteValue(master);  // the last row moves away with its footer
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(3));
  row(master, 3);
  EXPECT_TRUE(value("SUM", "X", footer) == Variant(6));
}

TEST_F(Aggregates, VerticalColumnsKeepTheirOwnTotals)
{
  auto* vertical = band<TvlxMasterData>("VData");
  vertical->SetVertical(true);
  page->FVSubBands = {vertical};
  // A footer cell moved into the vertical band keeps the footer as its band.
  auto* cell = memo(vertical, "[SUM(X, MasterData1)]");
  cell->FOriginalBand = footer;
  auto* own = memo(vertical, "[COUNT()]");
  own->FOriginalBand = master;
  list.AddItems(page);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->FParentBand, footer);
  EXPECT_EQ(list.Items(1)->FParentBand, vertical);
  EXPECT_EQ(list.Items(1)->FBand, vertical);

  row(master, 1, 1);
  row(master, 2, 2);
  row(master, 10, 1);
  row(master, 5, 1200);  // columns beyond the first thousand are kept too
  EXPECT_TRUE(value("SUM", "X", footer, 0, 1) == Variant(11));
  EXPECT_TRUE(value("SUM", "X", footer, 0, 2) == Variant(2));
  EXPECT_TRUE(value("SUM", "X", footer, 0, 3) == Variant(0));
  EXPECT_TRUE(value("SUM", "X", footer, 0, 1200) == Variant(5));
  list.Reset(footer);
  EXPECT_TRUE(value("SUM", "X", footer, 0, 1) == Variant(0));
}
