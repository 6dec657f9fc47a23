// The dialog of the e-mail export: recipients, subject, text and the
// attachment's format on the first page; sender, signature and SMTP account
// on the second. The filter fills it and reads it back
// (TvlxMailExport::ShowModal).
#pragma once

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxMailExportDialog : public TForm {
  VELMORA_CLASS(TvlxMailExportDialog, TForm)

 public:
  explicit TvlxMailExportDialog(TComponent* AOwner);
  ~TvlxMailExportDialog() override;

  // Texts from the string table; mirrors the form for a right-to-left
  // interface.
  void FormCreate(TObject* Sender);
  // Keeps the dialog open, with the empty required fields' labels in bold
  // and their page in front, while address, subject, From Address, host or
  // port is empty.
  void OkBClick(TObject* Sender);
  // Port and time-out take digits and backspace only.
  void PortEKeyPress(TObject* Sender, QChar& Key);
  // With "Use MAPI" the account page is not shown.
  void PageControl1Change(TObject* Sender);
  // A signature from the sender's name, address and organization.
  void SignBuildBtnClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TPageControl* PageControl1;
  TTabSheet *ExportSheet, *AccountSheet;
  TGroupBox *MessageGroup, *ExportsGroup, *MailGroup, *AccountGroup;
  TLabel *AddressLB, *SubjectLB, *MessageLB, *ExportsLB;
  TComboBox *AddressE, *SubjectE, *ExportsCB;
  TMemo* MessageM;
  TCheckBox* ShowDialogCB;
  TLabel *FromNameL, *FromAddrL, *OrgL, *SignatureL, *HostL, *PortL, *LoginL, *PasswordL, *TimeoutL;
  TEdit *FromNameE, *FromAddrE, *OrgE, *HostE, *PortE, *LoginE, *PasswordE, *TimeoutE;
  TMemo* SignatureM;
  TButton* SignBuildBtn;
  TCheckBox *RememberCB, *UseMAPICB, *ConfurmReadingCB;
  TLabel* ReqLB;
  TButton *OkB, *CancelB;
};

}  // namespace velmora
