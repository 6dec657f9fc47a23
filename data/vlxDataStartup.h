// Start-up of the database objects of templates, run by the library's
// start-up after the report's bindings and object classes: the lookup combo
// box and the ADO, BDE, dbExpress and InterBase families in the object
// registry, then the binding modules of the platform's data-access layer,
// of the dataset bases and of the four families.
#pragma once

namespace velmora {

void vlxDataStartup();
// Undoes it in reverse order.
void vlxDataShutdown();

}  // namespace velmora
