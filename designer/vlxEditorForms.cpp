/*
 * Helpers for building and running editor dialogs: window setup, the button pair, the stored
 * layout, wizard pictures, F1 and expression fields. They keep no state of their own, and the
 * layout pair opens the report's settings anew on each call.
 */
#include "designer/vlxEditorForms.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/IniFiles.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxDock.h"

namespace velmora {

void vlxInitEditorDialog(TForm* Form, int ClientWidth, int ClientHeight, int CaptionId, bool Sizeable)
{
  if (!Sizeable) Form->SetBorderStyle(bsDialog);
  Form->SetPosition(poScreenCenter);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
  // Key preview lets the form see keys before the focused control does, which a form-wide F1
  // needs.
  Form->SetKeyPreview(true);
  Form->SetCaption(vlxTextById(CaptionId));
}

TButton* vlxPlaceOkCancel(TForm* Form, int Top, int Right, TButton*& CancelB)
{
  // With Right at 400, OK spans 242 to 317 and Cancel 321 to 396.
  auto* ok = vlxPlaceControl<TButton>(Form, Form, Right - 158, Top, 75, 25, 1);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(Form, Form, Right - 79, Top, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  return ok;
}

void vlxRestoreEditorLayout(TvlxReport* Report, TForm* Form)
{
  if (!Report) return;
  // The caller owns the store that GetIniFile returns, so it is released here on leaving.
  const std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
  ini->WriteBool(QStringLiteral("Form4.") + Form->ClassName(), QStringLiteral("Visible"), true);
  vlxRestoreFormBounds(ini.get(), Form);
}

void vlxSaveEditorLayout(TvlxReport* Report, TForm* Form)
{
  if (!Report) return;
  const std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
  vlxSaveFormLayout(ini.get(), Form);
  ini->UpdateFile();
}

void vlxShowWizardImage(TListBox* List, int Row, int ImageIndex)
{
  const TvlxImageList& images = vlxGlobalResources().WizardImages();
  QListWidget* widget = List->ListWidget();
  widget->setIconSize(QSize(images.Width(), images.Height()));
  QListWidgetItem* item = widget->item(Row);
  // A row outside the list has no item; the icon size is set all the same.
  if (!item) return;
  item->setIcon(ImageIndex >= 0 && ImageIndex < images.Count()
                    ? QIcon(QPixmap::fromImage(images.Image(ImageIndex)))
                    : QIcon());
}

void vlxHelpOnF1(TForm* Form, quint16 Key)
{
  if (Key == VK_F1) vlxGlobalResources().Help(Form);
}

void vlxEditFieldExpression(TvlxCustomDesigner* Designer, TvlxComboEdit* Field)
{
  if (!Designer) return;
  const QString result = Designer->InsertExpression(Field->Text());
  // An empty result keeps the field's old text.
  if (!result.isEmpty()) Field->SetText(result);
}

}  // namespace velmora
