// The built-in English texts of the export filters' keys, added to the
// process-wide string table when the library starts, so that every export
// key has a text before any language table is loaded and keeps it when a
// loaded language lacks the key.
#pragma once

#include <QByteArray>

namespace velmora {

// The texts as an XML "Resources" document of "StrRes" entries (UTF-8).
QByteArray vlxExportStringsDocument();
// Adds the document to the global string table; runs once per process (a
// second call does nothing).
void vlxExportStringsStartup();

}  // namespace velmora
