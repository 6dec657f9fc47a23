// The named connections editor: the connection strings that reports refer
// to by name (the report option ConnectionName), kept under
// "\Software\Kavrin\Connections" in the machine's hive (system connections)
// and in the current user's hive (user connections).
//
// TvlxConnectionList holds them without any window: it loads both stores,
// and saves each store whose entries changed in one atomic write of its
// hive, passwords going to the user's protected store. TvlxConnEditorForm
// lists, adds, edits, deletes and tests them; TvlxConnectionItemEdit edits
// one. Strings are always shown with their passwords masked.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TEdit;
class TListBox;
class TRadioButton;
class TvlxReport;

struct TvlxNamedConnection {
  QString Name;
  bool System = false;
  // The one type this editor manages.
  QString ConnType = QStringLiteral("ADO Database");
  // In clear, in memory only.
  QString ConnectionString;

  bool operator==(const TvlxNamedConnection&) const = default;
};

class TvlxConnectionList {
 public:
  // The machine's entries first, then the user's; a missing key adds
  // nothing.
  void Load();
  // Writes every store whose entries differ from what Load read: its key
  // then holds exactly the entries of that kind (a later entry of a name
  // wins). A store that cannot be written keeps its old entries and is
  // named in the result (empty when all went well); the protected store
  // forgets the passwords of entries that left a written store.
  QStringList Save();

  QList<TvlxNamedConnection> Items;

  static QString KindText(bool System);

 private:
  // The entries of one kind, and the stored strings Load read for it.
  QList<TvlxNamedConnection> OfKind(const QList<TvlxNamedConnection>& List, bool System) const;
  bool SaveStore(bool System, QStringList& Errors);

  QList<TvlxNamedConnection> FLoaded;
  QStringList FLoadedStored[2];  // [System]: the strings as stored
};

// Opens the connection string through the database families and closes it
// again. True with the server's version text (if any) in Answer, or false
// with the driver's error message.
bool vlxTestConnectionString(const QString& ConnectionString, QString& Answer);

class TvlxConnectionItemEdit : public TForm {
  VELMORA_CLASS(TvlxConnectionItemEdit, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  explicit TvlxConnectionItemEdit(TComponent* AOwner);

  // Fills the controls; the string is shown masked.
  void SetConnection(const TvlxNamedConnection& Value);
  // The edited connection: the string as typed, its masked passwords
  // replaced by the ones it was opened with.
  TvlxNamedConnection Connection() const;

  TvlxReport* Report = nullptr;
  TEdit* NameE;
  TEdit* ConnE;
  TButton* ConnB;
  TRadioButton* SystemRB;
  TRadioButton* UserRB;
  TButton* OkB;
  TButton* CancelB;

 private:
  void ConnBClick(TObject* Sender);

  // The string in clear behind the masked one the edit shows.
  QString FConnectionString;
};

class TvlxConnEditorForm : public TForm {
  VELMORA_CLASS(TvlxConnEditorForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  explicit TvlxConnEditorForm(TComponent* AOwner);

  TvlxReport* Report() const { return FReport; }
  void SetReport(TvlxReport* Value) { FReport = Value; }
  TvlxConnectionList& Connections() { return FConnections; }

  // One line of the list: name, kind, type and the masked string.
  static QString ItemText(const TvlxNamedConnection& Item);

  TListBox* ConnLV;
  TButton* NewB;
  TButton* EditB;
  TButton* DeleteB;
  TButton* TestB;
  TButton* OkB;
  TButton* CancelB;
  // The answer of the last test, as shown.
  QString TestAnswer;

 protected:
  void DoShow() override;
  // With result OK: saves, and reports the stores that could not be
  // written.
  void DoHide() override;

 private:
  void FillList(int Selected);
  void NewBClick(TObject* Sender);
  void EditBClick(TObject* Sender);
  void DeleteBClick(TObject* Sender);
  void TestBClick(TObject* Sender);
  void OkBClick(TObject* Sender);
  bool EditItem(TvlxNamedConnection& Item);

  TvlxReport* FReport = nullptr;
  TvlxConnectionList FConnections;
};

}  // namespace velmora
