/*
 * Reads indexes, procedure parameters and statement parameter types from the server's catalog, and
 * runs stored procedures with what it learned. The route depends on the driver and the server:
 * ODBC catalog functions through a statement of our own, or queries on the system tables for
 * SQLite, PostgreSQL and Firebird. Running a procedure first reads its parameters, pairs them with
 * the given ones, builds the call in the server's form and then stores outputs back into the given
 * parameters. Calls that reach the server go through the connection's WaitForServer, and failures
 * surface as EDatabaseError.
 */
#include "platform/data/SqlCatalog.h"

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "platform/base/SysUtils.h"
#include "platform/data/SqlDataSet.h"

namespace velmora {

namespace {

// The false keeps QtSql from opening the connection on its own; the constructor of TSQLCatalog has
// opened it through the connection object.
QSqlDatabase CatalogDatabase(const TSQLConnection& Connection)
{
  return QSqlDatabase::database(Connection.ConnectionName(), false);
}

// An empty or blank detail leaves the message without a trailing colon, so callers may pass a
// driver's text unchecked.
[[noreturn]] void CatalogError(const QString& What, const QString& Detail)
{
  const QString detail = Detail.trimmed();
  throw EDatabaseError(detail.isEmpty() ? What : What + QStringLiteral(": ") + detail);
}

// The rows of a catalog query run with bound values, each call to the
// server within the connection's time-out.
std::vector<QVariantList> CatalogRows(TSQLConnection& Connection, const QSqlDatabase& Db, const QString& Sql,
                                      const QVariantList& Values)
{
  QSqlQuery query(Db);
  // The rows are copied out in one pass, so the driver need not keep them for going back.
  query.setForwardOnly(true);
  Connection.PrepareStatement(query, Sql, -1);
  for (qsizetype i = 0; i < Values.size(); ++i)
    query.bindValue(int(i), Values[i]);
  std::vector<QVariantList> rows;
  const QString what = QStringLiteral("Cannot read the catalog");
  // Running and fetching share one function so that both happen inside the wait; a false return
  // leads to the query's last error being raised.
  const auto read = [&query, &rows] {
    if (!query.exec()) return false;
    while (query.next()) {
      QVariantList row;
      for (int c = 0; c < query.record().count(); ++c)
        row << query.value(c);
      rows.push_back(row);
    }
    return true;
  };
  if (!Connection.WaitForServer(read, &query, -1, what)) CatalogError(what, query.lastError().text());
  return rows;
}

// A name written without quotes, as the server keeps it (quotes dropped
// when written with them): Firebird keeps such names in upper case,
// PostgreSQL in lower case.
QString CatalogFoldedName(TSQLServer Server, const QString& Name)
{
  // "Orders" in quotes gives Orders on each server; without quotes it gives ORDERS on Firebird,
  // orders on PostgreSQL and stays as written elsewhere. The length test keeps a lone quote
  // character from counting as a pair.
  const QString name = Name.trimmed();
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
    return name.mid(1, name.size() - 2);
  if (Server == ssFirebird) return name.toUpper();
  if (Server == ssPostgreSQL) return name.toLower();
  return name;
}

// The first row whose first value is the exact (else the folded) name.
const QVariantList* CatalogPreferred(const std::vector<QVariantList>& Rows, const QString& Exact)
{
  // Callers ask the catalog for both spellings at once, so the rows may hold Sales and sales;
  // asking for Sales takes the exact one whatever the order. The pointer returned leads into Rows,
  // which must outlive it; no rows give nullptr.
  for (const QVariantList& row : Rows)
    if (row.value(0).toString().trimmed() == Exact) return &row;
  return Rows.empty() ? nullptr : &Rows.front();
}

// The kinds of PostgreSQL's type names (information_schema.parameters).
TFieldType PgFieldType(const QString& Type)
{
  // Types not listed, such as "character varying" or "uuid", travel as text. The space in "time "
  // matters: it takes in "time without time zone" but keeps out "timestamp without time zone",
  // which has its own test.
  if (Type == u"smallint") return ftSmallint;
  if (Type == u"integer") return ftInteger;
  if (Type == u"bigint") return ftLargeint;
  if (Type == u"real" || Type == u"double precision") return ftFloat;
  if (Type == u"numeric") return ftBCD;
  if (Type == u"boolean") return ftBoolean;
  if (Type == u"date") return ftDate;
  if (Type.startsWith(u"time ")) return ftTime;
  if (Type.startsWith(u"timestamp")) return ftDateTime;
  if (Type == u"bytea") return ftBlob;
  return ftWideString;
}

// The kinds of Firebird's field types (RDB$FIELDS).
TFieldType FirebirdFieldType(int Type, int Scale, int SubType)
{
  // Firebird stores exact decimals as scaled integers, with the scale as a negative power of ten.
  // A NUMERIC(9,2) is of type 8 with scale -2 and must become ftBCD, since as ftInteger it would
  // lose its fraction.
  switch (Type) {
    case 7:
      return Scale < 0 ? ftBCD : ftSmallint;
    case 8:
      return Scale < 0 ? ftBCD : ftInteger;
    case 16:
      return Scale < 0 ? ftBCD : ftLargeint;
    case 10:
    case 27:
      return ftFloat;
    case 12:
      return ftDate;
    case 13:
      return ftTime;
    case 35:
      return ftDateTime;
    case 23:
      return ftBoolean;
    case 261:
      return SubType == 1 ? ftWideMemo : ftBlob;
    default:
      return ftWideString;
  }
}

// The kinds of ODBC's SQL data types.
TFieldType OdbcFieldType(int Type)
{
  // Dates and times are listed under both their ODBC 3 and ODBC 2 codes, because a driver may
  // report either. An unlisted type gives ftUnknown, and CatalogTakeOutput then goes by the value
  // that comes back.
  switch (Type) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return ftSmallint;
    case SQL_INTEGER:
      return ftInteger;
    case SQL_BIGINT:
      return ftLargeint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ftFloat;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return ftBCD;
    case SQL_BIT:
      return ftBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return ftDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ftBlob;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return ftWideString;
    default:
      return ftUnknown;
  }
}

// ---- ODBC -------------------------------------------------------------------------------

// A text as the wide characters of the ODBC driver manager (UTF-16 here).
SQLWCHAR* OdbcText(const QString& Text)
{
  // The ODBC functions take pointers to non-const text even for input, hence the const_cast. The
  // result points into Text itself, so that string must live and stay unchanged until the call has
  // returned.
  static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(Text.utf16())));
}

// A statement of its own on the ODBC connection behind a QODBC database,
// for the catalog functions and parameter descriptions Qt does not offer.
class TOdbcStatement {
 public:
  // The statement is made on the connection QtSql already holds, so it sees the same session. The
  // connection handle stays QtSql's; the destructor gives back just the statement.
  explicit TOdbcStatement(const QSqlDatabase& Db)
  {
    const QVariant handle = Db.driver() ? Db.driver()->handle() : QVariant();
    // The ODBC driver of QtSql hands out its connection handle as a void*.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "void*") != 0)
      throw EDatabaseError(QStringLiteral("The ODBC connection is not open"));
    // The variant holds the handle itself, so constData points to the handle and has to be read
    // through once. The type name was compared above because this cast has no check of its own.
    SQLHANDLE connection = *static_cast<void* const*>(handle.constData());
    if (!connection) throw EDatabaseError(QStringLiteral("The ODBC connection is not open"));
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &FHandle)))
      throw EDatabaseError(QStringLiteral("Cannot make an ODBC statement"));
  }
  ~TOdbcStatement()
  {
    // Closes a cursor that may still be open, as when an exception ended the fetching early,
    // before the handle goes.
    SQLFreeStmt(FHandle, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, FHandle);
  }
  TOdbcStatement(const TOdbcStatement&) = delete;
  TOdbcStatement& operator=(const TOdbcStatement&) = delete;

  SQLHSTMT Handle() const { return FHandle; }

  // Raises with the driver's message unless Result is a success.
  void Check(SQLRETURN Result, const QString& What) const
  {
    // A success with information counts as a success too, so a text cut to the buffer's size does
    // not raise.
    if (SQL_SUCCEEDED(Result)) return;
    SQLWCHAR state[6] = {};
    SQLWCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString detail;
    // The length reported is that of the full message and may exceed the buffer, so the text is
    // limited to the 1023 characters that fit before the closing null.
    if (SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, FHandle, 1, state, &native, message,
                                     SQLSMALLINT(std::size(message)), &length)))
      detail = QString::fromUtf16(reinterpret_cast<const char16_t*>(message),
                                  std::min<qsizetype>(length, qsizetype(std::size(message)) - 1));
    CatalogError(What, detail);
  }

  bool Fetch()
  {
    const SQLRETURN result = SQLFetch(FHandle);
    // The end of the rows is not a success code, so it has to be tested before Check, which would
    // raise on it.
    if (result == SQL_NO_DATA) return false;
    Check(result, QStringLiteral("Cannot read the catalog"));
    return true;
  }

  // Column N (from 1) of the current row; empty for NULL.
  QString Text(int Column) const
  {
    SQLWCHAR buffer[1024] = {};
    SQLLEN length = 0;
    Check(SQLGetData(FHandle, SQLUSMALLINT(Column), SQL_C_WCHAR, buffer, sizeof(buffer), &length),
          QStringLiteral("Cannot read the catalog"));
    if (length == SQL_NULL_DATA) return QString();
    // The length comes in bytes, so 20 bytes are 10 characters. A longer value reports its full
    // length, and SQL_NO_TOTAL reports none; both end at the 1023 characters the buffer can hold.
    const qsizetype chars = std::min<qsizetype>(
        qsizetype(std::size(buffer)) - 1, length == SQL_NO_TOTAL ? qsizetype(std::size(buffer)) : length / 2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), chars).trimmed();
  }
  int Integer(int Column) const
  {
    // NULL reads as 0, so a caller cannot tell it from a stored zero.
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    Check(SQLGetData(FHandle, SQLUSMALLINT(Column), SQL_C_SLONG, &value, sizeof(value), &length),
          QStringLiteral("Cannot read the catalog"));
    return length == SQL_NULL_DATA ? 0 : int(value);
  }

 private:
  SQLHSTMT FHandle = SQL_NULL_HSTMT;
};

// ---- calls ------------------------------------------------------------------------------

// One parameter of a call: the procedure's own, and the given one it takes
// its value from and gives the output to (none when not given).
struct TCallParam {
  // Given points into the caller's TParams, which must not lose or replace its items while the
  // call is under way.
  QString Name;
  TParamType Direction;
  TFieldType Type;
  TParam* Given;
  // An unknown direction counts as input, so that the value of a parameter nobody described is
  // still sent.
  bool In() const { return Direction == ptInput || Direction == ptInputOutput || Direction == ptUnknown; }
  bool Out() const { return Direction == ptOutput || Direction == ptInputOutput || Direction == ptResult; }
};

// Pairs each parameter of the procedure with a given one, in the procedure's order, which the call
// text depends on later. By number, the third takes the third given one, outputs and results
// counted too. One without a partner stays in the list with a null Given; as an input it is sent
// as NULL.
std::vector<TCallParam> CatalogMatch(const TParams& Procedure, TParams& Given, bool ByName)
{
  std::vector<TCallParam> call;
  // A procedure whose parameters the server does not tell is called with
  // the ones given.
  const TParams& own = Procedure.Count() ? Procedure : Given;
  for (int i = 0; i < own.Count(); ++i) {
    const TParam& p = *own.Items(i);
    TParam* given = ByName ? Given.FindParam(p.Name()) : (i < Given.Count() ? Given.Items(i) : nullptr);
    // The server's word on the direction counts; the caller's is used where the server left it
    // unknown.
    const TParamType direction = given && p.ParamType() == ptUnknown ? given->ParamType() : p.ParamType();
    call.push_back({p.Name(), direction, p.DataType(), given});
  }
  return call;
}

// Stores a value the call returned into the given parameter.
void CatalogTakeOutput(const TCallParam& Param, const QVariant& Value)
{
  // An output nobody gave a parameter for is dropped.
  if (!Param.Given) return;
  // The caller's declared kind goes first, then the procedure's, and at last the kind of the value
  // itself, so an output is stored even when neither side names a type.
  TFieldType type = Param.Given->DataType() != ftUnknown ? Param.Given->DataType() : Param.Type;
  int size = 0;
  if (type == ftUnknown) type = TSQLValues::FieldTypeOf(Value.metaType().id(), 0, size);
  if (IsBlobFieldType(type) || type == ftBytes || type == ftVarBytes) {
    // NULL is stored apart because toByteArray would turn it into an empty array, which is a
    // different value.
    if (Value.isNull())
      Param.Given->SetValue(Variant::Null());
    else
      Param.Given->SetAsBytes(Value.toByteArray());
    return;
  }
  Param.Given->SetValue(TSQLValues::ValueOf(Value, type));
}

// Output parameters take the columns of the row a call returned: the
// column of the parameter's name, else the next column in order.
void CatalogTakeRow(const std::vector<TCallParam>& Call, const QStringList& Columns,
                    const QVariantList& Values)
{
  // With the columns total, n, note and the outputs N and Rest, N finds column 1 by name and moves
  // next to 2, so Rest, which matches no name, takes note.
  int next = 0;
  for (const TCallParam& p : Call) {
    if (!p.Out()) continue;
    qsizetype column = -1;
    for (qsizetype c = 0; c < Columns.size() && column < 0; ++c)
      if (Columns[c].compare(p.Name, Qt::CaseInsensitive) == 0) column = c;
    if (column < 0) column = next;
    next = int(column) + 1;
    // An output beyond the last column keeps the value it had.
    if (column < Values.size()) CatalogTakeOutput(p, Values[column]);
  }
}

// What an output parameter of the kind is bound with, so that the driver
// has room of the right type for the value that comes back.
QVariant CatalogOutputRoom(TFieldType Type)
{
  // The size of the bound value is the room there is: 8000 bytes for binary kinds and 4000
  // characters for texts. Kinds not listed, ftUnknown among them, are received as text.
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return QVariant(0);
    case ftLargeint:
      return QVariant(qlonglong(0));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return QVariant(0.0);
    case ftBoolean:
      return QVariant(false);
    case ftDate:
      return QVariant(QDate(1900, 1, 1));
    case ftTime:
      return QVariant(QTime(0, 0));
    case ftDateTime:
    case ftTimeStamp:
      return QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      return QVariant(QByteArray(8000, '\0'));
    default:
      return QVariant(QString(4000, QLatin1Char(' ')));
  }
}

// A value as PostgreSQL reads it in text form.
QByteArray PgText(const TParam& Param)
{
  // The declared kind of the parameter decides first; the kind of the value itself decides for the
  // rest.
  const Variant& v = Param.Value();
  switch (Param.DataType()) {
    case ftDate:
      return DateTimeToQDateTime(v.AsDate()).date().toString(Qt::ISODate).toUtf8();
    case ftTime:
      return DateTimeToQDateTime(v.AsDate()).time().toString(Qt::ISODateWithMs).toUtf8();
    case ftDateTime:
    case ftTimeStamp:
      return DateTimeToQDateTime(v.AsDate()).toString(Qt::ISODateWithMs).toUtf8();
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      // This is PostgreSQL's hex form of bytea: the bytes 0A FF become \x0aff. It also keeps zero
      // bytes out of a text that libpq reads up to its first null.
      return "\\x" + Param.AsBytes().toHex();
    default:
      break;
  }
  if (v.IsBoolean()) return v.AsBoolean() ? "true" : "false";
  if (v.VarType() == varDate) return DateTimeToQDateTime(v.AsDate()).toString(Qt::ISODateWithMs).toUtf8();
  // Seventeen significant digits bring a double back exactly: 0.1 is sent as 0.10000000000000001.
  // Other numbers go through 64-bit integers and have no exponent.
  if (v.IsNumeric())
    return v.VarType() == varDouble || v.VarType() == varSingle || v.VarType() == varCurrency
               ? QByteArray::number(v.AsDouble(), 'g', 17)
               : QByteArray::number(v.AsInt64());
  return VarToStr(v).toUtf8();
}

// A value PostgreSQL returned in text form, as Qt would give it.
QVariant PgValue(const PGresult* Result, int Row, int Column, TFieldType Type)
{
  // An invalid variant stands for NULL here. It must be tested first, because PQgetvalue gives an
  // empty text for NULL as well.
  if (PQgetisnull(Result, Row, Column)) return QVariant();
  const QString text = QString::fromUtf8(PQgetvalue(Result, Row, Column));
  switch (Type) {
    case ftBoolean:
      return text == u"t" || text == u"true";
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      // Skips the leading \x and reads the hex digits, the reverse of PgText.
      return QByteArray::fromHex(text.mid(2).toLatin1());
    case ftDateTime:
    case ftTimeStamp:
      // The first 23 characters reach to the milliseconds: "2024-05-01 12:30:45.123456" becomes
      // "2024-05-01T12:30:45.123". The T in place of the space makes it the ISO form.
      return QDateTime::fromString(text.left(23).replace(QLatin1Char(' '), QLatin1Char('T')),
                                   Qt::ISODateWithMs);
    default:
      return text;
  }
}

// The PostgreSQL routine of the name (exact, else folded) on the search
// path: its name, schema, specific name, kind ("PROCEDURE", "FUNCTION")
// and the type it returns; raises when there is none.
QVariantList PgRoutine(TSQLConnection& Connection, const QSqlDatabase& Db, const QString& Procedure)
{
  // Of several overloads the first by specific name is taken. That order is fixed so that
  // ProcedureParams and ExecProc, which each call this, settle on the same routine. Callers read
  // the columns by position, so their order in the SELECT must stay.
  const std::vector<QVariantList> found = CatalogRows(
      Connection, Db,
      QStringLiteral("SELECT routine_name, specific_schema, specific_name, routine_type, data_type "
                     "FROM information_schema.routines WHERE routine_name IN (?, ?) "
                     "AND routine_schema = ANY (current_schemas(false)) ORDER BY specific_name"),
      {Procedure.trimmed(), CatalogFoldedName(ssPostgreSQL, Procedure)});
  const QVariantList* routine = CatalogPreferred(found, Procedure.trimmed());
  if (!routine)
    throw EDatabaseError(QStringLiteral("The database has no stored procedure \"%1\"").arg(Procedure));
  return *routine;
}

}  // namespace

TSQLCatalog::TSQLCatalog(TSQLConnection& Connection) : FConnection(Connection)
{
  // The other methods go straight to the QtSql connection, which has to be open by then.
  FConnection.Open();
}

// ---- indexes ----------------------------------------------------------------------------

std::vector<TSQLIndex> TSQLCatalog::Indexes(const QStringList& Table)
{
  const QSqlDatabase db = CatalogDatabase(FConnection);
  // Table holds the parts of a qualified name: {"public", "orders"} gives the table orders in the
  // schema public, and a single part leaves the schema empty.
  const QString table = Table.isEmpty() ? QString() : Table.last();
  const QString schema = Table.size() > 1 ? Table[Table.size() - 2] : QString();
  std::vector<TSQLIndex> indexes;
  // Builds the list from rows of one field each: (ix, a), (ix, b), (pk, id) give ix with two
  // fields and pk with one. It compares with the last entry alone, so each source must deliver the
  // rows of an index together and in key order.
  auto segment = [&](const QString& Name, const QString& Field, bool Unique) {
    if (indexes.empty() || indexes.back().Name != Name) indexes.push_back({Name, {}, false, Unique});
    indexes.back().Fields << Field;
  };
  const QString what = QStringLiteral("Cannot read the indexes of \"%1\"").arg(table);
  if (FConnection.DriverName() == QLatin1String("QODBC")) {
    FConnection.WaitForServer(
        [&] {
          // The statement is made and freed inside the wait, so all of its driver calls happen
          // there.
          TOdbcStatement statement(db);
          statement.Check(
              SQLStatisticsW(statement.Handle(), nullptr, 0, schema.isEmpty() ? nullptr : OdbcText(schema),
                             schema.isEmpty() ? 0 : SQL_NTS, OdbcText(table), SQL_NTS, SQL_INDEX_ALL,
                             SQL_QUICK),
              what);
          // In the result of SQLStatistics, column 4 tells whether the index is non-unique, 6 is
          // its name, 7 the row's type and 9 the field. The SQL_TABLE_STAT row describes the table
          // as a whole and belongs to no index.
          while (statement.Fetch())
            if (statement.Integer(7) != SQL_TABLE_STAT)
              segment(statement.Text(6), statement.Text(9), statement.Integer(4) == SQL_FALSE);
          return true;
        },
        nullptr, -1, what);
  } else {
    switch (FConnection.Server()) {
      case ssSQLite:
        for (const QVariantList& row :
             CatalogRows(FConnection, db,
                         QStringLiteral("SELECT il.name, ii.name, il.\"unique\" FROM pragma_index_list(?) il "
                                        "JOIN pragma_index_info(il.name) ii ORDER BY il.seq, ii.seqno"),
                         {table}))
          segment(row[0].toString(), row[1].toString(), row[2].toInt() != 0);
        break;
      case ssPostgreSQL:
        // indkey is unnested with its position so that the fields keep their key order rather than
        // their order in the table. A key part that is an expression has no row in pg_attribute
        // and is left out. The name is quoted part by part, with inner quotes doubled, since
        // to_regclass parses it as SQL would; for a table it does not know it gives NULL, hence no
        // rows.
        for (const QVariantList& row :
             CatalogRows(FConnection, db,
                         QStringLiteral(
                             "SELECT i.relname, a.attname, x.indisunique FROM pg_index x "
                             "JOIN pg_class i ON i.oid = x.indexrelid "
                             "JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) ON true "
                             "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                             "WHERE x.indrelid = to_regclass(?) ORDER BY i.relname, k.n"),
                         {QStringList(Table)
                              .replaceInStrings(QStringLiteral("\""), QStringLiteral("\"\""))
                              .join(QStringLiteral("\".\""))
                              .prepend(QLatin1Char('"'))
                              .append(QLatin1Char('"'))}))
          segment(row[0].toString(), row[1].toString(), row[2].toBool());
        break;
      case ssFirebird:
        // Firebird pads catalog names with blanks, so they are trimmed before segment compares
        // them. A missing unique flag is NULL, which toInt turns into 0, not unique.
        for (const QVariantList& row : CatalogRows(
                 FConnection, db,
                 QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME), i.RDB$UNIQUE_FLAG "
                                "FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s "
                                "ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                "WHERE i.RDB$RELATION_NAME = ? "
                                "ORDER BY i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"),
                 {table}))
          segment(row[0].toString(), row[1].toString(), row[2].toInt() == 1);
        break;
      default:
        break;
    }
  }
  // The primary key: the index with its fields, or one of its own (SQLite
  // keeps an integer key in no index).
  QStringList escaped;
  // Quoting keeps upper and lower case as given when the driver looks up the table.
  for (const QString& part : Table)
    escaped << FConnection.QuoteIdentifier(part);
  QSqlIndex primary;
  // Looking up the primary key may ask the server, so it runs inside the wait like the queries
  // above.
  FConnection.WaitForServer(
      [&] {
        primary = db.primaryIndex(escaped.join(QLatin1Char('.')));
        return true;
      },
      nullptr, -1, what);
  QStringList fields;
  for (int i = 0; i < primary.count(); ++i)
    fields << primary.fieldName(i);
  if (fields.isEmpty()) return indexes;
  // The first index with the same fields in the same order is marked as the primary key, and as
  // unique. An index on (b, a) does not match a key on (a, b).
  for (TSQLIndex& index : indexes)
    if (index.Fields == fields &&
        (primary.name().isEmpty() || index.Name == primary.name() || !index.Primary)) {
      index.Primary = index.Unique = true;
      return indexes;
    }
  // An SQLite table with an integer key on id and no matching index gets an entry of its own with
  // the field id, called PRIMARY if the driver names none.
  indexes.push_back(
      {primary.name().isEmpty() ? QStringLiteral("PRIMARY") : primary.name(), fields, true, true});
  return indexes;
}

// ---- procedures ---------------------------------------------------------------------------

void TSQLCatalog::ProcedureParams(const QString& Procedure, TParams& Params)
{
  // Whatever the caller had in Params is replaced, values included. ExecProc therefore reads into
  // a list of its own.
  Params.Clear();
  const QSqlDatabase db = CatalogDatabase(FConnection);
  const TSQLServer server = FConnection.Server();
  const QString folded = CatalogFoldedName(server, Procedure);
  auto missing = [&] {
    throw EDatabaseError(QStringLiteral("The database has no stored procedure \"%1\"").arg(Procedure));
  };
  // PostgreSQL's catalog tells more than ODBC's catalog functions do.
  if (FConnection.DriverName() == QLatin1String("QODBC") && server != ssPostgreSQL) {
    const QString what = QStringLiteral("Cannot read the parameters of \"%1\"").arg(Procedure);
    FConnection.WaitForServer(
        [&] {
          TOdbcStatement statement(db);
          // A name the driver does not know gives no rows rather than an error, so Params stays
          // empty and CatalogMatch falls back on the parameters given.
          statement.Check(SQLProcedureColumnsW(statement.Handle(), nullptr, 0, nullptr, 0, OdbcText(folded),
                                               SQL_NTS, nullptr, 0),
                          what);
          while (statement.Fetch()) {
            // The position in this table is ODBC's code for the kind of column: 1 is input, 2
            // input and output, 4 output, 5 the return value. Its order must not change.
            static const TParamType kinds[] = {ptUnknown, ptInput,  ptInputOutput,
                                               ptUnknown, ptOutput, ptResult};
            const int kind = statement.Integer(5);
            // Code 3 is a column of a result set, not a parameter, and codes outside the table
            // must not be used as an index.
            if (kind == SQL_RESULT_COL || kind < 0 || kind > 5) continue;
            Params.CreateParam(OdbcFieldType(statement.Integer(6)), statement.Text(4), kinds[kind]);
          }
          return true;
        },
        nullptr, -1, what);
    return;
  }
  switch (server) {
    case ssFirebird: {
      const std::vector<QVariantList> found = CatalogRows(
          FConnection, db,
          QStringLiteral(
              "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN (?, ?)"),
          {Procedure.trimmed(), folded});
      const QVariantList* name = CatalogPreferred(found, Procedure.trimmed());
      // missing raises, so name is not null below.
      if (!name) missing();
      // Sorting by the type first puts inputs (0) before outputs (1), each group in its own
      // numbering. EXECUTE PROCEDURE takes its inputs in this order and returns its row in the
      // order of the outputs.
      for (const QVariantList& row : CatalogRows(
               FConnection, db,
               QStringLiteral("SELECT TRIM(p.RDB$PARAMETER_NAME), p.RDB$PARAMETER_TYPE, f.RDB$FIELD_TYPE, "
                              "f.RDB$FIELD_SCALE, f.RDB$FIELD_SUB_TYPE FROM RDB$PROCEDURE_PARAMETERS p "
                              "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                              "WHERE p.RDB$PROCEDURE_NAME = ? ORDER BY p.RDB$PARAMETER_TYPE, "
                              "p.RDB$PARAMETER_NUMBER"),
               {name->value(0)}))
        Params.CreateParam(FirebirdFieldType(row[2].toInt(), row[3].toInt(), row[4].toInt()),
                           row[0].toString(), row[1].toInt() == 0 ? ptInput : ptOutput);
      return;
    }
    case ssPostgreSQL: {
      const QVariantList routine = PgRoutine(FConnection, db, Procedure);
      // Maps the modes of information_schema; a mode not listed here counts as input.
      static const struct {
        const char* Mode;
        TParamType Type;
      } modes[] = {{"IN", ptInput}, {"OUT", ptOutput}, {"INOUT", ptInputOutput}};
      bool outputs = false;
      for (const QVariantList& row : CatalogRows(
               FConnection, db,
               QStringLiteral(
                   "SELECT parameter_name, parameter_mode, data_type FROM information_schema.parameters "
                   "WHERE specific_schema = ? AND specific_name = ? ORDER BY ordinal_position"),
               {routine.value(1), routine.value(2)})) {
        TParamType type = ptInput;
        for (const auto& m : modes)
          if (row[1].toString() == QLatin1String(m.Mode)) type = m.Type;
        // INOUT counts as an output too, so such a function gets no separate Result below.
        outputs = outputs || type != ptInput;
        Params.CreateParam(PgFieldType(row[2].toString()), row[0].toString(), type);
      }
      // A function's value is its result, unless it gives output parameters.
      const QString returns = routine.value(4).toString();
      // A function returning integer gets a parameter "Result" of ftInteger. One that returns void
      // has no value, and a record has no single type to give it.
      if (routine.value(3).toString() == u"FUNCTION" && !outputs && returns != u"void" &&
          returns != u"record")
        Params.CreateParam(PgFieldType(returns), QStringLiteral("Result"), ptResult);
      return;
    }
    default:
      throw EDatabaseError(QStringLiteral("The database of driver \"%1\" has no stored procedures")
                               .arg(FConnection.DriverName()));
  }
}

// Reads the procedure's parameters anew on each call, pairs them with Params and chooses one of
// four forms: CALL or SELECT through libpq, CALL through ODBC, the ODBC call escape, or Firebird's
// EXECUTE PROCEDURE. Outputs end up in the parameters the caller gave; inputs without a given
// value are sent as NULL.
void TSQLCatalog::ExecProc(const QString& Procedure, TParams& Params, bool ByName)
{
  const QSqlDatabase db = CatalogDatabase(FConnection);
  const TSQLServer server = FConnection.Server();
  TParams own(nullptr);
  ProcedureParams(Procedure, own);
  const std::vector<TCallParam> call = CatalogMatch(own, Params, ByName);
  const QString failure = QStringLiteral("Cannot run the stored procedure \"%1\"").arg(Procedure);

  const bool odbc = FConnection.DriverName() == QLatin1String("QODBC");
  // The name and schema found in the catalog are used for the call because quoted names must match
  // exactly; a caller's GetTotal may be gettotal on the server.
  const QVariantList routine =
      server == ssPostgreSQL ? PgRoutine(FConnection, db, Procedure) : QVariantList();
  const bool isProcedure = routine.value(3).toString() == u"PROCEDURE";
  const QString routineName =
      server == ssPostgreSQL ? FConnection.QuoteIdentifier(routine.value(1).toString()) + QLatin1Char('.') +
                                   FConnection.QuoteIdentifier(routine.value(0).toString())
                             : FConnection.QuoteIdentifier(CatalogFoldedName(server, Procedure));
  if (!odbc && server == ssPostgreSQL) {
    // libpq runs CALL with bound values (an SQL PREPARE cannot hold one).
    // A procedure takes every parameter (its outputs as NULL), a function
    // its inputs.
    std::vector<QByteArray> texts;
    texts.reserve(call.size());
    // These point to the bytes kept in texts, which must therefore live until PQexecParams has
    // returned.
    std::vector<const char*> values;
    QStringList placeholders;
    for (const TCallParam& p : call) {
      // A procedure with an input a and an output b becomes CALL "public"."p"($1, $2) with b as
      // NULL, while a function of the same shape becomes SELECT * FROM "public"."f"($1). A result
      // has no place among the arguments.
      if (p.Direction == ptResult || (!isProcedure && !p.In())) continue;
      const bool given = p.In() && p.Given && !p.Given->IsNull();
      texts.push_back(given ? PgText(*p.Given) : QByteArray());
      // libpq takes a null pointer as SQL NULL, while an empty text is an empty string.
      values.push_back(given ? texts.back().constData() : nullptr);
      // Numbered by the placeholders so far, since skipped parameters must leave no gap between $1
      // and $2.
      placeholders << QStringLiteral("$%1").arg(placeholders.size() + 1);
    }
    const QString text = (isProcedure ? QStringLiteral("CALL ") : QStringLiteral("SELECT * FROM ")) +
                         routineName + QLatin1Char('(') + placeholders.join(QStringLiteral(", ")) +
                         QLatin1Char(')');
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
      throw EDatabaseError(QStringLiteral("The PostgreSQL connection is not open"));
    // The connection belongs to the QtSql driver and must not be closed here.
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(nullptr, PQclear);
    const QByteArray statement = text.toUtf8();
    FConnection.WaitForServer(
        [&] {
          // No parameter types are given, so the server infers them from the routine. The last 0
          // asks for results in text form, which PgValue reads.
          result.reset(PQexecParams(connection, statement.constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0));
          // True even for a failed call: the status is examined after the wait, where libpq's own
          // message is at hand.
          return true;
        },
        nullptr, -1, failure);
    // A null result means libpq could not even make one, for example without memory or connection;
    // the message is then the connection's.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
      CatalogError(failure, QString::fromUtf8(result ? PQresultErrorMessage(result.get())
                                                     : PQerrorMessage(connection)));
    // Without a row, as from a procedure that has no outputs, the given parameters stay as they
    // were. From several rows the first is used.
    if (status != PGRES_TUPLES_OK || PQntuples(result.get()) < 1) return;
    QStringList columns;
    QVariantList row;
    int next = 0;
    for (int c = 0; c < PQnfields(result.get()); ++c)
      columns << QString::fromUtf8(PQfname(result.get(), c));
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      // The column's kind is that of the output it goes to.
      TFieldType type = ftUnknown;
      for (const TCallParam& p : call)
        if (p.Out() && p.Name.compare(columns[c], Qt::CaseInsensitive) == 0) type = p.Type;
      // No output has the column's name, so the output at the column's position lends its type:
      // column 1 takes that of the second output. A function's single column often carries the
      // function's name rather than "Result".
      if (type == ftUnknown) {
        int out = 0;
        for (const TCallParam& p : call)
          if (p.Out() && out++ == next) type = p.Type;
      }
      ++next;
      row << PgValue(result.get(), 0, c, type);
    }
    CatalogTakeRow(call, columns, row);
    return;
  }

  QString text;
  // Points into call in the order of the question marks in the text; call must not change from
  // here on.
  std::vector<const TCallParam*> bound;
  // Outputs come back as output parameters (the call escape) or as the row
  // the call returns.
  bool outputsBound = false;
  if (odbc && isProcedure) {
    // The ODBC driver of PostgreSQL turns the call escape into a SELECT,
    // which cannot run a procedure: CALL it, every parameter as input.
    QStringList marks;
    for (const TCallParam& p : call)
      if (p.Direction != ptResult) {
        marks << QStringLiteral("?");
        bound.push_back(&p);
      }
    text = QStringLiteral("CALL ") + routineName + QLatin1Char('(') + marks.join(QStringLiteral(", ")) +
           QLatin1Char(')');
  } else if (odbc) {
    outputsBound = true;
    QStringList marks;
    bool result = false;
    for (const TCallParam& p : call) {
      if (p.Direction == ptResult) {
        result = true;
        continue;
      }
      marks << QStringLiteral("?");
      bound.push_back(&p);
    }
    // The mark of the return value comes first in {? = call p(?, ?)}, so its parameter has to be
    // the first one bound, wherever the catalog listed it.
    for (const TCallParam& p : call)
      if (p.Direction == ptResult) bound.insert(bound.begin(), &p);
    text = QStringLiteral("{") + (result ? QStringLiteral("? = ") : QString()) + QStringLiteral("call ") +
           routineName + QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QStringLiteral(")}");
  } else if (server == ssFirebird) {
    QStringList marks;
    // Just the inputs are marked; Firebird returns the outputs as a row, which CatalogTakeRow
    // hands out below. Without inputs the parentheses are left out as well.
    for (const TCallParam& p : call)
      if (p.In()) {
        marks << QStringLiteral("?");
        bound.push_back(&p);
      }
    text = QStringLiteral("EXECUTE PROCEDURE ") + routineName +
           (marks.isEmpty() ? QString()
                            : QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
  } else {
    throw EDatabaseError(QStringLiteral("The database of driver \"%1\" has no stored procedures")
                             .arg(FConnection.DriverName()));
  }
  QSqlQuery query(db);
  FConnection.PrepareStatement(query, text, -1);
  for (size_t i = 0; i < bound.size(); ++i) {
    const TCallParam& p = *bound[i];
    TParam null(nullptr);
    null.SetDataType(p.Type);
    const bool given = p.In() && p.Given && !p.Given->IsNull();
    TSQLValues::Bind(query, int(i), given ? *p.Given : null);
    // Binds once more with the direction, which Bind was not told. A given value is taken back
    // from the query so that it keeps the form Bind gave it; otherwise the driver gets room of the
    // right type.
    if (p.Out() && outputsBound)
      query.bindValue(int(i), given ? query.boundValue(int(i)) : CatalogOutputRoom(p.Type),
                      p.In() ? QSql::InOut : QSql::Out);
  }
  // The row a call returns is read within the wait too.
  bool returned = false;
  if (!FConnection.WaitForServer(
          [&query, &returned] {
            if (!query.exec()) return false;
            // A call without a row is no failure, so the outcome of next is kept apart from the
            // success of exec.
            returned = query.next();
            return true;
          },
          &query, -1, failure))
    CatalogError(failure, query.lastError().text());
  for (size_t i = 0; outputsBound && i < bound.size(); ++i)
    if (bound[i]->Out() && !query.boundValue(int(i)).isNull())
      CatalogTakeOutput(*bound[i], query.boundValue(int(i)));
  // The row is taken after the bound outputs, so where both hold a value for the same output the
  // row's stays.
  if (returned) {
    QStringList columns;
    QVariantList row;
    for (int c = 0; c < query.record().count(); ++c) {
      columns << query.record().fieldName(c);
      row << query.value(c);
    }
    CatalogTakeRow(call, columns, row);
  }
}

// Tells the type of each parameter mark in a statement, in order. An empty list comes back for
// drivers other than QODBC and for a statement without marks, so callers must manage without
// types.
std::vector<TFieldType> TSQLCatalog::StatementParamTypes(const QString& Statement)
{
  std::vector<TFieldType> types;
  if (FConnection.DriverName() != QLatin1String("QODBC")) return types;
  const QSqlDatabase db = CatalogDatabase(FConnection);
  FConnection.WaitForServer(
      [&] {
        TOdbcStatement statement(db);
        // The statement is prepared on a handle of its own for its description and is not run.
        statement.Check(SQLPrepareW(statement.Handle(), OdbcText(Statement), SQL_NTS),
                        QStringLiteral("Cannot prepare the statement"));
        SQLSMALLINT count = 0;
        statement.Check(SQLNumParams(statement.Handle(), &count),
                        QStringLiteral("Cannot describe the statement"));
        // ODBC numbers parameters from 1, while the list starts at 0: the type of the first mark
        // is types[0].
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
          SQLSMALLINT type = 0, digits = 0, nullable = 0;
          SQLULEN size = 0;
          const bool described =
              SQL_SUCCEEDED(SQLDescribeParam(statement.Handle(), i, &type, &size, &digits, &nullable));
          // Drivers need not be able to describe a parameter. A failure puts ftUnknown in its
          // place instead of raising, so that the types after it keep their positions.
          types.push_back(described ? OdbcFieldType(type) : ftUnknown);
        }
        return true;
      },
      nullptr, -1, QStringLiteral("Cannot describe the statement"));
  return types;
}

}  // namespace velmora
