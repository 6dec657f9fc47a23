// The designer window's menu bar driven by real clicks.
#pragma once

#include <QMenu>
#include <QMenuBar>

#include "designer/vlxDesignerForm.h"
#include "support/RealWindow.h"

namespace velmora::test {

// Opens the designer's File menu from its menu bar and clicks the entry.
inline bool ClickFileMenuEntry(TvlxDesignerForm* Form, QString Text)
{
  auto* bar = Form->Widget()->findChild<QMenuBar*>();
  if (!bar || bar->actions().isEmpty()) return false;
  QAction* file = bar->actions().first();
  if (!RealInput::Click(ScreenPoint(bar, bar->actionGeometry(file).center()))) return false;
  QMenu* menu = file->menu();
  if (!menu || !WaitFor([menu] { return menu->isVisible(); })) return false;
  Text.remove(QLatin1Char('&'));
  for (QAction* action : menu->actions())
    if (QString(action->text()).remove(QLatin1Char('&')) == Text && action->isEnabled()) {
      Pump(200);
      return RealInput::Click(ScreenPoint(menu, menu->actionGeometry(action).center()));
    }
  menu->close();
  return false;
}

}  // namespace velmora::test
