/*
 * Holds a tree of menu items, shows it as a Qt pop-up menu and converts shortcuts to and from
 * text. Popup runs OnPopup, then FillMenu walks the tree to build a temporary QMenu whose actions
 * call Click on their items. A parent frees its sub-items, and FParent and FItems are changed
 * together so that an item sits in at most one list.
 */
#include "platform/widgets/Menus.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/widgets/Controls.h"

namespace velmora {

namespace {

// The names of the keys that are no letter or digit.
QString KeyName(int Key)
{
  // Virtual key codes of digits and capital letters equal their character codes, so the code
  // itself is the name.
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return QString(QChar(Key));
  if (Key >= VK_F1 && Key <= VK_F1 + 23) return QStringLiteral("F%1").arg(Key - VK_F1 + 1);
  switch (Key) {
    case VK_BACK:
      return QStringLiteral("BkSp");
    case VK_TAB:
      return QStringLiteral("Tab");
    case VK_RETURN:
      return QStringLiteral("Enter");
    case VK_ESCAPE:
      return QStringLiteral("Esc");
    case VK_SPACE:
      return QStringLiteral("Space");
    case VK_PRIOR:
      return QStringLiteral("PgUp");
    case VK_NEXT:
      return QStringLiteral("PgDn");
    case VK_END:
      return QStringLiteral("End");
    case VK_HOME:
      return QStringLiteral("Home");
    case VK_LEFT:
      return QStringLiteral("Left");
    case VK_UP:
      return QStringLiteral("Up");
    case VK_RIGHT:
      return QStringLiteral("Right");
    case VK_DOWN:
      return QStringLiteral("Down");
    case VK_INSERT:
      return QStringLiteral("Ins");
    case VK_DELETE:
      return QStringLiteral("Del");
    default:
      return QString();
  }
}

}  // namespace

QString ShortCutToText(TShortCut ShortCut)
{
  const QString name = KeyName(ShortCut & 0xFF);
  if (name.isEmpty()) return QString();
  QString result;
  // The order of the prefixes is fixed, so scCtrl | scShift | 'A' reads "Shift+Ctrl+A".
  if (ShortCut & scShift) result += QStringLiteral("Shift+");
  if (ShortCut & scCtrl) result += QStringLiteral("Ctrl+");
  if (ShortCut & scAlt) result += QStringLiteral("Alt+");
  return result + name;
}

TShortCut TextToShortCut(const QString& Text)
{
  QString rest = Text.trimmed();
  TShortCut modifiers = 0;
  // Passes repeat until one finds no prefix, which allows modifiers in any order: "Alt+Ctrl+X"
  // loses "Alt+" in the first pass and "Ctrl+" in the second. The size check leaves a bare "Ctrl+"
  // whole, and as it names no key the result is 0.
  for (bool found = true; found;) {
    found = false;
    for (auto [prefix, bit] :
         {std::pair{"Shift+", scShift}, std::pair{"Ctrl+", scCtrl}, std::pair{"Alt+", scAlt}}) {
      const QString p = QString::fromLatin1(prefix);
      if (rest.startsWith(p, Qt::CaseInsensitive) && rest.size() > p.size()) {
        modifiers |= bit;
        rest = rest.mid(p.size());
        found = true;
      }
    }
  }
  // Searching through KeyName keeps both directions in step: a key named there can be parsed here
  // too.
  for (int key = 1; key < 256; ++key)
    if (const QString name = KeyName(key); !name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0)
      return modifiers | key;
  return 0;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
  Clear();
  if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item)
{
  Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
  if (!Item) return;
  // Leaving the old parent comes before the clamp because that parent may be this item. Moving the
  // first of three items to index 3 leaves two, so the index becomes 2.
  if (Item->FParent) Item->FParent->Remove(Item);
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* Item)
{
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

void TMenuItem::Clear()
{
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    // The item is unlinked before it is freed; otherwise its destructor would call Remove on this
    // list.
    FItems.pop_back();
    item->FParent = nullptr;
    item->Free();
  }
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMenuItem::Click()
{
  if (FEnabled && FOnClick) FOnClick(this);
}

void TMenuItem::FillMenu(QMenu* Menu)
{
  for (TMenuItem* item : FItems) {
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      Menu->addSeparator();
      continue;
    }
    QString caption = item->Caption();
    // Drops the single "&" accelerator marks but keeps "&&", Qt's escape for a shown ampersand, by
    // parking it as \x01: "&Save && Exit" becomes "Save && Exit".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.replace(QLatin1Char('&'), QString());
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
    // An item with sub-items becomes a submenu, and its own OnClick is not connected.
    if (item->Count() > 0) {
      QMenu* sub = Menu->addMenu(caption);
      sub->setEnabled(item->Enabled());
      item->FillMenu(sub);
      continue;
    }
    QAction* action = Menu->addAction(caption);
    if (!item->Image().isNull()) action->setIcon(QIcon(QPixmap::fromImage(item->Image())));
    action->setEnabled(item->Enabled());
    // Checkable must be set first, as Qt ignores setChecked on an action that is not checkable.
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    QObject::connect(action, &QAction::triggered, action, [item] {
      // Exceptions must not pass through Qt's signal delivery, so they are reported here.
      try {
        item->Click();
      } catch (...) {
        HandleEventException(item);
      }
    });
  }
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int X, int Y)
{
  // OnPopup runs before the menu is built, so changes it makes to the items show up in this very
  // pop-up.
  if (FOnPopup) FOnPopup(this);
  QMenu menu;
  FItems->FillMenu(&menu);
  if (menu.isEmpty()) return;
  // exec blocks until the menu closes, so the local QMenu outlives the choice.
  menu.exec(QPoint(X, Y));
}

}  // namespace velmora
