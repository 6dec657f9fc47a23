// The format sample: the look last applied by the formatting tool bars,
// which every newly inserted memo starts with; and the formatting commands
// those bars run on the selected objects, told by the control's tag.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TvlxComponent;
class TvlxCustomMemoView;
class TvlxMemoView;

class TSampleFormat : public TObject {
  VELMORA_CLASS(TSampleFormat, TObject)

 public:
  // DefaultFont, RTL and MemoParentFont: the active designer component's
  // defaults (no font: the memo's own).
  TSampleFormat(const TFont* DefaultFont, bool RTL, bool MemoParentFont);
  ~TSampleFormat() override;
  TvlxMemoView* Memo() const { return FMemo.get(); }
  // The memo takes the sample's look.
  void ApplySample(TvlxCustomMemoView* Memo);
  // The sample takes the memo's look.
  void SetAsSample(TvlxCustomMemoView* Memo);

 private:
  std::unique_ptr<TvlxMemoView, TObjectFree> FMemo;
};

// What a formatting control gives its command.
struct TvlxFormatValue {
  QString Text;            // the font-name, font-size and frame-width boxes
  bool Down = false;       // the toggle buttons
  TColor Color = clBlack;  // the colour pickers
  TvlxFrameStyle FrameStyle = fsSolid;
  Extended GridX = 4;  // fit to grid
  Extended GridY = 4;
  int Rotation = 0;             // the rotation entries
  const TFont* Font = nullptr;  // the font dialog's choice (none: cancelled)
  // The style box: Text is the entry, StyleCleared for its first entry.
  bool StyleCleared = false;
};

// The dot-matrix font menu's entries: tags 34 to 42 in the order of the
// printer styles (Down: the entry carries a check mark, so the bit goes).
inline constexpr int vlxFirstDMPStyleTag = 34;
inline constexpr int vlxLastDMPStyleTag = 42;

// Runs the formatting command of Tag on every selected object that may be
// modified and makes each memo reached the sample. The control's value is
// checked before anything changes (a bad size or width raises
// EConvertError and changes nothing). Returns the number of objects reached.
// Fill colour (26) also colours report and dialog pages and dialog
// controls; rotation (30) and the style box (33) reach memos; the
// dot-matrix entries (34-42) reach dot-matrix memos, lines and pages; the
// font button (43) gives every object with a font the chosen one.
int vlxApplyFormat(int Tag, const TvlxFormatValue& Value, const std::vector<TvlxComponent*>& Selected,
                   TSampleFormat* Sample);

}  // namespace velmora
