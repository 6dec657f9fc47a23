/*
 * Runs a modal form that creates or edits a database object, or creates a table or query, on the
 * first page of a report. The real object is made as soon as a page is set up or another family is
 * chosen; the controls hold the user's entries until OKBClick writes them to it. FItem tells the
 * current page. When CreateDataset finds no database for the chosen family, it notes that page in
 * FOldItem and shows the Connection page, from which OKBClick leads back. DoHide then names the
 * current page's new object after OK and frees it otherwise.
 */
#include "data/design/vlxConnWizard.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "core/vlxPropertyEditor.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "data/design/vlxEditSQL.h"
#include "data/querybuilder/tvkEngine.h"
#include "data/querybuilder/tvkSynmemo.h"
#include "data/vlxCustomDB.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

// The registered classes that descend from Base, in registry order.
std::vector<TClass> RegisteredKinds(TClass Base)
{
  // A class registered more than once is taken once, at its first position. The filter by Base is
  // what makes the later static_casts to the database, table and query types valid.
  std::vector<TClass> kinds;
  TvlxObjectCollection* objects = vlxObjectRegistry();
  for (int i = 0; i < objects->Count(); ++i) {
    const TClass c = objects->GetItem(i)->ClassRef;
    if (c && c->InheritsFrom(Base) && std::find(kinds.begin(), kinds.end(), c) == kinds.end())
      kinds.push_back(c);
  }
  return kinds;
}

// The description is asked of an object, so a temporary one without an owner is made for it and
// freed on return.
QString DescriptionOf(TClass Class)
{
  std::unique_ptr<TvlxComponent, TObjectFree> probe(static_cast<TvlxComponent*>(Class->Create(nullptr)));
  return probe->GetDescription();
}

// Fills Combo with the descriptions of the kinds and Kinds with their
// classes (nullptr for the "(Not assigned)" entry).
void FillKinds(TComboBox* Combo, std::vector<TClass>& Kinds, TClass Base, bool WithNone)
{
  // Combo and Kinds grow in step, so entry i of the list belongs to Kinds[i]; KindAt relies on
  // that. WithNone moves the first family from entry 0 to entry 1, a shift that FormShow,
  // FirstDatabaseEntry and OKBClick allow for.
  if (WithNone) {
    Combo->Items()->Add(vlxResourceText(QStringLiteral("prNotAssigned"), QStringLiteral("(Not assigned)")));
    Kinds.push_back(nullptr);
  }
  for (TClass kind : RegisteredKinds(Base)) {
    Combo->Items()->Add(DescriptionOf(kind));
    Kinds.push_back(kind);
  }
}

// The inspector's editor of Object's property of that name (without regard
// to case) within List.
TvlxPropertyEditor* EditorOf(TvlxPropertyList& List, TvlxComponent* Object,
                             std::initializer_list<const char*> Names)
{
  // Properties are tried in the order of List, not of Names, and the first match wins. The callers
  // keep List alive for as long as they use the editor.
  List.SetComponent(Object);
  for (int i = 0; i < List.Count(); ++i) {
    TvlxPropertyEditor* editor = List.Items(i)->Editor();
    for (const char* name : Names)
      if (editor && editor->GetName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return editor;
  }
  return nullptr;
}

TLabel* AddLabel(TForm* Form, TWinControl* Parent, int Top, int TextId)
{
  return vlxPlaceControl<TLabel>(Form, Parent, 16, Top, 300, 16, TextId);
}

// Each page gets the same kind of list at the same place. csDropDownList admits listed entries
// only, so a choice can be turned into a class by its index.
TComboBox* AddKinds(TForm* Form, TWinControl* Parent)
{
  AddLabel(Form, Parent, 12, 5702);
  auto* combo = vlxPlaceControl<TComboBox>(Form, Parent, 16, 30, 265, 21);
  combo->SetStyle(csDropDownList);
  return combo;
}

}  // namespace

TvlxConnectionWizardForm::TvlxConnectionWizardForm(TComponent* AOwner, TvlxCustomDesigner* Designer,
                                                   TvlxReport* Report, int Item, TvlxCustomDatabase* Database)
    : TForm(AOwner),
      FDatabase(Database),
      FEditing(Database != nullptr),
      FDesigner(Designer),
      FItem(Item),
      FReport(Report)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(5700));
  // Lets the form see F1 before the focused control does.
  SetKeyPreview(true);
  SetOnKeyDown(TKeyEvent(this, &TvlxConnectionWizardForm::FormKeyDown));
  SetClientWidth(412);
  SetClientHeight(318);
  PageControl1 = vlxPlaceControl<TPageControl>(this, this, 8, 8, 396, 268);
  // The sheets are made without a page control; ShowPage attaches the one that is needed.
  const auto sheet = [this](int TextId) {
    auto* page = new TTabSheet(this);
    page->SetCaption(vlxTextById(TextId));
    return page;
  };
  ConnTS = sheet(5701);
  TableTS = sheet(5708);
  QueryTS = sheet(5711);

  ConnCB = AddKinds(this, ConnTS);
  AddLabel(this, ConnTS, 60, 5703);
  DatabaseE = vlxPlaceControl<TEdit>(this, ConnTS, 16, 78, 240, 21);
  ChooseB = vlxPlaceControl<TButton>(this, ConnTS, 260, 78, 21, 21);
  ChooseB->SetCaption(QStringLiteral("..."));
  PromptRB = vlxPlaceControl<TRadioButton>(this, ConnTS, 16, 110, 265, 18, 5706);
  PromptRB->SetChecked(true);
  LoginRB = vlxPlaceControl<TRadioButton>(this, ConnTS, 16, 130, 265, 18, 5707);
  vlxPlaceControl<TLabel>(this, ConnTS, 32, 158, 80, 16, 5704);
  LoginE = vlxPlaceControl<TEdit>(this, ConnTS, 120, 154, 161, 21);
  vlxPlaceControl<TLabel>(this, ConnTS, 32, 184, 80, 16, 5705);
  PasswordE = vlxPlaceControl<TEdit>(this, ConnTS, 120, 180, 161, 21);
  PasswordE->SetPasswordChar(u'*');
  ErrorL = vlxPlaceControl<TLabel>(this, ConnTS, 16, 206, 365, 30);
  // Measured before AutoSize is switched on, because from then on the height follows the text.
  FErrorRoom = ErrorL->Height();
  // As high as its wrapped lines.
  ErrorL->SetWordWrap(true);
  ErrorL->SetAutoSize(true);
  ErrorL->Font()->SetColor(clRed);

  ConnCB1 = AddKinds(this, TableTS);
  AddLabel(this, TableTS, 60, 5709);
  TableCB = vlxPlaceControl<TComboBox>(this, TableTS, 16, 78, 265, 21);
  FilterCB = vlxPlaceControl<TCheckBox>(this, TableTS, 16, 110, 265, 18, 5710);
  FilterE = vlxPlaceControl<TEdit>(this, TableTS, 16, 130, 265, 21);

  ConnCB2 = AddKinds(this, QueryTS);
  AddLabel(this, QueryTS, 60, 5712);
  FMemo = new TtvkSyntaxMemo(this);
  FMemo->SetParent(QueryTS);
  FMemo->SetBounds(16, 80, 265, 153);
  FMemo->SetSyntaxType(stSQL);
  FMemo->SetShowGutter(false);
  FMemo->SetShowFooter(false);
  FMemo->SetColor(clWindow);
  BuildSQLB = vlxPlaceControl<TButton>(this, QueryTS, 290, 80, 90, 25, 5713);
  BuildSQLB->SetHint(vlxTextById(5713));
  ParamsB = vlxPlaceControl<TButton>(this, QueryTS, 290, 110, 90, 25, 5714);
  ParamsB->SetHint(vlxTextById(5714));
  for (TButton* b : {BuildSQLB, ParamsB})
    b->SetShowHint(true);

  // OK has no modal result of its own: OKBClick sets mrOk, and may keep the form open instead.
  OKB = vlxPlaceControl<TButton>(this, this, 248, 286, 75, 25, 1);
  OKB->SetDefault(true);
  CancelB = vlxPlaceControl<TButton>(this, this, 329, 286, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  // ShowConnectionError computes from these sizes and not from the current ones, so the growth for
  // one error is not added to that for the next.
  FBaseClientHeight = ClientHeight();
  FBasePagesHeight = PageControl1->Height();
  FBaseButtonsTop = OKB->Top();

  // A connection needs some family, so the first list has no "(Not assigned)" entry. In the other
  // two that entry means that no object is created.
  FillKinds(ConnCB, FKinds[0], TvlxCustomDatabase::StaticClass(), false);
  FillKinds(ConnCB1, FKinds[1], TvlxCustomTable::StaticClass(), true);
  FillKinds(ConnCB2, FKinds[2], TvlxCustomQuery::StaticClass(), true);

  ConnCB->SetOnChange(TNotifyEvent(this, &TvlxConnectionWizardForm::ConnCBChange));
  ConnCB1->SetOnChange(TNotifyEvent(this, &TvlxConnectionWizardForm::ConnCB1Change));
  ConnCB2->SetOnChange(TNotifyEvent(this, &TvlxConnectionWizardForm::ConnCB2Change));
  ChooseB->SetOnClick(TNotifyEvent(this, &TvlxConnectionWizardForm::ChooseBClick));
  BuildSQLB->SetOnClick(TNotifyEvent(this, &TvlxConnectionWizardForm::BuildSQLBClick));
  ParamsB->SetOnClick(TNotifyEvent(this, &TvlxConnectionWizardForm::ParamsBClick));
  OKB->SetOnClick(TNotifyEvent(this, &TvlxConnectionWizardForm::OKBClick));
  vlxMirrorControls({this, ConnTS, TableTS, QueryTS});
}

TvlxConnectionWizardForm::~TvlxConnectionWizardForm() = default;

void TvlxConnectionWizardForm::DoShow()
{
  TForm::DoShow();
  // FormShow creates objects in the report, so only the first showing may start it from here.
  // Later page switches call it directly.
  if (FShowing) return;
  FShowing = true;
  FormShow();
}

void TvlxConnectionWizardForm::ShowPage(TTabSheet* Page)
{
  // Only the wizard's current page has a tab.
  for (TTabSheet* sheet : {ConnTS, TableTS, QueryTS})
    if (sheet != Page) sheet->SetPageControl(nullptr);
  Page->SetPageControl(PageControl1);
  PageControl1->SetActivePage(Page);
}

void TvlxConnectionWizardForm::FormShow()
{
  // New objects go on the report's first page. Without one, FPage is nullptr and DesignCreate
  // makes nothing.
  FPage = FReport && FReport->PagesCount() > 0 ? FReport->Pages(0) : nullptr;
  if (FItem == 0) {
    ShowPage(ConnTS);
    if (FEditing) {
      // The exact class is compared. The list is then disabled, since the edited object keeps its
      // class.
      for (int i = 0; i < ConnCB->Items()->Count(); ++i)
        if (KindAt(ConnCB, i) == FDatabase->ClassType()) ConnCB->SetItemIndex(i);
      ConnCB->SetEnabled(false);
      DatabaseE->SetText(FDatabase->DatabaseChoice());
      PromptRB->SetChecked(FDatabase->LoginPrompt());
      LoginRB->SetChecked(!FDatabase->LoginPrompt());
    } else {
      // On the way to a table or query the family of that one is offered.
      const int family = FOldItem != 0 ? FItemIndex - 1 : 0;
      // Entries of the table and query lists are one higher than those of this list: entry 3 there
      // is family 2 here. An index outside this list falls back to 0.
      ConnCB->SetItemIndex(family >= 0 && family < ConnCB->Items()->Count() ? family : 0);
      CreateDatabase();
    }
    return;
  }
  TComboBox* kinds = FItem == 1 ? ConnCB1 : ConnCB2;
  ShowPage(FItem == 1 ? TableTS : QueryTS);
  const int count = kinds->Items()->Count();
  // An entry remembered from before goes first, then the family of the report's database. The
  // limit matters when "(Not assigned)" is the only entry: count is 1, so qMin(1, 0) selects entry
  // 0.
  kinds->SetItemIndex(FItemIndex != 0 && FItemIndex < count ? FItemIndex
                                                            : qMin(FirstDatabaseEntry(), count - 1));
  CreateDataset(FItem == 2);
}

int TvlxConnectionWizardForm::FirstDatabaseEntry() const
{
  // The position among the database classes is carried over to the table and query lists, which
  // presumes that they name the families in the same order. The + 1 skips "(Not assigned)", so a
  // database of the class at position 2 gives entry 3. A database whose class is not listed is
  // passed over.
  if (FReport)
    for (TvlxComponent* c : FReport->AllObjects()) {
      if (!dynamic_cast<TvlxCustomDatabase*>(c)) continue;
      const std::vector<TClass>& databases = FKinds[0];
      const auto at = std::find(databases.begin(), databases.end(), c->ClassType());
      if (at != databases.end()) return int(at - databases.begin()) + 1;
    }
  return 1;
}

TClass TvlxConnectionWizardForm::KindAt(TComboBox* Combo, int Index) const
{
  // An index of -1 (nothing selected) or one past the end gives nullptr, which DesignCreate takes
  // as nothing to create.
  const std::vector<TClass>& kinds = FKinds[Combo == ConnCB ? 0 : Combo == ConnCB1 ? 1 : 2];
  return Index >= 0 && Index < int(kinds.size()) ? kinds[size_t(Index)] : nullptr;
}

// Makes the object at once and not at OK, so that the property editors and the connection test
// have something to work on. Callers must expect nullptr, when no family is chosen or the report
// has no page.
TvlxComponent* TvlxConnectionWizardForm::DesignCreate(TComboBox* Kinds)
{
  const TClass kind = KindAt(Kinds, Kinds->ItemIndex());
  if (!kind || !FPage) return nullptr;
  TvlxComponent* object = TvlxComponent::DesignCreate(kind, FPage, 0);
  Place(object);
  return object;
}

void TvlxConnectionWizardForm::Place(TvlxComponent* Object) const
{
  // Objects stand side by side in steps of 100: with 3 objects on the page the left edge is 2 *
  // 100 + 30 = 230.
  const int count = int(FPage->Objects().size());
  Object->SetBounds((count - 1) * 100 + 30, 20, 32, 32);
}

void TvlxConnectionWizardForm::CreateDatabase()
{
  // An edited database belongs to the report already, so it is not replaced. A new one gives way
  // to an object of the family chosen now.
  if (FEditing) return;
  if (FDatabase) FDatabase->Free();
  FDatabase = static_cast<TvlxCustomDatabase*>(DesignCreate(ConnCB));
}

void TvlxConnectionWizardForm::CreateDataset(bool Query)
{
  // The earlier object is freed and its pointer cleared first, since some of the returns below
  // leave the page without a table or query.
  if (Query) {
    if (FQuery) FQuery->Free();
    FQuery = nullptr;
  } else {
    if (FTable) FTable->Free();
    FTable = nullptr;
    TableCB->Items()->Clear();
  }
  TComboBox* kinds = Query ? ConnCB2 : ConnCB1;
  auto* dataset = static_cast<TvlxCustomDataset*>(DesignCreate(kinds));
  if (!dataset) return;
  // Only a real dataset can tell whether it finds a database, so one is made and freed again if it
  // does not. FItemIndex keeps the chosen entry, from which FormShow picks the matching database
  // family.
  if (!dataset->DBConnected()) {
    dataset->Free();
    FOldItem = FItem;
    FItem = 0;
    FItemIndex = kinds->ItemIndex();
    FormShow();
    return;
  }
  if (Query) {
    FQuery = static_cast<TvlxCustomQuery*>(dataset);
    return;
  }
  FTable = static_cast<TvlxCustomTable*>(dataset);
  // The table names come from the property editor of TableName. FTable is set before, so a failed
  // listing still leaves a table for OKBClick to fill in.
  TvlxPropertyList list(FDesigner);
  TvlxPropertyEditor* names = EditorOf(list, FTable, {"TableName"});
  if (!names) return;
  try {
    names->GetValues();
  } catch (const Exception& e) {
    // The database cannot list its tables (it may not connect): the name
    // can still be typed.
    ShowMessage(e.Message());
    return;
  }
  TableCB->Items()->Assign(names->Values());
}

void TvlxConnectionWizardForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key != VK_F1) return;
  // A key of 0 marks the key as handled.
  Key = 0;
  vlxGlobalResources().Help(this);
}

void TvlxConnectionWizardForm::ConnCBChange(TObject*)
{
  CreateDatabase();
}

void TvlxConnectionWizardForm::ConnCB1Change(TObject*)
{
  CreateDataset(false);
}

void TvlxConnectionWizardForm::ConnCB2Change(TObject*)
{
  CreateDataset(true);
}

void TvlxConnectionWizardForm::ChooseBClick(TObject*)
{
  if (!FDatabase) return;
  // The editor works on the database; what it chose only reaches the
  // field, so that Cancel still leaves an edited database as it was.
  const QString before = FDatabase->DatabaseName();
  TvlxPropertyList list(FDesigner);
  TvlxPropertyEditor* editor = EditorOf(list, FDatabase, {"DatabaseName", "ConnectionName"});
  // After a successful Edit the database holds the new choice, which is read back as text. With no
  // such editor, or when Edit returns false, the file dialog is offered.
  if (editor && editor->Edit()) {
    DatabaseE->SetText(FDatabase->DatabaseChoice());
    if (FEditing) FDatabase->SetDatabaseName(before);
  } else {
    ChooseDatabaseFile();
  }
  DatabaseE->SetFocus();
}

void TvlxConnectionWizardForm::ChooseDatabaseFile()
{
  TFileDialogParams params;
  params.Filter = vlxResourceText(QStringLiteral("ftDB"), QStringLiteral("Databases")) +
                  QStringLiteral(" (*.db;*.sqlite;*.sqlite3;*.db3)|*.db;*.sqlite;*.sqlite3;*.db3|") +
                  vlxResourceText(QStringLiteral("ftAllFiles"), QStringLiteral("All Files")) +
                  QStringLiteral(" (*.*)|*.*");
  // The dialog starts at the field's file only if that file exists, as the field may also hold a
  // name that is no path. Without a chosen file the field stays as it is.
  const QFileInfo current(DatabaseE->Text());
  if (current.isFile()) {
    params.InitialDir = current.absolutePath();
    params.FileName = current.fileName();
  }
  TFileDialogResult result;
  if (GetUIServices().FileDialog(params, result) && !result.Files.isEmpty())
    DatabaseE->SetText(result.Files.first());
}

void TvlxConnectionWizardForm::ShowConnectionError(const QString& Text)
{
  ErrorL->SetCaption(Text);
  const int frame = Height() - ClientHeight();
  // The room left on the screen beside the unexpanded form. It can be negative on a small screen,
  // hence the std::max below: std::clamp needs an upper bound that is not under the lower one.
  const int fits = Screen()->WorkAreaHeight() - frame - FBaseClientHeight;
  // With room for 30 and a text 75 high, grow is 45: the pages go from 268 to 313, the buttons
  // from 286 to 331 and the client area from 318 to 363. An empty or short text gives 0 and so
  // restores the base layout.
  const int grow = std::clamp(ErrorL->Height() - FErrorRoom, 0, std::max(fits, 0));
  PageControl1->SetHeight(FBasePagesHeight + grow);
  OKB->SetTop(FBaseButtonsTop + grow);
  CancelB->SetTop(FBaseButtonsTop + grow);
  SetClientHeight(FBaseClientHeight + grow);
  // A grown window may reach below the work area. It is moved up, but not past the top edge.
  const TRect area = Screen()->WorkAreaRect();
  if (Top() + Height() > area.Bottom) SetTop(std::max(area.Top, area.Bottom - Height()));
}

bool TvlxConnectionWizardForm::ConnectDatabase()
{
  // Removes the previous error before the new attempt. FDatabase must be set, which OKBClick
  // checks before the call.
  ShowConnectionError(QString());
  const bool wasConnected = FDatabase->Connected();
  // An edited database that cannot connect gets its settings back, so that
  // Cancel leaves it as it was.
  TMemoryStream before;
  if (FEditing) FDatabase->SaveToStream(before, false, true);
  try {
    FDatabase->SetDatabaseChoice(DatabaseE->Text());
    FDatabase->SetLoginPrompt(PromptRB->Checked());
    if (!PromptRB->Checked()) FDatabase->SetLogin(LoginE->Text(), PasswordE->Text());
    // A connection that cannot open would leave the next page without
    // tables and the report without data: it is tried here.
    FDatabase->SetConnected(true);
    // The attempt was only a test: a database that was closed is closed again, one that was open
    // stays open.
    if (!wasConnected) FDatabase->SetConnected(false);
  } catch (const Exception& e) {
    ShowConnectionError(e.Message());
    // Writing left the stream at its end, so it is rewound before it is read. A new database is
    // not restored; the next OK sets its entries again.
    if (FEditing) {
      before.SetPosition(0);
      FDatabase->LoadFromStream(before);
    }
    DatabaseE->SetFocus();
    return false;
  }
  return true;
}

void TvlxConnectionWizardForm::BuildSQLBClick(TObject*)
{
  if (!FQuery) return;
  // The engine is owned here and freed when the builder ends. The query itself receives the memo's
  // text in OKBClick.
  std::unique_ptr<TtvkEngine> engine(FQuery->QBEngine());
  vlxRunQueryBuilder(FQuery, engine.get(), FMemo);
}

void TvlxConnectionWizardForm::ParamsBClick(TObject*)
{
  if (FQuery) vlxEditMemoParams(FDesigner, FQuery, FMemo);
}

void TvlxConnectionWizardForm::OKBClick(TObject*)
{
  // After a failed connection the form stays open with the reason shown, and neither the page nor
  // the modal result changes.
  if (FItem == 0 && FDatabase) {
    if (!ConnectDatabase()) return;
    const int index = ConnCB->ItemIndex();
    if (index < ConnCB->Items()->Count() - 1) FItemIndex = index + 1;
  } else if (FItem == 1 && FTable) {
    FTable->SetTableName(TableCB->Text());
    FTable->SetFilter(FilterE->Text());
    FTable->SetFiltered(FilterCB->Checked());
  } else if (FItem == 2 && FQuery) {
    FQuery->SetSQL(FMemo->Lines());
  }
  // DoHide names only the object of the current page, which will be the table or query again, so
  // this database gets its name here.
  if (FOldItem != 0 && FDatabase) {
    // The database made on the way stays; the table or query is made anew
    // and now finds it.
    FDatabase->CreateUniqueName();
    FItem = FOldItem;
    FOldItem = 0;
    FormShow();
    return;
  }
  SetModalResult(mrOk);
}

TvlxComponent* TvlxConnectionWizardForm::KeptObject() const
{
  // For an edited database the result is nullptr, so that DoHide neither frees nor renames it.
  switch (FItem) {
    case 0:
      return FEditing ? nullptr : FDatabase;
    case 1:
      return FTable;
    default:
      return FQuery;
  }
}

void TvlxConnectionWizardForm::DoHide()
{
  TForm::DoHide();
  TvlxComponent* kept = KeptObject();
  // Any result but mrOk counts as Cancel. The pointer is cleared along with the object, so that
  // Database(), Table() and Query() do not hand out a freed one.
  if (ModalResult() != mrOk) {
    if (kept) kept->Free();
    if (kept == FDatabase) FDatabase = nullptr;
    if (kept == FTable) FTable = nullptr;
    if (kept == FQuery) FQuery = nullptr;
    return;
  }
  if (kept) kept->CreateUniqueName();
  if (FDesigner) FDesigner->ReloadReport();
}

// ---- the wizards ---------------------------------------------------------------------

QString TvlxDBConnWizard::GetDescription()
{
  return vlxResourceText(QStringLiteral("wzDBConn"), QStringLiteral("New Connection Wizard"));
}

QString TvlxDBTableWizard::GetDescription()
{
  return vlxResourceText(QStringLiteral("wzDBTable"), QStringLiteral("New Table Wizard"));
}

QString TvlxDBQueryWizard::GetDescription()
{
  return vlxResourceText(QStringLiteral("wzDBQuery"), QStringLiteral("New Query Wizard"));
}

bool TvlxDBConnWizard::Execute()
{
  if (!Report) return false;
  // Only the Connection page receives Database; the table and query wizards inherit the field but
  // do not pass it on. DoHide has settled the objects by the time ShowModal returns.
  TvlxConnectionWizardForm form(Owner(), Designer, Report, PageItem(), PageItem() == 0 ? Database : nullptr);
  return form.ShowModal() == mrOk;
}

void vlxConnWizardStartup()
{
  RegisterClasses(
      {TvlxDBConnWizard::StaticClass(), TvlxDBTableWizard::StaticClass(), TvlxDBQueryWizard::StaticClass()});
  // TvlxCustomDatabaseEditor looks for TvlxDBConnWizard in this registry and opens it only while
  // it is listed.
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  wizards->Register1(TvlxDBConnWizard::StaticClass(), 2);
  wizards->Register1(TvlxDBTableWizard::StaticClass(), 3);
  wizards->Register1(TvlxDBQueryWizard::StaticClass(), 4);
}

void vlxConnWizardShutdown()
{
  for (TClass wizard :
       {TvlxDBConnWizard::StaticClass(), TvlxDBTableWizard::StaticClass(), TvlxDBQueryWizard::StaticClass()})
    vlxWizardRegistry()->Unregister(wizard);
}

}  // namespace velmora
