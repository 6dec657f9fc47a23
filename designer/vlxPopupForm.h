// The border-less window in which the designer shows its drop-down lists
// and pickers. Users create it, put a control into it, place it under the
// control that opened it and show it (not modally). A click elsewhere
// closes it, and a popup form that was not shown modally frees itself when
// it closes: its opener must not touch it afterwards.
#pragma once

#include "platform/widgets/Forms.h"

namespace velmora {

class TvlxPopupForm : public TForm {
  VELMORA_CLASS(TvlxPopupForm, TForm)

 public:
  explicit TvlxPopupForm(TComponent* AOwner);

 protected:
  void Deactivate() override;
  void DoClose(TCloseAction& Action) override;
};

// The tick count (milliseconds since an arbitrary start) at which a popup
// form last closed (the user went elsewhere or chose); 0 before the first. A
// drop-down button compares it with the time of its own click to tell the
// click that closed its list from one that should open it.
qint64 vlxPopupFormClosedAt();
// The designer's clock: milliseconds since an arbitrary start (never 0).
qint64 vlxTickCount();

}  // namespace velmora
