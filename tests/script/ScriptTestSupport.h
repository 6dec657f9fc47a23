// Helpers shared by the script tests: the built-in dialects registered once,
// a compile of a text into the intermediate form, and element lookups.
#pragma once

#include <QString>
#include <memory>
#include <ostream>

#include "script/zs_ilparser.h"
#include "script/zs_languages.h"
#include "script/zs_xml.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Registers the four built-in dialects (idempotent).
void RegisterDialects();

// The outcome of one compile of a text into the intermediate form.
struct ILResult {
  bool Ok = false;
  QString ErrorMsg;
  QString ErrorPos;
  QString ErrorUnit;
  std::unique_ptr<TzsXMLDocument> Document;  // the intermediate form, written and read back
  QByteArray Xml;                            // the intermediate form as written
};

ILResult CompileIL(const QString& language, const QString& text, TzsCompileState* state = nullptr);

// The first element named `name` in a depth-first walk below `item`
// (the item itself included), or nullptr.
const TzsXMLItem* FindElement(const TzsXMLItem* item, const QString& name);
// Number of elements named `name` below `item` (the item itself included).
int CountElements(const TzsXMLItem* item, const QString& name);
// The element tree as compact text: name, then "=" and the `text`
// attribute when present, children in parentheses; `types` left out.
QString Outline(const TzsXMLItem* item);

}  // namespace velmora::test
