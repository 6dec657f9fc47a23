// The OpenDocument, Excel XML and automation exports as a host reaches
// them: the instance's filters, options set by property paths and DoExport
// with each filter's name.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "adapter/Clasevelmora.h"
#include "core/vlxRegistries.h"
#include "export/office/vlxExportODF.h"
#include "export/office/vlxExportXLS.h"
#include "export/office/vlxExportXML.h"
#include "preview/vlxPreviewForm.h"
#include "support/TestSupport.h"
#include "velmora.h"

using namespace velmora;

namespace {

// The memo's text is "Hosts & reports" once the XML is parsed. The ampersand is there so that each
// export has to escape it again when it writes its own XML.
const char* const OnePage =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="200" Height="20" Text="Hosts &amp; reports"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

struct OfficeHost : ::testing::Test {
  // A failed ASSERT here ends the set-up and skips the test body, so the tests can use vl and self
  // without checking them again.
  void SetUp() override
  {
    vl = Init(nullptr, 13, 0);
    ASSERT_NE(vl, nullptr);
    self = reinterpret_cast<THarbourVL*>(vl);
    ASSERT_EQ(LoadFromString(vl, OnePage), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1);
  }
  void TearDown() override { Destroy(vl); }
  VlInstance* vl = nullptr;
  THarbourVL* self = nullptr;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(OfficeHost, EveryOfficeExportByItsName)
{
  EXPECT_NE(dynamic_cast<TvlxODSExport*>(self->Filter(12)), nullptr);
  EXPECT_NE(dynamic_cast<TvlxODTExport*>(self->Filter(13)), nullptr);
  EXPECT_NE(dynamic_cast<TvlxXMLExport*>(self->Filter(14)), nullptr);
  // Object is the name used in property paths and Name the one DoExport takes. Member is the zip
  // entry that holds the text; null means that the output file is read directly.
  const struct {
    const char* Object;
    const char* Name;
    const char* File;
    const char* Member;
  } cases[] = {{"ODSExport", "ODSEXPORT", "out.ods", "content.xml"},
               {"ODTExport", "ODTEXPORT", "out.odt", "content.xml"},
               {"XMLExport", "XMLEXPORT", "out.xls", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The value is handed over as a quoted string literal, so the path carries its own single
    // quotes, unlike the bare False below.
    const QByteArray file = "'" + dir.filePath(c.File).toUtf8() + "'";
    EXPECT_EQ(SetProperty(vl, c.Object, "FileName", file.constData()), 1);
    EXPECT_EQ(SetProperty(vl, c.Object, "ShowDialog", "False"), 1);
    EXPECT_EQ(SetProperty(vl, c.Object, "ShowProgress", "False"), 1);
    EXPECT_EQ(SetProperty(vl, c.Object, "Creator", "'Host & Co'"), 1);
    EXPECT_EQ(DoExport(vl, c.Name), 1);
    // The size counts the terminating zero, so 1 means an empty error list.
    EXPECT_EQ(GetErrors(vl, nullptr), 1);
    QByteArray text;
    if (c.Member) {
      text = velmora::test::runTool("unzip", {"-p", dir.filePath(c.File), c.Member}).out;
    } else {
      QFile f(dir.filePath(c.File));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      text = f.readAll();
    }
    // The raw XML is searched without parsing, hence the escaped form of the ampersand.
    EXPECT_TRUE(text.contains("Hosts &amp; reports")) << text.left(2000).constData();
  }
  // Setting the row count alone also switches the split mode, which is read back from the filter
  // object.
  EXPECT_EQ(SetProperty(vl, "XMLExport", "RowsCount", "50"), 1);
  EXPECT_EQ(dynamic_cast<TvlxXMLExport*>(self->Filter(14))->Split(), ssRowsCount);
}

// The automation export is the instance's XLSEXPORT, listed by its name
// among the registered filters; with no automation server on this system
// it ends with the error that says what is missing, and writes nothing.
TEST_F(OfficeHost, AutomationExportSaysWhatIsMissing)
{
  auto* filter = dynamic_cast<TvlxXLSExport*>(self->Filter(4));
  ASSERT_NE(filter, nullptr);
  bool listed = false;
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  // Comparing pointers shows that this instance's own filter is registered, not merely one of the
  // same class.
  for (int i = 0; i < registry->Count(); ++i)
    listed = listed || registry->GetItem(i)->Filter == filter;
  EXPECT_TRUE(listed);
  // The preview's export menu offers it by its name.
  EXPECT_NE(ShowPreparedReport(vl, 0x4000001), -1);
  auto* form = dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  ASSERT_NE(form, nullptr);
  TMenuItem* menu = form->ExportPopup()->Items();
  const auto filters = form->ExportFilters();
  QString caption;
  // The form's filters run parallel to the menu items, so one index serves both.
  for (int i = 0; i < menu->Count(); ++i)
    if (filters[size_t(i)] == filter) caption = menu->Items(i)->Caption();
  EXPECT_EQ(caption, QStringLiteral("Excel table (OLE)..."));
  const QByteArray file = "'" + dir.filePath("out.xls").toUtf8() + "'";
  EXPECT_EQ(SetProperty(vl, "XLSExport", "FileName", file.constData()), 1);
  EXPECT_EQ(SetProperty(vl, "XLSExport", "FastExport", "False"), 1);
  // Reading the object directly proves that the property path reached this very filter.
  EXPECT_FALSE(filter->FastExport());
  // The call still answers 1 although the export fails; the failure shows only in the error list.
  EXPECT_EQ(DoExport(vl, "XLSEXPORT"), 1);
  const int size = GetErrors(vl, nullptr);
  ASSERT_GT(size, 1);
  // The first GetErrors call gave the size with its terminating zero, and the second fills a
  // buffer of exactly that size.
  QByteArray errors(size, 0);
  GetErrors(vl, errors.data());
  EXPECT_TRUE(errors.contains("\"Excel.Application\" cannot be started")) << errors.constData();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.xls")));
}
