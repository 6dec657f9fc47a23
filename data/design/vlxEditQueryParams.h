// The parameter editor of queries: per parameter its name, data type and
// expression.
#pragma once

#include <QStringList>
#include <vector>

#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxParams;

// The platform's 52 field-type names, codes 0 to 51 (codes 40 and 41 repeat
// the names of codes 36 and 1).
const QStringList& vlxFieldTypeNames();
// The first code of a type name, -1 when none has it.
int vlxFieldTypeCode(const QString& Name);

class TvlxParamsEditorForm : public TForm {
  VELMORA_CLASS(TvlxParamsEditorForm, TForm)

 public:
  TvlxParamsEditorForm(TComponent* AOwner, TvlxParams* Params);

  // Shows the rows, runs the dialog and writes them back on OK.
  bool Execute();

  // Selects a row: the row left keeps the combo's and edit's texts, the
  // new row's type name and expression are loaded into them.
  void SelectRow(int Index);
  int RowCount() const { return int(FRows.size()); }
  // The row's texts: name, type name, expression.
  QStringList Row(int Index) const;
  // Writes every row into the parameters (the OK step).
  void WriteBack();

  TListBox* ParamsLV = nullptr;
  TComboBox* TypeCB = nullptr;
  TEdit* ValueE = nullptr;
  TPanel* ButtonPanel = nullptr;
  TButton* ExpressionB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  struct TRow {
    QString Name, TypeName, Expression;
  };
  void ListClick(TObject* Sender);
  // F1: the help.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void OkClick(TObject* Sender);
  void ExpressionClick(TObject* Sender);
  void StoreRow();

  TvlxParams* FParams;
  std::vector<TRow> FRows;
  int FCurrent = -1;
};

}  // namespace velmora
