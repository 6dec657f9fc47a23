// The SQL editor of queries: the statement in a code editor, the query
// builder and the parameter editor; Cancel puts back SQL, parameters and
// model as they were.
#pragma once

#include <memory>

#include "platform/base/StringList.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TtvkEngine;
class TtvkSyntaxMemo;
class TvlxCustomQuery;
class TvlxParams;

// Runs the query builder on a query's SQL and model with an engine; on OK
// the memo gets the generated SQL and the query the new model. True on OK.
bool vlxRunQueryBuilder(TvlxCustomQuery* Query, TtvkEngine* Engine, TtvkSyntaxMemo* Memo);
// Writes the memo to the query's SQL and, when it then has parameters,
// opens the parameter editor on them; true when that was confirmed.
bool vlxEditMemoParams(TComponent* Owner, TvlxCustomQuery* Query, TtvkSyntaxMemo* Memo);

class TvlxSQLEditorForm : public TForm {
  VELMORA_CLASS(TvlxSQLEditorForm, TForm)

 public:
  TvlxSQLEditorForm(TComponent* AOwner, TvlxCustomQuery* Query);
  ~TvlxSQLEditorForm() override;

  // Runs the dialog; true on OK.
  bool Execute();
  void BuilderClick(TObject* Sender);
  void ParamsClick(TObject* Sender);

  TtvkSyntaxMemo* FMemo = nullptr;
  TToolBar* ToolBar = nullptr;
  TToolButton* BuilderB = nullptr;
  TToolButton* ParamsB = nullptr;
  TToolButton* CancelB = nullptr;
  TToolButton* OkB = nullptr;

 protected:
  // Showing saves SQL, parameters and model and restores the layout;
  // hiding writes the memo on OK and puts the saved texts back otherwise.
  void DoShow() override;
  void DoHide() override;

 private:
  void MemoKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ButtonClick(TObject* Sender);

  TvlxCustomQuery* FQuery;
  std::unique_ptr<TtvkEngine> FEngine;
  TStringList FSaveSQL;
  QString FSaveSchema;
  std::unique_ptr<TvlxParams> FSaveParams;
  bool FShowing = false;
};

}  // namespace velmora
