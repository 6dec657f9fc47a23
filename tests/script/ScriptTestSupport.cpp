/*
 * Compiles script text to its XML intermediate form and gives tests ways to inspect the tree.
 * CompileIL saves the parser's output and loads it again, so each call also checks that the form
 * reads back. The tree helpers recurse from a given element and include that element itself.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {

void RegisterDialects()
{
  static const bool registered = [] {
    zsRegisterStandardLanguages();
    return true;
  }();
  (void)registered;
}

ILResult CompileIL(const QString& language, const QString& text, TzsCompileState* state)
{
  RegisterDialects();
  TzsCompileState localState;
  // Errors are copied into the result because the local state dies with this call.
  TzsCompileState* host = state ? state : &localState;
  TzsILParser parser(host);
  parser.SelectLanguage(language);
  ILResult result;
  result.Ok = parser.MakeILScript(text);
  result.ErrorMsg = host->ErrorMsg();
  result.ErrorPos = host->ErrorPos();
  result.ErrorUnit = host->ErrorUnit();
  result.Xml = parser.ILScript()->SaveToBytes();
  result.Document = std::make_unique<TzsXMLDocument>();
  try {
    result.Document->LoadFromBytes(result.Xml);
  } catch (const Exception&) {
    ADD_FAILURE() << "intermediate form does not read back: " << result.Xml.constData();
  }
  return result;
}

// Depth first in document order; null when nothing matches.
const TzsXMLItem* FindElement(const TzsXMLItem* item, const QString& name)
{
  if (item->Name() == name) return item;
  for (int i = 0; i < item->Count(); ++i)
    if (const TzsXMLItem* found = FindElement(item->Items(i), name)) return found;
  return nullptr;
}

int CountElements(const TzsXMLItem* item, const QString& name)
{
  int count = item->Name() == name ? 1 : 0;
  for (int i = 0; i < item->Count(); ++i)
    count += CountElements(item->Items(i), name);
  return count;
}

// An element a with text x and children b and c gives "a=x(b c)"; children named types are left
// out with their subtrees.
QString Outline(const TzsXMLItem* item)
{
  QString text = item->Name();
  if (item->PropExists(QStringLiteral("text"))) text += QLatin1Char('=') + item->Prop(QStringLiteral("text"));
  QStringList children;
  for (int i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Name() != QLatin1String("types")) children << Outline(item->Items(i));
  if (!children.isEmpty()) text += QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
  return text;
}

}  // namespace velmora::test
