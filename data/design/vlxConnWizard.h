// The connection wizard: a new (or an existing) database object of any
// family on its Connection page, a new table on its Table page, a new query
// on its Query page. A table or query whose family has no database in the
// report takes the wizard through the Connection page first and back.
// The three entries of the wizard registry start it on one page each.
#pragma once

#include <vector>

#include "core/vlxContracts.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TtvkSyntaxMemo;
class TvlxComponent;
class TvlxCustomDatabase;
class TvlxCustomQuery;
class TvlxCustomTable;

class TvlxConnectionWizardForm : public TForm {
  VELMORA_CLASS(TvlxConnectionWizardForm, TForm)

 public:
  // Item 0 shows the Connection page (with Database: edits that one),
  // 1 the Table page, 2 the Query page.
  TvlxConnectionWizardForm(TComponent* AOwner, TvlxCustomDesigner* Designer, TvlxReport* Report, int Item,
                           TvlxCustomDatabase* Database = nullptr);
  ~TvlxConnectionWizardForm() override;

  // Shows the page of the current item and sets it up (again on every
  // switch of pages).
  void FormShow();
  void OKBClick(TObject* Sender);
  void ChooseBClick(TObject* Sender);
  void BuildSQLBClick(TObject* Sender);
  void ParamsBClick(TObject* Sender);

  int Item() const { return FItem; }
  TvlxCustomDatabase* Database() const { return FDatabase; }
  TvlxCustomTable* Table() const { return FTable; }
  TvlxCustomQuery* Query() const { return FQuery; }

  TButton* OKB;
  TButton* CancelB;
  TPageControl* PageControl1;
  TTabSheet* ConnTS;
  TTabSheet* TableTS;
  TTabSheet* QueryTS;
  TComboBox* ConnCB;
  TEdit* DatabaseE;
  TButton* ChooseB;
  TRadioButton* PromptRB;
  TRadioButton* LoginRB;
  TEdit* LoginE;
  TEdit* PasswordE;
  // Why the last connection failed (empty while none failed).
  TLabel* ErrorL;
  TComboBox* ConnCB1;
  TComboBox* TableCB;
  TCheckBox* FilterCB;
  TEdit* FilterE;
  TComboBox* ConnCB2;
  TtvkSyntaxMemo* FMemo;
  TButton* BuildSQLB;
  TButton* ParamsB;

 protected:
  void DoShow() override;
  // The object the wizard made is freed on Cancel, named and kept on OK.
  void DoHide() override;

 private:
  // F1: the help.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ConnCBChange(TObject* Sender);
  void ConnCB1Change(TObject* Sender);
  void ConnCB2Change(TObject* Sender);
  void CreateDatabase();
  // Takes the Connection page's entries into the database and tries the
  // connection; false, with the reason shown, when it cannot connect.
  bool ConnectDatabase();
  // Shows why the connection failed, all of it: the window grows (as far as
  // the screen allows) to the lines the reason needs; empty hides it.
  void ShowConnectionError(const QString& Text);
  // A database file chosen in the file dialog (families whose name editor
  // has no dialog and lists no names: a SQLite file for dbExpress).
  void ChooseDatabaseFile();
  // Creates the table (Query false) or query of the chosen entry; one that
  // finds no database of its family switches to the Connection page.
  void CreateDataset(bool Query);
  // The table or query entry of the family of the report's first database
  // (entry 1, the first family, when the report has none).
  int FirstDatabaseEntry() const;
  // The class of a kind list's entry (nullptr for "(Not assigned)").
  TClass KindAt(TComboBox* Combo, int Index) const;
  TvlxComponent* DesignCreate(TComboBox* Kinds);
  void Place(TvlxComponent* Object) const;
  void ShowPage(TTabSheet* Page);
  TvlxComponent* KeptObject() const;

  // The classes of the entries of ConnCB, ConnCB1 and ConnCB2.
  std::vector<TClass> FKinds[3];
  TvlxCustomDatabase* FDatabase;
  bool FEditing;
  TvlxCustomDesigner* FDesigner;
  int FItem;
  int FItemIndex = 0;
  int FOldItem = 0;
  TvlxComponent* FPage = nullptr;
  TvlxCustomQuery* FQuery = nullptr;
  TvlxReport* FReport;
  TvlxCustomTable* FTable = nullptr;
  bool FShowing = false;
  // The form's client height, the page control's height, the buttons' top
  // and the error text's room before the error text grew them.
  int FBaseClientHeight = 0, FBasePagesHeight = 0, FBaseButtonsTop = 0, FErrorRoom = 0;
};

class TvlxDBConnWizard : public TvlxCustomWizard {
  VELMORA_CLASS(TvlxDBConnWizard, TvlxCustomWizard)

 public:
  explicit TvlxDBConnWizard(TComponent* AOwner) : TvlxCustomWizard(AOwner) {}
  QString GetDescription() override;
  // The wizard on its page; true when it ended with OK.
  bool Execute() override;

  // The database to edit (none: a new one).
  TvlxCustomDatabase* Database = nullptr;

 protected:
  virtual int PageItem() const { return 0; }
};

class TvlxDBTableWizard : public TvlxDBConnWizard {
  VELMORA_CLASS(TvlxDBTableWizard, TvlxDBConnWizard)

 public:
  explicit TvlxDBTableWizard(TComponent* AOwner) : TvlxDBConnWizard(AOwner) {}
  QString GetDescription() override;

 protected:
  int PageItem() const override { return 1; }
};

class TvlxDBQueryWizard : public TvlxDBConnWizard {
  VELMORA_CLASS(TvlxDBQueryWizard, TvlxDBConnWizard)

 public:
  explicit TvlxDBQueryWizard(TComponent* AOwner) : TvlxDBConnWizard(AOwner) {}
  QString GetDescription() override;

 protected:
  int PageItem() const override { return 2; }
};

// Registers the three wizards (images 2, 3, 4); the shutdown removes them.
void vlxConnWizardStartup();
void vlxConnWizardShutdown();

}  // namespace velmora
