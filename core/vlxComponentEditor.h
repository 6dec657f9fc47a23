// The base of component editors: what a double click on an object does in
// the designer and which commands its context menu offers. The designer
// gets an editor from the component editor registry for the first selected
// object, calls Edit or fills a scratch menu with GetMenuItems, and for a
// chosen menu item calls Execute on a fresh editor with the item's tag and
// its new check state. It frees each editor after use.
#pragma once

#include <QString>

#include "platform/base/Object.h"

namespace velmora {

class TMenuItem;
class TPopupMenu;
class TvlxComponent;
class TvlxCustomDesigner;

// The menu a component editor adds its items to.
using TMenu = TPopupMenu;

class TvlxComponentEditor : public TObject {
  VELMORA_CLASS(TvlxComponentEditor, TObject)

 public:
  TvlxComponentEditor() = default;
  TvlxComponentEditor(TvlxComponent* Component, TvlxCustomDesigner* Designer, TMenu* Menu);
  // What the registry's constructor by class sets.
  void Init(TvlxComponent* Component, TvlxCustomDesigner* Designer, TMenu* Menu);

  // True when the template changed.
  virtual bool Edit() { return false; }
  virtual bool HasEditor() { return false; }
  virtual void GetMenuItems() {}
  // The menu item's tag and the check state the click gives it; true when
  // the template changed.
  virtual bool Execute(int Tag, bool Checked)
  {
    (void)Tag, (void)Checked;
    return false;
  }

  // A menu item owned by the menu, appended to its items ("-" with tag -1
  // is a separator); nullptr without a menu.
  TMenuItem* AddMenuItem(const QString& Caption, int Tag, bool Checked);

  TvlxComponent* Component() const { return FComponent; }
  TvlxCustomDesigner* Designer() const { return FDesigner; }
  TMenu* Menu() const { return FMenu; }

 private:
  TvlxComponent* FComponent = nullptr;
  TvlxCustomDesigner* FDesigner = nullptr;
  TMenu* FMenu = nullptr;
};

}  // namespace velmora
