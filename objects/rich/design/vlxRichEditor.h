// The designer's editor of rich-text objects: a word-processor dialog on a
// copy of the object's content (tool bar with open, save, undo, font,
// insert expression, font name and size, bold, italic, underline,
// alignment and bullets; a ruler with the paragraph's indents), and the
// component editor that opens it and adds the object's commands. OK
// copies the edited content back; Cancel and the close box leave the
// object as it was.
#pragma once

#include "designer/vlxDesignerCompEditors.h"
#include "objects/rich/RxRichEd.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxFontComboBox;
class TvlxRichView;

class TvlxRichEditorForm : public TForm {
  VELMORA_CLASS(TvlxRichEditorForm, TForm)

 public:
  explicit TvlxRichEditorForm(TComponent* AOwner);

  // The object edited; set before the dialog shows.
  TvlxRichView* RichView() const { return FRichView; }
  void SetRichView(TvlxRichView* Value) { FRichView = Value; }

  // Copies the object's content into the editor.
  void FormShow(TObject* Sender);
  // With OK, copies the editor's content back into the object.
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void FormResize(TObject* Sender);
  // The tool bar and the ruler from the selection's attributes.
  void SelectionChange(TObject* Sender);
  void FileOpen(TObject* Sender);
  void FileSaveAs(TObject* Sender);
  void EditUndo(TObject* Sender);
  void SelectFont(TObject* Sender);
  // The selection's style: exactly bold, italic, underline as the buttons
  // are down.
  void BoldBClick(TObject* Sender);
  void AlignButtonClick(TObject* Sender);
  void FontNameCBChange(TObject* Sender);
  // A size that is not a whole number changes nothing.
  void FontSizeCBChange(TObject* Sender);
  void BulletsBClick(TObject* Sender);
  // The designer's expression between the object's delimiters replaces the
  // selection and stays selected.
  void ExprBClick(TObject* Sender);
  void RulerItemMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RulerItemMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FirstIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LeftIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RightIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RulerResize(TObject* Sender);
  void OkBClick(TObject* Sender);
  void CancelBClick(TObject* Sender);

  TRxRichEdit* RichEdit1;
  TPanel* SpeedBar;
  TSpeedButton *OpenB, *SaveB, *UndoB, *TTB, *ExprB, *CancelB, *OkB;
  TvlxFontComboBox* FontNameCB;
  TComboBox* FontSizeCB;
  TSpeedButton *BoldB, *ItalicB, *UnderlineB;
  TSpeedButton *LeftAlignB, *CenterAlignB, *RightAlignB, *BlockAlignB, *BulletsB;
  TPanel* Ruler;
  TBevel* RulerLine;
  TLabel *FirstInd, *LeftInd, *RightInd;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;
  TFontDialog* FontDialog1;

 private:
  TSpeedButton* AddButton(int Left, int Image, int HintId, const char* Hint);
  // Ruler position (pixels) of an indent in points, and back.
  static int RulerPixels(int Points);
  static int RulerPoints(int Pixels);

  TvlxRichView* FRichView = nullptr;
  bool FUpdating = false;
  bool FDragging = false;
  int FDragOfs = 0;
};

class TvlxRichEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxRichEditor, TvlxViewEditor)

 public:
  // The dialog on the object; true when it was closed with OK.
  bool Edit() override;
  bool HasEditor() override { return true; }
  // "mvExpr" (1), a separator, "mvStretch" (2), "mvStretchToMax" (3), then
  // the view items.
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

// Registers the component editor for rich-text objects (once per registry).
void vlxRichEditorStartup();

}  // namespace velmora
