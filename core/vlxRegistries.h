// The five design-time registries: report object classes offered for
// insertion, component editors, property editors (and hidden properties),
// the live export filters and the wizards. Units fill them from the start-up
// function; each registry is created on first use and freed at shutdown
// (vlxFreeRegistries). Item order is registration order. No registry
// operation reports an error: duplicates and absent entries are ignored.
#pragma once

#include <QString>

#include "platform/base/Collection.h"
#include "platform/base/TypInfo.h"

namespace velmora {

class TBitmap;
class TPersistent;
class TPopupMenu;
class TvlxComponentEditor;
class TvlxCustomDesigner;
class TvlxComponent;
class TvlxCustomExportFilter;

// Class references of TvlxComponent, component-editor, property-editor and
// wizard descendants.
using TvlxComponentClass = TClass;
using TvlxComponentEditorClass = TClass;
using TvlxPropertyEditorClass = TClass;
using TvlxWizardClass = TClass;

VELMORA_ENUM(TvlxObjectCategory, ctData, ctReport, ctDialog, ctDMP)
VELMORA_SET(TvlxObjectCategories, TvlxObjectCategory)

class TvlxObjectItem : public TCollectionItem {
  VELMORA_CLASS(TvlxObjectItem, TCollectionItem)

 public:
  explicit TvlxObjectItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  TvlxComponentClass ClassRef = nullptr;  // nullptr for a category entry
  TBitmap* ButtonBmp = nullptr;           // not owned
  int ButtonImageIndex = -1;
  QString ButtonHint;
  QString CategoryName;
  quint16 Flags = 0;
  TvlxObjectCategories Category;
};

class TvlxObjectCollection : public TCollection {
  VELMORA_CLASS(TvlxObjectCollection, TCollection)

 public:
  TvlxObjectCollection();

  TvlxObjectItem* GetItem(int Index) const { return static_cast<TvlxObjectItem*>(Items(Index)); }

  // Nothing when the class is present with the same flags. Registers the
  // class with the class registry; an empty category set is derived from
  // the class (data objects, dialog objects, report objects).
  void RegisterObject1(TvlxComponentClass ClassRef, TBitmap* ButtonBmp, const QString& ButtonHint,
                       const QString& CategoryName, int Flags, int ImageIndex, TvlxObjectCategories Category);
  void RegisterObject(TvlxComponentClass ClassRef, TBitmap* ButtonBmp, const QString& CategoryName);
  // A palette group entry (no class); never treated as a duplicate.
  void RegisterCategory(const QString& CategoryName, TBitmap* ButtonBmp, const QString& ButtonHint,
                        int ImageIndex);
  // Frees every item of the class, whatever its flags.
  void Unregister(TvlxComponentClass ClassRef);
  // The first item registered for exactly this class; nullptr.
  TvlxObjectItem* FindExact(TClass AClass) const;
};

class TvlxComponentEditorItem : public TCollectionItem {
  VELMORA_CLASS(TvlxComponentEditorItem, TCollectionItem)

 public:
  explicit TvlxComponentEditorItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  TvlxComponentClass ComponentClass = nullptr;
  TvlxComponentEditorClass ComponentEditor = nullptr;
};

class TvlxComponentEditorCollection : public TCollection {
  VELMORA_CLASS(TvlxComponentEditorCollection, TCollection)

 public:
  TvlxComponentEditorCollection();

  TvlxComponentEditorItem* GetItem(int Index) const
  {
    return static_cast<TvlxComponentEditorItem*>(Items(Index));
  }

  void Register(TvlxComponentClass ComponentClass, TvlxComponentEditorClass ComponentEditor);
  void UnRegister(TvlxComponentEditorClass ComponentEditor);
  // The item that serves the component: the first registered for exactly
  // its class, else the last registered for one of its ancestors; nullptr.
  TvlxComponentEditorItem* FindEditorItem(const TvlxComponent* Component) const;
  // A new editor of the item that serves the component, made for it, the
  // designer and the menu (may be nullptr); nullptr when no item serves
  // it. The caller frees the editor.
  TvlxComponentEditor* GetComponentEditor(TvlxComponent* Component, TvlxCustomDesigner* Designer,
                                          TPopupMenu* Menu) const;
};

class TvlxPropertyEditorItem : public TCollectionItem {
  VELMORA_CLASS(TvlxPropertyEditorItem, TCollectionItem)

 public:
  explicit TvlxPropertyEditorItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  const TTypeInfo* PropertyType = nullptr;        // nullptr: any type
  TClass ComponentClass = nullptr;                // nullptr: any owner
  QString PropertyName;                           // empty: any name
  TvlxPropertyEditorClass EditorClass = nullptr;  // nullptr: the property is hidden
};

class TvlxPropertyEditorCollection : public TCollection {
  VELMORA_CLASS(TvlxPropertyEditorCollection, TCollection)

 public:
  TvlxPropertyEditorCollection();

  TvlxPropertyEditorItem* GetItem(int Index) const
  {
    return static_cast<TvlxPropertyEditorItem*>(Items(Index));
  }

  void Register(const TTypeInfo* PropertyType, TClass ComponentClass, const QString& PropertyName,
                TvlxPropertyEditorClass EditorClass);
  void RegisterEventEditor(TvlxPropertyEditorClass EditorClass);
  // Frees the items of the editor class; the event editor's index follows
  // the items it moves with, and becomes -1 when its own item goes.
  void UnRegister(TvlxPropertyEditorClass EditorClass);
  // The index of the item that serves the property, or -1: script event
  // types take the event editor; then the most recent registration by name
  // (with the exact type and no owner, or for the owner class or an
  // ancestor), else the earliest by type alone.
  int GetPropertyEditor(const TTypeInfo* PropertyType, const TPersistent* Component,
                        const QString& PropertyName) const;
  int EventEditorItem() const { return FEventEditorItem; }

 private:
  int FEventEditorItem = -1;
};

// Hides the properties of the class named in `Properties` (separated by ";")
// from the object inspector.
void vlxRegisterHiddenProperties(TClass ComponentClass, const QString& Properties);

class TvlxExportFilterItem : public TCollectionItem {
  VELMORA_CLASS(TvlxExportFilterItem, TCollectionItem)

 public:
  explicit TvlxExportFilterItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  TvlxCustomExportFilter* Filter = nullptr;  // not owned
};

class TvlxExportFilterCollection : public TCollection {
  VELMORA_CLASS(TvlxExportFilterCollection, TCollection)

 public:
  TvlxExportFilterCollection();

  TvlxExportFilterItem* GetItem(int Index) const { return static_cast<TvlxExportFilterItem*>(Items(Index)); }

  // Nothing for nullptr or a filter already present.
  void Register(TvlxCustomExportFilter* Filter);
  void Unregister(TvlxCustomExportFilter* Filter);
};

class TvlxWizardItem : public TCollectionItem {
  VELMORA_CLASS(TvlxWizardItem, TCollectionItem)

 public:
  explicit TvlxWizardItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  TvlxWizardClass ClassRef = nullptr;
  TBitmap* ButtonBmp = nullptr;  // not owned
  int ButtonImageIndex = -1;
  bool IsToolbarWizard = false;
};

class TvlxWizardCollection : public TCollection {
  VELMORA_CLASS(TvlxWizardCollection, TCollection)

 public:
  TvlxWizardCollection();

  TvlxWizardItem* GetItem(int Index) const { return static_cast<TvlxWizardItem*>(Items(Index)); }

  // Nothing when the class is present.
  void Register(TvlxWizardClass ClassRef, TBitmap* ButtonBmp, bool IsToolbarWizard);
  void Register1(TvlxWizardClass ClassRef, int ImageIndex);
  void Unregister(TvlxWizardClass ClassRef);

 private:
  bool Contains(TvlxWizardClass ClassRef) const;
};

// The process-wide registries, created on first use.
TvlxObjectCollection* vlxObjectRegistry();
TvlxComponentEditorCollection* vlxComponentEditorRegistry();
TvlxPropertyEditorCollection* vlxPropertyEditorRegistry();
TvlxExportFilterCollection* vlxExportFilterRegistry();
TvlxWizardCollection* vlxWizardRegistry();
// Frees the object, component editor, property editor, export filter and
// wizard registries in that order (library shutdown).
void vlxFreeRegistries();

}  // namespace velmora
