// Edit masks: the text of a value laid into a mask such as "000-000;0;_".
#pragma once

#include <QString>

namespace velmora {

// The mask has up to three fields separated by ";": the mask characters,
// the save-literals flag ("0" means Value holds only the entered characters,
// so literals are inserted) and the blank character. Mask characters:
// "0" "9" "#" "L" "l" "A" "a" "C" "c" (required/optional character
// positions), ">" "<" "<>" (case conversion), "!" (blanks at the start
// instead of the end), "\" (the next character is a literal), "_" (a blank),
// ":" and "/" (the time and date separators), anything else a literal.
QString FormatMaskText(const QString& editMask, const QString& value);

}  // namespace velmora
