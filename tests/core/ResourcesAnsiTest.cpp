// Language tables in the old XML format, read with a single-byte ANSI code
// page.
#include <gtest/gtest.h>

#include "core/vlxResources.h"
#include "platform/base/CodePages.h"

using namespace velmora;

namespace {

class AnsiCodePage {
 public:
  explicit AnsiCodePage(const QString& name) : FSaved(AnsiCodePageName()) { SetAnsiCodePageName(name); }
  ~AnsiCodePage() { SetAnsiCodePageName(FSaved); }

 private:
  QString FSaved;
};

TEST(ResourcesAnsi, OldFormatTextsAreUtf8InAnsiBytes)
{
  const QByteArray entry = "<StrRes Name=\"u\" Text=\"gr\xc3\xbc\xc3\x9f\"/>";
  for (const char* codePage : {"WINDOWS-1252", "UTF-8"}) {
    AnsiCodePage use(QString::fromLatin1(codePage));
    TvlxResources resources;
    // Version 1.0 without "standalone": attribute bytes are read as ANSI
    // text, which holds UTF-8.
    resources.AddXML("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Resources CodePage=\"1252\">" + entry +
                     "</Resources>");
    EXPECT_EQ(resources.Get(QStringLiteral("u")), QString::fromUtf8("gr\xc3\xbc\xc3\x9f")) << codePage;
    // The current format takes the bytes as UTF-8 directly.
    resources.AddXML(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<Resources CodePage=\"1252\">" +
        entry + "</Resources>");
    EXPECT_EQ(resources.Get(QStringLiteral("u")), QString::fromUtf8("gr\xc3\xbc\xc3\x9f")) << codePage;
  }
}

}  // namespace
