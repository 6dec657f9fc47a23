// The designer's Options dialog: grid units and sizes, grid display, the
// fonts of the code window and the memo editor, the workspace and tool
// window colours and the workspace switches.
//
// The dialog edits a TvlxDesignerOptions value: the designer fills one from
// its settings, shows the dialog and, after OK, applies the result. Every
// number is read before anything is taken, so a value that is not a number
// keeps the dialog open with an error box and changes nothing.
#pragma once

#include <QString>
#include <array>

#include "engine/vlxPageSettings.h"
#include "platform/base/Method.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

// The designer settings the dialog shows.
struct TvlxDesignerOptions {
  TvlxDesignerUnits Units = duCM;
  // Grid sizes in centimetres, inches, pixels and of dialog pages.
  std::array<Extended, 4> GridSize{0.1, 0.1, 4, 4};
  // False on a dialog or dot-matrix page (their own grid): the unit choice
  // and the three unit grid sizes are shown greyed and not taken back.
  bool UnitsEnabled = true;
  bool ShowGrid = true;
  bool GridAlign = true;
  bool EditAfterInsert = false;
  bool ShowBandCaptions = true;
  bool DropFields = true;
  bool ShowStartup = false;
  // The start-up switch is offered only while the designer shows its
  // Connections menu item.
  bool ShowStartupVisible = false;
  bool FreeBandsPlacement = false;
  int GapBetweenBands = 4;
  QString CodeFontName = QStringLiteral("Courier New");
  int CodeFontSize = 10;
  QString MemoFontName = QStringLiteral("Arial");
  int MemoFontSize = 10;
  bool UseObjectFont = true;
  TColor WorkspaceColor = clWindow;
  TColor ToolsColor = clWindow;
  bool GridLCD = false;

  bool operator==(const TvlxDesignerOptions&) const = default;
};

class TvlxOptionsEditor : public TForm {
  VELMORA_CLASS(TvlxOptionsEditor, TForm)

 public:
  // The designer's defaults restored (its RestoreState with defaults); the
  // handler fills Options with the settings it now has.
  using TvlxRestoreDefaultsEvent = TMethodPtr<void(TvlxDesignerOptions& Options)>;

  explicit TvlxOptionsEditor(TComponent* AOwner);

  // Set before showing; after OK, the values chosen.
  TvlxDesignerOptions Options;
  TvlxRestoreDefaultsEvent OnRestoreDefaults;

  void FormShow(TObject* Sender);
  // OK reads every value first; one that is no number stops with an error
  // box and leaves Options as it was.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void WorkspaceBClick(TObject* Sender);
  void ToolBClick(TObject* Sender);
  void SwatchPaint(TObject* Sender);
  // The defaults win: Options becomes the restored settings and the dialog
  // closes with OK without reading its controls.
  void RestoreDefaultsBClick(TObject* Sender);

  TColor WorkspaceColor() const { return FWColor; }
  TColor ToolColor() const { return FTColor; }

  TGroupBox *GridGB, *FontsGB, *ColorsGB, *OtherGB;
  TRadioButton *CMRB, *InchesRB, *PixelsRB;
  TEdit *CME, *InchesE, *PixelsE, *DialogFormE;
  TCheckBox *ShowGridCB, *AlignGridCB;
  TComboBox *CodeWindowFontCB, *CodeWindowSizeCB, *MemoEditorFontCB, *MemoEditorSizeCB;
  TCheckBox* ObjectFontCB;
  TPaintBox *WorkspacePB, *ToolPB;
  TButton *WorkspaceB, *ToolB;
  TCheckBox* LCDCB;
  TCheckBox *EditAfterInsCB, *FreeBandsCB, *BandsCaptionsCB, *DropFieldsCB, *StartupCB;
  TEdit* GapE;
  TButton *OkB, *CancelB, *RestoreDefaultsB;

 private:
  TColor FWColor = clWindow;
  TColor FTColor = clWindow;
  bool FDefaultsRestored = false;
};

}  // namespace velmora
