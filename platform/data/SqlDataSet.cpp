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

#include "platform/base/Finally.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/UIServices.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

namespace {

QAtomicInteger<quint64> NextConnection{1};

[[noreturn]] void SqlError(const QString& what, const QSqlError& error)
{
  QString text = error.text().trimmed();
  if (text.isEmpty()) text = QStringLiteral("unknown error");
  throw EDatabaseError(what + QStringLiteral(": ") + text);
}

QSqlDatabase DatabaseOf(const QString& connectionName)
{
  return QSqlDatabase::database(connectionName, false);
}

}  // namespace

// A forward-only result that streams from a driver keeping one result at a
// time; it registers with its connection while it streams.
class TSQLStream {
 public:
  virtual ~TSQLStream() = default;
  // Reads the rest of the result into memory and frees the driver.
  virtual void Drain() = 0;
};

// --- values ------------------------------------------------------------------

TFieldType TSQLValues::FieldTypeOf(int MetaTypeId, int Length, int& Size)
{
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

void TSQLValues::Bind(QSqlQuery& Query, int Index, const TParam& Param)
{
  const Variant& v = Param.Value();
  const TFieldType type = Param.DataType();
  if (IsBlobFieldType(type) || type == ftBytes || type == ftVarBytes) {
    if (v.IsNull() && Param.AsBytes().isEmpty())
      Query.bindValue(Index, QVariant(QMetaType::fromType<QByteArray>()));
    else if (!Param.AsBytes().isEmpty() || !v.IsString())
      Query.bindValue(Index, Param.AsBytes());
    else
      Query.bindValue(Index, v.AsString());
    return;
  }
  if (v.IsNull() || v.IsEmpty()) {
    Query.bindValue(Index, QVariant(QMetaType::fromType<QString>()));
    return;
  }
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
    default:
      Query.bindValue(Index, v.AsString());
      break;
  }
}

// --- connection --------------------------------------------------------------

TSQLConnection::TSQLConnection(TComponent* AOwner)
    : TComponent(AOwner),
      FConnectionName(QStringLiteral("velmora-sql-%1").arg(NextConnection.fetchAndAddRelaxed(1)))
{
}

TSQLConnection::~TSQLConnection()
{
  const std::vector<TCustomSQLDataSet*> sets = FDataSets;
  for (TCustomSQLDataSet* set : sets)
    set->SetSQLConnection(nullptr);
  if (QSqlDatabase::contains(FConnectionName)) {
    {
      QSqlDatabase db = DatabaseOf(FConnectionName);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
  }
}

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
}

void TSQLConnection::SetConnectOptions(const QString& Value)
{
  CheckDisconnected();
  FConnectOptions = Value;
}

bool TSQLConnection::Connected() const
{
  return QSqlDatabase::contains(FConnectionName) && DatabaseOf(FConnectionName).isOpen();
}

QStringList TSQLConnection::AvailableDrivers()
{
  return QSqlDatabase::drivers();
}

void TSQLConnection::SetConnected(bool Value)
{
  if (Value == Connected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    PrepareConnect();
    if (!QSqlDatabase::isDriverAvailable(FDriverName))
      throw EDatabaseError(QStringLiteral("The database driver \"%1\" is not installed").arg(FDriverName));
    if (QSqlDatabase::contains(FConnectionName)) QSqlDatabase::removeDatabase(FConnectionName);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(FDriverName, FConnectionName);
      // Passwords inside the database name or the options are put back only
      // here; messages show them masked.
      const QString shown = TConnectionString::MaskPasswords(Param("Database", FDatabaseName));
      const QString database = TConnectionString::RevealPasswords(Param("Database", FDatabaseName));
      db.setHostName(Param("HostName", FHostName));
      const QString port = Param("Port", FPort >= 0 ? QString::number(FPort) : QString());
      if (!port.isEmpty()) db.setPort(port.toInt());
      db.setConnectOptions(TConnectionString::RevealPasswords(Param("ConnectOptions", FConnectOptions)));
      QString user = Param("User_Name", FUserName);
      QString password = RevealPassword(Param("Password", FPassword), shown);
      if (FDriverName == QLatin1String("QODBC")) {
        // Qt's ODBC driver would splice the login into the connection string
        // unquoted: it goes in quoted instead.
        db.setDatabaseName(OdbcDatabaseName(database, user, password));
        user.clear();
        password.clear();
      } else {
        db.setDatabaseName(database);
      }
      db.setUserName(user);
      // The driver connects on a worker thread: a server that takes the
      // connection and never answers is cut off at the time-out (no cancel
      // request reaches a server before the login: the sockets the attempt
      // opened are shut down).
      const TSocketInodes before = OpenSocketInodes();
      const auto opened = [&before] {
        TSocketInodes now = OpenSocketInodes(), added;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
      };
      const int seconds = TimeoutParam("ConnectTimeout", FConnectTimeout);
      bool open = false;
      FWaiting = true;
      TSQLDriverCall::TEnd end = TSQLDriverCall::ceDone;
      {
        TFinally idle([this] { FWaiting = false; });
        end = TSQLDriverCall(QSqlDatabase(), seconds, opened)
                  .Run([&db, &user, &password] { return db.open(user, password); }, open);
      }
      if (!open) {
        const QSqlError error = db.lastError();
        if (db.isOpen()) db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
        if (end == TSQLDriverCall::ceTimedOut)
          throw EDatabaseError(
              QStringLiteral("Cannot connect to \"%1\": no answer from the server within %2 s")
                  .arg(shown)
                  .arg(seconds));
        if (end == TSQLDriverCall::ceStopped)
          throw EDatabaseError(QStringLiteral("Cannot connect to \"%1\": stopped").arg(shown));
        SqlError(QStringLiteral("Cannot connect to \"%1\"").arg(shown), error);
      }
      FShownName = shown;
      FSockets = opened();
    }
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    const std::vector<TCustomSQLDataSet*> sets = FDataSets;
    for (TCustomSQLDataSet* set : sets)
      set->Close();
    FInTransaction = false;
    {
      QSqlDatabase db = DatabaseOf(FConnectionName);
      db.close();
    }
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

QString TSQLConnection::Param(const char* Name, const QString& Fallback) const
{
  const int i = FParams.IndexOfName(QString::fromLatin1(Name));
  return i >= 0 ? FParams.ValueFromIndex(i) : Fallback;
}

int TSQLConnection::TimeoutParam(const char* Name, int Fallback) const
{
  bool ok = false;
  const int value = Param(Name, QString()).trimmed().toInt(&ok);
  return ok ? std::max(value, 0) : Fallback;
}

bool TSQLConnection::WaitForServer(const std::function<bool()>& Work, const QSqlQuery* Query, int Seconds,
                                   const QString& What)
{
  if (FWaiting)
    throw EDatabaseError(
        QStringLiteral("%1 on \"%2\": the connection is busy with another statement").arg(What, FShownName));
  if (Seconds < 0) Seconds = TimeoutParam("CommandTimeout", FCommandTimeout);
  TSQLDriverCall call(DatabaseOf(FConnectionName), Seconds, [this] { return FSockets; });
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

QString TSQLConnection::RevealPassword(const QString& Stored, const QString& Database) const
{
  QString password = Stored;
  bool missing = false;
  if (TProtectedStore::IsReference(Stored)) {
    password.clear();
    missing = !TProtectedStore().Unprotect(Stored, password);
  }
  if (missing && FLoginPrompt) {
    QString asked;
    if (GetUIServices().PasswordQuery(QStringLiteral("Database Login"),
                                      QStringLiteral("Password for \"%1\":").arg(Database), asked))
      return asked;
  }
  if (missing)
    throw EDatabaseError(QStringLiteral("Cannot connect to \"%1\": its password is not in this user's "
                                        "protected store")
                             .arg(Database));
  return password;
}

void TSQLConnection::StartTransaction()
{
  Open();
  if (!DatabaseOf(FConnectionName).transaction())
    SqlError(QStringLiteral("Cannot start a transaction"), DatabaseOf(FConnectionName).lastError());
  FInTransaction = true;
}

void TSQLConnection::Commit()
{
  if (!FInTransaction) return;
  FInTransaction = false;
  if (!DatabaseOf(FConnectionName).commit())
    SqlError(QStringLiteral("Cannot commit"), DatabaseOf(FConnectionName).lastError());
}

void TSQLConnection::Rollback()
{
  if (!FInTransaction) return;
  FInTransaction = false;
  if (!DatabaseOf(FConnectionName).rollback())
    SqlError(QStringLiteral("Cannot roll back"), DatabaseOf(FConnectionName).lastError());
}

int TSQLConnection::ExecSQL(const QString& SQL, TParams* Params)
{
  Open();
  DrainStreams();
  QSqlQuery query(DatabaseOf(FConnectionName));
  std::vector<QString> names;
  TParams scratch(nullptr);
  const QString text = scratch.ParseSQL(SQL, false, &names);
  if (!query.prepare(text)) SqlError(QStringLiteral("Cannot prepare the statement"), query.lastError());
  for (size_t i = 0; i < names.size(); ++i) {
    TParam* param = Params ? Params->FindParam(names[i]) : nullptr;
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
  QStringList names = db.tables(QSql::Tables) + db.tables(QSql::Views);
  if (SystemTables) names += db.tables(QSql::SystemTables);
  names.sort(Qt::CaseInsensitive);
  List.BeginUpdate();
  List.Clear();
  for (const QString& name : names)
    List.Add(name);
  List.EndUpdate();
}

void TSQLConnection::GetFieldNames(const QString& TableName, TStrings& List)
{
  Open();
  DrainStreams();
  const QSqlRecord record = DatabaseOf(FConnectionName).record(TableName);
  List.BeginUpdate();
  List.Clear();
  for (int i = 0; i < record.count(); ++i)
    List.Add(record.fieldName(i));
  List.EndUpdate();
}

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

void TSQLConnection::Unregister(TCustomSQLDataSet* DataSet)
{
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

// --- datasets ----------------------------------------------------------------

class TCustomSQLDataSet::TParamLink : public TDataLink {
 public:
  explicit TParamLink(TCustomSQLDataSet* Owner) : FOwner(Owner) {}

 protected:
  void DataEvent(TDataEvent Event) override
  {
    if (Event == deDataSetScroll || Event == deDataSetChange || Event == deUpdateState)
      FOwner->ParamMasterChanged();
  }

 private:
  TCustomSQLDataSet* FOwner;
};

TCustomSQLDataSet::TCustomSQLDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FParams(this), FParamLink(std::make_unique<TParamLink>(this))
{
}

TCustomSQLDataSet::~TCustomSQLDataSet()
{
  FParamLink->SetDataSource(nullptr);
  if (FConnection) FConnection->Unregister(this);
}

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

void TCustomSQLDataSet::ParamMasterChanged()
{
  if (!Active() || State() == dsOpening) return;
  Close();
  TDataSet* master = FParamLink->DataSet();
  if (master && master->Active()) Open();
}

void TCustomSQLDataSet::PrepareQuery(QSqlQuery& Query)
{
  std::vector<QString> names;
  TParams scratch(nullptr);
  const QString text = scratch.ParseSQL(CommandText(), false, &names);
  if (text.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No SQL statement available"));
  Query.setForwardOnly(true);
  if (!Query.prepare(text)) SqlError(QStringLiteral("Cannot prepare the statement"), Query.lastError());
  for (size_t i = 0; i < names.size(); ++i) {
    TParam* param = FParams.FindParam(names[i]);
    if (param && param->Bound()) {
      TSQLValues::Bind(Query, int(i), *param);
      continue;
    }
    TField* field = ParamField(names[i]);
    if (!field) throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(names[i]));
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
    QString unique = name;
    for (int n = 1; FieldDefs().IndexOf(unique) >= 0; ++n)
      unique = QStringLiteral("%1_%2").arg(name).arg(n);
    TFieldDef* def = FieldDefs().Add(unique, type, size, field.requiredStatus() == QSqlField::Required);
    if (field.precision() > 0) def->SetPrecision(field.precision());
  }
}

void TCustomSQLDataSet::InitFieldDefs()
{
  if (!FConnection) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  FConnection->Open();
  FConnection->DrainStreams();
  QSqlQuery query(DatabaseOf(FConnection->ConnectionName()));
  PrepareQuery(query);
  RunQuery(query, QStringLiteral("Cannot run the query"));
  DefsFromRecord(query.record());
}

// Reads the rows of an executed statement as records of the dataset's kinds.
class TCustomSQLDataSet::TQueryCursor : public TDataSet::TRecordCursor, public TSQLStream {
 public:
  TQueryCursor(std::unique_ptr<QSqlQuery> Query, const TFieldDefs& Defs, qint64 MaxBlobSize,
               std::vector<TSQLStream*>* Streams)
      : FQuery(std::move(Query)), FMaxBlobSize(MaxBlobSize), FStreams(Streams)
  {
    for (int c = 0; c < Defs.Count(); ++c) {
      FTypes.push_back(Defs.Items(c)->DataType());
      FNames.push_back(Defs.Items(c)->Name());
    }
    if (FStreams) FStreams->push_back(this);
  }
  ~TQueryCursor() override { Unlist(); }

  bool Fetch(std::vector<TRecordCell>& Cells) override
  {
    if (FDrained) {
      if (FRows.empty()) return false;
      Cells = std::move(FRows.front());
      FRows.pop_front();
      return true;
    }
    if (!ReadRow(Cells)) {
      Unlist();
      return false;
    }
    return true;
  }

  void Drain() override
  {
    std::vector<TRecordCell> cells;
    while (ReadRow(cells))
      FRows.push_back(std::move(cells));
    FQuery->finish();
    FDrained = true;
    Unlist();
  }

 private:
  void Unlist()
  {
    if (FStreams) std::erase(*FStreams, static_cast<TSQLStream*>(this));
    FStreams = nullptr;
  }

  bool ReadRow(std::vector<TRecordCell>& Cells)
  {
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

  void Read(int Column, TRecordCell& Cell) const
  {
    const QVariant value = FQuery->value(Column);
    if (value.isNull()) {
      Cell.SetValue(Variant::Null());
      return;
    }
    switch (FTypes[size_t(Column)]) {
      case ftBoolean:
        Cell.SetValue(Variant(value.toBool()));
        break;
      case ftSmallint:
      case ftWord:
      case ftInteger:
        Cell.SetValue(Variant(value.toInt()));
        break;
      case ftLargeint:
        Cell.SetValue(Variant(static_cast<long long>(value.toLongLong())));
        break;
      case ftFloat:
        Cell.SetValue(Variant(value.toDouble()));
        break;
      case ftDate:
        Cell.SetValue(Variant::FromDate(QDateTimeToDateTime(QDateTime(value.toDate(), QTime(0, 0)))));
        break;
      case ftTime: {
        const QTime time = value.toTime();
        Cell.SetValue(
            Variant::FromDate(time.isValid() ? time.msecsSinceStartOfDay() / double(MSecsPerDay) : 0.0));
        break;
      }
      case ftDateTime:
        Cell.SetValue(Variant::FromDate(QDateTimeToDateTime(value.toDateTime())));
        break;
      case ftBlob: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() > FMaxBlobSize) TooLarge(Column);
        Cell.SetBytes(bytes);
        break;
      }
      default: {
        const QString text = value.toString();
        if (text.size() > FMaxBlobSize / 2) TooLarge(Column);
        Cell.SetValue(Variant(text));
        break;
      }
    }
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
  std::vector<TSQLStream*>* FStreams;
  std::deque<std::vector<TRecordCell>> FRows;
  bool FDrained = false;
};

std::unique_ptr<TDataSet::TRecordCursor> TCustomSQLDataSet::OpenCursor()
{
  if (!FConnection) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  FConnection->Open();
  FConnection->DrainStreams();
  auto query = std::make_unique<QSqlQuery>(DatabaseOf(FConnection->ConnectionName()));
  PrepareQuery(*query);
  RunQuery(*query, QStringLiteral("Cannot run the query"));
  if (!query->isSelect()) throw EDatabaseError(QStringLiteral("The statement returns no records"));
  // A cursor opened again while the dataset is open reads into the fields
  // already made from the definitions.
  if (State() == dsOpening || FieldDefs().Count() == 0) DefsFromRecord(query->record());
  if (FieldDefs().Count() != query->record().count())
    throw EDatabaseError(QStringLiteral("The columns of the query changed while it was open"));
  const QString driver = FConnection->DriverName();
  const bool oneResult = driver == QLatin1String("QPSQL") || driver == QLatin1String("QMYSQL");
  return std::make_unique<TQueryCursor>(std::move(query), FieldDefs(), FMaxBlobSize,
                                        oneResult ? &FConnection->FStreams : nullptr);
}

void TCustomSQLDataSet::InternalOpen()
{
  const std::unique_ptr<TRecordCursor> cursor = OpenCursor();
  std::vector<TRecordCell> cells;
  while (cursor->Fetch(cells))
    StoreAppend(cells);
}

TSQLQuery::TSQLQuery(TComponent* AOwner) : TCustomSQLDataSet(AOwner)
{
  FSQL.SetOnChange(TNotifyEvent(this, &TSQLQuery::SQLChanged));
}

void TSQLQuery::SQLChanged(TObject* Sender)
{
  (void)Sender;
  if (Active()) Close();
  if (FParamCheck) Params().ParseSQL(FSQL.Text(), true);
}

int TSQLQuery::ExecSQL()
{
  if (!SQLConnection()) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  SQLConnection()->Open();
  QSqlQuery query(QSqlDatabase::database(SQLConnection()->ConnectionName(), false));
  PrepareQuery(query);
  RunQuery(query, QStringLiteral("Cannot run the statement"));
  return query.numRowsAffected();
}

TSQLTable::TSQLTable(TComponent* AOwner) : TCustomSQLDataSet(AOwner) {}

void TSQLTable::SetTableName(const QString& Value)
{
  if (Value == FTableName) return;
  if (Active()) Close();
  FTableName = Value;
}

QString TSQLTable::CommandText() const
{
  if (FTableName.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("No table name given"));
  if (!SQLConnection()) throw EDatabaseError(QStringLiteral("No connection for %1").arg(Name()));
  const QSqlDatabase db = QSqlDatabase::database(SQLConnection()->ConnectionName(), false);
  // Names are quoted as identifiers. Quotes written around a name are
  // dropped; a quote character inside one is refused, so a name can never
  // end its quoting.
  const auto identifier = [&db](const QString& Part, QSqlDriver::IdentifierType Type, const QString& Whole) {
    QString name = Part.trimmed();
    if (name.size() >= 2 && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) ||
                             (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`'))) ||
                             (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))))
      name = name.mid(1, name.size() - 2);
    if (name.isEmpty() || name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('`')) ||
        name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QChar(0)))
      throw EDatabaseError(
          QStringLiteral("Invalid %1 name \"%2\"")
              .arg(Type == QSqlDriver::TableName ? QStringLiteral("table") : QStringLiteral("field"), Whole));
    return db.driver() ? db.driver()->escapeIdentifier(name, Type)
                       : QLatin1Char('"') + name + QLatin1Char('"');
  };
  // A schema-qualified name quotes each part.
  QStringList parts;
  for (const QString& part : FTableName.split(QLatin1Char('.')))
    parts << identifier(part, QSqlDriver::TableName, FTableName);
  QString text = QStringLiteral("SELECT * FROM ") + parts.join(QLatin1Char('.'));
  // The index fields order the rows where they are read: a unidirectional
  // table cannot sort rows it has not read yet. A plain name stays
  // unquoted, so that the server folds its case as it folds the columns'.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QStringList order;
  for (const QString& field : IndexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts))
    order << (plain.match(field.trimmed()).hasMatch()
                  ? field.trimmed()
                  : identifier(field, QSqlDriver::FieldName, IndexFieldNames()));
  // A unidirectional table reads again whenever its master moves: it reads
  // only the records of the master's key (its first index fields equal the
  // master fields, bound as parameters), so that the server finds them by
  // its index rather than the whole table coming for every master record.
  QStringList keys;
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (IsUniDirectional() && master && master->Active()) {
    const QStringList masterFields = MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < masterFields.size() && i < order.size(); ++i)
      if (master->FindField(masterFields[i].trimmed()))
        keys << order[i] + QStringLiteral(" = :") + MasterKeyName(i);
  }
  if (!keys.isEmpty()) text += QStringLiteral(" WHERE ") + keys.join(QStringLiteral(" AND "));
  if (!order.isEmpty()) text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
  return text;
}

QString TSQLTable::MasterKeyName(int Index)
{
  return QStringLiteral("velmora_master_%1").arg(Index + 1);
}

TField* TSQLTable::ParamField(const QString& Name) const
{
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  const QStringList masterFields = MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (int i = 0; master && i < masterFields.size(); ++i)
    if (Name == MasterKeyName(i)) return master->FindField(masterFields[i].trimmed());
  return TCustomSQLDataSet::ParamField(Name);
}

}  // namespace velmora
