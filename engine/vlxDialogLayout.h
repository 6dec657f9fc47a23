// Dialog forms built in code: a control placed on a parent at a position,
// owned by the form, with its caption from the string table; the layout
// mirrored for a right-to-left interface.
#pragma once

#include <QGuiApplication>
#include <initializer_list>

#include "core/vlxResources.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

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

// A group box placed directly on the form.
inline TGroupBox* vlxPlaceGroup(TForm* Form, int Left, int Top, int Width, int Height, int TextId)
{
  return vlxPlaceControl<TGroupBox>(Form, Form, Left, Top, Width, Height, TextId);
}

// The children of each parent mirrored within its client width (Width
// overrides it when positive). Mirroring twice puts them back.
inline void vlxFlipControls(std::initializer_list<TWinControl*> Parents, int Width = 0)
{
  for (TWinControl* parent : Parents) {
    const int width = Width > 0 ? Width : parent->ClientWidth();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      c->SetLeft(width - c->Left() - c->Width());
    }
  }
}

// For a right-to-left interface: the children of each parent mirrored.
inline void vlxMirrorControls(std::initializer_list<TWinControl*> Parents, int Width = 0)
{
  if (QGuiApplication::isRightToLeft()) vlxFlipControls(Parents, Width);
}

}  // namespace velmora
