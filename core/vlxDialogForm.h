// The window of a report's dialog page: holds the page's controls at run time
// and in the designer. It refuses to close on its own (the dialog page
// installs its own close-query handler when it runs the page), keeps Tab
// and the arrow keys for itself instead of moving the focus, and tells its
// owner when the user has finished moving or resizing it.
#pragma once

#include "platform/widgets/Forms.h"

namespace velmora {

class TvlxDialogForm : public TForm {
  VELMORA_CLASS(TvlxDialogForm, TForm)

 public:
  // The Tag a dialog page carries while it creates its form in thread-safe mode.
  static constexpr int ThreadSafeTag = 318;

  // ThreadSafe when AOwner is given and its Tag is 318. The form itself has
  // no owner: the dialog page frees it.
  explicit TvlxDialogForm(TComponent* AOwner);

  // Applies the stored layout unless the form is thread-safe; in thread-safe
  // mode the form keeps the platform's defaults (the page sets everything).
  void ReadState();
  // The stored layout's close-query handler: never lets the form close.
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Arrow keys and Tab reach the form.
  int DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB; }

  TNotifyEvent OnModify() const { return FOnModify; }
  void SetOnModify(const TNotifyEvent& Value) { FOnModify = Value; }
  bool ThreadSafe() const { return FThreadSafe; }

 protected:
  void ExitSizeMove() override;

 private:
  TNotifyEvent FOnModify;
  bool FThreadSafe;
};

}  // namespace velmora
