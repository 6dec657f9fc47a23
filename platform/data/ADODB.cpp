#include "platform/data/ADODB.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/SqlCatalog.h"

namespace velmora {

TADOConnection::TADOConnection(TComponent* AOwner) : TSQLConnection(AOwner)
{
  SetDriverName(QStringLiteral("QODBC"));
  SetLoginPrompt(true);
}

void TADOConnection::SetConnectionString(const QString& Value)
{
  if (Connected()) throw EDatabaseError(QStringLiteral("Cannot change a setting of an open connection"));
  FConnectionString = Value;
}

void TADOConnection::Translate(const QString& ConnectionString, QString& Odbc, QString& User,
                               QString& Password)
{
  // The passwords kept in the user's protected store are put back first, at
  // every level; each value then reaches ODBC quoted by ODBC's rules.
  const TConnectionString ado(TConnectionString::RevealPasswords(ConnectionString));
  const QString provider = ado.Values(QStringLiteral("Provider")).trimmed();
  if (!provider.isEmpty() && !provider.startsWith(QStringLiteral("MSDASQL"), Qt::CaseInsensitive))
    throw EDatabaseError(
        QStringLiteral(
            "Unsupported provider \"%1\": only ODBC data sources (Provider=MSDASQL) can be reached here")
            .arg(provider));
  // The ODBC keys: those of "Extended Properties", then the others.
  TConnectionString odbc(ado.Values(QStringLiteral("Extended Properties")));
  odbc.SetBraces(true);
  static const char* const kAdoOnly[] = {
      "Provider",       "Extended Properties", "Persist Security Info", "User ID",
      "Password",       "Data Source",         "Initial Catalog",       "Mode",
      "Connect Timeout"};
  for (int i = 0; i < ado.Count(); ++i) {
    bool adoOnly = false;
    for (const char* key : kAdoOnly)
      adoOnly = adoOnly || ado.Key(i).compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    if (!adoOnly) odbc.SetValue(ado.Key(i), ado.Value(i));
  }
  if (ado.Contains(QStringLiteral("Data Source")) && !odbc.Contains(QStringLiteral("DSN")) &&
      !odbc.Contains(QStringLiteral("Driver")))
    odbc.SetValue(QStringLiteral("DSN"), ado.Values(QStringLiteral("Data Source")));
  if (ado.Contains(QStringLiteral("Initial Catalog")) && !odbc.Contains(QStringLiteral("Database")))
    odbc.SetValue(QStringLiteral("Database"), ado.Values(QStringLiteral("Initial Catalog")));
  // The login goes to the connection apart from the string, which adds it
  // quoted (OdbcDatabaseName).
  User = ado.Contains(QStringLiteral("User ID")) ? ado.Values(QStringLiteral("User ID"))
                                                 : odbc.Values(QStringLiteral("UID"));
  Password = ado.Contains(QStringLiteral("Password")) ? ado.Values(QStringLiteral("Password"))
                                                      : odbc.Values(QStringLiteral("PWD"));
  odbc.Remove(QStringLiteral("UID"));
  odbc.Remove(QStringLiteral("PWD"));
  if (!odbc.Contains(QStringLiteral("Driver")) && !odbc.Contains(QStringLiteral("Server")) &&
      odbc.Contains(QStringLiteral("DSN"))) {
    // The ODBC driver of QtSql puts "DSN=" before a string without a
    // driver or server of its own.
    const QString dsn = odbc.Values(QStringLiteral("DSN"));
    odbc.Remove(QStringLiteral("DSN"));
    const QString quoted = TConnectionString::Quote(dsn, true);
    Odbc = odbc.Count() ? quoted + u';' + odbc.Text() : quoted;
    return;
  }
  Odbc = odbc.Text();
}

TParameter* TParameters::AddParameter()
{
  auto* parameter = static_cast<TParameter*>(Add());
  parameter->SetDirection(pdInput);
  return parameter;
}

void TADOQuery::ParamsRebuilt()
{
  if (!Connection() || !Connection()->Connected()) return;
  TParams scratch(nullptr);
  std::vector<QString> names;
  const QString text = scratch.ParseSQL(SQL().Text(), false, &names);
  std::vector<TFieldType> types;
  try {
    types = TSQLCatalog(*Connection()).StatementParamTypes(text);
  } catch (const EDatabaseError&) {
    return;  // a text the data source cannot prepare yet derives nothing
  }
  for (size_t i = 0; i < names.size() && i < types.size(); ++i)
    if (TParam* param = Params().FindParam(names[i]); param && param->DataType() == ftUnknown)
      param->SetDataType(types[i]);
}

void TADOConnection::PrepareConnect()
{
  QString odbc, user, password;
  Translate(FConnectionString, odbc, user, password);
  // Results stream from the server as they are read, instead of the whole
  // result being held first: psqlODBC reads through a server cursor
  // (UseDeclareFetch), the SQLite driver steps through the statement
  // (StepAPI). Other drivers ignore a key they do not know; a string that
  // sets one keeps its own value.
  for (const char* key : {"UseDeclareFetch", "StepAPI"})
    if (!TConnectionString(odbc).Contains(QLatin1String(key))) odbc += QStringLiteral(";%1=1").arg(QLatin1String(key));
  // "Connect Timeout" (seconds) bounds the wait for the server.
  bool ok = false;
  const int seconds =
      TConnectionString(FConnectionString).Values(QStringLiteral("Connect Timeout")).trimmed().toInt(&ok);
  if (ok) SetConnectTimeout(seconds);
  SetDriverName(QStringLiteral("QODBC"));
  SetDatabaseName(odbc);
  SetUserName(user);
  // Only a password the string gives is a login (LoginPrompt asks for one
  // when the server refuses the connection without it).
  if (!password.isEmpty() || TConnectionString(FConnectionString).Contains(QStringLiteral("Password")))
    SetPassword(password);
  else
    ClearPassword();
}

}  // namespace velmora
