// Dialog forms built in code: a control placed on a parent at a position,
// owned by the form, with its caption from the string table.
#pragma once

#include "core/vlxResources.h"
#include "platform/widgets/Forms.h"

namespace velmora {

// A TextId of 0 leaves the caption empty.
template <class T>
T* vlxPlaceControl(TForm* Form, TWinControl* Parent, int Left, int Top, int Width, int Height, int TextId = 0)
{
  auto* control = new T(Form);
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  if (TextId) control->SetCaption(vlxTextById(TextId));
  return control;
}

}  // namespace velmora
