// Report variables: named values (normally expression texts) grouped into
// categories, and the associative array scripts use.
//
// A category is an item whose name begins with a blank; its variables are
// the items after it up to the next item whose name begins with a blank or
// is empty. Names are compared ignoring case; the first match wins.
#pragma once

#include <QString>

#include "platform/base/Collection.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Variant.h"

namespace velmora {

class TStream;
class TStrings;
class TvlxXMLItem;

class TvlxVariable : public TCollectionItem {
  VELMORA_CLASS(TvlxVariable, TCollectionItem)

 public:
  explicit TvlxVariable(TCollection* Collection = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(Value);
  }

  QString Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  // Null for a new item.
  Variant Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }

  // From another variable: name and value; other sources change nothing.
  void Assign(TPersistent* Source) override;

 private:
  QString FName;
  Variant FValue = Variant::Null();
};

class TvlxVariables : public TCollection {
  VELMORA_CLASS(TvlxVariables, TCollection)

 public:
  TvlxVariables();

  TvlxVariable* Add() { return static_cast<TvlxVariable*>(TCollection::Add()); }
  TvlxVariable* Insert(int Index) { return static_cast<TvlxVariable*>(TCollection::Insert(Index)); }
  TvlxVariable* Items(int Index) const { return static_cast<TvlxVariable*>(TCollection::Items(Index)); }

  // The first item (variable or category) of that name; -1 when none.
  int IndexOf(const QString& Name) const;
  // The value of the first item of that name; Null when none.
  Variant Variables(const QString& Name) const;
  // Sets that item's value; appends a new variable when none.
  void SetVariables(const QString& Name, const Variant& Value);

  // The category names in list order (at most 255 characters each).
  void GetCategoriesList(TStrings& List, bool ClearList = true) const;
  // The names of the category's variables; an empty Category lists the
  // items before the first category (or item with an empty name).
  void GetVariablesList(const QString& Category, TStrings& List) const;
  // Deletes the category with its variables; nothing when it is missing.
  void DeleteCategory(const QString& Name);
  void DeleteVariable(const QString& Name);
  // Nothing when ACategory is missing. An existing AName (anywhere) takes
  // the value and stays where it is; otherwise a new variable goes directly
  // after the category's last variable.
  void AddVariable(const QString& ACategory, const QString& AName, const Variant& AValue);

  // Variables files: root "variables", one "item" per variable whose
  // attributes are its properties as the template serializer writes them (a
  // value reads back as a string). A missing file raises EFOpenError.
  void LoadFromFile(const QString& FileName);
  void LoadFromStream(TStream& Stream);
  void LoadFromXMLItem(const TvlxXMLItem& Item, bool OldXMLFormat);
  // Saved atomically, indented.
  void SaveToFile(const QString& FileName) const;
  void SaveToStream(TStream& Stream) const;
  void SaveToXMLItem(TvlxXMLItem& Item) const;

 private:
  // Index of the category item " " + Name; -1 when none.
  int CategoryIndex(const QString& Name) const;
  // One past the last variable of the category at Index.
  int CategoryEnd(int Index) const;
};

// The associative array of scripts: keys are compared by their text form,
// ignoring case.
// The process-wide variables that every report sees (created on first use,
// freed at shut-down).
TvlxVariables& vlxGlobalVariables();
void vlxFreeGlobalVariables();

class TvlxArray : public TCollection {
  VELMORA_CLASS(TvlxArray, TCollection)

 public:
  TvlxArray();

  TvlxVariable* Item(int Index) const { return static_cast<TvlxVariable*>(TCollection::Items(Index)); }
  int IndexOf(const Variant& Name) const;
  // The value stored under the key; Null when none.
  Variant Items(const Variant& Key) const;
  // Replaces the value under the key, or appends an item named by the key.
  void SetItems(const Variant& Key, const Variant& Value);
};

}  // namespace velmora
