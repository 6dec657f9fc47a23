#include "designer/vlxLanguageMenu.h"

#include "core/vlxResources.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Registry.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"

namespace velmora {

namespace {

constexpr int LanguageMenuText = 2475;

bool IsTextId(int Tag)
{
  return Tag >= 2000 && Tag < 3000;
}

class TLanguageItem : public TMenuItem {
  VELMORA_CLASS(TLanguageItem, TMenuItem)

 public:
  TLanguageItem(TComponent* AOwner, std::function<void()> Changed)
      : TMenuItem(AOwner), FChanged(std::move(Changed))
  {
  }

  void Click() override
  {
    TMenuItem::Click();
    if (TMenuItem* menu = Parent())
      for (int i = 0; i < menu->Count(); ++i)
        menu->Items(i)->SetChecked(menu->Items(i) == this);
    vlxChooseLanguage(Caption());
    if (FChanged) FChanged();
  }

 private:
  std::function<void()> FChanged;
};

}  // namespace

QString vlxLanguageKey()
{
  return QStringLiteral("\\Software\\Kavrin\\Resources");
}

QString vlxStoredLanguage()
{
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly(vlxLanguageKey())) return QString();
  try {
    return registry.ReadString(QStringLiteral("Language"));
  } catch (const Exception&) {
    return QString();
  }
}

TMenuItem* vlxAddLanguageMenu(TComponent* Owner, TMenuItem* Menu, std::function<void()> Changed)
{
  const TStringList& languages = vlxGlobalResources().Languages();
  if (languages.Count() == 0) return nullptr;
  auto* separator = new TMenuItem(Owner);
  separator->SetCaption(QStringLiteral("-"));
  Menu->Add(separator);
  auto* submenu = new TMenuItem(Owner);
  submenu->SetTag(LanguageMenuText);
  submenu->SetCaption(vlxTextById(LanguageMenuText));
  Menu->Add(submenu);
  const QString stored = vlxStoredLanguage();
  for (int i = 0; i < languages.Count(); ++i) {
    auto* item = new TLanguageItem(Owner, Changed);
    item->SetCaption(languages.Strings(i));
    item->SetChecked(languages.Strings(i).compare(stored, Qt::CaseInsensitive) == 0);
    submenu->Add(item);
  }
  return submenu;
}

void vlxChooseLanguage(const QString& Language)
{
  try {
    vlxGlobalResources().AddXML(vlxLanguageTable(Language));
  } catch (const Exception&) {
    // A table that is missing or unreadable leaves the texts as they were.
  }
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(vlxLanguageKey(), false)) return;
  try {
    registry.WriteString(QStringLiteral("Language"), Language);
  } catch (const Exception&) {
    // A store that cannot be written keeps the former choice.
  }
}

void vlxApplyInterfaceTexts(TComponent* Owner)
{
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent* c = Owner->Components(i);
    if (!IsTextId(c->Tag())) continue;
    if (auto* item = dynamic_cast<TMenuItem*>(c); item && !item->IsLine()) {
      item->SetCaption(vlxTextById(c->Tag()));
    } else if (auto* button = dynamic_cast<TToolButton*>(c)) {
      button->SetHint(vlxTextById(c->Tag()));
      if (button->ShowCaption()) button->SetCaption(button->Hint());
    }
  }
}

}  // namespace velmora
