/*
 * Ties a component editor to the object, designer and menu it works on, and gives its menu code
 * one call for adding items.
 */
#include "core/vlxComponentEditor.h"

#include "platform/widgets/Menus.h"

namespace velmora {

TvlxComponentEditor::TvlxComponentEditor(TvlxComponent* Component, TvlxCustomDesigner* Designer, TMenu* Menu)
{
  Init(Component, Designer, Menu);
}

void TvlxComponentEditor::Init(TvlxComponent* Component, TvlxCustomDesigner* Designer, TMenu* Menu)
{
  FComponent = Component;
  FDesigner = Designer;
  FMenu = Menu;
}

TMenuItem* TvlxComponentEditor::AddMenuItem(const QString& Caption, int Tag, bool Checked)
{
  // A default-constructed editor has no menu, so callers check the result before using it.
  if (!FMenu) return nullptr;
  auto* item = new TMenuItem(FMenu);
  item->SetCaption(Caption);
  item->SetTag(Tag);
  item->SetChecked(Checked);
  FMenu->Items()->Add(item);
  return item;
}

}  // namespace velmora
