#include "export/vlxExportTextDialog.h"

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

QString Res(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

constexpr int OptionTop = 20;
constexpr int OptionStep = 22;

}  // namespace

TvlxMatrixExportDialog::TvlxMatrixExportDialog(TComponent* AOwner, int CaptionKey, int FilterKey)
    : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(330);
  SetKeyPreview(true);

  GroupPageRange = Make<TGroupBox>(this, this, "GroupPageRange", 4, 4, 252, 136);
  AllRB = Make<TRadioButton>(this, GroupPageRange, "AllRB", 12, 20, 228, 17);
  AllRB->SetChecked(true);
  CurPageRB = Make<TRadioButton>(this, GroupPageRange, "CurPageRB", 12, 40, 228, 17);
  PageNumbersRB = Make<TRadioButton>(this, GroupPageRange, "PageNumbersRB", 12, 60, 80, 17);
  PageNumbersE = Make<TEdit>(this, GroupPageRange, "PageNumbersE", 96, 58, 144, 21);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxMatrixExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxMatrixExportDialog::PageNumbersEKeyPress));
  DescrL = Make<TLabel>(this, GroupPageRange, "DescrL", 12, 84, 228, 44);
  DescrL->SetWordWrap(true);
  GroupQuality = Make<TGroupBox>(this, this, "GroupQuality", 4, 144, 252, 146);
  OpenCB = Make<TCheckBox>(this, GroupQuality, "OpenCB", 12, OptionTop + 5 * OptionStep, 228, 17);
  OkB = Make<TButton>(this, this, "OkB", 96, 298, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Make<TButton>(this, this, "CancelB", 180, 298, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
  SetOnKeyDown(TKeyEvent(this, &TvlxMatrixExportDialog::FormKeyDown));

  SetCaption(vlxTextById(CaptionKey));
  GroupPageRange->SetCaption(Res(7, "Page range"));
  AllRB->SetCaption(Res(3, "All"));
  CurPageRB->SetCaption(Res(4, "Current page"));
  PageNumbersRB->SetCaption(Res(5, "Pages:"));
  DescrL->SetCaption(
      Res(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
  GroupQuality->SetCaption(vlxTextById(8302));
  OpenCB->SetCaption(vlxTextById(8706));
  OkB->SetCaption(Res(1, "OK"));
  CancelB->SetCaption(Res(2, "Cancel"));
  SaveDialog1->SetFilter(vlxTextById(FilterKey));
  SaveDialog1->SetDefaultExt(vlxTextById(FilterKey + 1));
}

TCheckBox* TvlxMatrixExportDialog::AddOption(const char* Name, int Row, int Key, const char* English)
{
  TCheckBox* box = Make<TCheckBox>(this, GroupQuality, Name, 12, OptionTop + Row * OptionStep, 228, 17);
  box->SetCaption(Key > 100 ? vlxTextById(Key) : Res(Key, English));
  return box;
}

void TvlxMatrixExportDialog::Mirror()
{
  if (!QGuiApplication::isRightToLeft()) return;
  for (TWinControl* parent : {static_cast<TWinControl*>(this), static_cast<TWinControl*>(GroupPageRange),
                              static_cast<TWinControl*>(GroupQuality)}) {
    const int width = parent->ClientWidth();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      c->SetLeft(width - c->Left() - c->Width());
    }
  }
}

void TvlxMatrixExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxMatrixExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == QChar(VK_BACK);
  if (!allowed) Key = QChar();
}

void TvlxMatrixExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

TvlxSimpleTextExportDialog::TvlxSimpleTextExportDialog(TComponent* AOwner)
    : TvlxMatrixExportDialog(AOwner, 8800, 8801)
{
  SetName(QStringLiteral("vlxSimpleTextExportDialog"));
  PageBreaksCB = AddOption("PageBreaksCB", 0, 6, "Page breaks");
  FramesCB = AddOption("FramesCB", 1, 8312, "");
  EmptyLinesCB = AddOption("EmptyLinesCB", 2, 8305, "");
  OEMCB = AddOption("OEMCB", 3, 8304, "");
  Mirror();
}

TvlxCSVExportDialog::TvlxCSVExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8850, 8851)
{
  SetName(QStringLiteral("vlxCSVExportDialog"));
  SeparatorLB = Make<TLabel>(this, GroupQuality, "SeparatorLB", 12, OptionTop + 3, 100, 13);
  SeparatorLB->SetCaption(vlxTextById(8853));
  SeparatorE = Make<TEdit>(this, GroupQuality, "SeparatorE", 120, OptionTop, 40, 21);
  OEMCB = AddOption("OEMCB", 2, 8304, "");
  Mirror();
}

}  // namespace velmora
