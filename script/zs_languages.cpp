/*
 * Keeps two process-wide tables: the script languages with their grammars, and the texts of the
 * compiler's messages. The free functions pass language requests to a single registry, which
 * stores each grammar as text and compiles it when first asked for, or takes it ready compiled
 * from zsRegisterStandardLanguages. Callers share compiled grammars through shared pointers to
 * const objects. Each table has its own lock, held for the length of one access. A language must
 * be registered before its grammar is requested, otherwise the lookup throws.
 */
#include "script/zs_languages.h"

#include <QFile>
#include <mutex>

#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"
#include "script/zs_grammar.h"

namespace velmora {

namespace {

struct TzsLanguageEntry {
  QString Name;
  QString Grammar;
  std::shared_ptr<const TzsGrammar> Compiled;  // made on first use
};

// The process-wide language registry.
class TzsLanguageRegistry {
 public:
  // A name already present, compared without regard to case, is replaced in its place, so the
  // order of the list stays. Storing the new compiled pointer, null by default, drops the grammar
  // built from the old text; whoever still holds the old one keeps it alive.
  void Register(const QString& name, const QString& grammarText,
                std::shared_ptr<const TzsGrammar> compiled = nullptr)
  {
    std::lock_guard lock(FLock);
    for (TzsLanguageEntry& entry : FEntries) {
      if (entry.Name.compare(name, Qt::CaseInsensitive) == 0) {
        entry.Grammar = grammarText;
        entry.Compiled = std::move(compiled);
        return;
      }
    }
    FEntries.push_back(TzsLanguageEntry{name, grammarText, std::move(compiled)});
  }

  QString Grammar(const QString& name)
  {
    std::lock_guard lock(FLock);
    return Find(name).Grammar;
  }

  std::shared_ptr<const TzsGrammar> Compiled(const QString& name)
  {
    std::lock_guard lock(FLock);
    TzsLanguageEntry& entry = Find(name);
    // Compiling under the lock means two threads cannot build the same grammar twice. If the
    // constructor throws, the pointer stays null and the next request tries again.
    if (!entry.Compiled) entry.Compiled = std::make_shared<const TzsGrammar>(entry.Grammar);
    return entry.Compiled;
  }

  std::vector<QString> Names()
  {
    std::lock_guard lock(FLock);
    std::vector<QString> names;
    // Names beginning with '@' are left out of the list but can still be requested through Find.
    for (const TzsLanguageEntry& entry : FEntries)
      if (!entry.Name.startsWith(QLatin1Char('@'))) names.push_back(entry.Name);
    return names;
  }

 private:
  // Call only with FLock held, and do not keep the reference after releasing it: Register can grow
  // the vector and move its entries.
  TzsLanguageEntry& Find(const QString& name)
  {
    for (TzsLanguageEntry& entry : FEntries)
      if (entry.Name.compare(name, Qt::CaseInsensitive) == 0) return entry;
    throw Exception(zsMessage(TzsMessage::SLangNotFound).arg(name));
  }

  std::mutex FLock;
  std::vector<TzsLanguageEntry> FEntries;
};

TzsLanguageRegistry& Registry()
{
  // Created at the first call, so code that registers a language during static initialisation
  // already finds it built.
  static TzsLanguageRegistry registry;
  return registry;
}

struct TzsMessageEntry {
  const char* Key;
  QString Text;
};

// Indexed by TzsMessage. "%s" in a text stands for its argument, which
// zsMessage hands out as "%1" for QString::arg.
std::vector<TzsMessageEntry>& Messages()
{
  static std::vector<TzsMessageEntry> messages = {
      {"SLangNotFound", QStringLiteral("Language '%s' not found")},
      {"SInvalidLanguage", QStringLiteral("Invalid language definition")},
      {"SIdRedeclared", QStringLiteral("Identifier redeclared: ")},
      {"SUnknownType", QStringLiteral("Unknown type: ")},
      {"SIncompatibleTypes", QStringLiteral("Incompatible types")},
      {"SIdUndeclared", QStringLiteral("Undeclared identifier: ")},
      {"SClassRequired", QStringLiteral("Class type required")},
      {"SIndexRequired", QStringLiteral("Index required")},
      {"SStringError", QStringLiteral("Strings doesn't have properties or methods")},
      {"SClassError", QStringLiteral("Class %s does not have a default property")},
      {"SArrayRequired", QStringLiteral("Array type required")},
      {"SVarRequired", QStringLiteral("Variable required")},
      {"SNotEnoughParams", QStringLiteral("Not enough actual parameters")},
      {"STooManyParams", QStringLiteral("Too many actual parameters")},
      {"SLeftCantAssigned", QStringLiteral("Left side cannot be assigned to")},
      {"SForError", QStringLiteral("For loop variable must be numeric variable")},
      {"SEventError", QStringLiteral("Event handler must be a procedure")},
  };
  return messages;
}

// Separate from the registry's lock because Find fetches its error text through zsMessage while
// that one is held; sharing a single non-recursive mutex would block there.
std::mutex& MessagesLock()
{
  static std::mutex lock;
  return lock;
}

}  // namespace

void zsRegisterLanguage(const QString& name, const QString& grammarText)
{
  Registry().Register(name, grammarText);
}

QString zsLanguageGrammar(const QString& name)
{
  return Registry().Grammar(name);
}

std::vector<QString> zsListLanguages()
{
  return Registry().Names();
}

void zsListLanguages(TStrings& list)
{
  list.Clear();
  // Names returns its own copy, so the list is filled after the registry lock has been released.
  for (const QString& name : Registry().Names())
    list.Add(name);
}

std::shared_ptr<const TzsGrammar> zsLanguageCompiledGrammar(const QString& name)
{
  return Registry().Compiled(name);
}

void zsRegisterStandardLanguages()
{
  static const char* const files[] = {"JScript.xml", "BasicScript.xml", "CppScript.xml", "PascalScript.xml"};
  for (const char* file : files) {
    QFile resource(QStringLiteral(":/grammars/") + QLatin1String(file));
    // A resource that cannot be opened ends the loop with an exception; languages registered
    // before it remain.
    if (!resource.open(QIODevice::ReadOnly))
      throw EFOpenError(QStringLiteral("Cannot open grammar resource \"%1\"").arg(resource.fileName()));
    const QString text = QString::fromUtf8(resource.readAll());
    // Compiled at once because the language name comes from the grammar and not from the file
    // name. The same object goes to the registry, which then need not compile it again.
    auto grammar = std::make_shared<const TzsGrammar>(text);
    Registry().Register(grammar->LanguageName(), text, grammar);
  }
}

QString zsMessage(TzsMessage message)
{
  std::lock_guard lock(MessagesLock());
  QString text = Messages()[size_t(message)].Text;
  // Works on a copy, so the stored text keeps its "%s": "Language '%s' not found" is handed out as
  // "Language '%1' not found".
  text.replace(QLatin1String("%s"), QLatin1String("%1"));
  return text;
}

// Replaces the text of one message, finding its key without regard to case. An unknown key changes
// nothing and returns false.
bool zsSetMessage(const QString& key, const QString& text)
{
  std::lock_guard lock(MessagesLock());
  for (TzsMessageEntry& entry : Messages()) {
    if (key.compare(QLatin1String(entry.Key), Qt::CaseInsensitive) == 0) {
      entry.Text = text;
      return true;
    }
  }
  return false;
}

}  // namespace velmora
