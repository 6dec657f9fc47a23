// The object root, class metadata, the process-wide class registry and
// persistent objects.
//
// Every class of ours that scripts, templates or the inspector can see
// derives from TObject and starts its body with VELMORA_CLASS:
//
//   class TvlxFrame : public TPersistent {
//     VELMORA_CLASS(TvlxFrame, TPersistent)
//    public:
//     ...
//   };
//
// The macro gives the class its TClassInfo (name, parent, virtual
// constructor, published properties; see platform/TypInfo.h), the aliases
// `inherited` (the parent class) and `ThisClass`, and the ClassType()
// override. It ends in the `private:` section, as a class body starts.
//
// Virtual construction: TClassInfo::Create(AOwner) runs `new T(AOwner)` for a
// TComponent descendant and `new T()` for any other class; abstract classes
// and classes without a default constructor cannot be created by class.
#pragma once

#include <QString>
#include <QStringView>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>

namespace velmora {

class TObject;
class TComponent;
class TPersistent;
class TFiler;
class TPublisher;
class TPropList;
class TTypeInfo;
class TClassInfo;

// A class reference, as the platform's `TClass`.
using TClass = const TClassInfo*;

// The one case mapping for names of classes, properties and components:
// upper case per UTF-16 code unit (simple mapping, length preserving, no
// locale). Two names are the same name when their keys are equal.
QString NameKey(QStringView name);
bool SameName(QStringView a, QStringView b);
// A hash that agrees with SameName: names that are the same name hash alike.
size_t NameHash(QStringView name) noexcept;
// SameName and NameHash as transparent functors, for unordered containers
// keyed by name that are looked up with any string view.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(QStringView name) const noexcept { return NameHash(name); }
};
struct TNameEqual {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const noexcept { return SameName(a, b); }
};

class TClassInfo {
 public:
  using TCreateFunc = TObject* (*)(TComponent* AOwner);
  using TDeclareFunc = void (*)(TPublisher& P);

  TClassInfo(const QString& name, TClass parent, TCreateFunc create, TDeclareFunc declare);
  ~TClassInfo();
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const QString& ClassName() const { return FName; }
  TClass ClassParent() const { return FParent; }
  // True when this class is `AClass` or derives from it.
  bool InheritsFrom(TClass AClass) const;
  // The same by class name (case-insensitive): this class or an ancestor is named `name`.
  bool InheritsFrom(QStringView name) const;
  bool ClassNameIs(QStringView name) const { return SameName(FName, name); }
  // False for abstract classes, components without a constructor from the
  // owner and other classes without a default constructor.
  bool CanCreate() const { return FCreate != nullptr; }

  // Virtual construction. A component class gets `AOwner` as owner; other
  // classes ignore it. Raises EInvalidOperation when !CanCreate().
  TObject* Create(TComponent* AOwner = nullptr) const;

  // The published properties, base class first (platform/TypInfo.h); built
  // on first use.
  const TPropList& PropList() const;
  // The type information of a property of this class type (kind tkClass).
  const TTypeInfo* TypeInfo() const { return FTypeInfo.get(); }

  template <class T>
  static TCreateFunc CreatorFor()
  {
    if constexpr (std::is_abstract_v<T>) {
      return nullptr;
    } else if constexpr (std::is_base_of_v<TComponent, T>) {
      if constexpr (std::is_constructible_v<T, TComponent*>) {
        return [](TComponent* AOwner) -> TObject* { return new T(AOwner); };
      } else {
        return nullptr;
      }
    } else if constexpr (std::is_default_constructible_v<T>) {
      return [](TComponent*) -> TObject* { return new T(); };
    } else {
      return nullptr;
    }
  }

 private:
  void BuildPropList() const;

  QString FName;
  TClass FParent;
  TCreateFunc FCreate;
  TDeclareFunc FDeclare;
  std::unique_ptr<const TTypeInfo> FTypeInfo;
  mutable std::once_flag FPropListBuilt;
  mutable std::unique_ptr<TPropList> FPropList;
};

#define VELMORA_CLASS(Name, Parent)                                                       \
 public:                                                                                  \
  using inherited = Parent;                                                               \
  using ThisClass = Name;                                                                 \
  static ::velmora::TClass StaticClass()                                                  \
  {                                                                                       \
    static const ::velmora::TClassInfo info(QStringLiteral(#Name), Parent::StaticClass(), \
                                            ::velmora::TClassInfo::CreatorFor<Name>(),    \
                                            &Name::DeclareProperties);                    \
    return &info;                                                                         \
  }                                                                                       \
  ::velmora::TClass ClassType() const override                                            \
  {                                                                                       \
    return StaticClass();                                                                 \
  }                                                                                       \
                                                                                          \
 private:

class TObject {
 public:
  using ThisClass = TObject;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // Removes the object from the process-wide handle table, so Variants that
  // still hold it no longer resolve.
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
  bool ClassNameIs(QStringView name) const { return ClassType()->ClassNameIs(name); }

  // Runs before the destructors (TComponent marks itself csDestroying here).
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete. Owners free what they own this way.
  void Free();

  // A class without published properties of its own inherits this one.
  static void DeclareProperties(TPublisher&) {}

 private:
  friend qint64 ObjectToHandle(TObject* obj);
  friend void ReleaseObjectHandle(const TObject* obj) noexcept;
  // Set once the object was given a handle: only such objects are looked
  // up in the handle table when they go.
  std::atomic<bool> FHasHandle{false};
};

// Frees the object and clears the reference (nothing for nullptr).
template <class T>
void FreeAndNil(T*& object)
{
  TObject* doomed = object;
  object = nullptr;
  if (doomed) doomed->Free();
}

// Deleter for std::unique_ptr that frees through TObject::Free.
struct TObjectFree {
  void operator()(TObject* object) const
  {
    if (object) object->Free();
  }
};

class TPersistent : public TObject {
  VELMORA_CLASS(TPersistent, TObject)

 public:
  // Copies from `Source`: the base asks the source's AssignTo; a class that
  // knows the source's class overrides Assign. Raises EConvertError "Cannot
  // assign a X to a Y" when neither side knows the other (X is "nil" for no
  // source).
  virtual void Assign(TPersistent* Source);
  // Declares extra values for the binary property stream (none here).
  virtual void DefineProperties(TFiler* Filer);
  // The object's path for the designer: the owner's path, ".", the class
  // name; a component gives its Name.
  virtual QString GetNamePath() const;

 protected:
  virtual void AssignTo(TPersistent* Dest);
  // The object that owns this one for GetNamePath (none here).
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// The class registry of the platform's component streaming: class name to
// class, case-insensitive.
//
// RegisterClass registers the class and its ancestors up to TPersistent; a
// different class under a registered name raises EFilerError "A class named
// X already exists"; registering a class again does nothing.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass AClass);
// Raises EClassNotFound "Class X not found" for an unknown name.
TClass FindClass(const QString& name);
// nullptr for an unknown name.
TClass GetClass(const QString& name);

}  // namespace velmora
