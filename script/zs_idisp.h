// Late-bound access to automation objects. An automation object is any
// TzsDispatch held by a varDispatch Variant: it answers member names with
// dispatch identifiers and invokes members by identifier. TzsOLEHelper is
// the member of a designator that calls such a member by name.
//
// This system has no system-wide automation server registry: CreateOleObject
// creates only objects whose program identifiers the host or the library
// registered with zsRegisterOleClass, and fails for every other name with
// the "Invalid class string" automation error.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <span>

#include "platform/base/Exceptions.h"
#include "platform/base/Variant.h"
#include "script/zs_designators.h"

namespace velmora {

// Result codes of automation calls (negative values are failures).
using TzsResult = qint32;
inline constexpr TzsResult S_OK_RESULT = 0;
inline constexpr TzsResult DISP_E_MEMBERNOTFOUND = qint32(0x80020003u);
inline constexpr TzsResult DISP_E_TYPEMISMATCH = qint32(0x80020005u);
inline constexpr TzsResult DISP_E_UNKNOWNNAME = qint32(0x80020006u);
inline constexpr TzsResult DISP_E_EXCEPTION = qint32(0x80020009u);
inline constexpr TzsResult DISP_E_BADPARAMCOUNT = qint32(0x8002000Eu);
inline constexpr TzsResult CO_E_CLASSSTRING = qint32(0x800401F3u);
inline constexpr TzsResult E_FAIL_RESULT = qint32(0x80004005u);

// Invoke kinds (may be combined) and the named argument of a property put.
inline constexpr int DISPATCH_METHOD = 1;
inline constexpr int DISPATCH_PROPERTYGET = 2;
inline constexpr int DISPATCH_PROPERTYPUT = 4;
inline constexpr int DISPID_PROPERTYPUT = -3;
inline constexpr int DISPID_UNKNOWN = -1;

// What a failing member reports about the failure.
struct TzsExcepInfo {
  QString Source;
  QString Description;
  QString HelpFile;
};

// An automation object.
class TzsDispatch : public VariantInterface {
 public:
  // The dispatch identifier of a member name, DISPID_UNKNOWN when unknown.
  virtual int GetIDOfName(const QString& Name) = 0;
  // Invokes a member. `Args` holds the arguments last first (as automation
  // passes them); for a property put the assigned value is Args[0] and
  // `NamedPut` is set. `Result` is nullptr when no result is wanted.
  virtual TzsResult Invoke(int DispId, int Flags, std::span<const Variant> Args, bool NamedPut,
                           Variant* Result, TzsExcepInfo& ExcepInfo) = 0;
};

// The system's text of a result code ("Unknown name." ...).
QString zsResultMessage(TzsResult Code);

// The program identifiers that CreateOleObject can create.
using TzsOleFactory = std::function<std::shared_ptr<TzsDispatch>()>;
void zsRegisterOleClass(const QString& ProgId, TzsOleFactory Factory);
void zsUnregisterOleClass(const QString& ProgId);
// A new automation object as a varDispatch Variant; EOleError "OLE error
// 800401F3: <ProgId>: Invalid class string" for an unknown identifier.
Variant CreateOleObject(const QString& ProgId);

// The error of a failed automation call.
VELMORA_DECLARE_EXCEPTION(EOleError, Exception)

// One member access on an automation object; its parameters are the
// arguments of the access, created by the program builder.
class TzsOLEHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsOLEHelper, TzsCustomHelper)

 public:
  explicit TzsOLEHelper(const QString& AName);
  // Calls the member (a method, or a property get when a result is wanted).
  Variant Value() override;
  // A property put with the parameters followed by the value.
  void SetValue(const Variant& AValue) override;

 private:
  Variant DispatchInvoke(std::span<const Variant> Args, int Kind, bool Put);
};

}  // namespace velmora
