// Every message box, input box, password prompt, standard dialog and shell
// "open" goes through one process-wide UIServices object, so that hosts
// without a display and tests can answer them. The widget layer installs
// its Qt implementation with SetUIServices; until then (and in console
// hosts) the console implementation answers without blocking.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

namespace velmora {

// ---- the platform's codes ----------------------------------------------------

// Modal results; the message-box answers IDOK ... IDNO have the same numbers.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message-box flags: one button set, one icon, one default button.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_TYPEMASK = 0xF;
inline constexpr int MB_ICONERROR = 0x10;  // also MB_ICONHAND, MB_ICONSTOP
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;      // also MB_ICONEXCLAMATION
inline constexpr int MB_ICONINFORMATION = 0x40;  // also MB_ICONASTERISK
inline constexpr int MB_ICONMASK = 0xF0;
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFMASK = 0xF00;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};

// A set of buttons: bit (1 << button), the mask scripts pass (mbYes = 1,
// mbNo = 2, mbOK = 4 ...).
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn button : buttons)
    set |= 1u << button;
  return set;
}
inline constexpr TMsgDlgButtons mbYesNo = MsgDlgButtons({mbYes, mbNo});
inline constexpr TMsgDlgButtons mbYesNoCancel = MsgDlgButtons({mbYes, mbNo, mbCancel});
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel =
    MsgDlgButtons({mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel});
inline constexpr TMsgDlgButtons mbOKCancel = MsgDlgButtons({mbOK, mbCancel});
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = MsgDlgButtons({mbAbort, mbRetry, mbIgnore});
inline constexpr TMsgDlgButtons mbAbortIgnore = MsgDlgButtons({mbAbort, mbIgnore});

// The modal result of a button (mrNone for mbHelp).
TModalResult ModalResultOf(TMsgDlgBtn button);

// ---- plain data of the standard dialogs -----------------------------------

// Options of the open and save dialogs: bit (1 << n) for the n-th name of
// TOpenOptions, as scripts pass them.
enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing
};

struct TFileDialogParams {
  bool Save = false;  // a save dialog, else an open dialog
  QString Title;
  QString InitialDir;
  QString FileName;  // proposed name
  // "Description|pattern[;pattern]|Description|pattern..." as the platform writes it.
  QString Filter;
  int FilterIndex = 1;   // 1-based
  QString DefaultExt;    // without "."
  unsigned Options = 0;  // TOpenOption bits

  bool Has(TOpenOption option) const { return Options & (1u << option); }
};

struct TFileDialogResult {
  QStringList Files;  // one name, or several with ofAllowMultiSelect
  int FilterIndex = 1;
};

// A font as the font dialog shows it. Colour is a TColor value.
struct TFontDescription {
  QString Name;
  int Size = 10;  // points
  int Color = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int Charset = 1;  // DEFAULT_CHARSET

  bool operator==(const TFontDescription&) const = default;
};

// One choice of the printer options dialog: the names offered and the index
// of the chosen one (-1 = none).
struct TPrinterOptionsChoice {
  QStringList Items;
  int Index = -1;
};

// The options of a print queue that its dialog offers.
struct TPrinterOptions {
  QString Printer;  // shown in the caption
  TPrinterOptionsChoice Paper;
  TPrinterOptionsChoice Tray;
  TPrinterOptionsChoice Sides;
  TPrinterOptionsChoice Resolution;
};

// ---- the interface -----------------------------------------------------------

class UIServices {
 public:
  virtual ~UIServices();

  // A message box: `flags` are MB_* values; returns the ID* of the answer.
  virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
  // The platform's message dialog; returns the modal result of the button.
  virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  int helpContext) = 0;
  // Asks for a text; true when confirmed, and only then is `value` changed.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // The same with the typed characters hidden.
  virtual bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // The login dialog of a database: the user name (shown as given) and the
  // password (hidden); true when confirmed, and only then are they changed.
  virtual bool LoginDialog(const QString& database, QString& user, QString& password) = 0;
  // Open and save dialogs; false when cancelled (result untouched then).
  virtual bool FileDialog(const TFileDialogParams& params, TFileDialogResult& result) = 0;
  // The colour dialog; `color` (a TColor) is changed only when confirmed.
  virtual bool ColorDialog(int& color) = 0;
  // The font dialog; `font` is changed only when confirmed.
  virtual bool FontDialog(TFontDescription& font) = 0;
  // The printer options dialog (paper, tray, sides, resolution); `options`
  // is changed only when confirmed. Without a user interface: false.
  virtual bool PrinterOptionsDialog(TPrinterOptions& options);

  // Whether the library may show modal windows of its own (dialog pages of
  // reports, export and print dialogs): false for a host without a user
  // interface, where nobody could ever close one.
  virtual bool ModalWindowsAllowed() const { return true; }

  // Opens a file, or an http, https or mailto URL, with the desktop's
  // default application. Other targets (other URL schemes) are refused.
  // True when the open was started.
  bool ShellOpen(const QString& target);

  // The input box: the confirmed text, or `defaultValue` after a cancel.
  QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

  // True for what ShellOpen passes on: a local file (a path, or a file://
  // URL) or an http, https or mailto URL.
  static bool IsShellOpenAllowed(const QString& target);
  // True for the links a preview may follow: http, https and mailto URLs.
  static bool IsLinkUrlAllowed(const QString& url);

  // The answers of a dialog that nobody answers: its default button.
  static int DefaultMessageBoxResult(int flags);
  static TModalResult DefaultMessageDlgResult(TMsgDlgButtons buttons);

 protected:
  // Opens an allowed target.
  virtual bool DoShellOpen(const QString& target) = 0;
};

// The current implementation (never null).
UIServices& GetUIServices();
// Installs an implementation and returns the one it replaces; nullptr
// installs the console implementation.
std::unique_ptr<UIServices> SetUIServices(std::unique_ptr<UIServices> services);

// Shorthands through the current implementation, with the platform's names.
void ShowMessage(const QString& text);
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// ---- implementations ---------------------------------------------------------

// For hosts without a user interface: never waits. Messages and prompts go
// to stderr (never a typed or proposed password); every dialog gets its
// default answer: message boxes their default button, queries and dialogs a
// cancel. Nothing is opened.
class ConsoleUIServices : public UIServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int flags) override;
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool LoginDialog(const QString& database, QString& user, QString& password) override;
  bool FileDialog(const TFileDialogParams& params, TFileDialogResult& result) override;
  bool ColorDialog(int& color) override;
  bool FontDialog(TFontDescription& font) override;

 protected:
  bool DoShellOpen(const QString& target) override;

 private:
  static void Say(const QString& line);
};

// For tests: answers from a queue, in order, and records every request.
// With the queue empty a request gets the console's default answer.
class ScriptedUIServices : public UIServices {
 public:
  enum TKind {
    ukMessageBox,
    ukMessageDlg,
    ukInputQuery,
    ukPasswordQuery,
    ukLoginDialog,
    ukFileDialog,
    ukColorDialog,
    ukFontDialog,
    ukShellOpen,
    ukPrinterOptions
  };

  struct Request {
    TKind Kind;
    QString Caption;  // message box caption, query caption, dialog title
    QString Text;     // message text, prompt, shell target
    QString Value;    // the value a query started with
    int Flags = 0;    // MB_* flags, TMsgDlgType, or file dialog options
    TMsgDlgButtons Buttons = 0;
    TFileDialogParams FileParams;
  };

  // One answer; each request uses the fields that fit it.
  struct Answer {
    int Result = mrOk;  // ID*/mr* code; queries and dialogs are confirmed by mrOk only
    QString Text;       // the text a query confirms; the login dialog's user name
    QString Password;   // the login dialog's password
    QStringList Files;
    int FilterIndex = 1;
    int Color = 0;
    TFontDescription Font;
    // The printer options dialog: chosen indexes of paper, tray, sides and
    // resolution (-1 keeps the current choice).
    QList<int> Choices;
  };

  void Push(const Answer& answer) { FAnswers.append(answer); }
  void PushResult(int result);
  void PushText(const QString& text);  // a confirmed query
  void PushLogin(const QString& user, const QString& password);
  void PushCancel();                   // a cancelled query or dialog
  void PushFiles(const QStringList& files, int filterIndex = 1);
  void PushColor(int color);
  void PushFont(const TFontDescription& font);
  void PushPrinterOptions(int paper, int tray, int sides, int resolution);

  const QList<Request>& Requests() const { return FRequests; }
  qsizetype PendingAnswers() const { return FAnswers.size(); }
  // Targets handed to ShellOpen that were allowed.
  const QStringList& Opened() const { return FOpened; }

  int MessageBox(const QString& text, const QString& caption, int flags) override;
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) override;
  // Records the database as Text and the user name given as Value.
  bool LoginDialog(const QString& database, QString& user, QString& password) override;
  bool FileDialog(const TFileDialogParams& params, TFileDialogResult& result) override;
  bool ColorDialog(int& color) override;
  bool FontDialog(TFontDescription& font) override;
  bool PrinterOptionsDialog(TPrinterOptions& options) override;

 protected:
  bool DoShellOpen(const QString& target) override;

 private:
  bool Next(Answer& answer);
  bool Query(TKind kind, const QString& caption, const QString& prompt, QString& value);

  QList<Answer> FAnswers;
  QList<Request> FRequests;
  QStringList FOpened;
};

}  // namespace velmora
