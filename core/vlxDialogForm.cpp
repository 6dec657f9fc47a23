/*
 * Builds a small form whose fixed layout ReadState applies during construction, and passes the end
 * of a move or resize on to FOnModify. FThreadSafe is settled in the initializer list, before
 * ReadState tests it.
 */
#include "core/vlxDialogForm.h"

namespace velmora {

TvlxDialogForm::TvlxDialogForm(TComponent* AOwner)
    : TForm(nullptr), FThreadSafe(AOwner != nullptr && AOwner->Tag() == ThreadSafeTag)
{
  ReadState();
}

void TvlxDialogForm::ReadState()
{
  if (FThreadSafe) return;
  // The setters run between the two csLoading calls; a return added in between would leave the
  // form loading.
  SetComponentState(csLoading, true);
  SetLeft(200);
  SetTop(108);
  SetClientWidth(115);
  SetClientHeight(59);
  SetCaption(QStringLiteral(" "));
  SetAutoScroll(false);
  SetColor(clBtnFace);
  TFont* font = Font();
  font->SetName(QStringLiteral("Tahoma"));
  font->SetHeight(-11);
  font->SetCharset(DEFAULT_CHARSET);
  font->SetColor(clWindowText);
  font->SetStyle(TFontStyles());
  SetKeyPreview(true);
  SetPixelsPerInch(96);
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxDialogForm::FormCloseQuery));
  SetComponentState(csLoading, false);
}

void TvlxDialogForm::FormCloseQuery(TObject*, bool& CanClose)
{
  CanClose = false;
}

void TvlxDialogForm::ExitSizeMove()
{
  TForm::ExitSizeMove();
  if (FOnModify) FOnModify(this);
}

}  // namespace velmora
