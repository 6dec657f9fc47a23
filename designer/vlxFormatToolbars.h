// The text and frame tool bars of the designer window: the controls that
// run the formatting commands (told by their tags) on the selected
// objects, and the state those controls show for the selection.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxDotMatrix.h"
#include "core/vlxView.h"
#include "platform/base/Object.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TComponent;
class TControl;
class TMenuItem;
class TPopupMenu;
class TToolBar;
class TToolButton;
class TvlxComboBox;
class TvlxComponent;
class TvlxDesignerForm;
class TvlxFontComboBox;

// What the formatting controls show for a selection.
struct TvlxFormatState {
  QString FontName;  // empty: the box is empty
  QString FontSize;
  QString FrameWidth;
  QString StyleName;  // empty: the style box shows its first entry
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int HAlignTag = -1;  // the horizontal alignment button down (7-10), none
  int VAlignTag = -1;  // the vertical one (11-13)
  TvlxFrameTypes Lines;
  bool Shadow = false;
  TvlxDMPFontStyles DMPStyles;
  // Enabled states of the groups of controls.
  bool FontEnabled = false;        // name, size, bold, italic, underline, font colour
  bool FontButtonEnabled = false;  // the font button
  bool AlignEnabled = false;       // the seven alignment buttons
  bool StyleEnabled = false;       // style box, highlight, rotation
  bool LinesEnabled = false;       // the four line buttons, all, none, shadow
  bool FrameEnabled = false;       // frame colour, style, width
  bool FillEnabled = false;        // fill colour
};

// The state for the selected objects (in selection order; the page
// counts) on ShownPage (none: the code tab).
TvlxFormatState vlxFormatState(const std::vector<TvlxComponent*>& Selected, TvlxComponent* ShownPage);

// The entries of the font-size and frame-width boxes.
QStringList vlxFontSizeItems();
QStringList vlxFrameWidthItems();

// Builds the formatting controls into the window's text and frame tool
// bars and runs their commands through the window's FormatCmd.
class TvlxFormatToolbars : public TObject {
  VELMORA_CLASS(TvlxFormatToolbars, TObject)

 public:
  TvlxFormatToolbars(TvlxDesignerForm* Form, TToolBar* TextTB, TToolBar* FrameTB);

  // Shows the state of the window's selection; the controls' own handlers
  // do nothing meanwhile.
  void Update();
  // Takes the hints and menu texts of the interface language in force.
  void ApplyTexts();
  bool Updating() const { return FUpdating; }

  // The control of a tag (tags 0-5, 7-13, 20-29, 32, 33, 43 and the
  // highlight and rotation buttons).
  TToolButton* Button(int Tag) const;
  TvlxComboBox* StyleBox() const { return FStyleCB; }
  TvlxFontComboBox* FontNameBox() const { return FFontNameCB; }
  TvlxComboBox* FontSizeBox() const { return FFontSizeCB; }
  TvlxComboBox* FrameWidthBox() const { return FFrameWidthCB; }
  TPopupMenu* RotationMenu() const { return FRotationMenu; }
  TPopupMenu* DMPFontMenu() const { return FDMPFontMenu; }
  // The colour and line style last picked.
  TColor LastColor(int Tag) const;
  TvlxFrameStyle LastFrameStyle() const { return FFrameStyle; }

  // What the pickers and boxes do once a value is chosen.
  void ColorPicked(int Tag, TColor Color);
  void FrameStylePicked(TvlxFrameStyle Style);
  void BoxApplied(int Tag);
  // The font button: the font dialog first (the dot-matrix font menu in a
  // dot-matrix report).
  void FontButtonClick(TObject* Sender);

 private:
  // Gives Control the hint of HintId now and after a language switch.
  void SetTextHint(TControl* Control, int HintId);
  TMenuItem* AddMenuItem(TPopupMenu* Menu, int TextId, int Tag, void (TvlxFormatToolbars::*Click)(TObject*));
  TToolButton* AddButton(TToolBar* Bar, int Tag, int HintId, bool Check);
  TvlxComboBox* AddBox(TToolBar* Bar, int Tag, int HintId, int Width, const QStringList& Items);
  void ButtonClick(TObject* Sender);
  void ColorButtonClick(TObject* Sender);
  void StyleButtonClick(TObject* Sender);
  void RotationClick(TObject* Sender);
  void RotationButtonClick(TObject* Sender);
  void DMPFontClick(TObject* Sender);
  void HighlightClick(TObject* Sender);
  void BoxClick(TObject* Sender);
  void BoxKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void FontNameClick(TObject* Sender);
  void SelectorColorChanged(TObject* Sender);
  void SelectorStyleChanged(TObject* Sender);
  void FillStyleBox();
  // Runs the command of Tag; the controls show the new state afterwards
  // for the commands that change several of them at once.
  void Run(int Tag, const struct TvlxFormatValue& Value);
  TColor PickerStart(int Tag) const;

  TvlxDesignerForm* FForm;
  std::vector<TToolButton*> FButtons;
  // The controls and menu entries with a text of the language table.
  std::vector<std::pair<TControl*, int>> FHints;
  std::vector<std::pair<TMenuItem*, int>> FMenuTexts;
  TToolButton* FHighlightB = nullptr;
  TToolButton* FRotationB = nullptr;
  TvlxComboBox* FStyleCB = nullptr;
  TvlxFontComboBox* FFontNameCB = nullptr;
  TvlxComboBox* FFontSizeCB = nullptr;
  TvlxComboBox* FFrameWidthCB = nullptr;
  TPopupMenu* FRotationMenu = nullptr;
  TPopupMenu* FDMPFontMenu = nullptr;
  bool FUpdating = false;
  int FPickerTag = 0;
  TColor FFontColor = clBlack;
  TColor FFillColor = clWhite;
  TColor FFrameColor = clBlack;
  TvlxFrameStyle FFrameStyle = fsSolid;
};

}  // namespace velmora
