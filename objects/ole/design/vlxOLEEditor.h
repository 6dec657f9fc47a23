// The designer's editor of OLE objects, least form: the dialog shows the
// object's placeholder, Insert takes a file's bytes as the embedded object
// (nothing is ever run for it), Close keeps the edit and the window's close
// box discards it. The component editor opens the dialog on a copy of the
// view's object and adds the Stretched command.
#pragma once

#include "designer/vlxDesignerCompEditors.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TOleContainer;
class TvlxOLEView;

class TvlxOleEditorForm : public TForm {
  VELMORA_CLASS(TvlxOleEditorForm, TForm)

 public:
  explicit TvlxOleEditorForm(TComponent* AOwner);
  ~TvlxOleEditorForm() override;

  // The object being edited (owned by the dialog).
  TOleContainer* OleContainer() const { return FOleContainer; }

  // A file chosen in the open dialog becomes the object.
  void InsertBClick(TObject* Sender);
  // Closes the dialog with OK.
  void CloseBClick(TObject* Sender);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TPaintBox* ObjectPB;
  TButton *InsertB, *EditB, *CloseB;

 private:
  void ObjectPBPaint(TObject* Sender);
  TOleContainer* FOleContainer;
};

// Copies the object of one container into another through its stream form;
// a source without an object leaves the target without one.
void vlxCopyOleObject(const TOleContainer* Source, TOleContainer* Target);

class TvlxOLEEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxOLEEditor, TvlxViewEditor)

 public:
  // The dialog on a copy of the object; Close copies it back.
  bool Edit() override;
  bool HasEditor() override { return true; }
  // "olStretched" (tag 1), then the view items.
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

// Registers the component editor for OLE objects (once per registry).
void vlxOLEEditorStartup();

}  // namespace velmora
