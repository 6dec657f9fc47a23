/*
 * Puts message boxes, text queries and file, colour, font and printer dialogs on the screen and
 * brings the answers back to the caller. Message boxes and queries are forms assembled from the
 * program's own controls: MessageBox and MessageDlg both go through CreateMessageDialog, and the
 * input, password and login questions share Query. The other dialogs convert the caller's values
 * to Qt's, run a Qt dialog modally and convert the answer back. Callers' values are changed only
 * after the user confirmed, so a cancelled dialog leaves them as they were. InstallUIServices
 * chooses between this implementation and the console's.
 */
#include "platform/widgets/QtUIServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QStyle>
#include <QUrl>
#include <algorithm>

#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// Indexed directly by the TMsgDlgBtn value in CreateMessageDialog, so the order must follow that
// enumeration from mbYes to mbHelp. An ampersand marks the access key of the caption.
const char* const ButtonCaptions[] = {"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                                      "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};

// A type without a title of its own, such as mtCustom, gets the application's title.
QString DialogTitle(TMsgDlgType type)
{
  switch (type) {
    case mtWarning:
      return QStringLiteral("Warning");
    case mtError:
      return QStringLiteral("Error");
    case mtInformation:
      return QStringLiteral("Information");
    case mtConfirmation:
      return QStringLiteral("Confirm");
    default:
      return Application()->Title();
  }
}

// The icon of a dialog type as a bitmap (none for mtCustom).
bool LoadIcon(TMsgDlgType type, TPicture& picture)
{
  // Stays unset on the default path, which is fine only because that path returns before the
  // variable is read.
  QStyle::StandardPixmap pixmap;
  switch (type) {
    case mtWarning:
      pixmap = QStyle::SP_MessageBoxWarning;
      break;
    case mtError:
      pixmap = QStyle::SP_MessageBoxCritical;
      break;
    case mtInformation:
      pixmap = QStyle::SP_MessageBoxInformation;
      break;
    case mtConfirmation:
      pixmap = QStyle::SP_MessageBoxQuestion;
      break;
    default:
      return false;
  }
  const QImage image = QApplication::style()->standardIcon(pixmap).pixmap(32, 32).toImage();
  // A style without this icon counts as having none, so the caller then lays the text out from the
  // left margin.
  if (image.isNull()) return false;
  TBitmap bitmap;
  bitmap.SetImage(image);
  picture.SetGraphic(&bitmap);
  return true;
}

// Lays out a dialog's buttons centred in one row at `top`.
void PlaceButtons(TForm& form, const std::vector<TButton*>& buttons, int top)
{
  const int width = 75, gap = 8;
  // There is one gap fewer than there are buttons. Two buttons take 2 * 75 + 8 = 158, so in a form
  // 250 wide the first starts at 46 and the second at 129.
  const int total = int(buttons.size()) * width + (int(buttons.size()) - 1) * gap;
  int left = (form.ClientWidth() - total) / 2;
  for (TButton* button : buttons) {
    button->SetBounds(left, top, width, 25);
    left += width + gap;
  }
}

// Makes sure the owner chain of a modal dialog can be released even when a
// handler raised: the form frees itself at scope end.
using FormPtr = std::unique_ptr<TForm, TObjectFree>;

}  // namespace

// Builds the form from the top down: icon and text side by side, then the button row, and last the
// client size that fits both. The controls are created with the form as owner, so the caller holds
// only the form.
std::unique_ptr<TForm, TObjectFree> CreateMessageDialog(const QString& Msg, TMsgDlgType DlgType,
                                                        TMsgDlgButtons Buttons)
{
  FormPtr form(new TForm(nullptr));
  form->SetBorderStyle(bsDialog);
  form->SetCaption(DialogTitle(DlgType));
  form->SetPosition(poScreenCenter);
  form->Font()->SetName(QStringLiteral("Tahoma"));
  form->Font()->SetHeight(-11);
  const int margin = 8;
  int textLeft = margin;
  // Remains 0 without an icon, so that the height of the text alone decides where the buttons go.
  int iconHeight = 0;
  // Created for every type but given a parent only when an icon was loaded; otherwise it merely
  // stays owned by the form.
  auto* image = new TImage(form.get());
  image->SetName(QStringLiteral("Image"));
  if (LoadIcon(DlgType, *image->Picture())) {
    image->SetParent(form.get());
    image->SetBounds(margin, margin, 32, 32);
    textLeft += 32 + margin;
    iconHeight = 32;
  }
  auto* label = new TLabel(form.get());
  label->SetName(QStringLiteral("Message"));
  label->SetParent(form.get());
  // The message is shown literally: with access keys on, the label would drop the ampersand from a
  // text such as "A & B".
  label->SetShowAccelChar(false);
  label->SetLeft(textLeft);
  label->SetTop(margin);
  // The label measures itself when its text arrives, and the layout below reads that size.
  // Position and access key setting therefore come first.
  label->SetCaption(Msg);

  std::vector<TButton*> buttons;
  TButton* defaultButton = nullptr;
  TButton* cancelButton = nullptr;
  // Only candidates: if the set has neither OK, Yes nor Retry, no button matches in the loop and
  // the form gets no default. For Yes, No and Cancel the default is Yes and the cancel button is
  // Cancel.
  const TMsgDlgBtn defaultKind = Buttons & (1u << mbOK) ? mbOK : Buttons & (1u << mbYes) ? mbYes : mbRetry;
  const TMsgDlgBtn cancelKind = Buttons & (1u << mbCancel) ? mbCancel : Buttons & (1u << mbNo) ? mbNo : mbOK;
  // Walking the enumeration rather than the set fixes the order of the buttons from left to right,
  // however the caller put the set together.
  for (int kind = mbYes; kind <= mbHelp; ++kind) {
    if (!(Buttons & (1u << kind))) continue;
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetCaption(QString::fromLatin1(ButtonCaptions[kind]));
    // Pressing the button copies this value to the form as its modal result, see TButton::Click.
    button->SetModalResult(ModalResultOf(static_cast<TMsgDlgBtn>(kind)));
    if (kind == defaultKind) defaultButton = button;
    if (kind == cancelKind) cancelButton = button;
    buttons.push_back(button);
  }
  if (defaultButton) {
    defaultButton->SetDefault(true);
    form->SetActiveControl(defaultButton);
  }
  if (cancelButton) cancelButton->SetCancel(true);

  // Each button counts with its gap, 75 + 8 = 83, less the gap after the last one: three buttons
  // need 241. The numbers must agree with those in PlaceButtons.
  const int buttonsWidth = int(buttons.size()) * 83 - 8;
  const int contentHeight = std::max(iconHeight, label->Height());
  // With an icon and a text 200 wide the label ends at 48 + 200 = 248, which exceeds the 241 of
  // three buttons, so the client width becomes 248 + 16 = 264.
  const int clientWidth = std::max(label->Left() + label->Width(), buttonsWidth) + 2 * margin;
  form->SetClientWidth(std::max(clientWidth, 150));
  // From top to bottom: margin, content, a space of 16, the button height of 25, margin. An icon
  // beside a single short line gives 8 + 32 + 16 + 25 + 8 = 89, with the buttons at 56.
  form->SetClientHeight(margin + contentHeight + 16 + 25 + margin);
  PlaceButtons(*form, buttons, margin + contentHeight + 16);
  return form;
}

QStringList QtNameFilters(const QString& Filter)
{
  QStringList filters;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Both values go into one arg call, so a "%2" inside a filter's name is not taken for a
    // placeholder. Simplifying closes the double blank that "*.a; *.b" leaves.
    filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.simplified());
  }
  return filters;
}

// ---- QtUIServices -----------------------------------------------------------------------

int QtUIServices::MessageBox(const QString& text, const QString& caption, int flags)
{
  // The flags pack several choices into one number, and each mask cuts out one of them. A button
  // type not listed here gets a lone OK.
  TMsgDlgButtons buttons;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = mbOKCancel;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = mbAbortRetryIgnore;
      break;
    case MB_YESNOCANCEL:
      buttons = mbYesNoCancel;
      break;
    case MB_YESNO:
      buttons = mbYesNo;
      break;
    case MB_RETRYCANCEL:
      buttons = MsgDlgButtons({mbRetry, mbCancel});
      break;
    default:
      buttons = MsgDlgButtons({mbOK});
      break;
  }
  // Without a known icon flag the box stays mtCustom, which CreateMessageDialog shows without an
  // icon.
  TMsgDlgType type = mtCustom;
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
      type = mtError;
      break;
    case MB_ICONQUESTION:
      type = mtConfirmation;
      break;
    case MB_ICONWARNING:
      type = mtWarning;
      break;
    case MB_ICONINFORMATION:
      type = mtInformation;
      break;
    default:
      break;
  }
  FormPtr dialog = CreateMessageDialog(text, type, buttons);
  // Replaces the title derived from the dialog type, because here the caller names the caption; an
  // empty one falls back to the application's title.
  dialog->SetCaption(caption.isEmpty() ? Application()->Title() : caption);
  // The flags choose the default button by position.
  std::vector<TButton*> list;
  for (int i = 0; i < dialog->ControlCount(); ++i) {
    if (auto* button = dynamic_cast<TButton*>(dialog->Controls(i))) list.push_back(button);
  }
  // The shift turns the flag into a position counted from 0: MB_DEFBUTTON2 is 0x100 and gives 1,
  // which is No in a Yes/No box. A position beyond the last button leaves the default that
  // CreateMessageDialog chose.
  const size_t wanted = size_t((flags & MB_DEFMASK) >> 8);
  if (wanted < list.size()) {
    // CreateMessageDialog has usually marked a default already, so the marks are cleared before
    // the wanted button gets its own.
    for (TButton* button : list)
      button->SetDefault(false);
    list[wanted]->SetDefault(true);
    dialog->SetActiveControl(list[wanted]);
  }
  const int result = dialog->ShowModal();
  // The ID* answers have the modal results' numbers. Closing the window of a
  // box without a Cancel button answers No, OK or Abort, whichever it has.
  if (result == mrCancel && !(buttons & (1u << mbCancel)))
    return buttons & (1u << mbNo) ? IDNO : buttons & (1u << mbOK) ? IDOK : IDABORT;
  return result;
}

// The help context is not used. Only the bits up to mbHelp count as buttons, so a set with nothing
// but higher bits is treated as empty. Unlike MessageBox, this returns the modal result
// untranslated.
TModalResult QtUIServices::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
  // Without any button the dialog still needs one to close.
  if ((buttons & ((1u << (mbHelp + 1)) - 1)) == 0) buttons = MsgDlgButtons({mbOK});
  FormPtr dialog = CreateMessageDialog(text, type, buttons);
  return dialog->ShowModal();
}

// Each entry of `texts` refers to a string of the caller, which is written only after OK. At least
// one entry is required, because the focus falls back to the first edit.
bool QtUIServices::Query(const QString& caption, const QString& heading, std::vector<TAskedText> texts)
{
  FormPtr form(new TForm(nullptr));
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->SetCaption(caption);
  form->Font()->SetName(QStringLiteral("Tahoma"));
  form->Font()->SetHeight(-11);
  form->SetClientWidth(250);
  // `top` is the y position of the next control and `width` the widest label so far; both are
  // advanced by addLabel.
  int top = 8, width = 0;
  // Places a label at `top` and moves `top` 4 below it. The label starts with no size and gets its
  // real one from the caption, so its width and height are read only afterwards.
  auto addLabel = [&](const QString& name, const QString& text) {
    auto* label = new TLabel(form.get());
    label->SetName(name);
    label->SetParent(form.get());
    label->SetBounds(8, top, 0, 0);
    label->SetCaption(text);
    width = std::max(width, label->Width());
    top = label->Top() + label->Height() + 4;
  };
  if (!heading.isEmpty()) {
    addLabel(QStringLiteral("Heading"), heading);
    top += 4;
  }
  std::vector<TEdit*> edits;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Names are numbered only when there are several texts: a login has Value1 and Value2, a
    // single question just Value.
    const QString suffix = texts.size() > 1 ? QString::number(i + 1) : QString();
    addLabel(QStringLiteral("Prompt") + suffix, texts[i].Prompt);
    auto* edit = new TEdit(form.get());
    edit->SetName(QStringLiteral("Value") + suffix);
    edit->SetParent(form.get());
    edit->SetBounds(8, top, 234, 21);
    if (texts[i].Hidden) edit->SetPasswordChar(QLatin1Char('*'));
    edit->SetText(texts[i].Value);
    // Selects the proposed value so that typing replaces it; it has to follow SetText, which
    // brings in the text to select.
    edit->SelectAll();
    edits.push_back(edit);
    top += 21 + 8;
  }
  auto* ok = new TButton(form.get());
  ok->SetName(QStringLiteral("OK"));
  ok->SetParent(form.get());
  ok->SetCaption(QStringLiteral("OK"));
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = new TButton(form.get());
  cancel->SetName(QStringLiteral("Cancel"));
  cancel->SetParent(form.get());
  cancel->SetCaption(QStringLiteral("Cancel"));
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  const int buttonsTop = top + 4;
  // The edits take 234 of the minimum width of 250, leaving 8 on both sides; a label wider than
  // that widens the form by the same margins.
  form->SetClientWidth(std::max(250, width + 16));
  form->SetClientHeight(buttonsTop + 25 + 8);
  PlaceButtons(*form, {ok, cancel}, buttonsTop);
  // The first empty field has the focus (the password once a user is named).
  TEdit* focus = edits.front();
  // When every field is filled already, the first edit keeps the focus.
  for (TEdit* edit : edits)
    if (edit->Text().isEmpty()) {
      focus = edit;
      break;
    }
  form->SetActiveControl(focus);
  if (form->ShowModal() != mrOk) return false;
  // Edits were appended in the order of `texts`, so equal positions belong together.
  for (size_t i = 0; i < texts.size(); ++i)
    texts[i].Value = edits[i]->Text();
  return true;
}

bool QtUIServices::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  // The braces bind a reference to `value`, which is how Query's answer reaches the caller. The
  // empty heading leaves out the heading label.
  return Query(caption, QString(), {{prompt, value, false}});
}

bool QtUIServices::PasswordQuery(const QString& caption, const QString& prompt, QString& value)
{
  return Query(caption, QString(), {{prompt, value, true}});
}

bool QtUIServices::LoginDialog(const QString& database, QString& user, QString& password)
{
  // Names already known are shown as proposals: with a user given and no password, the focus
  // starts in the password field.
  return Query(QStringLiteral("Database Login"), QStringLiteral("Database: %1").arg(database),
               {{QStringLiteral("User name:"), user, false}, {QStringLiteral("Password:"), password, true}});
}

bool QtUIServices::FileDialog(const TFileDialogParams& params, TFileDialogResult& result)
{
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(params.Title.isEmpty()
                            ? (params.Save ? QStringLiteral("Save As") : QStringLiteral("Open"))
                            : params.Title);
  dialog.setAcceptMode(params.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet. When opening, multiple selection takes
  // precedence and admits existing files only, whether or not ofFileMustExist is set.
  if (params.Save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (params.Has(ofAllowMultiSelect))
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(params.Has(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting unless told not to, so the question is switched off when the caller
  // did not request it.
  if (params.Save && !params.Has(ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Qt's paths use forward slashes; elsewhere than on Windows a backslash would count as part of
  // the name. "\data\a.txt" becomes "/data/a.txt" and can then be split into directory and name.
  const QString fileName = QString(params.FileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString initialDir = QString(params.InitialDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A given initial directory wins over the directory of the file name. With neither an initial
  // directory nor an absolute file name, Qt's own starting directory stays.
  if (!initialDir.isEmpty())
    dialog.setDirectory(initialDir);
  else if (QFileInfo(fileName).isAbsolute())
    dialog.setDirectory(QFileInfo(fileName).absolutePath());
  // Only the bare name is passed, as the directory has been decided above.
  if (!fileName.isEmpty()) dialog.selectFile(QFileInfo(fileName).fileName());
  const QStringList filters = QtNameFilters(params.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and the list from 0. The clamp makes any number usable: with three
    // filters 0 selects the first and 5 the third.
    dialog.selectNameFilter(filters.value(std::clamp(params.FilterIndex, 1, int(filters.size())) - 1));
  }
  if (!params.DefaultExt.isEmpty()) dialog.setDefaultSuffix(params.DefaultExt);
  if (dialog.exec() != QDialog::Accepted) return false;
  result.Files = dialog.selectedFiles();
  const int index = int(filters.indexOf(dialog.selectedNameFilter()));
  // Converts back to counting from 1. A filter that is not in the list, as when none was given,
  // leaves the caller's index; of two equal filters the first is reported.
  result.FilterIndex = index >= 0 ? index + 1 : params.FilterIndex;
  return !result.Files.isEmpty();
}

bool QtUIServices::ColorDialog(int& color)
{
  // Qt reports a cancelled choice as an invalid colour, which is why validity is tested before
  // `color` is written.
  const QColor chosen =
      QColorDialog::getColor(ColorToQColor(color), nullptr, QString(), QColorDialog::DontUseNativeDialog);
  if (!chosen.isValid()) return false;
  color = QColorToColor(chosen);
  return true;
}

bool QtUIServices::FontDialog(TFontDescription& font)
{
  QFont initial(font.Name);
  // QFont accepts only point sizes above zero, so a size of 0 or less opens the dialog with 1.
  initial.setPointSize(std::max(1, font.Size));
  initial.setBold(font.Bold);
  initial.setItalic(font.Italic);
  initial.setUnderline(font.Underline);
  initial.setStrikeOut(font.StrikeOut);
  bool ok = false;
  const QFont chosen =
      QFontDialog::getFont(&ok, initial, nullptr, QString(), QFontDialog::DontUseNativeDialog);
  if (!ok) return false;
  font.Name = chosen.family();
  // QFont reports -1 when its size is given in pixels; the old size is then kept.
  font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  return true;
}

bool QtUIServices::PrinterOptionsDialog(TPrinterOptions& options)
{
  QDialog dialog;
  dialog.setWindowTitle(options.Printer);
  auto* layout = new QFormLayout(&dialog);
  // Pairs each label with the choice it edits. The boxes are created in the same order, so that
  // the answers can be written back by position.
  const std::pair<const char*, TPrinterOptionsChoice*> rows[] = {{"Paper:", &options.Paper},
                                                                 {"Tray:", &options.Tray},
                                                                 {"Sides:", &options.Sides},
                                                                 {"Resolution:", &options.Resolution}};
  std::vector<QComboBox*> boxes;
  for (const auto& [label, choice] : rows) {
    auto* box = new QComboBox(&dialog);
    box->addItems(choice->Items);
    box->setCurrentIndex(choice->Index);
    // A choice without items stays visible as a disabled row, which keeps the form's layout the
    // same for different printers.
    box->setEnabled(!choice->Items.isEmpty());
    layout->addRow(QString::fromLatin1(label), box);
    boxes.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // The button box only emits signals; without these connections neither button would end the
  // dialog.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Reached only after OK. A row without items has no current entry and stores -1.
  for (size_t i = 0; i < boxes.size(); ++i)
    rows[i].second->Index = boxes[i]->currentIndex();
  return true;
}

bool QtUIServices::DoShellOpen(const QString& target)
{
  // A scheme of one letter is taken for a drive, as in "C:/docs/a.txt", and handled as a file path
  // below. A longer one such as "https" or "mailto" goes to the desktop as it is.
  const QUrl url = QUrl(target, QUrl::StrictMode);
  if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
    return QDesktopServices::openUrl(url);
  return QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString(target).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

// ---- selection --------------------------------------------------------------------------

std::unique_ptr<UIServices> CreateUIServices(bool GuiRequested)
{
  // Both conditions are needed: a host that asked for windows but has no display gets the
  // console's services.
  if (GuiRequested && TApplication::HasDisplay()) return std::make_unique<QtUIServices>();
  return std::make_unique<ConsoleUIServices>();
}

void InstallUIServices(bool GuiRequested)
{
  SetUIServices(CreateUIServices(GuiRequested));
}

}  // namespace velmora
