#include "export/vlxDMPExportDialog.h"

#include <QGuiApplication>

#include "core/vlxPrinter.h"
#include "core/vlxResources.h"
#include "export/vlxExportDotMatrix.h"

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

}  // namespace

TvlxDMPExportDialog::TvlxDMPExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxDMPExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(372);
  SetClientHeight(300);
  SetKeyPreview(true);

  GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", 8, 4, 356, 52);
  PrinterCB = Make<TComboBox>(this, GroupBox1, "PrinterCB", 12, 20, 332, 22);
  PrinterCB->SetStyle(csDropDownList);
  PrinterCB->SetOnChange(TNotifyEvent(this, &TvlxDMPExportDialog::PrinterCBChange));

  GroupBox5 = Make<TGroupBox>(this, this, "GroupBox5", 8, 60, 200, 52);
  EscCB = Make<TComboBox>(this, GroupBox5, "EscCB", 12, 20, 176, 22);
  EscCB->SetStyle(csDropDownList);

  GroupBox3 = Make<TGroupBox>(this, this, "GroupBox3", 216, 60, 148, 52);
  CopiesL = Make<TLabel>(this, GroupBox3, "CopiesL", 12, 24, 80, 13);
  CopiesE = Make<TEdit>(this, GroupBox3, "CopiesE", 96, 20, 40, 21);
  CopiesE->SetText(QStringLiteral("1"));
  CopiesE->SetOnKeyPress(TKeyPressEvent(this, &TvlxDMPExportDialog::CopiesEKeyPress));

  GroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", 8, 116, 200, 140);
  AllRB = Make<TRadioButton>(this, GroupBox2, "AllRB", 12, 20, 176, 17);
  AllRB->SetChecked(true);
  CurPageRB = Make<TRadioButton>(this, GroupBox2, "CurPageRB", 12, 40, 176, 17);
  PageNumbersRB = Make<TRadioButton>(this, GroupBox2, "PageNumbersRB", 12, 60, 70, 17);
  RangeE = Make<TEdit>(this, GroupBox2, "RangeE", 84, 58, 104, 21);
  RangeE->SetOnEnter(TNotifyEvent(this, &TvlxDMPExportDialog::RangeEEnter));
  RangeE->SetOnChange(TNotifyEvent(this, &TvlxDMPExportDialog::RangeEEnter));
  RangeE->SetOnKeyPress(TKeyPressEvent(this, &TvlxDMPExportDialog::RangeEKeyPress));
  DescrL = Make<TLabel>(this, GroupBox2, "DescrL", 12, 84, 176, 52);
  DescrL->SetWordWrap(true);

  GroupBox4 = Make<TGroupBox>(this, this, "GroupBox4", 216, 116, 148, 140);
  SaveToFileCB = Make<TCheckBox>(this, GroupBox4, "SaveToFileCB", 12, 20, 128, 17);
  PageBreaksCB = Make<TCheckBox>(this, GroupBox4, "PageBreaksCB", 12, 44, 128, 17);
  OemCB = Make<TCheckBox>(this, GroupBox4, "OemCB", 12, 68, 128, 17);
  PseudoCB = Make<TCheckBox>(this, GroupBox4, "PseudoCB", 12, 92, 128, 17);

  OK = Make<TButton>(this, this, "OK", 208, 266, 75, 25);
  OK->SetDefault(true);
  OK->SetModalResult(mrOk);
  Cancel = Make<TButton>(this, this, "Cancel", 289, 266, 75, 25);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));

  TvlxPrinters& printers = vlxGlobalPrinters();
  PrinterCB->Items()->Assign(printers.Printers());
  OldIndex = printers.PrinterIndex();
  PrinterCB->SetItemIndex(OldIndex);
  TvlxDMPrinters& definitions = vlxDMPrinters();
  for (int i = 0; i < definitions.Count(); ++i)
    EscCB->Items()->Add(definitions.GetItem(i)->Name());
  EscCB->SetItemIndex(definitions.Count() > 0 ? 0 : -1);

  SetOnClose(TCloseEvent(this, &TvlxDMPExportDialog::FormClose));
  SetOnKeyDown(TKeyEvent(this, &TvlxDMPExportDialog::FormKeyDown));
  FormCreate(this);
}

void TvlxDMPExportDialog::FormCreate(TObject*)
{
  SetCaption(Res(500, "Print"));
  GroupBox1->SetCaption(Res(501, "Printer"));
  GroupBox2->SetCaption(Res(502, "Pages"));
  GroupBox3->SetCaption(Res(503, "Copies"));
  CopiesL->SetCaption(Res(504, "Number of copies"));
  GroupBox4->SetCaption(Res(505, "Options"));
  GroupBox5->SetCaption(Res(506, "Command type"));
  DescrL->SetCaption(
      Res(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
  OK->SetCaption(Res(1, "OK"));
  Cancel->SetCaption(Res(2, "Cancel"));
  SaveToFileCB->SetCaption(Res(507, "Print to file"));
  PageBreaksCB->SetCaption(Res(6, "Page breaks"));
  OemCB->SetCaption(Res(508, "OEM code page"));
  PseudoCB->SetCaption(Res(509, "Pseudographic"));
  AllRB->SetCaption(Res(3, "All"));
  CurPageRB->SetCaption(Res(4, "Current page"));
  PageNumbersRB->SetCaption(Res(5, "Pages:"));
  SaveDialog1->SetFilter(Res(510, "Printer file (*.prn)|*.prn"));
  SaveDialog1->SetDefaultExt(QStringLiteral("prn"));
  if (QGuiApplication::isRightToLeft()) {
    for (TWinControl* parent : {static_cast<TWinControl*>(this), static_cast<TWinControl*>(GroupBox1),
                                static_cast<TWinControl*>(GroupBox2), static_cast<TWinControl*>(GroupBox3),
                                static_cast<TWinControl*>(GroupBox4), static_cast<TWinControl*>(GroupBox5)}) {
      const int width = parent->ClientWidth();
      for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        c->SetLeft(width - c->Left() - c->Width());
      }
    }
  }
}

void TvlxDMPExportDialog::PrinterCBChange(TObject*)
{
  if (PrinterCB->ItemIndex() >= 0) vlxGlobalPrinters().SetPrinterIndex(PrinterCB->ItemIndex());
}

void TvlxDMPExportDialog::FormClose(TObject*, TCloseAction&)
{
  if (ModalResult() != mrOk && vlxGlobalPrinters().PrinterIndex() != OldIndex)
    vlxGlobalPrinters().SetPrinterIndex(OldIndex);
}

void TvlxDMPExportDialog::RangeEEnter(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxDMPExportDialog::CopiesEKeyPress(TObject*, QChar& Key)
{
  if (!((Key >= u'0' && Key <= u'9') || Key == QChar(VK_BACK))) Key = QChar();
}

void TvlxDMPExportDialog::RangeEKeyPress(TObject*, QChar& Key)
{
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == QChar(VK_BACK);
  if (!allowed) Key = QChar();
}

void TvlxDMPExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
