// Property editors and the property list behind the designer's object
// inspector: an editor turns one published property of one or more
// components into text, offers values, opens a dialog or draws its value;
// the property list turns a component (or a selection) into rows with an
// editor each, and sub-rows for sets and sub-objects. The editors of the
// basic property kinds are here; the designer derives more and registers
// them in the property editor registry (vlxRegistries.h).
#pragma once

#include <QString>
#include <memory>

#include "core/vlxRegistries.h"
#include "platform/base/Collection.h"
#include "platform/base/Lists.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"

namespace velmora {

class TCanvas;
class TvlxComponent;
class TvlxCustomDesigner;
class TvlxPropertyList;

VELMORA_ENUM(TvlxPropertyAttribute, paValueList, paSortList, paDialog, paMultiSelect, paSubProperties,
             paReadOnly, paOwnerDraw)
VELMORA_SET(TvlxPropertyAttributes, TvlxPropertyAttribute)

class TvlxPropertyEditor : public TObject {
  VELMORA_CLASS(TvlxPropertyEditor, TObject)

 public:
  // Editors are created by class (vlxCreatePropertyEditor), then given the
  // designer and their components.
  TvlxPropertyEditor();
  ~TvlxPropertyEditor() override;

  // Fills the value list and sets the entry after the current value (the
  // first after the last one or an unknown one): a double click steps
  // through the values. False when there are none.
  virtual bool Edit();
  virtual TvlxPropertyAttributes GetAttributes();
  // The row's name: the property's name.
  virtual QString GetName();
  // Extra width of the drop-down list: ItemHeight + 2.
  virtual int GetExtraLBSize();
  virtual QString GetValue();
  // Clears the value list, sorted exactly when the attributes hold paSortList.
  virtual void GetValues();
  virtual void SetValue(const QString& Value);
  // An entry of the drop-down list: fills ARect, writes the entry after an
  // image gap of ItemHeight + 4.
  virtual void OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected);
  // The value cell: the value after a gap of ItemHeight - 2.
  virtual void OnDrawItem(TCanvas* Canvas, const TRect& ARect);

  TvlxCustomDesigner* Designer() const { return FDesigner; }
  void SetDesigner(TvlxCustomDesigner* Value) { FDesigner = Value; }
  // The edited components (TPersistent) and their property infos, in the
  // same order.
  TList* CompList() const { return FCompList.get(); }
  TList* PropList() const { return FPropList.get(); }
  void AddComponent(TPersistent* Component, const TPropInfo* PropInfo);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value) { FItemHeight = Value; }
  TStringList* Values() const { return FValues.get(); }

  TPersistent* Component() const;
  TvlxComponent* vlComponent() const;
  const TPropInfo* PropInfo() const;
  QString Value() { return GetValue(); }
  void SetValueText(const QString& Value) { SetValue(Value); }

 protected:
  // The property of the first component.
  qint64 ReadOrdValue() const;
  double ReadFloatValue() const;
  QString ReadStrValue() const;
  TObject* ReadObjectValue() const;
  // To every edited component whose property can be written.
  void WriteOrdValue(qint64 Value);
  void WriteFloatValue(double Value);
  void WriteStrValue(const QString& Value);
  void WriteObjectValue(TObject* Value);
  void AddValue(const QString& S) { FValues->Add(S); }
  TPersistent* ComponentAt(int Index) const;
  const TPropInfo* PropInfoAt(int Index) const;
  // Raises the string table's "prInvProp".
  [[noreturn]] static void InvalidProperty();

 private:
  TvlxCustomDesigner* FDesigner = nullptr;
  std::unique_ptr<TList> FCompList;
  std::unique_ptr<TList> FPropList;
  int FItemHeight = 0;
  std::unique_ptr<TStringList> FValues;
};

// ---- the basic kinds

class TvlxIntegerProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxIntegerProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  // Decimal, or hexadecimal after "$"; a bad text raises EConvertError.
  void SetValue(const QString& Value) override;
};

class TvlxFloatProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxFloatProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  // "," and "." both serve as the decimal separator; blanks are trimmed.
  void SetValue(const QString& Value) override;
};

class TvlxCharProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxCharProperty, TvlxPropertyEditor)

 public:
  // The character for codes 33 to 255, else "#code".
  QString GetValue() override;
  void SetValue(const QString& Value) override;
};

class TvlxStringProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxStringProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  void SetValue(const QString& Value) override;
};

class TvlxEnumProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxEnumProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxSetProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxSetProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
};

// One member of a set, as a sub-row of the set's row.
class TvlxSetElementProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxSetElementProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetName() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;

  int FElement = 0;
};

class TvlxClassProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxClassProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
};

class TvlxComponentProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxComponentProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  // The objects of the component's page (of the component itself when it
  // is not a report component) that fit the property's class, but the
  // component itself.
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxNameProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxNameProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {}; }
};

class TvlxColorProperty : public TvlxIntegerProperty {
  VELMORA_CLASS(TvlxColorProperty, TvlxIntegerProperty)

 public:
  // The platform's colour dialog; OK writes to every edited component.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
  void OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected) override;
  void OnDrawItem(TCanvas* Canvas, const TRect& ARect) override;
};

class TvlxFontProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxFontProperty, TvlxClassProperty)

 public:
  // The platform's font dialog on a copy; OK assigns it to every edited
  // component's font.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
};

class TvlxFontNameProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxFontNameProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  void GetValues() override;
};

class TvlxFontCharsetProperty : public TvlxIntegerProperty {
  VELMORA_CLASS(TvlxFontCharsetProperty, TvlxIntegerProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxModalResultProperty : public TvlxIntegerProperty {
  VELMORA_CLASS(TvlxModalResultProperty, TvlxIntegerProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxShortCutProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxShortCutProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxCursorProperty : public TvlxIntegerProperty {
  VELMORA_CLASS(TvlxCursorProperty, TvlxIntegerProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxDateTimeProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxDateTimeProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  void SetValue(const QString& Value) override;
};

class TvlxDateProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxDateProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  void SetValue(const QString& Value) override;
};

class TvlxTimeProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxTimeProperty, TvlxPropertyEditor)

 public:
  QString GetValue() override;
  void SetValue(const QString& Value) override;
};

// ---- the property list

class TvlxPropertyItem : public TCollectionItem {
  VELMORA_CLASS(TvlxPropertyItem, TCollectionItem)

 public:
  explicit TvlxPropertyItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}
  // Frees the editor and the sub-list.
  ~TvlxPropertyItem() override;

  TvlxPropertyEditor* Editor() const { return FEditor; }
  void SetEditor(TvlxPropertyEditor* Value) { FEditor = Value; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value) { FExpanded = Value; }
  TvlxPropertyList* SubProperty() const { return FSubProperty; }
  void SetSubProperty(TvlxPropertyList* Value) { FSubProperty = Value; }

 private:
  TvlxPropertyEditor* FEditor = nullptr;
  bool FExpanded = false;
  TvlxPropertyList* FSubProperty = nullptr;
};

class TvlxPropertyList : public TCollection {
  VELMORA_CLASS(TvlxPropertyList, TCollection)

 public:
  // An empty list.
  explicit TvlxPropertyList(TvlxCustomDesigner* Designer = nullptr);

  TvlxPropertyItem* Items(int Index) const
  {
    return static_cast<TvlxPropertyItem*>(TCollection::Items(Index));
  }
  TPersistent* Component() const { return FComponent; }
  // Clears the list and fills it with the component's published properties
  // (sorted by name without regard to case), each with its editor; nullptr
  // leaves it empty.
  void SetComponent(TPersistent* Value);
  TvlxCustomDesigner* Designer() const { return FDesigner; }
  TvlxPropertyList* Parent() const { return FParent; }
  void SetParent(TvlxPropertyList* Value) { FParent = Value; }
  // The item whose editor edits the named property (case-sensitive); nullptr.
  TvlxPropertyItem* Find(const QString& PropertyName) const;

 private:
  void FillSetElements(TvlxPropertyItem* Item, const TPropInfo* Prop);

  TPersistent* FComponent = nullptr;
  TvlxCustomDesigner* FDesigner;
  TvlxPropertyList* FParent = nullptr;
};

// The editor of one property of Component: the registered editor class,
// else DefaultClass (none: nullptr; a registration without editor hides
// the property: nullptr). The component and the property info are its
// first entries.
TvlxPropertyEditor* vlxCreatePropertyEditor(TClass DefaultClass, TPersistent* Component,
                                            const TPropInfo* PropInfo, TvlxPropertyList* List);

// The rows of a selection: one component's full list, or for several only
// the properties all of them share (same name and kind) whose editors allow
// several components; those editors then edit every component. nullptr for
// an empty selection; the caller owns the result.
TvlxPropertyList* vlxBuildCommonPropertyList(TList* Components, TvlxCustomDesigner* Designer);

// Registers the editors of the basic named types (component names, colours,
// fonts, font names and charsets, modal results, shortcuts, cursors, dates
// and times). The registry's start-up step; once per registry.
void vlxRegisterBasePropertyEditors();

}  // namespace velmora
