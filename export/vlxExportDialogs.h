// Helpers the export filters' option dialogs share: placing a named control,
// the string table's texts, the page range group, the page-list edit's key
// filter and the mirrored layout of a right-to-left interface.
#pragma once

#include <QString>

#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/StdCtrls.h"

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

// The page range group an option dialog opens with: "All" (checked),
// "Current page", "Pages:" with the page-list edit, and the hint under them,
// captioned from the string table. A dialog of its own has it 252 pixels
// wide; a dialog with tabs 316 wide on its first tab.
inline void vlxMakePageRangeGroup(TComponent* Owner, TWinControl* Parent, bool OnTab, TGroupBox*& Group,
                                  TRadioButton*& AllRB, TRadioButton*& CurPageRB,
                                  TRadioButton*& PageNumbersRB, TEdit*& PageNumbersE, TLabel*& DescrL)
{
  const int width = OnTab ? 316 : 252;
  const int choiceWidth = OnTab ? 150 : 228;
  const int hintHeight = OnTab ? 32 : 44;
  Group = vlxMakeControl<TGroupBox>(Owner, Parent, "GroupPageRange", 4, 4, width, 92 + hintHeight);
  AllRB = vlxMakeControl<TRadioButton>(Owner, Group, "AllRB", 12, 20, choiceWidth, 17);
  AllRB->SetChecked(true);
  CurPageRB = vlxMakeControl<TRadioButton>(Owner, Group, "CurPageRB", 12, 40, choiceWidth, 17);
  PageNumbersRB = vlxMakeControl<TRadioButton>(Owner, Group, "PageNumbersRB", 12, 60, 80, 17);
  PageNumbersE = vlxMakeControl<TEdit>(Owner, Group, "PageNumbersE", 96, 58, width - 108, 21);
  DescrL = vlxMakeControl<TLabel>(Owner, Group, "DescrL", 12, 84, width - 24, hintHeight);
  DescrL->SetWordWrap(true);
  Group->SetCaption(vlxDialogText(7, "Page range"));
  AllRB->SetCaption(vlxDialogText(3, "All"));
  CurPageRB->SetCaption(vlxDialogText(4, "Current page"));
  PageNumbersRB->SetCaption(vlxDialogText(5, "Pages:"));
  DescrL->SetCaption(
      vlxDialogText(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
}

// A page list takes digits, ",", "-" and backspace; other keys are dropped.
inline void vlxPageListKeyPress(QChar& Key)
{
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == QChar(VK_BACK);
  if (!allowed) Key = QChar();
}

}  // namespace velmora
