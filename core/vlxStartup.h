// Start-up and shutdown of the object model, run explicitly and in order by
// the library (no static initialisers).
#pragma once

#include "platform/widgets/Controls.h"

namespace velmora {

// The library's own cursors, installed at start-up: the hand of the
// preview's page dragging, the zoom glass and the format brush.
inline constexpr TCursor crHand = 150;
inline constexpr TCursor crZoom = 151;
inline constexpr TCursor crFormat = 152;
// Installs those three cursors in the platform's cursor table.
void vlxRegisterCursors();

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
