// The binding of the platform's basic classes: the object root, persistent
// objects, collections, pointer lists, string lists, streams, components and
// the script engine's XML document, with the file-mode and seek constants.
//
// Scripts free only what they own: `Free` accepts objects that a script
// constructor created (and the items of XML trees such an object holds), and
// raises for everything else, so a script cannot free the report's or the
// host's objects. An object that a script put into a pointer list or a
// string list and that was freed since raises when it is read back.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

// Objects created by script constructors. Every binding module's
// constructor callback records what it creates; a memory stream among them
// takes the bound of script allocations (zsMaxScriptAllocation). Each object
// that scripts hold counts kScriptObjectCost bytes toward that bound: past
// it the new object is freed and EOutOfMemory raised (65,536 objects at the
// default bound).
inline constexpr qint64 kScriptObjectCost = 4096;
void zsRecordScriptObject(TObject* Obj);
// Whether a script may free the object (see the head of this file).
bool zsScriptMayFree(TObject* Obj);
// Frees an object for a script; EInvalidOperation when the script may not.
void zsFreeScriptObject(TObject* Obj);
// The file name of a script argument: "\" turned into "/".
QString zsScriptFileName(const Variant& Value);

class TzsClassesModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsClassesModule, TzsRTTIModule)

 public:
  explicit TzsClassesModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

}  // namespace velmora
