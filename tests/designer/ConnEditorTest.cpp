// The named connections editor: both stores as the registry's hive files
// (read back with python3's configparser), passwords masked on screen and
// kept in the protected store, saving only on OK, a store that cannot be
// written reported without losing the other's entries, and Test opening a
// real SQLite database through the database families.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/vlxConnectionString.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "designer/vlxConnEditor.h"
#include "designer/vlxDesignerStrings.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/Registry.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Exercises the connection string helpers, the list that loads and saves the named connections of
// two registry roots, the dialog over that list, and the connection test. Put seeds a root through
// TRegistry and ReadHive reads the hive file back with a separate parser, so a saved result is not
// judged by the code that wrote it. SetUp removes both hives first, so a fixture test starts
// without connections. Put writes below this key, while the script in ReadHive spells the same
// path as a section name without the leading backslash, so the two must change together.
const QString Key = QStringLiteral("\\Software\\Kavrin\\Connections");

class ConnEditorTest : public ::testing::Test {
 protected:
  // Runs once for the fixture's suite, before its first SetUp, so the tests share what these calls
  // set up. The plain TEST on connection strings does not get it.
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxDesignerStringsStartup();
  }

  void SetUp() override
  {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      QFile::remove(HiveFileName(root));
      // QFile::remove does not delete a folder, and the unwritable store test puts one at the
      // hive's path, so both kinds of leftover are removed.
      QDir(HiveFileName(root)).removeRecursively();
    }
  }

  // The value is written as given, so a password seeded here starts as plain text in the hive. A
  // failed ASSERT returns from Put alone, and the calling test goes on.
  static void Put(HKEY Root, const QString& Name, const QString& Value)
  {
    TRegistry registry;
    registry.SetRootKey(Root);
    ASSERT_TRUE(registry.OpenKey(Key, true));
    registry.WriteString(Name, Value);
  }

  // The connections section of a hive as python3's configparser reads it:
  // value name -> stored text (quotes and escapes undone).
  static QJsonObject ReadHive(HKEY Root)
  {
    // Without optionxform the parser would lower-case the value names, and interpolation would
    // give a percent sign in a value a meaning. Backslashes are escaped twice, for C++ and for
    // Python: four here reach Python as two and stand for one in the section name.
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "s = 'Software\\\\Kavrin\\\\Connections'\n"
        "def unq(t):\n"
        "    t = t.strip()\n"
        "    return t[1:-1].replace('\\\\\\\\', '\\\\').replace('\\\\\"', '\"') if t.startswith('\"') else "
        "t\n"
        "out = {unq(k): unq(v) for k, v in p.items(s)} if p.has_section(s) else None\n"
        "print(json.dumps(out))\n");
    const ToolResult result =
        runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, HiveFileName(Root)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A hive without the section prints null, which becomes the same empty object as a section
    // without values.
    return QJsonDocument::fromJson(result.out).object();
  }
};

TEST(ConnectionStringTest, PartsMaskAndQuotes)
{
  struct Case {
    const char* Text;
    const char* Masked;
  };
  // Only a non-empty password is replaced, under either key, Password or PWD; the empty one in the
  // last case stays empty. The third case also shows that blanks around a key and its value are
  // dropped, while the quoted value in the fourth keeps its quotes and inner blanks.
  const Case cases[] = {
      {"Provider=SQLite;Data Source=/tmp/a.db", "Provider=SQLite;Data Source=/tmp/a.db"},
      {"Provider=PostgreSQL;User ID=sa;Password=s3cret", "Provider=PostgreSQL;User ID=sa;Password=****"},
      {"DSN=x; PWD = 'a;b''c' ;UID=u", "DSN=x;PWD=****;UID=u"},
      {"Password=;Data Source=\" x;y \"", "Password=;Data Source=\" x;y \""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vlxMaskConnectionString(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Masked)) << c.Text;
  const QList<TvlxConnectionPart> parts =
      vlxParseConnectionString(QStringLiteral("DSN=x; PWD = 'a;b''c' ;UID=u"));
  // The text holds three semicolons, but one lies inside the quotes, so it makes three parts and
  // not four. The doubled apostrophe stands for one.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[1].Value, QStringLiteral("a;b'c"));
  // Joined and parsed again, the values come back.
  EXPECT_EQ(vlxParseConnectionString(vlxJoinConnectionString(parts))[1].Value, QStringLiteral("a;b'c"));
}

TEST_F(ConnEditorTest, MovedToUserAndPasswordsProtected)
{
  Put(HKEY_LOCAL_MACHINE, QStringLiteral("Sales"),
      QStringLiteral("Provider=PostgreSQL;User ID=sa;Password=s3cret"));
  Put(HKEY_LOCAL_MACHINE, QStringLiteral("Stock"),
      QStringLiteral("Provider=SQLite;Data Source=/srv/stock.db"));
  Put(HKEY_CURRENT_USER, QStringLiteral("Mine"), QStringLiteral("Provider=SQLite;Data Source=/home/me/m.db"));

  TvlxConnectionList list;
  list.Load();
  ASSERT_EQ(list.Items.size(), 3);
  // The machine's entries come first, Sales and then Stock, and the user's follow, so Mine is at
  // index 2.
  EXPECT_TRUE(list.Items[0].System);
  EXPECT_EQ(list.Items[2].Name, QStringLiteral("Mine"));
  EXPECT_FALSE(list.Items[2].System);
  // Changing the flag is enough: Save writes the entry under the user's root and drops it from the
  // machine's.
  list.Items[0].System = false;  // Sales moves to the user
  EXPECT_TRUE(list.Save().isEmpty());

  const QJsonObject machine = ReadHive(HKEY_LOCAL_MACHINE);
  const QJsonObject user = ReadHive(HKEY_CURRENT_USER);
  EXPECT_EQ(machine.keys(), QStringList{QStringLiteral("Stock")});
  // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing of
  // the order in the hive.
  EXPECT_EQ(user.keys(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Sales")}));
  // The password is not in the file, only a reference to the protected store.
  const QString stored = user.value(QStringLiteral("Sales")).toString();
  EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
  // The raw bytes are searched as well, because ReadHive sees one section and would miss a copy of
  // the password elsewhere in the file.
  QFile hive(HiveFileName(HKEY_CURRENT_USER));
  ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
  EXPECT_FALSE(hive.readAll().contains("s3cret"));
  EXPECT_TRUE(stored.startsWith(QStringLiteral("Provider=PostgreSQL;User ID=sa;Password={protected:")));
  EXPECT_EQ(vlxRevealConnectionString(stored),
            QStringLiteral("Provider=PostgreSQL;User ID=sa;Password=s3cret"));

  // A report naming the connection gets it with its password.
  TvlxReport report(nullptr);
  QString given;
  struct Sink {
    QString* Out;
    void Set(const QString& Text) { *Out = Text; }
  } sink{&given};
  // The handler has to be attached before the name is set, since setting the name is what calls
  // it. The event refers to sink, which writes through its pointer into given.
  report.SetOnSetConnection(TvlxReport::TSetConnectionEvent(&sink, &Sink::Set));
  report.ReportOptions()->SetConnectionName(QStringLiteral("Sales"));
  EXPECT_EQ(given, QStringLiteral("Provider=PostgreSQL;User ID=sa;Password=s3cret"));

  // Deleting every connection leaves both keys, empty; the password's entry goes.
  list.Items.clear();
  EXPECT_TRUE(list.Save().isEmpty());
  EXPECT_TRUE(ReadHive(HKEY_LOCAL_MACHINE).isEmpty());
  EXPECT_TRUE(ReadHive(HKEY_CURRENT_USER).isEmpty());
  QString secret;
  // Password is the last part, so what follows "Password=" is the whole reference. It was read
  // before the deletion, and Unprotect now finds nothing for it.
  EXPECT_FALSE(TProtectedStore().Unprotect(stored.section(QStringLiteral("Password="), 1), secret));
}

TEST_F(ConnEditorTest, UnwritableStoreIsReportedAndTheOtherKept)
{
  Put(HKEY_CURRENT_USER, QStringLiteral("Mine"), QStringLiteral("Provider=SQLite;Data Source=/m.db"));
  // The machine's hive cannot be read or written (a folder in its place).
  ASSERT_TRUE(QDir().mkpath(HiveFileName(HKEY_LOCAL_MACHINE) + QStringLiteral("/x")));

  TvlxConnectionList list;
  list.Load();
  // Load passes over the machine's store it cannot read and still returns the user's entry.
  ASSERT_EQ(list.Items.size(), 1);
  list.Items.append(
      {QStringLiteral("Shared"), true, QStringLiteral("ADO Database"), QStringLiteral("Provider=SQLite")});
  list.Items.append(
      {QStringLiteral("Second"), false, QStringLiteral("ADO Database"), QStringLiteral("Provider=SQLite")});
  const QStringList errors = list.Save();
  // One new entry goes to each store, and just the machine's fails, so there is one message and
  // Second is still written beside Mine.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("system connections"))) << errors[0].toStdString();
  EXPECT_EQ(ReadHive(HKEY_CURRENT_USER).keys(),
            (QStringList{QStringLiteral("Mine"), QStringLiteral("Second")}));
}

TEST_F(ConnEditorTest, DialogSavesOnlyOnOkAndShowsMasked)
{
  Put(HKEY_CURRENT_USER, QStringLiteral("Sales"), QStringLiteral("Provider=PostgreSQL;Password=s3cret"));
  const QByteArray before = [] {
    QFile f(HiveFileName(HKEY_CURRENT_USER));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ScriptedUI ui;
  ui->PushResult(mrYes);  // the delete confirmation
  // Cancel goes first because it must leave the store as it was: the second pass then still finds
  // the one row to delete. Each pass uses up one mrYes, so the cancelled pass queues the next.
  for (const int result : {int(mrCancel), int(mrOk)}) {
    TvlxConnEditorForm form(nullptr);
    bool shown = false;
    QStringList lines;
    // Set up before ShowModal, which does not return until the dialog closes. The rows are copied
    // before the deletion so that the masked text can be checked afterwards.
    WhenDialogShows<TvlxConnEditorForm>(
        [&](TvlxConnEditorForm& f) {
          for (int i = 0; i < f.ConnLV->Count(); ++i)
            lines.append(f.ConnLV->Items()->Strings(i));
          f.ConnLV->SetItemIndex(0);
          f.DeleteB->Click();
        },
        result, shown);
    form.ShowModal();
    EXPECT_TRUE(shown);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0],
              QStringLiteral("Sales  |  User  |  ADO Database  |  Provider=PostgreSQL;Password=****"));
    QFile f(HiveFileName(HKEY_CURRENT_USER));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    if (result == mrCancel) {
      // The row was deleted in the dialog, yet the hive is byte for byte the same after Cancel.
      EXPECT_EQ(f.readAll(), before);
      ui->PushResult(mrYes);
    } else {
      EXPECT_TRUE(ReadHive(HKEY_CURRENT_USER).isEmpty());
    }
  }
}

TEST_F(ConnEditorTest, TestOpensTheDatabase)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.db"));
  ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file, QStringLiteral("create table t(a);")}).exitCode, 0);
  QString answer;
  EXPECT_TRUE(vlxTestConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file, answer));
  EXPECT_TRUE(answer.startsWith(QStringLiteral("Connected: SQLite 3."))) << answer.toStdString();
  // SQLite creates a missing file but not missing folders, so this path cannot be opened.
  EXPECT_FALSE(vlxTestConnectionString(
      QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("no/such/x.db")), answer));
  EXPECT_FALSE(answer.isEmpty());
  EXPECT_FALSE(vlxTestConnectionString(QStringLiteral("Provider=Jet.OLEDB;Data Source=x.mdb"), answer));
  EXPECT_EQ(answer, QStringLiteral("No database family serves the provider \"Jet.OLEDB\""));
}

}  // namespace
}  // namespace velmora::test
