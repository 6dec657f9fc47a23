/*
 * Runs the modal dialog that edits a barcode view, and offers it with two menu toggles as a
 * component editor. The constructor builds the controls, FormShow fills them from the view and
 * FormCloseQuery copies them back. In between the controls hold the state: SettingsChange
 * invalidates the paint box, whose paint handler has DrawSample read the controls again. One code
 * box serves for both expression and literal text, so writing back, the expression button and the
 * sample all rely on the same bracket test.
 */
#include "objects/barcode/design/vlxBarcodeEditor.h"

#include "core/vlxContracts.h"
#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "engine/vlxDialogLayout.h"
#include "objects/barcode/Qr_pascal.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Buttons.h"

namespace velmora {

namespace {

// The string table's text of a numeric key, or English while no table has it.
QString EditorText(int Id, const char* English)
{
  // The English text is read as UTF-8, which the degree signs of the rotation captions need.
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

const QString kSampleText = QStringLiteral("12345678");

// A code box text wholly in square brackets is an expression.
bool BarcodeCodeIsExpression(const QString& Code)
{
  return Code.size() >= 2 && Code.startsWith(QLatin1Char('[')) && Code.endsWith(QLatin1Char(']'));
}

}  // namespace

QString vlxBarcodeCode(const TvlxBarCodeView* View)
{
  // The expression takes precedence: a view holding both an expression and a text shows only the
  // expression.
  return View->Expression().isEmpty() ? View->Text()
                                      : QLatin1Char('[') + View->Expression() + QLatin1Char(']');
}

void vlxSetBarcodeCode(TvlxBarCodeView* View, const QString& Code)
{
  if (BarcodeCodeIsExpression(Code)) {
    // Only the outer brackets go: "[Total]" is stored as "Total". The view's literal text stays as
    // it was.
    View->SetExpression(Code.mid(1, Code.size() - 2));
    return;
  }
  // The expression has to be cleared as well, since vlxBarcodeCode prefers it and would go on
  // showing it in place of the new text.
  View->SetExpression(QString());
  View->SetText(Code);
}

TvlxBarcodeEditorForm::TvlxBarcodeEditorForm(TComponent* AOwner, TvlxBarCodeView* Barcode,
                                             TvlxCustomDesigner* Designer)
    : TForm(AOwner), FBarcode(Barcode), FDesigner(Designer)
{
  SetName(QStringLiteral("vlxBarcodeEditorForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(430);
  SetClientHeight(420);
  SetKeyPreview(true);
  SetCaption(EditorText(3500, "Barcode Editor"));

  CodeL = vlxPlaceControl<TLabel>(this, this, 8, 12, 90, 16);
  CodeL->SetCaption(EditorText(3501, "Code"));
  CodeE = vlxPlaceControl<TvlxComboEdit>(this, this, 100, 8, 322, 21);
  CodeE->SetOnButtonClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::CodeEButtonClick));
  CodeE->SetOnChange(TNotifyEvent(this, &TvlxBarcodeEditorForm::SettingsChange));
  TypeL = vlxPlaceControl<TLabel>(this, this, 8, 40, 90, 16);
  TypeL->SetCaption(EditorText(3502, "Type of Bar"));
  TypeCB = vlxPlaceControl<TComboBox>(this, this, 100, 36, 160, 21);
  TypeCB->SetStyle(csDropDownList);
  // The item index is later cast straight to TvlxBarcodeType, and FormShow sets it from BarType,
  // so the entries of BCdata must stay in the order of the enum.
  for (const TBCdata& item : BCdata)
    TypeCB->Items()->Add(QString::fromLatin1(item.Name));
  TypeCB->SetOnChange(TNotifyEvent(this, &TvlxBarcodeEditorForm::SettingsChange));
  ZoomL = vlxPlaceControl<TLabel>(this, this, 280, 40, 50, 16);
  ZoomL->SetCaption(EditorText(3503, "Zoom:"));
  // The zoom box has no change handler: DrawSample does not read the zoom, so the sample stays the
  // same whatever is typed here.
  ZoomE = vlxPlaceControl<TEdit>(this, this, 330, 36, 50, 21);
  ZoomUpB = vlxPlaceControl<TSpeedButton>(this, this, 382, 36, 20, 21);
  ZoomUpB->SetCaption(QStringLiteral("+"));
  ZoomUpB->SetOnClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::ZoomUpBClick));
  ZoomDownB = vlxPlaceControl<TSpeedButton>(this, this, 402, 36, 20, 21);
  ZoomDownB->SetCaption(QStringLiteral("-"));
  ZoomDownB->SetOnClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::ZoomDownBClick));

  OptionsGB = vlxPlaceControl<TGroupBox>(this, this, 8, 66, 200, 72);
  OptionsGB->SetCaption(EditorText(3504, "Options"));
  CheckSumCB = vlxPlaceControl<TCheckBox>(this, OptionsGB, 10, 20, 180, 17);
  CheckSumCB->SetCaption(EditorText(3506, "Calc Checksum"));
  CheckSumCB->SetOnClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::SettingsChange));
  TextCB = vlxPlaceControl<TCheckBox>(this, OptionsGB, 10, 44, 180, 17);
  TextCB->SetCaption(EditorText(3507, "Text"));
  TextCB->SetOnClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::SettingsChange));
  RotationGB = vlxPlaceControl<TGroupBox>(this, this, 216, 66, 206, 72);
  RotationGB->SetCaption(EditorText(3505, "Rotation"));
  const char* degrees[] = {"0°", "90°", "180°", "270°"};
  TRadioButton** radios[] = {&Rot0RB, &Rot90RB, &Rot180RB, &Rot270RB};
  // The array holds the addresses of the four fields, so the loop can fill them. i % 2 picks the
  // column and i / 2 the row: button 3 (270°) sits at 106, 44 and takes caption 3511.
  for (int i = 0; i < 4; ++i) {
    *radios[i] =
        vlxPlaceControl<TRadioButton>(this, RotationGB, 10 + (i % 2) * 96, 20 + (i / 2) * 24, 90, 17);
    (*radios[i])->SetCaption(EditorText(3508 + i, degrees[i]));
    (*radios[i])->SetOnClick(TNotifyEvent(this, &TvlxBarcodeEditorForm::SettingsChange));
  }

  PaintBox = vlxPlaceControl<TPaintBox>(this, this, 8, 146, 414, 228);
  PaintBox->SetOnPaint(TNotifyEvent(this, &TvlxBarcodeEditorForm::PaintBoxPaint));
  OkB = vlxPlaceControl<TButton>(this, this, 266, 386, 75, 25);
  OkB->SetCaption(EditorText(1, "OK"));
  OkB->SetDefault(true);
  // FormCloseQuery tests for this result before it writes anything to the view.
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 347, 386, 75, 25);
  CancelB->SetCaption(EditorText(2, "Cancel"));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SetOnShow(TNotifyEvent(this, &TvlxBarcodeEditorForm::FormShow));
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxBarcodeEditorForm::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxBarcodeEditorForm::FormKeyDown));
  // Both group boxes are passed along with the form because they hold controls of their own.
  vlxMirrorControls({this, OptionsGB, RotationGB});
}

void TvlxBarcodeEditorForm::FormShow(TObject*)
{
  TypeCB->SetItemIndex(FBarcode->BarType());
  CodeE->SetText(vlxBarcodeCode(FBarcode));
  CheckSumCB->SetChecked(FBarcode->CalcCheckSum());
  TextCB->SetChecked(FBarcode->ShowText());
  ZoomE->SetText(FloatToStr(FBarcode->Zoom()));
  switch (FBarcode->Rotation()) {
    case 90:
      Rot90RB->SetChecked(true);
      break;
    case 180:
      Rot180RB->SetChecked(true);
      break;
    case 270:
      Rot270RB->SetChecked(true);
      break;
    // Any other rotation shows as 0, and OK then stores 0: a view at 45 would come back as 0.
    default:
      Rot0RB->SetChecked(true);
      break;
  }
  // Called directly so that the check boxes' visibility and the sample fit the loaded type,
  // whether or not the assignments above raised events.
  SettingsChange(this);
}

void TvlxBarcodeEditorForm::FormCloseQuery(TObject*, bool& CanClose)
{
  if (ModalResult() != mrOk) return;
  double zoom;
  try {
    // The zoom is parsed before the first setter runs, so text that is no number leaves the view
    // wholly unchanged instead of half written.
    zoom = vlxParseFloat(ZoomE->Text());
  } catch (const EConvertError& e) {
    vlxShowErrorBox(e.Message());
    CanClose = false;
    return;
  }
  vlxSetBarcodeCode(FBarcode, CodeE->Text());
  // With no item selected the index is -1, which max turns into 0, the first type.
  FBarcode->SetBarType(TvlxBarcodeType(std::max(0, TypeCB->ItemIndex())));
  FBarcode->SetCalcCheckSum(CheckSumCB->Checked());
  FBarcode->SetShowText(TextCB->Checked());
  FBarcode->SetZoom(zoom);
  FBarcode->SetRotation(SelectedRotation());
}

void TvlxBarcodeEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxBarcodeEditorForm::CodeEButtonClick(TObject*)
{
  if (!FDesigner) return;
  const QString code = CodeE->Text();
  // The editor gets the expression without its brackets. A literal code is not passed on; the
  // editor then starts from an empty string.
  const QString expression =
      FDesigner->InsertExpression(BarcodeCodeIsExpression(code) ? code.mid(1, code.size() - 2) : QString());
  if (!expression.isEmpty()) CodeE->SetText(QLatin1Char('[') + expression + QLatin1Char(']'));
}

void TvlxBarcodeEditorForm::StepZoom(double Step)
{
  // Text that is no number gives 1 without the step. Otherwise 2 steps up to 2.1, while 0.1
  // stepped down reaches 0 and returns to 1.
  double zoom = 1;
  if (vlxIsFloatText(ZoomE->Text())) zoom = vlxParseFloat(ZoomE->Text()) + Step;
  if (zoom <= 0) zoom = 1;
  ZoomE->SetText(FloatToStr(zoom));
}

void TvlxBarcodeEditorForm::ZoomUpBClick(TObject*)
{
  StepZoom(0.1);
}

void TvlxBarcodeEditorForm::ZoomDownBClick(TObject*)
{
  StepZoom(-0.1);
}

int TvlxBarcodeEditorForm::SelectedRotation() const
{
  if (Rot90RB->Checked()) return 90;
  if (Rot180RB->Checked()) return 180;
  if (Rot270RB->Checked()) return 270;
  return 0;
}

void TvlxBarcodeEditorForm::SettingsChange(TObject*)
{
  const bool qr = vlxIsQRType(TvlxBarcodeType(std::max(0, TypeCB->ItemIndex())));
  // Hiding leaves the checked states alone: OK still writes them for a QR type, and they reappear
  // when a linear type is chosen again.
  CheckSumCB->SetVisible(!qr);
  TextCB->SetVisible(!qr);
  PaintBox->Invalidate();
}

void TvlxBarcodeEditorForm::PaintBoxPaint(TObject*)
{
  DrawSample(PaintBox->Canvas(), PaintBox->Width(), PaintBox->Height());
}

void TvlxBarcodeEditorForm::DrawSample(TCanvas* Canvas, int Width, int Height)
{
  // The sample shows the code typed so far; an expression (or nothing) the
  // stand-in code.
  const QString code = CodeE->Text();
  const QString text = code.isEmpty() || BarcodeCodeIsExpression(code) ? kSampleText : code;
  // A temporary barcode carries the unsaved settings, so drawing the sample never touches the
  // view.
  TvlxBarcode sample(nullptr);
  sample.SetTyp(TvlxBarcodeType(std::max(0, TypeCB->ItemIndex())));
  sample.SetText(text);
  sample.SetAngle(SelectedRotation());
  sample.SetChecksum(CheckSumCB->Checked());
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(clWhite);
  try {
    if (vlxIsQRType(sample.Typ())) {
      TBitmap symbol;
      // ImagenQR has already turned the symbol by the angle, so the drawing below only stretches
      // it. The sample uses level 1 (M).
      ImagenQR(text, sample.Typ(), 1, sample.Angle(), symbol);
      Canvas->DrawImage(TRect{0, 0, Width, Height}, symbol.Image(), symbol.Image().rect(), false);
    } else {
      Canvas->FillRect(TRect{0, 0, Width, Height});
      // In the 414 wide paint box the barcode gets the area from 40, 20 to 374, 200.
      sample.DrawBarcode(Canvas, TRect{40, 20, Width - 40, 200}, TextCB->Checked());
    }
  } catch (const Exception& e) {
    // The error may come after part of the barcode was drawn, so the area is painted white again
    // before the message goes on it.
    Canvas->Brush()->SetColor(clWhite);
    Canvas->FillRect(TRect{0, 0, Width, Height});
    vlxDrawBarcodeError(Canvas, TRect{40, 20, Width - 40, Height}, e.Message(), 8);
  }
}

bool vlxEditBarcode(TvlxBarCodeView* View, TvlxCustomDesigner* Designer)
{
  // The smart pointer frees the dialog on return, even after an exception, so it does not linger
  // until its owner goes.
  std::unique_ptr<TvlxBarcodeEditorForm, TObjectFree> form(
      new TvlxBarcodeEditorForm(Designer, View, Designer));
  // FormCloseQuery has already run by now, so true means that the view holds the new settings.
  return form->ShowModal() == mrOk;
}

bool TvlxBarcodeEditor::Edit()
{
  auto* view = dynamic_cast<TvlxBarCodeView*>(Component());
  return view && vlxEditBarcode(view, Designer());
}

void TvlxBarcodeEditor::GetMenuItems()
{
  if (auto* view = dynamic_cast<TvlxBarCodeView*>(Component())) {
    // Tags 1 and 2 are the ones Execute tests for. The check marks show the state of the edited
    // component alone.
    AddMenuItem(vlxGlobalResources().Get(QStringLiteral("bcCalcChecksum")), 1, view->CalcCheckSum());
    AddMenuItem(vlxGlobalResources().Get(QStringLiteral("bcShowText")), 2, view->ShowText());
  }
  TvlxViewEditor::GetMenuItems();
}

bool TvlxBarcodeEditor::Execute(int Tag, bool Checked)
{
  // The inherited editor sees every tag first, and its result stands for tags other than 1 and 2.
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  if (Tag != 1 && Tag != 2) return result;
  for (TvlxComponent* c : vlxEditorSelection(this)) {
    auto* view = dynamic_cast<TvlxBarCodeView*>(c);
    // Objects that are not barcodes and those restricted by rfDontModify are passed over; if no
    // view is left to change, the inherited result is returned.
    if (!view || view->Restrictions().Contains(rfDontModify)) continue;
    if (Tag == 1)
      view->SetCalcCheckSum(Checked);
    else
      view->SetShowText(Checked);
    result = true;
  }
  return result;
}

void vlxBarcodeEditorStartup()
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  // A repeated call finds the editor class here and returns before adding a second entry.
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxBarcodeEditor::StaticClass()) return;
  editors->Register(TvlxBarCodeView::StaticClass(), TvlxBarcodeEditor::StaticClass());
}

}  // namespace velmora
