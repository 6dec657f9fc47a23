#include "designer/vlxEditorForms.h"

#include "core/vlxContracts.h"
#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

void vlxInitEditorDialog(TForm* Form, int ClientWidth, int ClientHeight, int CaptionId, bool Sizeable)
{
  if (!Sizeable) Form->SetBorderStyle(bsDialog);
  Form->SetPosition(poScreenCenter);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
  Form->SetKeyPreview(true);
  Form->SetCaption(vlxTextById(CaptionId));
}

TButton* vlxPlaceOkCancel(TForm* Form, int Top, int Right, TButton*& CancelB)
{
  auto* ok = vlxPlaceControl<TButton>(Form, Form, Right - 158, Top, 75, 25, 1);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(Form, Form, Right - 79, Top, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  return ok;
}

void vlxEditFieldExpression(TvlxCustomDesigner* Designer, TvlxComboEdit* Field)
{
  if (!Designer) return;
  const QString result = Designer->InsertExpression(Field->Text());
  if (!result.isEmpty()) Field->SetText(result);
}

}  // namespace velmora
