/*
 * Edits a query's SQL in a modal form that works partly on the live query. Showing the form takes
 * copies of the SQL, the parameters and the schema and fetches a query builder engine; the builder
 * and the parameter editor then change the query while the form is open. Hiding the form settles
 * the outcome: with mrOk the memo becomes the SQL, with any other result the three copies are put
 * back. The buttons and keys therefore just set the modal result.
 */
#include "data/design/vlxEditSQL.h"

#include <QScopeGuard>

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "data/design/vlxEditQueryParams.h"
#include "data/querybuilder/tvkDialog.h"
#include "data/querybuilder/tvkEngine.h"
#include "data/querybuilder/tvkSynmemo.h"
#include "data/vlxCustomDB.h"
#include "platform/base/IniFiles.h"
#include "preview/vlxDock.h"

namespace velmora {

namespace {

const QString LayoutSection = QStringLiteral("Form4.TvlxSQLEditorForm");

void SetMemoText(TtvkSyntaxMemo* Memo, const QString& Text)
{
  TStringList lines;
  lines.SetText(Text);
  Memo->SetLines(&lines);
}

}  // namespace

bool vlxRunQueryBuilder(TvlxCustomQuery* Query, TtvkEngine* Engine, TtvkSyntaxMemo* Memo)
{
  TtvkDialog dialog;
  dialog.SetEngine(Engine);
  // The schema travels beside the SQL through SQLSchema, not inside the statement's text.
  dialog.SetSchemaInsideSQL(false);
  dialog.SetSQL(Memo->Lines()->Text());
  dialog.SetSQLSchema(Query->SQLSchema());
  if (!dialog.Execute()) return false;
  SetMemoText(Memo, dialog.SQL());
  // The schema goes to the query at once while the SQL so far reaches just the memo, which is why
  // the form keeps FSaveSchema for Cancel.
  Query->SetSQLSchema(dialog.SQLSchema());
  return true;
}

bool vlxEditMemoParams(TComponent* Owner, TvlxCustomQuery* Query, TtvkSyntaxMemo* Memo)
{
  // The parameters are counted after the query has taken the memo's text, so that ones just typed
  // are included. This changes the query even when the parameter editor is cancelled or does not
  // open; the form's saved copies undo it.
  Query->SetSQL(Memo->Lines());
  if (Query->Params()->Count() == 0) return false;
  TvlxParamsEditorForm editor(Owner, Query->Params());
  if (!editor.Execute()) return false;
  Query->UpdateParams();
  return true;
}

TvlxSQLEditorForm::TvlxSQLEditorForm(TComponent* AOwner, TvlxCustomQuery* Query)
    : TForm(AOwner), FQuery(Query), FSaveParams(std::make_unique<TvlxParams>())
{
  SetCaption(vlxTextById(4900));
  SetClientWidth(480);
  SetClientHeight(320);
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetShowCaptions(true);
  ToolBar->SetButtonWidth(80);
  ToolBar->SetButtonHeight(24);
  ToolBar->SetHeight(28);
  const auto button = [this](int Text, TToolButtonStyle Style = tbsButton) {
    auto* b = new TToolButton(this);
    b->SetStyle(Style);
    if (Style == tbsButton) {
      b->SetCaption(vlxTextById(Text));
      b->SetHint(vlxTextById(Text));
      b->SetShowHint(true);
      b->SetOnClick(TNotifyEvent(this, &TvlxSQLEditorForm::ButtonClick));
    }
    b->SetParent(ToolBar);
    return b;
  };
  BuilderB = button(4901);
  ParamsB = button(5714);
  // A separator takes no caption or handler, so the text number 0 is not looked up.
  button(0, tbsSeparator);
  CancelB = button(2);
  OkB = button(1);
  ToolBar->Realign();
  FMemo = new TtvkSyntaxMemo(this);
  FMemo->SetParent(this);
  FMemo->SetAlign(alClient);
  FMemo->SetSyntaxType(stSQL);
  FMemo->SetShowGutter(true);
  FMemo->SetShowFooter(false);
  FMemo->SetColor(clWindow);
  FMemo->SetOnKeyDown(TKeyEvent(this, &TvlxSQLEditorForm::MemoKeyDown));
}

// Defined here because the header just declares TtvkEngine and TvlxParams, and destroying the
// unique_ptr members needs the complete types.
TvlxSQLEditorForm::~TvlxSQLEditorForm() = default;

void TvlxSQLEditorForm::DoShow()
{
  TForm::DoShow();
  // Restoring the layout shows the window again.
  if (FShowing) return;
  FShowing = true;
  const auto done = qScopeGuard([this] { FShowing = false; });
  // The copies are taken once per showing. Without the FShowing check, the second show during the
  // layout restore would run all of this again.
  if (FQuery->SQL()) FSaveSQL.Assign(FQuery->SQL());
  FSaveParams->Assign(FQuery->Params());
  FSaveSchema = FQuery->SQLSchema();
  // The form owns the engine from here until DoHide releases it.
  FEngine.reset(FQuery->QBEngine());
  SetMemoText(FMemo, FSaveSQL.Text());
  if (TvlxReport* report = FQuery->Report()) {
    std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
    // Set before the restore, so that the stored layout names the window as visible.
    ini->WriteBool(LayoutSection, QStringLiteral("Visible"), true);
    vlxRestoreFormLayout(ini.get(), this);
  }
}

void TvlxSQLEditorForm::DoHide()
{
  TForm::DoHide();
  // Closing the window in another way than OK counts as Cancel.
  if (ModalResult() == mrOk) {
    FQuery->SetSQL(FMemo->Lines());
  } else {
    FQuery->SetSQL(&FSaveSQL);
    // The parameters follow the SQL, since setting the SQL can change the parameter list.
    FQuery->SetParams(FSaveParams.get());
    FQuery->SetSQLSchema(FSaveSchema);
  }
  if (TvlxReport* report = FQuery->Report()) {
    std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
    vlxSaveFormLayout(ini.get(), this);
  }
  FEngine.reset();
}

bool TvlxSQLEditorForm::Execute()
{
  return ShowModal() == mrOk;
}

void TvlxSQLEditorForm::BuilderClick(TObject*)
{
  vlxRunQueryBuilder(FQuery, FEngine.get(), FMemo);
}

void TvlxSQLEditorForm::ParamsClick(TObject*)
{
  vlxEditMemoParams(Owner(), FQuery, FMemo);
}

void TvlxSQLEditorForm::ButtonClick(TObject* Sender)
{
  if (Sender == BuilderB) BuilderClick(Sender);
  if (Sender == ParamsB) ParamsClick(Sender);
  if (Sender == CancelB) SetModalResult(mrCancel);
  if (Sender == OkB) SetModalResult(mrOk);
}

void TvlxSQLEditorForm::MemoKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    Key = 0;
    SetModalResult(mrOk);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    SetModalResult(mrCancel);
  } else if (Key == VK_F1) {
    Key = 0;
    vlxGlobalResources().Help(this);
  }
}

}  // namespace velmora
