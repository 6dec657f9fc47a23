// The query builder's tests: an engine over a fixed catalogue (and, for the
// result, a real SQLite query), and a grid and table area wired to the core
// as the builder window wires them.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

#include "data/querybuilder/tvkClass.h"
#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkEngine.h"
#include "platform/data/SqlDataSet.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Lets builder tests run without a live database connection: an engine answers catalogue questions
// from an in-memory map, a SQL script creates the same tables for real databases, and a test base
// wires engine, grid and table area into the one global core. Tests place tables, check fields and
// add links through the helpers, then ask tvkCore() for SQL. Catalogue and script must agree on
// table and column names, because SQL generated from the first is run against tables made by the
// second.
class CatalogueEngine : public TtvkEngine {
 public:
  using Columns = std::vector<std::pair<QString, int>>;
  explicit CatalogueEngine(QMap<QString, Columns> Tables) : TtvkEngine(nullptr), FTables(std::move(Tables)) {}

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override
  {
    AFieldList.Clear();
    // The star takes index 0, so catalogue columns start at 1. Tests that address fields by number
    // rely on this.
    TtvkField* star = AFieldList.Add();
    star->SetFieldName(QStringLiteral("*"));
    // value() gives an empty list for an unknown table, which then has the star as its sole field.
    for (const auto& [name, type] : FTables.value(ATableName)) {
      TtvkField* field = AFieldList.Add();
      field->SetFieldName(name);
      field->SetFieldType(type);
    }
  }
  void ReadTableList(TStrings* ATableList) override
  {
    ATableList->Clear();
    // QMap keeps its keys sorted, so the list follows key order and not the order in
    // ShopCatalogue: capitals come before "order".
    for (const QString& name : FTables.keys())
      ATableList->Add(name);
  }
  TDataSet* ResultDataSet() override { return &FQuery; }
  void SetSQL(const QString& Value) override { FQuery.SQL().SetText(Value); }

  TSQLConnection& Connection() { return FConnection; }
  void UseConnection() { FQuery.SetSQLConnection(&FConnection); }

 private:
  QMap<QString, Columns> FTables;
  TSQLConnection FConnection;
  // Declared after FConnection and so destroyed before it, which keeps the connection alive for as
  // long as the query may point to it.
  TSQLQuery FQuery;
};

// Customers (id, name, city) and Orders (id, cust_id, amount, placed) as
// the fixture database holds them; names with blanks and keywords too.
inline QMap<QString, CatalogueEngine::Columns> ShopCatalogue()
{
  // The numbers are field type codes: 1 text, 2 Smallint, 3 Integer, 6 Float, 9 Date, 11 DateTime.
  return {{QStringLiteral("Customers"), {{"id", 3}, {"name", 1}, {"city", 1}}},
          {QStringLiteral("Orders"), {{"id", 3}, {"cust_id", 3}, {"amount", 6}, {"placed", 9}}},
          {QStringLiteral("OrderItems"), {{"order_id", 3}, {"qty", 2}, {"shipped", 11}}},
          {QStringLiteral("Order Items"), {{"order id", 3}, {"Item Name", 1}}},
          {QStringLiteral("order"), {{"id", 3}, {"group", 1}}}};
}

// The fixture's SQL script, for sqlite3 and psql alike.
inline QByteArray ShopScript()
{
  // Mixed-case names are quoted because PostgreSQL would fold them to lower case. The rows are
  // chosen for joins: Cid has no order, and "Order Items" and "order" share just id 10.
  return "CREATE TABLE \"Customers\" (id INTEGER, name VARCHAR(20), city VARCHAR(20));\n"
         "CREATE TABLE \"Orders\" (id INTEGER, cust_id INTEGER, amount REAL, placed DATE);\n"
         "CREATE TABLE \"Order Items\" (\"order id\" INTEGER, \"Item Name\" VARCHAR(20));\n"
         "CREATE TABLE \"order\" (id INTEGER, \"group\" VARCHAR(20));\n"
         "INSERT INTO \"Customers\" VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome'), (3, 'Cid', 'Oslo');\n"
         "INSERT INTO \"Orders\" VALUES (10, 1, 5.5, '2026-01-02'), (11, 1, 7, '2026-01-03'),"
         " (12, 2, 3, '2026-02-01');\n"
         "INSERT INTO \"Order Items\" VALUES (10, 'Pen'), (11, 'Ink');\n"
         "CREATE TABLE \"OrderItems\" (order_id INTEGER, qty SMALLINT, shipped TIMESTAMP);\n"
         "INSERT INTO \"OrderItems\" VALUES (10, 1, '2026-01-02'), (11, 2, '2026-01-03');\n"
         "INSERT INTO \"order\" VALUES (10, 'big'), (12, 'small');\n";
}

class QueryBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Engine = std::make_unique<CatalogueEngine>(ShopCatalogue());
    Form = std::make_unique<TForm>(nullptr);
    // Form owns the area and the grid; the fixture's raw pointers are views that dangle once Form
    // is reset.
    Area = new TtvkTableArea(Form.get());
    Area->SetParent(Form.get());
    Area->SetBounds(0, 0, 600, 400);
    Grid = new TtvkGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 400, 600, 160);
    tvkCore()->SetEngine(Engine.get());
    tvkCore()->SetGrid(Grid);
    tvkCore()->SetTableArea(Area);
    tvkCore()->SetUsingQuotes(false);
  }
  void TearDown() override
  {
    // The model is cleared while engine and windows still exist. The core itself goes last, after
    // the form has deleted its area and grid.
    tvkCore()->Clear();
    tvkCore()->SetEngine(nullptr);
    Form.reset();
    tvkFreeCore();
  }

  // Checks the field (raw name) of a table window as a user does.
  void Check(TtvkTable* Table, const QString& Field)
  {
    for (int i = 0; i < Table->FieldList()->Count(); ++i)
      if (Table->FieldList()->Items(i)->RawFieldName() == Field) {
        // Goes through the check list box, not the field, so that the grid gains its row; LastRow
        // then reaches that row.
        Table->CheckListBox()->CheckField(i, true);
        return;
      }
    ADD_FAILURE() << "no field " << Field.toStdString();
  }
  TtvkField* FieldOf(TtvkTable* Table, const QString& Field)
  {
    for (int i = 0; i < Table->FieldList()->Count(); ++i)
      if (Table->FieldList()->Items(i)->RawFieldName() == Field) return Table->FieldList()->Items(i);
    ADD_FAILURE() << "no field " << Field.toStdString();
    return nullptr;
  }
  TtvkLink* Link(TtvkTable* Source, const QString& SourceField, TtvkTable* Dest, const QString& DestField)
  {
    return Area->AddLink(Source, FieldOf(Source, SourceField), Dest, FieldOf(Dest, DestField));
  }
  // Needs at least one row, so call it after Check: with an empty grid the index would be -1.
  TGridColumn& LastRow() { return *Grid->Column(Grid->RowCount() - 1); }
  // A SQLite file made by sqlite3 from the fixture script.
  QString MakeSqlite()
  {
    const QString file = Dir.filePath(QStringLiteral("shop.db"));
    // The script's CREATE TABLE statements would fail on an existing file, so later calls in the
    // same test reuse the first one.
    if (QFile::exists(file)) return file;
    const ToolResult r = runTool(QStringLiteral("sqlite3"), {file}, ShopScript());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return file;
  }

  QTemporaryDir Dir;
  std::unique_ptr<CatalogueEngine> Engine;
  std::unique_ptr<TForm> Form;
  TtvkTableArea* Area = nullptr;
  TtvkGrid* Grid = nullptr;
};

}  // namespace velmora::test
