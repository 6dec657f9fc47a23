// The OLE object's component editor and dialog: the dialog edits a copy
// of the object, Close keeps the edit and the close box discards it; the
// Stretched command reaches every selected OLE object that may change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "core/vlxComponentEditor.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "objects/ole/design/vlxOLEEditor.h"
#include "objects/ole/vlxOLE.h"
#include "platform/base/Streams.h"
#include "platform/widgets/Menus.h"
#include "support/ScriptedUI.h"

using namespace velmora;

namespace {

// Adds only a constructor to TvlxCustomDesigner. The fixture needs a designer for its
// SelectedObjects list, which decides the views a menu command reaches.
class OLEEditorDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(OLEEditorDesigner, TvlxCustomDesigner)

 public:
  explicit OLEEditorDesigner(TvlxReport* Report) : TvlxCustomDesigner(nullptr, Report, false) {}
};

class OLEEditor : public ::testing::Test {
 protected:
  // Both startups come before any lookup in vlxComponentEditorRegistry(), and the view is put in
  // the selection because the Stretched command works on the selected objects.
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxOLEEditorStartup();
    Page = new TvlxReportPage(&Report);
    View = new TvlxOLEView(Page);
    Designer.reset(new OLEEditorDesigner(&Report));
    Designer->SelectedObjects()->Add(View);
  }
  void TearDown() override { vlxFreeRegistries(); }

  // Edit, with the dialog handled by Act once it shows.
  bool EditWith(const std::function<void(TvlxOleEditorForm&)>& Act)
  {
    // Queued before Edit, which returns only after the dialog has closed. The zero timer fires
    // from the event loop running while the dialog is up, so Act must close the form itself or
    // Edit would keep waiting.
    QTimer::singleShot(0, [Act] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("OLE object"))
          if (auto* form = dynamic_cast<TvlxOleEditorForm*>(TControl::FromWidget(w))) Act(*form);
    });
    std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
        vlxComponentEditorRegistry()->GetComponentEditor(View, Designer.get(), nullptr));
    return editor->Edit();
  }

  // Declared before Designer so that it is destroyed after it: members go in reverse order, and
  // the designer was built with this report's address.
  TvlxReport Report;
  TvlxReportPage* Page = nullptr;
  TvlxOLEView* View = nullptr;
  std::unique_ptr<OLEEditorDesigner, TObjectFree> Designer;
};

TEST_F(OLEEditor, CloseKeepsTheInsertedObjectTheCloseBoxDiscardsIt)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("doc.bin"));
  {
    // The inner block ends the stream's life, closing the file before the dialog opens it. The
    // length is 4 leading bytes, a space and 6 letters, 11 in all, without the terminating zero.
    TFileStream out(file, fmCreate);
    out.Write("\xD0\xCF\x11\xE0 object", 11);
  }
  test::ScriptedUI ui;
  // One scripted answer serves one file prompt, so the list is pushed again before the second
  // insertion.
  ui->PushFiles({file});
  EXPECT_FALSE(EditWith([](TvlxOleEditorForm& Form) {
    Form.InsertBClick(nullptr);
    EXPECT_TRUE(Form.OleContainer()->HasObject());
    Form.Close();
  }));
  EXPECT_FALSE(View->OleContainer()->HasObject());
  ui->PushFiles({file});
  EXPECT_TRUE(EditWith([](TvlxOleEditorForm& Form) {
    Form.InsertBClick(nullptr);
    Form.CloseB->Click();
  }));
  EXPECT_EQ(View->OleContainer()->Data(), QByteArray("\xD0\xCF\x11\xE0 object", 11));
  // The dialog starts with a copy of the view's object; Close with no change keeps it.
  EXPECT_TRUE(EditWith([](TvlxOleEditorForm& Form) {
    // Nothing was inserted in this run, so the 11 bytes can only come from the view.
    EXPECT_EQ(Form.OleContainer()->Data().size(), 11);
    Form.CloseB->Click();
  }));
  EXPECT_EQ(View->OleContainer()->Data().size(), 11);
}

TEST_F(OLEEditor, StretchedReachesEverySelectedViewThatMayChange)
{
  auto* locked = new TvlxOLEView(Page);
  // Selected like View but barred from modification, so Execute has to pass over it.
  locked->SetRestrictions({rfDontModify});
  Designer->SelectedObjects()->Add(locked);
  TPopupMenu menu(nullptr);
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(View, Designer.get(), &menu));
  ASSERT_EQ(editor->ClassType(), TvlxOLEEditor::StaticClass());
  editor->GetMenuItems();
  ASSERT_EQ(menu.Items()->Count(), 5);
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 1);
  EXPECT_FALSE(menu.Items()->Items(0)->Checked());
  // The first argument is the item's Tag, the second the new checked state.
  EXPECT_TRUE(editor->Execute(1, true));
  EXPECT_TRUE(View->Stretched());
  EXPECT_FALSE(locked->Stretched());
}

}  // namespace
