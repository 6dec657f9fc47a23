/*
 * These tests run real modal dialogs to their end without a user, by queuing the user's action
 * before making the blocking call. The pattern is the same throughout: WhenModal arms a callback,
 * the service call opens its dialog and spins a nested event loop, the callback inspects the
 * dialog and closes it, and only then are the return value and the output arguments checked.
 * Arming has to come first, because nothing after the service call runs until the dialog closes.
 * Callbacks may capture test locals by reference, since the call they serve returns before those
 * locals go away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/widgets/QtUIServices.h"
#include "platform/widgets/StdCtrls.h"

using namespace velmora;

namespace {

// Runs `act` on the modal window once it shows (from inside its loop).
void WhenModal(std::function<void(QWidget*)> act)
{
  // A zero-delay timer fires only from an event loop, so nothing happens here until the dialog
  // under test starts its own. The lambda holds a copy of act, because this function has long
  // returned by then.
  QTimer::singleShot(0, [act] {
    // The timer can fire before the dialog is up; in that case the action is queued again for a
    // later turn of the loop. Once a modal window is found the action runs once and no further
    // timer is armed, so each dialog needs its own WhenModal.
    if (QWidget* modal = QApplication::activeModalWidget())
      act(modal);
    else
      WhenModal(act);
  });
}

// Looks at direct children only, so the order of the result is the order in which the dialog
// created its buttons, not their position on screen.
QStringList ButtonTexts(QWidget* dialog)
{
  QStringList texts;
  // Children in creation order.
  for (QObject* child : dialog->children()) {
    if (auto* button = qobject_cast<QPushButton*>(child)) texts << button->text();
  }
  return texts;
}

// Searches at any depth and compares the whole text, including the mnemonic ampersand: "&Yes"
// matches, "Yes" does not.
void Press(QWidget* dialog, const QString& text)
{
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == text) {
      // The click is handled before this call returns and normally ends the dialog, so the search
      // stops here instead of touching more of its buttons.
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text.toStdString();
}

void KeyToFocus(QWidget* dialog, int key)
{
  // The focus widget belongs to the active window, so the dialog is made active before asking for
  // it.
  QApplication::setActiveWindow(dialog);
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // Delivered synchronously to the focused widget. A key press the widget ignores travels up to
  // its parents, which is how Enter in a line edit reaches the dialog.
  QApplication::sendEvent(target, &press);
}

}  // namespace

// Button order is fixed by the dialog, not by the caller: the set made from mbAll and mbOK still
// shows "OK" before "&All". Comparing the complete list also catches a surplus button.
TEST(QtUIServices, MessageDlgShowsExactlyTheButtonsAndAnswersTheirResults)
{
  QtUIServices ui;
  const struct {
    TMsgDlgButtons buttons;
    QStringList texts;
    QString press;
    TModalResult result;
  } cases[] = {
      {3, {"&Yes", "&No"}, "&No", mrNo},  // the mask scripts pass for mbYes + mbNo
      {mbYesNo, {"&Yes", "&No"}, "&Yes", mrYes},
      {mbOKCancel, {"OK", "Cancel"}, "Cancel", mrCancel},
      {mbAbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, "&Ignore", mrIgnore},
      {mbYesAllNoAllCancel,
       {"&Yes", "&No", "Cancel", "N&o to All", "Yes to &All"},
       "Yes to &All",
       mrYesToAll},
      {MsgDlgButtons({mbAll, mbOK}), {"OK", "&All"}, "&All", mrAll},
  };
  for (const auto& c : cases) {
    QStringList shown;
    WhenModal([&](QWidget* dialog) {
      // The texts are gathered before the press, while the dialog is still open.
      shown = ButtonTexts(dialog);
      Press(dialog, c.press);
    });
    EXPECT_EQ(ui.MessageDlg(QStringLiteral("Proceed?"), mtConfirmation, c.buttons, 0), c.result);
    EXPECT_EQ(shown, c.texts);
  }
}

// Escape needs a fallback where there is no Cancel button: with Yes and No it answers mrNo, and
// with OK alone it answers mrOk.
TEST(QtUIServices, EnterPressesTheDefaultAndEscapeTheCancelButton)
{
  QtUIServices ui;
  const struct {
    TMsgDlgButtons buttons;
    int key;
    TModalResult result;
  } cases[] = {
      {mbYesNoCancel, Qt::Key_Return, mrYes},
      {mbYesNoCancel, Qt::Key_Escape, mrCancel},
      {mbYesNo, Qt::Key_Escape, mrNo},
      {mbOKCancel, Qt::Key_Return, mrOk},
      {MsgDlgButtons({mbOK}), Qt::Key_Escape, mrOk},
  };
  for (const auto& c : cases) {
    WhenModal([&](QWidget* dialog) { KeyToFocus(dialog, c.key); });
    EXPECT_EQ(ui.MessageDlg(QStringLiteral("Text"), mtWarning, c.buttons, 0), c.result);
  }
  // Message boxes choose their default button by position.
  WhenModal([&](QWidget* dialog) { KeyToFocus(dialog, Qt::Key_Return); });
  // The buttons are Yes, No, Cancel, so MB_DEFBUTTON2 makes No the default and Enter yields IDNO
  // rather than the IDYES of the first button.
  EXPECT_EQ(ui.MessageBox(QStringLiteral("Save?"), QStringLiteral("Title"), MB_YESNOCANCEL | MB_DEFBUTTON2),
            IDNO);
  QString title;
  WhenModal([&](QWidget* dialog) {
    title = dialog->windowTitle();
    Press(dialog, QStringLiteral("&Retry"));
  });
  EXPECT_EQ(ui.MessageBox(QStringLiteral("Again?"), QStringLiteral("Disk"), MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(title, QStringLiteral("Disk"));
}

// The value goes both ways: it fills the edit when the dialog opens and receives the text after
// OK.
TEST(QtUIServices, InputQueryWritesBackOnlyOnOk)
{
  QtUIServices ui;
  QString value = QStringLiteral("before");
  WhenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("before"));
    // The text is changed before cancelling, so a write-back on Cancel would show up as "typed" in
    // the check below.
    edit->setText(QStringLiteral("typed"));
    Press(dialog, QStringLiteral("Cancel"));
  });
  EXPECT_FALSE(ui.InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("before"));
  WhenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("typed"));
    Press(dialog, QStringLiteral("OK"));
  });
  EXPECT_TRUE(ui.InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("typed"));
  // The password prompt hides what is typed; Enter confirms.
  QString password;
  WhenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText(QStringLiteral("secret"));
    KeyToFocus(dialog, Qt::Key_Return);
  });
  EXPECT_TRUE(ui.PasswordQuery(QStringLiteral("Template"), QStringLiteral("Password"), password));
  EXPECT_EQ(password, QStringLiteral("secret"));
  // InputBox gives the default after a cancel.
  WhenModal([](QWidget* dialog) { KeyToFocus(dialog, Qt::Key_Escape); });
  // InputBox returns a string and no success flag, so a cancel looks the same to the caller as
  // confirming the default.
  EXPECT_EQ(ui.InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("dflt")),
            QStringLiteral("dflt"));
}

// The login dialog names the database, offers the user name it was given,
// hides the password and starts in it; only OK changes the login.
TEST(QtUIServices, LoginDialogAsksForTheUserNameAndThePassword)
{
  QtUIServices ui;
  QString user = QStringLiteral("reporter"), password;
  WhenModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Database Login"));
    // Maps the Qt window back to the control that owns it, so the heading can be found by
    // component name.
    TControl* form = TControl::FromWidget(dialog);
    ASSERT_NE(form, nullptr);
    auto* heading = dynamic_cast<TLabel*>(form->FindComponent(u"Heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Caption(), QStringLiteral("Database: sales"));
    // The two edits are told apart by position alone: index 0 is the user name, index 1 the
    // password.
    const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("reporter"));
    EXPECT_EQ(edits[0]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edits[1]->echoMode(), QLineEdit::Password);
    QApplication::setActiveWindow(dialog);
    // With the user name already filled in, typing can start at the password. The later Enter also
    // goes to this edit.
    EXPECT_EQ(QApplication::focusWidget(), edits[1]);
    edits[1]->setText(QStringLiteral("secret"));
    KeyToFocus(dialog, Qt::Key_Return);
  });
  EXPECT_TRUE(ui.LoginDialog(QStringLiteral("sales"), user, password));
  EXPECT_EQ(user, QStringLiteral("reporter"));
  EXPECT_EQ(password, QStringLiteral("secret"));

  // The password starts non-empty and the user name empty, so a cancel that cleared one or filled
  // the other would be noticed.
  QString otherUser, otherPassword = QStringLiteral("kept");
  WhenModal([](QWidget* dialog) {
    const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setText(QStringLiteral("someone"));
    edits[1]->setText(QStringLiteral("typed"));
    Press(dialog, QStringLiteral("Cancel"));
  });
  EXPECT_FALSE(ui.LoginDialog(QStringLiteral("sales"), otherUser, otherPassword));
  EXPECT_TRUE(otherUser.isEmpty());
  EXPECT_EQ(otherPassword, QStringLiteral("kept"));
}

TEST(QtUIServices, ConsoleHostsGetTheConsoleImplementation)
{
  auto console = CreateUIServices(false);
  EXPECT_NE(dynamic_cast<ConsoleUIServices*>(console.get()), nullptr);
  // It answers at once with the default button.
  EXPECT_EQ(console->MessageDlg(QStringLiteral("Delete?"), mtConfirmation, mbYesNo, 0), mrYes);
  QString value = QStringLiteral("kept");
  EXPECT_FALSE(console->InputQuery(QStringLiteral("C"), QStringLiteral("P"), value));
  EXPECT_EQ(value, QStringLiteral("kept"));
  // A GUI host on a display (here the offscreen platform) gets real dialogs.
  auto gui = CreateUIServices(true);
  EXPECT_NE(dynamic_cast<QtUIServices*>(gui.get()), nullptr);
  // Replaces the services that GetUIServices hands out, unlike CreateUIServices, whose result
  // belongs to the caller.
  InstallUIServices(false);
  EXPECT_NE(dynamic_cast<ConsoleUIServices*>(&GetUIServices()), nullptr);
}

// The filter string alternates label and patterns, separated by bars. "Text|*.txt;*.log" becomes
// "Text (*.txt *.log)": semicolons turn into spaces inside the parentheses. A label that already
// shows its pattern keeps it, hence the doubled "(*.vl3)". A label with no pattern part gives no
// filter.
TEST(QtUIServices, FileFiltersBecomeQtNameFilters)
{
  EXPECT_EQ(QtNameFilters(QStringLiteral("Templates (*.vl3)|*.vl3|Text|*.txt;*.log|All files|*.*")),
            QStringList({QStringLiteral("Templates (*.vl3) (*.vl3)"), QStringLiteral("Text (*.txt *.log)"),
                         QStringLiteral("All files (*.*)")}));
  EXPECT_TRUE(QtNameFilters(QString()).isEmpty());
  EXPECT_TRUE(QtNameFilters(QStringLiteral("dangling")).isEmpty());
}

TEST(QtUIServices, ShellOpenRefusesOtherSchemes)
{
  QtUIServices ui;
  EXPECT_FALSE(ui.ShellOpen(QStringLiteral("javascript:alert(1)")));
  EXPECT_FALSE(ui.ShellOpen(QStringLiteral("ftp://example.com/x")));
}

TEST(QtUIServices, StandardDialogsReturnWhatTheUserChose)
{
  QtUIServices ui;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file has to be on disk, since the dialog is opened with ofFileMustExist.
  const QString existing = dir.filePath(QStringLiteral("report.vl3"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  TFileDialogParams open;
  open.Title = QStringLiteral("Open template");
  open.InitialDir = dir.path();
  open.Filter = QStringLiteral("Templates|*.vl3|All files|*.*");
  // Option constants are bit positions, not masks, so each is shifted into place.
  open.Options = 1u << ofFileMustExist;
  QString title;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    EXPECT_EQ(dialog->nameFilters().size(), 2);
    dialog->selectFile(existing);
    // QFileDialog makes accept protected while QDialog has it public; the call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  TFileDialogResult result;
  EXPECT_TRUE(ui.FileDialog(open, result));
  EXPECT_EQ(title, QStringLiteral("Open template"));
  EXPECT_EQ(result.Files, QStringList({existing}));
  EXPECT_EQ(result.FilterIndex, 1);

  WhenModal([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  TFileDialogResult untouched;
  // With two filters the dialog could not report 7, so finding it again proves that a cancel
  // leaves the result alone.
  untouched.FilterIndex = 7;
  EXPECT_FALSE(ui.FileDialog(open, untouched));
  EXPECT_EQ(untouched.FilterIndex, 7);
  EXPECT_TRUE(untouched.Files.isEmpty());

  int color = clBlack;
  WhenModal([](QWidget* w) {
    auto* dialog = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
    dialog->accept();
  });
  EXPECT_TRUE(ui.ColorDialog(color));
  EXPECT_EQ(color, RGB(0x11, 0x22, 0x33));

  TFontDescription font;
  font.Name = QStringLiteral("Arial");
  font.Size = 10;
  // Set to something other than black so that a reset colour would be visible afterwards.
  font.Color = clRed;
  WhenModal([](QWidget* w) {
    auto* dialog = qobject_cast<QFontDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setBold(true);
    dialog->setCurrentFont(chosen);
    dialog->accept();
  });
  EXPECT_TRUE(ui.FontDialog(font));
  EXPECT_EQ(font.Name, QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.Size, 14);
  EXPECT_TRUE(font.Bold);
  EXPECT_EQ(font.Color, clRed);  // the font dialog leaves the colour alone
}

TEST(QtUIServices, PrinterOptionsDialogReturnsTheChosenEntries)
{
  QtUIServices ui;
  TPrinterOptions options;
  options.Printer = QStringLiteral("velmora");
  options.Paper = {{QStringLiteral("A4"), QStringLiteral("Letter")}, 0};
  options.Tray = {{QStringLiteral("Default"), QStringLiteral("Manual")}, 0};
  options.Sides = {{QStringLiteral("One-sided"), QStringLiteral("Long edge")}, 0};
  // No entries and index -1 describe a setting the printer does not offer. Its combo box is still
  // created, which is why four are counted, but it is disabled.
  options.Resolution = {{}, -1};

  // Cancelled: nothing changes.
  WhenModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("velmora"));
    EXPECT_EQ(dialog->findChildren<QComboBox*>().size(), 4);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  // The cancelled run works on a copy, leaving options as the starting point for the second run.
  TPrinterOptions cancelled = options;
  EXPECT_FALSE(ui.PrinterOptionsDialog(cancelled));
  EXPECT_EQ(cancelled.Paper.Index, 0);

  WhenModal([](QWidget* dialog) {
    // The boxes come in the order Paper, Tray, Sides, Resolution, so changing 0 and 2 alters Paper
    // and Sides while Tray keeps index 0.
    const QList<QComboBox*> boxes = dialog->findChildren<QComboBox*>();
    boxes[0]->setCurrentIndex(1);
    boxes[2]->setCurrentIndex(1);
    EXPECT_FALSE(boxes[3]->isEnabled());
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(ui.PrinterOptionsDialog(options));
  EXPECT_EQ(options.Paper.Index, 1);
  EXPECT_EQ(options.Tray.Index, 0);
  EXPECT_EQ(options.Sides.Index, 1);
  EXPECT_EQ(options.Resolution.Index, -1);
}
