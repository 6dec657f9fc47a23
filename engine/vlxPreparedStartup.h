// Start-up of the prepared pages: the report creates its store and the
// store its outline through the factories registered here.
#pragma once

namespace velmora {

// Registers the prepared-pages store and the outline; running it again
// does nothing more.
void vlxPreparedPagesStartup();

}  // namespace velmora
