// What the four database families store and show: a template with each
// family's database, table and query loads and saves again to the same
// bytes, with the attributes earlier templates have; report scripts see the
// same classes and members for each family; a script's ExecSQL binds the
// query's parameters whatever the family.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DataFixture.h"
#include "core/vlxPropertyEditor.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"

namespace velmora::test {
namespace {

// Saves the whole report into a memory stream and copies the bytes out. The QByteArray constructor
// makes its own copy, so the result outlives the stream that dies on return.
QByteArray FormsTemplateText(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size()));
}

// The data page's part of a template.
QByteArray FormsDataPage(const QByteArray& Xml)
{
  // The search text stops before the closing bracket because the Name and position attributes
  // follow the tag name. The first match of each tag counts, so the slice covers one data page.
  const qsizetype from = Xml.indexOf("<TvlxDataPage");
  const qsizetype to = Xml.indexOf("</TvlxDataPage>");
  // An empty result means that one of the tags was not found. The caller asserts on it before
  // comparing anything.
  if (from < 0 || to < 0) return QByteArray();
  // sizeof counts the literal's terminating null, hence the minus one: 16 - 1 = 15 characters,
  // which makes the slice end just after the closing tag's bracket.
  return Xml.mid(from, to - from + int(sizeof("</TvlxDataPage>")) - 1);
}

// Fills the caller's list and hands back its address, so a text can be passed to a setter that
// takes a list within one expression. Each call replaces what the list held. MakeFamilies passes
// the same list to every object, and the expected page has a different text for each, so an object
// that kept the pointer in place of the lines would fail the comparison.
TStringList* FormsLines(TStringList& List, const QString& Text)
{
  List.SetText(Text);
  return &List;
}

// Fixture for the tests below. MakeFamilies fills Report for the round trip of a template; the
// tests that run a script or a property editor put a smaller page of their own on Report, and the
// class listing needs no page at all.
class FamilyForms : public DataReport {
 protected:
  // A data page with a database, a table and a query of each family, with
  // properties away from their defaults.
  void MakeFamilies()
  {
    // The page hangs on the report and each component on the page, by the constructor argument.
    // Nothing here deletes them.
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    TStringList lines;

    // The order of creation from here on is the order of the elements in kFamiliesPage. A
    // component added, removed or moved here needs the same change there, since the two are
    // compared byte for byte.
    auto* ado = new TvlxADODatabase(page);
    ado->SetName(QStringLiteral("ADODatabase1"));
    ado->SetDatabaseName(QStringLiteral("Provider=MSDASQL.1;Data Source=sales"));
    ado->SetLoginPrompt(false);
    auto* adoTable = new TvlxADOTable(page);
    adoTable->SetName(QStringLiteral("ADOTable1"));
    adoTable->SetUserName(QStringLiteral("Customers"));
    // The link is set as a pointer but stored as the component's name: the expected element reads
    // Database="ADODatabase1". The name is therefore part of what the round trip has to keep.
    adoTable->SetDatabase(ado);
    adoTable->SetTableName(QStringLiteral("customers"));
    // The filter holds a character that XML text escapes, so this also checks the escaping: the
    // bracket comes out as &#62; in the attribute and has to be read back as one character.
    adoTable->SetFilter(QStringLiteral("id > 1"));
    auto* adoQuery = new TvlxADOQuery(page);
    adoQuery->SetName(QStringLiteral("ADOQuery1"));
    adoQuery->SetUserName(QStringLiteral("Orders"));
    adoQuery->SetDatabase(ado);
    // The text has to be set before the two ParamByName calls below, because its :ID is what gives
    // the query a parameter of that name, and their result is used without a null check. The line
    // break is stored as &#13;&#10; within the SQL.Text attribute.
    adoQuery->SetSQL(FormsLines(lines, QStringLiteral("SELECT * FROM orders\r\nWHERE customer_id = :ID")));
    // The expression refers to the table by its user name, Customers, and not by its component
    // name ADOTable1. It also holds both angle brackets and quotes, so a parameter's text goes
    // through escaping as well.
    adoQuery->ParamByName(QStringLiteral("ID"))->SetExpression(QStringLiteral("<Customers.\"id\">"));
    adoQuery->ParamByName(QStringLiteral("ID"))->SetDataType(ftInteger);
    adoQuery->SetCommandTimeout(45);
    // An enumeration is stored by the name of its value: the expected attribute reads
    // LockType="ltReadOnly", not a number.
    adoQuery->SetLockType(ltReadOnly);
    // Like Database, the master is stored as a component name. The master's element comes before
    // the query's in the page because the table was created first.
    adoQuery->SetMaster(adoTable);
    adoQuery->SetSQLSchema(QStringLiteral("schema"));

    auto* dbx = new TvlxDBXDatabase(page);
    dbx->SetName(QStringLiteral("DBXDatabase1"));
    dbx->SetDriverName(QStringLiteral("QPSQL"));
    dbx->SetParams(FormsLines(lines, QStringLiteral("HostName=db\r\nDatabase=sales\r\nUser_Name=ann")));
    dbx->SetVendorLib(QStringLiteral("libpq.so"));
    auto* dbxTable = new TvlxDBXTable(page);
    dbxTable->SetName(QStringLiteral("DBXTable1"));
    // No user name is given to this table, yet its expected element has UserName="DBXTable1", the
    // same as Name. ADOTable1 covers the other case, where the two differ.
    dbxTable->SetDatabase(dbx);
    dbxTable->SetTableName(QStringLiteral("items"));
    dbxTable->SetIndexFieldNames(QStringLiteral("name"));
    auto* dbxQuery = new TvlxDBXQuery(page);
    dbxQuery->SetName(QStringLiteral("DBXQuery1"));
    dbxQuery->SetDatabase(dbx);
    // The flag goes on before the text is set, so that it already holds when the text with :A
    // twice and :B once comes in. Swapping the two lines would test another path.
    dbxQuery->SetIgnoreDupParams(true);
    dbxQuery->SetSQL(FormsLines(lines, QStringLiteral("SELECT :A, :A, :B")));
    dbxQuery->SetFiltered(true);

    auto* ibx = new TvlxIBXDatabase(page);
    ibx->SetName(QStringLiteral("IBXDatabase1"));
    ibx->SetDatabaseName(QStringLiteral("server:/data/sales.fdb"));
    ibx->SetParams(FormsLines(lines, QStringLiteral("user_name=SYSDBA\r\nlc_ctype=UTF8")));
    // A dialect is set so that its attribute appears: the expected element has SQLDialect="1".
    ibx->SetSQLDialect(1);
    auto* ibxTable = new TvlxIBXTable(page);
    ibxTable->SetName(QStringLiteral("IBXTable1"));
    ibxTable->SetDatabase(ibx);
    ibxTable->SetTableName(QStringLiteral("ORDERS"));
    // The master belongs to another family: an IBX table follows the ADO table. This shows that
    // the link is not tied to tables of the same family.
    ibxTable->SetMaster(adoTable);
    // Setting the pair also fills a property that is never set here: the expected element has
    // IndexFieldNames="customer_id", which is the detail side, left of the equals sign. The right
    // side, id, is the master's field.
    ibxTable->SetMasterFields(QStringLiteral("customer_id=id"));
    auto* ibxQuery = new TvlxIBXQuery(page);
    ibxQuery->SetName(QStringLiteral("IBXQuery1"));
    ibxQuery->SetDatabase(ibx);
    ibxQuery->SetSQL(FormsLines(lines, QStringLiteral("SELECT 1 FROM RDB$DATABASE")));

    auto* bde = new TvlxBDEDatabase(page);
    bde->SetName(QStringLiteral("BDEDatabase1"));
    bde->SetAliasName(QStringLiteral("Sales"));
    bde->SetDatabaseName(QStringLiteral("SalesDB"));
    bde->SetParams(FormsLines(lines, QStringLiteral("USER NAME=ann")));
    auto* bdeTable = new TvlxBDETable(page);
    bdeTable->SetName(QStringLiteral("BDETable1"));
    // BDE tables and queries name their database with a string in place of a component link, so
    // the expected elements have DatabaseName="SalesDB" and no Database attribute. The name is the
    // one that BDEDatabase1 declares above.
    bdeTable->SetDatabaseName(QStringLiteral("SalesDB"));
    bdeTable->SetTableName(QStringLiteral("stock"));
    auto* bdeQuery = new TvlxBDEQuery(page);
    bdeQuery->SetName(QStringLiteral("BDEQuery1"));
    bdeQuery->SetDatabaseName(QStringLiteral("SalesDB"));
    // The query names a session of its own, while the table above leaves it alone. The expected
    // page therefore shows SessionName="Other" here and SessionName="Default" on the table, which
    // means that the default is written out too.
    bdeQuery->SetSessionName(QStringLiteral("Other"));
    bdeQuery->SetSQL(FormsLines(lines, QStringLiteral("SELECT * FROM stock")));
  }
};

// The data page as templates saved it before the families shared their code.
const char kFamiliesPage[] =
    "<TvlxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\">\r\n"
    "    <TvlxADODatabase Name=\"ADODatabase1\" DatabaseName=\"Provider=MSDASQL.1;Data Source=sales\" "
    "LoginPrompt=\"False\" PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxADOTable Name=\"ADOTable1\" UserName=\"Customers\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" Filter=\"id &#62; 1\" TableName=\"customers\" Database=\"ADODatabase1\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxADOQuery Name=\"ADOQuery1\" UserName=\"Orders\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" Master=\"ADOTable1\" SQL.Text=\"SELECT * FROM orders&#13;&#10;WHERE customer_id "
    "= :ID\" SQLSchema=\"schema\" CommandTimeout=\"45\" Database=\"ADODatabase1\" LockType=\"ltReadOnly\" "
    "PropData="
    "\"05704C65667402000470546F7002000A506172616D65746572730101064D204E616D653D224944222044617461547970653D22"
    "6674496E7465676572222045787072657373696F6E3D22262336303B437573746F6D6572732E262333343B6964262333343B2623"
    "36323B220000\"/>\r\n"
    "    <TvlxDBXDatabase Name=\"DBXDatabase1\" DriverName=\"QPSQL\" "
    "Params.Text=\"HostName=db&#13;&#10;Database=sales&#13;&#10;User_Name=ann\" VendorLib=\"libpq.so\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxDBXTable Name=\"DBXTable1\" UserName=\"DBXTable1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" IndexFieldNames=\"name\" TableName=\"items\" Database=\"DBXDatabase1\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxDBXQuery Name=\"DBXQuery1\" UserName=\"DBXQuery1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" Filtered=\"True\" IgnoreDupParams=\"True\" SQL.Text=\"SELECT :A, :A, :B\" "
    "Database=\"DBXDatabase1\" "
    "PropData="
    "\"05704C65667402000470546F7002000A506172616D657465727301010609204E616D653D22412200010609204E616D653D2242"
    "220000\"/>\r\n"
    "    <TvlxIBXDatabase Name=\"IBXDatabase1\" DatabaseName=\"server:/data/sales.fdb\" "
    "Params.Text=\"user_name=SYSDBA&#13;&#10;lc_ctype=UTF8\" SQLDialect=\"1\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxIBXTable Name=\"IBXTable1\" UserName=\"IBXTable1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" Master=\"ADOTable1\" MasterFields=\"customer_id=id\" "
    "IndexFieldNames=\"customer_id\" TableName=\"ORDERS\" Database=\"IBXDatabase1\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxIBXQuery Name=\"IBXQuery1\" UserName=\"IBXQuery1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" SQL.Text=\"SELECT 1 FROM RDB$DATABASE\" Database=\"IBXDatabase1\" "
    "PropData=\"05704C65667402000470546F7002000A506172616D65746572730100\"/>\r\n"
    "    <TvlxBDEDatabase Name=\"BDEDatabase1\" AliasName=\"Sales\" DatabaseName=\"SalesDB\" "
    "Params.Text=\"USER NAME=ann\" PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxBDETable Name=\"BDETable1\" UserName=\"BDETable1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" TableName=\"stock\" DatabaseName=\"SalesDB\" SessionName=\"Default\" "
    "PropData=\"05704C65667402000470546F700200\"/>\r\n"
    "    <TvlxBDEQuery Name=\"BDEQuery1\" UserName=\"BDEQuery1\" CloseDataSource=\"True\" "
    "BCDToCurrency=\"False\" SQL.Text=\"SELECT * FROM stock\" DatabaseName=\"SalesDB\" SessionName=\"Other\" "
    "PropData=\"05704C65667402000470546F7002000A506172616D65746572730100\"/>\r\n"
    "  </TvlxDataPage>";

// Checks three things in turn: what MakeFamilies builds saves as the expected page, a saved
// template loaded into a second report saves to the same bytes, and the expected page loaded by
// itself saves unchanged.
TEST_F(FamilyForms, EachFamilySavesLoadsAndSavesTheSameBytes)
{
  MakeFamilies();
  const QByteArray saved = FormsTemplateText(*Report);
  const QByteArray page = FormsDataPage(saved);
  // Without a page the comparisons below would mean nothing, so the test stops here and prints the
  // whole template.
  ASSERT_FALSE(page.isEmpty()) << saved.constData();
  EXPECT_EQ(page.toStdString(), std::string(kFamiliesPage));

  // Loaded in another report and saved again: the same bytes.
  TMemoryStream stream;
  stream.Write(saved.constData(), saved.size());
  // Writing leaves the stream's position after the last byte. It goes back to the start so that
  // loading reads the template from its beginning.
  stream.SetPosition(0);
  TvlxReport again(nullptr);
  again.EngineOptions()->SetNewSilentMode(simSilent);
  again.LoadFromStream(stream);
  // The whole template is compared here, not just the data page, so a change in the report's other
  // parts shows up as well.
  EXPECT_EQ(FormsTemplateText(again).toStdString(), saved.toStdString());

  // The expected page itself loads and saves unchanged.
  QByteArray stored = saved;
  // Puts the expected page into the template just saved, which supplies the rest of the file.
  // While the comparison above holds, this replaces the page with equal bytes; when it fails, the
  // test goes on, and this step still tells whether the stored form can be read and written back.
  stored.replace(page, QByteArray(kFamiliesPage));
  TMemoryStream old;
  old.Write(stored.constData(), stored.size());
  old.SetPosition(0);
  TvlxReport fromOld(nullptr);
  fromOld.LoadFromStream(old);
  // Just the data page is compared, since it is the part that the expected text covers.
  EXPECT_EQ(FormsDataPage(FormsTemplateText(fromOld)).toStdString(), std::string(kFamiliesPage));
}

// Each class the script knows, with its ancestor and members.
QString ScriptClassText(TzsScript& Script, const char* Name)
{
  // Builds one line per class in the form Name(Ancestor) member:type member:type. A name the
  // script has no class for gives "Name: none" in place of a failure, so the expected text can
  // also state that a class is absent.
  TzsClassVariable* c = Script.FindClass(QLatin1String(Name));
  if (!c) return QLatin1String(Name) + QStringLiteral(": none");
  QStringList members;
  // Members are listed in the order the class holds them, so a change in that order fails the test
  // too. One without a type ends at its colon, as "ExecSQL:" does. A class does not repeat
  // everything its ancestor has: Sort is listed under TCustomADODataSet but not under TADOTable,
  // which descends from it.
  for (int i = 0; i < c->MembersCount(); ++i)
    members << c->Members(i)->Name() + QLatin1Char(':') + c->Members(i)->GetFullTypeName();
  return QLatin1String(Name) + QLatin1Char('(') + c->Ancestor() + QStringLiteral(") ") +
         members.join(QLatin1Char(' '));
}

// Expected listing, one class per line, in the order the loops of the test below ask for them:
// three classes for each of ADO, DBX, IBX and BDE, then the data access classes. The last line has
// no line break, because the lines are joined and not terminated. The three DBX classes lack the
// extra Database, Table or Query member that the other families end with, which fits the "none" of
// TSQLConnection, TSQLTable and TSQLQuery.
const char kFamiliesScript[] =
    "TvlxADODatabase(TvlxCustomDatabase) Connected:Boolean DatabaseName:String Description:String "
    "LoginPrompt:Boolean Name:String Tag:Integer Database:TADOConnection\n"
    "TvlxADOTable(TvlxCustomTable) BCDToCurrency:Boolean CloseDataSource:Boolean Database:TvlxADODatabase "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IndexFieldNames:String IndexName:String Master:TvlxDBDataset "
    "MasterFields:String Name:String OpenDataSource:Boolean RangeBegin:TvlxRangeBegin "
    "RangeEnd:TvlxRangeEnd RangeEndCount:Integer TableName:String Tag:Integer UserName:String "
    "Table:TADOTable\n"
    "TvlxADOQuery(TvlxCustomQuery) BCDToCurrency:Boolean CloseDataSource:Boolean CommandTimeout:Integer "
    "Database:TvlxADODatabase DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean "
    "FieldAliases:TStringList Filter:String Filtered:Boolean IgnoreDupParams:Boolean "
    "LockType:TADOLockType Master:TvlxDBDataset Name:String OpenDataSource:Boolean Params:TvlxParams "
    "RangeBegin:TvlxRangeBegin RangeEnd:TvlxRangeEnd RangeEndCount:Integer SQL:TStrings SQLSchema:String "
    "Tag:Integer UserName:String ExecSQL: Query:TADOQuery\n"
    "TvlxDBXDatabase(TvlxCustomDatabase) Connected:Boolean ConnectionName:String Description:String "
    "DriverName:String GetDriverFunc:String LibraryName:String LoginPrompt:Boolean Name:String "
    "Params:TStrings Tag:Integer VendorLib:String\n"
    "TvlxDBXTable(TvlxCustomTable) BCDToCurrency:Boolean CloseDataSource:Boolean Database:TvlxDBXDatabase "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IndexFieldNames:String IndexName:String Master:TvlxDBDataset "
    "MasterFields:String Name:String OpenDataSource:Boolean RangeBegin:TvlxRangeBegin "
    "RangeEnd:TvlxRangeEnd RangeEndCount:Integer TableName:String Tag:Integer UserName:String\n"
    "TvlxDBXQuery(TvlxCustomQuery) BCDToCurrency:Boolean CloseDataSource:Boolean Database:TvlxDBXDatabase "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IgnoreDupParams:Boolean Master:TvlxDBDataset Name:String "
    "OpenDataSource:Boolean Params:TvlxParams RangeBegin:TvlxRangeBegin RangeEnd:TvlxRangeEnd "
    "RangeEndCount:Integer SQL:TStrings SQLSchema:String Tag:Integer UserName:String ExecSQL:\n"
    "TvlxIBXDatabase(TvlxCustomDatabase) Connected:Boolean DatabaseName:String Description:String "
    "LoginPrompt:Boolean Name:String Params:TStrings SQLDialect:Integer Tag:Integer "
    "Database:TIBDatabase\n"
    "TvlxIBXTable(TvlxCustomTable) BCDToCurrency:Boolean CloseDataSource:Boolean Database:TvlxIBXDatabase "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IndexFieldNames:String IndexName:String Master:TvlxDBDataset "
    "MasterFields:String Name:String OpenDataSource:Boolean RangeBegin:TvlxRangeBegin "
    "RangeEnd:TvlxRangeEnd RangeEndCount:Integer TableName:String Tag:Integer UserName:String "
    "Table:TIBTable\n"
    "TvlxIBXQuery(TvlxCustomQuery) BCDToCurrency:Boolean CloseDataSource:Boolean Database:TvlxIBXDatabase "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IgnoreDupParams:Boolean Master:TvlxDBDataset Name:String "
    "OpenDataSource:Boolean Params:TvlxParams RangeBegin:TvlxRangeBegin RangeEnd:TvlxRangeEnd "
    "RangeEndCount:Integer SQL:TStrings SQLSchema:String Tag:Integer UserName:String ExecSQL: "
    "Query:TIBQuery\n"
    "TvlxBDEDatabase(TvlxCustomDatabase) AliasName:String Connected:Boolean DatabaseName:String "
    "Description:String DriverName:String LoginPrompt:Boolean Name:String Params:TStrings Tag:Integer "
    "Database:TDatabase\n"
    "TvlxBDETable(TvlxCustomTable) BCDToCurrency:Boolean CloseDataSource:Boolean DatabaseName:String "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IndexFieldNames:String IndexName:String Master:TvlxDBDataset "
    "MasterFields:String Name:String OpenDataSource:Boolean RangeBegin:TvlxRangeBegin "
    "RangeEnd:TvlxRangeEnd RangeEndCount:Integer SessionName:String TableName:String Tag:Integer "
    "UserName:String Table:TTable\n"
    "TvlxBDEQuery(TvlxCustomQuery) BCDToCurrency:Boolean CloseDataSource:Boolean DatabaseName:String "
    "DataSet:TDataSet DataSource:TDataSource Description:String Enabled:Boolean FieldAliases:TStringList "
    "Filter:String Filtered:Boolean IgnoreDupParams:Boolean Master:TvlxDBDataset Name:String "
    "OpenDataSource:Boolean Params:TvlxParams RangeBegin:TvlxRangeBegin RangeEnd:TvlxRangeEnd "
    "RangeEndCount:Integer SessionName:String SQL:TStrings SQLSchema:String Tag:Integer UserName:String "
    "ExecSQL: Query:TQuery\n"
    "TADOConnection(TComponent) Connected:Boolean ConnectOptions:String DatabaseName:String "
    "DriverName:String HostName:String Name:String Port:Integer Tag:Integer UserName:String\n"
    "TParameter(TCollectionItem) DataType:TFieldType Direction:TParameterDirection Name:String "
    "Size:Integer Value:Variant\n"
    "TParameters(TCollection) AddParameter:TParameter Items:TParameter\n"
    "TCustomADODataSet(TDataSet) Active:Boolean Filter:String Filtered:Boolean Name:String Tag:Integer "
    "Sort:String\n"
    "TADOTable(TCustomADODataSet) Active:Boolean Connection:TADOConnection Filter:String Filtered:Boolean "
    "IndexFieldNames:String IndexName:String MasterFields:String MasterSource:TDataSource Name:String "
    "Params:TParams TableName:String Tag:Integer\n"
    "TADOQuery(TCustomADODataSet) Active:Boolean Connection:TADOConnection Filter:String Filtered:Boolean "
    "Name:String Parameters:TParameters Params:TParams Tag:Integer ExecSQL:\n"
    "TADOStoredProc(TCustomADODataSet) Active:Boolean Connection:TADOConnection Filter:String "
    "Filtered:Boolean Name:String Parameters:TParameters Params:TParams ProcedureName:String "
    "StoredProcName:String Tag:Integer ExecProc:\n"
    "TADOLockType: none\n"
    "TIBDatabase(TComponent) Connected:Boolean ConnectOptions:String DatabaseName:String "
    "DefaultTransaction:TIBTransaction DriverName:String HostName:String Name:String Port:Integer "
    "SQLDialect:Integer Tag:Integer UserName:String\n"
    "TIBTransaction(TComponent) DefaultDatabase:TIBDatabase Name:String Tag:Integer Commit: RollBack: "
    "StartTransaction:\n"
    "TIBCustomDataSet(TDataSet) Active:Boolean Filter:String Filtered:Boolean Name:String Tag:Integer\n"
    "TIBTable(TIBCustomDataSet) Active:Boolean Database:TIBDatabase Filter:String Filtered:Boolean "
    "IndexFieldNames:String IndexName:String MasterFields:String MasterSource:TDataSource Name:String "
    "Params:TParams TableName:String Tag:Integer Transaction:TIBTransaction\n"
    "TIBQuery(TIBCustomDataSet) Active:Boolean Database:TIBDatabase Filter:String Filtered:Boolean "
    "Name:String Params:TParams Tag:Integer Transaction:TIBTransaction ExecSQL: FetchAll: "
    "RecordCount:Integer\n"
    "TIBStoredProc(TIBCustomDataSet) Active:Boolean Database:TIBDatabase Filter:String Filtered:Boolean "
    "Name:String Params:TParams StoredProcName:String Tag:Integer Transaction:TIBTransaction ExecProc:\n"
    "TSession(TComponent) Name:String Tag:Integer\n"
    "TDatabase(TComponent) Name:String Tag:Integer\n"
    "TBDEDataSet(TDataSet) Active:Boolean Filter:String Filtered:Boolean Name:String Tag:Integer\n"
    "TDBDataSet(TBDEDataSet) Active:Boolean Filter:String Filtered:Boolean Name:String Tag:Integer\n"
    "TTable(TDBDataSet) Active:Boolean DatabaseName:String Filter:String Filtered:Boolean "
    "IndexFieldNames:String IndexName:String MasterFields:String MasterSource:TDataSource Name:String "
    "Params:TParams SessionName:String TableName:String Tag:Integer CreateTable: DeleteTable: EmptyTable: "
    "FindKey:Boolean FindNearest: RenameTable:\n"
    "TQuery(TDBDataSet) Active:Boolean DatabaseName:String Filter:String Filtered:Boolean Name:String "
    "Params:TParams SessionName:String Tag:Integer ExecSQL: ParamByName:TParam Prepare: "
    "ParamCount:Integer\n"
    "TStoredProc(TDBDataSet) Active:Boolean DatabaseName:String Filter:String Filtered:Boolean "
    "Name:String ParamBindMode:TParamBindMode Params:TParams SessionName:String StoredProcName:String "
    "Tag:Integer ExecProc: ParamByName:TParam Prepare: ParamCount:Integer\n"
    "TSQLConnection: none\n"
    "TSQLTable: none\n"
    "TSQLQuery: none";

// Compares the script's view of the classes as one text. No template is built: the classes are
// read from the script that holds the global bindings.
TEST_F(FamilyForms, TheScriptSeesTheSameClassesForEachFamily)
{
  // The pointer is not owned here and the script is only read, so the listing leaves nothing
  // behind for other tests.
  TzsScript* script = zsGlobalBindingsScript();
  ASSERT_NE(script, nullptr);
  QStringList lines;
  // The two loops put together twelve names, from TvlxADODatabase to TvlxBDEQuery. The bytes of
  // each built name live until the end of its statement, and ScriptClassText has copied what it
  // needs into its result by then.
  for (const char* family : {"ADO", "DBX", "IBX", "BDE"})
    for (const char* kind : {"Database", "Table", "Query"})
      lines << ScriptClassText(
          *script,
          QStringLiteral("Tvlx%1%2").arg(QLatin1String(family), QLatin1String(kind)).toLatin1().constData());
  // Four of these names are expected to be no class at all: TADOLockType, although a member of
  // TvlxADOQuery has that type, and the three TSQL names. A class registered under one of them
  // would change the listing.
  for (const char* name : {"TADOConnection", "TParameter",     "TParameters",      "TCustomADODataSet",
                           "TADOTable",      "TADOQuery",      "TADOStoredProc",   "TADOLockType",
                           "TIBDatabase",    "TIBTransaction", "TIBCustomDataSet", "TIBTable",
                           "TIBQuery",       "TIBStoredProc",  "TSession",         "TDatabase",
                           "TBDEDataSet",    "TDBDataSet",     "TTable",           "TQuery",
                           "TStoredProc",    "TSQLConnection", "TSQLTable",        "TSQLQuery"})
    lines << ScriptClassText(*script, name);
  // One comparison of the joined text, so that a failure shows the differing lines together and
  // not one assertion per class.
  EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), std::string(kFamiliesScript));
}

// A script's ExecSQL runs the statement with the parameters' expressions
// evaluated, as opening the query does, in each family.
TEST_F(FamilyForms, ScriptExecSQLBindsTheParameters)
{
  // The rows are written by a query on a database component and by a query on an alias, and are
  // then read back with the sqlite3 tool, so the check does not rest on the code under test.
  const QString file = MakeSqlite("CREATE TABLE t (v TEXT, n INTEGER);");
  QFile aliases(TSession::AliasFileName());
  // Opening a file for writing does not create the directories above it, so the path is made
  // first.
  QDir().mkpath(QFileInfo(aliases).absolutePath());
  // WriteOnly without Append empties an existing file, so FormsAlias is the one alias in it during
  // this test.
  ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
  aliases.write(QStringLiteral("[FormsAlias]\nDriver=QSQLITE\nDatabase=%1\n").arg(file).toUtf8());
  // Closing flushes the text to disk before a query looks the alias up.
  aliases.close();
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  auto* dbx = new TvlxDBXDatabase(page);
  dbx->SetName(QStringLiteral("Database1"));
  TStringList lines;
  dbx->SetParams(FormsLines(lines, QStringLiteral("Database=") + file));
  auto* dbxQuery = new TvlxDBXQuery(page);
  dbxQuery->SetName(QStringLiteral("DBXInsert"));
  dbxQuery->SetDatabase(dbx);
  auto* bdeQuery = new TvlxBDEQuery(page);
  bdeQuery->SetName(QStringLiteral("BDEInsert"));
  // The alias name itself serves as the database name, with no TvlxBDEDatabase on the page. It has
  // to match the section name written above.
  bdeQuery->SetDatabaseName(QStringLiteral("FormsAlias"));
  // The list's element type is spelled out because the two pointers have different classes, from
  // which a common base would not be deduced. Both queries then get the same text and parameters
  // through TvlxCustomQuery.
  for (TvlxCustomQuery* query : std::initializer_list<TvlxCustomQuery*>{dbxQuery, bdeQuery}) {
    query->SetSQL(FormsLines(lines, QStringLiteral("INSERT INTO t VALUES (:V, :N)")));
    // The expression is script source, not a value. For the first query it reads 'from ' +
    // 'DBXInsert' and has to arrive in the table as from DBXInsert; binding the source text would
    // leave the quotes and the plus sign in the row.
    query->ParamByName(QStringLiteral("V"))
        ->SetExpression(QStringLiteral("'from ' + '") + query->Name() + QStringLiteral("'"));
    // Evaluated, this is 42. The text "6 * 7" in the row would show that the expression was bound
    // as it stands.
    query->ParamByName(QStringLiteral("N"))->SetExpression(QStringLiteral("6 * 7"));
    query->ParamByName(QStringLiteral("N"))->SetDataType(ftInteger);
  }
  Report->SetScriptLanguage(QStringLiteral("PascalScript"));
  Report->ScriptText()->SetText(QStringLiteral("begin\n  DBXInsert.ExecSQL;\n  BDEInsert.ExecSQL;\nend."));
  // A script that does not compile cannot be run, so the test stops here with the messages.
  ASSERT_TRUE(Report->PrepareScript()) << Report->Errors()->Text().toStdString();
  Report->Script()->Execute();
  // Errors raised while the script runs are looked for in the report's error list, so an empty
  // list is checked before the rows are.
  EXPECT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString();
  // The component's connection is closed before another process opens the file.
  dbx->SetConnected(false);
  // Joins the two columns with a slash. ORDER BY v puts BDEInsert first although the script runs
  // DBXInsert first, so the expected text does not depend on the order of insertion.
  const ToolResult rows =
      runTool(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT v || '/' || n FROM t ORDER BY v")});
  EXPECT_EQ(QString::fromUtf8(rows.out).trimmed().toStdString(), "from BDEInsert/42\nfrom DBXInsert/42")
      << rows.err.constData();
}

// The database name editors of ADO (a connection string asked for) and IBX
// (a database file chosen) set the name the user gives and keep it on a
// cancel.
TEST_F(FamilyForms, DatabaseNameEditorsSetWhatTheUserChooses)
{
  auto* page = new TvlxDataPage(Report.get());
  auto* ado = new TvlxADODatabase(page);
  ado->SetDatabaseName(QStringLiteral("DSN=before"));
  auto* ibx = new TvlxIBXDatabase(page);
  ibx->SetDatabaseName(QStringLiteral("before.fdb"));
  // Stands in for the dialogs with answers queued beforehand. The unique_ptr hands the object over
  // to SetUIServices, and the raw pointer is kept to queue answers and to look at the requests
  // afterwards.
  auto* ui = new ScriptedUIServices();
  auto saved = SetUIServices(std::unique_ptr<UIServices>(ui));
  // The answers are used in the order they are queued, so they follow the loop: a text and a
  // cancel for the ADO database, then a file and a cancel for the IBX one. Changing the order of
  // the databases means changing it here too.
  ui->PushText(QStringLiteral("DSN=after"));
  ui->PushCancel();
  ui->PushFiles({QStringLiteral("/data/after.fdb")});
  ui->PushCancel();
  for (TvlxCustomDatabase* db : std::initializer_list<TvlxCustomDatabase*>{ado, ibx}) {
    const QString before = db->DatabaseName();
    // The editor is made for the property of this one object, as found by name; the loop needs no
    // knowledge of which editor class a family has.
    std::unique_ptr<TvlxPropertyEditor> editor(
        vlxCreatePropertyEditor(nullptr, db, GetPropInfo(db, QStringLiteral("DatabaseName")), nullptr));
    ASSERT_TRUE(editor) << db->ClassName().toStdString();
    EXPECT_TRUE(editor->GetAttributes().Contains(paDialog));
    // Edit reports whether a value was chosen: the first call uses the queued answer and returns
    // true, the second meets the cancel and returns false, leaving the name as the first call set
    // it.
    EXPECT_TRUE(editor->Edit());
    const QString chosen = db->DatabaseName();
    EXPECT_NE(chosen, before);
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(db->DatabaseName(), chosen);
  }
  // Puts the previous services back and keeps the scripted ones in a local variable. Dropping the
  // returned pointer would destroy the object that ui still points to and that the checks below
  // read.
  const std::unique_ptr<UIServices> used = SetUIServices(std::move(saved));
  EXPECT_EQ(ado->DatabaseName(), QStringLiteral("DSN=after"));
  EXPECT_EQ(ibx->DatabaseName(), QStringLiteral("/data/after.fdb"));
  // Two databases with two edits each make four requests. The first shows that the dialog was
  // offered the name in force before the edit.
  ASSERT_EQ(ui->Requests().size(), 4);
  EXPECT_EQ(ui->Requests()[0].Value, QStringLiteral("DSN=before"));
}

}  // namespace
}  // namespace velmora::test
