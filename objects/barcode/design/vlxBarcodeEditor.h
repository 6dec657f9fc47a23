// The designer's dialog for a barcode object: the code (a literal code, or
// an expression in square brackets), the symbology, zoom, check digit and
// text options, the rotation, and a sample drawn as they change. It works
// on the dialog's controls and writes the object only on OK.
#pragma once

#include "designer/vlxDesignerCompEditors.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

class TSpeedButton;
class TvlxBarCodeView;
class TvlxCustomDesigner;

class TvlxBarcodeEditorForm : public TForm {
  VELMORA_CLASS(TvlxBarcodeEditorForm, TForm)

 public:
  // The dialog for Barcode; Designer opens the expression editor for the
  // code box's button (none: the button does nothing).
  TvlxBarcodeEditorForm(TComponent* AOwner, TvlxBarCodeView* Barcode, TvlxCustomDesigner* Designer);

  // Shows the object's settings.
  void FormShow(TObject* Sender);
  // OK writes the settings into the object; a zoom that is no number keeps
  // the dialog open with an error box.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  // The designer's expression editor on the code box's expression; a
  // non-empty result replaces the box's text, in square brackets.
  void CodeEButtonClick(TObject* Sender);
  // Zoom plus or minus 0.1; a result of 0 or less becomes 1.
  void ZoomUpBClick(TObject* Sender);
  void ZoomDownBClick(TObject* Sender);
  // The code, type, check boxes and rotation redraw the sample; the QR
  // types hide the two check boxes.
  void SettingsChange(TObject* Sender);
  void PaintBoxPaint(TObject* Sender);

  // The sample of the chosen settings drawn on Canvas at Width x Height:
  // the literal code typed (for an expression or no code "12345678"); a QR
  // symbol stretched over the whole area, a linear
  // barcode on white into (40, 20, Width - 40, 200); a symbology error in red.
  void DrawSample(TCanvas* Canvas, int Width, int Height);
  // The rotation the radio buttons choose (0, 90, 180 or 270).
  int SelectedRotation() const;

  TLabel *CodeL, *TypeL, *ZoomL;
  TvlxComboEdit* CodeE;
  TComboBox* TypeCB;
  TEdit* ZoomE;
  TSpeedButton *ZoomUpB, *ZoomDownB;
  TGroupBox *OptionsGB, *RotationGB;
  TCheckBox *CheckSumCB, *TextCB;
  TRadioButton *Rot0RB, *Rot90RB, *Rot180RB, *Rot270RB;
  TPaintBox* PaintBox;
  TButton *OkB, *CancelB;

 private:
  void StepZoom(double Step);

  TvlxBarCodeView* FBarcode;
  TvlxCustomDesigner* FDesigner;
};

// The code the dialog shows for View: its expression in square brackets,
// or without one its text.
QString vlxBarcodeCode(const TvlxBarCodeView* View);
// Writes a code box text into View: in square brackets it becomes the
// expression, anything else the literal text (and the expression goes).
void vlxSetBarcodeCode(TvlxBarCodeView* View, const QString& Code);

// The component editor's Edit: the dialog for View, owned by the designer,
// shown modally; true when it closed with OK.
bool vlxEditBarcode(TvlxBarCodeView* View, TvlxCustomDesigner* Designer);

// The barcode's component editor: the dialog on a double click, and the
// menu items Calc Checksum (tag 1) and Show Text (tag 2) before the view
// items.
class TvlxBarcodeEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxBarcodeEditor, TvlxViewEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

// Registers the component editor for barcode objects (once per registry).
void vlxBarcodeEditorStartup();

}  // namespace velmora
