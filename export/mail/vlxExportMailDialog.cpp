/*
 * Builds the two-page form entirely in code and decides when it may close with OK. The constructor
 * creates the controls, connects their handlers and runs FormCreate last, which writes the
 * captions into controls that must already exist. From then on the handlers share no state beyond
 * the controls themselves, which are public so that the caller can fill them before the form is
 * shown and read them afterwards. OkBClick is the only handler that sets mrOk, and it does so once
 * five fields hold text.
 */
#include "export/mail/vlxExportMailDialog.h"

#include <QTabWidget>

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

TvlxMailExportDialog::TvlxMailExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxMailExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(420);
  // The form gets keys ahead of the focused control, so F1 reaches FormKeyDown from inside an edit
  // or memo as well.
  SetKeyPreview(true);

  PageControl1 = vlxMakeControl<TPageControl>(this, this, "PageControl1", 4, 4, 352, 376);
  ExportSheet = vlxMakeTabSheet(this, PageControl1, "ExportSheet");
  AccountSheet = vlxMakeTabSheet(this, PageControl1, "AccountSheet");

  // E-mail
  MessageGroup = vlxMakeControl<TGroupBox>(this, ExportSheet, "MessageGroup", 4, 4, 336, 250);
  AddressLB = vlxMakeControl<TLabel>(this, MessageGroup, "AddressLB", 12, 24, 70, 13);
  AddressE = vlxMakeControl<TComboBox>(this, MessageGroup, "AddressE", 86, 20, 238, 21);
  AddressE->SetShowHint(true);
  SubjectLB = vlxMakeControl<TLabel>(this, MessageGroup, "SubjectLB", 12, 52, 70, 13);
  SubjectE = vlxMakeControl<TComboBox>(this, MessageGroup, "SubjectE", 86, 48, 238, 21);
  MessageLB = vlxMakeControl<TLabel>(this, MessageGroup, "MessageLB", 12, 78, 70, 13);
  MessageM = vlxMakeControl<TMemo>(this, MessageGroup, "MessageM", 12, 94, 312, 146);
  ExportsGroup = vlxMakeControl<TGroupBox>(this, ExportSheet, "ExportsGroup", 4, 258, 336, 84);
  ExportsLB = vlxMakeControl<TLabel>(this, ExportsGroup, "ExportsLB", 12, 24, 70, 13);
  ExportsCB = vlxMakeControl<TComboBox>(this, ExportsGroup, "ExportsCB", 86, 20, 238, 21);
  // The format can only be picked from the list, whereas AddressE and SubjectE keep an edit part
  // for free typing.
  ExportsCB->SetStyle(csDropDownList);
  ShowDialogCB = vlxMakeControl<TCheckBox>(this, ExportsGroup, "ShowDialogCB", 12, 52, 312, 17);

  // Account
  MailGroup = vlxMakeControl<TGroupBox>(this, AccountSheet, "MailGroup", 4, 4, 336, 164);
  // Fills in the label and edit fields through their addresses, since neither pointer is set
  // before this call. The label sits 4 pixels below the top of the edit to line up with its text:
  // Top 20 puts the label at 24. Callers step Top by 26, which leaves 5 pixels between edits 21
  // high.
  const auto row = [this](TGroupBox* Group, TLabel** Label, TEdit** Edit, const char* LabelName,
                          const char* EditName, int Top) {
    *Label = vlxMakeControl<TLabel>(this, Group, LabelName, 12, Top + 4, 90, 13);
    *Edit = vlxMakeControl<TEdit>(this, Group, EditName, 106, Top, 218, 21);
  };
  row(MailGroup, &FromNameL, &FromNameE, "FromNameL", "FromNameE", 20);
  row(MailGroup, &FromAddrL, &FromAddrE, "FromAddrL", "FromAddrE", 46);
  row(MailGroup, &OrgL, &OrgE, "OrgL", "OrgE", 72);
  // Placed by hand because a memo takes the place of the edit; the label keeps the same 4 pixel
  // offset (98 + 4 = 102).
  SignatureL = vlxMakeControl<TLabel>(this, MailGroup, "SignatureL", 12, 102, 90, 13);
  SignatureM = vlxMakeControl<TMemo>(this, MailGroup, "SignatureM", 106, 98, 218, 56);
  SignBuildBtn = vlxMakeControl<TButton>(this, MailGroup, "SignBuildBtn", 12, 124, 75, 25);
  SignBuildBtn->SetOnClick(TNotifyEvent(this, &TvlxMailExportDialog::SignBuildBtnClick));
  AccountGroup = vlxMakeControl<TGroupBox>(this, AccountSheet, "AccountGroup", 4, 172, 336, 170);
  row(AccountGroup, &HostL, &HostE, "HostL", "HostE", 20);
  row(AccountGroup, &PortL, &PortE, "PortL", "PortE", 46);
  row(AccountGroup, &LoginL, &LoginE, "LoginL", "LoginE", 72);
  row(AccountGroup, &PasswordL, &PasswordE, "PasswordL", "PasswordE", 98);
  row(AccountGroup, &TimeoutL, &TimeoutE, "TimeoutL", "TimeoutE", 124);
  PasswordE->SetPasswordChar(u'*');
  PortE->SetOnKeyPress(TKeyPressEvent(this, &TvlxMailExportDialog::PortEKeyPress));
  TimeoutE->SetOnKeyPress(TKeyPressEvent(this, &TvlxMailExportDialog::PortEKeyPress));
  RememberCB = vlxMakeControl<TCheckBox>(this, AccountSheet, "RememberCB", 12, 348, 320, 17);

  // The controls from here on belong to the form, not to a page, so they stay in view whichever
  // page is in front. They start at 388, below the page control, which ends at 4 + 376 = 380.
  UseMAPICB = vlxMakeControl<TCheckBox>(this, this, "UseMAPICB", 8, 388, 80, 17);
  ConfurmReadingCB = vlxMakeControl<TCheckBox>(this, this, "ConfurmReadingCB", 92, 388, 100, 17);
  ReqLB = vlxMakeControl<TLabel>(this, this, "ReqLB", 8, 404, 180, 13);
  ReqLB->Font()->SetColor(clRed);
  ReqLB->SetVisible(false);
  OkB = vlxMakeControl<TButton>(this, this, "OkB", 196, 388, 75, 25);
  OkB->SetDefault(true);
  // OK carries no modal result of its own, because OkBClick must first check the fields. Cancel
  // below has one and so closes without any check.
  OkB->SetOnClick(TNotifyEvent(this, &TvlxMailExportDialog::OkBClick));
  CancelB = vlxMakeControl<TButton>(this, this, "CancelB", 280, 388, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  // Chosen before the signal is connected, so this first selection does not run
  // PageControl1Change.
  PageControl1->SetActivePage(ExportSheet);
  QTabWidget* tabs = PageControl1->TabWidget();
  // An exception must not travel through Qt's signal code, so standard exceptions end inside the
  // lambda. The tab widget is also the context object, which ties the connection to its lifetime.
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
    try {
      PageControl1Change(PageControl1);
    } catch (const std::exception&) {
      // Switching pages back cannot fail in a way worth telling.
    }
  });
  SetOnKeyDown(TKeyEvent(this, &TvlxMailExportDialog::FormKeyDown));
  FormCreate(this);
}

TvlxMailExportDialog::~TvlxMailExportDialog()
{
  // The pages leave the tab widget while the form goes: no page change is
  // handled then.
  QTabWidget* tabs = PageControl1->TabWidget();
  // Naming tabs as the receiver with no slot removes the lambda, whose context object it is. This
  // has to happen in this destructor: the lambda captures this, and the dialog's own part is gone
  // by the time the base class is destroyed.
  QObject::disconnect(tabs, &QTabWidget::currentChanged, tabs, nullptr);
}

void TvlxMailExportDialog::FormCreate(TObject*)
{
  SetCaption(vlxDialogText(8900, "Send by e-mail"));
  OkB->SetCaption(vlxDialogText(1, "OK"));
  CancelB->SetCaption(vlxDialogText(2, "Cancel"));
  ExportSheet->SetCaption(vlxDialogText(8901, "E-mail"));
  AccountSheet->SetCaption(vlxDialogText(8902, "Account"));
  AccountGroup->SetCaption(vlxDialogText(8903, "Account"));
  AddressLB->SetCaption(vlxDialogText(8904, "Address"));
  ExportsGroup->SetCaption(vlxDialogText(8905, "Attachment"));
  ExportsLB->SetCaption(vlxDialogText(8906, "Format"));
  FromAddrL->SetCaption(vlxDialogText(8907, "From Address"));
  FromNameL->SetCaption(vlxDialogText(8908, "From Name"));
  HostL->SetCaption(vlxDialogText(8909, "Host"));
  LoginL->SetCaption(vlxDialogText(8910, "Login"));
  MailGroup->SetCaption(vlxDialogText(8911, "Mail"));
  MessageGroup->SetCaption(vlxDialogText(8912, "Message"));
  MessageLB->SetCaption(vlxDialogText(8913, "Text"));
  OrgL->SetCaption(vlxDialogText(8914, "Organization"));
  PasswordL->SetCaption(vlxDialogText(8915, "Password"));
  PortL->SetCaption(vlxDialogText(8916, "Port"));
  RememberCB->SetCaption(vlxDialogText(8917, "Remember properties"));
  ReqLB->SetCaption(vlxDialogText(8918, "Required fields are Empty"));
  ShowDialogCB->SetCaption(vlxDialogText(8919, "Advanced export settings"));
  SignatureL->SetCaption(vlxDialogText(8920, "Signature"));
  SignBuildBtn->SetCaption(vlxDialogText(8921, "Build"));
  SubjectLB->SetCaption(vlxDialogText(8922, "Subject"));
  ConfurmReadingCB->SetCaption(vlxDialogText(8989, "Confirmation Reading"));
  AddressE->SetHint(vlxResourceText(QStringLiteral("expMailAddr"),
                                    QStringLiteral("Address or addresses delimited by comma")));
  UseMAPICB->SetCaption(QStringLiteral("Use MAPI"));
  TimeoutL->SetCaption(QStringLiteral("Time out"));
  vlxMirrorControls({this});
  // The pages are mirrored apart from the form, within a width of 352 - 12 = 340, which is where
  // their group boxes end (4 + 336).
  vlxMirrorControls({ExportSheet, AccountSheet}, PageControl1->Width() - 12);
}

void TvlxMailExportDialog::OkBClick(TObject*)
{
  // Takes off the bold left by an earlier attempt, so that only fields still empty end up marked.
  for (TLabel* label : {AddressLB, SubjectLB, FromAddrL, HostL, PortL}) {
    TFontStyles style = label->Font()->Style();
    style.Exclude(fsBold);
    label->Font()->SetStyle(style);
  }
  // The order matters: the first empty entry decides which page comes to the front, so the fields
  // of the first page are listed first.
  const struct {
    TLabel* Label;
    QString Text;
    TTabSheet* Page;
  } required[] = {{AddressLB, AddressE->Text(), ExportSheet},
                  {SubjectLB, SubjectE->Text(), ExportSheet},
                  {FromAddrL, FromAddrE->Text(), AccountSheet},
                  {HostL, HostE->Text(), AccountSheet},
                  {PortL, PortE->Text(), AccountSheet}};
  bool empty = false;
  for (const auto& r : required) {
    if (!r.Text.isEmpty()) continue;
    TFontStyles style = r.Label->Font()->Style();
    style.Include(fsBold);
    r.Label->Font()->SetStyle(style);
    // Later empty fields are still marked but no longer switch the page. With subject and host
    // both empty, both labels turn bold and the E-mail page is shown.
    if (!empty) PageControl1->SetActivePage(r.Page);
    empty = true;
  }
  ReqLB->SetVisible(empty);
  if (!empty) SetModalResult(mrOk);
}

void TvlxMailExportDialog::PortEKeyPress(TObject*, QChar& Key)
{
  // A null character cancels the keystroke. Backspace arrives here as a character too, so it has
  // to be let through by name.
  if (!((Key >= u'0' && Key <= u'9') || Key == QChar(VK_BACK))) Key = QChar();
}

void TvlxMailExportDialog::PageControl1Change(TObject*)
{
  // Runs after the switch has taken place and turns it back. That raises the page change again,
  // but the second call finds ExportSheet active and stops there.
  if (UseMAPICB->Checked() && PageControl1->ActivePage() == AccountSheet)
    PageControl1->SetActivePage(ExportSheet);
}

void TvlxMailExportDialog::SignBuildBtnClick(TObject*)
{
  TStrings* lines = SignatureM->Lines();
  // The signature is rebuilt from nothing, so text typed into the memo before is lost. Empty
  // fields leave no blank line: a name and an organization without an address give four lines in
  // all.
  lines->Clear();
  lines->Add(QStringLiteral("--"));
  lines->Add(vlxTextById(8923) + u',');
  if (!FromNameE->Text().isEmpty()) lines->Add(QStringLiteral("  ") + FromNameE->Text());
  if (!FromAddrE->Text().isEmpty()) lines->Add(QStringLiteral("  mailto: ") + FromAddrE->Text());
  if (!OrgE->Text().isEmpty()) lines->Add(QStringLiteral("  ") + OrgE->Text());
}

void TvlxMailExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
