/*
 * Shows the values of script expressions, either one at a time on request or as a list of watches.
 * The watch list keeps each expression with an on/off flag in its own store and rebuilds the
 * visible rows from it after each change, so row i must match entry i. Adding and editing a watch
 * open the evaluate window in its watch mode, where it serves only as an input box with OK and
 * Cancel. Both windows get their text from the same function, which evaluates only when there is a
 * script and it counts as running.
 */
#include "designer/vlxWatchForm.h"

#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {

// The flag travels in the object slot of a string list as the pointer value 1 or null. It points
// to no object, so it must never be dereferenced or deleted.
TObject* EnabledObject(bool Enabled)
{
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(Enabled ? 1 : 0));
}

bool IsEnabled(TObject* Object)
{
  return reinterpret_cast<intptr_t>(Object) == 1;
}

}  // namespace

QString vlxWatchValueText(TzsScript* Script, bool Running, const QString& Expression)
{
  if (!Script || !Running) return QStringLiteral("not accessible");
  const Variant value = Script->Evaluate(Expression);
  if (value.IsBoolean()) return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
  // Quotes tell a string from a number: the string 12 shows as '12', the number as 12. Quotes
  // inside the string are not doubled.
  if (value.IsString()) return u'\'' + VarToStr(value) + u'\'';
  if (value.IsNull()) return QStringLiteral("Null");
  return VarToStr(value);
}

// ---- evaluate window ---------------------------------------------------------------------------

TvlxEvaluateForm::TvlxEvaluateForm(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  SetClientWidth(340);
  SetClientHeight(240);
  SetCaption(vlxTextById(5500));
  Label1 = vlxPlaceControl<TLabel>(this, this, 8, 8, 320, 16, 5501);
  ExpressionE = vlxPlaceControl<TEdit>(this, this, 8, 26, 324, 21);
  ExpressionE->SetOnKeyDown(TKeyEvent(this, &TvlxEvaluateForm::ExpressionKeyDown));
  Label2 = vlxPlaceControl<TLabel>(this, this, 8, 56, 320, 16, 5502);
  ResultM = vlxPlaceControl<TMemo>(this, this, 8, 74, 324, 158);
  ResultM->SetReadOnly(true);
  // The buttons share the row at 56 with Label2 and reach into the memo, which starts at 74. They
  // stay hidden until watch mode hides those two instead.
  OkB = vlxPlaceControl<TButton>(this, this, 176, 56, 75, 25, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 257, 56, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  OkB->SetVisible(false);
  CancelB->SetVisible(false);
}

void TvlxEvaluateForm::SetIsWatch(bool Value)
{
  FIsWatch = Value;
  OkB->SetVisible(Value);
  CancelB->SetVisible(Value);
  ResultM->SetVisible(!Value);
  Label2->SetVisible(!Value);
  // Cuts the window off below the buttons: 56 + 25 + 4 gives a height of 85. Passing false later
  // does not restore the full height.
  if (Value) SetClientHeight(OkB->Top() + OkB->Height() + 4);
}

void TvlxEvaluateForm::DoShow()
{
  TForm::DoShow();
  // Selecting the old expression lets typing replace it, and a result from the previous showing is
  // not carried over.
  ExpressionE->SelectAll();
  ResultM->Lines()->Clear();
}

void TvlxEvaluateForm::Evaluate()
{
  // Having a script counts as running here, whereas the watch list passes a separate flag.
  ResultM->Lines()->SetText(vlxWatchValueText(FScript, FScript != nullptr, ExpressionE->Text()));
  ExpressionE->SelectAll();
}

void TvlxEvaluateForm::ExpressionKeyDown(TObject*, quint16& Key, TShiftState)
{
  // In watch mode Return and Escape are left to the default and cancel buttons. Otherwise a
  // handled key is set to 0 so that it is not processed further.
  if (FIsWatch) return;
  if (Key == VK_RETURN) {
    Evaluate();
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    Close();
    Key = 0;
  }
}

void TvlxEvaluateForm::KeyDown(quint16& Key, TShiftState Shift)
{
  TForm::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    SetModalResult(mrCancel);
    Key = 0;
  } else if (Key == VK_F1) {
    vlxGlobalResources().Help(this);
    Key = 0;
  }
}

// ---- watch list --------------------------------------------------------------------------------

TvlxWatchForm::TvlxWatchForm(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  SetShowHint(true);
  SetClientWidth(300);
  SetClientHeight(150);
  SetCaption(QStringLiteral("Watch list"));
  SetCaption(vlxTextById(5900));
  ToolBar = new TPanel(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetHeight(27);
  ToolBar->SetBevelOuter(bvNone);
  ToolBar->SetCaption(QString());
  int left = 0;
  // Looping over the addresses of the fields lets one body create all three buttons, at 0, 81 and
  // 162, which leaves a gap of one pixel.
  for (TButton** button : {&AddB, &DeleteB, &EditB}) {
    *button = new TButton(this);
    (*button)->SetParent(ToolBar);
    (*button)->SetBounds(left, 1, 80, 25);
    (*button)->SetOnClick(TNotifyEvent(this, &TvlxWatchForm::ButtonClick));
    left += 81;
  }
  AddB->SetCaption(vlxTextById(5901));
  AddB->SetHint(vlxTextById(5901));
  AddB->SetShowHint(true);
  DeleteB->SetCaption(vlxTextById(5902));
  DeleteB->SetHint(vlxTextById(5902));
  DeleteB->SetShowHint(true);
  EditB->SetCaption(vlxTextById(5903));
  EditB->SetHint(vlxTextById(5903));
  EditB->SetShowHint(true);
  WatchLB = new TCheckListBox(this);
  WatchLB->SetParent(this);
  WatchLB->SetAlign(alClient);
  WatchLB->SetOnClickCheck(TNotifyEvent(this, &TvlxWatchForm::ClickCheck));
  // A double click sends the list box as Sender, which ButtonClick matches to neither Add nor
  // Delete, so it edits the selected watch.
  WatchLB->SetOnDblClick(TNotifyEvent(this, &TvlxWatchForm::ButtonClick));
}

void TvlxWatchForm::KeyDown(quint16& Key, TShiftState Shift)
{
  TForm::KeyDown(Key, Shift);
  if (Key != VK_F1) return;
  vlxGlobalResources().Help(this);
  Key = 0;
}

bool TvlxWatchForm::CloseQuery()
{
  // The designer hides and shows the window; it never closes.
  return false;
}

void TvlxWatchForm::UpdateWatches()
{
  // Clearing the rows loses the selection, so it is noted first and set again only if that row
  // still exists. After deleting row 2 of rows 0 to 2, the count is 2 and nothing is selected
  // again.
  const int index = WatchLB->ItemIndex();
  WatchLB->Items()->BeginUpdate();
  WatchLB->Items()->Clear();
  for (int i = 0; i < FWatches.Count(); ++i) {
    const QString expression = FWatches.Strings(i);
    // A disabled watch keeps its row, but its expression is not evaluated.
    const bool enabled = IsEnabled(FWatches.Objects(i));
    WatchLB->Items()->Add(enabled ? expression + QStringLiteral(": ") +
                                        vlxWatchValueText(FScript, FScriptRunning, expression)
                                  : expression + QStringLiteral(": disabled"));
    WatchLB->SetChecked(i, enabled);
  }
  WatchLB->Items()->EndUpdate();
  if (index < WatchLB->Items()->Count()) WatchLB->SetItemIndex(index);
}

// Expression changes only when the dialog ends with OK; on any other result it keeps its value and
// the method returns false.
bool TvlxWatchForm::EditExpression(QString& Expression)
{
  TvlxEvaluateForm form(Owner());
  form.SetIsWatch(true);
  form.ExpressionE->SetText(Expression);
  if (form.ShowModal() != mrOk) return false;
  Expression = form.ExpressionE->Text();
  return true;
}

void TvlxWatchForm::AddWatch()
{
  QString expression;
  // A new watch starts enabled, and an empty expression is accepted as it is.
  if (EditExpression(expression)) FWatches.AddObject(expression, EnabledObject(true));
  UpdateWatches();
}

void TvlxWatchForm::DeleteWatch()
{
  const int index = WatchLB->ItemIndex();
  // The row number doubles as the index into the store; this also covers -1, when no row is
  // selected.
  if (index < 0 || index >= FWatches.Count()) return;
  FWatches.Delete(index);
  UpdateWatches();
}

void TvlxWatchForm::EditWatch()
{
  const int index = WatchLB->ItemIndex();
  if (index < 0 || index >= FWatches.Count()) return;
  QString expression = FWatches.Strings(index);
  if (EditExpression(expression)) FWatches.SetStrings(index, expression);
  UpdateWatches();
}

void TvlxWatchForm::ButtonClick(TObject* Sender)
{
  if (Sender == AddB)
    AddWatch();
  else if (Sender == DeleteB)
    DeleteWatch();
  else
    EditWatch();
}

void TvlxWatchForm::ClickCheck(TObject*)
{
  const int index = WatchLB->ItemIndex();
  if (index < 0 || index >= FWatches.Count()) return;
  // Flips the stored flag without reading the box's check mark; the rebuild then sets the mark
  // from the flag.
  FWatches.SetObjects(index, EnabledObject(!IsEnabled(FWatches.Objects(index))));
  UpdateWatches();
}

}  // namespace velmora
