// The number a cell of a numeric display format shows, for the exports that
// write number cells (spreadsheet formats).
#pragma once

#include <QString>
#include <optional>

namespace velmora {

// Blanks that group the digits of a number as a thousand separator does:
// the space, the no-break space and the narrow no-break space.
inline const QString vlxBlankGroupSeparators = QStringLiteral(" \u00A0\u202F");

// The text as a plain number ("-1234.50": an optional "-", digits, "." and
// the decimals as written), when the whole text, blanks at both ends aside,
// is one number: an optional "-", digits that any of GroupSeparators may
// group between digits of the whole part, and an optional DecimalSeparator
// followed by digits. Characters are compared as whole code points. Anything
// else ("", "-", "(12)", "1E5", "50%", "12 kg") is no number.
std::optional<QString> vlxPlainNumberText(const QString& Text, QChar DecimalSeparator,
                                          const QString& GroupSeparators);

}  // namespace velmora
