/*
 * Edits the types and expressions of a query's parameters on a copy. The constructor copies each
 * parameter into FRows, and the combo box and the edit show the row at FCurrent. Selecting another
 * row first stores what the two controls hold, and OK runs WriteBack, which carries the rows into
 * the parameters by position. Until then the parameters are untouched, so Cancel has nothing to
 * undo.
 */
#include "data/design/vlxEditQueryParams.h"

#include "core/vlxResources.h"
#include "data/vlxCustomDB.h"
#include "platform/widgets/ExtCtrls.h"

namespace velmora {

const QStringList& vlxFieldTypeNames()
{
  static const QStringList names =
      QStringLiteral(
          "Unknown,String,SmallInt,Integer,Word,Boolean,Float,Currency,BCD,Date,Time,DateTime,Bytes,VarBytes,"
          "AutoInc,Blob,Memo,Graphic,FmtMemo,ParadoxOle,dBaseOle,TypedBinary,Cursor,FixedChar,WideString,"
          "LargeInt,ADT,Array,Reference,DataSet,HugeBlob,HugeClob,Variant,Interface,Dispatch,Guid,"
          "SQLTimeStamp,"
          "FMTBcdField,FixedWideChar,WideMemo,SQLTimeStamp,String,LongWord,ShortInt,Byte,Extended,Connection,"
          "Params,Stream,SQLTimeStampOffset,Object,Single")
          .split(u',');
  return names;
}

// Names that occur twice resolve to the lower code: "String" gives 1, not 41.
int vlxFieldTypeCode(const QString& Name)
{
  return int(vlxFieldTypeNames().indexOf(Name));
}

TvlxParamsEditorForm::TvlxParamsEditorForm(TComponent* AOwner, TvlxParams* Params)
    : TForm(AOwner), FParams(Params)
{
  SetCaption(vlxTextById(3700));
  SetKeyPreview(true);
  SetOnKeyDown(TKeyEvent(this, &TvlxParamsEditorForm::FormKeyDown));
  SetClientWidth(420);
  SetClientHeight(260);
  ParamsLV = new TListBox(this);
  ParamsLV->SetParent(this);
  ParamsLV->SetBounds(8, 8, 404, 200);
  ParamsLV->SetOnClick(TNotifyEvent(this, &TvlxParamsEditorForm::ListClick));
  TypeCB = new TComboBox(this);
  TypeCB->SetParent(this);
  TypeCB->SetStyle(csDropDownList);
  for (const QString& name : vlxFieldTypeNames())
    TypeCB->Items()->Add(name);
  ValueE = new TEdit(this);
  ValueE->SetParent(this);
  ButtonPanel = new TPanel(this);
  ButtonPanel->SetParent(this);
  ButtonPanel->SetBevelOuter(bvNone);
  ExpressionB = new TButton(ButtonPanel);
  ExpressionB->SetParent(ButtonPanel);
  ExpressionB->SetCaption(QStringLiteral("..."));
  ExpressionB->SetOnClick(TNotifyEvent(this, &TvlxParamsEditorForm::ExpressionClick));
  // The combo box sets its own height, so the edit and the button are sized after it, but at least
  // 21 pixels high.
  const int height = qMax(21, TypeCB->Height());
  TypeCB->SetBounds(8, 214, 140, height);
  ValueE->SetBounds(152, 214, 220, height);
  ButtonPanel->SetBounds(376, 214, height - 2, height - 2);
  ExpressionB->SetBounds(0, 0, height - 2, height - 2);
  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetCaption(vlxTextById(1));
  OkB->SetDefault(true);
  OkB->SetOnClick(TNotifyEvent(this, &TvlxParamsEditorForm::OkClick));
  OkB->SetBounds(256, 232, 75, 25);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetCaption(vlxTextById(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetBounds(337, 232, 75, 25);

  for (int i = 0; i < FParams->Count(); ++i) {
    const TvlxParamItem* item = FParams->Items(i);
    // A type code past the end of the names gives an empty name. That maps to -1 later, so
    // WriteBack leaves the item's type alone unless the user picks another.
    FRows.push_back({item->Name(), vlxFieldTypeNames().value(int(item->DataType())), item->Expression()});
    ParamsLV->Items()->Add(item->Name());
  }
  if (!FRows.empty()) SelectRow(0);
}

QStringList TvlxParamsEditorForm::Row(int Index) const
{
  const TRow& row = FRows.at(size_t(Index));
  return {row.Name, row.TypeName, row.Expression};
}

void TvlxParamsEditorForm::StoreRow()
{
  // On the first selection FCurrent is still -1 and the controls hold nothing worth keeping.
  if (FCurrent < 0 || FCurrent >= RowCount()) return;
  FRows[size_t(FCurrent)].TypeName = TypeCB->Text();
  FRows[size_t(FCurrent)].Expression = ValueE->Text();
}

void TvlxParamsEditorForm::SelectRow(int Index)
{
  // The store must come before FCurrent moves on; otherwise the old row's texts would land in the
  // new row. Index has to be a valid row, since at() throws for others.
  StoreRow();
  FCurrent = Index;
  ParamsLV->SetItemIndex(Index);
  const TRow& row = FRows.at(size_t(Index));
  TypeCB->SetItemIndex(vlxFieldTypeCode(row.TypeName));
  ValueE->SetText(row.Expression);
}

void TvlxParamsEditorForm::ListClick(TObject*)
{
  if (ParamsLV->ItemIndex() >= 0) SelectRow(ParamsLV->ItemIndex());
}

void TvlxParamsEditorForm::ExpressionClick(TObject*)
{
  // The designer's expression editor is not reachable from here yet: the
  // expression is edited in place.
  ValueE->SetFocus();
}

void TvlxParamsEditorForm::WriteBack()
{
  // Changes to the current row exist only in the controls until a selection stores them. Selecting
  // row 0 forces that, even when row 0 is already current.
  if (!FRows.empty()) SelectRow(0);
  // Row i belongs to parameter i, so the parameters must keep their order while the dialog is
  // open. The second bound guards against a list that has become shorter.
  for (int i = 0; i < RowCount() && i < FParams->Count(); ++i) {
    TvlxParamItem* item = FParams->Items(i);
    const int code = vlxFieldTypeCode(FRows[size_t(i)].TypeName);
    // Codes beyond the platform's own kinds keep the type the item has.
    if (code >= 0 && code <= int(ftWideMemo)) item->SetDataType(TFieldType(code));
    item->SetExpression(FRows[size_t(i)].Expression);
  }
}

void TvlxParamsEditorForm::OkClick(TObject*)
{
  // The rows are written before the modal result ends the dialog, so the caller of Execute finds
  // the parameters up to date.
  WriteBack();
  SetModalResult(mrOk);
}

bool TvlxParamsEditorForm::Execute()
{
  return ShowModal() == mrOk;
}

void TvlxParamsEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key != VK_F1) return;
  Key = 0;
  vlxGlobalResources().Help(this);
}

}  // namespace velmora
