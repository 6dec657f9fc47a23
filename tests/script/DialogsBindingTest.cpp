// The dialogs binding: option sets and enumerations, the dialog classes and
// Execute through their ancestor, MessageDlg with exactly the buttons asked
// for, InputBox and InputQuery answered through the UI services.
#include <gtest/gtest.h>

#include <QTimer>

#include "UiBindingSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/QtUIServices.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_designators.h"
#include "script/zs_idialogsrtti.h"

using namespace velmora;
using zsui::UiBindingTest;

namespace {

using DialogsBinding = UiBindingTest;

// Set members are registered as masks and enumerations as plain ordinals, so the two kinds expect
// different numbers. mbOK, third in its set, is 1 << 2 = 4, while mtCustom, fifth in its
// enumeration, is 4 because counting starts at 0.
TEST_F(DialogsBinding, SetsAndEnumerationsTakeTheirValuesInNameOrder)
{
  const struct {
    const char* name;
    const char* type;
    int value;
  } members[] = {
      {"ofReadOnly", "TOpenOptions", 1},
      {"ofNoChangeDir", "TOpenOptions", 8},
      {"ofExtensionDifferent", "TOpenOptions", 128},
      {"ofEnableSizing", "TOpenOptions", 1 << 19},
      {"fsEdit", "TFileEditStyle", 0},
      {"fsComboBox", "TFileEditStyle", 1},
      {"cdSolidColor", "TColorDialogOptions", 8},
      {"cdAnyColor", "TColorDialogOptions", 16},
      {"fdNoVectorFonts", "TFontDialogOptions", 1 << 10},
      {"fdApplyButton", "TFontDialogOptions", 1 << 15},
      {"fdBoth", "TFontDialogDevice", 2},
      {"prPageNums", "TPrintRange", 2},
      {"poWarning", "TPrintDialogOptions", 8},
      {"poDisablePrintToFile", "TPrintDialogOptions", 32},
      {"mtWarning", "TMsgDlgType", 0},
      {"mtCustom", "TMsgDlgType", 4},
      {"mbYes", "TMsgDlgButtons", 1},
      {"mbNo", "TMsgDlgButtons", 2},
      {"mbOK", "TMsgDlgButtons", 4},
      {"mbHelp", "TMsgDlgButtons", 1024},
  };
  for (const auto& m : members) {
    TzsCustomVariable* item = FScript->Find(QLatin1String(m.name));
    // A missing name must end the test here, because the checks below dereference item.
    ASSERT_TRUE(item) << m.name;
    EXPECT_EQ(item->TypeName(), QLatin1String(m.type)) << m.name;
    EXPECT_TRUE(item->Value().IsIdentical(Variant(m.value))) << m.name;
    // Read-only keeps a script from changing a constant that later calls depend on.
    EXPECT_TRUE(item->IsReadOnly()) << m.name;
  }
  // The platform's own numbering agrees with what scripts pass.
  EXPECT_EQ(ValueOf("mbYesToAll").AsInteger(), int(1u << velmora::mbYesToAll));
  // The native enumerator is an ordinal, so it is shifted into a mask before comparing. If the
  // native order changed, this would fail even though the table above still passed.
  EXPECT_EQ(ValueOf("ofFileMustExist").AsInteger(), int(1u << velmora::ofFileMustExist));
}

// Execute is registered once, on TCommonDialog, and a lookup on a concrete dialog has to climb to
// it.
TEST_F(DialogsBinding, DialogClassesReachExecuteThroughTheirAncestor)
{
  const char* const dialogs[] = {"TOpenDialog", "TSaveDialog",  "TColorDialog",
                                 "TFontDialog", "TPrintDialog", "TPrinterSetupDialog"};
  EXPECT_EQ(Class("TCommonDialog")->Ancestor(), "TComponent");
  TzsCustomHelper* execute = Class("TCommonDialog")->Find("Execute");
  ASSERT_TRUE(execute);
  for (const char* name : dialogs) {
    ASSERT_TRUE(Class(name)) << name;
    EXPECT_EQ(Class(name)->Ancestor(), "TCommonDialog");
    // Compares the helper pointers, so a dialog that registered an Execute of its own would fail
    // even if it behaved the same.
    EXPECT_EQ(Class(name)->Find("Execute"), execute) << name;
  }
  // Published properties become members.
  for (const char* prop : {"FileName", "Filter", "Options", "HelpContext"})
    EXPECT_TRUE(Class("TOpenDialog")->Find(QLatin1String(prop))) << prop;
  // The member has to carry the same type name as its constants, here the one prPageNums is
  // checked for in the first test.
  EXPECT_EQ(Class("TPrintDialog")->Find("PrintRange")->TypeName(), "TPrintRange");
  EXPECT_EQ(Class("TFontDialog")->Find("Options")->TypeName(), "TFontDialogOptions");
}

// The queued answers are used up in order, one for each Execute, so their order must follow the
// script: files, cancel, color.
TEST_F(DialogsBinding, ExecuteIsTrueAfterAConfirmAndFalseAfterACancel)
{
  // The 2 is the filter the user is taken to have picked. The script reads it back through
  // FilterIndex and prints it after the file name.
  FUI->PushFiles({"/tmp/a.txt"}, 2);
  FUI->PushCancel();
  FUI->PushColor(clRed);
  // Run returns the printed values joined by '|'. After the cancel FileName must still be 'kept',
  // which shows that only a confirmed dialog writes its result. clRed prints as 255 because red is
  // the low byte of the color.
  EXPECT_EQ(Run("PascalScript",
                "var d: TOpenDialog; c: TColorDialog;\n"
                "begin\n"
                "  d := TOpenDialog.Create(nil);\n"
                "  d.Filter := 'Text|*.txt|All|*';\n"
                "  d.Options := ofFileMustExist + ofPathMustExist;\n"
                "  if d.Execute then Print('ok ' + d.FileName + ' ' + IntToStr(d.FilterIndex));\n"
                "  d.FileName := 'kept';\n"
                "  if not d.Execute then Print('cancel ' + d.FileName);\n"
                "  d.Free;\n"
                "  c := TColorDialog.Create(nil);\n"
                "  if c.Execute then Print(c.Color);\n"
                "  c.Free;\n"
                "end."),
            "ok /tmp/a.txt 2|cancel kept|255");
  // Stops the test if a dialog went unasked, since the lines below index into the list.
  ASSERT_EQ(FUI->Requests().size(), 3);
  EXPECT_EQ(FUI->Requests()[0].FileParams.Filter, "Text|*.txt|All|*");
  // The script joined the options with '+', which gives the same mask as '|' because the two bits
  // differ.
  EXPECT_EQ(FUI->Requests()[0].FileParams.Options, (1u << ofFileMustExist) | (1u << ofPathMustExist));

  // Without a print-dialog executor the print dialogs answer a cancel; with
  // one, its answer.
  const char* print =
      "var p: TPrintDialog;\n"
      "begin\n"
      "  p := TPrintDialog.Create(nil);\n"
      "  p.MaxPage := 9;\n"
      "  Print(p.Execute);\n"
      "  Print(p.Copies);\n"
      "  p.Free;\n"
      "end.";
  EXPECT_EQ(Run("PascalScript", print), "False|0");
  // The lambda sets Copies to 9 - 7 = 2, so one number proves both directions: MaxPage set by the
  // script reached the executor, and the executor's change is visible to the script.
  zsSetPrintDialogExecutor([](TCommonDialog& dialog) {
    auto& p = dynamic_cast<TPrintDialog&>(dialog);
    p.SetCopies(p.MaxPage() - 7);
    return true;
  });
  // The output is kept first so that the executor, which is set through a free function and not on
  // the fixture, is removed before the comparison.
  const std::string answered = Run("PascalScript", print);
  zsSetPrintDialogExecutor({});
  EXPECT_EQ(answered, "True|2");
}

TEST_F(DialogsBinding, MessageDlgAsksForExactlyTheButtonsAndReturnsTheResultCode)
{
  FUI->PushResult(mrNo);
  FUI->PushResult(mrCancel);
  // '+' and 'or' both have to build a button mask. The first call prints the raw code, 7 for mrNo;
  // the second compares inside the script, so mrCancel must be known there too.
  EXPECT_EQ(Run("PascalScript",
                "begin\n"
                "  Print(MessageDlg('Sure?', mtConfirmation, mbYes + mbNo, 0));\n"
                "  Print(MessageDlg('Stop', mtError, mbOK or mbCancel or mbHelp, 12) = mrCancel);\n"
                "end."),
            "7|True");
  ASSERT_EQ(FUI->Requests().size(), 2);
  EXPECT_EQ(FUI->Requests()[0].Kind, ScriptedUIServices::ukMessageDlg);
  EXPECT_EQ(FUI->Requests()[0].Text, "Sure?");
  EXPECT_EQ(FUI->Requests()[0].Flags, mtConfirmation);
  // mbYes + mbNo is 1 + 2 = 3, so no further button was added on the way.
  EXPECT_EQ(FUI->Requests()[0].Buttons, 3u);
  EXPECT_EQ(FUI->Requests()[1].Flags, mtError);
  EXPECT_EQ(FUI->Requests()[1].Buttons, MsgDlgButtons({mbOK, mbCancel, mbHelp}));

  // The same in C++Script, and a bad dialog type or mask raises.
  FUI->PushResult(mrYes);
  EXPECT_EQ(Run("C++Script", "{ Print(MessageDlg(\"Go\", mtInformation, mbYes, 0)); }"), "6");
  // Text where numbers belong fails to compile, or raises when it comes in a Variant.
  EXPECT_EQ(Run("PascalScript", "begin MessageDlg('x', 'abc', mbOK, 0); end."),
            "error: Incompatible types: 'TMsgDlgType', 'String' @1:17");
  // A Variant's content is known only at run time, so these calls compile and the conversion
  // raises. Each one puts the text in a different numeric argument: dialog type, buttons, help
  // context.
  const char* bad[] = {"MessageDlg('x', v, mbOK, 0)", "MessageDlg('x', mtError, v, 0)",
                       "MessageDlg('x', mtError, mbOK, v)"};
  for (const char* call : bad)
    EXPECT_THROW(Run("PascalScript", QStringLiteral("var v: Variant; begin v := 'abc'; %1; end.").arg(call)),
                 Exception)
        << call;
  // An integer literal is accepted by the compiler, but 9 lies beyond mtCustom, the ordinal 4, so
  // the range check at the call raises.
  EXPECT_THROW(Run("PascalScript", "begin MessageDlg('x', 9, mbOK, 0); end."), ERangeError);
}

TEST_F(DialogsBinding, MessageDlgShowsThoseButtonsInARealDialog)
{
  // SetUIServices hands back the services it replaces. They are held here and put back after the
  // run, because the fixture's scripted ones answer without opening a form.
  auto saved = SetUIServices(std::make_unique<QtUIServices>());
  QStringList seen;
  // Presses "No" in the modal dialog once its loop runs.
  QTimer::singleShot(0, [&seen] {
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* form = Screen()->Forms(i);
      // Other forms may be open, and only the modal one is the message box.
      if (!form->Modal()) continue;
      TButton* no = nullptr;
      for (int c = 0; c < form->ControlCount(); ++c)
        if (auto* button = dynamic_cast<TButton*>(form->Controls(c))) {
          seen << button->Caption();
          // The button is recognized by its result code, as its caption contains an accelerator
          // mark.
          if (button->ModalResult() == mrNo) no = button;
        }
      // The click waits until the loop over the controls is done, so each caption is recorded
      // before the dialog begins to close.
      if (no) no->Click();
    }
  });
  // This call blocks in the dialog's modal loop until a button ends it, so the timer has to be
  // queued beforehand.
  const std::string result =
      Run("PascalScript", "begin Print(MessageDlg('Sure?', mtConfirmation, mbYes + mbNo, 0)); end.");
  SetUIServices(std::move(saved));
  EXPECT_EQ(result, "7");
  EXPECT_EQ(seen, QStringList({"&Yes", "&No"}));
}

// InputQuery takes its text by reference and reports confirmation as a Boolean. InputBox has only
// its return value, so a cancel gives back the default.
TEST_F(DialogsBinding, InputQueryWritesBackOnlyOnConfirmation)
{
  FUI->PushText("typed");
  FUI->PushCancel();
  FUI->PushText("boxed");
  FUI->PushCancel();
  // s is set to 'again' before the second query, so the printed value shows that the cancel left
  // it alone and did not restore or clear it.
  EXPECT_EQ(Run("PascalScript",
                "var s: String;\n"
                "begin\n"
                "  s := 'start';\n"
                "  Print(InputQuery('Title', 'Name:', s));\n"
                "  Print(s);\n"
                "  s := 'again';\n"
                "  Print(InputQuery('Title', 'Name:', s));\n"
                "  Print(s);\n"
                "  Print(InputBox('Box', 'Say:', 'default'));\n"
                "  Print(InputBox('Box', 'Say:', 'default'));\n"
                "end."),
            "True|typed|False|again|boxed|default");
  ASSERT_EQ(FUI->Requests().size(), 4);
  EXPECT_EQ(FUI->Requests()[0].Caption, "Title");
  EXPECT_EQ(FUI->Requests()[0].Text, "Name:");
  // The variable's current content is offered as the initial text.
  EXPECT_EQ(FUI->Requests()[0].Value, "start");
  // Request 2 is the first InputBox, since the two queries came before it.
  EXPECT_EQ(FUI->Requests()[2].Value, "default");
}

TEST_F(DialogsBinding, AnUnknownMemberYieldsZero)
{
  auto* method = dynamic_cast<TzsMethodHelper*>(FScript->Find("InputBox"));
  ASSERT_TRUE(method);
  // The module's callback, asked for a name it does not serve.
  const TzsCallMethodNewEvent call = method->OnCallNew();
  ASSERT_TRUE(call);
  EXPECT_TRUE(call(nullptr, nullptr, "NOSUCH", method).IsIdentical(Variant(0)));
  // INPUTBOX is served as a global function, but paired with TCommonDialog it must not match, so
  // the result is 0 and no box opens.
  EXPECT_TRUE(call(nullptr, TCommonDialog::StaticClass(), "INPUTBOX", method).IsIdentical(Variant(0)));
  EXPECT_TRUE(FUI->Requests().isEmpty());
}

}  // namespace
