// The interface language of the designer: the View menu's submenu of the
// languages the string table offers (its built-in tables and the language
// files beside the library), the one stored for the user checked; choosing
// one loads that table for the whole process, stores its name and has the
// window take its texts again. The captions and hints of the window's
// commands are their text ids, so they are read anew from the table.
#pragma once

#include <QString>
#include <functional>

namespace velmora {

class TComponent;
class TMenuItem;

// The key of the user's language and its value.
QString vlxLanguageKey();
// The stored language ("" when the key or the value is missing; the key is
// not created).
QString vlxStoredLanguage();

// Appends a separator and the submenu (text 2475) to Menu, with one radio
// entry per language in the table's order, the stored one checked; none
// when the table offers no language. Owner owns the new items. Changed
// runs after a language was chosen.
TMenuItem* vlxAddLanguageMenu(TComponent* Owner, TMenuItem* Menu, std::function<void()> Changed);

// Loads the language's table into the process-wide string table (a missing
// or unreadable table changes no text) and stores its name when the key
// exists.
void vlxChooseLanguage(const QString& Language);

// The caption of the designer command with text id TextId: its text, and
// after a tab the key that runs it, when it has one (a menu shows the key at
// its right edge; the window's key handling runs it).
QString vlxCommandCaption(int TextId);

// The captions of Owner's menu items and the hints (and shown captions) of
// its tool buttons whose tag is a text id of the designer (2000 to 2999)
// take that text again.
void vlxApplyInterfaceTexts(TComponent* Owner);

}  // namespace velmora
