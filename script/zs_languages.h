// The process-wide registry of script dialects (name -> grammar text) and the
// engine's message texts. Dialect names compare without regard to case.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TStrings;
class TzsGrammar;

// Adds a dialect, or replaces the grammar of the one with the same name (its
// place in the list stays).
void zsRegisterLanguage(const QString& name, const QString& grammarText);
// The grammar text of a dialect; raises Exception with SLangNotFound when the
// name is not registered.
QString zsLanguageGrammar(const QString& name);
// The registered names in registration order, without those that begin
// with "@" (registered but hidden from choosers).
std::vector<QString> zsListLanguages();
// The same into a string list, which is cleared first.
void zsListLanguages(TStrings& list);
// The parsed grammar of a dialect, shared and kept until the dialect is
// registered again; raises like zsLanguageGrammar.
std::shared_ptr<const TzsGrammar> zsLanguageCompiledGrammar(const QString& name);

// Registers the four built-in dialects from the embedded grammar files in
// their fixed order: "JScript", "BasicScript", "C++Script", "PascalScript".
void zsRegisterStandardLanguages();

// The message texts the grammar machinery and the program builder use. Each
// has a key of the language tables, through which it can be replaced.
enum class TzsMessage {
  SLangNotFound,
  SInvalidLanguage,
  SIdRedeclared,
  SUnknownType,
  SIncompatibleTypes,
  SIdUndeclared,
  SClassRequired,
  SIndexRequired,
  SStringError,
  SClassError,
  SArrayRequired,
  SVarRequired,
  SNotEnoughParams,
  STooManyParams,
  SLeftCantAssigned,
  SForError,
  SEventError,
};

QString zsMessage(TzsMessage message);
// Replaces the text of the message with that key ("SLangNotFound" ...);
// false when no message has that key.
bool zsSetMessage(const QString& key, const QString& text);

}  // namespace velmora
