// Start-up registration of the script engine's own binding modules, in the
// order scripts instantiate them: the system function library first, then
// ini files, then the platform classes. Modules of later subsystems
// (dialogs, graphics, forms, the report object model) register after these.
#pragma once

namespace velmora {

void zsRegisterLibraryBindings();
// Removes them again (shutdown, in reverse order).
void zsUnregisterLibraryBindings();

}  // namespace velmora
