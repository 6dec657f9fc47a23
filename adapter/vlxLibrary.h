// The library's ordered start-up and shutdown: every process-wide registry
// is filled here, in the order its users rely on, and nowhere else (no static
// initialisers).
#pragma once

namespace velmora {

// Runs once per process; later calls do nothing until vlxLibraryShutdown.
//  1. the script engine: the four dialects and the program builder;
//  2. the binding modules in the order scripts instantiate them: system
//     functions, ini files, platform classes, dialogs, graphics, forms and
//     controls;
//  3. the object model's classes and registries, then the additional
//     report objects with their script bindings;
//  4. the built-in English string table, which also sets the script
//     engine's message texts;
//  5. the export filters' English texts, added to that table;
//  6. the designer's English texts and property descriptions, added too.
void vlxLibraryStartup();
// Undoes the start-up in reverse order.
void vlxLibraryShutdown();

}  // namespace velmora
