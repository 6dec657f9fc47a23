/*
 * Creates automation objects from a process-wide table of factories and calls their members by
 * name. A member access first evaluates its parameters, then asks the object for the member's
 * identifier and invokes it with the arguments reversed. Failures along this path become EOleError
 * with a text built in one place from the result code, the member name and the object's own
 * details.
 */
#include "script/zs_idisp.h"

#include <map>
#include <vector>

#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// For a property put the assigned value counts too, which leaves room for 63 parameters.
constexpr int MaxOleArgs = 64;

std::map<QString, TzsOleFactory>& OleClasses()
{
  static std::map<QString, TzsOleFactory> classes;  // process-wide registry of program identifiers
  return classes;
}

// The code is cast to unsigned so that a negative result prints as its eight hex digits. Details
// the object left empty add no line to the text.
QString ErrorText(TzsResult Code, const QString& Member, const TzsExcepInfo& Info)
{
  QString text =
      QStringLiteral("OLE error %1: %2: %3").arg(IntToHex(quint32(Code), 8), Member, zsResultMessage(Code));
  if (!Info.Source.isEmpty()) text += QStringLiteral("\r\nSource        ::  ") + Info.Source;
  if (!Info.Description.isEmpty()) text += QStringLiteral("\r\nDescription ::  ") + Info.Description;
  if (!Info.HelpFile.isEmpty()) text += QStringLiteral("\r\nHelp File     ::  ") + Info.HelpFile;
  return text;
}

}  // namespace

QString zsResultMessage(TzsResult Code)
{
  switch (Code) {
    case DISP_E_MEMBERNOTFOUND:
      return QStringLiteral("Member not found.");
    case DISP_E_TYPEMISMATCH:
      return QStringLiteral("Type mismatch.");
    case DISP_E_UNKNOWNNAME:
      return QStringLiteral("Unknown name.");
    case DISP_E_EXCEPTION:
      return QStringLiteral("Exception occurred.");
    case DISP_E_BADPARAMCOUNT:
      return QStringLiteral("Invalid number of parameters.");
    case CO_E_CLASSSTRING:
      return QStringLiteral("Invalid class string");
    case E_FAIL_RESULT:
      return QStringLiteral("Unspecified error");
    default:
      return QStringLiteral("Error %1").arg(IntToHex(quint32(Code), 8));
  }
}

void zsRegisterOleClass(const QString& ProgId, TzsOleFactory Factory)
{
  // Registering an identifier again replaces its factory. The three functions share NameKey, so
  // lookups and removals must keep using it too.
  OleClasses()[NameKey(ProgId)] = std::move(Factory);
}

void zsUnregisterOleClass(const QString& ProgId)
{
  OleClasses().erase(NameKey(ProgId));
}

Variant CreateOleObject(const QString& ProgId)
{
  auto found = OleClasses().find(NameKey(ProgId));
  std::shared_ptr<TzsDispatch> object;
  // A factory that returns null ends in the same error as an unknown identifier.
  if (found != OleClasses().end()) object = found->second();
  if (!object) throw EOleError(ErrorText(CO_E_CLASSSTRING, ProgId, {}));
  return Variant::FromInterface(std::move(object), true);
}

TzsOLEHelper::TzsOLEHelper(const QString& AName) : TzsCustomHelper(AName, fvtVariant, QString()) {}

Variant TzsOLEHelper::DispatchInvoke(std::span<const Variant> Args, int Kind, bool Put)
{
  auto dispatch = std::dynamic_pointer_cast<TzsDispatch>(FParentValue.AsInterface());
  if (!dispatch) throw EOleError(ErrorText(DISP_E_TYPEMISMATCH, FName, {}));
  // An unknown name is not stopped here; its identifier goes on to Invoke, whose result code
  // decides.
  const int id = dispatch->GetIDOfName(FName);
  if (Args.size() > size_t(MaxOleArgs)) throw EOleError(ErrorText(DISP_E_BADPARAMCOUNT, FName, {}));
  // Automation takes arguments last first: parameters a, b with assigned value v arrive as a, b, v
  // and leave as v, b, a, which puts v at Args[0].
  std::vector<Variant> reversed(Args.rbegin(), Args.rend());
  Variant result;
  const bool wantResult = !Put && FNeedResult;
  int flags = Kind;
  // A read cannot tell a method from a property, so both flags are set (1 | 2 = 3). Without a
  // wanted result the flag stays 1, and for a put it stays 4.
  if (wantResult) flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  TzsExcepInfo info;
  const TzsResult code = dispatch->Invoke(id, flags, reversed, Put, wantResult ? &result : nullptr, info);
  // Only negative codes are failures; zero and positive codes return normally.
  if (code < 0) throw EOleError(ErrorText(code, FName, info));
  return result;
}

Variant TzsOLEHelper::Value()
{
  std::vector<Variant> args;
  args.reserve(size_t(ParamCount()));
  for (int i = 0; i < ParamCount(); ++i)
    args.push_back(Params(i)->Value());
  return DispatchInvoke(args, DISPATCH_METHOD, false);
}

void TzsOLEHelper::SetValue(const Variant& AValue)
{
  std::vector<Variant> args;
  args.reserve(size_t(ParamCount()) + 1);
  for (int i = 0; i < ParamCount(); ++i)
    args.push_back(Params(i)->Value());
  // The value must come last here, because the reversal in DispatchInvoke then makes it the first
  // argument.
  args.push_back(AValue);
  DispatchInvoke(args, DISPATCH_PROPERTYPUT, true);
}

}  // namespace velmora
