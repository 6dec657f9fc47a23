// What an export filter's Finish asks of the export driver's state.
#pragma once

namespace velmora {

// Inside a filter's Finish: whether the export driver is ending the export
// because of a failure (not the user's quiet stop); the filter then writes
// no document.
bool vlxExportFailureInFlight();

}  // namespace velmora
