/*
 * Checks the UI service layer: button and result codes with their default answers, the rules for
 * what may be opened, and two implementations reached through GetUIServices(). Constructing a
 * ScriptedUI makes the scripted one active; a test queues answers, makes its calls, then reads
 * back the recorded requests. SetUIServices(nullptr) selects the console one, which replies at
 * once with a default or a refusal. The active implementation is shared state, so a test must
 * choose it before its first call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/UIServices.h"
#include "tests/support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

// A button set is a bit mask in which bit n stands for the button with ordinal n, so reordering
// the enum would change the masks that scripts pass.
TEST(UIServicesCodes, PlatformValues)
{
  EXPECT_EQ(MsgDlgButtons({mbYes, mbNo}), 3u);  // the mask a script passes for [mbYes, mbNo]
  EXPECT_EQ(mbOKCancel, (1u << mbOK) | (1u << mbCancel));
  // 1024 is bit 10, which pins mbHelp to ordinal 10.
  EXPECT_EQ(1u << mbHelp, 1024u);
  // The results don't follow the ordinals, so each pair is spelled out. mbHelp is the only one
  // here that maps to 0.
  const std::pair<TMsgDlgBtn, TModalResult> results[] = {
      {mbYes, 6},    {mbNo, 7},  {mbOK, 1},      {mbCancel, 2},    {mbAbort, 3}, {mbRetry, 4},
      {mbIgnore, 5}, {mbAll, 8}, {mbNoToAll, 9}, {mbYesToAll, 10}, {mbHelp, 0}};
  for (const auto& [button, result] : results)
    EXPECT_EQ(ModalResultOf(button), result) << button;
}

// For MB_ flags the MB_DEFBUTTON bits pick the answer by position. A MessageDlg mask has no such
// bits, so its answer comes from a preference among the buttons present.
TEST(UIServicesCodes, DefaultAnswers)
{
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
  // The third of Yes, No, Cancel is Cancel; without a default flag, as in the case above, the
  // first button wins.
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_YESNO | MB_DEFBUTTON3), IDYES);  // no third button
  EXPECT_EQ(UIServices::DefaultMessageBoxResult(MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(UIServices::DefaultMessageDlgResult(mbYesNoCancel), mrYes);
  // OK is preferred to Yes when the mask holds both.
  EXPECT_EQ(UIServices::DefaultMessageDlgResult(mbOKCancel | (1u << mbYes)), mrOk);
  // Retry comes before Abort; the next case drops Retry and so gets Abort.
  EXPECT_EQ(UIServices::DefaultMessageDlgResult(mbAbortRetryIgnore), mrRetry);
  EXPECT_EQ(UIServices::DefaultMessageDlgResult(mbAbortIgnore), mrAbort);
  // An empty mask still yields a definite answer.
  EXPECT_EQ(UIServices::DefaultMessageDlgResult(0), mrCancel);
}

// Links are the narrower set: each target allowed as a link here is also allowed for the shell,
// but local files pass for the shell alone.
TEST(UIServicesShell, WhatMayBeOpened)
{
  struct Case {
    const char* target;
    bool shell;  // ShellOpen passes it on
    bool link;   // a preview may follow it
  };
  // The near misses matter most: a drive letter must not be read as a scheme, a file URL may not
  // name a remote host, and a scheme with nothing behind it is refused, as is blank text.
  const Case cases[] = {
      {"https://example.org/x?y=1", true, true},
      {"HTTP://example.org", true, true},
      {"mailto:someone@example.org", true, true},
      {"/home/user/report.pdf", true, false},
      {"report.pdf", true, false},
      {"C:\\out\\report.pdf", true, false},
      {"file:///tmp/report.html", true, false},
      {"javascript:alert(1)", false, false},
      {"ftp://example.org/f", false, false},
      {"smb://server/share", false, false},
      {"http://", false, false},
      {"mailto:", false, false},
      {"file://remote.host/x", false, false},
      {"", false, false},
      {"  ", false, false},
  };
  for (const Case& c : cases) {
    const QString target = QString::fromUtf8(c.target);
    EXPECT_EQ(UIServices::IsShellOpenAllowed(target), c.shell) << c.target;
    EXPECT_EQ(UIServices::IsLinkUrlAllowed(target), c.link) << c.target;
  }

  ScriptedUI script;
  EXPECT_TRUE(GetUIServices().ShellOpen(QStringLiteral("/tmp/export.pdf")));
  // A refused target returns false and is not recorded, so Opened() below holds just the PDF path.
  EXPECT_FALSE(GetUIServices().ShellOpen(QStringLiteral("javascript:alert(1)")));
  EXPECT_EQ(script->Opened(), QStringList{QStringLiteral("/tmp/export.pdf")});
}

TEST(UIServicesScripted, AnswersInOrderAndRecords)
{
  // Answers are taken first in, first out, so the pushes must stand in the same order as the calls
  // that use them.
  ScriptedUI script;
  script->PushResult(mrNo);
  script->PushText(QStringLiteral("typed"));
  script->PushCancel();
  script->PushResult(IDCANCEL);

  EXPECT_EQ(MessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYesNo), mrNo);
  QString value = QStringLiteral("initial");
  EXPECT_TRUE(InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("typed"));
  // A cancel leaves the value alone; InputBox gives the default then.
  EXPECT_FALSE(InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("typed"));
  EXPECT_EQ(GetUIServices().MessageBox(QStringLiteral("Really?"), QStringLiteral("mbConfirm"),
                                       MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  // The queue is empty: default answers.
  EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("dflt")),
            QStringLiteral("dflt"));
  // Like InputBox above, this call finds no queued answer, yet it is still recorded as a request.
  ShowMessage(QStringLiteral("Done"));
  EXPECT_EQ(script->PendingAnswers(), 0);

  // Six calls were made for four answers. Indexes follow call order: 0 MessageDlg, 1 and 2
  // InputQuery, 3 MessageBox, 4 InputBox, 5 ShowMessage.
  const QList<ScriptedUIServices::Request>& requests = script->Requests();
  ASSERT_EQ(requests.size(), 6);
  EXPECT_EQ(requests[0].Kind, ScriptedUIServices::ukMessageDlg);
  EXPECT_EQ(requests[0].Text, QStringLiteral("Save?"));
  // Flags carries the dialog type for MessageDlg, but the MB_ bits for MessageBox.
  EXPECT_EQ(requests[0].Flags, mtConfirmation);
  EXPECT_EQ(requests[0].Buttons, 3u);
  EXPECT_EQ(requests[1].Kind, ScriptedUIServices::ukInputQuery);
  EXPECT_EQ(requests[1].Caption, QStringLiteral("Caption"));
  EXPECT_EQ(requests[1].Text, QStringLiteral("Prompt"));
  // The request keeps the value proposed at the time of the call, not the "typed" text that
  // replaced it.
  EXPECT_EQ(requests[1].Value, QStringLiteral("initial"));
  EXPECT_EQ(requests[3].Kind, ScriptedUIServices::ukMessageBox);
  EXPECT_EQ(requests[3].Caption, QStringLiteral("mbConfirm"));
  EXPECT_EQ(requests[3].Flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(requests[5].Text, QStringLiteral("Done"));
}

TEST(UIServicesScripted, DialogsReturnPlainData)
{
  ScriptedUI script;
  // The filter index comes back as pushed; it is not checked against the single filter given in
  // params.
  script->PushFiles({QStringLiteral("/tmp/a.sql"), QStringLiteral("/tmp/b.sql")}, 2);
  script->PushCancel();
  script->PushColor(0x00FF00);
  TFontDescription chosen;
  chosen.Name = QStringLiteral("Arial");
  chosen.Size = 12;
  chosen.Bold = true;
  script->PushFont(chosen);
  script->PushText(QStringLiteral("secret"));

  TFileDialogParams params;
  params.Title = QStringLiteral("Open");
  params.Filter = QStringLiteral("SQL files|*.sql");
  params.DefaultExt = QStringLiteral("sql");
  // Options is a bit mask too, indexed by the option's ordinal and read back through Has().
  params.Options = 1u << ofAllowMultiSelect;
  TFileDialogResult result;
  ASSERT_TRUE(GetUIServices().FileDialog(params, result));
  EXPECT_EQ(result.Files.size(), 2);
  EXPECT_EQ(result.FilterIndex, 2);
  TFileDialogResult untouched;
  EXPECT_FALSE(GetUIServices().FileDialog(params, untouched));
  EXPECT_TRUE(untouched.Files.isEmpty());

  int color = 0xFF;
  EXPECT_TRUE(GetUIServices().ColorDialog(color));
  EXPECT_EQ(color, 0x00FF00);
  TFontDescription font;
  EXPECT_TRUE(GetUIServices().FontDialog(font));
  EXPECT_EQ(font, chosen);
  QString password;
  EXPECT_TRUE(GetUIServices().PasswordQuery(QStringLiteral("Password"), QStringLiteral("Enter"), password));
  EXPECT_EQ(password, QStringLiteral("secret"));

  EXPECT_TRUE(script->Requests()[0].FileParams.Has(ofAllowMultiSelect));
  EXPECT_EQ(script->Requests()[0].FileParams.Filter, QStringLiteral("SQL files|*.sql"));
  // The cancelled file dialog is also recorded, as request 1, which puts the password query at
  // index 4.
  EXPECT_EQ(script->Requests()[4].Kind, ScriptedUIServices::ukPasswordQuery);
}

TEST(UIServicesConsole, NeverWaitsAndAnswersDefaults)
{
  SetUIServices(nullptr);  // the console implementation
  UIServices& console = GetUIServices();
  EXPECT_NE(dynamic_cast<ConsoleUIServices*>(&console), nullptr);
  // Capturing must begin before the first console call, or its text would be missing from err.
  testing::internal::CaptureStderr();
  EXPECT_EQ(console.MessageBox(QStringLiteral("No printers installed on your system"),
                               QStringLiteral("Error"), MB_OK | MB_ICONERROR),
            IDOK);
  // Yes is the default for this mask, so unattended code gets consent here.
  EXPECT_EQ(console.MessageDlg(QStringLiteral("Overwrite?"), mtConfirmation, mbYesNo, 0), mrYes);
  QString value = QStringLiteral("keep");
  EXPECT_FALSE(console.InputQuery(QStringLiteral("C"), QStringLiteral("P"), value));
  EXPECT_EQ(value, QStringLiteral("keep"));
  // The proposal is a marker: the last check makes sure that a password value never reaches the
  // error output.
  QString password = QStringLiteral("hidden-proposal");
  EXPECT_FALSE(
      console.PasswordQuery(QStringLiteral("Password"), QStringLiteral("Enter the password"), password));
  TFileDialogResult files;
  EXPECT_FALSE(console.FileDialog(TFileDialogParams{}, files));
  int color = 5;
  EXPECT_FALSE(console.ColorDialog(color));
  EXPECT_EQ(color, 5);
  TFontDescription font;
  EXPECT_FALSE(console.FontDialog(font));
  // This address passes the shell rules, but the console still opens nothing and reports false.
  EXPECT_FALSE(console.ShellOpen(QStringLiteral("https://example.org")));
  const std::string err = testing::internal::GetCapturedStderr();
  // A message box is written as its caption, a colon and the text; MessageDlg has no caption, so
  // its dialog type supplies the prefix.
  EXPECT_NE(err.find("Error: No printers installed on your system"), std::string::npos) << err;
  EXPECT_NE(err.find("Confirmation: Overwrite?"), std::string::npos) << err;
  EXPECT_EQ(err.find("hidden-proposal"), std::string::npos) << err;
}
