/*
 * Checks the registry of script languages and the grammars behind it. RegisterDialects fills a
 * registry reached through free functions, so entries outlive the test that made them, and tests
 * that look up a dialect call it first. A name leads to the grammar text, and from there to a
 * compiled TzsGrammar whose rules can be walked as nodes. The message table is shared in the same
 * way and is changed and set again within one test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <set>

#include "ScriptTestSupport.h"
#include "platform/base/StringList.h"
#include "script/zs_grammar.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

std::vector<QString> Names(std::initializer_list<const char*> names)
{
  std::vector<QString> result;
  for (const char* name : names)
    result.push_back(QString::fromLatin1(name));
  return result;
}

TEST(Languages, FourDialectsInRegistrationOrder)
{
  RegisterDialects();
  const std::vector<QString> listed = zsListLanguages();
  // Only the first four names are fixed; further languages may follow them.
  ASSERT_GE(listed.size(), 4u);
  EXPECT_EQ(std::vector<QString>(listed.begin(), listed.begin() + 4),
            Names({"JScript", "BasicScript", "C++Script", "PascalScript"}));
  TStringList list;
  // The old entry shows that the call replaces the list's content: appending to it would make
  // Count one larger than listed.size().
  list.Add(QStringLiteral("stale"));
  zsListLanguages(list);
  ASSERT_EQ(list.Count(), int(listed.size()));
  EXPECT_EQ(list.Strings(3), QStringLiteral("PascalScript"));
}

TEST(Languages, NamesFoundInAnyCase)
{
  RegisterDialects();
  EXPECT_EQ(zsLanguageGrammar(QStringLiteral("pascalscript")),
            zsLanguageGrammar(QStringLiteral("PascalScript")));
  EXPECT_TRUE(zsLanguageGrammar(QStringLiteral("C++SCRIPT")).contains(QStringLiteral("C++Script")));
  EXPECT_EQ(zsLanguageCompiledGrammar(QStringLiteral("jscript"))->LanguageName(), QStringLiteral("JScript"));
}

TEST(Languages, UnknownNameRaisesLangNotFound)
{
  RegisterDialects();
  try {
    zsLanguageGrammar(QStringLiteral("Cobol"));
    // Reached only when the lookup returns normally; without it a missing exception would let the
    // test pass.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Language 'Cobol' not found"));
  }
  TzsCompileState state;
  TzsILParser parser(&state);
  EXPECT_THROW(parser.SelectLanguage(QStringLiteral("Cobol")), Exception);
}

TEST(Languages, ReRegisteringReplacesInPlaceAndHiddenNamesStayUnlisted)
{
  RegisterDialects();
  const QString grammar = zsLanguageGrammar(QStringLiteral("PascalScript"));
  const std::vector<QString> before = zsListLanguages();
  // The name differs only in case, so it must hit the existing entry. The comparison below covers
  // order and spelling: no fifth dialect, and still PascalScript.
  zsRegisterLanguage(QStringLiteral("PASCALSCRIPT"), grammar);
  zsRegisterLanguage(QStringLiteral("@Hidden"),
                     QStringLiteral("<?xml version=\"1.0\"?><language text=\"@Hidden\"/>"));
  EXPECT_EQ(zsListLanguages(), before);
  // A name starting with @ is left out of the listing but can still be looked up, again in any
  // case.
  EXPECT_FALSE(zsLanguageGrammar(QStringLiteral("@hidden")).isEmpty());
  // The compiled form follows the replaced grammar.
  zsRegisterLanguage(QStringLiteral("PascalScript"), grammar);
  EXPECT_EQ(zsLanguageCompiledGrammar(QStringLiteral("PascalScript"))->Keywords().size(), 40u);
}

TEST(Languages, GrammarFilesAreWellFormedAndComplete)
{
  struct Expect {
    const char* File;
    const char* Name;
    size_t Keywords;
  };
  // Keyword counts are exact, so adding a keyword to a grammar means changing its number here, and
  // for PascalScript also in the test above.
  for (const Expect& e :
       {Expect{"PascalScript.xml", "PascalScript", 40}, Expect{"CppScript.xml", "C++Script", 19},
        Expect{"JScript.xml", "JScript", 22}, Expect{"BasicScript.xml", "BasicScript", 40}}) {
    SCOPED_TRACE(e.File);
    QFile file(QStringLiteral(":/grammars/") + QLatin1String(e.File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The outside syntax check runs only where xmllint is installed; the dash makes it read the
    // bytes from standard input.
    if (haveTool(QStringLiteral("xmllint"))) {
      const ToolResult lint =
          runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, bytes);
      EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    }
    TzsGrammar grammar(QString::fromUtf8(bytes));
    EXPECT_EQ(grammar.LanguageName(), QLatin1String(e.Name));
    EXPECT_EQ(grammar.Keywords().size(), e.Keywords);
    ASSERT_NE(grammar.ProgramRule(), nullptr);
    ASSERT_NE(grammar.Types(), nullptr);
    // Every rule reference names a rule of the grammar.
    std::vector<const TzsGrammarNode*> pending{grammar.ProgramRule()};
    // Rules can refer back to one another, so visited nodes are remembered; without this a cycle
    // would keep the walk going forever.
    std::set<const TzsGrammarNode*> seen;
    while (!pending.empty()) {
      const TzsGrammarNode* node = pending.back();
      pending.pop_back();
      if (!seen.insert(node).second) continue;
      if (node->Kind == TzsGrammarNode::gkReference) {
        // A non-fatal check, so the walk goes on and reports further dangling references; hence
        // the null test before the push.
        EXPECT_NE(node->Target, nullptr) << qPrintable(node->RefName);
        if (node->Target) pending.push_back(node->Target);
      }
      if (node->HasErr) {
        EXPECT_FALSE(node->ErrMessage.isEmpty());
      }
      for (const TzsGrammarNode* child : node->Children)
        pending.push_back(child);
    }
  }
}

TEST(Languages, MessagesCanBeReplacedByKey)
{
  EXPECT_EQ(zsMessage(TzsMessage::SForError), QStringLiteral("For loop variable must be numeric variable"));
  EXPECT_EQ(zsMessage(TzsMessage::SClassError).arg(QStringLiteral("TFoo")),
            QStringLiteral("Class TFoo does not have a default property"));
  EXPECT_TRUE(zsSetMessage(QStringLiteral("SVarRequired"), QStringLiteral("Variable wanted")));
  EXPECT_EQ(zsMessage(TzsMessage::SVarRequired), QStringLiteral("Variable wanted"));
  // The replaced text would stay for later readers of this key, so it is set once more before the
  // test ends.
  EXPECT_TRUE(zsSetMessage(QStringLiteral("SVarRequired"), QStringLiteral("Variable required")));
  EXPECT_FALSE(zsSetMessage(QStringLiteral("SNoSuchKey"), QStringLiteral("x")));
}

}  // namespace
}  // namespace velmora::test
