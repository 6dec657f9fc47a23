// The descriptions of published properties that the object inspector shows
// under its grid, in English, added to the process-wide string table when
// the library starts. "prop" + a property name serves every class; "prop" +
// name + "." + class name wins for that class.
#pragma once

#include <QByteArray>

namespace velmora {

// The texts as one XML "Resources" document of "StrRes" entries (UTF-8,
// without line breaks).
QByteArray vlxPropertyStringsDocument();
// Adds the document to the global string table; runs once per process (a
// second call does nothing).
void vlxPropertyStringsStartup();

}  // namespace velmora
