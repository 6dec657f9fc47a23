/*
 * Runs SQL for datasets over QtSql: a connection object opens the driver, datasets turn their
 * command text into a prepared query with bound values, and a cursor brings the rows back as
 * record cells. Opening a dataset goes from OpenConnection through PrepareQuery and RunQuery to
 * the cursor, whose rows InternalOpen stores. Statements, row batches and transaction calls pass
 * through WaitForServer, which admits one call at a time and ends it at a time-out. The connection
 * keeps two lists, its datasets and its streaming cursors, and the streams must be drained before
 * another statement starts. Tables build their SELECT from index and master settings, while stored
 * procedures leave their work to the catalog class.
 */
#include "platform/data/SqlDataSet.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QMetaType>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>

#include "platform/base/Finally.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/UIServices.h"
#include "platform/base/VarCompare.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/SqlCatalog.h"

namespace velmora {

namespace {

// Only uniqueness counts here, so relaxed ordering is enough: each connection object takes the
// next number for its QSqlDatabase name and no two objects share a registration.
QAtomicInteger<quint64> NextConnection{1};

// Ends in an exception on each path, so callers need no return after it. A driver that gives no
// text still yields a readable message: "Cannot commit: unknown error".
[[noreturn]] void SqlError(const QString& what, const QSqlError& error)
{
  QString text = error.text().trimmed();
  if (text.isEmpty()) text = QStringLiteral("unknown error");
  throw EDatabaseError(what + QStringLiteral(": ") + text);
}

// The server refused the login itself (rather than not being reached):
// Firebird's login error, or a driver's text that speaks of the password,
// the login or the authentication.
bool SqlLoginRefused(const QSqlError& error)
{
  if (error.nativeErrorCode() == QLatin1String("335544472")) return true;
  static const QRegularExpression words(QStringLiteral("password|login|authenticat|authoriz"),
                                        QRegularExpression::CaseInsensitiveOption);
  return error.text().contains(words);
}

// The false keeps Qt from opening a closed connection as a side effect of looking it up. The
// handle returned shares the registered connection, so it has to go out of scope before
// removeDatabase is called for that name.
QSqlDatabase DatabaseOf(const QString& connectionName)
{
  return QSqlDatabase::database(connectionName, false);
}

}  // namespace

// A forward-only result that streams from a driver keeping one result at a
// time; it registers with its connection while it streams.
class TSQLStream {
 public:
  // Lets the connection's list of streams hold cursors without knowing their class, which is
  // defined much further down.
  virtual ~TSQLStream() = default;
  // Reads the rest of the result into memory and frees the driver.
  virtual void Drain() = 0;
};

// --- values ------------------------------------------------------------------

TFieldType TSQLValues::FieldTypeOf(int MetaTypeId, int Length, int& Size)
{
  // Only text gets a size; the other types leave with zero.
  Size = 0;
  switch (MetaTypeId) {
    case QMetaType::Bool:
      return ftBoolean;
    case QMetaType::Short:
    case QMetaType::SChar:
      return ftSmallint;
    case QMetaType::UShort:
    case QMetaType::UChar:
      return ftWord;
    case QMetaType::Int:
      return ftInteger;
    // An unsigned 32-bit value reaches 4294967295, beyond a signed 32-bit integer, so it is
    // widened together with the 64-bit kinds.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
      return ftFloat;
    case QMetaType::QDate:
      return ftDate;
    case QMetaType::QTime:
      return ftTime;
    case QMetaType::QDateTime:
      return ftDateTime;
    case QMetaType::QByteArray:
      return ftBlob;
    default:
      // Text of unknown length (SQLite reports none) is shown 255 wide; a
      // declared length is taken when it is a sensible one.
      Size = (Length > 0 && Length <= 65535) ? Length : 255;
      return ftWideString;
  }
}

// Chooses the bound type in three steps: a binary data type first, then null, then a declared date
// or time type, and last the kind of the variant itself. The order matters, because a binary
// parameter may hold its content as bytes while its variant is null.
void TSQLValues::Bind(QSqlQuery& Query, int Index, const TParam& Param)
{
  const Variant& v = Param.Value();
  const TFieldType type = Param.DataType();
  if (IsBlobFieldType(type) || type == ftBytes || type == ftVarBytes) {
    // Three cases for binary parameters: no variant and no bytes binds a null typed as bytes;
    // bytes, or a variant that is no string, binds the byte array, which may be empty; a string
    // without bytes is bound as text.
    if (v.IsNull() && Param.AsBytes().isEmpty())
      Query.bindValue(Index, QVariant(QMetaType::fromType<QByteArray>()));
    else if (!Param.AsBytes().isEmpty() || !v.IsString())
      Query.bindValue(Index, Param.AsBytes());
    else
      Query.bindValue(Index, v.AsString());
    return;
  }
  // The null carries a string type, since a QVariant built from a meta type alone is null but
  // still tells the driver a type. The parameter's own data type plays no part here.
  if (v.IsNull() || v.IsEmpty()) {
    Query.bindValue(Index, QVariant(QMetaType::fromType<QString>()));
    return;
  }
  // The declared type cuts the value down: a ftDate parameter holding a date with a time sends the
  // date alone, and ftTime sends the time alone. Without a declared date type, a varDate value
  // further down goes in as date and time together.
  switch (type) {
    case ftDate:
      Query.bindValue(Index, DateTimeToQDateTime(v.AsDate()).date());
      return;
    case ftTime:
      Query.bindValue(Index, DateTimeToQDateTime(v.AsDate()).time());
      return;
    case ftDateTime:
    case ftTimeStamp:
      Query.bindValue(Index, DateTimeToQDateTime(v.AsDate()));
      return;
    default:
      break;
  }
  switch (v.VarType()) {
    case varBoolean:
      Query.bindValue(Index, v.AsBoolean());
      break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      Query.bindValue(Index, qlonglong(v.AsInt64()));
      break;
    case varUInt64:
      Query.bindValue(Index, qulonglong(v.AsInt64()));
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
      Query.bindValue(Index, v.AsDouble());
      break;
    case varDate:
      Query.bindValue(Index, DateTimeToQDateTime(v.AsDate()));
      break;
    // Kinds without a case of their own travel as text, and the server converts them.
    default:
      Query.bindValue(Index, v.AsString());
      break;
  }
}

// The way back from Bind: a driver value becomes a variant of the field's type. Null is settled
// first, because the QVariant conversions would turn it into 0 or an empty text. Binary columns
// that hold a value do not come through here; the cursor stores their bytes directly.
Variant TSQLValues::ValueOf(const QVariant& Value, TFieldType Type)
{
  if (Value.isNull()) return Variant::Null();
  switch (Type) {
    case ftBoolean:
      return Variant(Value.toBool());
    case ftSmallint:
    case ftWord:
    case ftInteger:
      return Variant(Value.toInt());
    case ftLargeint:
      return Variant(static_cast<long long>(Value.toLongLong()));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return Variant(Value.toDouble());
    case ftDate:
      return Variant::FromDate(QDateTimeToDateTime(QDateTime(Value.toDate(), QTime(0, 0))));
    // A time is kept as a fraction of a day: 06:00 is 21600000 milliseconds, a quarter of the day,
    // so 0.25. A value that is no valid time becomes 0.0, midnight.
    case ftTime: {
      const QTime time = Value.toTime();
      return Variant::FromDate(time.isValid() ? time.msecsSinceStartOfDay() / double(MSecsPerDay) : 0.0);
    }
    case ftDateTime:
    case ftTimeStamp:
      return Variant::FromDate(QDateTimeToDateTime(Value.toDateTime()));
    default:
      return Variant(Value.toString());
  }
}

// --- connection --------------------------------------------------------------

TSQLConnection::TSQLConnection(TComponent* AOwner)
    : TComponent(AOwner),
      FConnectionName(QStringLiteral("velmora-sql-%1").arg(NextConnection.fetchAndAddRelaxed(1)))
{
}

// Datasets are detached first, so none keeps a pointer to a connection that is gone.
TSQLConnection::~TSQLConnection()
{
  // SetSQLConnection calls Unregister, which erases from FDataSets, so the loop walks a copy.
  const std::vector<TCustomSQLDataSet*> sets = FDataSets;
  for (TCustomSQLDataSet* set : sets)
    set->SetSQLConnection(nullptr);
  // The inner block ends the life of the handle before removeDatabase, which expects that nobody
  // still holds the connection.
  if (QSqlDatabase::contains(FConnectionName)) {
    {
      QSqlDatabase db = DatabaseOf(FConnectionName);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
  }
}

// Called first by each setter of a connection setting. The settings are read when SetConnected
// opens the driver, so a change made later would leave the object describing another connection
// than the open one.
void TSQLConnection::CheckDisconnected() const
{
  if (Connected()) throw EDatabaseError(QStringLiteral("Cannot change a setting of an open connection"));
}

void TSQLConnection::SetDriverName(const QString& Value)
{
  CheckDisconnected();
  FDriverName = Value;
}

void TSQLConnection::SetDatabaseName(const QString& Value)
{
  CheckDisconnected();
  FDatabaseName = Value;
}

void TSQLConnection::SetHostName(const QString& Value)
{
  CheckDisconnected();
  FHostName = Value;
}

void TSQLConnection::SetPort(int Value)
{
  CheckDisconnected();
  FPort = Value;
}

void TSQLConnection::SetUserName(const QString& Value)
{
  CheckDisconnected();
  FUserName = Value;
}

void TSQLConnection::SetPassword(const QString& Value)
{
  CheckDisconnected();
  FPassword = Value;
  // Tells an empty password that was set from one that was never set: SetConnected offers the
  // login dialog after a refused login only when no password was given here or in the parameters.
  FPasswordGiven = true;
}

void TSQLConnection::SetConnectOptions(const QString& Value)
{
  CheckDisconnected();
  FConnectOptions = Value;
}

// The registration is looked up first, as a name that was never connected, or whose login failed,
// has no entry to ask.
bool TSQLConnection::Connected() const
{
  return QSqlDatabase::contains(FConnectionName) && DatabaseOf(FConnectionName).isOpen();
}

QStringList TSQLConnection::AvailableDrivers()
{
  return QSqlDatabase::drivers();
}

// Opens the connection when needed, so asking for the server kind may connect and may raise.
// Database systems without a case, and a missing driver, count as ssOther.
TSQLServer TSQLConnection::Server()
{
  Open();
  const QSqlDriver* driver = DatabaseOf(FConnectionName).driver();
  switch (driver ? driver->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::SQLite:
      return ssSQLite;
    case QSqlDriver::PostgreSQL:
      return ssPostgreSQL;
    case QSqlDriver::Interbase:
      return ssFirebird;
    default:
      return ssOther;
  }
}

// The driver supplies its own quoting style. With no driver at hand the part is put between double
// quotes as it is.
QString TSQLConnection::QuoteIdentifier(const QString& Part) const
{
  const QSqlDatabase db = DatabaseOf(FConnectionName);
  return db.driver() ? db.driver()->escapeIdentifier(Part, QSqlDriver::TableName)
                     : QLatin1Char('"') + Part + QLatin1Char('"');
}

// Splits a written name at its dots and settles the case of each part. Written as Sales."Order
// Lines" it gives the parts Sales and Order Lines; on Firebird, when no table of exactly that name
// exists, the result is SALES and Order Lines. A dot inside quotes splits as well, and the quote
// left in each half is then refused. Checking the case needs the server, so this may open the
// connection.
QStringList TSQLConnection::TableNameParts(const QString& Name)
{
  // Quotes written around a part are dropped; a quote character inside a
  // name is refused, so the name can never end its quoting.
  QStringList parts;
  // Runs parallel to parts and remembers which of them were quoted, since the quotes themselves
  // are gone by the time the case is settled.
  std::vector<bool> quoted;
  for (const QString& part : Name.split(QLatin1Char('.'))) {
    QString name = part.trimmed();
    const bool inQuotes =
        name.size() >= 2 && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) ||
                             (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`'))) ||
                             (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))));
    if (inQuotes) name = name.mid(1, name.size() - 2);
    // An empty part, as in "a..b" or a name of blanks, is refused along with the quote characters
    // and the null character.
    if (name.isEmpty() || name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('`')) ||
        name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QChar(0)))
      throw EDatabaseError(QStringLiteral("Invalid table name \"%1\"").arg(Name));
    parts << name;
    quoted.push_back(inQuotes);
  }
  // Elsewhere the written case stands, and a name whose parts are all quoted has nothing to fold,
  // so both leave without asking for the table.
  const TSQLServer server = Server();
  if ((server != ssFirebird && server != ssPostgreSQL) ||
      std::find(quoted.begin(), quoted.end(), false) == quoted.end())
    return parts;
  // The server keeps unquoted names in one case; a table of exactly the
  // written name still wins.
  QStringList escaped;
  for (const QString& part : parts)
    escaped << QuoteIdentifier(part);
  // The key is the name as written, quotes included, so two spellings of one table are looked up
  // separately.
  const auto known = FTableNameParts.find(Name);
  if (known != FTableNameParts.end()) return known->second;
  DrainStreams();
  const QSqlDatabase db = DatabaseOf(FConnectionName);
  const QString escapedName = escaped.join(QLatin1Char('.'));
  bool exact = false;
  // An empty record means there is no table of that name. That is an answer and not a failure, so
  // the work returns true either way and only a time-out or a stop raises.
  WaitForServer(
      [&] {
        exact = !db.record(escapedName).isEmpty();
        return true;
      },
      nullptr, -1, QStringLiteral("Cannot read the columns of \"%1\"").arg(Name));
  // Quoted parts keep their case even when the exact table was not found; only the unquoted ones
  // are folded, upper on Firebird and lower on PostgreSQL.
  if (!exact)
    for (qsizetype i = 0; i < parts.size(); ++i)
      if (!quoted[size_t(i)]) parts[i] = server == ssFirebird ? parts[i].toUpper() : parts[i].toLower();
  FTableNameParts.emplace(Name, parts);
  return parts;
}

// Quoting comes after the case is settled, because a quoted name is matched exactly: orders on
// Firebird, with no table of that exact name, has to become ORDERS before it is quoted.
QString TSQLConnection::TableIdentifier(const QString& Name)
{
  QStringList quoted;
  for (const QString& part : TableNameParts(Name))
    quoted << QuoteIdentifier(part);
  return quoted.join(QLatin1Char('.'));
}

// Opens or closes the driver connection; asking for the state it already has does nothing and
// fires no event. While opening, an entry in the parameters wins over the property of the same
// meaning. A failed login leaves no registration behind, so a later attempt starts afresh.
void TSQLConnection::SetConnected(bool Value)
{
  if (Value == Connected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    PrepareConnect();
    if (!QSqlDatabase::isDriverAvailable(FDriverName))
      throw EDatabaseError(QStringLiteral("The database driver \"%1\" is not installed").arg(FDriverName));
    // Closing keeps the registration, so a second opening finds the old one. It is dropped here
    // because the driver name may have changed in between.
    if (QSqlDatabase::contains(FConnectionName)) QSqlDatabase::removeDatabase(FConnectionName);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(FDriverName, FConnectionName);
      // Passwords inside the database name or the options are put back only
      // here; messages show them masked.
      const QString shown = TConnectionString::MaskPasswords(Param("Database", FDatabaseName));
      const QString database = TConnectionString::RevealPasswords(Param("Database", FDatabaseName));
      db.setHostName(Param("HostName", FHostName));
      // A negative port means none was set; the port is then left to the driver's default.
      const QString port = Param("Port", FPort >= 0 ? QString::number(FPort) : QString());
      if (!port.isEmpty()) db.setPort(port.toInt());
      db.setConnectOptions(TConnectionString::RevealPasswords(Param("ConnectOptions", FConnectOptions)));
      QString user = Param("User_Name", FUserName);
      // A password is stored when the parameters or the connection name one,
      // also an empty one.
      const bool stored = FParams.IndexOfName(QStringLiteral("Password")) >= 0 || FPasswordGiven;
      QString given = Param("Password", FPassword);
      const bool reference = TProtectedStore::IsReference(given);
      // A reference into the protected store without an entry there is no
      // login: it is asked for (LoginPrompt) or refused.
      const bool known = !reference || TProtectedStore().Unprotect(QString(given), given);
      // The driver connects on a worker thread: a server that takes the
      // connection and never answers is cut off at the time-out (no cancel
      // request reaches a server before the login: the sockets the attempt
      // opened are shut down).
      const TSocketInodes before = OpenSocketInodes();
      // The sockets that exist now and did not before the attempt: with 11 and 15 before and 11,
      // 15 and 18 now, the result is 18. set_difference needs both ranges in sorted order.
      const auto opened = [&before] {
        TSocketInodes now = OpenSocketInodes(), added;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
      };
      const int seconds = TimeoutParam("ConnectTimeout", FConnectTimeout);
      TSQLDriverCall::TEnd end = TSQLDriverCall::ceDone;
      // Takes the login by value, because the ODBC branch empties it. It may run twice, first with
      // the known login and then with the one from the dialog, so it sets the database name anew
      // each time and overwrites end.
      const auto attempt = [&](QString User, QString Password) {
        if (FDriverName == QLatin1String("QODBC")) {
          // Qt's ODBC driver would splice the login into the connection
          // string unquoted: it goes in quoted instead.
          db.setDatabaseName(OdbcDatabaseName(database, User, Password));
          // The login already stands in the connection string; passing it again to open would have
          // the driver add it a second time.
          User.clear();
          Password.clear();
        } else {
          db.setDatabaseName(database);
        }
        db.setUserName(User);
        bool open = false;
        // Marks the connection busy, so a statement tried on it during the login is refused by
        // WaitForServer. The guard clears the mark also when the call throws.
        FWaiting = true;
        TFinally idle([this] { FWaiting = false; });
        // An empty database handle is passed, since there is no session yet on which a statement
        // could be cancelled; the sockets found by the callback are what the time-out acts on.
        end = TSQLDriverCall(QSqlDatabase(), seconds, opened)
                  .Run([&db, &User, &Password] { return db.open(User, Password); }, open);
        return open;
      };
      // Without a password the connection is tried as it is first: a data
      // source, a password file or the server's trust may answer, and then
      // no login dialog shows. Only a login the server refuses is asked for.
      bool open = known && attempt(user, given);
      QSqlError error = db.lastError();
      QString unanswered;
      // The dialog is offered only after the attempt ran to its end: a time-out or a stop says
      // nothing about the login. An unresolved reference leads here as well, its end still being
      // the initial ceDone.
      if (!open && end == TSQLDriverCall::ceDone &&
          (!known || (!stored && FLoginPrompt && SqlLoginRefused(error)))) {
        QString password;
        if (AskLogin(shown, user, password)) {
          // A failure of this second attempt leaves unanswered empty, so the server's own error is
          // reported below. The user is not asked a third time.
          open = attempt(user, password);
          error = db.lastError();
        } else {
          unanswered = known ? QStringLiteral("the server asks for a password and none was given")
                             : QStringLiteral("its password is not in this user's protected store");
          if (FLoginPrompt)
            unanswered += QStringLiteral(
                ", and no login dialog answered (LoginPrompt asks for the user name and password "
                "where the host shows windows)");
        }
      }
      if (!open) {
        if (db.isOpen()) db.close();
        // The local handle has to let go of the connection before its registration is removed. The
        // error was copied earlier and stays readable.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
        const QString what = QStringLiteral("Cannot connect to \"%1\"").arg(shown);
        if (end == TSQLDriverCall::ceTimedOut)
          throw EDatabaseError(what + QStringLiteral(": no answer from the server within %1 s").arg(seconds));
        if (end == TSQLDriverCall::ceStopped) throw EDatabaseError(what + QStringLiteral(": stopped"));
        // No explanation was collected, so the driver's text is the message. Otherwise the
        // explanation leads, followed by the driver's text in brackets when an attempt was made at
        // all.
        if (unanswered.isEmpty()) SqlError(what, error);
        if (known) unanswered += QStringLiteral(" (") + error.text().trimmed() + u')';
        throw EDatabaseError(what + QStringLiteral(": ") + unanswered);
      }
      FShownName = shown;
      // Kept for the life of the connection: WaitForServer hands these sockets to each later
      // driver call.
      FSockets = opened();
    }
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    // Datasets close while the driver connection is still open. The loop uses a copy, so a dataset
    // that joins or leaves the list from a close event does not disturb it.
    const std::vector<TCustomSQLDataSet*> sets = FDataSets;
    for (TCustomSQLDataSet* set : sets)
      set->Close();
    // Nothing is committed here; the mark is dropped, so a Commit or Rollback after closing does
    // nothing.
    FInTransaction = false;
    TablesChanged();
    {
      QSqlDatabase db = DatabaseOf(FConnectionName);
      db.close();
    }
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

// An entry that is present but empty still wins over the fallback: "HostName=" in the parameters
// clears the host set by the property.
QString TSQLConnection::Param(const char* Name, const QString& Fallback) const
{
  const int i = FParams.IndexOfName(QString::fromLatin1(Name));
  return i >= 0 ? FParams.ValueFromIndex(i) : Fallback;
}

// The text "30" gives 30 and "-5" gives 0, while a missing entry or one that is no number gives
// the fallback.
int TSQLConnection::TimeoutParam(const char* Name, int Fallback) const
{
  bool ok = false;
  const int value = Param(Name, QString()).trimmed().toInt(&ok);
  return ok ? std::max(value, 0) : Fallback;
}

// Runs one piece of driver work under a time limit and hands back what the work returned. A false
// result is left to the caller, who knows which object holds the error; a time-out and a stop
// raise here. What opens the message, so it should read as the failure itself, such as "Cannot
// commit".
bool TSQLConnection::WaitForServer(const std::function<bool()>& Work, const QSqlQuery* Query, int Seconds,
                                   const QString& What)
{
  // The work uses the driver from another thread, so a second call on the same connection must not
  // begin before the first one ends. It is refused and not queued.
  if (FWaiting)
    throw EDatabaseError(
        QStringLiteral("%1 on \"%2\": the connection is busy with another statement").arg(What, FShownName));
  // A negative limit stands for the connection's own setting, where the CommandTimeout parameter
  // goes before the property.
  if (Seconds < 0) Seconds = TimeoutParam("CommandTimeout", FCommandTimeout);
  TSQLDriverCall call(DatabaseOf(FConnectionName), Seconds, [this] { return FSockets; });
  // Only work on a prepared statement names its query; preparing, transactions and catalog reads
  // pass none.
  if (Query) call.SetStatement(*Query);
  bool result = false;
  FWaiting = true;
  TSQLDriverCall::TEnd end = TSQLDriverCall::ceDone;
  {
    TFinally idle([this] { FWaiting = false; });
    end = call.Run(Work, result);
  }
  if (end == TSQLDriverCall::ceTimedOut)
    throw EDatabaseError(
        QStringLiteral("%1 on \"%2\": no answer from the server within %3 s; the statement was "
                       "cancelled")
            .arg(What, FShownName)
            .arg(Seconds));
  if (end == TSQLDriverCall::ceStopped)
    throw EDatabaseError(QStringLiteral("%1 on \"%2\": stopped").arg(What, FShownName));
  return result;
}

// The limit is passed through to WaitForServer, so -1 means the connection's time-out. Nothing is
// bound or run yet; the query must outlive the call, as the caller binds to it next.
void TSQLConnection::PrepareStatement(QSqlQuery& Query, const QString& Text, int Seconds)
{
  // Only a query leaves the tables as they are.
  if (!Text.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) TablesChanged();
  const QString what = QStringLiteral("Cannot prepare the statement");
  if (!WaitForServer([&Query, &Text] { return Query.prepare(Text); }, nullptr, Seconds, what))
    SqlError(what, Query.lastError());
}

// Returns false when prompting is off, when the host allows no modal window or when the dialog is
// cancelled. The user name is edited in a copy, so a cancelled dialog leaves the caller's name as
// it was.
bool TSQLConnection::AskLogin(const QString& Database, QString& User, QString& Password) const
{
  if (!FLoginPrompt || !GetUIServices().ModalWindowsAllowed()) return false;
  QString user = User;
  if (!GetUIServices().LoginDialog(Database, user, Password)) return false;
  User = user;
  return true;
}

void TSQLConnection::StartTransaction()
{
  Open();
  QSqlDatabase db = DatabaseOf(FConnectionName);
  const QString what = QStringLiteral("Cannot start a transaction");
  if (!WaitForServer([&db] { return db.transaction(); }, nullptr, -1, what)) SqlError(what, db.lastError());
  // Set only once the server has agreed; after a failure Commit and Rollback still do nothing.
  FInTransaction = true;
}

// Without a transaction this is a quiet no-op. The mark falls before the server is asked, so after
// a failed commit the transaction counts as ended here and a following Rollback does nothing.
void TSQLConnection::Commit()
{
  if (!FInTransaction) return;
  FInTransaction = false;
  QSqlDatabase db = DatabaseOf(FConnectionName);
  const QString what = QStringLiteral("Cannot commit");
  if (!WaitForServer([&db] { return db.commit(); }, nullptr, -1, what)) SqlError(what, db.lastError());
}

void TSQLConnection::Rollback()
{
  if (!FInTransaction) return;
  FInTransaction = false;
  // A rollback may undo a table created or dropped in the transaction.
  TablesChanged();
  QSqlDatabase db = DatabaseOf(FConnectionName);
  const QString what = QStringLiteral("Cannot roll back");
  if (!WaitForServer([&db] { return db.rollback(); }, nullptr, -1, what)) SqlError(what, db.lastError());
}

// Runs a statement that is not tied to a dataset. ParseSQL on a scratch list yields the text with
// placeholders and the names in their order, and values are bound by position: names[0] supplies
// placeholder 0. A name that is listed twice is bound at both places from the same parameter. The
// result is the driver's row count, -1 where it cannot tell.
int TSQLConnection::ExecSQL(const QString& SQL, TParams* Params)
{
  Open();
  DrainStreams();
  QSqlQuery query(DatabaseOf(FConnectionName));
  std::vector<QString> names;
  TParams scratch(nullptr);
  const QString text = scratch.ParseSQL(SQL, false, &names);
  PrepareStatement(query, text, -1);
  for (size_t i = 0; i < names.size(); ++i) {
    TParam* param = Params ? Params->FindParam(names[i]) : nullptr;
    // Raised for a missing list as well as for a missing entry, before the statement runs, so
    // nothing has changed on the server.
    if (!param) throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(names[i]));
    TSQLValues::Bind(query, int(i), *param);
  }
  if (!WaitForServer([&query] { return query.exec(); }, &query, -1,
                     QStringLiteral("Cannot run the statement")))
    SqlError(QStringLiteral("Cannot run the statement"), query.lastError());
  return query.numRowsAffected();
}

void TSQLConnection::GetTableNames(TStrings& List, bool SystemTables)
{
  Open();
  DrainStreams();
  const QSqlDatabase db = DatabaseOf(FConnectionName);
  QStringList names;
  // The worker fills a local list only. The caller's list is touched after the wait, on the
  // calling thread, and stays as it was when the wait raises.
  WaitForServer(
      [&] {
        names = db.tables(QSql::Tables) + db.tables(QSql::Views);
        if (SystemTables) names += db.tables(QSql::SystemTables);
        return true;
      },
      nullptr, -1, QStringLiteral("Cannot read the table names"));
  names.sort(Qt::CaseInsensitive);
  List.BeginUpdate();
  List.Clear();
  for (const QString& name : names)
    List.Add(name);
  List.EndUpdate();
}

// The name goes to the driver as written, without the splitting and case folding of
// TableNameParts. A table the driver does not find gives an empty record and thus an empty list,
// not an exception.
void TSQLConnection::GetFieldNames(const QString& TableName, TStrings& List)
{
  Open();
  DrainStreams();
  const QSqlDatabase db = DatabaseOf(FConnectionName);
  QSqlRecord record;
  WaitForServer(
      [&] {
        record = db.record(TableName);
        return true;
      },
      nullptr, -1, QStringLiteral("Cannot read the columns of \"%1\"").arg(TableName));
  List.BeginUpdate();
  List.Clear();
  for (int i = 0; i < record.count(); ++i)
    List.Add(record.fieldName(i));
  List.EndUpdate();
}

// To be called before a new statement starts, as a driver that keeps one result at a time would
// otherwise lose the rows still to come. Drain takes each stream off FStreams, hence the copy.
void TSQLConnection::DrainStreams()
{
  const std::vector<TSQLStream*> streams = FStreams;
  for (TSQLStream* stream : streams)
    stream->Drain();
}

void TSQLConnection::Register(TCustomSQLDataSet* DataSet)
{
  FDataSets.push_back(DataSet);
}

// Removing a dataset that is not in the list is harmless, so the paths that detach one need not
// check.
void TSQLConnection::Unregister(TCustomSQLDataSet* DataSet)
{
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

// --- datasets ----------------------------------------------------------------

class TCustomSQLDataSet::TParamLink : public TDataLink {
 public:
  explicit TParamLink(TCustomSQLDataSet* Owner) : FOwner(Owner) {}

 protected:
  // These events mean that the master may now supply other parameter values: another record,
  // changed records, or a master that opened or closed. Other events are passed over.
  void DataEvent(TDataEvent Event) override
  {
    if (Event == deDataSetScroll || Event == deDataSetChange || Event == deUpdateState)
      FOwner->ParamMasterChanged();
  }

 private:
  TCustomSQLDataSet* FOwner;
};

TCustomSQLDataSet::TCustomSQLDataSet(TComponent* AOwner)
    : TCustomSQLDataSet(AOwner, std::make_unique<TParams>(nullptr))
{
}

TCustomSQLDataSet::TCustomSQLDataSet(TComponent* AOwner, std::unique_ptr<TParams> AParams)
    : TDataSet(AOwner), FParams(std::move(AParams)), FParamLink(std::make_unique<TParamLink>(this))
{
}

// The common first step before a dataset sends a statement. Afterwards FConnection is set, open
// and free of unread streams, so the caller may start its query at once.
TSQLConnection& TCustomSQLDataSet::OpenConnection()
{
  ResolveConnection();
  if (!FConnection) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  FConnection->Open();
  FConnection->DrainStreams();
  return *FConnection;
}

void TCustomSQLDataSet::SetSortOrder(const QString& Value)
{
  if (Value == FSortOrder) return;
  FSortOrder = Value;
  if (Active()) Refresh();
}

// Needs FConnection, which PrepareQuery's callers have set through OpenConnection. A sort order of
// "Name desc, Id" wraps the command as SELECT * FROM (command) sorted ORDER BY Name DESC, Id, with
// both names quoted. Wrapping leaves the command's own clauses alone.
QString TCustomSQLDataSet::SortedCommandText() const
{
  const QString text = CommandText();
  if (FSortOrder.trimmed().isEmpty()) return text;
  QStringList keys;
  for (const QString& item : FSortOrder.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QStringList words = item.simplified().split(QLatin1Char(' '));
    QString direction;
    // The last word counts as a direction only when another word stands before it, so a column
    // that is itself called desc can be sorted by.
    if (words.size() > 1 && (words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 ||
                             words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0))
      direction = QLatin1Char(' ') + words.takeLast().toUpper();
    // The remaining words are joined again, so a column name with blanks stays whole, and pass
    // through the checks for table names: a stray quote character raises.
    keys << FConnection->TableIdentifier(words.join(QLatin1Char(' '))) + direction;
  }
  if (keys.isEmpty()) return text;
  return QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") sorted ORDER BY ") +
         keys.join(QStringLiteral(", "));
}

// The link goes first, so no event of the master reaches a dataset that is being destroyed; then
// the connection forgets it.
TCustomSQLDataSet::~TCustomSQLDataSet()
{
  FParamLink->SetDataSource(nullptr);
  if (FConnection) FConnection->Unregister(this);
}

// Closes the dataset while its old connection is still set. The two sides are then tied in pairs:
// Register puts the dataset on the connection's list, and FreeNotification has the dataset told
// when the connection is freed. Leaving undoes both.
void TCustomSQLDataSet::SetSQLConnection(TSQLConnection* Value)
{
  if (Value == FConnection) return;
  if (Active()) Close();
  if (FConnection) {
    FConnection->Unregister(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = Value;
  if (FConnection) {
    FConnection->Register(this);
    FConnection->FreeNotification(this);
  }
}

TDataSource* TCustomSQLDataSet::DataSource() const
{
  return FParamLink->DataSource();
}

void TCustomSQLDataSet::SetDataSource(TDataSource* Value)
{
  // A dataset that supplied its own parameters would close and reopen itself on its own events.
  if (Value && Value->DataSet() == this)
    throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
  if (TDataSource* old = FParamLink->DataSource()) old->RemoveFreeNotification(this);
  FParamLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TCustomSQLDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
  TDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  if (AComponent == FConnection) {
    FConnection->Unregister(this);
    FConnection = nullptr;
  }
  if (AComponent == FParamLink->DataSource()) FParamLink->SetDataSource(nullptr);
}

// Runs the query again with the master's new values. Skipped while the dataset is closed or still
// opening; when the master itself has closed, the dataset stays closed.
void TCustomSQLDataSet::ParamMasterChanged()
{
  if (!Active() || State() == dsOpening) return;
  Close();
  TDataSet* master = FParamLink->DataSet();
  if (master && master->Active()) Open();
}

// Gets a query ready to run. Each placeholder takes its value from a bound parameter of that name,
// or else from the field that ParamField finds in the master, or else an exception is raised. A
// bound parameter thus hides a master field of the same name.
void TCustomSQLDataSet::PrepareQuery(QSqlQuery& Query)
{
  std::vector<QString> names;
  TParams scratch(nullptr);
  const QString text = scratch.ParseSQL(SortedCommandText(), false, &names);
  if (text.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No SQL statement available"));
  // Has to be set before the query is prepared; a driver may otherwise keep the whole result for
  // moving backwards.
  Query.setForwardOnly(true);
  FConnection->PrepareStatement(Query, text, FCommandTimeout);
  for (size_t i = 0; i < names.size(); ++i) {
    TParam* param = FParams->FindParam(names[i]);
    if (param && param->Bound()) {
      TSQLValues::Bind(Query, int(i), *param);
      continue;
    }
    TField* field = ParamField(names[i]);
    if (!field) throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(names[i]));
    // A temporary parameter carries the field's type along, so Bind treats a master field just as
    // it treats a parameter that was set by hand.
    TParam value(nullptr);
    value.SetDataType(field->DataType());
    if (field->IsBlob())
      value.SetAsBytes(field->AsBytes());
    else
      value.SetValue(field->Value());
    TSQLValues::Bind(Query, int(i), value);
  }
}

TField* TCustomSQLDataSet::ParamField(const QString& Name) const
{
  TDataSet* master = FParamLink->DataSet();
  return master && master->Active() ? master->FindField(Name) : nullptr;
}

void TCustomSQLDataSet::RunQuery(QSqlQuery& Query, const QString& What)
{
  if (!FConnection->WaitForServer([&Query] { return Query.exec(); }, &Query, FCommandTimeout, What))
    SqlError(What, Query.lastError());
}

// Replaces the field definitions with the columns of a result. Names must end up unique, as fields
// are found by name.
void TCustomSQLDataSet::DefsFromRecord(const QSqlRecord& Record)
{
  FieldDefs().Clear();
  for (int i = 0; i < Record.count(); ++i) {
    const QSqlField field = Record.field(i);
    int size = 0;
    TFieldType type = TSQLValues::FieldTypeOf(field.metaType().id(), field.length(), size);
    // SQLite integers are 64-bit whatever the column declares.
    if (type == ftInteger && FConnection && FConnection->DriverName() == QLatin1String("QSQLITE"))
      type = ftLargeint;
    QString name = field.name();
    // Columns without a name, or of a name already taken, get a unique one.
    if (name.isEmpty()) name = QStringLiteral("COLUMN%1").arg(i + 1);
    // Three columns called ID become ID, ID_1 and ID_2: for the third, ID and ID_1 are taken, and
    // the count stops at 2. A nameless third column is first called COLUMN3 and then checked in
    // the same way.
    QString unique = name;
    for (int n = 1; FieldDefs().IndexOf(unique) >= 0; ++n)
      unique = QStringLiteral("%1_%2").arg(name).arg(n);
    TFieldDef* def = FieldDefs().Add(unique, type, size, field.requiredStatus() == QSqlField::Required);
    if (field.precision() > 0) def->SetPrecision(field.precision());
  }
}

// The columns are learned by running the statement in full, so master and parameter values are
// needed here as well. The result is dropped unread.
void TCustomSQLDataSet::InitFieldDefs()
{
  OpenConnection();
  QSqlQuery query(DatabaseOf(FConnection->ConnectionName()));
  PrepareQuery(query);
  RunQuery(query, QStringLiteral("Cannot run the query"));
  DefsFromRecord(query.record());
}

// Reads the rows of an executed statement as records of the dataset's kinds.
// Rows are read in batches on a worker thread within the statement's
// time-out (TSQLConnection::WaitForServer), so a server that stalls while
// the rows stream is cut off as one that stalls while the statement runs.
class TCustomSQLDataSet::TQueryCursor : public TDataSet::TRecordCursor, public TSQLStream {
 public:
  // Types and names are copied from the definitions, so reading a row does not depend on them
  // afterwards. Only a streaming cursor enters the connection's list, which holds a plain pointer
  // to it.
  TQueryCursor(std::unique_ptr<QSqlQuery> Query, const TFieldDefs& Defs, qint64 MaxBlobSize,
               TSQLConnection& Connection, int Seconds, bool Streams)
      : FQuery(std::move(Query)), FMaxBlobSize(MaxBlobSize), FConnection(Connection), FSeconds(Seconds)
  {
    for (int c = 0; c < Defs.Count(); ++c) {
      FTypes.push_back(Defs.Items(c)->DataType());
      FNames.push_back(Defs.Items(c)->Name());
    }
    if (Streams) {
      FStreams = &FConnection.FStreams;
      FStreams->push_back(this);
    }
  }
  // Without this the connection would call Drain on a cursor that no longer exists.
  ~TQueryCursor() override { Unlist(); }

  // Serves rows from memory and goes to the server only when none are left. A batch may come back
  // empty at the end of the result, hence the second check; the cursor then leaves the list of
  // streams, as nothing remains to drain.
  bool Fetch(std::vector<TRecordCell>& Cells) override
  {
    if (FRows.empty() && !FAtEnd) ReadBatch(kBatchRows);
    if (FRows.empty()) {
      Unlist();
      return false;
    }
    Cells = std::move(FRows.front());
    FRows.pop_front();
    return true;
  }

  // One ReadBatch may stop at the byte limit, so it is repeated until the end is seen, each batch
  // with its own time-out. The rows stay in FRows and Fetch goes on serving them without touching
  // the finished query.
  void Drain() override
  {
    while (!FAtEnd)
      ReadBatch(std::numeric_limits<int>::max());
    FQuery->finish();
    Unlist();
  }

 private:
  // Rows read in one wait: at most this many, and no more once their
  // values hold about kBatchBytes.
  static constexpr int kBatchRows = 1000;
  // 4 MiB, tested before each row is read, so a batch can exceed it by its last row.
  static constexpr qint64 kBatchBytes = 4 * 1024 * 1024;

  // May be called repeatedly: the end of the rows, Drain and the destructor each come here, and
  // after the first call the pointer is null.
  void Unlist()
  {
    if (FStreams) std::erase(*FStreams, static_cast<TSQLStream*>(this));
    FStreams = nullptr;
  }

  // Reads up to `Rows` rows into FRows (fewer at the end of the result).
  void ReadBatch(int Rows)
  {
    FConnection.WaitForServer(
        [this, Rows] {
          qint64 bytes = 0;
          for (int n = 0; n < Rows && bytes < kBatchBytes; ++n) {
            std::vector<TRecordCell> cells;
            if (!ReadRow(cells)) {
              FAtEnd = true;
              break;
            }
            // An estimate of the memory held: 16 for each cell, its bytes, and two for each UTF-16
            // character. A row with a number and a text of ten characters counts 16 + 16 + 20 =
            // 52.
            for (const TRecordCell& cell : cells)
              bytes += 16 + cell.Bytes().size() +
                       (cell.Value().IsString() ? 2 * cell.Value().AsString().size() : 0);
            FRows.push_back(std::move(cells));
          }
          return true;
        },
        FQuery.get(), FSeconds, QStringLiteral("Cannot read the records"));
  }

  bool ReadRow(std::vector<TRecordCell>& Cells)
  {
    // next() returns false both at the end and on a failure; only lastError tells them apart.
    // Without the check a broken transfer would pass for a complete, shorter result.
    if (!FQuery->next()) {
      if (FQuery->lastError().isValid())
        SqlError(QStringLiteral("Cannot read the records"), FQuery->lastError());
      return false;
    }
    const int columns = int(FTypes.size());
    Cells.assign(size_t(columns), TRecordCell());
    for (int c = 0; c < columns; ++c)
      Read(c, Cells[size_t(c)]);
    return true;
  }

  // A null in a binary column takes the lower path and is stored as a null value, not as empty
  // bytes.
  void Read(int Column, TRecordCell& Cell) const
  {
    const QVariant value = FQuery->value(Column);
    const TFieldType type = FTypes[size_t(Column)];
    if (type == ftBlob && !value.isNull()) {
      const QByteArray bytes = value.toByteArray();
      if (bytes.size() > FMaxBlobSize) TooLarge(Column);
      Cell.SetBytes(bytes);
      return;
    }
    Cell.SetValue(TSQLValues::ValueOf(value, type));
    // The limit is in bytes and text takes two for each character, so a limit of 1000000 admits
    // 500000 characters.
    if (Cell.Value().IsString() && Cell.Value().AsString().size() > FMaxBlobSize / 2) TooLarge(Column);
  }

  [[noreturn]] void TooLarge(int Column) const
  {
    throw EDatabaseError(QStringLiteral("The value of field '%1' is larger than %2 bytes")
                             .arg(FNames[size_t(Column)])
                             .arg(FMaxBlobSize));
  }

  std::unique_ptr<QSqlQuery> FQuery;
  std::vector<TFieldType> FTypes;
  std::vector<QString> FNames;
  qint64 FMaxBlobSize;
  TSQLConnection& FConnection;
  int FSeconds;
  // The connection's list while this cursor is on it, otherwise null. Not owned.
  std::vector<TSQLStream*>* FStreams = nullptr;
  std::deque<std::vector<TRecordCell>> FRows;  // read and not yet fetched
  // Set once the driver has no further row; from then on the query is not read again.
  bool FAtEnd = false;
};

// Runs the query and wraps it in a cursor that owns it. The steps build on each other: the
// connection must be open before the query is made, and the columns are known only after it ran.
std::unique_ptr<TDataSet::TRecordCursor> TCustomSQLDataSet::OpenCursor()
{
  OpenConnection();
  auto query = std::make_unique<QSqlQuery>(DatabaseOf(FConnection->ConnectionName()));
  PrepareQuery(*query);
  RunQuery(*query, QStringLiteral("Cannot run the query"));
  if (!query->isSelect()) throw EDatabaseError(QStringLiteral("The statement returns no records"));
  // A cursor opened again while the dataset is open reads into the fields
  // already made from the definitions.
  if (State() == dsOpening || FieldDefs().Count() == 0) DefsFromRecord(query->record());
  // Cells are matched with fields by position, so another number of columns would put values into
  // the wrong fields or read past them. Only the count is compared, not the names or types.
  if (FieldDefs().Count() != query->record().count())
    throw EDatabaseError(QStringLiteral("The columns of the query changed while it was open"));
  const QString driver = FConnection->DriverName();
  // These drivers keep one forward-only result per connection, so their cursors register as
  // streams and are read out before the next statement.
  const bool oneResult = driver == QLatin1String("QPSQL") || driver == QLatin1String("QMYSQL");
  return std::make_unique<TQueryCursor>(std::move(query), FieldDefs(), FMaxBlobSize, *FConnection,
                                        FCommandTimeout, oneResult);
}

// Copies the whole result into the dataset's store; the cursor, and with it the query, is released
// on return.
void TCustomSQLDataSet::InternalOpen()
{
  const std::unique_ptr<TRecordCursor> cursor = OpenCursor();
  std::vector<TRecordCell> cells;
  while (cursor->Fetch(cells))
    StoreAppend(cells);
}

TSQLQuery::TSQLQuery(TComponent* AOwner) : TSQLQuery(AOwner, std::make_unique<TParams>(nullptr)) {}

TSQLQuery::TSQLQuery(TComponent* AOwner, std::unique_ptr<TParams> AParams)
    : TCustomSQLDataSet(AOwner, std::move(AParams))
{
  FSQL.SetOnChange(TNotifyEvent(this, &TSQLQuery::SQLChanged));
}

// Any change of the text closes the dataset, as its records belong to the old statement. With
// FParamCheck off the parameters are left as they are, and the caller has to keep them in step
// with the text.
void TSQLQuery::SQLChanged(TObject* Sender)
{
  (void)Sender;
  if (Active()) Close();
  if (!FParamCheck) return;
  Params().ParseSQL(FSQL.Text(), true);
  ParamsRebuilt();
}

// Takes the same route as opening, master values included, but makes no cursor. The count is -1
// when the driver cannot tell how many rows were affected.
int TSQLQuery::ExecSQL()
{
  OpenConnection();
  QSqlQuery query(QSqlDatabase::database(SQLConnection()->ConnectionName(), false));
  PrepareQuery(query);
  RunQuery(query, QStringLiteral("Cannot run the statement"));
  return query.numRowsAffected();
}

// Has the server check the statement without running it or needing values. The prepared query is
// dropped at the end, and opening or ExecSQL prepares its own.
void TSQLQuery::Prepare()
{
  OpenConnection();
  QSqlQuery query(QSqlDatabase::database(SQLConnection()->ConnectionName(), false));
  TParams scratch(nullptr);
  const QString text = scratch.ParseSQL(FSQL.Text(), false);
  if (text.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No SQL statement available"));
  SQLConnection()->PrepareStatement(query, text, CommandTimeout());
}

// --- tables ------------------------------------------------------------------

TIndexDefs::TIndexDefs(TSQLTable* Table) : TOwnedCollection(Table, TIndexDef::StaticClass()), FTable(Table) {}

// Replaces the definitions with the server's indexes. These are read before the list is cleared,
// so a failed read leaves the old definitions in place. Key fields A and B are stored as "A;B".
void TIndexDefs::Update()
{
  if (FTable->TableName().trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No table name given"));
  TSQLConnection& connection = FTable->OpenConnection();
  const std::vector<TSQLIndex> indexes =
      TSQLCatalog(connection).Indexes(connection.TableNameParts(FTable->TableName()));
  BeginUpdate();
  // Pairs with BeginUpdate also when adding a definition throws.
  TFinally end([this] { EndUpdate(); });
  Clear();
  for (const TSQLIndex& index : indexes) {
    TIndexDef* def = AddIndexDef();
    def->SetName(index.Name);
    def->SetFields(index.Fields.join(QLatin1Char(';')));
    TIndexOptions options;
    if (index.Primary) options.Include(ixPrimary);
    if (index.Unique) options.Include(ixUnique);
    def->SetOptions(options);
  }
}

TSQLTable::TSQLTable(TComponent* AOwner) : TSQLTable(AOwner, std::make_unique<TParams>(nullptr)) {}

TSQLTable::TSQLTable(TComponent* AOwner, std::unique_ptr<TParams> AParams)
    : TCustomSQLDataSet(AOwner, std::move(AParams)), FIndexDefs(std::make_unique<TIndexDefs>(this))
{
}

void TSQLTable::SetTableName(const QString& Value)
{
  if (Value == FTableName) return;
  if (Active()) Close();
  FTableName = Value;
}

void TSQLTable::SetIndexName(const QString& Value)
{
  if (Value == FIndexName) return;
  if (Active()) Close();
  FIndexName = Value;
}

// Builds the SELECT, and may ask the server for the table's case and its indexes on the way.
// IndexFieldNames decide the order; IndexName counts only when they are empty. With fields
// CustNo;OrderNo and one master field on a unidirectional table, the text ends in WHERE CustNo =
// :velmora_master_1 ORDER BY CustNo, OrderNo.
QString TSQLTable::CommandText() const
{
  if (FTableName.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No table name given"));
  if (!SQLConnection()) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  TSQLConnection& connection = *SQLConnection();
  QString text = QStringLiteral("SELECT * FROM ") + connection.TableIdentifier(FTableName);
  // The index fields order the rows where they are read: a unidirectional
  // table cannot sort rows it has not read yet. A plain name stays
  // unquoted, so that the server folds its case as it folds the columns';
  // others are quoted, and a quote character inside one is refused, so a
  // name can never end its quoting.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QStringList order;
  for (const QString& field : IndexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString name = field.trimmed();
    if (plain.match(name).hasMatch()) {
      order << name;
      continue;
    }
    if (name.size() >= 2 && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) ||
                             (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`'))) ||
                             (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))))
      name = name.mid(1, name.size() - 2);
    if (name.isEmpty() || name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('`')) ||
        name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QChar(0)))
      throw EDatabaseError(QStringLiteral("Invalid field name \"%1\"").arg(IndexFieldNames()));
    order << connection.QuoteIdentifier(name);
  }
  if (order.isEmpty() && !FIndexName.trimmed().isEmpty()) {
    // The records in the order of the named index, as the server has it now.
    bool found = false;
    for (const TSQLIndex& index : TSQLCatalog(connection).Indexes(connection.TableNameParts(FTableName))) {
      // The first index whose name matches, whatever its case, supplies the order; a later one of
      // the same name is passed over.
      if (found || index.Name.compare(FIndexName.trimmed(), Qt::CaseInsensitive) != 0) continue;
      found = true;
      for (const QString& field : index.Fields)
        order << connection.QuoteIdentifier(field);
    }
    if (!found)
      throw EDatabaseError(QStringLiteral("Table \"%1\" has no index \"%2\"").arg(FTableName, FIndexName));
  }
  // A unidirectional table reads again whenever its master moves: it reads
  // only the records of the master's key (its first index fields equal the
  // master fields, bound as parameters), so that the server finds them by
  // its index rather than the whole table coming for every master record.
  QStringList keys;
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (IsUniDirectional() && master && master->Active()) {
    const QStringList masterFields = MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Master and index fields pair up by position, and surplus ones on either side are ignored.
    // The number i goes into the parameter's name, so ParamField finds the right master field even
    // when an earlier pair was left out.
    for (int i = 0; i < masterFields.size() && i < order.size(); ++i)
      if (master->FindField(masterFields[i].trimmed()))
        keys << order[i] + QStringLiteral(" = :") + MasterKeyName(i);
  }
  if (!keys.isEmpty()) text += QStringLiteral(" WHERE ") + keys.join(QStringLiteral(" AND "));
  if (!order.isEmpty()) text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
  return text;
}

namespace {

// The column type of a field definition in a server's CREATE TABLE.
QString SqlTableColumnType(TSQLServer Server, const TFieldDef& Def)
{
  // Only the VARCHAR default uses the size: 40 gives VARCHAR(40), and a definition without one
  // gets 255.
  const int size = Def.Size() > 0 ? Def.Size() : 255;
  switch (Def.DataType()) {
    case ftSmallint:
      return QStringLiteral("SMALLINT");
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return QStringLiteral("INTEGER");
    case ftLargeint:
      return QStringLiteral("BIGINT");
    case ftBoolean:
      return QStringLiteral("BOOLEAN");
    case ftFloat:
    case ftCurrency:
      return QStringLiteral("DOUBLE PRECISION");
    case ftBCD:
    case ftFMTBcd:
      return QStringLiteral("NUMERIC(18, 4)");
    case ftDate:
      return QStringLiteral("DATE");
    case ftTime:
      return QStringLiteral("TIME");
    case ftDateTime:
    case ftTimeStamp:
      return QStringLiteral("TIMESTAMP");
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
      return Server == ssFirebird ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("TEXT");
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
      return Server == ssPostgreSQL ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // String types and whatever has no case above are stored as text of limited length.
    default:
      return QStringLiteral("VARCHAR(%1)").arg(size);
  }
}

}  // namespace

// Runs one statement that changes this table or its rows. Failure holds a %1 for the table name.
// TablesChanged comes before the run, so it also takes effect when the statement fails.
void TSQLTable::RunOnTable(const QString& Statement, const QString& Failure)
{
  TSQLConnection& connection = OpenConnection();
  connection.TablesChanged();
  QSqlQuery query(QSqlDatabase::database(connection.ConnectionName(), false));
  // Run as it is (a server may prepare no statement that changes a table),
  // so the driver has no statement to cancel before it runs.
  const QString what = Failure.arg(FTableName);
  if (!connection.WaitForServer([&query, &Statement] { return query.exec(Statement); }, nullptr,
                                CommandTimeout(), what))
    SqlError(what, query.lastError());
}

// Creates the table from the field and index definitions. A required Id and a Name of 40, with Id
// as primary index, give the columns Id INTEGER NOT NULL, Name VARCHAR(40), PRIMARY KEY (Id),
// names quoted. The primary key is part of the table's own statement; each other index follows as
// a separate one, because it needs the table to exist.
void TSQLTable::CreateTable()
{
  CheckInactive();
  if (FTableName.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No table name given"));
  if (FieldDefs().Count() == 0)
    throw EDatabaseError(
        QStringLiteral("Cannot create table \"%1\": it has no field definitions").arg(FTableName));
  TSQLConnection& connection = OpenConnection();
  const TSQLServer server = connection.Server();
  const QString table = connection.TableIdentifier(FTableName);
  QStringList columns;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = *FieldDefs().Items(i);
    columns << connection.QuoteIdentifier(def.Name()) + QLatin1Char(' ') + SqlTableColumnType(server, def) +
                   (def.Required() ? QStringLiteral(" NOT NULL") : QString());
  }
  auto quotedFields = [&](const TIndexDef& index) {
    QStringList fields;
    for (const QString& field : index.Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
      fields << connection.QuoteIdentifier(field.trimmed());
    return fields.join(QStringLiteral(", "));
  };
  for (int i = 0; i < IndexDefs().Count(); ++i)
    if (IndexDefs().Items(i)->Options().Contains(ixPrimary))
      columns << QStringLiteral("PRIMARY KEY (%1)").arg(quotedFields(*IndexDefs().Items(i)));
  // The two-argument form of arg fills both places in one pass, so a percent sign with a digit
  // inside a name is not taken for a place to fill.
  RunOnTable(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))),
             QStringLiteral("Cannot create table \"%1\""));
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const TIndexDef& index = *IndexDefs().Items(i);
    if (index.Options().Contains(ixPrimary)) continue;
    RunOnTable(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(index.Options().Contains(ixUnique) ? QStringLiteral("UNIQUE ") : QString(),
                        connection.QuoteIdentifier(index.Name()), table, quotedFields(index)),
               QStringLiteral("Cannot create an index of table \"%1\""));
  }
}

void TSQLTable::DeleteTable()
{
  CheckInactive();
  TSQLConnection& connection = OpenConnection();
  RunOnTable(QStringLiteral("DROP TABLE ") + connection.TableIdentifier(FTableName),
             QStringLiteral("Cannot delete table \"%1\""));
}

// Removes the rows and keeps the table. An open dataset is closed first and opened again
// afterwards to show the empty table; when the DELETE fails, the exception leaves it closed.
void TSQLTable::EmptyTable()
{
  TSQLConnection& connection = OpenConnection();
  const bool open = Active();
  if (open) Close();
  RunOnTable(QStringLiteral("DELETE FROM ") + connection.TableIdentifier(FTableName),
             QStringLiteral("Cannot empty table \"%1\""));
  if (open) Open();
}

// Only the last part of the new name reaches the statement, since RENAME TO takes a bare name:
// Sales.Archive renames to Archive. FTableName follows once the server has accepted the change, so
// a failure leaves the object on the old table.
void TSQLTable::RenameTable(const QString& NewTableName)
{
  CheckInactive();
  TSQLConnection& connection = OpenConnection();
  if (connection.Server() == ssFirebird)
    throw EDatabaseError(
        QStringLiteral("Cannot rename table \"%1\": Firebird has no statement that renames a table")
            .arg(FTableName));
  const QStringList parts = connection.TableNameParts(NewTableName);
  RunOnTable(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                 .arg(connection.TableIdentifier(FTableName), connection.QuoteIdentifier(parts.last())),
             QStringLiteral("Cannot rename table \"%1\""));
  FTableName = NewTableName;
}

// The fields a key search compares: IndexFieldNames if given, else the index called FIndexName,
// else the primary key. The last two read the index definitions anew from the server. The result
// has at least one field, or an exception is raised.
std::vector<QString> TSQLTable::KeyFields()
{
  QString fields = IndexFieldNames();
  if (fields.trimmed().isEmpty()) {
    FIndexDefs->Update();
    for (int i = 0; i < FIndexDefs->Count() && fields.isEmpty(); ++i) {
      const TIndexDef& index = *FIndexDefs->Items(i);
      if (FIndexName.trimmed().isEmpty()
              ? index.Options().Contains(ixPrimary)
              : index.Name().compare(FIndexName.trimmed(), Qt::CaseInsensitive) == 0)
        fields = index.Fields();
    }
  }
  std::vector<QString> keys;
  for (const QString& field : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    keys.push_back(field.trimmed());
  if (keys.empty())
    throw EDatabaseError(QStringLiteral("Table \"%1\" has no index to search").arg(FTableName));
  return keys;
}

// Looks for a record whose leading key fields equal the values. Fewer values than fields are
// allowed: for a key of CustNo;OrderNo, one value searches by CustNo alone. No values, or more
// than the key has fields, raise.
bool TSQLTable::FindKey(const std::vector<Variant>& KeyValues)
{
  CheckActive();
  const std::vector<QString> keys = KeyFields();
  if (KeyValues.empty() || KeyValues.size() > keys.size())
    throw EDatabaseError(
        QStringLiteral("%1 key values given for a key of %2 fields").arg(KeyValues.size()).arg(keys.size()));
  QStringList names;
  for (size_t i = 0; i < KeyValues.size(); ++i)
    names << keys[i];
  // Locate takes a single field's value plain and several as one variant array.
  const Variant values =
      KeyValues.size() == 1 ? KeyValues.front() : VarArrayOf(std::span<const Variant>(KeyValues));
  const TBookmark here = GetBookmark();
  if (Locate(names.join(QLatin1Char(';')), values, TLocateOptions())) return true;
  // After a miss the record that was current before the search is made current again, provided its
  // bookmark still holds.
  if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
  return false;
}

// Goes to the record with the smallest key not below the given values, or to the last record when
// there is none. The whole dataset is walked, so the records need not be in key order: with keys
// 10, 30, 20 and a search for 15, 10 is passed over, 30 is kept and 20 then replaces it. Values
// beyond the key's fields are ignored.
void TSQLTable::FindNearest(const std::vector<Variant>& KeyValues)
{
  CheckActive();
  const std::vector<QString> keys = KeyFields();
  std::vector<TField*> fields;
  for (size_t i = 0; i < KeyValues.size() && i < keys.size(); ++i)
    fields.push_back(FieldByName(keys[i]));
  // Null orders first, then the library's order of values.
  auto compare = [](const Variant& a, const Variant& b) {
    // Gives -1 when only a is null, 1 when only b is, and 0 when both are.
    if (a.IsNull() || b.IsNull()) return int(!a.IsNull()) - int(!b.IsNull());
    return VarCompareValue(a, b);
  };
  // Below zero: the current record's key orders before KeyValues; else
  // compared with the best key so far.
  auto compareWith = [&](const std::vector<Variant>& Other) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (const int c = compare(fields[i]->Value(), Other[i])) return c;
    return 0;
  };
  std::vector<Variant> best;
  TBookmark bestMark;
  for (First(); !Eof(); Next()) {
    if (compareWith(KeyValues) < 0) continue;
    // An equal key does not replace the best one, so the first of several records with the same
    // key wins.
    if (!best.empty() && compareWith(best) >= 0) continue;
    best.clear();
    for (TField* field : fields)
      best.push_back(field->Value());
    bestMark = GetBookmark();
  }
  if (bestMark.isEmpty())
    Last();
  else
    GotoBookmark(bestMark);
}

// --- stored procedures ---------------------------------------------------------

TSQLStoredProc::TSQLStoredProc(TComponent* AOwner) : TCustomSQLDataSet(AOwner) {}

TSQLStoredProc::TSQLStoredProc(TComponent* AOwner, std::unique_ptr<TParams> AParams)
    : TCustomSQLDataSet(AOwner, std::move(AParams))
{
}

// The parameters belong to the former procedure and are cleared. New ones are read at once only
// over a connection that is already open; setting a name does not connect by itself.
void TSQLStoredProc::SetStoredProcName(const QString& Value)
{
  if (Value == FStoredProcName) return;
  if (Active()) Close();
  FStoredProcName = Value;
  FPrepared = false;
  Params().Clear();
  if (SQLConnection() && SQLConnection()->Connected() && !Value.trimmed().isEmpty()) Prepare();
}

// Reads the procedure's parameters into a separate list, so Params stay untouched when the server
// does not know the procedure. Values already bound move over by name, as bytes where they hold
// bytes; parameters the procedure does not have disappear.
void TSQLStoredProc::Prepare()
{
  TSQLConnection& connection = OpenConnection();
  TParams read(nullptr);
  TSQLCatalog(connection).ProcedureParams(FStoredProcName, read);
  for (int i = 0; i < read.Count(); ++i) {
    const TParam* old = Params().FindParam(read.Items(i)->Name());
    if (!old || !old->Bound()) continue;
    if (old->AsBytes().isEmpty())
      read.Items(i)->SetValue(old->Value());
    else
      read.Items(i)->SetAsBytes(old->AsBytes());
  }
  Params().Assign(&read);
  FPrepared = true;
}

void TSQLStoredProc::ExecProc()
{
  TSQLConnection& connection = OpenConnection();
  // FPrepared keeps a procedure without parameters from being looked up before each call.
  // Parameters filled in by hand are used as they are.
  if (Params().Count() == 0 && !FPrepared) Prepare();
  TSQLCatalog(connection).ExecProc(FStoredProcName, Params(), ParamsByName());
}

// Opening asks for the command text, so an attempt to open this dataset ends here.
QString TSQLStoredProc::CommandText() const
{
  throw EDatabaseError(QStringLiteral("The stored procedure \"%1\" runs with ExecProc; it is not opened")
                           .arg(FStoredProcName));
}

// CommandText writes these names and ParamField recognises them, so both must use this one method.
// Index 0 gives velmora_master_1.
QString TSQLTable::MasterKeyName(int Index)
{
  return QStringLiteral("velmora_master_%1").arg(Index + 1);
}

// Resolves the generated key names to the master's fields; the position in MasterFields is the
// number in the name. Other names go on to the lookup by field name. Null makes PrepareQuery raise
// for the missing value.
TField* TSQLTable::ParamField(const QString& Name) const
{
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  const QStringList masterFields = MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (int i = 0; master && i < masterFields.size(); ++i)
    if (Name == MasterKeyName(i)) return master->FindField(masterFields[i].trimmed());
  return TCustomSQLDataSet::ParamField(Name);
}

}  // namespace velmora
