// The designer window's commands that open a dialog on its report
// (Variables, Data, Styles, report Options, Page Settings, Tab Order, New,
// designer Options, Connections) on the offscreen platform: an OK is one
// undo state, a Cancel none; restricted commands open nothing; the
// workspace's edit of a selected object runs its component editor, and a
// picture changed there survives undo and redo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "designer/DesignerReportFixture.h"
#include "designer/vlxConnEditor.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxNewItem.h"
#include "designer/vlxOptionsEditor.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxPictureEditor.h"
#include "designer/vlxReportEditor.h"
#include "designer/vlxStdWizard.h"
#include "designer/vlxStyleEditors.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The saved form of the whole report, for comparing two moments byte by byte: equal bytes mean
// that nothing which gets saved has changed.
QByteArray DesignerDialogsXml(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return stream.Bytes();
}

// Fixture for commands that block in a modal dialog. What is to happen in the dialog is arranged
// first, then the command runs, and it returns once the dialog has closed; Run() and
// OpensADialog() both follow this order.
class DesignerDialogs : public BandDesignerFixture {
 protected:
  // Runs once per suite, and the parameterized suite derived from this class runs it again, so the
  // startup calls must bear being repeated in one process.
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxDesignerStringsStartup();
    vlxRegisterDesignerComponentEditors();
    vlxStdWizardStartup();
    vlxDesignerStartup();
  }

  // Customers lives on the data page but is not put into the report's DataSets() here; a test that
  // needs it there adds it.
  void AddObjects() override
  {
    Picture = new TvlxPictureView(Band);
    Picture->SetName(QStringLiteral("Picture1"));
    Picture->SetBounds(200, 10, 40, 40);
    Customers = new TvlxUserDataSet(DataPage);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
  }

  // Runs the command; Work runs on dialog D once it shows, then its OK or
  // Cancel is pressed. False when no such dialog showed.
  template <class D>
  bool Run(void (TvlxDesignerForm::*Command)(), int Result, const std::function<void(D&)>& Work = {})
  {
    // Set when a dialog of type D shows. The hook is installed before the command, because the
    // command does not return while its dialog is open.
    bool shown = false;
    WhenDialogShows<D>(
        [Work](D& Dialog) {
          // Work may be empty, and calling an empty std::function would throw.
          if (Work) Work(Dialog);
        },
        Result, shown);
    RunCommand(Command);
    // Lets work queued by the closing dialog finish before the test looks at the report.
    QApplication::processEvents();
    return shown;
  }

  // Through a local: the compiler's vptr check misreads a member function
  // pointer called on a member of a base class (a false report).
  void RunCommand(void (TvlxDesignerForm::*Command)())
  {
    TvlxDesignerForm* form = Form;
    (form->*Command)();
  }

  // Whether the command opened any window modally (which is then closed).
  bool OpensADialog(void (TvlxDesignerForm::*Command)())
  {
    bool opened = false;
    // If the command opens a dialog, this timer fires inside the dialog's modal loop and finds it
    // as the active modal widget. If it opens none, the timer waits for processEvents() below and
    // finds no modal form.
    QTimer::singleShot(0, [&opened] {
      auto* dialog = dynamic_cast<TCustomForm*>(TControl::FromWidget(QApplication::activeModalWidget()));
      if (!dialog) return;
      opened = true;
      // Setting a modal result ends the dialog's loop; without it the command would not return.
      dialog->SetModalResult(mrCancel);
    });
    RunCommand(Command);
    // Also needed when nothing opened: the timer holds a reference to the local flag and has to
    // fire before this function returns.
    QApplication::processEvents();
    return opened;
  }

  TvlxPictureView* Picture = nullptr;
  TvlxUserDataSet* Customers = nullptr;
};

// One command of the table: it runs its dialog with the result given.
struct DialogCommand {
  const char* Name;
  // Takes the base fixture, because the derived one is declared below and itself needs this type
  // as its parameter.
  std::function<bool(DesignerDialogs*, int Result)> Run;
};

// Makes the protected Run() reachable for the table's functions, which stand outside the class.
// Its RunCommand hides the base's function of that name and, unlike it, handles the dialog and
// tells whether one showed.
class DesignerDialogCommands : public DesignerDialogs, public ::testing::WithParamInterface<DialogCommand> {
 public:
  template <class D>
  bool RunCommand(void (TvlxDesignerForm::*Command)(), int Result, const std::function<void(D&)>& Work = {})
  {
    return Run<D>(Command, Result, Work);
  }
};

// The same edit is made in the dialog both times, so Cancel has to discard a real change. Cancel
// goes first and leaves the report as it was, which lets one baseline serve both halves.
TEST_P(DesignerDialogCommands, OkIsOneUndoStateCancelChangesNothing)
{
  ScriptedUI ui;
  Open();
  // The bands take the page's width once the window has laid them out.
  QApplication::processEvents();
  const QByteArray before = DesignerDialogsXml(*Report);
  const int states = Form->UndoBuffer()->UndoCount();
  ASSERT_TRUE(GetParam().Run(this, mrCancel));
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(DesignerDialogsXml(*Report), before);
  ASSERT_TRUE(GetParam().Run(this, mrOk));
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states + 1);
  EXPECT_TRUE(Form->Modified());
}

// Each entry casts the fixture down to DesignerDialogCommands; this holds because the
// parameterized test, which passes itself, is the one caller.
const DialogCommand kDialogCommands[] = {
    {"Variables",
     [](DesignerDialogs* t, int Result) {
       return static_cast<DesignerDialogCommands*>(t)->RunCommand<TvlxVarEditorForm>(
           &TvlxDesignerForm::VariablesCmd, Result, [](TvlxVarEditorForm& f) { f.NewCategoryBClick(&f); });
     }},
    {"Data",
     [](DesignerDialogs* t, int Result) {
       return static_cast<DesignerDialogCommands*>(t)->RunCommand<TvlxReportDataForm>(
           &TvlxDesignerForm::ReportDataCmd, Result, [](TvlxReportDataForm& f) {
             // With an empty list nothing is ticked, and the test still expects OK to add its undo
             // state.
             if (f.DatasetsLB->Count() > 0) f.DatasetsLB->SetChecked(0, true);
           });
     }},
    {"Styles",
     [](DesignerDialogs* t, int Result) {
       // The added style gets a name that no other style in the list has.
       return static_cast<DesignerDialogCommands*>(t)->RunCommand<TvlxStyleEditorForm>(
           &TvlxDesignerForm::ReportStylesCmd, Result,
           [](TvlxStyleEditorForm& f) { f.Styles()->Add()->CreateUniqueName(); });
     }},
    {"ReportOptions",
     [](DesignerDialogs* t, int Result) {
       return static_cast<DesignerDialogCommands*>(t)->RunCommand<TvlxReportEditorForm>(
           &TvlxDesignerForm::ReportOptionsCmd, Result,
           [](TvlxReportEditorForm& f) { f.AuthorE->SetText(QStringLiteral("Someone")); });
     }},
    {"PageSettings",
     [](DesignerDialogs* t, int Result) {
       return static_cast<DesignerDialogCommands*>(t)->RunCommand<TvlxPageEditorForm>(
           &TvlxDesignerForm::PageSettingsCmd, Result,
           [](TvlxPageEditorForm& f) { f.MarginLeftE->SetText(QStringLiteral("2")); });
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, DesignerDialogCommands, ::testing::ValuesIn(kDialogCommands),
                         [](const ::testing::TestParamInfo<DialogCommand>& Info) {
                           // The name becomes part of the test's name, where GoogleTest accepts
                           // letters and digits and needs each one to be unique; this is why the
                           // table writes ReportOptions as one word.
                           return std::string(Info.param.Name);
                         });

TEST_F(DesignerDialogs, RestrictedCommandsOpenNothingAndTheirEntriesAreDisabled)
{
  TvlxDesigner host(nullptr);
  // The restrictions are in place before Open(), since the menu and button states are read
  // afterwards without asking for a refresh.
  host.SetReport(Report.get());
  host.Restrictions = {drDontCreateReport, drDontChangePageOptions, drDontEditVariables, drDontEditReportData,
                       drDontChangeReportOptions};
  Open();
  // Six commands are refused under five restrictions: the styles command has none of its own in
  // the set.
  for (auto command : {&TvlxDesignerForm::NewItemCmd, &TvlxDesignerForm::PageSettingsCmd,
                       &TvlxDesignerForm::VariablesCmd, &TvlxDesignerForm::ReportDataCmd,
                       &TvlxDesignerForm::ReportStylesCmd, &TvlxDesignerForm::ReportOptionsCmd})
    EXPECT_FALSE(OpensADialog(command));
  // The one state is the report as it was opened, so the refused commands added nothing.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 1);
  // Menu entries and buttons are recognised by their Tag, which does not depend on captions or
  // positions.
  for (TMenuItem* menu : {Form->FileMenu(), Form->EditMenu()})
    for (int i = 0; i < menu->Count(); ++i)
      if (menu->Items(i)->Tag() == 2418 || menu->Items(i)->Tag() == 2426) {
        EXPECT_FALSE(menu->Items(i)->Enabled()) << menu->Items(i)->Tag();
      }
  for (int i = 0; i < Form->StandardTB()->ButtonCount(); ++i)
    if (Form->StandardTB()->Buttons(i)->Tag() == 2357 || Form->StandardTB()->Buttons(i)->Tag() == 2358) {
      EXPECT_FALSE(Form->StandardTB()->Buttons(i)->Enabled());
    }
}

TEST_F(DesignerDialogs, PageSettingsAreRefusedOnTheDataPageAndTheirOkReachesTheWorkspace)
{
  Open();
  // Page 0 is the data page. The refusal has to come from the kind of page, as no restriction is
  // set in this test.
  Form->SetPage(static_cast<TvlxPage*>(Report->Pages(0)));
  EXPECT_FALSE(OpensADialog(&TvlxDesignerForm::PageSettingsCmd));
  Form->SetPage(Page);
  // Taken before the dialog runs, as the workspace is resized by its OK.
  const int portraitWidth = Form->Workspace()->Width();
  ASSERT_TRUE(Run<TvlxPageEditorForm>(&TvlxDesignerForm::PageSettingsCmd, mrOk, [](TvlxPageEditorForm& f) {
    f.PortraitRB->SetChecked(false);
    f.LandscapeRB->SetChecked(true);
  }));
  EXPECT_EQ(Page->Orientation(), poLandscape);
  // The paper shown turned with the page.
  EXPECT_GT(Form->Workspace()->Width(), portraitWidth);
}

TEST_F(DesignerDialogs, StylesOkRestylesTheMemos)
{
  Open();
  // The memo names a style that is first created in the dialog below, so its yellow has to arrive
  // with the OK.
  Memo->SetStyle(QStringLiteral("Title"));
  ASSERT_TRUE(Run<TvlxStyleEditorForm>(&TvlxDesignerForm::ReportStylesCmd, mrOk, [](TvlxStyleEditorForm& f) {
    TvlxStyleItem* style = f.Styles()->Add();
    style->SetName(QStringLiteral("Title"));
    style->SetColor(clYellow);
  }));
  EXPECT_EQ(Memo->Color(), clYellow);
  ASSERT_NE(Report->Styles()->Find(QStringLiteral("Title")), nullptr);
}

TEST_F(DesignerDialogs, TabOrderOnADialogPageRebuildsTheListsEitherWay)
{
  // Created before Open(), with the report as its owner, so the test does not delete it.
  auto* dialog = new TvlxDialogPage(Report.get());
  dialog->SetName(QStringLiteral("Dialog1"));
  Open();
  EXPECT_FALSE(OpensADialog(&TvlxDesignerForm::TabOrderCmd));  // a report page
  Form->SetPage(dialog);
  // Counted after the change of page, so that just the dialog's effect is measured.
  const int states = Form->UndoBuffer()->UndoCount();
  ASSERT_TRUE(Run<TvlxTabOrderEditorForm>(&TvlxDesignerForm::TabOrderCmd, mrCancel));
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states);
  // Even after Cancel the selection is set anew, to the page itself.
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), dialog);
  // Nothing is changed in the dialog, yet its OK counts as one undo state.
  ASSERT_TRUE(Run<TvlxTabOrderEditorForm>(&TvlxDesignerForm::TabOrderCmd, mrOk));
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states + 1);
}

TEST_F(DesignerDialogs, OptionsTakeTheChosenSettingsAndCancelKeepsThem)
{
  Open();
  Form->SetChosenUnits(duCM);
  // The inches button is checked and then cancelled, so the centimetres set before must still be
  // in force.
  ASSERT_TRUE(Run<TvlxOptionsEditor>(&TvlxDesignerForm::OptionsCmd, mrCancel,
                                     [](TvlxOptionsEditor& f) { f.InchesRB->SetChecked(true); }));
  EXPECT_EQ(Form->ChosenUnits(), duCM);
  ASSERT_TRUE(Run<TvlxOptionsEditor>(&TvlxDesignerForm::OptionsCmd, mrOk, [](TvlxOptionsEditor& f) {
    f.InchesRB->SetChecked(true);
    // The number is typed with a decimal comma and is read as 0.25.
    f.InchesE->SetText(QStringLiteral("0,25"));
    f.GapE->SetText(QStringLiteral("7"));
    f.ShowGridCB->SetChecked(false);
  }));
  EXPECT_EQ(Form->ChosenUnits(), duInches);
  EXPECT_EQ(Form->Units(), duInches);
  // The index picks the unit whose grid is meant: in these tests 1 goes with the centimetre field,
  // 2 with inches and 4 with the dialog form.
  EXPECT_DOUBLE_EQ(Form->GridSize(2), 0.25);
  EXPECT_FALSE(Form->ShowGrid());
  EXPECT_EQ(Form->DesignerOptions().GapBetweenBands, 7);
  // A quarter inch at 96 pixels per inch makes a grid of 24 pixels.
  EXPECT_DOUBLE_EQ(Form->Workspace()->Controller()->GridX(), 96 * 0.25);
  // Designer settings are no change of the report.
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 1);
}

TEST_F(DesignerDialogs, OptionsOnADialogPageKeepTheUnitsAndTakeTheDialogGrid)
{
  auto* dialog = new TvlxDialogPage(Report.get());
  dialog->SetName(QStringLiteral("Dialog1"));
  Open();
  Form->SetPage(dialog);
  EXPECT_FALSE(Form->DesignerOptions().UnitsEnabled);
  ASSERT_TRUE(Run<TvlxOptionsEditor>(&TvlxDesignerForm::OptionsCmd, mrOk, [](TvlxOptionsEditor& f) {
    f.DialogFormE->SetText(QStringLiteral("8"));
    // A new centimetre grid is typed as well, but on a dialog page the OK takes just the dialog
    // grid: the value stays 0.1 and not 0.5.
    f.CME->SetText(QStringLiteral("0,5"));
  }));
  EXPECT_DOUBLE_EQ(Form->GridSize(4), 8);
  EXPECT_DOUBLE_EQ(Form->GridSize(1), 0.1);
  EXPECT_EQ(Form->Units(), duPixels);
  // On a dialog page the grid is in pixels already, so 8 reaches the controller unconverted.
  EXPECT_DOUBLE_EQ(Form->Workspace()->Controller()->GridX(), 8);
}

TEST_F(DesignerDialogs, NewRunsTheChosenWizardAsOneModification)
{
  Open();
  // Opening the gallery and leaving it by Cancel must not clear the report.
  ASSERT_TRUE(Run<TvlxNewItemForm>(&TvlxDesignerForm::NewItemCmd, mrCancel));
  EXPECT_NE(Report->FindObject(QStringLiteral("Memo1")), nullptr);
  ASSERT_TRUE(Run<TvlxNewItemForm>(&TvlxDesignerForm::NewItemCmd, mrOk, [](TvlxNewItemForm& f) {
    // A failed ASSERT in a lambda leaves the lambda alone; the test goes on and the dialog still
    // gets its OK.
    ASSERT_GE(f.ItemsLV->Count(), 2);
    EXPECT_EQ(f.ItemsLV->Items()->Strings(1), QStringLiteral("Standard Report"));
    f.ItemsLV->SetItemIndex(1);
  }));
  // The empty report: the data page and Page1, and nothing of the old one.
  EXPECT_EQ(Report->FindObject(QStringLiteral("Memo1")), nullptr);
  ASSERT_EQ(Report->PagesCount(), 2);
  EXPECT_EQ(Report->Pages(1)->Name(), QStringLiteral("Page1"));
  EXPECT_TRUE(Form->Modified());
  // The opened state and one more: clearing the report and building the new one count together as
  // a single step.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 2);
}

TEST_F(DesignerDialogs, TheReportWizardChangesTheReportOnlyOnFinishAsOneUndoStep)
{
  ScriptedUI ui;
  Open();
  QApplication::processEvents();
  const QByteArray before = DesignerDialogsXml(*Report);
  const int states = Form->UndoBuffer()->UndoCount();
  // Cancel comes first because it must leave the report untouched, so the baseline taken above is
  // still right for Finish.
  for (int result : {int(mrCancel), int(mrOk)}) {
    SCOPED_TRACE(result);
    // The gallery's first item, then the wizard's Cancel or Finish.
    QTimer watcher;
    bool finished = false;
    // The wizard opens after the gallery, from within the same command, so its moment is not known
    // beforehand. The timer asks every 50 ms and passes over the gallery, which fails the cast.
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* wizard =
          dynamic_cast<TvlxStdWizardForm*>(TControl::FromWidget(QApplication::activeModalWidget()));
      if (!wizard) return;
      // Stopped before the click, so that a tick during the closing cannot press a button a second
      // time.
      watcher.stop();
      finished = true;
      (result == mrOk ? wizard->FinishB : wizard->CancelB)->Click();
    });
    watcher.start();
    ASSERT_TRUE(Run<TvlxNewItemForm>(&TvlxDesignerForm::NewItemCmd, mrOk, [](TvlxNewItemForm& f) {
      EXPECT_EQ(f.ItemsLV->Items()->Strings(0), QStringLiteral("Standard Report Wizard"));
      f.ItemsLV->SetItemIndex(0);
    }));
    // Run() vouches for the gallery alone; this shows that the wizard came up and was answered.
    ASSERT_TRUE(finished);
    if (result == mrCancel) {
      // Cancel gives the report back as it was: no change, no undo step.
      EXPECT_EQ(DesignerDialogsXml(*Report), before);
      EXPECT_NE(Report->FindObject(QStringLiteral("Memo1")), nullptr);
      EXPECT_FALSE(Form->Modified());
      EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states);
    } else {
      EXPECT_NE(DesignerDialogsXml(*Report), before);
      EXPECT_NE(Report->FindObject(QStringLiteral("ReportTitle1")), nullptr);
      EXPECT_TRUE(Form->Modified());
      EXPECT_TRUE(Form->SaveEnabled());
      // Finish adds one state even though the wizard replaces many objects.
      EXPECT_EQ(Form->UndoBuffer()->UndoCount(), states + 1);
      // Undo brings the report back.
      Form->UndoCmd();
      EXPECT_EQ(Report->FindObject(QStringLiteral("ReportTitle1")), nullptr);
      // Looked up by name after the undo, which holds whether the object was kept or built anew.
      // Its parent is checked too, as the nesting has to come back with it.
      TvlxComponent* memo = Report->FindObject(QStringLiteral("Memo1"));
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->Parent(), Report->FindObject(QStringLiteral("MasterData1")));
    }
  }
}

TEST_F(DesignerDialogs, ConnectionsOpenOnTheReportAndChangeNoTemplate)
{
  Open();
  ASSERT_TRUE(Run<TvlxConnEditorForm>(&TvlxDesignerForm::ConnectionsCmd, mrOk, [this](TvlxConnEditorForm& f) {
    // The dialog works on the very report of the designer and not on a copy.
    EXPECT_EQ(f.Report(), Report.get());
  }));
  EXPECT_FALSE(Form->Modified());
}

TEST_F(DesignerDialogs, EditingAnObjectRunsItsComponentEditorOnceConfirmed)
{
  Open();
  Customers->SetUserName(QStringLiteral("Customers"));
  // The data set has to be in the report's list for the band editor to offer it.
  Report->DataSets()->Add(Customers);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Band);
  ASSERT_TRUE(Run<TvlxDataBandEditorForm>(&TvlxDesignerForm::EditObjectCmd, mrCancel));
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 1);
  // Customers stands at index 1 of the editor's list, as the check of the band's data set below
  // shows.
  ASSERT_TRUE(Run<TvlxDataBandEditorForm>(&TvlxDesignerForm::EditObjectCmd, mrOk,
                                          [](TvlxDataBandEditorForm& f) { f.DatasetsLB->SetItemIndex(1); }));
  EXPECT_EQ(Band->DataSet(), Customers);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 2);
  // An object that may not be edited opens nothing.
  Band->SetRestrictions(Band->Restrictions() + TvlxRestrictions{rfDontEdit});
  // The selection is made again after the restriction is set, so the command meets the object in
  // its new state.
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Band);
  EXPECT_FALSE(OpensADialog(&TvlxDesignerForm::EditObjectCmd));
}

TEST_F(DesignerDialogs, APictureChangedInItsEditorSurvivesUndoAndRedo)
{
  Open();
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Picture);
  ASSERT_TRUE(
      Run<TvlxPictureEditorForm>(&TvlxDesignerForm::EditObjectCmd, mrOk, [](TvlxPictureEditorForm& f) {
        // Giving the empty picture's bitmap a size of 30 by 20 is enough to tell it from the old
        // one, whose width is 0.
        TBitmap* bitmap = f.Image->Picture()->Bitmap();
        bitmap->SetWidth(30);
        bitmap->SetHeight(20);
      }));
  // Finds the view afresh at each call, since undo and redo may put another object in its place;
  // the fixture's pointer is not used after them.
  auto picture = [this] {
    return static_cast<TvlxPictureView*>(Report->FindObject(QStringLiteral("Picture1")));
  };
  ASSERT_EQ(picture()->Picture()->Width(), 30);
  Form->UndoCmd();
  EXPECT_EQ(picture()->Picture()->Width(), 0);
  Form->RedoCmd();
  EXPECT_EQ(picture()->Picture()->Width(), 30);
  EXPECT_EQ(picture()->Picture()->Height(), 20);
}

// F1 in a dialog hands its help topic to the desktop's "open".
TEST_F(DesignerDialogs, F1InTheDialogsOpensTheirHelpTopics)
{
  // Takes the desktop's place, so the request to open a help topic is recorded and can be read
  // back.
  ScriptedUI ui;
  Open();
  // Calls the dialog's key handler directly, without showing the dialog. If the last request is
  // not an open, the text is empty and the comparison of endings fails.
  const auto helpOf = [&ui](auto& Dialog) {
    // KeyDown takes the key by reference, so it needs a variable.
    quint16 key = VK_F1;
    Dialog.KeyDown(key, TShiftState());
    return ui->Requests().isEmpty() || ui->Requests().back().Kind != ScriptedUIServices::ukShellOpen
               ? QString()
               : ui->Requests().back().Text;
  };
  TvlxPageEditorForm page(Form);
  EXPECT_TRUE(helpOf(page).endsWith(QStringLiteral("::/Page_options.htm")));
  TvlxReportEditorForm report(Form, Report.get());
  EXPECT_TRUE(helpOf(report).endsWith(QStringLiteral("::/Report_options.htm")));
  TvlxPictureEditorForm picture(Form);
  EXPECT_TRUE(helpOf(picture).endsWith(QStringLiteral("::/Picture_object.htm")));
  // Dialogs without a topic of their own open the help file itself.
  TvlxNewItemForm gallery(Form);
  TvlxInheritErrorForm inherit(nullptr);
  TvlxConnEditorForm connections(Form);
  TvlxConnectionItemEdit connection(Form);
  TvlxStdWizardForm wizard(Form, Form, Report.get(), false);
  const auto opensTheHelpFile = [&helpOf](auto& Dialog) {
    return helpOf(Dialog).endsWith(QStringLiteral("VEZizo.did"));
  };
  EXPECT_TRUE(opensTheHelpFile(gallery));
  EXPECT_TRUE(opensTheHelpFile(inherit));
  EXPECT_TRUE(opensTheHelpFile(connections));
  EXPECT_TRUE(opensTheHelpFile(connection));
  EXPECT_TRUE(opensTheHelpFile(wizard));
}

// The sizeable editors keep their bounds in the report's settings store.
template <class D>
void ExpectLayoutKept(TvlxReport* Report, const std::function<void()>& Show,
                      const std::function<void(D&)>& CheckRestored = {})
{
  // Shows the dialog twice: the first time it is given new bounds and closed by OK, the second
  // time it must come up with them. Show has to open a dialog of type D and return after it has
  // closed.
  bool shown = false;
  WhenDialogShows<D>([](D& f) { f.SetBounds(40, 50, 610, 470); }, mrOk, shown);
  Show();
  ASSERT_TRUE(shown);
  // The caller owns the store that GetIniFile() returns, so it is deleted at the end of this
  // function.
  const std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
  // The section is made from the dialog's class name, so each kind of editor keeps bounds of its
  // own.
  const QString section = QStringLiteral("Form4.") + D::StaticClass()->ClassName();
  EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("Width"), 0), 610) << section.toStdString();
  EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("Height"), 0), 470);
  int width = 0;
  WhenDialogShows<D>(
      [&width, CheckRestored](D& f) {
        // Copied out while the dialog is open, because the comparison is made after Show() has
        // returned. Cancel then ends this second showing.
        width = f.Width();
        if (CheckRestored) CheckRestored(f);
      },
      mrCancel, shown);
  Show();
  ASSERT_TRUE(shown);
  EXPECT_EQ(width, 610) << section.toStdString();
}

TEST_F(DesignerDialogs, TheMemoExpressionAndVariablesEditorsKeepTheirLayout)
{
  Open();
  // The controls follow the restored size.
  ExpectLayoutKept<TvlxVarEditorForm>(
      Report.get(), [this] { Form->VariablesCmd(); },
      [](TvlxVarEditorForm& f) {
        // With the form restored to 610 by 470 the memo must be wider than 520 and the tree higher
        // than 270, which shows that the contents were laid out again and not just the frame.
        EXPECT_GT(f.ExprMemo->Width(), 520);
        EXPECT_GT(f.VarTree->Height(), 270);
      });
  // InsertExpression opens the expression editor, so it serves as the way to show it.
  ExpectLayoutKept<TvlxExprEditorForm>(
      Report.get(), [this] { Form->InsertExpression(QStringLiteral("1")); },
      [](TvlxExprEditorForm& f) { EXPECT_GT(f.ExprMemo->Width(), 404); });
  // No further check is passed, so for the memo editor the stored size and the restored width are
  // what is compared.
  ExpectLayoutKept<TvlxMemoEditorForm>(Report.get(), [this] { Form->ShowEditorDialog(edMemo, Memo); });
}

}  // namespace
