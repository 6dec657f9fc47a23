/*
 * Ties the process-wide string table to the designer's menus and tool buttons. vlxAddLanguageMenu
 * builds the language entries; a click on one moves the check mark, has vlxChooseLanguage load the
 * table and store the name, and then runs the caller's Changed function. Components carry their
 * text id as tag, so vlxApplyInterfaceTexts can walk an owner's components and read each text
 * anew. That walk has to come after the table was loaded, or it sets the old texts again.
 */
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

// The keys of the designer's commands that have one, by text id.
TShortCut CommandKey(int TextId)
{
  // The function keys have consecutive codes, so VK_F1 + 2 is F3 and VK_F1 + 10 is F11.
  const std::pair<int, TShortCut> keys[] = {{2422, scCtrl + 'O'}, {2423, scCtrl + 'S'}, {2427, scCtrl + 'P'},
                                            {2428, scAlt + 'X'},  {2405, scCtrl + 'Z'}, {2406, scCtrl + 'Y'},
                                            {2407, scCtrl + 'X'}, {2408, scCtrl + 'C'}, {2409, scCtrl + 'V'},
                                            {2414, scCtrl + 'A'}, {2380, scCtrl + 'F'}, {2382, scCtrl + 'R'},
                                            {2381, VK_F1 + 2},    {2394, VK_F1 + 10},   {2402, VK_F1}};
  for (const auto& [id, key] : keys)
    if (id == TextId) return key;
  // Zero stands for no key; vlxCommandCaption then adds neither tab nor key name.
  return 0;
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
    // The check mark is moved by hand: every sibling is set, so exactly the clicked entry stays
    // checked.
    if (TMenuItem* menu = Parent())
      for (int i = 0; i < menu->Count(); ++i)
        menu->Items(i)->SetChecked(menu->Items(i) == this);
    // The caption doubles as the name of the table, so it must stay as Languages() gave it.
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
  // The tag lets vlxApplyInterfaceTexts retitle the submenu; the language entries get no text id,
  // so their names stay untranslated.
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
  // False keeps OpenKey from creating the key; without the key the choice lasts only for this
  // process.
  if (!registry.OpenKey(vlxLanguageKey(), false)) return;
  try {
    registry.WriteString(QStringLiteral("Language"), Language);
  } catch (const Exception&) {
    // A store that cannot be written keeps the former choice.
  }
}

QString vlxCommandCaption(int TextId)
{
  const TShortCut key = CommandKey(TextId);
  const QString text = vlxTextById(TextId);
  // Id 2423, for example, gives its text, a tab and the name of Ctrl+S.
  return key ? text + QLatin1Char('\t') + ShortCutToText(key) : text;
}

void vlxApplyInterfaceTexts(TComponent* Owner)
{
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent* c = Owner->Components(i);
    if (!IsTextId(c->Tag())) continue;
    if (auto* item = dynamic_cast<TMenuItem*>(c); item && !item->IsLine()) {
      item->SetCaption(vlxCommandCaption(c->Tag()));
    } else if (auto* button = dynamic_cast<TToolButton*>(c)) {
      button->SetHint(vlxTextById(c->Tag()));
      if (button->ShowCaption()) button->SetCaption(button->Hint());
    }
  }
}

}  // namespace velmora
