// The objects a binding module's members work on: the instance a member is
// used on and the object arguments it is given, each checked to be of the
// class the member expects, with the errors scripts see when it is not.
#pragma once

#include "platform/base/Exceptions.h"
#include "script/zs_designators.h"

namespace velmora {

// The object a member is used on, of the class the member was registered for.
template <class T>
T& zsSelf(TObject* Instance)
{
  if (!Instance)
    throw EInvalidPointer(QStringLiteral("%1 member used on nil").arg(T::StaticClass()->ClassName()));
  auto* self = dynamic_cast<T*>(Instance);
  if (!self)
    throw EInvalidCast(
        QStringLiteral("%1 is not a %2").arg(Instance->ClassName(), T::StaticClass()->ClassName()));
  return *self;
}

// An object value of class T; nil stays nil, an object of another class raises.
template <class T>
T* zsObjectAs(const Variant& Value)
{
  TObject* object = Value.AsObject();
  return object ? &zsSelf<T>(object) : nullptr;
}

// Argument N of a call as an object of class T; nil stays nil.
template <class T>
T* zsArgAs(TzsMethodHelper* Caller, int N)
{
  return zsObjectAs<T>(Caller->ArgValue(N));
}

// Argument N of a call as an object of class T that must not be nil.
template <class T>
T& zsArgRef(TzsMethodHelper* Caller, int N)
{
  T* obj = zsArgAs<T>(Caller, N);
  if (!obj) throw EInvalidPointer(QStringLiteral("Argument %1 is nil").arg(N + 1));
  return *obj;
}

}  // namespace velmora
