// The report facade: names and expressions, the script, preparation with a
// recording engine, progress and the settings store.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <memory>

#include "ReportFacadeSupport.h"
#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// A one-record dataset whose fields are given by a table.
class TableDataSet : public TvlxDataSet {
 public:
  explicit TableDataSet(TComponent* AOwner) : TvlxDataSet(AOwner) {}
  Variant Value(const QString& FieldName) override
  {
    if (FieldName == "Name") return QStringLiteral("Ann");
    if (FieldName == "Amount") return 12.5;
    return Variant::Null();
  }
  // Matters for fields whose value is Null: with ConvertNulls on, the type picks the replacement
  // value.
  TvlxFieldType FieldType(const QString& FieldName) override
  {
    if (FieldName == "NullNumber") return fftNumeric;
    if (FieldName == "NullText") return fftString;
    if (FieldName == "NullFlag") return fftBoolean;
    return fftString;
  }
};

class ReportFacade : public test::FacadeTest {
 protected:
  // The base comes first because it installs the fake factories from which the report gets its
  // engine and pages. Silent mode leaves failures to be read from Errors().
  void SetUp() override
  {
    FacadeTest::SetUp();
    report = std::make_unique<TvlxReport>(nullptr);
    report->EngineOptions()->SetNewSilentMode(simSilent);
  }
  // The report has to go while the factories and script bindings are still in place.
  void TearDown() override
  {
    report.reset();
    FacadeTest::TearDown();
  }
  // The report owns the dataset, so callers must not delete the result. The user name is what
  // expressions write before the dot.
  TableDataSet* AddDataSet(const QString& name)
  {
    auto* ds = new TableDataSet(report.get());
    ds->SetUserName(name);
    report->DataSets()->Add(ds);
    return ds;
  }
  void AddVariable(const QString& name, const Variant& value)
  {
    TvlxVariable* v = report->Variables()->Add();
    v->SetName(name);
    v->SetValue(value);
  }
  QString ErrorText() const { return report->Errors()->Text(); }

  std::unique_ptr<TvlxReport> report;
};

TEST_F(ReportFacade, NewReportIsAnEmptyTemplate)
{
  EXPECT_EQ(report->Version(), "4.15");
  // The call is accepted but changes nothing.
  report->SetVersion("1.0");
  EXPECT_EQ(report->Version(), "4.15");
  EXPECT_EQ(report->ScriptLanguage(), "PascalScript");
  EXPECT_EQ(report->ScriptText()->Text(), "begin\r\n\r\nend.\r\n");
  EXPECT_EQ(report->IniFile(), "\\Software\\Kavrin");
  EXPECT_TRUE(report->ShowProgress());
  EXPECT_TRUE(report->StoreInDFM());
  EXPECT_EQ(report->PagesCount(), 0);
  ASSERT_NE(report->Engine(), nullptr);
  // Engine and pages refer to each other, and both links must be in place on a new report.
  EXPECT_EQ(report->Engine()->PreviewPages, report->PreviewPages());
  EXPECT_EQ(report->PreviewPages()->Engine, report->Engine());
}

TEST_F(ReportFacade, WithoutRegisteredPartsTheReportStillWorks)
{
  // The setter returns the previous factory, which is put back at the end, after the bare report
  // is destroyed.
  auto engine = vlxSetEngineFactory(nullptr);
  auto pages = vlxSetPreviewPagesFactory(nullptr);
  {
    TvlxReport bare(nullptr);
    bare.EngineOptions()->SetNewSilentMode(simSilent);
    EXPECT_EQ(bare.Engine(), nullptr);
    Variant v;
    // Page stays a known name without an engine: the result is true with a Null value, whereas an
    // unknown name gives false.
    EXPECT_TRUE(bare.ResolveValue("Page", v));
    EXPECT_TRUE(v.IsNull());
    // Without an engine, preparing fails by its return value. The design and show calls below must
    // simply return.
    EXPECT_FALSE(bare.PrepareReport());
    bare.DesignReport();
    EXPECT_FALSE(bare.DesignPreviewPage());
    bare.ShowPreparedReport();
  }
  vlxSetEngineFactory(engine);
  vlxSetPreviewPagesFactory(pages);
}

TEST_F(ReportFacade, CalcOfFieldReferencesAndConvertNulls)
{
  AddDataSet("Customers");
  report->EngineOptions()->SetConvertNulls(false);
  // A plain field reference is answered by Value of the dataset, without going through the
  // expression cache.
  EXPECT_EQ(report->Calc("Customers.\"Name\"").AsString(), "Ann");
  EXPECT_DOUBLE_EQ(report->Calc("Customers.\"Amount\"").AsDouble(), 12.5);
  // Nothing was compiled for these.
  EXPECT_EQ(report->ExpressionCache()->Expressions()->Count(), 0);
  EXPECT_TRUE(report->Calc("Customers.\"NullNumber\"").IsNull());

  // The same Null now becomes 0 for the numeric field, empty text for the string field and false
  // for the boolean one.
  report->EngineOptions()->SetConvertNulls(true);
  struct Case {
    const char* field;
    Variant expected;
  };
  for (const Case& c : {Case{"NullNumber", Variant(0)}, Case{"NullText", Variant(QString())},
                        Case{"NullFlag", Variant(false)}}) {
    const Variant v = report->Calc(QStringLiteral("Customers.\"%1\"").arg(c.field));
    EXPECT_FALSE(v.IsNull()) << c.field;
    EXPECT_EQ(VarToStr(v), VarToStr(c.expected)) << c.field;
  }
}

TEST_F(ReportFacade, VariablesAreExpressionsAndGlobalsAreNot)
{
  AddVariable("Answer", QStringLiteral("2*21"));
  // Text that is no expression comes back unchanged, line break included, while "2*21" above is
  // calculated to 42.
  AddVariable("Lines", QStringLiteral("one\r\ntwo"));
  AddVariable("Number", 7);
  report->PrepareScript();
  EXPECT_EQ(report->Calc("Answer").AsInteger(), 42);
  EXPECT_EQ(report->Calc("Lines").AsString(), "one\r\ntwo");
  EXPECT_EQ(report->Calc("Number").AsInteger(), 7);
  vlxGlobalVariables().SetVariables("GlobalText", QStringLiteral("2*21"));
  EXPECT_EQ(report->Calc("GlobalText").AsString(), "2*21");
  // The global variables are reached without a report and outlive this one, so the entry must be
  // removed for later tests.
  vlxGlobalVariables().DeleteVariable("GlobalText");
}

TEST_F(ReportFacade, SelfReferringVariablesGiveAnErrorEntry)
{
  // A and B form a loop of two: evaluating A asks for B, which asks for A again. The error then
  // names A, where the evaluation started.
  AddVariable("A", QStringLiteral("B"));
  AddVariable("B", QStringLiteral("A"));
  AddVariable("C", QStringLiteral("C"));
  // Reaches itself through a Get call inside a larger expression, not as a bare name.
  AddVariable("D", QStringLiteral("Get('D') + 1"));
  report->PrepareScript();
  // The name of the current object becomes the prefix of each error entry.
  report->SetCurObject("Memo1");
  EXPECT_THROW(report->Calc("A"), Exception);
  EXPECT_THROW(report->Calc("C"), Exception);
  EXPECT_THROW(report->Calc("D"), Exception);
  EXPECT_TRUE(ErrorText().contains("Memo1: Variable 'D' refers to itself")) << ErrorText().toStdString();
  EXPECT_TRUE(ErrorText().contains("Memo1: Variable 'A' refers to itself")) << ErrorText().toStdString();
  EXPECT_TRUE(ErrorText().contains("Memo1: Variable 'C' refers to itself")) << ErrorText().toStdString();
}

TEST_F(ReportFacade, HostValueEventsRunInOrderBeforeVariables)
{
  struct Host {
    QStringList calls;
    void Get(const QString& name, Variant& value)
    {
      calls << "get " + name;
      if (name == "Both") value = 1;
    }
    void NewGet(TObject*, const QString& name, Variant& value)
    {
      // Records what the first event left behind, which shows both the order of the calls and that
      // the value is handed on.
      calls << "newget " + name + " " + (value.IsEmpty() ? QString("empty") : VarToStr(value));
      if (name == "Both") value = value.AsInteger() + 1;
    }
  } host;
  report->OnGetValue = TvlxReport::TGetValueEvent(&host, &Host::Get);
  report->OnNewGetValue = TvlxReport::TNewGetValueEvent(&host, &Host::NewGet);
  AddVariable("Both", 100);
  Variant v;
  // OnGetValue sets 1 and OnNewGetValue raises it to 2, so the variable with 100 is not used.
  ASSERT_TRUE(report->ResolveValue("Both", v));
  EXPECT_EQ(v.AsInteger(), 2);
  EXPECT_EQ(host.calls.join("|"), "get Both|newget Both 1");
  // Empty from both: the variable answers.
  host.calls.clear();
  AddVariable("Plain", 5);
  ASSERT_TRUE(report->ResolveValue("Plain", v));
  EXPECT_EQ(v.AsInteger(), 5);
  // v still holds 5 from the call before; an unknown name must return false and also overwrite it
  // with Null.
  EXPECT_FALSE(report->ResolveValue("Nobody", v));
  EXPECT_TRUE(v.IsNull());
}

TEST_F(ReportFacade, SystemVariablesComeFromTheEngineAndThePages)
{
  report->Engine()->CurLine = 4;
  report->Engine()->TotalPages = 11;
  // Counted from zero: 1 here reads as 2 through "Page#".
  report->PreviewPages()->CurPage = 1;
  struct Case {
    const char* name;
    int expected;
  };
  // Names ignore case. The forms with # take the engine's TotalPages and the current page, while
  // "Page" and "TotalPages" return the logical numbers of FakePreviewPages, 3 and 9.
  for (const Case& c : {Case{"Line", 4}, Case{"line", 4}, Case{"TotalPages#", 11}, Case{"Page#", 2},
                        Case{"Page", 3}, Case{"TotalPages", 9}}) {
    Variant v;
    ASSERT_TRUE(report->ResolveValue(c.name, v)) << c.name;
    EXPECT_EQ(v.AsInteger(), c.expected) << c.name;
  }
  Variant copy;
  // A known name may have no value: the result is true and the value Null.
  EXPECT_TRUE(report->ResolveValue("CopyName#", copy));
  EXPECT_TRUE(copy.IsNull());
}

TEST_F(ReportFacade, DivisionByZeroIsListedOnceOrIgnored)
{
  report->PrepareScript();
  report->SetCurObject("Memo1");
  // Every call throws, but the same message for the same object is listed once, so an expression
  // failing on each record does not fill the list.
  for (int record = 0; record < 3; ++record)
    EXPECT_THROW(report->Calc("1 / 0"), Exception);
  ASSERT_EQ(report->Errors()->Count(), 1);
  EXPECT_TRUE(report->Errors()->Strings(0).startsWith("Memo1: ")) << ErrorText().toStdString();

  // Cleared so that the zero expected below is not spoiled by the entry from the loop.
  report->Errors()->Clear();
  report->EngineOptions()->SetIgnoreDevByZero(true);
  EXPECT_NO_THROW(report->Calc("1 / 0"));
  EXPECT_EQ(report->Errors()->Count(), 0);
  // Other errors still count.
  EXPECT_THROW(report->Calc("StrToInt('x')"), Exception);
  EXPECT_EQ(report->Errors()->Count(), 1);
}

TEST_F(ReportFacade, ScriptCallModeRaisesWithoutListing)
{
  report->PrepareScript();
  try {
    // The marker changes who learns of the error: the caller gets the exception, and the error
    // list stays empty.
    report->Calc("1 +", vlxScriptCallMarker());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("Error in expression")) << e.Message().toStdString();
  }
  EXPECT_EQ(report->Errors()->Count(), 0);
}

TEST_F(ReportFacade, MissingDatasetStopsBeforeTheScript)
{
  // An item with a name but no dataset behind it, as when a template refers to data the program
  // does not supply.
  TvlxDataSetItem* item = report->DataSets()->Add(nullptr);
  item->SetDataSetName("Orders");
  bool compiled = false;
  struct Hook {
    bool* flag;
    void Compiled(TObject*) { *flag = true; }
  } hook{&compiled};
  // The flag proves that preparation ended before compiling, which the return value alone would
  // not show.
  report->OnAfterScriptCompile = TNotifyEvent(&hook, &Hook::Compiled);
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_FALSE(compiled);
  EXPECT_TRUE(ErrorText().contains("Orders")) << ErrorText().toStdString();
  EXPECT_FALSE(test::FakeEngine::Log.contains("engine.Run"));
}

TEST_F(ReportFacade, PrepareReportRunsTheScriptAndTheEngine)
{
  // The script body runs before the engine, so the expressions evaluated in Run already see 40.
  report->ScriptText()->SetText("begin\r\n  Set('Total', 40);\r\nend.");
  // A script variable can be read by its bare name or through Get, and IIF takes its condition and
  // both results as text.
  test::FakeEngine::Expressions = {"Total", "Get('Total') + 2", "Get('Total')",
                                   "IIF(Get('Total') > 1, 'big', 'small')"};
  QStringList events;
  struct Hook {
    QStringList* events;
    void Begin(TObject*) { *events << "begin"; }
    void End(TObject*) { *events << "end"; }
  } hook{&events};
  report->OnBeginDoc = TNotifyEvent(&hook, &Hook::Begin);
  report->OnEndDoc = TNotifyEvent(&hook, &Hook::End);
  ASSERT_TRUE(report->PrepareReport()) << ErrorText().toStdString();
  EXPECT_EQ(events.join("|"), "begin|end");
  // Old pages are cleared before the engine starts to fill them.
  EXPECT_EQ(test::FakeEngine::Log.join("|"), "pages.Clear|engine.Run");
  ASSERT_EQ(test::FakeEngine::Results.size(), 4);
  EXPECT_EQ(test::FakeEngine::Results[0].AsInteger(), 40);
  EXPECT_EQ(test::FakeEngine::Results[1].AsInteger(), 42);
  EXPECT_EQ(test::FakeEngine::Results[2].AsInteger(), 40);
  EXPECT_EQ(test::FakeEngine::Results[3].AsString(), "big");
}

TEST_F(ReportFacade, AggregatesGoToTheEngine)
{
  // Without the reload the variables the script set stay readable.
  report->EngineOptions()->SetDestroyForms(false);
  // The report owns the page and the page owns the band, so all are freed with the report. The
  // name is needed because the script looks the band up by it.
  auto* band = new TvlxMasterData(new TvlxReportPage(report.get()));
  band->SetName("MasterData1");
  // The arguments are expression, band and flags. In SUM(1 + 2, 0, 3) the expression reaches the
  // engine as text, not as 3, the 0 means no band and 3 is the flags value. COUNT alone gives an
  // empty expression, no band and flags 0.
  report->ScriptText()->SetText(
      "begin\r\n  Set('S', SUM(1 + 2, 0, 3));\r\n  Set('C', COUNT);\r\n"
      "  Set('B', MAX(2, MasterData1));\r\n  Set('N', MIN(2, 'masterdata1', 1));\r\nend.");
  ASSERT_TRUE(report->PrepareReport()) << ErrorText().toStdString();
  EXPECT_TRUE(test::FakeEngine::Log.contains("aggregate SUM(1 + 2) - 3"))
      << test::FakeEngine::Log.join("|").toStdString();
  // The band as the script's object or by its name.
  EXPECT_TRUE(test::FakeEngine::Log.contains("aggregate MAX(2) MasterData1 0"))
      << test::FakeEngine::Log.join("|").toStdString();
  // The script wrote the name in lower case; the log shows the band's own name, so the lookup
  // ignores case.
  EXPECT_TRUE(test::FakeEngine::Log.contains("aggregate MIN(2) MasterData1 1"))
      << test::FakeEngine::Log.join("|").toStdString();
  EXPECT_TRUE(test::FakeEngine::Log.contains("aggregate COUNT() - 0"))
      << test::FakeEngine::Log.join("|").toStdString();
  // FakeEngine answers every aggregate with 100, which the script stored in S.
  EXPECT_EQ(report->Calc("S").AsInteger(), 100);
}

TEST_F(ReportFacade, ScriptErrorsAndFailedRunsReturnFalse)
{
  // The missing right-hand side stops compilation, so the engine is not started.
  report->ScriptText()->SetText("begin\r\n  x := ;\r\nend.");
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(ErrorText().startsWith("Script error at ")) << ErrorText().toStdString();
  EXPECT_FALSE(test::FakeEngine::Log.contains("engine.Run"));

  report->ScriptText()->SetText("begin\r\nend.");
  // An engine that returns false makes preparation fail too. The same report must then prepare
  // successfully once the engine does.
  test::FakeEngine::Succeed = false;
  EXPECT_FALSE(report->PrepareReport());
  test::FakeEngine::Succeed = true;
  EXPECT_TRUE(report->PrepareReport());
}

TEST_F(ReportFacade, IIFFailuresAreListedLikeCalcFailures)
{
  // The condition "1 +" is incomplete. FakeEngine would report success by itself, so the false
  // result comes from the failed expression.
  test::FakeEngine::Expressions = {"IIF(1 +, 1, 2)"};
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(ErrorText().contains("Error in expression")) << ErrorText().toStdString();
}

TEST_F(ReportFacade, DestroyFormsReloadsTheTemplate)
{
  // The variable and the password serve as marks that have to survive the reload.
  AddVariable("Kept", 1);
  report->ReportOptions()->SetPassword("secret");
  report->EngineOptions()->SetDestroyForms(true);
  // The copy is kept without the file cache first and with it second. The second pass also
  // prepares a report that has been reloaded once.
  for (bool fileCache : {false, true}) {
    report->EngineOptions()->SetUseFileCache(fileCache);
    report->EngineOptions()->SetTempDir(QDir::tempPath());
    ASSERT_TRUE(report->PrepareReport()) << ErrorText().toStdString();
    EXPECT_EQ(report->ReportOptions()->Password(), "secret");
    EXPECT_EQ(report->Variables()->IndexOf("Kept"), 0);
    // The flag must be down again after preparation.
    EXPECT_FALSE(report->Reloading());
  }
}

TEST_F(ReportFacade, ShowReportTimerNeverLetsAnExceptionOut)
{
  struct Throwing : test::FakeEngine {
    using FakeEngine::FakeEngine;
    bool Run() override
    {
      // Logged before the throw, since the wait loop below ends on this entry.
      Log << "engine.Run";
      // A standard exception, not one of the platform's Exception class, so catching only the
      // latter would not be enough.
      throw std::runtime_error("engine broke");
    }
  };
  auto old = vlxSetEngineFactory([](TvlxReport* r) { return new Throwing(r); });
  {
    TvlxReport throwing(nullptr);
    // Even the rethrow mode must not let the exception escape into the event loop.
    throwing.EngineOptions()->SetNewSilentMode(simReThrow);
    // Only schedules the work: the engine has not run when the call returns, and the events
    // processed below start it.
    throwing.ShowReport();
    EXPECT_FALSE(test::FakeEngine::Log.contains("engine.Run"));
    QElapsedTimer guard;
    guard.start();
    // The ten-second limit turns a timer that never fires into a failed check instead of a hang.
    while (!test::FakeEngine::Log.contains("engine.Run") && guard.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(test::FakeEngine::Log.contains("engine.Run"));
    EXPECT_TRUE(throwing.Errors()->Text().contains("engine broke"));
  }
  vlxSetEngineFactory(old);
}

TEST_F(ReportFacade, ProgressEventsAndThreadSafeSilence)
{
  struct Host {
    QStringList calls;
    void Start(TvlxReport*, TvlxProgressType t, int p) { calls << QString("start %1 %2").arg(int(t)).arg(p); }
    void Step(TvlxReport*, TvlxProgressType t, int p) { calls << QString("step %1 %2").arg(int(t)).arg(p); }
    void Stop(TvlxReport*, TvlxProgressType t, int p) { calls << QString("stop %1 %2").arg(int(t)).arg(p); }
  } host;
  report->OnProgressStart = TvlxReport::TProgressEvent(&host, &Host::Start);
  report->OnProgress = TvlxReport::TProgressEvent(&host, &Host::Step);
  report->OnProgressStop = TvlxReport::TProgressEvent(&host, &Host::Stop);
  // Start and stop pass 0 as the last argument and only the step passes its own number, giving
  // "start 1 0", "step 1 5" and "stop 1 0".
  report->InternalOnProgressStart(ptExporting);
  report->InternalOnProgress(ptExporting, 5);
  report->InternalOnProgressStop(ptExporting);
  EXPECT_EQ(host.calls.join("|"), "start 1 0|step 1 5|stop 1 0");
  host.calls.clear();
  // The handlers remain assigned, but none of the three calls reaches them in thread-safe mode.
  report->EngineOptions()->SetEnableThreadSafe(true);
  report->InternalOnProgressStart(ptRunning);
  report->InternalOnProgress(ptRunning, 1);
  report->InternalOnProgressStop(ptRunning);
  EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ReportFacade, IniFileSettingsStoreReadsBackInConfigparser)
{
  EXPECT_NE(dynamic_cast<TRegistryIniFile*>(
                std::unique_ptr<TCustomIniFile, TObjectFree>(report->GetIniFile()).get()),
            nullptr);
  TTempFolder folder;
  ASSERT_TRUE(ForceDirectories(folder.FilePath("/Software")));
  // The backslash is taken as a path separator: the file is later opened as
  // /Software/settings.ini, in the folder created above.
  const QString path = folder.Path() + "/Software\\settings.ini";
  report->SetIniFile(path);
  {
    std::unique_ptr<TCustomIniFile, TObjectFree> ini(report->GetIniFile());
    ASSERT_NE(dynamic_cast<TIniFile*>(ini.get()), nullptr);
    ini->WriteInteger("Form4.TvlxDesignerForm", "Units", 1);
    ini->WriteString("Form4.TvlxDesignerForm", "Name", "Zoë");
    // Writes the settings out, so the separate Python process can read them.
    ini->UpdateFile();
  }
  ASSERT_TRUE(FileExists(path));
  // The checks on the store's class and the existing file have already run when Python is missing.
  if (!test::haveTool("python3")) GTEST_SKIP() << "python3 missing";
  // Setting optionxform to str stops configparser from lowercasing keys, so "Units" and "Name"
  // must be stored in exactly this case. The UTF-8 reading checks the encoding of "Zoë".
  const auto r = test::runTool(
      "python3", {"-c",
                  "import "
                  "configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\nc.read(sys.argv[1],"
                  "encoding='utf-8')\n"
                  "print(c['Form4.TvlxDesignerForm']['Units'], c['Form4.TvlxDesignerForm']['Name'])",
                  folder.Path() + "/Software/settings.ini"});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(QString::fromUtf8(r.out.trimmed()), QStringLiteral("1 Zoë"));
}

TEST_F(ReportFacade, PreviewClickRunsTheScriptHandlerThenTheHost)
{
  // The main block is empty: both procedures run only when the report calls them by name.
  report->ScriptText()->SetText(
      "procedure Clicked(Sender: TObject; Button: Integer; Shift: Integer; var Modified: Boolean);\r\n"
      "begin\r\n  Set('Button', Button);\r\n  Set('Clicked', TComponent(Sender).Name);\r\n"
      "  Modified := True;\r\nend;\r\n\r\n"
      "procedure Notified(Sender: TObject);\r\nbegin\r\n  Set('Notified', "
      "TComponent(Sender).Name);\r\nend;\r\n\r\n"
      "begin\r\nend.");
  ASSERT_TRUE(report->PrepareScript()) << ErrorText().toStdString();
  TvlxReportComponent view(nullptr);
  view.SetName("Memo7");
  view.SetOnPreviewClick("Clicked");
  struct Host {
    bool seen = false;
    // Stores the flag as it arrives. True means the script handler has already run and its var
    // parameter was passed on.
    void Click(TvlxReportComponent*, int, quint8, bool& modified) { seen = modified; }
  } host;
  report->OnClickObject = TvlxReport::TClickObjectEvent(&host, &Host::Click);
  bool modified = false;
  report->DoPreviewClick(&view, 1, 0, modified, false);
  EXPECT_TRUE(modified);
  EXPECT_TRUE(host.seen);
  // Set in a script handler writes to the report's variables, where the host can read the result.
  EXPECT_EQ(report->Variables()->Variables("Button").AsInteger(), 1);
  // The script receives the object itself as Sender, as it does with Self.
  EXPECT_EQ(report->Variables()->Variables("Clicked").AsString(), QStringLiteral("Memo7"));
  report->DoNotifyEvent(&view, "Notified", true);
  EXPECT_EQ(report->Variables()->Variables("Notified").AsString(), QStringLiteral("Memo7"));
  report->SetSelfValue(&view);
  EXPECT_EQ(report->SelfValue(), &view);
  // The view is local and is destroyed before the report, so the reference is cleared here.
  report->SetSelfValue(nullptr);
  EXPECT_EQ(report->SelfValue(), nullptr);
}

TEST_F(ReportFacade, ErrorsOfAFailedReloadAreKept)
{
  struct Unregistering : test::FakeEngine {
    using FakeEngine::FakeEngine;
    bool Run() override
    {
      // The report's own copy cannot be read back while its page class is unknown.
      UnRegisterClass(TvlxReportPage::StaticClass());
      return true;
    }
  };
  auto old = vlxSetEngineFactory([](TvlxReport* r) { return new Unregistering(r); });
  {
    TvlxReport reloading(nullptr);
    reloading.EngineOptions()->SetNewSilentMode(simSilent);
    // Gives the template an object of the class that Run unregisters.
    new TvlxReportPage(&reloading);
    reloading.EngineOptions()->SetDestroyForms(true);
    // Run returns true, so the failure comes from reading the template back.
    EXPECT_FALSE(reloading.PrepareReport());
    EXPECT_TRUE(reloading.Errors()->Text().contains("TvlxReportPage"))
        << reloading.Errors()->Text().toStdString();
  }
  // Class registration is shared by the whole process; without this line later tests could not
  // read pages.
  RegisterClass(TvlxReportPage::StaticClass());
  vlxSetEngineFactory(old);
}

}  // namespace
