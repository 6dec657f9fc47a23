// What the designer's editor dialogs share when they are built: the dialog
// frame (centred, keys previewed, caption from the string table), the OK
// and Cancel pair, and the button of an expression field.
#pragma once

#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxComboEdit;
class TvlxCustomDesigner;
class TvlxReport;

// A fixed dialog (a sizeable window with Sizeable) of that client size,
// centred on the screen, its caption the text of CaptionId.
void vlxInitEditorDialog(TForm* Form, int ClientWidth, int ClientHeight, int CaptionId,
                         bool Sizeable = false);

// OK (default, result OK) and Cancel (cancel, result Cancel) side by side
// at Top, ending 4 pixels left of Right; returns OK.
TButton* vlxPlaceOkCancel(TForm* Form, int Top, int Right, TButton*& CancelB);

// A sizeable editor window's layout in the report's settings store, section
// "Form4." and the window's class name. Restoring (when it shows) marks the
// window visible there and takes its bounds back; saving (when it hides)
// writes the layout. Nothing without a report.
void vlxRestoreEditorLayout(TvlxReport* Report, TForm* Form);
void vlxSaveEditorLayout(TvlxReport* Report, TForm* Form);

// Shows image ImageIndex of the wizard images (32 by 32) beside entry Row
// of the list; an index outside the images shows none.
void vlxShowWizardImage(TListBox* List, int Row, int ImageIndex);

// F1 in a dialog: the help topic of the dialog's class.
void vlxHelpOnF1(TForm* Form, quint16 Key);

// The button of an expression field: the designer's expression editor on
// the field's text; a non-empty result replaces it.
void vlxEditFieldExpression(TvlxCustomDesigner* Designer, TvlxComboEdit* Field);

}  // namespace velmora
