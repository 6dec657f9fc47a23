// What a server tells about its tables' indexes, its stored procedures and
// the parameters of a statement, and the call of a stored procedure: each
// QtSql driver in its own way. SQLite answers through its pragma functions,
// PostgreSQL and Firebird through their system catalogs, an ODBC data
// source through the driver manager's catalog functions on the connection.
//
// A procedure is called as its server calls one: "EXECUTE PROCEDURE" on
// Firebird, "CALL" (a procedure) or "SELECT * FROM" (a function) on
// PostgreSQL, the ODBC call escape through ODBC; SQLite has none. Values go
// in as bound parameters; output parameters take the values the server
// returns for them (as output parameters, or as the columns of the row the
// call returns, by name or else in order).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/data/DB.h"

namespace velmora {

class TSQLConnection;

// One index of a table: its name, its fields in key order.
struct TSQLIndex {
  QString Name;
  QStringList Fields;
  bool Primary = false;
  bool Unique = false;
};

class TSQLCatalog {
 public:
  // Opens the connection.
  explicit TSQLCatalog(TSQLConnection& Connection);

  // The indexes of a table (the parts of its name as the server keeps them,
  // TSQLConnection::TableNameParts), the primary key among them.
  std::vector<TSQLIndex> Indexes(const QStringList& Table);
  // The parameters of a stored procedure in call order: name, data type and
  // direction of each. Raises EDatabaseError when the server has no such
  // procedure, or no stored procedures at all.
  void ProcedureParams(const QString& Procedure, TParams& Params);
  // Runs the procedure with the input parameters of Params; its output
  // parameters take what the procedure returns. Params are matched with
  // the procedure's parameters by name, or else by position.
  void ExecProc(const QString& Procedure, TParams& Params, bool ByName);
  // The data types the server derives for the parameters ("?" in order) of
  // a statement; empty where the server tells nothing (only ODBC data
  // sources describe parameters), ftUnknown for a parameter it cannot type.
  std::vector<TFieldType> StatementParamTypes(const QString& Statement);

 private:
  TSQLConnection& FConnection;
};

}  // namespace velmora
