// How a report asks what to do with objects whose names the base template
// also has when it inherits from that template: the designer installs its
// dialog at start-up; without one a confirmation box asks (Yes deletes,
// No renames, Cancel stops inheriting).
#pragma once

#include "core/vlxReport.h"

namespace velmora {

// imDelete, imRename, or imDefault to stop inheriting.
using TvlxInheritErrorQuery = TvlxInheriteMode (*)();

// Process-wide; nullptr goes back to the confirmation box.
void vlxSetInheritErrorQuery(TvlxInheritErrorQuery Query);
// The installed dialog's answer, or the confirmation box's.
TvlxInheriteMode vlxAskInheritError();

}  // namespace velmora
