/*
 * Edits the named connection strings kept in two registry stores, one for the system and one for
 * the user. Showing the list dialog loads both stores into one list in memory; adding, editing and
 * deleting change that list alone, and hiding the dialog with result OK writes back the stores
 * whose entries differ. A snapshot of the entries and of their stored strings, taken on loading,
 * decides what is written and which protected passwords are forgotten. The item dialog shows a
 * masked string and keeps the clear one beside it, so that the passwords can be put back when the
 * result is read. A connection test opens the string through a QtSql driver picked from its
 * provider name.
 */
#include "designer/vlxConnEditor.h"

#include <QMap>

#include "core/vlxConnectionString.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "data/vlxDBXComponents.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/Registry.h"
#include "platform/base/TextCase.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// Load and SaveStore both choose the hive here, so a kind of entry is read from and written to the
// same place.
HKEY RootOf(bool System)
{
  return System ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The QtSql driver of a provider or driver name of a connection string.
QString DriverOf(const QString& Provider)
{
  // The keys must be in upper case and without trailing digits, because the name is brought to
  // that form before the lookup. QtSql's own driver names map to themselves, so a string may name
  // the driver directly.
  static const QMap<QString, QString> drivers{{QStringLiteral("SQLITE"), QStringLiteral("QSQLITE")},
                                              {QStringLiteral("QSQLITE"), QStringLiteral("QSQLITE")},
                                              {QStringLiteral("POSTGRESQL"), QStringLiteral("QPSQL")},
                                              {QStringLiteral("QPSQL"), QStringLiteral("QPSQL")},
                                              {QStringLiteral("FIREBIRD"), QStringLiteral("QIBASE")},
                                              {QStringLiteral("INTERBASE"), QStringLiteral("QIBASE")},
                                              {QStringLiteral("QIBASE"), QStringLiteral("QIBASE")},
                                              {QStringLiteral("ODBC"), QStringLiteral("QODBC")},
                                              {QStringLiteral("MSDASQL"), QStringLiteral("QODBC")},
                                              {QStringLiteral("QODBC"), QStringLiteral("QODBC")},
                                              {QStringLiteral("MYSQL"), QStringLiteral("QMYSQL")},
                                              {QStringLiteral("QMYSQL"), QStringLiteral("QMYSQL")}};
  // Brings the name to the form of the table's keys: "MSDASQL.1" loses what follows the first dot
  // and gives QODBC, and "SQLite3" becomes "SQLITE3", then "SQLITE", and gives QSQLITE.
  QString name = AnsiUpperCase(Provider.trimmed());
  // "MSDASQL.1", "SQLite3" ...
  name = name.section(QLatin1Char('.'), 0, 0);
  while (!name.isEmpty() && name.back().isDigit())
    name.chop(1);
  // A provider outside the table gives an empty string, which the caller reports as an error:
  // "SQLOLEDB.1" is cut to "SQLOLEDB" and finds nothing.
  return drivers.value(name);
}

}  // namespace

// ---- the stores -----------------------------------------------------------------

QString TvlxConnectionList::KindText(bool System)
{
  return System ? QStringLiteral("System") : QStringLiteral("User");
}

// Replaces the whole list, so edits that were not saved are lost. It must run before Save, which
// compares against the snapshots taken here.
void TvlxConnectionList::Load()
{
  Items.clear();
  for (const bool system : {true, false}) {
    // Cleared before the key is opened, so that a missing key leaves no stored strings of an
    // earlier load behind.
    FLoadedStored[system].clear();
    TRegistry registry;
    registry.SetRootKey(RootOf(system));
    if (!registry.OpenKeyReadOnly(TvlxReportOptions::ConnectionsKey())) continue;
    for (const QString& name : registry.GetValueNames()) {
      if (registry.GetDataType(name) != rdString) continue;
      const QString stored = registry.ReadString(name);
      // The string is kept as stored, next to its revealed form in the item, so that SaveStore can
      // write it back unchanged and can tell which protected passwords are no longer referred to.
      FLoadedStored[system].append(stored);
      TvlxNamedConnection item;
      item.Name = name;
      item.System = system;
      item.ConnectionString = vlxRevealConnectionString(stored);
      Items.append(item);
    }
  }
  // The snapshot that SaveStore compares with; from here on the dialogs change Items and leave
  // FLoaded alone.
  FLoaded = Items;
}

// Keeps the order of the list. That matters to SaveStore, which compares two such lists entry by
// entry, so a different order counts as a change too.
QList<TvlxNamedConnection> TvlxConnectionList::OfKind(const QList<TvlxNamedConnection>& List,
                                                      bool System) const
{
  QList<TvlxNamedConnection> result;
  for (const TvlxNamedConnection& item : List)
    if (item.System == System && item.ConnType == QLatin1String("ADO Database")) result.append(item);
  return result;
}

// Works in a fixed order: build all the strings, write the key, then forget the passwords that
// dropped out. A failure before or during the write adds its message to Errors and leaves the
// snapshots alone.
bool TvlxConnectionList::SaveStore(bool System, QStringList& Errors)
{
  const QList<TvlxNamedConnection> items = OfKind(Items, System);
  // An unchanged kind is not written at all: after editing one user connection, the two system
  // lists are equal and the system store is left untouched.
  if (items == OfKind(FLoaded, System)) return true;
  TProtectedStore store;
  QList<std::pair<QString, QString>> values;
  QStringList stored;
  try {
    for (const TvlxNamedConnection& item : items) {
      // An unchanged string keeps its stored form (and its store entry).
      QString text;
      // Looks only among the strings of this kind. An entry moved from system to user therefore
      // finds no match by its old place and is protected anew for the user's store.
      for (const QString& old : FLoadedStored[System])
        if (vlxRevealConnectionString(old) == item.ConnectionString) text = old;
      // No stored string reveals to this text, so the connection is new, edited or moved, and its
      // passwords go to the protected store before the registry is written.
      if (text.isNull()) text = vlxProtectConnectionString(item.ConnectionString, store);
      values.append({item.Name, text});
      stored.append(text);
    }
  } catch (const Exception& e) {
    // The registry has not been touched yet at this point, so the store keeps its old entries.
    Errors.append(e.Message());
    return false;
  }
  TRegistry registry;
  registry.SetRootKey(RootOf(System));
  if (!registry.ReplaceStringValues(TvlxReportOptions::ConnectionsKey(), values)) {
    Errors.append(QStringLiteral("Cannot write the %1 connections to %2")
                      .arg(KindText(System).toLower(), HiveFileName(RootOf(System))));
    // The passwords protected for the failed write are not referred to.
    for (const QString& text : stored)
      if (!FLoadedStored[System].contains(text)) vlxForgetConnectionString(text, store);
    return false;
  }
  // Entries whose string left the store take their passwords along.
  for (const QString& old : FLoadedStored[System])
    if (!stored.contains(old)) vlxForgetConnectionString(old, store);
  // From now on these are the strings in the registry; a second Save must compare with them and
  // not with those of the first load.
  FLoadedStored[System] = stored;
  return true;
}

QStringList TvlxConnectionList::Save()
{
  QStringList errors;
  // The user's store first: an entry moved from the system store is never
  // lost when the system store cannot be written.
  const bool userSaved = SaveStore(false, errors);
  // Runs even when the user's store failed, so one Save can return an error for each store.
  const bool systemSaved = SaveStore(true, errors);
  QList<TvlxNamedConnection> loaded;
  for (const bool system : {true, false}) {
    const bool saved = system ? systemSaved : userSaved;
    // A written store takes its new entries as the snapshot, a failed one keeps the old. If the
    // user's store was written and the system's was not, the next Save skips the first and tries
    // the second again.
    loaded += OfKind(saved ? Items : FLoaded, system);
  }
  FLoaded = loaded;
  return errors;
}

// ---- testing a connection -------------------------------------------------------

bool vlxTestConnectionString(const QString& ConnectionString, QString& Answer)
{
  // The string is revealed first, so a string in its stored form can be tested as well as one in
  // clear.
  const QList<TvlxConnectionPart> parts =
      vlxParseConnectionString(vlxRevealConnectionString(ConnectionString));
  // Returns the first value that is not empty, in the order the names are listed: with both "Data
  // Source" and "Database" filled in, "Data Source" is used.
  const auto value = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const QString v = vlxConnectionValue(parts, QLatin1String(name));
      if (!v.isEmpty()) return v;
    }
    return QString();
  };
  const QString provider = value({"Provider", "Driver"});
  const QString driver = DriverOf(provider);
  if (driver.isEmpty()) {
    Answer = provider.isEmpty()
                 ? QStringLiteral("The connection string names no provider")
                 : QStringLiteral("No database family serves the provider \"%1\"").arg(provider);
    return false;
  }
  TvlxDBXDatabase database(nullptr);
  database.SetDriverName(driver);
  TStringList params;
  // Leaves out a parameter without a value, so that the driver's default can apply instead of an
  // empty setting.
  const auto add = [&](const char* name, const QString& v) {
    if (!v.isEmpty()) params.Add(QLatin1String(name) + QLatin1Char('=') + v);
  };
  add("Database", value({"Data Source", "Database", "Initial Catalog", "DSN", "DBQ"}));
  add("HostName", value({"Server", "Host", "HostName", "Address"}));
  add("Port", value({"Port"}));
  add("User_Name", value({"User ID", "UID", "User", "User Name"}));
  add("Password", value({"Password", "PWD"}));
  database.SetParams(&params);
  try {
    // Opening is the actual test: an exception here is the failure the caller sees, while a later
    // one from the version query is not.
    database.SetConnected(true);
  } catch (const Exception& e) {
    Answer = e.Message();
    return false;
  }
  QString version;
  try {
    TSQLQuery query;
    query.SetSQLConnection(database.Database());
    // The statement depends on the server family; PostgreSQL and MySQL share the last one. ODBC
    // may lead to any server, so no statement is sent and the answer is just "Connected".
    const char* const sql = driver == QLatin1String("QSQLITE") ? "select 'SQLite ' || sqlite_version()"
                            : driver == QLatin1String("QIBASE")
                                ? "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"
                            : driver == QLatin1String("QODBC") ? nullptr
                                                               : "select version()";
    if (sql) {
      query.SQL().SetText(QLatin1String(sql));
      query.Open();
      if (!query.Eof()) version = query.Fields().Fields(0)->AsString();
      query.Close();
    }
  } catch (const Exception&) {
    // The connection opened; the version is a courtesy.
  }
  // Reached whether or not the version could be read; the query object has already gone out of
  // scope with its block.
  database.SetConnected(false);
  Answer = version.isEmpty() ? QStringLiteral("Connected") : QStringLiteral("Connected: ") + version;
  return true;
}

// ---- the item dialog ------------------------------------------------------------

TvlxConnectionItemEdit::TvlxConnectionItemEdit(TComponent* AOwner) : TForm(AOwner)
{
  // The form gets the keys before the focused edit does, which lets KeyDown see F1 wherever the
  // focus is.
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(QStringLiteral("Edit connection"));
  SetClientWidth(400);
  SetClientHeight(206);

  auto* nameL = vlxPlaceControl<TLabel>(this, this, 8, 8, 380, 16);
  nameL->SetCaption(QStringLiteral("Connection name"));
  NameE = vlxPlaceControl<TEdit>(this, this, 8, 26, 384, 21);
  auto* connL = vlxPlaceControl<TLabel>(this, this, 8, 54, 380, 16);
  connL->SetCaption(QStringLiteral("Connection string"));
  // The edit ends at 8 + 356 = 364 and the button runs from 368 to 392, in line with the right
  // edge of the name edit above (8 + 384).
  ConnE = vlxPlaceControl<TEdit>(this, this, 8, 72, 356, 21);
  ConnB = vlxPlaceControl<TButton>(this, this, 368, 72, 24, 21);
  ConnB->SetCaption(QStringLiteral("..."));
  ConnB->SetOnClick(TNotifyEvent(this, &TvlxConnectionItemEdit::ConnBClick));
  auto* group = vlxPlaceControl<TGroupBox>(this, this, 8, 100, 384, 64);
  group->SetCaption(QStringLiteral("Connection type"));
  SystemRB = vlxPlaceControl<TRadioButton>(this, group, 8, 18, 360, 18);
  SystemRB->SetCaption(QStringLiteral("System connection"));
  SystemRB->SetHint(QStringLiteral("For the server and scheduler programs of this system"));
  SystemRB->SetChecked(true);
  UserRB = vlxPlaceControl<TRadioButton>(this, group, 8, 38, 360, 18);
  UserRB->SetCaption(QStringLiteral("User connection"));
  UserRB->SetHint(QStringLiteral("Generic applications"));
  OkB = vlxPlaceControl<TButton>(this, this, 236, 174, 75, 25, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 317, 174, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  // The group box is passed along with the form because the radio buttons are its children, not
  // the form's.
  vlxMirrorControls({this, group});
}

void TvlxConnectionItemEdit::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

// Must come before Connection, which needs the clear string remembered here to undo the masking.
void TvlxConnectionItemEdit::SetConnection(const TvlxNamedConnection& Value)
{
  NameE->SetText(Value.Name);
  SystemRB->SetChecked(Value.System);
  UserRB->SetChecked(!Value.System);
  FConnectionString = Value.ConnectionString;
  ConnE->SetText(vlxMaskConnectionString(Value.ConnectionString));
}

// Parses the text as typed and puts the original value, looked up by the part's name, wherever a
// password part still equals the mask. A password typed anew differs from the mask and is kept.
TvlxNamedConnection TvlxConnectionItemEdit::Connection() const
{
  TvlxNamedConnection item;
  item.Name = NameE->Text().trimmed();
  item.System = SystemRB->Checked();
  // A password still masked is the one the string had.
  QList<TvlxConnectionPart> parts = vlxParseConnectionString(ConnE->Text());
  const QList<TvlxConnectionPart> original = vlxParseConnectionString(FConnectionString);
  for (TvlxConnectionPart& part : parts)
    if (vlxIsPasswordPart(part.Name) && part.Value == vlxConnectionMask())
      part.Value = vlxConnectionValue(original, part.Name);
  // Untouched, the string stays exactly as it was written.
  item.ConnectionString = ConnE->Text() == vlxMaskConnectionString(FConnectionString)
                              ? FConnectionString
                              : vlxJoinConnectionString(parts);
  return item;
}

void TvlxConnectionItemEdit::ConnBClick(TObject*)
{
  if (!Report || !Report->OnEditConnection) return;
  // The handler gets the string with its real passwords, including edits just typed. Its answer
  // becomes the new clear string, against which later masks are resolved.
  FConnectionString = Report->OnEditConnection(Connection().ConnectionString);
  ConnE->SetText(vlxMaskConnectionString(FConnectionString));
}

// ---- the list dialog ------------------------------------------------------------

TvlxConnEditorForm::TvlxConnEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  SetCaption(vlxTextById(5800));
  SetClientWidth(560);
  SetClientHeight(280);

  ConnLV = vlxPlaceControl<TListBox>(this, this, 8, 8, 456, 264);
  ConnLV->SetOnDblClick(TNotifyEvent(this, &TvlxConnEditorForm::EditBClick));
  // Places a button in the right-hand column. The last one ends at 247 + 25 = 272, level with the
  // bottom of the list (8 + 264).
  const auto button = [&](int top, int textId) {
    auto* b = vlxPlaceControl<TButton>(this, this, 474, top, 78, 25, textId);
    return b;
  };
  NewB = button(8, 5801);
  NewB->SetOnClick(TNotifyEvent(this, &TvlxConnEditorForm::NewBClick));
  EditB = button(38, 132);
  EditB->SetOnClick(TNotifyEvent(this, &TvlxConnEditorForm::EditBClick));
  DeleteB = button(68, 5802);
  DeleteB->SetOnClick(TNotifyEvent(this, &TvlxConnEditorForm::DeleteBClick));
  TestB = button(98, 0);
  TestB->SetCaption(QStringLiteral("Test"));
  TestB->SetOnClick(TNotifyEvent(this, &TvlxConnEditorForm::TestBClick));
  // Only OK saves; Cancel (and Escape) leaves both stores as they were.
  OkB = button(216, 1);
  OkB->SetDefault(true);
  // OK has no modal result of its own; its click handler sets it, and DoHide then saves.
  OkB->SetOnClick(TNotifyEvent(this, &TvlxConnEditorForm::OkBClick));
  CancelB = button(247, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  vlxMirrorControls({this});
}

void TvlxConnEditorForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

QString TvlxConnEditorForm::ItemText(const TvlxNamedConnection& Item)
{
  return Item.Name + QStringLiteral("  |  ") + TvlxConnectionList::KindText(Item.System) +
         QStringLiteral("  |  ") + Item.ConnType + QStringLiteral("  |  ") +
         vlxMaskConnectionString(Item.ConnectionString);
}

void TvlxConnEditorForm::DoShow()
{
  // Reads the stores again each time the dialog is shown, so changes given up with Cancel do not
  // come back.
  FConnections.Load();
  FillList(FConnections.Items.isEmpty() ? -1 : 0);
  TForm::DoShow();
}

// Rows are added in the order of FConnections.Items, and the click handlers use the row index as
// the index into that list. Call it after each change to the list; -1 selects nothing.
void TvlxConnEditorForm::FillList(int Selected)
{
  ConnLV->Clear();
  for (const TvlxNamedConnection& item : FConnections.Items)
    ConnLV->Items()->Add(ItemText(item));
  ConnLV->SetItemIndex(Selected);
}

// Item changes only when the dialog ends with OK and a name that is not blank; otherwise it stays
// as it was and the result is false. ConnType is not copied, as the dialog has no control for it.
bool TvlxConnEditorForm::EditItem(TvlxNamedConnection& Item)
{
  TvlxConnectionItemEdit form(this);
  form.Report = FReport;
  form.SetConnection(Item);
  if (form.ShowModal() != mrOk) return false;
  const TvlxNamedConnection edited = form.Connection();
  if (edited.Name.isEmpty()) return false;
  Item.Name = edited.Name;
  Item.System = edited.System;
  Item.ConnectionString = edited.ConnectionString;
  return true;
}

void TvlxConnEditorForm::NewBClick(TObject*)
{
  TvlxNamedConnection item;
  item.System = true;
  if (!EditItem(item)) return;
  // Appended only after the dialog was accepted. The new entry is the last row: with three entries
  // before, it gets index 3.
  FConnections.Items.append(item);
  FillList(FConnections.Items.size() - 1);
}

void TvlxConnEditorForm::EditBClick(TObject*)
{
  const int index = ConnLV->ItemIndex();
  // Without a selection the index is -1, also when a double click on the list leads here.
  if (index < 0 || index >= FConnections.Items.size()) return;
  // A reference, so EditItem changes the list entry in place; the list must not be altered while
  // the dialog is open.
  TvlxNamedConnection& item = FConnections.Items[index];
  if (item.ConnType != QLatin1String("ADO Database")) return;
  if (EditItem(item)) FillList(index);
}

void TvlxConnEditorForm::DeleteBClick(TObject*)
{
  const int index = ConnLV->ItemIndex();
  if (index < 0 || index >= FConnections.Items.size()) return;
  const QString text =
      QStringLiteral("Delete connection ") + FConnections.Items[index].Name + QLatin1Char('?');
  if (MessageDlg(text, mtConfirmation, mbYesNo) != mrYes) return;
  FConnections.Items.removeAt(index);
  // Selects the entry that moved up, or the new last one: deleting index 2 of three gives min(2,
  // 1) = 1, and deleting the only entry gives min(0, -1) = -1, no selection.
  FillList(std::min<int>(index, FConnections.Items.size() - 1));
}

void TvlxConnEditorForm::TestBClick(TObject*)
{
  const int index = ConnLV->ItemIndex();
  if (index < 0 || index >= FConnections.Items.size()) return;
  const TvlxNamedConnection& item = FConnections.Items[index];
  // Tests the entry as it stands in memory, so a new or edited connection can be tried before it
  // is saved.
  const bool ok = vlxTestConnectionString(item.ConnectionString, TestAnswer);
  MessageDlg(item.Name + QStringLiteral(": ") + TestAnswer, ok ? mtInformation : mtError,
             MsgDlgButtons({mbOK}));
}

void TvlxConnEditorForm::OkBClick(TObject*)
{
  ConnLV->SetItemIndex(-1);
  SetModalResult(mrOk);
}

// Runs however the dialog was closed, hence the test for mrOk: any other result leaves both stores
// alone. The messages of the failed stores are shown together, one per line.
void TvlxConnEditorForm::DoHide()
{
  TForm::DoHide();
  if (ModalResult() != mrOk) return;
  const QStringList errors = FConnections.Save();
  if (!errors.isEmpty()) MessageDlg(errors.join(QLatin1Char('\n')), mtError, MsgDlgButtons({mbOK}));
}

}  // namespace velmora
