// The query builder's contract with a database (TtvkEngine, which every
// database family implements), the fields of a placed table, the builder's
// exception and the name tables of its SQL text.
#pragma once

#include <QString>

#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"

namespace velmora {

class TDataSet;
class TStrings;

VELMORA_DECLARE_EXCEPTION(EtvkError, Exception)

// The text of a table, alias or field name as the generated SQL needs it:
// enclosed in double quotes (inner double quotes doubled) when it is empty,
// holds anything but letters, digits and "_", starts with a digit or is an
// SQL keyword; otherwise, when it is not all upper case and UsingQuotes is
// set, enclosed in double quotes; otherwise unchanged. The names come from
// the database's catalogue, so a quoted name always names the same object.
QString tvkQuoteName(const QString& Name, bool UsingQuotes);

// The comma list of SQL keywords (colouring of the SQL memo, quoting).
const QString& tvkSQLKeywords();

// "INNER JOIN" ... "FULL OUTER JOIN" for the join types 0..3.
QString tvkJoinTypeText(int JoinType);
// "=", "<", ">", "<=", ">=", "<>" for the operator codes 0..5: the one order
// of the link-options dialog and of the generated SQL.
QString tvkJoinOperatorText(int JoinOperator);
inline constexpr int tvkJoinOperatorCount = 6;
inline constexpr int tvkJoinTypeCount = 4;

// The type name shown next to a field for a platform field-type code; codes
// above 29 show as "Unknown".
QString tvkFieldTypeName(int FieldType);

// One column of a placed table.
class TtvkField : public TCollectionItem {
  VELMORA_CLASS(TtvkField, TCollectionItem)

 public:
  explicit TtvkField(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(FieldType).Default(0);
    VELMORA_PROP(Linked).Default(false);
  }

  // The name quoted as the SQL needs it (tvkQuoteName with the core's
  // UsingQuotes); writing stores the raw name.
  QString FieldName() const;
  void SetFieldName(const QString& Value) { FFieldName = Value; }
  const QString& RawFieldName() const { return FFieldName; }
  int FieldType() const { return FFielType; }
  void SetFieldType(int Value) { FFielType = Value; }
  bool Linked() const { return FLinked; }
  void SetLinked(bool Value) { FLinked = Value; }

 private:
  QString FFieldName;
  int FFielType = 0;
  bool FLinked = false;
};

class TtvkFieldList : public TCollection {
  VELMORA_CLASS(TtvkFieldList, TCollection)

 public:
  TtvkFieldList() : TCollection(TtvkField::StaticClass()) {}
  TtvkField* Add() { return static_cast<TtvkField*>(TCollection::Add()); }
  TtvkField* Items(int Index) const { return static_cast<TtvkField*>(TCollection::Items(Index)); }
  // The index of the item, -1 when it is not in the list.
  int IndexOf(const TtvkField* Field) const;
};

// How the builder reaches a database.
class TtvkEngine : public TComponent {
  VELMORA_CLASS(TtvkEngine, TComponent)

 public:
  explicit TtvkEngine(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(ShowSystemTables).Default(false); }

  bool ShowSystemTables() const { return FShowSystemTables; }
  void SetShowSystemTables(bool Value) { FShowSystemTables = Value; }

  // Clears the list, then adds the pseudo-field "*" (type 0) and one field
  // per column of the table with its name and platform type code.
  virtual void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) = 0;
  // Fills the list with the names of the tables that can be placed.
  virtual void ReadTableList(TStrings* ATableList) = 0;
  // The dataset that shows the result of the generated SQL.
  virtual TDataSet* ResultDataSet() = 0;
  // Sets the SQL text of ResultDataSet.
  virtual void SetSQL(const QString& Value) = 0;

 protected:
  bool FShowSystemTables = false;
};

}  // namespace velmora
