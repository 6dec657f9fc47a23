// Late-bound automation: objects of another program whose members are read,
// assigned and called by name, with Variant arguments. An object member
// comes back as a varDispatch Variant holding an IAutomationObject.
//
// This system has no automation servers: vlxCreateAutomationObject, the
// only way the library creates such an object, raises EAutomationError
// naming the program that would be needed. Callers take a factory, so a
// host or a test can drive them with objects of its own.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Variant.h"

namespace velmora {

// The failure of an automation call or of creating an automation object.
VELMORA_DECLARE_EXCEPTION(EAutomationError, Exception)

class IAutomationObject : public VariantInterface {
 public:
  using TArgs = std::vector<Variant>;

  // Reads member Name (an indexed property or a function with Args).
  virtual Variant Get(const QString& Name, const TArgs& Args = {}) = 0;
  // Assigns Value to member Name.
  virtual void Set(const QString& Name, const Variant& Value, const TArgs& Args = {}) = 0;
  // Calls method Name; its result, Empty when it has none.
  virtual Variant Call(const QString& Name, const TArgs& Args = {}) = 0;

  // Reads an object member: EAutomationError when the member is no object.
  std::shared_ptr<IAutomationObject> Object(const QString& Name, const TArgs& Args = {});
};

// The automation object a Variant holds; EAutomationError (naming Member)
// when it holds none.
std::shared_ptr<IAutomationObject> vlxAutomationObjectOf(const Variant& Value, const QString& Member);

// An argument left out of a call (the "parameter not found" error value).
Variant vlxAutomationOmitted();

// Creates the automation object of a program identifier.
using TAutomationFactory = std::function<std::shared_ptr<IAutomationObject>(const QString& ProgId)>;

// Raises EAutomationError: "No automation server is available on this
// system: "<ProgId>" cannot be started (<Purpose>)".
std::shared_ptr<IAutomationObject> vlxCreateAutomationObject(const QString& ProgId, const QString& Purpose);

}  // namespace velmora
