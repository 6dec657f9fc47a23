/*
 * Describes published properties at run time and reads and writes them by name, as ordinals, text
 * or Variants. A class's property list is built on first use from its parent's list plus its own
 * declarations, and the result is kept. Callers look up a property, or resolve a dotted path to an
 * object and a property, then go through typed routines that check instance, kind and writability
 * before calling the property's accessor. The Variant and text routines convert first and then use
 * those same checks or accessors, and the integer, set and enumeration parsers are shared between
 * them. Errors are raised as exceptions, mostly EPropertyError, with EConvertError for malformed
 * numbers.
 */
#include "platform/base/TypInfo.h"

#include <limits>
#include <optional>

#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"

namespace velmora {

// --- type information -----------------------------------------------------

namespace typinfo_detail {

// Splits at commas, trims each part and drops the blank ones, so "a, b,,c" gives three names and a
// blank text gives an empty list.
QStringList SplitNames(const QString& names)
{
  QStringList result;
  for (const QString& part : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (!name.isEmpty()) result.append(name);
  }
  return result;
}

}  // namespace typinfo_detail

TTypeInfo::TTypeInfo(TTypeKind kind, const QString& name) : FKind(kind), FName(name) {}

// A derived type is a new name for the base's kind. It shares the base's name index by pointer
// instead of rebuilding it, which is what lets IsBoolean recognise a renamed Boolean. The base
// must not be null.
TTypeInfo::TTypeInfo(const TTypeInfo* base, const QString& name)
    : FKind(base->FKind),
      FName(name),
      FEnumNames(base->FEnumNames),
      FEnumIndex(base->FEnumIndex),
      FCompType(base->FCompType),
      FClassType(base->FClassType)
{
}

// A name's position in the list is its ordinal, so reordering the names changes the numeric values
// they stand for.
std::unique_ptr<TTypeInfo> TTypeInfo::Enumeration(const QString& name, const QStringList& names)
{
  auto info = std::make_unique<TTypeInfo>(tkEnumeration, name);
  info->FEnumNames = names;
  auto index = std::make_shared<TNameMap<int>>();
  for (int i = 0; i < names.size(); ++i) {
    // With a repeated name the first position wins, so looking the name up gives the lowest
    // ordinal that carries it.
    if (!index->Contains(names[i])) index->Insert(names[i], i);
  }
  info->FEnumIndex = std::move(index);
  return info;
}

std::unique_ptr<TTypeInfo> TTypeInfo::Set(const QString& name, const TTypeInfo* element)
{
  // Set values are kept as a 32-bit mask with one bit per element ordinal, so an element type with
  // more than 32 names cannot be represented.
  if (element->Kind() != tkEnumeration || element->EnumNames().size() > 32) {
    throw EPropertyError(QStringLiteral("Invalid set element type: %1").arg(element->Name()));
  }
  auto info = std::make_unique<TTypeInfo>(tkSet, name);
  // The element type is stored as a plain pointer and is not owned, so it must outlive the set
  // type.
  info->FCompType = element;
  return info;
}

std::unique_ptr<TTypeInfo> TTypeInfo::Class(TClass AClass)
{
  auto info = std::make_unique<TTypeInfo>(tkClass, AClass->ClassName());
  info->FClassType = AClass;
  return info;
}

// Tells which kinds travel through GetOrd and SetOrd as a 64-bit integer. Sets count as ordinals
// because their value is a bit mask. SetDefault relies on this answer.
bool TTypeInfo::IsOrdinal() const
{
  switch (FKind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
      return true;
    default:
      return false;
  }
}

// Matches by name, or by sharing the name index of the built-in Boolean, which a type derived from
// it copies in its constructor. An unrelated enumeration with the names False and True has its own
// index and does not match through it.
bool TTypeInfo::IsBoolean() const
{
  return FKind == tkEnumeration && (SameName(FName, u"Boolean") || SameName(FName, u"bool") ||
                                    FEnumIndex == TypeInfo_Boolean()->FEnumIndex);
}

// Event handlers of this sort are string properties recognised purely by type name. For
// "TVlxClickEvent" the lower-case text has 14 characters and "event" is found at 9; 9 + 5 = 14, so
// the name ends there and matches.
bool TTypeInfo::IsScriptEvent() const
{
  if (!IsString()) return false;
  const QString lower = FName.toLower();
  if (!lower.startsWith(QLatin1String("tvlx"))) return false;
  const qsizetype at = lower.indexOf(QLatin1String("event"));
  return at >= 0 && at + 5 == lower.size();
}

// An ordinal outside the list gives an empty string, not an error, so callers that need a valid
// name must check for that.
QString GetEnumName(const TTypeInfo* TypeInfo, int Value)
{
  if (Value < 0 || Value >= TypeInfo->FEnumNames.size()) return QString();
  return TypeInfo->FEnumNames[Value];
}

// Returns -1 for an unknown name, and also for a type that has no name index at all. Blanks around
// the name are ignored.
int GetEnumValue(const TTypeInfo* TypeInfo, QStringView Name)
{
  if (!TypeInfo->FEnumIndex) return -1;
  return TypeInfo->FEnumIndex->Value(Name.trimmed(), -1);
}

// Walks the bits from the lowest up, so names come out in ordinal order whatever order they were
// set in. With names A, B, C the value 5 (bits 0 and 2) gives "A,C", or "[A,C]" with brackets.
// Bits beyond the last name are ignored.
QString SetToString(const TTypeInfo* SetType, quint32 Value, bool Brackets)
{
  const QStringList& names = SetType->CompType()->EnumNames();
  QString result;
  for (int i = 0; i < names.size(); ++i) {
    if (!(Value & (1u << i))) continue;
    if (!result.isEmpty()) result += QLatin1Char(',');
    result += names[i];
  }
  return Brackets ? QLatin1Char('[') + result + QLatin1Char(']') : result;
}

// The inverse of SetToString. Each bracket is optional, blank parts are skipped and repeated names
// are harmless because bits are combined with OR, so "[A, C, A]" gives 5 for the names A, B, C.
// Both "" and "[]" give the empty set.
quint32 StringToSet(const TTypeInfo* SetType, QStringView Value)
{
  QStringView text = Value.trimmed();
  if (text.startsWith(u'[')) text = text.mid(1);
  if (text.endsWith(u']')) text.chop(1);
  quint32 result = 0;
  for (QStringView part : text.split(u',')) {
    const QStringView name = part.trimmed();
    if (name.isEmpty()) continue;
    const int value = GetEnumValue(SetType->CompType(), name);
    // One unknown name rejects the whole text; a partial mask is never returned.
    if (value < 0) throw EPropertyError(QStringLiteral("Invalid property element: %1").arg(name));
    result |= 1u << value;
  }
  return result;
}

namespace {

// Returns a new object that the caller must own; the macro below hands it straight to a
// unique_ptr.
const TTypeInfo* MakeStatic(TTypeKind kind, const char* name)
{
  return new TTypeInfo(kind, QString::fromLatin1(name));
}

}  // namespace

const TTypeInfo* TypeInfo_Boolean()
{
  // A function-local static is built once, on first use, even with several threads, so there is
  // one Boolean type per process and its address and name index can be compared.
  static const std::unique_ptr<TTypeInfo> info =
      TTypeInfo::Enumeration(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
  return info.get();
}

// Defines a function returning the single instance of a basic type. Building it on first call
// avoids depending on the order in which static objects of different source files are initialised.
#define VELMORA_BASIC_TYPE(Function, Kind, Name)                                \
  const TTypeInfo* Function()                                                   \
  {                                                                             \
    static const std::unique_ptr<const TTypeInfo> info(MakeStatic(Kind, Name)); \
    return info.get();                                                          \
  }

VELMORA_BASIC_TYPE(TypeInfo_Integer, tkInteger, "Integer")
VELMORA_BASIC_TYPE(TypeInfo_Int64, tkInt64, "Int64")
VELMORA_BASIC_TYPE(TypeInfo_Extended, tkFloat, "Extended")
VELMORA_BASIC_TYPE(TypeInfo_String, tkUString, "String")
VELMORA_BASIC_TYPE(TypeInfo_Char, tkWChar, "Char")
VELMORA_BASIC_TYPE(TypeInfo_Variant, tkVariant, "Variant")
VELMORA_BASIC_TYPE(TypeInfo_TMethod, tkMethod, "TMethod")
#undef VELMORA_BASIC_TYPE

const TTypeInfo* TypeInfo_TDateTime()
{
  // Derived from Extended, so its kind stays tkFloat and the float accessors apply. IsDateType
  // tells it from a plain real by comparing the address of this one instance.
  static const TTypeInfo info(TypeInfo_Extended(), QStringLiteral("TDateTime"));
  return &info;
}

const TTypeInfo* TypeInfo_TNotifyEvent()
{
  static const TTypeInfo info(TypeInfo_TMethod(), QStringLiteral("TNotifyEvent"));
  return &info;
}

// --- property tables --------------------------------------------------------

namespace {

// Marked noreturn so that value-returning functions may end in a call to it without a return
// statement.
[[noreturn]] void InvalidPropertyType(const QString& typeName)
{
  throw EPropertyError(QStringLiteral("Invalid property type: %1").arg(typeName));
}

[[noreturn]] void InvalidPropertyValue()
{
  throw EPropertyError(QStringLiteral("Invalid property value"));
}

}  // namespace

TPropAccess::~TPropAccess() = default;

namespace typinfo_detail {
void ReadOnlyProperty()
{
  throw EPropertyError(QStringLiteral("Property is read-only"));
}
}  // namespace typinfo_detail

// The base versions are reached only for a kind the property does not have;
// the public routines check the kind first.
qint64 TPropAccess::GetOrd(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("ordinal"));
}
void TPropAccess::SetOrd(TObject*, qint64) const
{
  InvalidPropertyType(QStringLiteral("ordinal"));
}
double TPropAccess::GetFloat(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("float"));
}
void TPropAccess::SetFloat(TObject*, double) const
{
  InvalidPropertyType(QStringLiteral("float"));
}
QString TPropAccess::GetStr(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("string"));
}
void TPropAccess::SetStr(TObject*, const QString&) const
{
  InvalidPropertyType(QStringLiteral("string"));
}
Variant TPropAccess::GetVariant(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("Variant"));
}
void TPropAccess::SetVariant(TObject*, const Variant&) const
{
  InvalidPropertyType(QStringLiteral("Variant"));
}
TObject* TPropAccess::GetObject(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("class"));
}
void TPropAccess::SetObject(TObject*, TObject*) const
{
  InvalidPropertyType(QStringLiteral("class"));
}
TMethod TPropAccess::GetMethod(const TObject*) const
{
  InvalidPropertyType(QStringLiteral("method"));
}
void TPropAccess::SetMethod(TObject*, const TMethod&) const
{
  InvalidPropertyType(QStringLiteral("method"));
}

TPropInfo::TPropInfo(const QString& name, const TTypeInfo* type, TClass owner,
                     std::shared_ptr<const TPropAccess> access)
    : FName(name), FType(type), FOwner(owner), FAccess(std::move(access))
{
}

// A predicate takes precedence over the constant, which is why Stored(bool) has to clear it.
bool TPropInfo::IsStored(const TObject* Instance) const
{
  return FStoredFunc ? FStoredFunc(Instance) : FStoredConst;
}

// Decided by the declared class of the property, not by the object it holds at the moment, so the
// answer is the same when the value is null.
bool TPropInfo::IsComponentRef() const
{
  return Kind() == tkClass && FType->ClassType()->InheritsFrom(TComponent::StaticClass());
}

bool TPropInfo::IsStringList() const
{
  return Kind() == tkClass && FType->ClassType()->InheritsFrom(TStrings::StaticClass());
}

// Replaces the declared type by a more specific one, such as TDateTime for a plain real. The kind
// must stay the same because the accessor was already chosen for it and the typed routines pick
// their access method by kind.
TPropBuilder& TPropBuilder::Type(const TTypeInfo* TypeInfo)
{
  if (TypeInfo->Kind() != FProp.FType->Kind()) {
    throw EPropertyError(QStringLiteral("Type %1 does not fit property %2 of type %3")
                             .arg(TypeInfo->Name(), FProp.FName, FProp.FType->Name()));
  }
  FProp.FType = TypeInfo;
  return *this;
}

// The default is kept as an ordinal and compared with GetOrd in IsDefaultPropValue, so kinds
// without an ordinal value are refused.
TPropBuilder& TPropBuilder::SetDefault(qint64 Value)
{
  if (!FProp.FType->IsOrdinal()) {
    throw EPropertyError(
        QStringLiteral("Property %1 of type %2 cannot have a default").arg(FProp.FName, FProp.FType->Name()));
  }
  FProp.FHasDefault = true;
  FProp.FDefault = Value;
  return *this;
}

// Cancels an earlier default. IsDefaultPropValue then answers false for an ordinal property
// whatever its value is.
TPropBuilder& TPropBuilder::NoDefault()
{
  FProp.FHasDefault = false;
  FProp.FDefault = 0;
  return *this;
}

TPropBuilder& TPropBuilder::Stored(bool Value)
{
  FProp.FStoredConst = Value;
  FProp.FStoredFunc = nullptr;
  return *this;
}

TPropBuilder& TPropBuilder::SetStored(std::function<bool(const TObject*)> Predicate)
{
  FProp.FStoredFunc = std::move(Predicate);
  return *this;
}

// Adds a property to the list being built, or replaces the inherited one of the same name, and
// returns a builder for refining the new entry.
TPropBuilder TPublisher::Add(const QString& name, const TTypeInfo* type,
                             std::unique_ptr<const TPropAccess> access)
{
  auto prop =
      std::make_shared<TPropInfo>(name, type, FOwner, std::shared_ptr<const TPropAccess>(std::move(access)));
  const int existing = FList.FIndex.Value(name, -1);
  // Only spelling and index come from the inherited entry; type, owner and access are the new
  // ones, and a default or stored setting is not copied. The slot gets a new object instead of a
  // change to the old one, because the parent's list shares the old one.
  if (existing >= 0) {
    // Republished: keeps the base class's place under the base's spelling.
    prop->FName = FList.FItems[size_t(existing)]->FName;
    prop->FIndex = existing;
    FList.FItems[size_t(existing)] = prop;
  } else {
    prop->FIndex = FList.Count();
    FList.FItems.push_back(prop);
    FList.FIndex.Insert(name, prop->FIndex);
  }
  return TPropBuilder(*prop);
}

// The list is built at most once, even when several threads ask at the same time. If building
// throws, the call does not count as done and the next caller tries again.
const TPropList& TClassInfo::PropList() const
{
  std::call_once(FPropListBuilt, [this] { BuildPropList(); });
  return *FPropList;
}

// Asking the parent for its list builds the whole ancestor chain first, each class under its own
// once flag. Inherited properties keep the indexes they have in the parent, and new ones follow
// them.
void TClassInfo::BuildPropList() const
{
  auto list = std::make_unique<TPropList>();
  if (FParent) *list = FParent->PropList();
  // A class with the same declare function as its parent adds nothing of its own. Running it again
  // would republish the parent's properties with this class as owner, and CheckInstance would then
  // refuse instances of the parent for them.
  if (!FParent || FDeclare != FParent->FDeclare) {
    TPublisher publisher(this, *list);
    FDeclare(publisher);
  }
  // Stored only when complete, so an exception in a declare function leaves no half-built list
  // behind.
  FPropList = std::move(list);
}

// --- lookup -------------------------------------------------------------------

const TPropList& GetPropList(TClass AClass)
{
  return AClass->PropList();
}

const TPropList& GetPropList(const TObject* Instance)
{
  return Instance->ClassType()->PropList();
}

const TPropInfo* GetPropInfo(TClass AClass, QStringView PropName)
{
  return AClass->PropList().Find(PropName);
}

const TPropInfo* GetPropInfo(const TObject* Instance, QStringView PropName)
{
  return Instance->ClassType()->PropList().Find(PropName);
}

bool IsPublishedProp(const TObject* Instance, QStringView PropName)
{
  return GetPropInfo(Instance, PropName) != nullptr;
}

// Follows a path such as "Font.Color": looks up "Font" on the instance, reads the object it holds,
// then looks up "Color" on that object's actual class. The result is empty when the instance is
// null, a name is unknown, a step before the last is not a class property or an object on the way
// is null.
TPropTarget ResolvePropPath(TObject* Instance, QStringView Path)
{
  TObject* current = Instance;
  while (current) {
    const qsizetype dot = Path.indexOf(u'.');
    const TPropInfo* prop = GetPropInfo(current, dot < 0 ? Path : Path.left(dot));
    if (!prop) break;
    if (dot < 0) return {current, prop};
    if (prop->Kind() != tkClass) break;
    current = prop->Access().GetObject(current);
    Path = Path.mid(dot + 1);
  }
  return {};
}

// Does the same but raises for an empty result, so the path routines below can use the target
// without checking it.
TPropTarget FindPropPath(TObject* Instance, QStringView Path)
{
  const TPropTarget target = ResolvePropPath(Instance, Path);
  if (!target) throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(Path));
  return target;
}

// --- typed access -------------------------------------------------------------

namespace {

// Guards against using a property of one class on an unrelated object. The instance must descend
// from the class that declared or last republished the property; null is refused and reported as
// "nil".
void CheckInstance(const TObject* Instance, const TPropInfo* Prop)
{
  if (!Instance || !Instance->InheritsFrom(Prop->OwnerClass())) {
    throw EPropertyError(QStringLiteral("Property %1 does not belong to %2")
                             .arg(Prop->Name(), Instance ? Instance->ClassName() : QStringLiteral("nil")));
  }
}

void CheckRead(const TObject* Instance, const TPropInfo* Prop, std::initializer_list<TTypeKind> kinds)
{
  CheckInstance(Instance, Prop);
  for (TTypeKind kind : kinds) {
    if (Prop->Kind() == kind) return;
  }
  InvalidPropertyType(Prop->TypeName());
}

// The instance and kind checks come first, so a wrong object or kind is reported before a
// read-only property is.
void CheckWrite(const TObject* Instance, const TPropInfo* Prop, std::initializer_list<TTypeKind> kinds)
{
  CheckRead(Instance, Prop, kinds);
  if (!Prop->IsWritable()) throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(Prop->Name()));
}

// Kept as named objects because an initializer_list does not own its elements; at namespace scope
// the array behind it lives as long as the program.
const std::initializer_list<TTypeKind> kOrdinalKinds = {tkInteger,     tkChar, tkWChar,
                                                        tkEnumeration, tkSet,  tkInt64};
const std::initializer_list<TTypeKind> kStringKinds = {tkString, tkLString, tkWString, tkUString};

// An ordinal value checked against the property's type.
void CheckOrdinalRange(const TPropInfo* Prop, qint64 Value)
{
  const TTypeInfo* type = Prop->PropType();
  bool ok = true;
  switch (type->Kind()) {
    case tkInteger:
      // The value arrives as 64 bits, so it must be tested against the 32-bit range before an
      // accessor can narrow it.
      ok = Value >= std::numeric_limits<qint32>::min() && Value <= std::numeric_limits<qint32>::max();
      break;
    case tkChar:
    case tkWChar:
      ok = Value >= 0 && Value <= 0xFFFF;
      break;
    case tkEnumeration:
      ok = Value >= type->MinValue() && Value <= type->MaxValue();
      break;
    case tkSet:
      // No bit may be set beyond the last element. With three names 7 >> 3 is 0 and passes, while
      // 8 >> 3 is 1 and fails. The shift is done in 64 bits because the count may be 32, which
      // would be undefined for a 32-bit operand.
      ok = Value >= 0 && (quint64(Value) >> type->CompType()->EnumNames().size()) == 0;
      break;
    default:
      break;
  }
  if (!ok) InvalidPropertyValue();
}

}  // namespace

qint64 GetOrdProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, kOrdinalKinds);
  return Prop->Access().GetOrd(Instance);
}

// Both checks run before the setter, so a refused value leaves the object untouched.
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, qint64 Value)
{
  CheckWrite(Instance, Prop, kOrdinalKinds);
  CheckOrdinalRange(Prop, Value);
  Prop->Access().SetOrd(Instance, Value);
}

QString GetEnumProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, {tkEnumeration});
  return GetEnumName(Prop->PropType(), int(Prop->Access().GetOrd(Instance)));
}

void SetEnumProp(TObject* Instance, const TPropInfo* Prop, const QString& Value)
{
  CheckWrite(Instance, Prop, {tkEnumeration});
  const int ordinal = GetEnumValue(Prop->PropType(), Value);
  // Accepts names only. Numbers written as text are handled by SetPropText and SetPropValue
  // through ParseOrdinalText.
  if (ordinal < 0) InvalidPropertyValue();
  Prop->Access().SetOrd(Instance, ordinal);
}

QString GetSetProp(const TObject* Instance, const TPropInfo* Prop, bool Brackets)
{
  CheckRead(Instance, Prop, {tkSet});
  return SetToString(Prop->PropType(), quint32(Prop->Access().GetOrd(Instance)), Brackets);
}

void SetSetProp(TObject* Instance, const TPropInfo* Prop, const QString& Value)
{
  CheckWrite(Instance, Prop, {tkSet});
  Prop->Access().SetOrd(Instance, StringToSet(Prop->PropType(), Value));
}

// Goes through GetOrdProp, so it accepts the other ordinal kinds as well as tkInt64.
qint64 GetInt64Prop(const TObject* Instance, const TPropInfo* Prop)
{
  return GetOrdProp(Instance, Prop);
}

void SetInt64Prop(TObject* Instance, const TPropInfo* Prop, qint64 Value)
{
  SetOrdProp(Instance, Prop, Value);
}

double GetFloatProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, {tkFloat});
  return Prop->Access().GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, const TPropInfo* Prop, double Value)
{
  CheckWrite(Instance, Prop, {tkFloat});
  Prop->Access().SetFloat(Instance, Value);
}

QString GetStrProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, kStringKinds);
  return Prop->Access().GetStr(Instance);
}

void SetStrProp(TObject* Instance, const TPropInfo* Prop, const QString& Value)
{
  CheckWrite(Instance, Prop, kStringKinds);
  Prop->Access().SetStr(Instance, Value);
}

Variant GetVariantProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, {tkVariant});
  return Prop->Access().GetVariant(Instance);
}

void SetVariantProp(TObject* Instance, const TPropInfo* Prop, const Variant& Value)
{
  CheckWrite(Instance, Prop, {tkVariant});
  Prop->Access().SetVariant(Instance, Value);
}

TObject* GetObjectProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, {tkClass});
  return Prop->Access().GetObject(Instance);
}

void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value)
{
  CheckWrite(Instance, Prop, {tkClass});
  // Null clears the reference and is accepted for any class property; another object must be of
  // the declared class or a descendant.
  if (Value && !Value->InheritsFrom(Prop->PropType()->ClassType())) InvalidPropertyValue();
  Prop->Access().SetObject(Instance, Value);
}

TMethod GetMethodProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckRead(Instance, Prop, {tkMethod});
  return Prop->Access().GetMethod(Instance);
}

void SetMethodProp(TObject* Instance, const TPropInfo* Prop, const TMethod& Value)
{
  CheckWrite(Instance, Prop, {tkMethod});
  Prop->Access().SetMethod(Instance, Value);
}

bool IsStoredProp(const TObject* Instance, const TPropInfo* Prop)
{
  CheckInstance(Instance, Prop);
  return Prop->IsStored(Instance);
}

// Compares the current value with what counts as unset for its kind: the declared default for
// ordinals, empty for strings and string lists, null for component references and no handler for
// methods. It does not look at the stored setting, which IsStoredProp reports separately.
bool IsDefaultPropValue(const TObject* Instance, const TPropInfo* Prop)
{
  CheckInstance(Instance, Prop);
  const TPropAccess& access = Prop->Access();
  switch (Prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
      // Without a declared default the answer is false, even for a value of 0.
      return Prop->HasDefault() && access.GetOrd(Instance) == Prop->Default();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return access.GetStr(Instance).isEmpty();
    case tkClass:
      if (Prop->IsComponentRef()) return access.GetObject(Instance) == nullptr;
      if (Prop->IsStringList()) {
        const auto* list = static_cast<const TStrings*>(access.GetObject(Instance));
        return !list || list->Count() == 0;
      }
      // Another kind of object has no general test for being unset, so it counts as changed. Reals
      // and Variants do the same through the default branch.
      return false;
    case tkMethod:
      return !access.GetMethod(Instance).Assigned();
    default:
      return false;
  }
}

// --- values as Variants -------------------------------------------------------

namespace {

bool IsDateType(const TTypeInfo* type)
{
  return type == TypeInfo_TDateTime() || type == TypeInfo_TDate() || type == TypeInfo_TTime();
}

// Declared ahead because SetPropValue uses it, while its definition needs the text parsers further
// down.
qint64 ParseOrdinalText(const TPropInfo* Prop, const QString& Text);

}  // namespace

// Gives the natural Variant for each kind: Boolean types as Boolean, other enumerations as their
// ordinal, characters as one-character strings, date types as dates. Method properties have no
// Variant form and raise.
Variant GetPropValue(const TObject* Instance, const TPropInfo* Prop)
{
  CheckInstance(Instance, Prop);
  const TPropAccess& access = Prop->Access();
  const TTypeInfo* type = Prop->PropType();
  switch (Prop->Kind()) {
    case tkInteger:
    case tkSet:
      // A set is returned as its bit mask. With bit 31 set the 32-bit value is negative;
      // VariantToSet converts it back to the same unsigned mask.
      return Variant(qint32(access.GetOrd(Instance)));
    case tkInt64:
      return Variant(qint64(access.GetOrd(Instance)));
    case tkChar:
    case tkWChar:
      return Variant(QString(QChar(char16_t(access.GetOrd(Instance)))));
    case tkEnumeration:
      if (type->IsBoolean()) return Variant(access.GetOrd(Instance) != 0);
      return Variant(qint32(access.GetOrd(Instance)));
    case tkFloat:
      if (IsDateType(type)) return Variant::FromDate(access.GetFloat(Instance));
      return Variant(access.GetFloat(Instance));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return Variant(access.GetStr(Instance));
    case tkVariant:
      return access.GetVariant(Instance);
    case tkClass:
      return Variant(access.GetObject(Instance));
    default:
      InvalidPropertyType(Prop->TypeName());
  }
}

// Converts by the property's kind, not by the Variant's, and leaves range checks to SetOrdProp or
// ParseOrdinalText. The conversion comes before the setter, so a failing one changes nothing.
void SetPropValue(TObject* Instance, const TPropInfo* Prop, const Variant& Value)
{
  const TTypeInfo* type = Prop->PropType();
  switch (Prop->Kind()) {
    case tkInteger:
      SetOrdProp(Instance, Prop, Value.AsInteger());
      break;
    case tkInt64:
      SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    case tkChar:
    case tkWChar:
      if (Value.IsString()) {
        const QString text = Value.AsString();
        // Takes the first UTF-16 unit of the text, or 0 for an empty one. The string "65"
        // therefore stores the character "6" here, whereas SetPropText reads it as code 65.
        SetOrdProp(Instance, Prop, text.isEmpty() ? 0 : text[0].unicode());
      } else {
        SetOrdProp(Instance, Prop, Value.AsInteger());
      }
      break;
    case tkSet:
      if (Value.IsString()) {
        CheckWrite(Instance, Prop, {tkSet});
        // The accessor is called directly because CheckWrite has just run and ParseOrdinalText
        // returns only bits that the set type has.
        Prop->Access().SetOrd(Instance, ParseOrdinalText(Prop, Value.AsString()));
      } else {
        SetOrdProp(Instance, Prop, VariantToSet(type, Value));
      }
      break;
    case tkEnumeration:
      if (Value.IsString()) {
        CheckWrite(Instance, Prop, {tkEnumeration});
        Prop->Access().SetOrd(Instance, ParseOrdinalText(Prop, Value.AsString()));
      } else if (type->IsBoolean()) {
        SetOrdProp(Instance, Prop, Value.AsBoolean() ? 1 : 0);
      } else {
        SetOrdProp(Instance, Prop, Value.AsInt64());
      }
      break;
    case tkFloat:
      SetFloatProp(Instance, Prop, Value.AsDouble());
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Instance, Prop, VarToStr(Value));
      break;
    case tkVariant:
      SetVariantProp(Instance, Prop, Value);
      break;
    case tkClass:
      // Checked here already, so that a read-only property or a foreign instance is reported
      // before the Variant is converted to an object.
      CheckWrite(Instance, Prop, {tkClass});
      SetObjectProp(Instance, Prop, Value.IsNull() || Value.IsEmpty() ? nullptr : Value.AsObject());
      break;
    default:
      CheckInstance(Instance, Prop);
      InvalidPropertyType(Prop->TypeName());
  }
}

Variant GetPropValue(TObject* Instance, QStringView PropPath)
{
  const TPropTarget target = FindPropPath(Instance, PropPath);
  return GetPropValue(target.Instance, target.Prop);
}

void SetPropValue(TObject* Instance, QStringView PropPath, const Variant& Value)
{
  const TPropTarget target = FindPropPath(Instance, PropPath);
  SetPropValue(target.Instance, target.Prop, Value);
}

// --- values as text -----------------------------------------------------------

namespace {

// Property texts use "." whatever the process-wide settings say.
const TFormatSettings& DotSettings()
{
  static const TFormatSettings settings = [] {
    TFormatSettings s = TFormatSettings::Defaults();
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u' ';
    return s;
  }();
  return settings;
}

double TextToFloat(const QString& text)
{
  QString normal = text.trimmed();
  // A comma is taken as a decimal mark, never as a thousands separator: "1,5" is 1.5 and "1,234"
  // is 1.234.
  normal.replace(QLatin1Char(','), QLatin1Char('.'));
  Extended value = 0;
  if (!TryStrToFloat(normal, value, DotSettings())) {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  }
  return value;
}

// Decimal, or hexadecimal after "$" or "0x"; nullopt when the text is not a number.
std::optional<qint64> ParseInteger(QStringView text)
{
  text = text.trimmed();
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.startsWith(u'-');
    text = text.mid(1);
  }
  int base = 10;
  if (text.startsWith(u'$')) {
    base = 16;
    text = text.mid(1);
  } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text = text.mid(2);
  }
  if (text.isEmpty()) return std::nullopt;
  // Digits are checked by hand because toULongLong is more lenient, for example about a second
  // sign or another prefix. "--5" and "$0x10" are refused here.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    const bool hex = base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
    if (!digit && !hex) return std::nullopt;
  }
  bool ok = false;
  const quint64 magnitude = text.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  if (negative) {
    // The magnitude may be one larger than the highest positive value, which admits
    // -9223372036854775808. Negating in unsigned arithmetic avoids the signed overflow that this
    // value would otherwise cause.
    if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
    return qint64(0 - magnitude);
  }
  if (base == 16) return qint64(magnitude);  // "$FFFFFFFFFFFFFFFF" is -1, as the platform reads it
  if (magnitude > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return qint64(magnitude);
}

// Parses as 64 bits and then narrows for tkInteger properties only; a tkInt64 property takes the
// full range.
qint64 TextToInteger(const TPropInfo* Prop, const QString& text)
{
  std::optional<qint64> value = ParseInteger(text);
  if (value && Prop->Kind() == tkInteger) {
    // Hexadecimal 32-bit texts wrap as the platform's StrToInt does.
    const QStringView trimmed = QStringView(text).trimmed();
    if ((trimmed.startsWith(u'$') || trimmed.startsWith(u"0x", Qt::CaseInsensitive)) && *value >= 0 &&
        *value <= 0xFFFFFFFFll) {
      // "$FFFFFFFF" is parsed as 4294967295 and becomes -1 here. The same number in decimal skips
      // this step and is refused by the range check below.
      value = qint32(quint32(*value));
    }
    if (*value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max()) {
      value.reset();
    }
  }
  if (!value) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return *value;
}

// Turns text into an ordinal that fits the property's type, or raises, so callers may hand the
// result to the accessor without another range check.
qint64 ParseOrdinalText(const TPropInfo* Prop, const QString& Text)
{
  const TTypeInfo* type = Prop->PropType();
  switch (type->Kind()) {
    case tkChar:
    case tkWChar: {
      const QString trimmed = Text.trimmed();
      if (Text.isEmpty()) return 0;
      // A number is read as a character code, which matches what GetPropText writes: "65" means
      // "A", and even the single digit "7" means code 7. Text starting with "$" is left out, so a
      // lone "$" ends up as the dollar character.
      if (std::optional<qint64> code = ParseInteger(trimmed); code && !trimmed.startsWith(u'$')) {
        CheckOrdinalRange(Prop, *code);
        return *code;
      }
      if (trimmed.startsWith(u'#') && trimmed.size() > 1) {
        // The "#" form takes the same numbers after the sign, including hexadecimal, so "#65" and
        // "#$41" both give 65.
        const std::optional<qint64> code = ParseInteger(QStringView(trimmed).mid(1));
        if (!code) InvalidPropertyValue();
        CheckOrdinalRange(Prop, *code);
        return *code;
      }
      // The untrimmed text is used, so a single blank is accepted as the space character.
      if (Text.size() != 1) InvalidPropertyValue();
      return Text[0].unicode();
    }
    case tkEnumeration: {
      // Names are tried before numbers.
      const int byName = GetEnumValue(type, Text);
      if (byName >= 0) return byName;
      const std::optional<qint64> ordinal = ParseInteger(Text);
      if (!ordinal) InvalidPropertyValue();
      // Any non-zero number means True, so "-1" is stored as 1 instead of failing the range check.
      if (type->IsBoolean()) return *ordinal != 0 ? 1 : 0;
      CheckOrdinalRange(Prop, *ordinal);
      return *ordinal;
    }
    case tkSet: {
      // A number is taken as the bit mask itself; other text is read as element names, and blank
      // text gives the empty set.
      if (const std::optional<qint64> bits = ParseInteger(Text)) {
        CheckOrdinalRange(Prop, *bits);
        return *bits;
      }
      return StringToSet(type, Text);
    }
    default:
      return TextToInteger(Prop, Text);
  }
}

// Searches the owner's components first, that is the siblings of the instance, and then the
// instance's own. An instance that is not a component has nowhere to search and raises the same
// error as an unknown name.
TComponent* FindReferencedComponent(TObject* Instance, const QString& Name)
{
  if (auto* component = dynamic_cast<TComponent*>(Instance)) {
    if (TComponent* owner = component->Owner()) {
      if (TComponent* found = owner->FindComponent(Name)) return found;
    }
    if (TComponent* found = component->FindComponent(Name)) return found;
  }
  throw EPropertyError(QStringLiteral("Component %1 not found").arg(Name));
}

}  // namespace

// Accepts a bit mask, a text with a number or names, or a one-dimensional array of such members
// combined with OR. An array without elements gives the empty set.
quint32 VariantToSet(const TTypeInfo* SetType, const Variant& Value)
{
  const auto bitsOf = [SetType](const Variant& member) {
    if (!member.IsString()) return quint32(member.AsInt64());
    const std::optional<qint64> bits = ParseInteger(member.AsString());
    return bits ? quint32(*bits) : StringToSet(SetType, member.AsString());
  };
  if (!Value.IsArray()) return bitsOf(Value);
  if (Value.DimCount() != 1) throw EPropertyError(QStringLiteral("Invalid property value"));
  quint32 result = 0;
  const int low = Value.LowBound(1), high = Value.HighBound(1);
  for (int i = low; i <= high; ++i) {
    const Variant member = Value.GetElement({i});
    // Null marks a range only between two members; its neighbours are also added as ordinary
    // members by their own turns of the loop.
    if (member.IsNull() && i > low && i < high) {
      // A range: every member from the one before to the one after.
      const quint32 from = bitsOf(Value.GetElement({i - 1})), to = bitsOf(Value.GetElement({i + 1}));
      // Fills the bits between two members. With from = 2 and to = 16, to | (to - 1) is 31, the
      // lowest bit of from less 1 is 1, and 31 without that bit is 30, which is bits 1 to 4. If
      // the ends are reversed, nothing is filled in and only the two members remain.
      if (from && to && from <= to) result |= (to | (to - 1)) & ~((from & (~from + 1)) - 1);
      continue;
    }
    result |= bitsOf(member);
  }
  return result;
}

// Writes forms that SetPropText can read back for most kinds: characters as code numbers,
// enumerations and sets as names, reals with a point, component references by component name.
QString GetPropText(const TObject* Instance, const TPropInfo* Prop)
{
  CheckInstance(Instance, Prop);
  const TPropAccess& access = Prop->Access();
  const TTypeInfo* type = Prop->PropType();
  switch (Prop->Kind()) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
      return QString::number(access.GetOrd(Instance));
    case tkEnumeration:
      return GetEnumName(type, int(access.GetOrd(Instance)));
    case tkSet:
      return SetToString(type, quint32(access.GetOrd(Instance)));
    case tkFloat:
      return FloatToStr(access.GetFloat(Instance), DotSettings());
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return access.GetStr(Instance);
    case tkVariant:
      return VarToStr(access.GetVariant(Instance));
    case tkClass: {
      const TObject* object = access.GetObject(Instance);
      if (!object) return QString();
      if (Prop->IsComponentRef()) return static_cast<const TComponent*>(object)->Name();
      if (Prop->IsStringList()) return static_cast<const TStrings*>(object)->Text();
      // A display text only, for example "(TFont)"; SetPropText refuses to set such a property.
      return QLatin1Char('(') + object->ClassName() + QLatin1Char(')');
    }
    default:
      InvalidPropertyType(Prop->TypeName());
  }
}

void SetPropText(TObject* Instance, const TPropInfo* Prop, const QString& Text)
{
  switch (Prop->Kind()) {
    case tkInteger:
    case tkInt64:
      SetOrdProp(Instance, Prop, TextToInteger(Prop, Text));
      break;
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      // Passing the property's own kind makes the kind test succeed, so what remains is the check
      // of instance and writability, done before the text is parsed.
      CheckWrite(Instance, Prop, {Prop->Kind()});
      Prop->Access().SetOrd(Instance, ParseOrdinalText(Prop, Text));
      break;
    case tkFloat:
      SetFloatProp(Instance, Prop, TextToFloat(Text));
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Instance, Prop, Text);
      break;
    case tkVariant:
      SetVariantProp(Instance, Prop, Variant(Text));
      break;
    case tkClass:
      if (Prop->IsComponentRef()) {
        CheckWrite(Instance, Prop, {tkClass});
        const QString name = Text.trimmed();
        // Blank text or "nil" clears the reference, so neither is looked up as a component name.
        const bool none = name.isEmpty() || SameName(name, u"nil");
        SetObjectProp(Instance, Prop, none ? nullptr : FindReferencedComponent(Instance, name));
        break;
      }
      // Needs only read access, because the existing list object is filled in place; a string list
      // property without a setter can be set this way too. When the property holds no list,
      // control falls through to the error below.
      if (Prop->IsStringList()) {
        // The list is assigned, not replaced.
        if (auto* list = static_cast<TStrings*>(GetObjectProp(Instance, Prop))) {
          list->SetText(Text);
          break;
        }
      }
      throw EPropertyError(QStringLiteral("Property %1 cannot be set from text").arg(Prop->Name()));
    default:
      CheckInstance(Instance, Prop);
      InvalidPropertyType(Prop->TypeName());
  }
}

QString GetPropText(TObject* Instance, QStringView PropPath)
{
  const TPropTarget target = FindPropPath(Instance, PropPath);
  return GetPropText(target.Instance, target.Prop);
}

void SetPropText(TObject* Instance, QStringView PropPath, const QString& Text)
{
  const TPropTarget target = FindPropPath(Instance, PropPath);
  SetPropText(target.Instance, target.Prop, Text);
}

}  // namespace velmora
