// Reports that try to exhaust the host: scripts that never end or allocate
// without end, bands with very many objects, texts with very many macros.
// Each finishes with an error entry or a correct result, quickly.
#include "EngineFixture.h"
#include "script/zs_iclassesrtti.h"

namespace velmora::test {
namespace {

// Stands in for a host that calls StopReport from its progress event.
struct ProgressStopper : TObject {
  TvlxReport* Report = nullptr;
  int Calls = 0;
  void Progress(TvlxReport*, TvlxProgressType, int)
  {
    ++Calls;
    Report->Engine()->StopReport();
  }
};

}  // namespace

// A script loop that never ends still lets the host's progress event run,
// and StopReport from there ends the run with an error that says so.
TEST_F(Engine, EndlessScriptIsStoppedFromTheProgressEvent)
{
  struct Case {
    const char* name;
    const char* script;
    const char* handler;  // band event, or none: the main block loops
  };
  const Case cases[] = {
      {"main block", "begin\r\n  while True do begin end;\r\nend.", nullptr},
      {"band event",
       "procedure Spin(Sender: TObject);\r\nvar i: Integer;\r\nbegin\r\n  i := 0;\r\n"
       "  repeat i := i + 1 until False;\r\nend;\r\n\r\nbegin\r\nend.",
       "Spin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ProgressStopper stopper;
    stopper.Report = report.get();
    report->OnProgress = TvlxReport::TProgressEvent(&stopper, &ProgressStopper::Progress);
    report->ScriptText()->SetText(QString::fromLatin1(c.script));
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetRowCount(3);
    if (c.handler) master->SetOnBeforePrint(QString::fromLatin1(c.handler));
    report->PrepareReport();
    EXPECT_GE(stopper.Calls, 1);
    EXPECT_TRUE(report->Terminated());
    EXPECT_TRUE(report->Errors()->Text().contains(QStringLiteral("terminated")))
        << report->Errors()->Text().toStdString();
  }
}

// Objects a script creates and never frees, and pages a script starts without
// end, stop at their bounds with a clear error.
TEST_F(Engine, ScriptsCannotCreateObjectsOrPagesWithoutEnd)
{
  const qint64 allocation = zsMaxScriptAllocation();
  const int pages = vlxMaxPreparedPages();
  zsSetMaxScriptAllocation(1000 * kScriptObjectCost);
  vlxSetMaxPreparedPages(50);
  struct Case {
    const char* name;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"string lists", "var l: TStringList;\r\nbegin\r\n  while True do l := TStringList.Create;\r\nend;",
       "Out of memory: scripts hold"},
      {"pages", "begin\r\n  while True do Engine.NewPage;\r\nend;", "more than 50 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    report->ScriptText()->SetText(QStringLiteral("procedure Flood(Sender: TObject);\r\n") +
                                  QString::fromLatin1(c.body) + QStringLiteral("\r\n\r\nbegin\r\nend."));
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetRowCount(1);
    master->SetOnBeforePrint(QStringLiteral("Flood"));
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_TRUE(report->Errors()->Text().contains(QString::fromLatin1(c.error)))
        << report->Errors()->Text().toStdString();
  }
  zsSetMaxScriptAllocation(allocation);
  vlxSetMaxPreparedPages(pages);
}

// Many objects side by side and many stacked in one band: the shift tree is
// built from the objects' order by position, not by comparing every pair.
TEST_F(Engine, BandsOfManyObjectsPrepareQuickly)
{
  for (const bool stacked : {false, true}) {
    SCOPED_TRACE(stacked ? "stacked" : "side by side");
    TearDown();
    SetUp();
    auto* master = AddBand<TvlxMasterData>("MasterData1", 0, 20);
    master->SetRowCount(1);
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
      auto* memo = new TvlxMemoView(master);
      if (stacked)
        memo->SetBounds(0, i * 0.5, 10, 0.5);
      else
        memo->SetBounds(i * 0.5, 0, 0.5, 10);
    }
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    const auto& children = master->FShiftChildren;
    // Side by side every object hangs from the band; stacked only the first,
    // each of the others from the one above it.
    EXPECT_EQ(children.size(), stacked ? 1u : size_t(count));
    if (stacked) {
      const auto& objects = master->Objects();
      EXPECT_EQ(children.front(), objects.front());
      EXPECT_EQ(static_cast<TvlxReportComponent*>(objects[0])->FShiftChildren,
                std::vector<TvlxComponent*>{objects[1]});
    }
  }
}

// A memo of 40,000 page-total and copy-name macros is filled in one pass.
TEST_F(Engine, ManyPageMacrosInOneMemo)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 0, 20);
  TvlxMemoView* memo = AddMemo(master, "Memo1", QStringLiteral("[TOTALPAGES#]/[COPYNAME#];").repeated(20000));
  memo->SetTotalPages(7);
  memo->ExtractMacros();
  EXPECT_EQ(memo->Text(), QStringLiteral("7/;").repeated(20000) + QStringLiteral("\r\n"));
}

}  // namespace velmora::test
