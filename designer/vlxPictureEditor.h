// The picture dialog of the designer: loads, pastes, copies or clears one
// picture. The caller assigns the picture to Image's Picture, shows the
// dialog and, on OK, takes Image's Picture back.
//
// Pictures are read by the platform's picture readers (BMP, JPEG, PNG,
// ICO); metafile types are left out of the file filter, since no
// metafile reader exists here.
#pragma once

#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TImage;
class TPicture;
class TScrollBox;
class TStatusBar;

class TvlxPictureEditorForm : public TForm {
  VELMORA_CLASS(TvlxPictureEditorForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  explicit TvlxPictureEditorForm(TComponent* AOwner);

  // The open dialog's filter.
  static QString PictureFilter();
  // Shows the size (or "Empty") and stretches only a picture larger than the image.
  void UpdateStatus();

  TScrollBox* Box;
  TImage* Image;
  TButton* LoadB;
  TButton* CopyB;
  TButton* PasteB;
  TButton* ClearB;
  TButton* CancelB;
  TButton* OkB;
  TStatusBar* StatusBar;

 protected:
  void DoShow() override;

 private:
  void LoadBClick(TObject* Sender);
  void CopyBClick(TObject* Sender);
  void PasteBClick(TObject* Sender);
  void ClearBClick(TObject* Sender);
};

// Runs the picture dialog modally on Picture, which takes the dialog's
// picture on OK (the designer's picture dialog, edPicture); true then.
bool vlxEditPicture(TComponent* Owner, TPicture* Picture);

// Adds the dialog's error text to the global language table when no table
// has it yet.
void vlxPictureEditorStartup();

}  // namespace velmora
