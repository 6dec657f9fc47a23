// The rich-text object's component editor and dialog: the dialog edits a
// copy of the object's content, OK replaces it and Cancel leaves it; the
// tool bar follows the selection and sets its style; an expression goes in
// between the object's delimiters, selected; the stretch commands reach
// every selected rich-text object that may change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "core/vlxComponentEditor.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "objects/rich/RxRichRtf.h"
#include "objects/rich/design/vlxRichEditor.h"
#include "objects/rich/vlxRich.h"
#include "platform/base/Streams.h"
#include "platform/widgets/Menus.h"

using namespace velmora;

namespace {

// Stands in for the expression editor: InsertExpression ignores the text it is given and returns
// Answer. Answer starts out empty, so a test sets it to have something inserted.
class RichEditorDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(RichEditorDesigner, TvlxCustomDesigner)

 public:
  explicit RichEditorDesigner(TvlxReport* Report) : TvlxCustomDesigner(nullptr, Report, false) {}
  QString InsertExpression(const QString&) override { return Answer; }
  QString Answer;
};

class RichEditor : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRichEditorStartup();
    Page = new TvlxReportPage(&Report);
    View = new TvlxRichView(Page);
    View->SetName(QStringLiteral("RichView1"));
    // Reads as "original text" once the markup is gone: "original" takes positions 0 to 7, the
    // space 8 and the bold "text" 9 to 12. The tests below count on these offsets.
    SetContent(View, "{\\rtf1\\ansi original {\\b text}}");
    Designer.reset(new RichEditorDesigner(&Report));
    Designer->SelectedObjects()->Add(View);
  }
  void TearDown() override { vlxFreeRegistries(); }

  static void SetContent(TvlxRichView* Target, const QByteArray& Rtf)
  {
    TMemoryStream stream;
    stream.WriteBytes(Rtf);
    // Writing leaves the position at the end of the stream; without the rewind the load would find
    // nothing to read.
    stream.SetPosition(0);
    Target->RichEdit()->Lines()->LoadFromStream(stream);
  }

  static QString Plain(TRxRichEdit* Edit) { return vlxRichPlainText(*Edit->Document()); }

  // Edit, with the dialog handled by Act once it shows.
  bool EditWith(const std::function<void(TvlxRichEditorForm&)>& Act)
  {
    // The timer is set first because Edit blocks until the dialog closes. It fires inside the
    // dialog's event loop, finds the visible window by its title and hands the form to Act, which
    // must close it by a button or Close for Edit to return.
    QTimer::singleShot(0, [Act] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Rich Editor"))
          if (auto* form = dynamic_cast<TvlxRichEditorForm*>(TControl::FromWidget(w))) Act(*form);
    });
    std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
        vlxComponentEditorRegistry()->GetComponentEditor(View, Designer.get(), nullptr));
    // True after OK, false after Cancel or a plain Close, as the first test checks.
    return editor->Edit();
  }

  TvlxReport Report;
  TvlxReportPage* Page = nullptr;
  TvlxRichView* View = nullptr;
  // Last member, hence destroyed first, while the report it was constructed with still exists.
  std::unique_ptr<RichEditorDesigner, TObjectFree> Designer;
};

TEST_F(RichEditor, CancelLeavesTheContentOkReplacesIt)
{
  EXPECT_FALSE(EditWith([](TvlxRichEditorForm& Form) {
    EXPECT_EQ(Plain(Form.RichEdit1), QStringLiteral("original text"));
    Form.RichEdit1->Lines()->SetText(QStringLiteral("changed"));
    Form.CancelB->Click();
  }));
  EXPECT_EQ(Plain(View->RichEdit()), QStringLiteral("original text"));
  // Closing the window without a button counts as Cancel: Edit gives false and the view keeps its
  // text.
  EXPECT_FALSE(EditWith([](TvlxRichEditorForm& Form) {
    Form.RichEdit1->Lines()->SetText(QStringLiteral("changed"));
    Form.Close();
  }));
  EXPECT_EQ(Plain(View->RichEdit()), QStringLiteral("original text"));
  EXPECT_TRUE(EditWith([](TvlxRichEditorForm& Form) {
    Form.RichEdit1->Lines()->SetText(QStringLiteral("changed"));
    Form.OkB->Click();
  }));
  EXPECT_EQ(Plain(View->RichEdit()), QStringLiteral("changed"));
}

TEST_F(RichEditor, ToolBarFollowsTheSelectionAndSetsItsStyle)
{
  SetContent(View, "{\\rtf1\\ansi plain {\\b\\i both} end}");
  EXPECT_TRUE(EditWith([](TvlxRichEditorForm& Form) {
    // The text is "plain both end". "plain " fills positions 0 to 5, so 6 to 10 selects exactly
    // "both", the bold and italic run.
    Form.RichEdit1->SetSelection(6, 10, false);
    EXPECT_TRUE(Form.BoldB->Down());
    EXPECT_TRUE(Form.ItalicB->Down());
    EXPECT_FALSE(Form.UnderlineB->Down());
    // A press puts the button down, then clicks it.
    Form.UnderlineB->SetDown(true);
    Form.UnderlineB->Click();
    // Underline joins the two styles already there instead of replacing them.
    EXPECT_EQ(Form.RichEdit1->SelAttributes()->Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
    Form.CenterAlignB->SetDown(true);
    Form.CenterAlignB->Click();
    EXPECT_EQ(Form.RichEdit1->Paragraph()->Alignment(), paCenter);
    Form.OkB->Click();
  }));
  QTextCursor c(View->RichEdit()->Document());
  // QTextCursor::charFormat describes the character before the cursor. Position 7 therefore reads
  // the "b" at 6, the first underlined one, while position 6 would read the space before it.
  c.setPosition(7);
  EXPECT_TRUE(c.charFormat().fontUnderline());
}

TEST_F(RichEditor, ExpressionGoesInBetweenTheDelimitersSelected)
{
  Designer->Answer = QStringLiteral("<Data.\"NAME\">");
  EXPECT_TRUE(EditWith([](TvlxRichEditorForm& Form) {
    // Selects "original", the 8 characters the expression replaces; " text" stays behind it.
    Form.RichEdit1->SetSelection(0, 8, false);
    Form.ExprBClick(nullptr);
    // The angle brackets of the answer are gone and the square delimiters stand in their place, so
    // <Data."NAME"> arrives as [Data."NAME"].
    EXPECT_EQ(Form.RichEdit1->Cursor().selectedText(), QStringLiteral("[Data.\"NAME\"]"));
    Form.OkB->Click();
  }));
  EXPECT_EQ(Plain(View->RichEdit()), QStringLiteral("[Data.\"NAME\"] text"));
  // An empty answer changes nothing.
  Designer->Answer.clear();
  // Starts from the content the first dialog stored, so OK has to write the same text back.
  EXPECT_TRUE(EditWith([](TvlxRichEditorForm& Form) {
    Form.ExprBClick(nullptr);
    Form.OkB->Click();
  }));
  EXPECT_EQ(Plain(View->RichEdit()), QStringLiteral("[Data.\"NAME\"] text"));
}

TEST_F(RichEditor, StretchCommandsReachEverySelectedViewThatMayChange)
{
  auto* other = new TvlxRichView(Page);
  auto* locked = new TvlxRichView(Page);
  // This view is in the selection too, but its restriction must keep both commands below from
  // changing it.
  locked->SetRestrictions({rfDontModify});
  Designer->SelectedObjects()->Add(other);
  Designer->SelectedObjects()->Add(locked);
  TPopupMenu menu(nullptr);
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(View, Designer.get(), &menu));
  ASSERT_EQ(editor->ClassType(), TvlxRichEditor::StaticClass());
  editor->GetMenuItems();
  // Stops the test here if the menu is too short, since the item at index 3 is read next.
  ASSERT_GE(menu.Items()->Count(), 4);
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 1);
  EXPECT_TRUE(menu.Items()->Items(0)->Checked());
  EXPECT_EQ(menu.Items()->Items(3)->Tag(), 3);
  // Commands go by Tag, not by menu position: 3 with true selects smMaxHeight, and 1 with false,
  // further down, turns AllowExpressions off.
  EXPECT_TRUE(editor->Execute(3, true));
  EXPECT_EQ(View->StretchMode(), smMaxHeight);
  EXPECT_EQ(other->StretchMode(), smMaxHeight);
  // Still the mode a new view starts with.
  EXPECT_EQ(locked->StretchMode(), smDontStretch);
  EXPECT_TRUE(editor->Execute(1, false));
  EXPECT_FALSE(other->AllowExpressions());
  EXPECT_TRUE(locked->AllowExpressions());
}

}  // namespace
