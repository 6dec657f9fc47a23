// Start-up and shutdown of the object model, run explicitly and in order by
// the library (no static initialisers).
#pragma once

namespace velmora {

// Registers the object model's classes with the class registry, so that
// templates can name them. Running it again does nothing more.
void vlxObjectModelStartup();
// Registers the report objects (shapes, lines, pictures, memos, subreports). Kept apart
// from vlxObjectModelStartup while the component-tree tests register stand-in
// classes of the same names; the library runs both.
void vlxRegisterReportObjects();
// Frees the registries and removes the extra picture format names (the class
// registry keeps its classes).
void vlxObjectModelShutdown();

}  // namespace velmora
