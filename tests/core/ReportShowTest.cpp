// Showing the prepared report in a preview window, and what the report
// stores when a host's component streaming writes it.
#include <gtest/gtest.h>

#include <memory>

#include "ReportFacadeSupport.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxVariables.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Forms.h"
#include "support/SilentPreview.h"

using namespace velmora;

namespace {

// Records what the report does with its preview window.
class RecordingPreviewForm : public TvlxCustomPreviewForm {
  VELMORA_CLASS(RecordingPreviewForm, TvlxCustomPreviewForm)

 public:
  // The starting position is a known value, so a test can tell whether the report has changed it.
  // Live turns true here and false in the destructor.
  explicit RecordingPreviewForm(TComponent* AOwner) : TvlxCustomPreviewForm(AOwner)
  {
    SetPosition(poScreenCenter);
    Live = true;
  }
  ~RecordingPreviewForm() override { Live = false; }
  TvlxCustomPreview* Preview() override { return nullptr; }
  void Init() override { Log << "Init"; }
  // Returns at once where a real modal window would wait for the user, so a test gets control
  // back.
  int ShowModal() override
  {
    Log << "ShowModal";
    return mrOk;
  }
  void SetVisible(bool Value) override
  {
    // Hiding is passed on but not logged, which keeps the log to the one event that the tests
    // compare.
    if (Value) Log << "Show";
    TvlxCustomPreviewForm::SetVisible(Value);
  }

  // Both are static because tests read them after the form is gone. Live is a single flag and not
  // a count, so it is meaningful while at most one form exists.
  static inline QStringList Log;
  static inline bool Live = false;
};

// A window with a preview control of its own.
class ControlPreviewForm : public RecordingPreviewForm {
 public:
  // The control is created with this form as its argument, and nothing in this class deletes it.
  explicit ControlPreviewForm(TComponent* AOwner)
      : RecordingPreviewForm(AOwner), FControl(new test::SilentPreview(this))
  {
  }
  TvlxCustomPreview* Preview() override { return FControl; }

 private:
  test::SilentPreview* FControl;
};

// Puts a recording form in place of the real preview window for the length of a test. The factory
// is global, so the previous one is kept and must be put back for other tests.
class ReportShow : public test::FacadeTest {
 protected:
  void SetUp() override
  {
    FacadeTest::SetUp();
    FOldForm = vlxSetPreviewFormFactory([](TComponent* AOwner) { return new RecordingPreviewForm(AOwner); });
    RecordingPreviewForm::Log.clear();
    report = std::make_unique<TvlxReport>(nullptr);
  }
  void TearDown() override
  {
    // A window left open by a test is freed first, while the report can still name it; then the
    // report goes, and the factory is restored last. The null check covers tests that have already
    // dropped the report.
    if (report && report->PreviewForm()) report->PreviewForm()->Free();
    report.reset();
    vlxSetPreviewFormFactory(FOldForm);
    FacadeTest::TearDown();
  }
  std::unique_ptr<TvlxReport> report;

 private:
  TvlxPreviewFormFactory FOldForm;
};

TEST_F(ReportShow, PreviewWindowFollowsThePreviewOptions)
{
  struct Case {
    bool modal, maximized, mdiChild;
    TPosition position;
    // Expected to be true just when the window is neither modal nor an MDI child. The position
    // depends on Maximized alone: poDesigned if it is set, otherwise the form's own poScreenCenter
    // stays.
    bool appWindow;
  };
  for (const Case& c :
       {Case{false, true, false, poDesigned, true}, Case{false, false, false, poScreenCenter, true},
        Case{false, true, true, poDesigned, false}, Case{false, false, true, poScreenCenter, false},
        Case{true, true, false, poDesigned, false}, Case{true, false, true, poScreenCenter, false}}) {
    SCOPED_TRACE(testing::Message() << "modal " << c.modal << " maximized " << c.maximized << " mdi "
                                    << c.mdiChild);
    RecordingPreviewForm::Log.clear();
    report->PreviewOptions()->SetModal(c.modal);
    report->PreviewOptions()->SetMaximized(c.maximized);
    report->PreviewOptions()->SetMDIChild(c.mdiChild);
    struct Hook {
      void Preview(TObject*) { RecordingPreviewForm::Log << "OnPreview"; }
    } hook;
    // The event has to fire after Init and before the window appears, which the logged order
    // checks.
    report->OnPreview = TNotifyEvent(&hook, &Hook::Preview);
    report->ShowPreparedReport();
    // The hook lives for one round of the loop, so the handler is taken off before the object it
    // points to disappears.
    report->OnPreview = nullptr;
    auto* form = dynamic_cast<RecordingPreviewForm*>(report->PreviewForm());
    // A modal window is already freed when the call returns. The report must no longer name it,
    // and there is no form left whose position could be checked.
    if (c.modal) {
      EXPECT_EQ(form, nullptr);
      EXPECT_FALSE(RecordingPreviewForm::Live);
      EXPECT_EQ(RecordingPreviewForm::Log, QStringList({"Init", "OnPreview", "ShowModal"}));
      continue;
    }
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Position(), c.position);
    EXPECT_EQ(form->AppWindow(), c.appWindow);
    EXPECT_EQ(form->FreeOnClose(), c.appWindow);
    EXPECT_EQ(RecordingPreviewForm::Log, QStringList({"Init", "OnPreview", "Show"}));
    // Ends the round without a window; a form still open would be used again in the next one.
    form->Free();
  }
}

TEST_F(ReportShow, NonModalPreviewFreesItselfWhenClosed)
{
  report->PreviewOptions()->SetModal(false);
  report->ShowPreparedReport();
  TvlxCustomPreviewForm* form = report->PreviewForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(RecordingPreviewForm::Live);
  form->Close();
  // Runs the pending messages, so that a release which Close has put off takes place before the
  // check.
  Application()->ProcessMessages();
  EXPECT_FALSE(RecordingPreviewForm::Live);
  report.reset();  // the window is gone; nothing left to free
}

TEST_F(ReportShow, HostStreamingWithoutStoreInDFMWritesNoBlocksAndNoScript)
{
  TvlxVariable* total = report->Variables()->Add();
  total->SetName(QStringLiteral("Total"));
  total->SetValue(QStringLiteral("2*21"));
  // Writes just the blocks that the report defines itself, into a fresh stream each time, so the
  // byte search below sees one case at a time.
  auto defined = [&] {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteDefinedProperties(report.get());
    return stream.Bytes();
  };
  struct Case {
    bool writing, store, blocks;
  };
  // The blocks are missing in one case out of four, when the host is writing and StoreInDFM is
  // off. Outside of writing the flag has no effect.
  for (const Case& c : {Case{false, true, true}, Case{false, false, true}, Case{true, true, true},
                        Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "writing " << c.writing << " store " << c.store);
    report->SetStoreInDFM(c.store);
    report->SetComponentState(csWriting, c.writing);
    const QByteArray bytes = defined();
    EXPECT_EQ(bytes.contains("Variables"), c.blocks);
    EXPECT_EQ(bytes.contains("Total"), c.blocks);
    // The script reads as empty during such a write, so that the host does not store it. It is
    // hidden and not lost: once the state is cleared, all three lines are back.
    EXPECT_EQ(report->ScriptText()->Count(), c.blocks ? 3 : 0);
    report->SetComponentState(csWriting, false);
    EXPECT_EQ(report->ScriptText()->Count(), 3);
  }
}

TEST_F(ReportShow, OwnWindowStaysKnownUntilItClosesOrTheReportGoes)
{
  // Uses the form that has a preview control, since the plain recording form returns none for the
  // report to attach to. The fixture still holds the factory to restore.
  vlxSetPreviewFormFactory([](TComponent* AOwner) { return new ControlPreviewForm(AOwner); });
  report->PreviewOptions()->SetModal(false);
  report->ShowPreparedReport();
  TvlxCustomPreviewForm* form = report->PreviewForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(report->Preview(), form->Preview());
  // Shown again: the open window shows the pages and stays the report's.
  report->ShowPreparedReport();
  EXPECT_EQ(report->PreviewForm(), form);
  // Another preview attached and taken away again does not orphan it.
  test::SilentPreview other(nullptr);
  report->SetPreview(&other);
  report->SetPreview(nullptr);
  EXPECT_EQ(report->PreviewForm(), form);
  // The window goes with the report.
  report.reset();
  EXPECT_FALSE(RecordingPreviewForm::Live);
}

TEST_F(ReportShow, OwnWindowLeftOpenShowsThePagesWhenShownAgain)
{
  vlxSetPreviewFormFactory([](TComponent* AOwner) { return new ControlPreviewForm(AOwner); });
  report->PreviewOptions()->SetModal(false);
  int previews = 0;
  struct Hook {
    int* Count;
    void Preview(TObject*) { ++*Count; }
  } hook{&previews};
  report->OnPreview = TNotifyEvent(&hook, &Hook::Preview);
  report->ShowPreparedReport();
  TvlxCustomPreviewForm* form = report->PreviewForm();
  ASSERT_NE(form, nullptr);
  // Another preview attached and taken away leaves the report without one.
  {
    // This preview is destroyed while it is still attached. The report has to notice that by
    // itself and end up with no preview instead of a dangling pointer.
    test::SilentPreview other(nullptr);
    report->SetPreview(&other);
  }
  EXPECT_EQ(report->Preview(), nullptr);
  // Shown again: the window still open shows the pages; no second window
  // is made (it would leave the first one showing the report after it is
  // gone).
  report->ShowPreparedReport();
  EXPECT_EQ(report->PreviewForm(), form);
  EXPECT_EQ(report->Preview(), form->Preview());
  // The open window must be tied to the report and its pages again, not merely be brought back.
  EXPECT_EQ(form->Preview()->Report, report.get());
  EXPECT_EQ(form->Preview()->PreviewPages, report->PreviewPages());
  // The event belongs to making a window, and the second call made none, so the count stays at 1.
  EXPECT_EQ(previews, 1);
  report->OnPreview = nullptr;
  report.reset();
  EXPECT_FALSE(RecordingPreviewForm::Live);
}

}  // namespace
