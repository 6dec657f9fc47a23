// The designer window's own keys, seen before its controls: help, search,
// the clipboard keys with Insert and Delete, the code tab and the
// inspector; and the gate that gives the workspace the keys of the data
// page and of dialog pages first.
#pragma once

#include "platform/widgets/Controls.h"

namespace velmora {

class TvlxDesignerForm;

// Runs the command of Key with Shift on Form; Key becomes 0 when it did.
void vlxDesignerKeys(TvlxDesignerForm* Form, quint16& Key, TShiftState Shift);

// True when Key with Shift goes to the workspace's key handling before the
// window's own keys: the data page or a dialog page is shown, the focus is
// neither in the workspace (which gets the key anyway) nor in a text box
// (the inspector's edit box, the tool bars' font boxes), and the key is
// not one of the window's clipboard keys Shift+Insert, Ctrl+Insert and
// Shift+Delete.
bool vlxKeyGoesToWorkspace(TvlxDesignerForm* Form, quint16 Key, TShiftState Shift);

}  // namespace velmora
