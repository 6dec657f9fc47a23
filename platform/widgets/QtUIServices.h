// The UI services with real windows: message boxes and message dialogs,
// input and password queries built from our own forms and controls, and
// Qt's file, colour and font dialogs. Installed when the host asked for a
// user interface and a display (or the offscreen platform) is there; other
// hosts keep the console implementation, which never waits.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/UIServices.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class QtUIServices : public UIServices {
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
  bool PrinterOptionsDialog(TPrinterOptions& options) override;

 protected:
  bool DoShellOpen(const QString& target) override;

 private:
  // One text a dialog asks for: its prompt, its value, hidden or not.
  struct TAskedText {
    QString Prompt;
    QString& Value;
    bool Hidden;
  };
  // A dialog of prompts and edits, one pair per text, below a heading when
  // one is given; the texts change only when confirmed.
  bool Query(const QString& caption, const QString& heading, std::vector<TAskedText> texts);
};

// A message dialog with exactly `Buttons` (in the platform's order), as the
// platform builds it: the OK (else Yes, else Retry) button is the default,
// Cancel (else No, else OK) answers Escape and the window's close button.
// The form is not shown; ShowModal returns the pressed button's result.
std::unique_ptr<TForm, TObjectFree> CreateMessageDialog(const QString& Msg, TMsgDlgType DlgType,
                                                        TMsgDlgButtons Buttons);

// The "Name|*.a;*.b|..." filter of the platform as Qt's name filters.
QStringList QtNameFilters(const QString& Filter);

// The implementation for a host: Qt's when `GuiRequested` and a display (or
// the offscreen platform) exists, else the console's.
std::unique_ptr<UIServices> CreateUIServices(bool GuiRequested);
// Installs CreateUIServices(GuiRequested).
void InstallUIServices(bool GuiRequested);

}  // namespace velmora
