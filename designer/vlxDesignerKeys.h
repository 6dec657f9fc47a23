// The designer window's own keys, seen before its controls: search, the
// clipboard keys with Insert and Delete, the code tab and the inspector.
#pragma once

#include "platform/widgets/Controls.h"

namespace velmora {

class TvlxDesignerForm;

// Runs the command of Key with Shift on Form; Key becomes 0 when it did.
void vlxDesignerKeys(TvlxDesignerForm* Form, quint16& Key, TShiftState Shift);

}  // namespace velmora
