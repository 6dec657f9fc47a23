// Start-up of the preview: the report opens its preview window and its
// progress box through the factories registered here.
#pragma once

namespace velmora {

// Registers the preview window and the progress box; running it again does
// nothing more.
void vlxPreviewStartup();
// Clears the process-wide search state (library unload).
void vlxPreviewShutdown();

}  // namespace velmora
