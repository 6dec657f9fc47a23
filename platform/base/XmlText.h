// The one escaper of the text the library writes into XML documents
// (templates, prepared reports, OpenDocument parts, Excel XML), for
// character data and attribute values alike.
#pragma once

#include <QString>

namespace velmora {

// Whether an XML 1.0 document can hold the character: tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, and U+10000 on.
bool IsXmlChar(char32_t c);

// How XmlEscapeText writes what it changes. Tab, line feed and carriage
// return are kept as they are unless named here: attribute values need
// them as references to keep them (a reader turns them into blanks).
struct TXmlEscaping {
  bool NumericReferences = false;  // "&#38;" rather than "&amp;"
  bool TabReference = false;       // "&#9;"
  bool LineFeedReference = false;  // "&#10;"
  bool ReturnReference = false;    // "&#13;"
};

// Text as XML: '&', '<', '>' and '"' as references; characters an XML 1.0
// document cannot hold (other control characters, U+FFFE, U+FFFF, a
// surrogate without its partner) are left out. Text that needs no change
// is returned as it is.
QString XmlEscapeText(const QString& Text, TXmlEscaping How = {});

}  // namespace velmora
