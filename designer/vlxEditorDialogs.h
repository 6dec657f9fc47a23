// The editor dialogs a designer window opens for the inspector and the
// component editors (TvlxEditorHost::ShowEditorDialog): the memo editor,
// the system-text dialog, the display-format editor, the frame editor, the
// lines editor and the data-band and group dialogs.
#pragma once

#include "designer/vlxEditorHost.h"

namespace velmora {

class TPersistent;
class TvlxCustomDesigner;

// Opens the dialog on Subject, owned by Designer; true when it was
// confirmed (it then wrote Subject). False for a dialog this unit does not
// hold (the picture editor, the page options) and for a subject of another
// kind.
bool vlxRunEditorDialog(TvlxCustomDesigner* Designer, TvlxEditorDialog Dialog, TPersistent* Subject);

}  // namespace velmora
