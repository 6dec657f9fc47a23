// The multi-line edit of memo texts that may hold characters outside any
// narrow code page. The platform memo already edits UTF-16 text through
// Qt's plain-text edit, so every character (U+4E2D, U+1F600) survives
// typing and Text and SelText are wide: the memo needs no repair of its
// window's messages. Text joins the lines with CR LF, and setting the text
// it already holds changes nothing and fires no OnChange.
#pragma once

#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TUnicodeMemo : public TMemo {
  VELMORA_CLASS(TUnicodeMemo, TMemo)

 public:
  explicit TUnicodeMemo(TComponent* AOwner) : TMemo(AOwner) {}
};

}  // namespace velmora
