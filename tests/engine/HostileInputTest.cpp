// Reports that try to exhaust the host: scripts that never end or allocate
// without end, bands with very many objects, texts with very many macros.
// Each finishes with an error entry or a correct result, quickly.
#include <algorithm>
#include <cmath>
#include <random>

#include "EngineFixture.h"
#include "engine/vlxReportRTTI.h"
#include "script/zs_iclassesrtti.h"

namespace velmora::test {
namespace {

// Stands in for a host that calls StopReport from its progress event.
struct ProgressStopper : TObject {
  TvlxReport* Report = nullptr;
  int Calls = 0;
  // Stops on the first progress event sent while a script runs (the engine
  // sends its own for every page).
  void Progress(TvlxReport*, TvlxProgressType, int)
  {
    TzsScript* script = Report->Script();
    if (!script->IsRunning() && !script->ProgRunning()) return;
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
  vlxRegisterReportBindings();  // the script's Engine object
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
  vlxUnregisterReportBindings();
}

// Many objects side by side and many stacked in one band: the shift tree is
// built from the objects' order by position, not by comparing every pair.
TEST_F(Engine, BandsOfManyObjectsPrepareQuickly)
{
  for (const bool stacked : {false, true}) {
    SCOPED_TRACE(stacked ? "stacked" : "side by side");
    TearDown();
    SetUp();
    report->EngineOptions()->SetDestroyForms(false);  // the band keeps its shift tree after the run
    auto* master = AddBand<TvlxMasterData>("MasterData1", 0, 20);
    master->SetRowCount(1);
    constexpr int count = 20000;
    // Added as a template reader adds them (the owner is not told of each).
    report->SetComponentState(csLoading, true);
    for (int i = 0; i < count; ++i) {
      auto* memo = new TvlxMemoView(master);
      if (stacked)
        memo->SetBounds(0, i * 0.5, 10, 0.5);
      else
        memo->SetBounds(i * 0.03, 0, 0.03, 10);  // all within the band's width
    }
    report->SetComponentState(csLoading, false);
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

// The shift tree built by position is the one the pairwise rule gives: for
// random layouts (tops on a coarse grid so that many tie, flat and upside-down
// objects among them), every object's shift children are the later objects
// wholly below it that overlap it horizontally with nothing in between.
TEST_F(Engine, ShiftTreeFollowsThePairwiseRule)
{
  struct Box {
    TvlxComponent* Obj;
    double L, T, R, B;
  };
  std::mt19937 random(20261216);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    report->EngineOptions()->SetDestroyForms(false);
    auto* master = AddBand<TvlxMasterData>("MasterData1", 40, 100);
    master->SetRowCount(1);
    const int count = pick(2, 40);
    for (int i = 0; i < count; ++i) {
      auto* memo = new TvlxMemoView(master);
      const int kind = pick(0, 9);
      const double height = kind == 0 ? 0 : kind == 1 ? -pick(1, 30) : kind == 2 ? 0.01 : pick(1, 40);
      memo->SetBounds(pick(0, 30) * 10, pick(-2, 40) * 2.5 + (kind == 3 ? 0.004 : 0), pick(0, 12) * 10,
                      height);
    }
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();

    std::vector<Box> list;
    for (TvlxComponent* c : master->Objects()) {
      const double l = c->AbsLeft(), t = c->AbsTop();
      list.push_back({c, l, t, l + c->Width(), t + c->Height()});
    }
    std::stable_sort(list.begin(), list.end(), [](const Box& a, const Box& b) {
      return std::llround(a.T * 100) < std::llround(b.T * 100);
    });
    const double bl = master->AbsLeft(), bt = master->AbsTop();
    list.insert(list.begin(), Box{master, bl, bt - 2, bl + master->Width(), bt - 1});
    auto overlapV = [](const Box& a, const Box& b) { return a.T < b.B && b.T < a.B; };
    for (size_t a = 0; a < list.size(); ++a) {
      std::vector<TvlxComponent*> expected;
      for (size_t b = a + 1; b < list.size(); ++b) {
        const Box &A = list[a], &B = list[b];
        if (overlapV(A, B) || !(A.T < B.T)) continue;
        const double l = std::max(A.L, B.L), r = std::min(A.R, B.R);
        if (r - l <= 0.0001) continue;
        bool blocked = false;
        for (size_t c = a + 1; c < b && !blocked; ++c)
          blocked = !overlapV(list[c], A) && !overlapV(list[c], B) &&
                    std::min(list[c].R, r) - std::max(list[c].L, l) > 0.0001;
        if (!blocked) expected.push_back(B.Obj);
      }
      const auto& actual =
          a == 0 ? master->FShiftChildren : static_cast<TvlxReportComponent*>(list[a].Obj)->FShiftChildren;
      EXPECT_EQ(actual, expected) << "object " << a;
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
