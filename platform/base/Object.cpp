/*
 * Implements the runtime class model: case-insensitive names, parent-linked class descriptions,
 * object teardown, assignment between persistent objects and a registry that finds classes by
 * name. Class checks walk the parent links of TClassInfo, while the registry maps a NameKey to the
 * same TClassInfo pointers. One mutex guards the registry's map, and each function that touches
 * the map takes it.
 */
#include "platform/base/Object.h"

#include <QHash>
#include <QMutex>

#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/TypInfo.h"

namespace velmora {

namespace {

// The capital of a name's character; names are mostly ASCII, which needs no
// look-up in the Unicode tables.
inline char16_t UpperOf(QChar c) noexcept
{
  const char16_t u = c.unicode();
  // Below 0x80 only a to z change, by a fixed distance: 'a' (0x61) becomes 'A' (0x41).
  if (u < 0x80) return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
  return c.toUpper().unicode();
}

}  // namespace

QString NameKey(QStringView name)
{
  // The buffer may start uninitialized because the loop writes every position, one unit out for
  // each unit in.
  QString key(name.size(), Qt::Uninitialized);
  QChar* out = key.data();
  for (qsizetype i = 0; i < name.size(); ++i)
    out[i] = QChar(UpperOf(name[i]));
  return key;
}

bool SameName(QStringView a, QStringView b)
{
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // Equal units skip the case mapping; only differing ones are mapped and compared again.
    if (a[i] != b[i] && UpperOf(a[i]) != UpperOf(b[i])) return false;
  }
  return true;
}

size_t NameHash(QStringView name) noexcept
{
  // Each unit is folded by UpperOf before mixing, as in SameName, so "Font" and "FONT" hash alike.
  // Changing the folding in one place only would break look-ups in containers that use both.
  size_t h = 1469598103934665603ull;
  for (QChar c : name)
    h = (h ^ UpperOf(c)) * 1099511628211ull;
  return h;
}

// --- TClassInfo ---------------------------------------------------------

TClassInfo::TClassInfo(const QString& name, TClass parent, TCreateFunc create, TDeclareFunc declare)
    : FName(name), FParent(parent), FCreate(create), FDeclare(declare), FTypeInfo(TTypeInfo::Class(this))
{
}

// Defined here because the header only forward-declares TTypeInfo and TPropList, and their
// unique_ptr members need the full types to delete them.
TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass AClass) const
{
  for (TClass c = this; c; c = c->FParent) {
    // Classes are compared by address, which works because StaticClass returns the same static
    // object on every call.
    if (c == AClass) return true;
  }
  return false;
}

bool TClassInfo::InheritsFrom(QStringView name) const
{
  for (TClass c = this; c; c = c->FParent) {
    if (c->ClassNameIs(name)) return true;
  }
  return false;
}

TObject* TClassInfo::Create(TComponent* AOwner) const
{
  if (!FCreate) {
    throw EInvalidOperation(QStringLiteral("Cannot create an instance of class %1").arg(FName));
  }
  return FCreate(AOwner);
}

// --- TObject ------------------------------------------------------------

TObject::~TObject()
{
  // Sits in the destructor rather than in Free, so a plain delete drops the handle too.
  ReleaseObjectHandle(this);
}

TClass TObject::StaticClass()
{
  static const TClassInfo info(QStringLiteral("TObject"), nullptr, TClassInfo::CreatorFor<TObject>(),
                               &TObject::DeclareProperties);
  return &info;
}

void TObject::Free()
{
  // Must come before delete: the virtual call still reaches the most derived override, which it no
  // longer would from within ~TObject.
  BeforeDestruction();
  delete this;
}

// --- TPersistent --------------------------------------------------------

void TPersistent::Assign(TPersistent* Source)
{
  // AssignError does not return, so Source is non-null below.
  if (!Source) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
  // Reached when the source's class has no AssignTo override of its own. The error is raised on
  // Dest so that the message names this object as source and Dest as target.
  Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const
{
  const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

void TPersistent::DefineProperties(TFiler*) {}

QString TPersistent::GetNamePath() const
{
  QString result = ClassName();
  if (const TPersistent* owner = GetOwner()) {
    const QString path = owner->GetNamePath();
    // An owner with an empty path adds no leading dot. An owner path of "A" and class TB give
    // "A.TB".
    if (!path.isEmpty()) result = path + QLatin1Char('.') + result;
  }
  return result;
}

// --- class registry -----------------------------------------------------

namespace {

struct ClassRegistry {
  QMutex Lock;
  QHash<QString, TClass> Classes;
};

ClassRegistry& Registry()
{
  // Built on first use, so classes can be registered during static initialization in any order.
  static ClassRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(TClass AClass)
{
  ClassRegistry& registry = Registry();
  // Held for the whole walk, so the look-up and insert of each class are one step to other
  // threads. The mutex is not recursive: calling GetClass inside the loop would deadlock.
  QMutexLocker lock(&registry.Lock);
  for (TClass c = AClass; c; c = c->ClassParent()) {
    const QString key = NameKey(c->ClassName());
    const auto found = registry.Classes.constFind(key);
    if (found != registry.Classes.constEnd()) {
      if (found.value() != c) {
        throw EFilerError(QStringLiteral("A class named %1 already exists").arg(c->ClassName()));
      }
      // This class is already registered, so the walk ends without looking at its ancestors again.
      break;
    }
    registry.Classes.insert(key, c);
    // Checked after the insert, so TPersistent itself is registered but TObject above it is not. A
    // class outside that branch is followed up to the root.
    if (c == TPersistent::StaticClass()) break;
  }
}

void RegisterClasses(std::initializer_list<TClass> classes)
{
  for (TClass c : classes)
    RegisterClass(c);
}

void UnRegisterClass(TClass AClass)
{
  ClassRegistry& registry = Registry();
  QMutexLocker lock(&registry.Lock);
  const auto found = registry.Classes.find(NameKey(AClass->ClassName()));
  // Erases the entry only if it holds this very class, so a different class under the same name
  // stays. Ancestors registered along with it stay as well.
  if (found != registry.Classes.end() && found.value() == AClass) registry.Classes.erase(found);
}

TClass GetClass(const QString& name)
{
  ClassRegistry& registry = Registry();
  QMutexLocker lock(&registry.Lock);
  return registry.Classes.value(NameKey(name), nullptr);
}

TClass FindClass(const QString& name)
{
  TClass result = GetClass(name);
  if (!result) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
  return result;
}

}  // namespace velmora
