/*
 * Adds three module classes to the script engine's binding registry and takes them out last one
 * first, so each leaves while those registered before it are still in place.
 */
#include "script/zs_bindings.h"

#include "script/zs_iclassesrtti.h"
#include "script/zs_iinirtti.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_isysrtti.h"

namespace velmora {

void zsRegisterLibraryBindings()
{
  zsRegisterBindingModule<TzsSysFunctions>();
  zsRegisterBindingModule<TzsIniFilesModule>();
  zsRegisterBindingModule<TzsClassesModule>();
}

void zsUnregisterLibraryBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsClassesModule>());
  zsUnregisterBindingModule(zsModuleClassOf<TzsIniFilesModule>());
  zsUnregisterBindingModule(zsModuleClassOf<TzsSysFunctions>());
}

}  // namespace velmora
