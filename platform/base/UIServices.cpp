/*
 * Sends message boxes, input queries, file, colour and font dialogs and shell-open requests
 * through one replaceable service object. The free functions near the middle fetch the current
 * object and forward to it, so their callers never hold an implementation themselves. The base
 * class supplies the rules shared by implementations: which targets may be opened, and which
 * button counts as the answer when nobody can give one. The console implementation prints each
 * request to stderr and then answers with that default or with a cancel. The scripted one logs
 * each request and takes its answers from a queue filled beforehand, so answers must be pushed in
 * the order in which the calls will come.
 */
#include "platform/base/UIServices.h"

#include <QUrl>
#include <cstdio>

namespace velmora {

namespace {

// Returns a reference to the slot itself so that SetUIServices can replace its content. An empty
// slot is filled with a console instance on access, so callers may dereference the result without
// a null check.
std::unique_ptr<UIServices>& CurrentServices()
{
  static std::unique_ptr<UIServices> services;
  if (!services) services = std::make_unique<ConsoleUIServices>();
  return services;
}

// The URL scheme of a target in lower case; empty for a path. A single
// letter before ":" is a drive letter, not a scheme.
QString SchemeOf(const QString& target)
{
  const qsizetype colon = target.indexOf(QLatin1Char(':'));
  // Covers a missing colon (-1), a leading colon (0) and a drive letter: in "C:\x" the colon is at
  // 1, so the target counts as a path.
  if (colon < 2) return QString();
  for (qsizetype i = 0; i < colon; ++i) {
    const QChar c = target.at(i);
    const bool letter =
        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    const bool other = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                       c == QLatin1Char('-') || c == QLatin1Char('.');
    // The first character must be a letter; digits, "+", "-" and "." count only after it.
    // "dir/a:b" stops at the slash and is therefore a path.
    if (!letter && (i == 0 || !other)) return QString();
  }
  return target.left(colon).toLower();
}

// Expects the scheme in lower case, as SchemeOf returns it, because the comparisons are
// case-sensitive. A mail link needs an address part and a web link needs a host, so "http:page" is
// refused.
bool IsWebOrMailUrl(const QString& target, const QString& scheme)
{
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

}  // namespace

// Buttons without a case of their own give mrNone.
TModalResult ModalResultOf(TMsgDlgBtn button)
{
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    default:
      return mrNone;
  }
}

// ---- UIServices -------------------------------------------------------------

UIServices::~UIServices() = default;

// An implementation that does not override this answers as if the user had cancelled, leaving the
// options untouched.
bool UIServices::PrinterOptionsDialog(TPrinterOptions&)
{
  return false;
}

// The check comes first, so DoShellOpen receives only targets that passed it. False can mean
// either a refused target or one that could not be opened.
bool UIServices::ShellOpen(const QString& target)
{
  return IsShellOpenAllowed(target) && DoShellOpen(target);
}

// The query edits a copy, so a cancel returns the default even if the implementation changed the
// text. The caller cannot tell a cancel from an accepted default.
QString UIServices::InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
  QString value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}

bool UIServices::IsShellOpenAllowed(const QString& target)
{
  if (target.trimmed().isEmpty()) return false;
  const QString scheme = SchemeOf(target);
  if (scheme.isEmpty()) return true;  // a path
  if (scheme == QLatin1String("file")) {
    const QUrl url(target, QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() &&
           (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
  }
  return IsWebOrMailUrl(target, scheme);
}

// Stricter than IsShellOpenAllowed: paths and file URLs are refused, leaving http, https and
// mailto.
bool UIServices::IsLinkUrlAllowed(const QString& url)
{
  const QString scheme = SchemeOf(url);
  return !scheme.isEmpty() && IsWebOrMailUrl(url, scheme);
}

// Each list must keep the button order of its box type, because the default-button bits are used
// as an index into it. MB_YESNOCANCEL with 0x100 gives index 1, hence IDNO. An index past the end,
// such as 2 for MB_YESNO, falls back to the first button.
int UIServices::DefaultMessageBoxResult(int flags)
{
  QList<int> buttons;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = {IDOK, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {IDABORT, IDRETRY, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      buttons = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      buttons = {IDYES, IDNO};
      break;
    case MB_RETRYCANCEL:
      buttons = {IDRETRY, IDCANCEL};
      break;
    default:
      buttons = {IDOK};
      break;
  }
  const int index = (flags & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.first();
}

// The set holds one bit per button, at the position of its enum value. OK wins over Yes and Yes
// over Retry; failing these, the lowest enum value before mbHelp is taken. An empty set, or one
// with Help alone, gives mrCancel.
TModalResult UIServices::DefaultMessageDlgResult(TMsgDlgButtons buttons)
{
  for (TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry}) {
    if (buttons & (1u << preferred)) return ModalResultOf(preferred);
  }
  for (int button = mbYes; button < mbHelp; ++button) {
    if (buttons & (1u << button)) return ModalResultOf(static_cast<TMsgDlgBtn>(button));
  }
  return mrCancel;
}

// The reference stays good only while this object is installed or its owner keeps it after
// SetUIServices hands it back.
UIServices& GetUIServices()
{
  return *CurrentServices();
}

// Takes ownership of the new object and hands the old one to the caller, who can pass it back
// later to restore it. Null installs a fresh console instance.
std::unique_ptr<UIServices> SetUIServices(std::unique_ptr<UIServices> services)
{
  std::unique_ptr<UIServices> previous = std::move(CurrentServices());
  CurrentServices() = services ? std::move(services) : std::make_unique<ConsoleUIServices>();
  return previous;
}

void ShowMessage(const QString& text)
{
  GetUIServices().MessageBox(text, QString(), MB_OK);
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
  return GetUIServices().MessageDlg(text, type, buttons, helpContext);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  return GetUIServices().InputQuery(caption, prompt, value);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
  return GetUIServices().InputBox(caption, prompt, defaultValue);
}

// ---- ConsoleUIServices --------------------------------------------------------

void ConsoleUIServices::Say(const QString& line)
{
  const QByteArray bytes = (QStringLiteral("velmora: ") + line + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

int ConsoleUIServices::MessageBox(const QString& text, const QString& caption, int flags)
{
  Say(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
  return DefaultMessageBoxResult(flags);
}

TModalResult ConsoleUIServices::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
  static const char* const kinds[] = {"Warning", "Error", "Information", "Confirmation", ""};
  // The table is indexed by the enum value, so its order must follow TMsgDlgType. The range test
  // guards the lookup, and an empty label drops the prefix.
  const QString kind = QString::fromLatin1(type >= mtWarning && type <= mtCustom ? kinds[type] : "");
  Say(kind.isEmpty() ? text : kind + QStringLiteral(": ") + text);
  return DefaultMessageDlgResult(buttons);
}

bool ConsoleUIServices::InputQuery(const QString& caption, const QString& prompt, QString&)
{
  // Both texts go into one arg call, so a "%2" inside the caption is not itself replaced.
  Say(QStringLiteral("%1: %2 (no answer possible here)").arg(caption, prompt));
  return false;
}

bool ConsoleUIServices::PasswordQuery(const QString& caption, const QString& prompt, QString&)
{
  Say(QStringLiteral("%1: %2 (password not asked here)").arg(caption, prompt));
  return false;
}

bool ConsoleUIServices::LoginDialog(const QString& database, QString&, QString&)
{
  Say(QStringLiteral("Database Login: user name and password for \"%1\" (not asked here)").arg(database));
  return false;
}

bool ConsoleUIServices::FileDialog(const TFileDialogParams& params, TFileDialogResult&)
{
  Say(QStringLiteral("%1 dialog not shown here%2")
          .arg(params.Save ? QStringLiteral("Save") : QStringLiteral("Open"),
               params.Title.isEmpty() ? QString() : QStringLiteral(": ") + params.Title));
  return false;
}

bool ConsoleUIServices::ColorDialog(int&)
{
  Say(QStringLiteral("Colour dialog not shown here"));
  return false;
}

bool ConsoleUIServices::FontDialog(TFontDescription&)
{
  Say(QStringLiteral("Font dialog not shown here"));
  return false;
}

// Returning false makes ShellOpen report failure here even for an allowed target.
bool ConsoleUIServices::DoShellOpen(const QString& target)
{
  Say(QStringLiteral("not opened here: %1").arg(target));
  return false;
}

// ---- ScriptedUIServices -------------------------------------------------------

void ScriptedUIServices::PushResult(int result)
{
  Answer answer;
  answer.Result = result;
  Push(answer);
}

void ScriptedUIServices::PushText(const QString& text)
{
  Answer answer;
  answer.Text = text;
  Push(answer);
}

void ScriptedUIServices::PushLogin(const QString& user, const QString& password)
{
  Answer answer;
  answer.Text = user;
  answer.Password = password;
  Push(answer);
}

// Message calls return mrCancel as their result; the other dialogs return false for any result but
// mrOk.
void ScriptedUIServices::PushCancel()
{
  PushResult(mrCancel);
}

void ScriptedUIServices::PushFiles(const QStringList& files, int filterIndex)
{
  Answer answer;
  answer.Files = files;
  answer.FilterIndex = filterIndex;
  Push(answer);
}

void ScriptedUIServices::PushColor(int color)
{
  Answer answer;
  answer.Color = color;
  Push(answer);
}

void ScriptedUIServices::PushFont(const TFontDescription& font)
{
  Answer answer;
  answer.Font = font;
  Push(answer);
}

// The order must match the array in PrinterOptionsDialog. A negative index leaves that choice as
// it is.
void ScriptedUIServices::PushPrinterOptions(int paper, int tray, int sides, int resolution)
{
  Answer answer;
  answer.Choices = {paper, tray, sides, resolution};
  Push(answer);
}

// All request kinds share this queue, first in, first out, and an answer is not matched against
// the kind of request. When it is empty, message calls fall back to their default button and the
// other dialogs count as cancelled.
bool ScriptedUIServices::Next(Answer& answer)
{
  if (FAnswers.isEmpty()) return false;
  answer = FAnswers.takeFirst();
  return true;
}

int ScriptedUIServices::MessageBox(const QString& text, const QString& caption, int flags)
{
  FRequests.append(Request{ukMessageBox, caption, text, {}, flags, 0, {}});
  Answer answer;
  return Next(answer) ? answer.Result : DefaultMessageBoxResult(flags);
}

TModalResult ScriptedUIServices::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                            int)
{
  // The two number fields hold the dialog type and the button set here; MessageBox puts its flags
  // in the first.
  FRequests.append(Request{ukMessageDlg, {}, text, {}, type, buttons, {}});
  Answer answer;
  return Next(answer) ? answer.Result : DefaultMessageDlgResult(buttons);
}

bool ScriptedUIServices::Query(TKind kind, const QString& caption, const QString& prompt, QString& value)
{
  // Logged before the answer is taken, so the entry keeps the incoming value and exists even when
  // no answer is queued.
  FRequests.append(Request{kind, caption, prompt, value, 0, 0, {}});
  Answer answer;
  if (!Next(answer) || answer.Result != mrOk) return false;
  value = answer.Text;
  return true;
}

bool ScriptedUIServices::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  return Query(ukInputQuery, caption, prompt, value);
}

bool ScriptedUIServices::PasswordQuery(const QString& caption, const QString& prompt, QString& value)
{
  return Query(ukPasswordQuery, caption, prompt, value);
}

bool ScriptedUIServices::LoginDialog(const QString& database, QString& user, QString& password)
{
  // Only the incoming user name is logged, not the password.
  FRequests.append(Request{ukLoginDialog, QStringLiteral("Database Login"), database, user, 0, 0, {}});
  Answer answer;
  if (!Next(answer) || answer.Result != mrOk) return false;
  user = answer.Text;
  password = answer.Password;
  return true;
}

bool ScriptedUIServices::FileDialog(const TFileDialogParams& params, TFileDialogResult& result)
{
  FRequests.append(
      Request{ukFileDialog, params.Title, params.FileName, {}, static_cast<int>(params.Options), 0, params});
  Answer answer;
  // An answer without files counts as a cancel, yet it has already been taken from the queue.
  if (!Next(answer) || answer.Result != mrOk || answer.Files.isEmpty()) return false;
  result.Files = answer.Files;
  result.FilterIndex = answer.FilterIndex;
  return true;
}

bool ScriptedUIServices::ColorDialog(int& color)
{
  FRequests.append(Request{ukColorDialog, {}, {}, QString::number(color), 0, 0, {}});
  Answer answer;
  if (!Next(answer) || answer.Result != mrOk) return false;
  color = answer.Color;
  return true;
}

bool ScriptedUIServices::FontDialog(TFontDescription& font)
{
  FRequests.append(Request{ukFontDialog, {}, {}, font.Name, 0, 0, {}});
  Answer answer;
  if (!Next(answer) || answer.Result != mrOk) return false;
  font = answer.Font;
  return true;
}

bool ScriptedUIServices::PrinterOptionsDialog(TPrinterOptions& options)
{
  FRequests.append(Request{ukPrinterOptions, options.Printer, {}, {}, 0, 0, {}});
  Answer answer;
  if (!Next(answer) || answer.Result != mrOk) return false;
  TPrinterOptionsChoice* choices[] = {&options.Paper, &options.Tray, &options.Sides, &options.Resolution};
  // Indexes outside a choice's item list are skipped. With answers {1, -1, 0, 9} and three items
  // in each list, paper becomes 1, sides becomes 0, and tray and resolution keep their values.
  for (int i = 0; i < 4 && i < answer.Choices.size(); ++i)
    if (answer.Choices[i] >= 0 && answer.Choices[i] < choices[i]->Items.size())
      choices[i]->Index = answer.Choices[i];
  return true;
}

// Takes no answer from the queue and always succeeds. Through ShellOpen, a refused target never
// gets here and so leaves no entry in either list.
bool ScriptedUIServices::DoShellOpen(const QString& target)
{
  FRequests.append(Request{ukShellOpen, {}, target, {}, 0, 0, {}});
  FOpened.append(target);
  return true;
}

}  // namespace velmora
