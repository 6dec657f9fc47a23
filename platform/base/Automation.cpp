/*
 * Unwraps automation objects from Variant values and gives the fixed answers of a system without
 * automation servers. Object reads a member through the virtual Get and leaves the type check to
 * vlxAutomationObjectOf.
 */
#include "platform/base/Automation.h"

namespace velmora {

namespace {

// The automation error code of an argument left out.
constexpr qint32 ParamNotFound = qint32(0x80020004u);

}  // namespace

std::shared_ptr<IAutomationObject> IAutomationObject::Object(const QString& Name, const TArgs& Args)
{
  return vlxAutomationObjectOf(Get(Name, Args), Name);
}

std::shared_ptr<IAutomationObject> vlxAutomationObjectOf(const Variant& Value, const QString& Member)
{
  // Stays null for another Variant type and for an interface that is no IAutomationObject, so both
  // end in the same exception.
  std::shared_ptr<IAutomationObject> object;
  if (Value.VarType() == varDispatch)
    object = std::dynamic_pointer_cast<IAutomationObject>(Value.AsInterface());
  if (!object) throw EAutomationError(QStringLiteral("Automation member %1 gave no object").arg(Member));
  return object;
}

Variant vlxAutomationOmitted()
{
  return Variant::FromError(ParamNotFound);
}

std::shared_ptr<IAutomationObject> vlxCreateAutomationObject(const QString& ProgId, const QString& Purpose)
{
  throw EAutomationError(
      QStringLiteral("No automation server is available on this system: \"%1\" cannot be started (%2)")
          .arg(ProgId, Purpose));
}

}  // namespace velmora
