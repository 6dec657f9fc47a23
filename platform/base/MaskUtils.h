// Edit masks: the text of a value laid into a mask such as "000-000;0;_".
#pragma once

#include <QString>

namespace velmora {

// The mask has up to three fields separated by ";": the mask characters,
// the save-literals flag ("0" means Value holds only the entered characters,
// so the literals are inserted; otherwise Value holds them already) and the
// blank character (used while typing; here missing characters are blanks).
// Mask characters: "0" "9" "#" "L" "l" "A" "a" "C" "c" take one character
// of Value each; ">" "<" "<>" (case while typing) take none; "!" aligns
// Value to the right; "\" makes the next character a literal; ":" and "/"
// are the time and date separators; anything else is a literal. Characters
// of Value beyond the mask are dropped.
QString FormatMaskText(const QString& editMask, const QString& value);

}  // namespace velmora
