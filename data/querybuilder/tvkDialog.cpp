/*
 * Runs the query builder window as a modal dialog on top of the core that tvkCore() returns. SQL,
 * schema text and the SchemaInsideSQL switch pass straight through to that core, while the engine
 * is held here and handed over when Execute starts. Execute lends the core the window's controls,
 * loads the model from the core's text and, after Ok, stores the edited model there again.
 */
#include "data/querybuilder/tvkDialog.h"

#include <memory>

#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkDesign.h"
#include "data/querybuilder/tvkEngine.h"

namespace velmora {

TtvkDialog::TtvkDialog(TComponent* AOwner) : TComponent(AOwner)
{
  tvkCore()->SetSchemaInsideSQL(true);
}

void TtvkDialog::SetEngine(TtvkEngine* Value)
{
  FEngine = Value;
  if (Value) Value->FreeNotification(this);
}

void TtvkDialog::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  // An engine can be freed before the dialog; dropping both pointers keeps either side from using
  // it afterwards.
  if (Operation == opRemove && AComponent == FEngine) {
    FEngine = nullptr;
    tvkCore()->SetEngine(nullptr);
  }
}

bool TtvkDialog::SchemaInsideSQL() const
{
  return tvkCore()->SchemaInsideSQL();
}

void TtvkDialog::SetSchemaInsideSQL(bool Value)
{
  tvkCore()->SetSchemaInsideSQL(Value);
}

QString TtvkDialog::SQL() const
{
  return tvkCore()->SQL();
}

void TtvkDialog::SetSQL(const QString& Value)
{
  tvkCore()->SetSQL(Value);
}

QString TtvkDialog::SQLSchema() const
{
  return tvkCore()->SQLSchema();
}

void TtvkDialog::SetSQLSchema(const QString& Value)
{
  tvkCore()->SetSQLSchema(Value);
}

bool TtvkDialog::Execute()
{
  TtvkCore* core = tvkCore();
  core->SetEngine(FEngine);
  // Without an engine the window cannot list tables: this raises
  // "tvkCore.Engine not assigned".
  core->Engine();
  auto window = std::make_unique<TtvkDesigner>(this);
  core->SetGrid(window->tvkGrid1);
  core->SetTableArea(window->tvkTableArea1);
  bool result = false;
  try {
    TStringList list;
    list.SetText(core->Text());
    try {
      core->LoadFromStr(list);
    } catch (const Exception&) {
      // A model that cannot be read: the builder starts with what loaded.
    }
    if (window->ShowModal() == mrOk) {
      core->SaveToStr(list);
      core->SetText(list.Text());
      result = true;
    }
  } catch (...) {
    core->Clear();
    throw;
  }
  // The core was handed the window's grid and table area, so it is cleared while they still exist.
  core->Clear();
  window.reset();
  return result;
}

}  // namespace velmora
