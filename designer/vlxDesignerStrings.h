// The designer's built-in English texts: captions, hints, menu items,
// messages, object and category names and the descriptions of the script
// functions, added to the process-wide string table when the library starts
// so that a language table replaces only the keys it holds.
#pragma once

#include <QByteArray>

namespace velmora {

// The texts as one XML "Resources" document of "StrRes" entries (UTF-8,
// without line breaks).
QByteArray vlxDesignerStringsDocument();
// Adds the document to the global string table; runs once per process (a
// second call does nothing).
void vlxDesignerStringsStartup();

}  // namespace velmora
