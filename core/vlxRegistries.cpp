/*
 * Keeps the process-wide lists that tie component classes, property types and names, export
 * filters and wizards to what the designer offers for them. Registration appends an item, and
 * lookups scan the list in order, so the position of an item decides which of several matches
 * wins. Each lookup has its own rule for that, which makes the order of the start-up registrations
 * significant. The accessor functions at the end build a list on its first request, and
 * vlxFreeRegistries empties all the slots.
 */
#include "core/vlxRegistries.h"

#include <memory>

#include "core/vlxClass.h"
#include "core/vlxComponentEditor.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxUtils.h"
#include "platform/base/Object.h"
#include "platform/base/StringList.h"

namespace velmora {

// ---------------------------------------------------------------- objects

TvlxObjectCollection::TvlxObjectCollection() : TCollection(TvlxObjectItem::StaticClass()) {}

// One class may have several entries as long as their flags differ. A repeated class and flags
// pair returns before anything is stored, so the first bitmap, hint and category stay.
void TvlxObjectCollection::RegisterObject1(TvlxComponentClass ClassRef, TBitmap* ButtonBmp,
                                           const QString& ButtonHint, const QString& CategoryName, int Flags,
                                           int ImageIndex, TvlxObjectCategories Category)
{
  for (int i = 0; i < Count(); ++i) {
    const TvlxObjectItem* item = GetItem(i);
    // The flags are compared as stored, cut to 16 bits: 65537 counts as 1. The null test lets
    // category entries, which have no class, repeat.
    if (item->ClassRef && item->ClassRef == ClassRef && item->Flags == quint16(Flags)) return;
  }
  if (ClassRef) RegisterClass(ClassRef);
  auto* item = static_cast<TvlxObjectItem*>(Add());
  item->ClassRef = ClassRef;
  item->ButtonBmp = ButtonBmp;
  item->ButtonImageIndex = ImageIndex;
  item->ButtonHint = ButtonHint;
  item->CategoryName = CategoryName;
  item->Flags = quint16(Flags);
  item->Category = Category;
  // A category set given by the caller is kept as it is; category entries without a class keep an
  // empty one.
  if (ClassRef && Category.IsEmpty()) {
    // Datasets are dialog components too: the data test comes first.
    if (ClassRef->InheritsFrom(TvlxDataSet::StaticClass()) ||
        ClassRef->InheritsFrom(TvlxCustomDatabase::StaticClass()))
      item->Category = TvlxObjectCategories{ctData};
    else if (ClassRef->InheritsFrom(TvlxDialogControl::StaticClass()) ||
             ClassRef->InheritsFrom(TvlxDialogComponent::StaticClass()))
      item->Category = TvlxObjectCategories{ctDialog};
    else
      item->Category = TvlxObjectCategories{ctReport};
  }
}

void TvlxObjectCollection::RegisterObject(TvlxComponentClass ClassRef, TBitmap* ButtonBmp,
                                          const QString& CategoryName)
{
  // Flags are 0 here, so a class already registered with flags 0 is left untouched.
  RegisterObject1(ClassRef, ButtonBmp, QString(), CategoryName, 0, -1, TvlxObjectCategories());
}

void TvlxObjectCollection::RegisterCategory(const QString& CategoryName, TBitmap* ButtonBmp,
                                            const QString& ButtonHint, int ImageIndex)
{
  RegisterObject1(nullptr, ButtonBmp, ButtonHint, CategoryName, 0, ImageIndex, TvlxObjectCategories());
}

void TvlxObjectCollection::Unregister(TvlxComponentClass ClassRef)
{
  // Runs backwards because Delete moves the later items down one place. A nullptr class matches
  // the category entries and removes them all.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->ClassRef == ClassRef) Delete(i);
}

TvlxObjectItem* TvlxObjectCollection::FindExact(TClass AClass) const
{
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ClassRef == AClass) return GetItem(i);
  return nullptr;
}

// ---------------------------------------------------------------- component editors

TvlxComponentEditorCollection::TvlxComponentEditorCollection()
    : TCollection(TvlxComponentEditorItem::StaticClass())
{
}

void TvlxComponentEditorCollection::Register(TvlxComponentClass ComponentClass,
                                             TvlxComponentEditorClass ComponentEditor)
{
  // Repeats are not filtered: for the exact class the earlier item keeps winning, for its
  // descendants the later one does.
  auto* item = static_cast<TvlxComponentEditorItem*>(Add());
  item->ComponentClass = ComponentClass;
  item->ComponentEditor = ComponentEditor;
}

void TvlxComponentEditorCollection::UnRegister(TvlxComponentEditorClass ComponentEditor)
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->ComponentEditor == ComponentEditor) Delete(i);
}

// Among ancestors the order of registration counts, not the distance. With B derived from A and a
// component class derived from B, registering B and then A makes A's item serve the component.
TvlxComponentEditorItem* TvlxComponentEditorCollection::FindEditorItem(const TvlxComponent* Component) const
{
  if (!Component) return nullptr;
  const TClass cls = Component->ClassType();
  TvlxComponentEditorItem* ancestorMatch = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TvlxComponentEditorItem* item = GetItem(i);
    if (!item->ComponentClass) continue;
    if (item->ComponentClass == cls) return item;
    // Keeps scanning after an ancestor match, since an exact match further on takes precedence.
    if (cls->InheritsFrom(item->ComponentClass)) ancestorMatch = item;
  }
  return ancestorMatch;
}

TvlxComponentEditor* TvlxComponentEditorCollection::GetComponentEditor(TvlxComponent* Component,
                                                                       TvlxCustomDesigner* Designer,
                                                                       TPopupMenu* Menu) const
{
  const TvlxComponentEditorItem* item = FindEditorItem(Component);
  // An item registered without an editor class still wins the search, so it switches off an editor
  // that an ancestor would have supplied.
  if (!item || !item->ComponentEditor) return nullptr;
  auto* editor = dynamic_cast<TvlxComponentEditor*>(item->ComponentEditor->Create(nullptr));
  // The class reference creates the editor without its context; Init supplies it before the caller
  // sees the editor.
  if (editor) editor->Init(Component, Designer, Menu);
  return editor;
}

// ---------------------------------------------------------------- property editors

TvlxPropertyEditorCollection::TvlxPropertyEditorCollection()
    : TCollection(TvlxPropertyEditorItem::StaticClass())
{
}

// Adds without looking for an equal item; GetPropertyEditor settles which one applies. A nullptr
// EditorClass hides the property.
void TvlxPropertyEditorCollection::Register(const TTypeInfo* PropertyType, TClass ComponentClass,
                                            const QString& PropertyName, TvlxPropertyEditorClass EditorClass)
{
  auto* item = static_cast<TvlxPropertyEditorItem*>(Add());
  item->PropertyType = PropertyType;
  item->ComponentClass = ComponentClass;
  item->PropertyName = PropertyName;
  item->EditorClass = EditorClass;
}

void TvlxPropertyEditorCollection::RegisterEventEditor(TvlxPropertyEditorClass EditorClass)
{
  Register(nullptr, nullptr, QString(), EditorClass);
  // The new item is the last one, so its index is Count() - 1. A second call points the index at
  // the newer item and leaves the older in the list.
  FEventEditorItem = Count() - 1;
}

// Passing nullptr removes the hidden-property items of every class.
void TvlxPropertyEditorCollection::UnRegister(TvlxPropertyEditorClass EditorClass)
{
  for (int i = Count() - 1; i >= 0; --i) {
    if (GetItem(i)->EditorClass != EditorClass) continue;
    Delete(i);
    // Keeps the index on the same item while others go. With the event item at 3 and matches at 4
    // and 1, deleting 4 changes nothing and deleting 1 moves the index to 2.
    if (FEventEditorItem == i)
      FEventEditorItem = -1;
    else if (FEventEditorItem > i)
      --FEventEditorItem;
  }
}

int TvlxPropertyEditorCollection::GetPropertyEditor(const TTypeInfo* PropertyType,
                                                    const TPersistent* Component,
                                                    const QString& PropertyName) const
{
  if (PropertyType) {
    const QString typeName = PropertyType->Name().toLower();
    if (typeName.startsWith(QLatin1String("tvlx"))) {
      // The name must end in "event" at its first occurrence: "TvlxClickEvent" has it at 9, and 9
      // + 5 is its length of 14, while "TvlxEventList" goes on to the normal search. Event types
      // return here, so registrations by name do not affect them, and the result is -1 while no
      // event editor is registered.
      const qsizetype event = typeName.indexOf(QLatin1String("event"));
      if (event >= 0 && event + 5 == typeName.size()) return FEventEditorItem;
    }
  }
  const TClass componentClass = Component ? Component->ClassType() : nullptr;
  int result = -1;
  // Goes from newest to oldest. A match by name returns at once, while a match by type alone is
  // only noted and then overwritten by older ones. With items 0 and 1 for a type alone and item 2
  // for the same type and "Color", "Color" gives 2 and any other name gives 0.
  for (int i = Count() - 1; i >= 0; --i) {
    const TvlxPropertyEditorItem* item = GetItem(i);
    if (!item->ComponentClass) {
      if (item->PropertyType != PropertyType) continue;
      if (item->PropertyName.isEmpty())
        result = i;
      else if (item->PropertyName.compare(PropertyName, Qt::CaseInsensitive) == 0)
        return i;
    } else if (componentClass && componentClass->InheritsFrom(item->ComponentClass) &&
               item->PropertyName.compare(PropertyName, Qt::CaseInsensitive) == 0) {
      // The property type is not compared for items with an owner class, which is why hidden
      // properties can be registered without one. Without a component these items are skipped.
      return i;
    }
  }
  return result;
}

// "Font;Color" adds two items without an editor class. They hide the properties in descendants
// too, until a later registration by name that fits the component overrides them.
void vlxRegisterHiddenProperties(TClass ComponentClass, const QString& Properties)
{
  TStringList names;
  vlxSplitToStrings(Properties, names, u';');
  for (int i = 0; i < names.Count(); ++i)
    vlxPropertyEditorRegistry()->Register(nullptr, ComponentClass, names.Strings(i), nullptr);
}

// ---------------------------------------------------------------- export filters

TvlxExportFilterCollection::TvlxExportFilterCollection() : TCollection(TvlxExportFilterItem::StaticClass()) {}

// Only the pointer is stored, so a filter has to be unregistered before it is destroyed.
void TvlxExportFilterCollection::Register(TvlxCustomExportFilter* Filter)
{
  if (!Filter) return;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Filter == Filter) return;
  static_cast<TvlxExportFilterItem*>(Add())->Filter = Filter;
}

void TvlxExportFilterCollection::Unregister(TvlxCustomExportFilter* Filter)
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Filter == Filter) Delete(i);
}

// ---------------------------------------------------------------- wizards

TvlxWizardCollection::TvlxWizardCollection() : TCollection(TvlxWizardItem::StaticClass()) {}

// Shared by both registration methods: a class is held once, and whichever call comes first fixes
// its button and toolbar setting.
bool TvlxWizardCollection::Contains(TvlxWizardClass ClassRef) const
{
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ClassRef == ClassRef) return true;
  return false;
}

void TvlxWizardCollection::Register(TvlxWizardClass ClassRef, TBitmap* ButtonBmp, bool IsToolbarWizard)
{
  if (Contains(ClassRef)) return;
  auto* item = static_cast<TvlxWizardItem*>(Add());
  item->ClassRef = ClassRef;
  item->ButtonBmp = ButtonBmp;
  item->IsToolbarWizard = IsToolbarWizard;
}

// Leaves the bitmap at nullptr and IsToolbarWizard at false, the item's defaults.
void TvlxWizardCollection::Register1(TvlxWizardClass ClassRef, int ImageIndex)
{
  if (Contains(ClassRef)) return;
  auto* item = static_cast<TvlxWizardItem*>(Add());
  item->ClassRef = ClassRef;
  item->ButtonImageIndex = ImageIndex;
}

void TvlxWizardCollection::Unregister(TvlxWizardClass ClassRef)
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->ClassRef == ClassRef) Delete(i);
}

// ---------------------------------------------------------------- the registries

namespace {

struct TRegistries {
  std::unique_ptr<TvlxObjectCollection, TObjectFree> Objects;
  std::unique_ptr<TvlxComponentEditorCollection, TObjectFree> ComponentEditors;
  std::unique_ptr<TvlxPropertyEditorCollection, TObjectFree> PropertyEditors;
  std::unique_ptr<TvlxExportFilterCollection, TObjectFree> ExportFilters;
  std::unique_ptr<TvlxWizardCollection, TObjectFree> Wizards;
};

// Freed explicitly by vlxFreeRegistries, never by static destruction.
TRegistries& Registries()
{
  // The struct itself stays allocated for the life of the process, so the accessors can still
  // reach its slots during shutdown.
  static TRegistries* registries = new TRegistries();
  return *registries;
}

template <class T>
T* Instance(std::unique_ptr<T, TObjectFree>& slot)
{
  // An empty slot is filled again even after vlxFreeRegistries; the new registry then starts
  // without the earlier registrations.
  if (!slot) slot.reset(new T());
  return slot.get();
}

}  // namespace

TvlxObjectCollection* vlxObjectRegistry()
{
  return Instance(Registries().Objects);
}

TvlxComponentEditorCollection* vlxComponentEditorRegistry()
{
  return Instance(Registries().ComponentEditors);
}

TvlxPropertyEditorCollection* vlxPropertyEditorRegistry()
{
  return Instance(Registries().PropertyEditors);
}

TvlxExportFilterCollection* vlxExportFilterRegistry()
{
  return Instance(Registries().ExportFilters);
}

TvlxWizardCollection* vlxWizardRegistry()
{
  return Instance(Registries().Wizards);
}

// Pointers obtained from the accessors, and the items reached through them, are invalid
// afterwards. A second call finds empty slots and does nothing.
void vlxFreeRegistries()
{
  TRegistries& registries = Registries();
  registries.Objects.reset();
  registries.ComponentEditors.reset();
  registries.PropertyEditors.reset();
  registries.ExportFilters.reset();
  registries.Wizards.reset();
}

}  // namespace velmora
