// The new-item gallery over the registered wizards and a templates folder,
// and the inherit-error dialog answering a report's question about
// duplicate names.
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "EditorFixture.h"
#include "core/vlxInheritError.h"
#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxNewItem.h"
#include "designer/vlxStdWizard.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"

namespace velmora::test {
namespace {

// A designer that counts its structural calls.
class GalleryDesigner : public TestDesigner {
  VELMORA_CLASS(GalleryDesigner, TestDesigner)

 public:
  using TestDesigner::TestDesigner;
  void Lock() override { ++Locks; }
  // Neither override calls the inherited method, so a reload asked for by the form changes only
  // the count, which the tests then read.
  void ReloadReport() override { ++Reloads; }
  int Locks = 0;
  int Reloads = 0;
};

// One data page and one report page with a child band. The inherit test builds a report with the
// same names, Page1 and Child1, so renaming either here would take away the clash it needs.
const QByteArray Base =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport Name=\"\">\n"
    "  <TvlxDataPage Name=\"Data\"/>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxChild Name=\"Child1\" Height=\"11\"/>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";

// A wizard that brings its own 32 by 32 picture.
class GalleryPictureWizard : public TvlxCustomWizard {
  VELMORA_CLASS(GalleryPictureWizard, TvlxCustomWizard)

 public:
  explicit GalleryPictureWizard(TComponent* AOwner) : TvlxCustomWizard(AOwner) {}
  QString GetDescription() override { return QStringLiteral("Pictured"); }
  bool Execute() override { return false; }
};

// A host that lists its templates itself.
class GalleryTemplateHost : public TObject {
 public:
  // The folder of this path need not exist: the entry is only listed, never opened. It has a
  // folder part so that the test can tell the shown name from the stored path.
  void ListTemplates(TStrings* List) { List->Add(QStringLiteral("/hosted/shelf/invoice.vl3")); }
};

// Gives every test the standard wizards and a new temporary folder whose only template is
// base.vl3. The item and template counts in the tests rest on exactly this start.
class NewItemTest : public EditorFixture {
 protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    vlxStdWizardStartup();
    ASSERT_TRUE(Dir.isValid());
    QFile file(Dir.filePath(QStringLiteral("base.vl3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The data reaches the disk at the latest when the local QFile closes at the end of SetUp,
    // before a test lists the folder.
    file.write(Base);
  }

  QTemporaryDir Dir;
};

TEST_F(NewItemTest, WizardsAndTemplates)
{
  // Shared by every form of this test, so its reload count keeps growing; the later blocks compare
  // it with a value taken just before CreateItem.
  GalleryDesigner designer(&Report);
  {
    TvlxNewItemForm form(&designer);
    form.TemplatePath = Dir.path();
    form.Show();
    ASSERT_EQ(form.ItemsLV->Count(), 4);
    EXPECT_EQ(form.ItemsLV->Items()->Strings(0), QStringLiteral("Standard Report Wizard"));
    EXPECT_EQ(form.ItemsLV->Items()->Strings(3), QStringLiteral("Dot-Matrix Report"));
    EXPECT_FALSE(form.CreateItem());  // nothing chosen
    // The empty dot-matrix report.
    form.ItemsLV->SetItemIndex(3);
    EXPECT_TRUE(form.CreateItem());
    EXPECT_TRUE(designer.Modified());
    EXPECT_TRUE(Report.DotMatrixReport());
    ASSERT_EQ(Report.PagesCount(), 2);
    EXPECT_EQ(Report.Pages(1)->ClassName(), QStringLiteral("TvlxDMPPage"));
    // Exactly one reload: the refused call with nothing chosen did not cause one.
    EXPECT_EQ(designer.Reloads, 1);
  }
  // A template loaded, and one inherited.
  for (const bool inherit : {false, true}) {
    // Given a name first, so that the empty name checked after CreateItem is a real change in both
    // rounds.
    Report.SetFileName(QStringLiteral("old.vl3"));
    TvlxNewItemForm form(&designer);
    form.TemplatePath = Dir.path();
    form.Show();
    ASSERT_EQ(form.TemplateLV->Count(), 1);
    // In the block above a wizard was chosen without touching the tabs; here the Templates tab is
    // made active, so that CreateItem takes the chosen template.
    form.Pages->SetActivePage(form.TemplatesTab);
    form.TemplateLV->SetItemIndex(0);
    form.InheritCB->SetChecked(inherit);
    const int reloads = designer.Reloads;
    EXPECT_TRUE(form.CreateItem());
    EXPECT_EQ(designer.Reloads, reloads + 1);
    EXPECT_TRUE(Report.FileName().isEmpty());
    if (inherit) {
      // Only the end is compared, because the temporary folder's path differs from run to run.
      EXPECT_TRUE(Report.ParentReport().endsWith(QStringLiteral("base.vl3")));
    } else {
      EXPECT_TRUE(Report.FindObject(QStringLiteral("Child1")));
      EXPECT_TRUE(Report.ParentReport().isEmpty());
    }
  }
  // A template that cannot be read: the error, and the report still reloaded.
  {
    // The inner block closes the file before the form below lists and reads it.
    QFile bad(Dir.filePath(QStringLiteral("bad.vl3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<TvlxReport");
  }
  TvlxNewItemForm form(&designer);
  form.TemplatePath = Dir.path();
  form.Show();
  form.Pages->SetActivePage(form.TemplatesTab);
  // "bad.vl3" sorts before "base.vl3", because "d" comes before "s" at the third letter, so the
  // broken file is entry 0.
  ASSERT_EQ(form.TemplateLV->Items()->Strings(0), QStringLiteral("bad.vl3"));
  form.TemplateLV->SetItemIndex(0);
  const int reloads = designer.Reloads;
  EXPECT_FALSE(form.CreateItem());
  EXPECT_GT(Report.Errors()->Count(), 0);
  EXPECT_EQ(designer.Reloads, reloads + 1);
}

TEST_F(NewItemTest, InheritErrorDialogDecides)
{
  vlxNewItemStartup();
  const QString base = Dir.filePath(QStringLiteral("base.vl3"));
  // 1 accepts the preselected delete option, 2 switches to rename, and 0 cancels the dialog.
  for (const int choice : {1, 2, 0}) {
    // A new report for each round, as inheriting changes the one it is called on.
    TvlxReport report(nullptr);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* own = new TvlxChild(page);
    own->SetName(QStringLiteral("Child1"));
    bool shown = false;
    // Set up before InheritFromTemplate, because that call opens the modal dialog and returns only
    // after it has closed.
    WhenDialogShows<TvlxInheritErrorForm>(
        [&](TvlxInheritErrorForm& f) {
          EXPECT_EQ(f.MessageL->Caption(),
                    QStringLiteral("Base and inherited reports have duplicate objects. What should we do?"));
          EXPECT_TRUE(f.DeleteRB->Checked());
          if (choice == 2) f.RenameRB->SetChecked(true);
        },
        choice == 0 ? mrCancel : mrOk, shown);
    const bool inherited = report.InheritFromTemplate(base);
    EXPECT_TRUE(shown);
    EXPECT_EQ(inherited, choice != 0);
    // Only renaming produces Child2: Child1 is taken, so the duplicate gets the next number.
    // Deleting leaves one Child1, and cancelling inherits nothing.
    EXPECT_EQ(report.FindObject(QStringLiteral("Child2")) != nullptr, choice == 2) << choice;
  }
  vlxNewItemShutdown();
}

TEST_F(NewItemTest, TheGalleryShowsTheWizardImagesAndARegisteredPictureJoinsThemOnce)
{
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetWidth(32);
  picture.SetHeight(32);
  vlxWizardRegistry()->Register(GalleryPictureWizard::StaticClass(), &picture, false);
  GalleryDesigner designer(&Report);
  TvlxImageList& images = vlxGlobalResources().WizardImages();
  // Taken after Register but before a form exists. The expected before + 1 therefore shows that
  // the picture joins the list when the gallery is shown, not when the wizard is registered.
  const int before = images.Count();
  // The second round uses a new form with the same registry entry; the image count must not grow
  // again.
  for (int round = 0; round < 2; ++round) {
    TvlxNewItemForm form(&designer);
    form.TemplatePath = Dir.path();
    form.Show();
    QListWidget* items = form.ItemsLV->ListWidget();
    ASSERT_EQ(items->count(), 5);
    for (int i = 0; i < items->count(); ++i)
      EXPECT_FALSE(items->item(i)->icon().isNull()) << i;
    EXPECT_EQ(items->iconSize(), QSize(32, 32));
    ASSERT_EQ(form.TemplateLV->Count(), 1);
    EXPECT_FALSE(form.TemplateLV->ListWidget()->item(0)->icon().isNull());
    EXPECT_EQ(images.Count(), before + 1);
  }
  // Items count from 0, so the wizard registered after the four standard ones is item 4. An
  // appended image gets the old count as its index: with 10 images before, it is number 10.
  TvlxWizardItem* item = vlxWizardRegistry()->GetItem(4);
  EXPECT_EQ(item->ButtonImageIndex, before);
  // The registry outlives the test, and a wizard left in it would change the item counts of other
  // tests.
  vlxWizardRegistry()->Unregister(GalleryPictureWizard::StaticClass());
}

TEST_F(NewItemTest, TheHostsTemplateListReplacesTheFolder)
{
  GalleryTemplateHost host;
  // The form is never given this component; it reaches the component's event through the report
  // they share.
  TvlxDesigner component(nullptr);
  component.SetReport(&Report);
  component.OnGetTemplateList =
      TvlxDesigner::TvlxGetTemplateListEvent(&host, &GalleryTemplateHost::ListTemplates);
  GalleryDesigner designer(&Report);
  TvlxNewItemForm form(&designer);
  form.TemplatePath = Dir.path();
  form.Show();
  // The folder still holds base.vl3, so a count of one with the host's entry shows that the two
  // lists are not merged.
  ASSERT_EQ(form.TemplateLV->Count(), 1);
  EXPECT_EQ(form.TemplateLV->Items()->Strings(0), QStringLiteral("invoice.vl3"));
  EXPECT_EQ(form.Templates()->Strings(0), QStringLiteral("/hosted/shelf/invoice.vl3"));
}

}  // namespace
}  // namespace velmora::test
