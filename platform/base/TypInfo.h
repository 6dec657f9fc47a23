// Run-time type information: the published-property registry.
//
// Every class has one ordered table of published properties: the base
// class's entries first, then the class's own in declaration order (a
// property that a subclass publishes again keeps the place it has in the base
// class). The template serializer, the script bindings, the object inspector
// and the adapter all read and write properties through this one table.
//
// Declaring the published properties of a class
// ---------------------------------------------
// Properties are Name()/SetName(value) pairs; the getter must be const. The
// class declares them in a static DeclareProperties, in declaration order:
//
//   VELMORA_ENUM(TvlxFrameStyle, fsSolid, fsDash, fsDot, fsDashDot)
//   VELMORA_ENUM(TvlxFrameType, ftLeft, ftRight, ftTop, ftBottom)
//   VELMORA_SET(TvlxFrameTypes, TvlxFrameType)
//
//   class TvlxFrame : public TPersistent {
//     VELMORA_CLASS(TvlxFrame, TPersistent)
//
//    public:
//     static void DeclareProperties(TPublisher& P)
//     {
//       VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clBlack);
//       VELMORA_PROP(DropShadow).Default(false);
//       VELMORA_PROP(ShadowWidth).Stored(&TvlxFrame::IsShadowWidthStored);
//       VELMORA_PROP(Style).Default(fsSolid);
//       VELMORA_PROP(Typ).Default(TvlxFrameTypes());
//       VELMORA_PROP(LeftLine);
//     }
//     ...
//   };
//
// VELMORA_PROP(X) publishes X() and SetX(); VELMORA_PROP_READONLY(X) only X().
// The property's type comes from the getter's C++ type:
//   bool → Boolean, int → Integer, qint64 → Int64, double → Extended,
//   QString → String, QChar → Char, Variant → Variant, an enumeration or set
//   declared with VELMORA_ENUM / VELMORA_SET → that type, T* of a TObject class
//   → that class, TMethodPtr<...> → a method (code event).
// A named alias of one of those (TColor, TDateTime, TvlxNotifyEvent,
// TNotifyEvent) is declared once with VELMORA_TYPE(TColor, qint32), which
// defines the C++ alias and TypeInfo_TColor(), and named on the property with
// .Type(TypeInfo_TColor()): editors, bindings and the serializer decide by
// the type's name.
// Modifiers:
//   .Default(v)  the declared default of an ordinal property (omitted when equal)
//   .NoDefault() no default (cancels an inherited one when republishing)
//   .Stored(false) / .Stored(&C::IsXStored): the stored rule (always by default)
// The setter of a class-typed property decides between replacing and
// assigning (string lists and sub-objects assign, references replace).
//
// Names are compared case-insensitively (NameKey). Dotted names ("Font.Style",
// "Frame.LeftLine.Color") walk class-typed properties into sub-objects.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/Method.h"
#include "platform/base/Object.h"
#include "platform/base/Variant.h"

namespace velmora {

using Extended = double;
using TDateTime = double;

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString
};

// A map from names to values with case-insensitive (NameKey) hashing.
template <class V>
class TNameMap {
 public:
  // Inserts or replaces.
  void Insert(const QString& name, const V& value) { FMap.insert_or_assign(name, value); }
  void Remove(QStringView name)
  {
    auto it = FMap.find(name);
    if (it != FMap.end()) FMap.erase(it);
  }
  // The value of `name`, or `absent`.
  V Value(QStringView name, const V& absent = V()) const
  {
    auto it = FMap.find(name);
    return it == FMap.end() ? absent : it->second;
  }
  bool Contains(QStringView name) const { return FMap.find(name) != FMap.end(); }
  void Clear() { FMap.clear(); }

 private:
  std::unordered_map<QString, V, TNameHash, TNameEqual> FMap;
};

// The type of a property. Types are shared: every property of one type
// points at the same TTypeInfo, so the inspector can compare types by address.
class TTypeInfo {
 public:
  TTypeInfo(TTypeKind kind, const QString& name);
  // An alias of `base` under another name (TColor of Integer).
  TTypeInfo(const TTypeInfo* base, const QString& name);
  // An enumeration with the given member names (ordinals 0, 1, ...).
  static std::unique_ptr<TTypeInfo> Enumeration(const QString& name, const QStringList& names);
  // A set of the enumeration `element` (at most 32 members).
  static std::unique_ptr<TTypeInfo> Set(const QString& name, const TTypeInfo* element);
  // The type of properties holding instances of `AClass`.
  static std::unique_ptr<TTypeInfo> Class(TClass AClass);
  TTypeInfo(const TTypeInfo&) = delete;
  TTypeInfo& operator=(const TTypeInfo&) = delete;

  TTypeKind Kind() const { return FKind; }
  const QString& Name() const { return FName; }
  bool IsOrdinal() const;
  bool IsString() const
  {
    return FKind == tkString || FKind == tkLString || FKind == tkWString || FKind == tkUString;
  }
  // An enumeration named "Boolean" or "bool" (ignoring case).
  bool IsBoolean() const;
  // A string type named like "Tvlx...Event": a script event (the name of a
  // script procedure that the report runs).
  bool IsScriptEvent() const;

  // Enumerations.
  int MinValue() const { return 0; }
  int MaxValue() const { return int(FEnumNames.size()) - 1; }
  const QStringList& EnumNames() const { return FEnumNames; }
  // Sets: the element enumeration.
  const TTypeInfo* CompType() const { return FCompType; }
  // Classes.
  TClass ClassType() const { return FClassType; }

 private:
  friend QString GetEnumName(const TTypeInfo* TypeInfo, int Value);
  friend int GetEnumValue(const TTypeInfo* TypeInfo, QStringView Name);

  TTypeKind FKind;
  QString FName;
  QStringList FEnumNames;
  std::shared_ptr<const TNameMap<int>> FEnumIndex;
  const TTypeInfo* FCompType = nullptr;
  TClass FClassType = nullptr;
};

// The member name of an enumeration value; empty when out of range.
QString GetEnumName(const TTypeInfo* TypeInfo, int Value);
// The value of a member name (case-insensitive); -1 when unknown.
int GetEnumValue(const TTypeInfo* TypeInfo, QStringView Name);
// A set's text: member names in ordinal order joined by "," in square
// brackets ("[fsBold,fsItalic]"); without brackets when `Brackets` is false.
QString SetToString(const TTypeInfo* SetType, quint32 Value, bool Brackets = true);
// The bits of a set's text: member names separated by "," (brackets and
// blanks optional). Raises EPropertyError "Invalid property element: X".
quint32 StringToSet(const TTypeInfo* SetType, QStringView Value);
// The bits of a set given as a Variant, in every form a host, a template or
// a script gives one: the bits as an integer, the text form, or an array
// of members as a script's set constructor makes it (each member its bit or
// its name; an empty entry between two members makes a range of them).
quint32 VariantToSet(const TTypeInfo* SetType, const Variant& Value);

// A Pascal set of an enumeration with at most 32 members; member k is bit k.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items)
  {
    for (E e : items)
      Include(e);
  }
  static constexpr TSet FromInt(quint32 bits)
  {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr quint32 ToInt() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits >> unsigned(e)) & 1u; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr TSet& Include(E e)
  {
    FBits |= 1u << unsigned(e);
    return *this;
  }
  constexpr TSet& Exclude(E e)
  {
    FBits &= ~(1u << unsigned(e));
    return *this;
  }
  constexpr TSet operator+(TSet o) const { return FromInt(FBits | o.FBits); }
  constexpr TSet operator-(TSet o) const { return FromInt(FBits & ~o.FBits); }
  constexpr TSet operator*(TSet o) const { return FromInt(FBits & o.FBits); }
  constexpr TSet& operator+=(TSet o) { return *this = *this + o; }
  constexpr TSet& operator-=(TSet o) { return *this = *this - o; }
  constexpr TSet& operator*=(TSet o) { return *this = *this * o; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  quint32 FBits = 0;
};

namespace typinfo_detail {
template <class T>
struct IsSet : std::false_type {
};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
};
template <class T>
struct IsMethodPtr : std::false_type {
};
template <class S>
struct IsMethodPtr<TMethodPtr<S>> : std::true_type {
};
QStringList SplitNames(const QString& names);
}  // namespace typinfo_detail

const TTypeInfo* TypeInfo_Boolean();
const TTypeInfo* TypeInfo_Integer();
const TTypeInfo* TypeInfo_Int64();
const TTypeInfo* TypeInfo_Extended();
const TTypeInfo* TypeInfo_String();
const TTypeInfo* TypeInfo_Char();
const TTypeInfo* TypeInfo_Variant();
// Method pointers without a named type.
const TTypeInfo* TypeInfo_TMethod();

// The type information of a C++ property type.
template <class T>
const TTypeInfo* TypeInfoOf()
{
  if constexpr (std::is_same_v<T, bool>) {
    return TypeInfo_Boolean();
  } else if constexpr (std::is_same_v<T, qint32>) {
    return TypeInfo_Integer();
  } else if constexpr (std::is_same_v<T, qint64>) {
    return TypeInfo_Int64();
  } else if constexpr (std::is_same_v<T, double>) {
    return TypeInfo_Extended();
  } else if constexpr (std::is_same_v<T, QString>) {
    return TypeInfo_String();
  } else if constexpr (std::is_same_v<T, QChar>) {
    return TypeInfo_Char();
  } else if constexpr (std::is_same_v<T, Variant>) {
    return TypeInfo_Variant();
  } else if constexpr (std::is_enum_v<T> || typinfo_detail::IsSet<T>::value) {
    // Declared with VELMORA_ENUM, VELMORA_ENUM_TYPEINFO or VELMORA_SET.
    return VelmoraTypeInfo(static_cast<T*>(nullptr));
  } else if constexpr (std::is_pointer_v<T>) {
    using C = std::remove_cv_t<std::remove_pointer_t<T>>;
    static_assert(std::is_base_of_v<TObject, C>, "class-typed properties hold TObject descendants");
    return C::StaticClass()->TypeInfo();
  } else if constexpr (typinfo_detail::IsMethodPtr<T>::value) {
    return TypeInfo_TMethod();
  } else {
    static_assert(sizeof(T) == 0, "no published-property type for this C++ type");
  }
}

// Declares an enumeration and its type information in one go; the members
// get the ordinals 0, 1, ...:  VELMORA_ENUM(TvlxFrameStyle, fsSolid, fsDash)
// These macros and VELMORA_SET belong at namespace scope (the type
// information is found by argument-dependent lookup).
#define VELMORA_ENUM(Type, ...) \
  enum Type { __VA_ARGS__ };    \
  VELMORA_ENUM_TYPEINFO(Type, #__VA_ARGS__)

// Type information for an enumeration declared elsewhere; `Names` lists its
// members in ordinal order, separated by commas.
#define VELMORA_ENUM_TYPEINFO(Type, Names)                                                       \
  inline const ::velmora::TTypeInfo* VelmoraTypeInfo(Type*)                                      \
  {                                                                                              \
    static const std::unique_ptr<::velmora::TTypeInfo> info = ::velmora::TTypeInfo::Enumeration( \
        QStringLiteral(#Type), ::velmora::typinfo_detail::SplitNames(QStringLiteral(Names)));    \
    return info.get();                                                                           \
  }

// Declares `SetType` as TSet<Element> with its type information.
#define VELMORA_SET(SetType, Element)                                                          \
  using SetType = ::velmora::TSet<Element>;                                                    \
  inline const ::velmora::TTypeInfo* VelmoraTypeInfo(SetType*)                                 \
  {                                                                                            \
    static const std::unique_ptr<::velmora::TTypeInfo> info =                                  \
        ::velmora::TTypeInfo::Set(QStringLiteral(#SetType), ::velmora::TypeInfoOf<Element>()); \
    return info.get();                                                                         \
  }

// Declares the alias `Name` of the C++ type `Base` and TypeInfo_Name(), its
// named type information: VELMORA_TYPE(TColor, qint32).
#define VELMORA_TYPE(Name, ...)                                                                          \
  using Name = __VA_ARGS__;                                                                              \
  inline const ::velmora::TTypeInfo* TypeInfo_##Name()                                                   \
  {                                                                                                      \
    static const ::velmora::TTypeInfo info(::velmora::TypeInfoOf<__VA_ARGS__>(), QStringLiteral(#Name)); \
    return &info;                                                                                        \
  }

// Named platform types that editors and bindings decide by.
VELMORA_TYPE(TDate, double)
VELMORA_TYPE(TTime, double)
VELMORA_TYPE(TComponentName, QString)
const TTypeInfo* TypeInfo_TDateTime();
const TTypeInfo* TypeInfo_TNotifyEvent();

// --- property access -------------------------------------------------------

// Typed access to one property; TPublisher makes them from member functions.
class TPropAccess {
 public:
  explicit TPropAccess(bool canWrite) : FCanWrite(canWrite) {}
  virtual ~TPropAccess();
  bool CanWrite() const { return FCanWrite; }
  // Integer, Int64, character, enumeration (Boolean) and set (its bits).
  virtual qint64 GetOrd(const TObject* Instance) const;
  virtual void SetOrd(TObject* Instance, qint64 Value) const;
  virtual double GetFloat(const TObject* Instance) const;
  virtual void SetFloat(TObject* Instance, double Value) const;
  virtual QString GetStr(const TObject* Instance) const;
  virtual void SetStr(TObject* Instance, const QString& Value) const;
  virtual Variant GetVariant(const TObject* Instance) const;
  virtual void SetVariant(TObject* Instance, const Variant& Value) const;
  virtual TObject* GetObject(const TObject* Instance) const;
  virtual void SetObject(TObject* Instance, TObject* Value) const;
  virtual TMethod GetMethod(const TObject* Instance) const;
  virtual void SetMethod(TObject* Instance, const TMethod& Value) const;

 private:
  bool FCanWrite;
};

// One published property.
class TPropInfo {
 public:
  TPropInfo(const QString& name, const TTypeInfo* type, TClass owner,
            std::shared_ptr<const TPropAccess> access);

  const QString& Name() const { return FName; }
  const TTypeInfo* PropType() const { return FType; }
  TTypeKind Kind() const { return FType->Kind(); }
  const QString& TypeName() const { return FType->Name(); }
  // The class that published the property (last).
  TClass OwnerClass() const { return FOwner; }
  // Position in the class's table.
  int Index() const { return FIndex; }
  bool IsWritable() const { return FAccess->CanWrite(); }

  // The declared default of an ordinal property.
  bool HasDefault() const { return FHasDefault; }
  qint64 Default() const { return FDefault; }
  // The stored rule for `Instance`.
  bool IsStored(const TObject* Instance) const;

  // A class-typed property that refers to a component (kind tkClass, class
  // derived from TComponent): stored as the component's name.
  bool IsComponentRef() const;
  // A class-typed property holding a string list (class derived from
  // TStrings): stored as its text, set by replacing its lines.
  bool IsStringList() const;
  // A class-typed property holding a sub-object with properties of its own.
  bool IsSubObject() const { return Kind() == tkClass && !IsComponentRef(); }
  // A string property whose type marks it as a script event.
  bool IsScriptEvent() const { return FType->IsScriptEvent(); }

  const TPropAccess& Access() const { return *FAccess; }

 private:
  friend class TPublisher;
  friend class TPropBuilder;

  QString FName;
  const TTypeInfo* FType;
  TClass FOwner;
  std::shared_ptr<const TPropAccess> FAccess;
  int FIndex = -1;
  bool FHasDefault = false;
  qint64 FDefault = 0;
  bool FStoredConst = true;
  std::function<bool(const TObject*)> FStoredFunc;
};

// The published properties of a class, in table order.
class TPropList {
 public:
  int Count() const { return int(FItems.size()); }
  const TPropInfo* operator[](int index) const { return FItems[size_t(index)].get(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  // The property named `name` (case-insensitive); nullptr when none.
  const TPropInfo* Find(QStringView name) const
  {
    const int index = FIndex.Value(name, -1);
    return index < 0 ? nullptr : FItems[size_t(index)].get();
  }

 private:
  friend class TPublisher;
  friend class TClassInfo;

  std::vector<std::shared_ptr<TPropInfo>> FItems;
  TNameMap<int> FIndex;
};

// Chained modifiers of the property just published.
class TPropBuilder {
 public:
  explicit TPropBuilder(TPropInfo& prop) : FProp(prop) {}
  // Names the property's type (an alias of the deduced type's kind).
  TPropBuilder& Type(const TTypeInfo* TypeInfo);
  template <class T>
  TPropBuilder& Default(T Value)
  {
    if constexpr (typinfo_detail::IsSet<T>::value) {
      return SetDefault(qint64(Value.ToInt()));
    } else if constexpr (std::is_same_v<T, QChar>) {
      return SetDefault(qint64(Value.unicode()));
    } else {
      static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "defaults are for ordinal properties");
      return SetDefault(qint64(Value));
    }
  }
  TPropBuilder& NoDefault();
  TPropBuilder& Stored(bool Value);
  template <class C>
  TPropBuilder& Stored(bool (C::*Predicate)() const)
  {
    return SetStored(
        [Predicate](const TObject* instance) { return (static_cast<const C*>(instance)->*Predicate)(); });
  }

 private:
  TPropBuilder& SetDefault(qint64 Value);
  TPropBuilder& SetStored(std::function<bool(const TObject*)> Predicate);
  TPropInfo& FProp;
};

namespace typinfo_detail {

template <class V>
constexpr bool IsOrdinalValue =
    std::is_same_v<V, bool> || std::is_same_v<V, qint32> || std::is_same_v<V, qint64> ||
    std::is_same_v<V, QChar> || std::is_enum_v<V> || IsSet<V>::value;

template <class V>
qint64 ToOrd(const V& v)
{
  if constexpr (IsSet<V>::value) {
    return qint64(v.ToInt());
  } else if constexpr (std::is_same_v<V, QChar>) {
    return qint64(v.unicode());
  } else {
    return qint64(v);
  }
}

template <class V>
V FromOrd(qint64 v)
{
  if constexpr (IsSet<V>::value) {
    return V::FromInt(quint32(v));
  } else if constexpr (std::is_same_v<V, QChar>) {
    return QChar(char16_t(v));
  } else if constexpr (std::is_same_v<V, bool>) {
    return v != 0;
  } else {
    return static_cast<V>(v);
  }
}

// Raises EPropertyError "Property is read-only" (a write without setter).
[[noreturn]] void ReadOnlyProperty();

// Which pair of TPropAccess's typed routines a value type is read and
// written through.
enum class TAccessKind { Ordinal, Float, String, Variant, Object, Method, Other };
template <class V>
constexpr TAccessKind AccessKindOf = IsOrdinalValue<V>            ? TAccessKind::Ordinal
                                     : std::is_same_v<V, double>  ? TAccessKind::Float
                                     : std::is_same_v<V, QString> ? TAccessKind::String
                                     : std::is_same_v<V, Variant> ? TAccessKind::Variant
                                     : std::is_pointer_v<V>       ? TAccessKind::Object
                                     : IsMethodPtr<V>::value      ? TAccessKind::Method
                                                                  : TAccessKind::Other;

// Access through a const getter `R (C::*)() const` and an optional setter
// `void (C::*)(A)` of a class C derived from TObject, held as members of
// TObject (which they are of the objects they are used on); V is the value
// type. Each property instantiates one of these wherever its class's
// information is compiled: they depend only on the value's types, so all
// properties of one type share one, and each overrides only the two routines
// of its value's kind.
template <class V, class R, class A, TAccessKind = AccessKindOf<V>>
class TMemberAccess;

template <class V, class R, class A>
class TMemberAccessBase : public TPropAccess {
 public:
  using Getter = R (TObject::*)() const;
  using Setter = void (TObject::*)(A);
  TMemberAccessBase(Getter g, Setter s) : TPropAccess(s != nullptr), FGet(g), FSet(s) {}

 protected:
  V Get(const TObject* i) const { return (i->*FGet)(); }
  void Set(TObject* i, const V& v) const
  {
    if (!FSet) ReadOnlyProperty();
    (i->*FSet)(v);
  }

 private:
  Getter FGet;
  Setter FSet;
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Ordinal> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  qint64 GetOrd(const TObject* i) const override { return ToOrd<V>(this->Get(i)); }
  void SetOrd(TObject* i, qint64 v) const override { this->Set(i, FromOrd<V>(v)); }
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Float> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  double GetFloat(const TObject* i) const override { return this->Get(i); }
  void SetFloat(TObject* i, double v) const override { this->Set(i, v); }
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::String> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  QString GetStr(const TObject* i) const override { return this->Get(i); }
  void SetStr(TObject* i, const QString& v) const override { this->Set(i, v); }
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Variant> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  Variant GetVariant(const TObject* i) const override { return this->Get(i); }
  void SetVariant(TObject* i, const Variant& v) const override { this->Set(i, v); }
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Object> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  TObject* GetObject(const TObject* i) const override
  {
    return const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(this->Get(i));
  }
  void SetObject(TObject* i, TObject* v) const override { this->Set(i, static_cast<V>(v)); }
};

template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Method> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
  TMethod GetMethod(const TObject* i) const override { return this->Get(i).Method(); }
  void SetMethod(TObject* i, const TMethod& v) const override { this->Set(i, V::FromMethod(v)); }
};

// A value of no kind above is reached through none of the typed routines.
template <class V, class R, class A>
class TMemberAccess<V, R, A, TAccessKind::Other> final : public TMemberAccessBase<V, R, A> {
 public:
  using TMemberAccessBase<V, R, A>::TMemberAccessBase;
};

// Access to an event that a class keeps as a public field of a method
// pointer type V.
template <class C, class V>
class TEventFieldAccess final : public TPropAccess {
 public:
  explicit TEventFieldAccess(V C::*field) : TPropAccess(true), FField(field) {}
  TMethod GetMethod(const TObject* i) const override { return (static_cast<const C*>(i)->*FField).Method(); }
  void SetMethod(TObject* i, const TMethod& v) const override { static_cast<C*>(i)->*FField = V::FromMethod(v); }

 private:
  V C::*FField;
};

}  // namespace typinfo_detail

// Collects the published properties of one class while its DeclareProperties
// runs (see the head of this file).
class TPublisher {
 public:
  TPublisher(TClass owner, TPropList& list) : FOwner(owner), FList(list) {}

  template <class CG, class R, class CS, class A>
  TPropBuilder Prop(const QString& name, R (CG::*getter)() const, void (CS::*setter)(A))
  {
    using V = std::remove_cvref_t<R>;
    static_assert(std::is_convertible_v<const V&, A>, "the setter does not take the getter's type");
    return Add(name, TypeInfoOf<V>(),
               std::unique_ptr<const TPropAccess>(new typinfo_detail::TMemberAccess<V, R, A>(
                   static_cast<R (TObject::*)() const>(getter), static_cast<void (TObject::*)(A)>(setter))));
  }
  template <class CG, class R>
  TPropBuilder Prop(const QString& name, R (CG::*getter)() const)
  {
    using V = std::remove_cvref_t<R>;
    return Add(name, TypeInfoOf<V>(),
               std::unique_ptr<const TPropAccess>(new typinfo_detail::TMemberAccess<V, R, const V&>(
                   static_cast<R (TObject::*)() const>(getter), nullptr)));
  }
  // An event kept in a public field of a method pointer type.
  template <class C, class V>
  TPropBuilder Event(const QString& name, V C::*field)
  {
    static_assert(typinfo_detail::IsMethodPtr<V>::value, "an event field holds a method pointer");
    return Add(name, TypeInfoOf<V>(),
               std::unique_ptr<const TPropAccess>(new typinfo_detail::TEventFieldAccess<C, V>(field)));
  }

 private:
  // Takes the access object as a plain owner: the shared ownership a
  // property keeps is made here once, not in every class's declarations.
  TPropBuilder Add(const QString& name, const TTypeInfo* type, std::unique_ptr<const TPropAccess> access);

  TClass FOwner;
  TPropList& FList;
};

#define VELMORA_PROP(Name) P.Prop(QStringLiteral(#Name), &ThisClass::Name, &ThisClass::Set##Name)
#define VELMORA_PROP_READONLY(Name) P.Prop(QStringLiteral(#Name), &ThisClass::Name)
#define VELMORA_EVENT(Name) P.Event(QStringLiteral(#Name), &ThisClass::Name)

// --- the platform's TypInfo routines ----------------------------------------

const TPropList& GetPropList(TClass AClass);
const TPropList& GetPropList(const TObject* Instance);
// The property of that name (no dots); nullptr when none.
const TPropInfo* GetPropInfo(TClass AClass, QStringView PropName);
const TPropInfo* GetPropInfo(const TObject* Instance, QStringView PropName);
bool IsPublishedProp(const TObject* Instance, QStringView PropName);

// A property reached through a dotted name: the object that has it and the
// property; both nullptr when a segment names no property or a sub-object on
// the way is not assigned.
struct TPropTarget {
  TObject* Instance = nullptr;
  const TPropInfo* Prop = nullptr;
  explicit operator bool() const { return Prop != nullptr; }
};
TPropTarget ResolvePropPath(TObject* Instance, QStringView Path);
// As ResolvePropPath, raising EPropertyError "Property X does not exist".
TPropTarget FindPropPath(TObject* Instance, QStringView Path);

bool IsStoredProp(const TObject* Instance, const TPropInfo* Prop);
// True when the value would be omitted from a template without ancestor: an
// ordinal equal to its declared default, an empty string, an empty string
// list, an unassigned component reference or method. Floating-point, variant
// and sub-object values never count as default.
bool IsDefaultPropValue(const TObject* Instance, const TPropInfo* Prop);

// Typed access. Each raises EPropertyError "Invalid property type: T" when
// the property's kind does not fit, and "Property X is read-only" on a write
// without setter.
qint64 GetOrdProp(const TObject* Instance, const TPropInfo* Prop);
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, qint64 Value);
QString GetEnumProp(const TObject* Instance, const TPropInfo* Prop);
void SetEnumProp(TObject* Instance, const TPropInfo* Prop, const QString& Value);
QString GetSetProp(const TObject* Instance, const TPropInfo* Prop, bool Brackets = true);
void SetSetProp(TObject* Instance, const TPropInfo* Prop, const QString& Value);
qint64 GetInt64Prop(const TObject* Instance, const TPropInfo* Prop);
void SetInt64Prop(TObject* Instance, const TPropInfo* Prop, qint64 Value);
double GetFloatProp(const TObject* Instance, const TPropInfo* Prop);
void SetFloatProp(TObject* Instance, const TPropInfo* Prop, double Value);
QString GetStrProp(const TObject* Instance, const TPropInfo* Prop);
void SetStrProp(TObject* Instance, const TPropInfo* Prop, const QString& Value);
Variant GetVariantProp(const TObject* Instance, const TPropInfo* Prop);
void SetVariantProp(TObject* Instance, const TPropInfo* Prop, const Variant& Value);
TObject* GetObjectProp(const TObject* Instance, const TPropInfo* Prop);
// Raises EPropertyError "Invalid property value" when `Value` is not of the
// property's class.
void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value);
TMethod GetMethodProp(const TObject* Instance, const TPropInfo* Prop);
void SetMethodProp(TObject* Instance, const TPropInfo* Prop, const TMethod& Value);

// A property's value as a Variant: integers as Integer/Int64, characters as
// one-character strings, Booleans as Boolean, other enumerations and sets as
// their ordinal/bits, TDateTime/TDate/TTime as dates, other floats as
// Double, strings, variants as they are, objects as object references (0 for
// none). Method properties raise "Invalid property type".
Variant GetPropValue(const TObject* Instance, const TPropInfo* Prop);
// Sets from a Variant: enumerations also from a member name, sets also from
// their text, Booleans from any Boolean or number, objects from an object
// reference (Null, Empty and 0 give none).
void SetPropValue(TObject* Instance, const TPropInfo* Prop, const Variant& Value);
Variant GetPropValue(TObject* Instance, QStringView PropPath);
void SetPropValue(TObject* Instance, QStringView PropPath, const Variant& Value);

// A property's value as text: integers in decimal; characters as their
// decimal code; enumerations by member name ("True", "fsSolid"); sets as
// "[a,b]"; floats in the general format with 15 significant digits and ".";
// strings as they are; variants as their text; component references by name
// (empty for none); string lists as their Text (each line followed by CR LF);
// other objects as "(TClass)".
QString GetPropText(const TObject* Instance, const TPropInfo* Prop);
// Sets from text: integers in decimal (or "$" hexadecimal); characters from
// a decimal code, "#code" or the single character; enumerations by member
// name (case-insensitive) or ordinal (a Boolean also from "1"/"0"); sets as
// "[a,b]" or their bits in decimal; floats with "." or "," as decimal
// separator; component references by name among the components of the
// instance's owner and then its own ("" or "nil" for none); string lists by
// their Text (the list object stays, its lines are replaced). Raises
// EConvertError or EPropertyError for a bad text.
void SetPropText(TObject* Instance, const TPropInfo* Prop, const QString& Text);
QString GetPropText(TObject* Instance, QStringView PropPath);
void SetPropText(TObject* Instance, QStringView PropPath, const QString& Text);

}  // namespace velmora
