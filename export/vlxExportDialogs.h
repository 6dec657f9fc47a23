// Helpers the export filters' option dialogs share: placing a named control,
// the string table's texts, the page-list edit's key filter and the mirrored
// layout of a right-to-left interface.
#pragma once

#include <QString>

#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Controls.h"

namespace velmora {

// A new control of class T, named, placed on Parent at the given bounds.
template <class T>
T* vlxMakeControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                  int Height)
{
  auto* control = new T(Owner);
  control->SetName(QString::fromLatin1(Name));
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// A new page of a page control, named.
inline TTabSheet* vlxMakeTabSheet(TComponent* Owner, TPageControl* Control, const char* Name)
{
  auto* sheet = new TTabSheet(Owner);
  sheet->SetName(QString::fromLatin1(Name));
  sheet->SetPageControl(Control);
  return sheet;
}

// The string table's text of a numeric key, or English while no table has it.
inline QString vlxDialogText(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

// A page list takes digits, ",", "-" and backspace; other keys are dropped.
inline void vlxPageListKeyPress(QChar& Key)
{
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == QChar(VK_BACK);
  if (!allowed) Key = QChar();
}

}  // namespace velmora
