/*
 * Lets the user swap, copy or clear one picture in a modal dialog and see its pixel size. The
 * picture inside the form's Image is the working copy: the button handlers act on it and then call
 * UpdateStatus, which refreshes the size text and the scaling. vlxEditPicture wraps the whole
 * round: it fills Image, runs the form and copies the result back on OK. The startup function
 * supplies the error text that a failed paste shows.
 */
#include "designer/vlxPictureEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "core/vlxResources.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"

namespace velmora {

TvlxPictureEditorForm::TvlxPictureEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  // The form has to see keys ahead of the focused control, or F1 would not reach KeyDown.
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(4000));
  SetClientWidth(336);
  SetClientHeight(307);

  // The one text id serves as both the button's text and its hint. Buttons are 52 wide and start
  // 54 apart (4, 58, 112, 166).
  const auto button = [&](int left, int hintId) {
    auto* b = vlxPlaceControl<TButton>(this, this, left, 4, 52, 25, hintId);
    b->SetHint(vlxTextById(hintId));
    b->SetShowHint(true);
    b->SetShowHint(true);
    return b;
  };
  LoadB = button(4, 4001);
  LoadB->SetOnClick(TNotifyEvent(this, &TvlxPictureEditorForm::LoadBClick));
  CopyB = button(58, 4002);
  CopyB->SetOnClick(TNotifyEvent(this, &TvlxPictureEditorForm::CopyBClick));
  PasteB = button(112, 4003);
  PasteB->SetOnClick(TNotifyEvent(this, &TvlxPictureEditorForm::PasteBClick));
  ClearB = button(166, 4004);
  ClearB->SetOnClick(TNotifyEvent(this, &TvlxPictureEditorForm::ClearBClick));
  CancelB = button(226, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  OkB = button(280, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);

  Box = vlxPlaceControl<TScrollBox>(this, this, 4, 34, 328, 248);
  Image = vlxPlaceControl<TImage>(this, Box, 0, 0, 324, 244);
  Image->SetCenter(true);
  StatusBar = vlxPlaceControl<TStatusBar>(this, this, 0, 286, 336, 21);
  StatusBar->AddPanel()->SetWidth(336);
  vlxMirrorControls({this});
}

void TvlxPictureEditorForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

QString TvlxPictureEditorForm::PictureFilter()
{
  // Description and masks alternate, separated by a bar: first the picture types with their masks,
  // then all files with *.*.
  return vlxGlobalResources().Get(QStringLiteral("ftPictures")) +
         QStringLiteral(" (*.bmp *.jpg *.png *.ico)|*.bmp;*.jpg;*.png;*.ico|") +
         vlxGlobalResources().Get(QStringLiteral("ftAllFiles")) + QStringLiteral("|*.*");
}

void TvlxPictureEditorForm::DoShow()
{
  // The picture is assigned between construction and showing, so its size can first be read here.
  UpdateStatus();
  TForm::DoShow();
}

// A missing graphic and an empty one both count as empty. An 800 x 600 picture exceeds the 324 x
// 244 image and is shrunk in proportion; a 100 x 50 one keeps its own size.
void TvlxPictureEditorForm::UpdateStatus()
{
  TPicture* picture = Image->Picture();
  const bool empty = !picture->Graphic() || picture->Graphic()->Empty();
  StatusBar->Panels(0)->SetText(empty
                                    ? vlxGlobalResources().Get(QStringLiteral("piEmpty"))
                                    : QStringLiteral("%1 x %2").arg(picture->Width()).arg(picture->Height()));
  Image->SetStretch(!empty && (picture->Width() > Image->Width() || picture->Height() > Image->Height()));
  Image->SetProportional(Image->Stretch());
}

void TvlxPictureEditorForm::LoadBClick(TObject*)
{
  TFileDialogParams params;
  params.Filter = PictureFilter();
  TFileDialogResult result;
  // Cancelling leaves the picture and the status as they were.
  if (!GetUIServices().FileDialog(params, result) || result.Files.isEmpty()) return;
  try {
    Image->Picture()->LoadFromFile(result.Files.first());
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
  }
  UpdateStatus();
}

void TvlxPictureEditorForm::CopyBClick(TObject*)
{
  TGraphic* graphic = Image->Picture()->Graphic();
  // With nothing to copy, the clipboard keeps its content.
  if (graphic && !graphic->Empty()) QGuiApplication::clipboard()->setImage(graphic->ToImage());
  UpdateStatus();
}

void TvlxPictureEditorForm::PasteBClick(TObject*)
{
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // No clipboard data, no image in it and an unreadable image all end as a null QImage, so one
  // test covers them.
  const QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
  if (image.isNull()) {
    MessageDlg(vlxGlobalResources().Get(QStringLiteral("erInvalidImg")), mtError, MsgDlgButtons({mbOK}));
  } else {
    TBitmap bitmap;
    bitmap.SetImage(image);
    Image->Picture()->Assign(&bitmap);
  }
  UpdateStatus();
}

void TvlxPictureEditorForm::ClearBClick(TObject*)
{
  Image->Picture()->Clear();
  UpdateStatus();
}

// Picture is written only after OK; Cancel leaves it untouched. Clearing and then pressing OK
// hands back an empty picture.
bool vlxEditPicture(TComponent* Owner, TPicture* Picture)
{
  TvlxPictureEditorForm form(Owner);
  form.Image->Picture()->Assign(Picture);
  if (form.ShowModal() != mrOk) return false;
  Picture->Assign(form.Image->Picture());
  return true;
}

void vlxPictureEditorStartup()
{
  const QString key = QStringLiteral("erInvalidImg");
  // Get answers an unknown key with the key itself, which is how a missing text is recognised. A
  // translation that is already loaded therefore stays.
  if (vlxGlobalResources().Get(key) == key)
    vlxGlobalResources().Add(key, QStringLiteral("Invalid image format"));
}

}  // namespace velmora
