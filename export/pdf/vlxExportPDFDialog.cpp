#include "export/pdf/vlxExportPDFDialog.h"

#include <QGuiApplication>

#include "core/vlxResources.h"

namespace velmora {

namespace {

template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height)
{
  auto* control = new T(Owner);
  control->SetName(QString::fromLatin1(Name));
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

TTabSheet* Sheet(TComponent* Owner, TPageControl* Control, const char* Name)
{
  auto* sheet = new TTabSheet(Owner);
  sheet->SetName(QString::fromLatin1(Name));
  sheet->SetPageControl(Control);
  return sheet;
}

QString Res(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

}  // namespace

TvlxPDFExportDialog::TvlxPDFExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxPDFExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(380);
  SetKeyPreview(true);

  PageControl1 = Make<TPageControl>(this, this, "PageControl1", 4, 4, 332, 334);
  ExportPage = Sheet(this, PageControl1, "ExportPage");
  InfoPage = Sheet(this, PageControl1, "InfoPage");
  SecurityPage = Sheet(this, PageControl1, "SecurityPage");
  ViewerPage = Sheet(this, PageControl1, "ViewerPage");

  // Export
  GroupPageRange = Make<TGroupBox>(this, ExportPage, "GroupPageRange", 4, 4, 316, 124);
  AllRB = Make<TRadioButton>(this, GroupPageRange, "AllRB", 12, 20, 150, 17);
  AllRB->SetChecked(true);
  CurPageRB = Make<TRadioButton>(this, GroupPageRange, "CurPageRB", 12, 40, 150, 17);
  PageNumbersRB = Make<TRadioButton>(this, GroupPageRange, "PageNumbersRB", 12, 60, 80, 17);
  PageNumbersE = Make<TEdit>(this, GroupPageRange, "PageNumbersE", 96, 58, 208, 21);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxPDFExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxPDFExportDialog::PageNumbersEKeyPress));
  DescrL = Make<TLabel>(this, GroupPageRange, "DescrL", 12, 84, 292, 32);
  DescrL->SetWordWrap(true);
  GroupQuality = Make<TGroupBox>(this, ExportPage, "GroupQuality", 4, 132, 316, 140);
  CompressedCB = Make<TCheckBox>(this, GroupQuality, "CompressedCB", 12, 20, 140, 17);
  EmbeddedCB = Make<TCheckBox>(this, GroupQuality, "EmbeddedCB", 12, 40, 140, 17);
  PrintOptCB = Make<TCheckBox>(this, GroupQuality, "PrintOptCB", 12, 60, 140, 17);
  OutlineCB = Make<TCheckBox>(this, GroupQuality, "OutlineCB", 164, 20, 140, 17);
  BackgrCB = Make<TCheckBox>(this, GroupQuality, "BackgrCB", 164, 40, 140, 17);
  Label2 = Make<TLabel>(this, GroupQuality, "Label2", 12, 92, 90, 13);
  Label2->SetCaption(QStringLiteral("JPEG Quality"));
  Quality = Make<TEdit>(this, GroupQuality, "Quality", 110, 88, 50, 21);
  Quality->SetText(QStringLiteral("100"));
  OpenCB = Make<TCheckBox>(this, ExportPage, "OpenCB", 12, 280, 200, 17);

  // Information
  DocInfoGB = Make<TGroupBox>(this, InfoPage, "DocInfoGB", 4, 4, 316, 200);
  const struct {
    TLabel** Label;
    TEdit** Edit;
    const char* LabelName;
    const char* EditName;
  } info[] = {
      {&TitleL, &TitleE, "TitleL", "TitleE"},         {&AuthorL, &AuthorE, "AuthorL", "AuthorE"},
      {&SubjectL, &SubjectE, "SubjectL", "SubjectE"}, {&KeywordsL, &KeywordsE, "KeywordsL", "KeywordsE"},
      {&CreatorL, &CreatorE, "CreatorL", "CreatorE"}, {&ProducerL, &ProducerE, "ProducerL", "ProducerE"}};
  int y = 22;
  for (const auto& row : info) {
    *row.Label = Make<TLabel>(this, DocInfoGB, row.LabelName, 12, y + 3, 80, 13);
    *row.Edit = Make<TEdit>(this, DocInfoGB, row.EditName, 100, y, 204, 21);
    y += 28;
  }

  // Security
  SecGB = Make<TGroupBox>(this, SecurityPage, "SecGB", 4, 4, 316, 84);
  OwnPassL = Make<TLabel>(this, SecGB, "OwnPassL", 12, 25, 110, 13);
  OwnPassE = Make<TEdit>(this, SecGB, "OwnPassE", 130, 22, 174, 21);
  UserPassL = Make<TLabel>(this, SecGB, "UserPassL", 12, 53, 110, 13);
  UserPassE = Make<TEdit>(this, SecGB, "UserPassE", 130, 50, 174, 21);
  OwnPassE->SetPasswordChar(u'*');
  UserPassE->SetPasswordChar(u'*');
  PermGB = Make<TGroupBox>(this, SecurityPage, "PermGB", 4, 92, 316, 108);
  PrintCB = Make<TCheckBox>(this, PermGB, "PrintCB", 12, 20, 292, 17);
  ModCB = Make<TCheckBox>(this, PermGB, "ModCB", 12, 40, 292, 17);
  CopyCB = Make<TCheckBox>(this, PermGB, "CopyCB", 12, 60, 292, 17);
  AnnotCB = Make<TCheckBox>(this, PermGB, "AnnotCB", 12, 80, 292, 17);

  // Viewer
  ViewerGB = Make<TGroupBox>(this, ViewerPage, "ViewerGB", 4, 4, 316, 148);
  HideToolbarCB = Make<TCheckBox>(this, ViewerGB, "HideToolbarCB", 12, 20, 292, 17);
  HideMenubarCB = Make<TCheckBox>(this, ViewerGB, "HideMenubarCB", 12, 40, 292, 17);
  HideWindowUICB = Make<TCheckBox>(this, ViewerGB, "HideWindowUICB", 12, 60, 292, 17);
  FitWindowCB = Make<TCheckBox>(this, ViewerGB, "FitWindowCB", 12, 80, 292, 17);
  CenterWindowCB = Make<TCheckBox>(this, ViewerGB, "CenterWindowCB", 12, 100, 292, 17);
  PrintScalingCB = Make<TCheckBox>(this, ViewerGB, "PrintScalingCB", 12, 120, 292, 17);

  OkB = Make<TButton>(this, this, "OkB", 176, 348, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Make<TButton>(this, this, "CancelB", 260, 348, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
  PageControl1->SetActivePage(ExportPage);
  SetOnKeyDown(TKeyEvent(this, &TvlxPDFExportDialog::FormKeyDown));
  FormCreate(this);
}

void TvlxPDFExportDialog::FormCreate(TObject*)
{
  SetCaption(Res(8700, "Export to PDF"));
  OkB->SetCaption(Res(1, "OK"));
  CancelB->SetCaption(Res(2, "Cancel"));
  GroupPageRange->SetCaption(Res(7, "Page range"));
  AllRB->SetCaption(Res(3, "All"));
  CurPageRB->SetCaption(Res(4, "Current page"));
  PageNumbersRB->SetCaption(Res(5, "Pages:"));
  DescrL->SetCaption(
      Res(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
  GroupQuality->SetCaption(Res(8, "Export settings"));
  CompressedCB->SetCaption(Res(8701, "Compressed"));
  EmbeddedCB->SetCaption(Res(8702, "Embedded fonts"));
  PrintOptCB->SetCaption(Res(8703, "Print optimized"));
  OutlineCB->SetCaption(Res(8704, "Outline"));
  BackgrCB->SetCaption(Res(8705, "Background"));
  OpenCB->SetCaption(Res(8706, "Open after export"));
  ExportPage->SetCaption(Res(107, "Export"));
  DocInfoGB->SetCaption(Res(8971, "Document information"));
  InfoPage->SetCaption(Res(8972, "Information"));
  TitleL->SetCaption(Res(8973, "Title"));
  AuthorL->SetCaption(Res(8974, "Author"));
  SubjectL->SetCaption(Res(8975, "Subject"));
  KeywordsL->SetCaption(Res(8976, "Keywords"));
  CreatorL->SetCaption(Res(8977, "Creator"));
  ProducerL->SetCaption(Res(8978, "Producer"));
  SecurityPage->SetCaption(Res(8962, "Security"));
  SecGB->SetCaption(Res(8979, "Authentification"));
  PermGB->SetCaption(Res(8980, "Permissions"));
  OwnPassL->SetCaption(Res(8964, "Owner password"));
  UserPassL->SetCaption(Res(8965, "User password"));
  PrintCB->SetCaption(Res(8966, "Print the document"));
  ModCB->SetCaption(Res(8967, "Modify the document"));
  CopyCB->SetCaption(Res(8968, "Copy of text and graphics"));
  AnnotCB->SetCaption(Res(8969, "Add or modify text annotations"));
  ViewerPage->SetCaption(Res(8981, "Viewer"));
  ViewerGB->SetCaption(Res(8982, "Viewer preferences"));
  HideToolbarCB->SetCaption(Res(8983, "Hide toolbar"));
  HideMenubarCB->SetCaption(Res(8984, "Hide menubar"));
  HideWindowUICB->SetCaption(Res(8985, "Hide window user interface"));
  FitWindowCB->SetCaption(Res(8986, "Fit window"));
  CenterWindowCB->SetCaption(Res(8987, "Center window"));
  PrintScalingCB->SetCaption(Res(8988, "Print scaling"));
  SaveDialog1->SetFilter(Res(8707, "Adobe PDF file (*.pdf)|*.pdf"));
  SaveDialog1->SetDefaultExt(Res(8708, ".pdf"));
  if (QGuiApplication::isRightToLeft()) {
    // Mirror the form's direct children and every page's content.
    for (TWinControl* parent : {static_cast<TWinControl*>(this), static_cast<TWinControl*>(ExportPage),
                                static_cast<TWinControl*>(InfoPage), static_cast<TWinControl*>(SecurityPage),
                                static_cast<TWinControl*>(ViewerPage)}) {
      const int width = parent == this ? ClientWidth() : PageControl1->Width() - 12;
      for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        c->SetLeft(width - c->Left() - c->Width());
      }
    }
  }
}

void TvlxPDFExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxPDFExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == QChar(VK_BACK);
  if (!allowed) Key = QChar();
}

void TvlxPDFExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
