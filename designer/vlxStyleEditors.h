// Three modal dialogs of the designer: the frame editor (which sides of a
// frame are drawn, each side's colour, style and width, the drop shadow),
// the style editor (the report's named styles with a live sample, and style
// files) and the tab-order editor (the order of a dialog page's windowed
// controls).
#pragma once

#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxCustomDesigner;
class TvlxReport;
class TvlxStyleItem;
class TvlxStyles;

// ---- frame editor -------------------------------------------------------------------

class TvlxFrameEditorForm : public TForm {
  VELMORA_CLASS(TvlxFrameEditorForm, TForm)

 public:
  explicit TvlxFrameEditorForm(TComponent* AOwner);
  ~TvlxFrameEditorForm() override;

  // Callers assign a frame into it before showing and copy it out after OK.
  TvlxFrame* Frame() const { return FFrame.get(); }

  // The side edited: "All Frame Lines" (0) and "Left Line" (1) both edit
  // the left line.
  TvlxFrameLine* ChosenLine() const;
  // Buttons and width boxes follow the frame; with "All Frame Lines" the
  // frame's style, colour and width are set from the left line.
  void Refresh();

  void FormShow(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  // The actions by the sender's tag (1 to 12).
  void ButtonClick(TObject* Sender);
  void FrameLineCBChange(TObject* Sender);
  // A colour chosen in the picker of tag 7 (side) or 11 (shadow).
  void ColorChosen(int Tag, TColor Color);
  // A line style chosen in the picker of tag 8.
  void StyleChosen(TvlxFrameStyle Style);

  TToolBar *ToolBar1, *ToolBar2, *ToolBar3;
  TToolButton *FrameTopB, *FrameBottomB, *FrameLeftB, *FrameRightB, *FrameAllB, *FrameNoB;
  TToolButton *FrameColorB, *FrameStyleB, *ShadowB, *ShadowColorB;
  TComboBox *FrameWidthCB, *ShadowWidthCB, *FrameLineCB;
  TButton *OkB, *CancelB;

 private:
  void SelectorColorChanged(TObject* Sender);
  void SelectorStyleChanged(TObject* Sender);
  // A width box's value; an error box and false when it is no number.
  bool ReadWidth(TComboBox* Box, Extended& Value);

  std::unique_ptr<TvlxFrame> FFrame;
  int FSelectorTag = 0;
};

// ---- style editor -------------------------------------------------------------------

class TvlxStyleEditorForm : public TForm {
  VELMORA_CLASS(TvlxStyleEditorForm, TForm)

 public:
  TvlxStyleEditorForm(TComponent* AOwner, TvlxReport* Report);
  ~TvlxStyleEditorForm() override;

  TvlxStyles* Styles() const { return FStyles.get(); }
  // The selected style; nullptr when none.
  TvlxStyleItem* Selected() const;

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void StylesTVNodeClick(TObject* Sender, TTreeNode* Node);
  void ColorBClick(TObject* Sender);
  void FontBClick(TObject* Sender);
  void FrameBClick(TObject* Sender);
  void DefCBClick(TObject* Sender);
  void AddBClick(TObject* Sender);
  void DeleteBClick(TObject* Sender);
  // Renames the selected style through an input box; a name another style
  // has is refused with an error box and the old name stays.
  void EditBClick(TObject* Sender);
  void LoadBClick(TObject* Sender);
  void SaveBClick(TObject* Sender);
  void PaintBoxPaint(TObject* Sender);
  void ColorChosen(TColor Color);

  TTreeView* StylesTV;
  TPaintBox* PaintBox;
  TButton *ColorB, *FontB, *FrameB;
  TCheckBox* DefCB;
  TToolBar* ToolBar;
  TToolButton *AddB, *DeleteB, *EditB, *LoadB, *SaveB, *CancelB, *OkB;

 private:
  // One node per style; Index clamped to the last; the selection handler runs.
  void BuildList(int Index);
  void SelectionChanged();
  void SelectorColorChanged(TObject* Sender);
  void CancelBClick(TObject* Sender);
  void OkBClick(TObject* Sender);

  TvlxReport* FReport;
  std::unique_ptr<TvlxStyles> FStyles;
};

// ---- tab-order editor ---------------------------------------------------------------

class TvlxTabOrderEditorForm : public TForm {
  VELMORA_CLASS(TvlxTabOrderEditorForm, TForm)

 public:
  TvlxTabOrderEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);

  TvlxComponent* ParentObject() const { return FParent; }

  void FormShow(TObject* Sender);
  // Any result but OK puts the parent's child order back.
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void UpBClick(TObject* Sender);
  void DownBClick(TObject* Sender);

  TLabel* ControlsL;
  TListBox* ControlsLB;
  TButton *UpB, *DownB, *OkB, *CancelB;

 private:
  void MoveEntry(int Delta);

  TvlxCustomDesigner* FDesigner;
  TvlxComponent* FParent = nullptr;
  std::vector<TvlxComponent*> FOldOrder;
};

}  // namespace velmora
