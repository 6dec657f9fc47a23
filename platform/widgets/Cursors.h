// The cursor table: cursors that a library installs under codes of its own
// (positive numbers, beside the platform's built-in negative ones), as the
// platform's Screen.Cursors does. CursorOf looks a code up here first.
#pragma once

#include <QCursor>
#include <optional>

#include "platform/widgets/Controls.h"

namespace velmora {

// Installs (or replaces) the cursor of a code.
void SetScreenCursor(TCursor Id, const QCursor& Cursor);
// The installed cursor of a code; none when nothing is installed under it.
std::optional<QCursor> ScreenCursor(TCursor Id);
// Removes a code's cursor (nothing when none is installed).
void RemoveScreenCursor(TCursor Id);

// A cursor drawn from text art: '#' black, '.' white, anything else
// transparent; rows of equal length. (HotX, HotY) is the hot spot.
QCursor CursorFromArt(const char* const* Rows, int RowCount, int HotX, int HotY);

}  // namespace velmora
