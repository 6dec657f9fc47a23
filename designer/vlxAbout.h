// The designer's modal About box: product name and version, a notice with
// a range of years ending with the current one, and contact links that
// open in the desktop's browser or mail program.
#pragma once

#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxAboutForm : public TForm {
  VELMORA_CLASS(TvlxAboutForm, TForm)

 public:
  explicit TvlxAboutForm(TComponent* AOwner);

  TLabel* Label2 = nullptr;  // version
  TLabel* Label3 = nullptr;  // notice
  TLabel* Label4 = nullptr;  // "Visit our webpage for more info:"
  TLabel* Label5 = nullptr;  // web address (tag 1)
  TLabel* Label6 = nullptr;  // "Sales:"
  TLabel* Label7 = nullptr;  // e-mail address (tag 2)
  TLabel* Label8 = nullptr;  // "Support:"
  TLabel* Label9 = nullptr;  // e-mail address (tag 2)
  TLabel* Label11 = nullptr;
  TLabel* Label12 = nullptr;
  TLabel* Label13 = nullptr;  // web address (tag 1)
  TButton* Button1 = nullptr;

  // The notice for a range of years that ends with LastYear.
  static QString Notice(int LastYear);

 protected:
  void KeyDown(quint16& Key, TShiftState Shift) override;

 private:
  TLabel* AddLabel(int Left, int Top, int Width, const QString& Text);
  TLabel* AddLink(int Left, int Top, const QString& Text, int Tag);
  // A link label was clicked: tag 1 opens its text as a web address, tag
  // 2 as a mail address.
  void LinkClick(TObject* Sender);
};

}  // namespace velmora
