// The barcode editor dialog, shown modally on the offscreen platform and
// driven from a timer as a user would: it shows the object's settings,
// steps the zoom, asks the designer for an expression, hides the check
// boxes for QR types, draws its sample and writes the object only on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/vlxComponentEditor.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "objects/barcode/design/vlxBarcodeEditor.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/Menus.h"

using namespace velmora;

namespace {

// A designer whose expression editor answers with a fixed text.
class StubDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(StubDesigner, TvlxCustomDesigner)

 public:
  explicit StubDesigner(TvlxReport* Report) : TvlxCustomDesigner(nullptr, Report, false) {}
  // Records what the dialog passed in Asked and returns whatever the test put into Answer
  // beforehand. An empty Answer stands for an expression editor left without a choice.
  QString InsertExpression(const QString& Expr) override
  {
    Asked = Expr;
    return Answer;
  }
  QString Asked;
  QString Answer;
};

// Runs Act once the dialog's modal loop runs; then it is closed with
// Result unless Act closed it.
int ShowAndDo(TvlxBarcodeEditorForm& Form, const std::function<void()>& Act, int Result)
{
  // The zero timer is queued before ShowModal blocks, so Act first runs inside the modal loop,
  // when the dialog is already up. Form may be captured by reference because this function does
  // not return until that loop has ended.
  QTimer::singleShot(0, [&Form, Act, Result] {
    Act();
    // A result set by Act wins. A test that clicks OK still ends with mrOk though it passed
    // mrCancel, and a test that only looks is closed here instead of hanging in the loop.
    if (Form.ModalResult() == mrNone) Form.SetModalResult(Result);
  });
  return Form.ShowModal();
}

// The members are destroyed in reverse order: the view, then the designer, then the report that
// the designer was built on. Keep the report declared first.
class BarcodeEditor : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    report = std::make_unique<TvlxReport>(nullptr);
    // The designer is released through TObjectFree, a custom deleter, so make_unique cannot build
    // it.
    designer.reset(new StubDesigner(report.get()));
    view = std::make_unique<TvlxBarCodeView>(nullptr);
    view->SetBarType(bcCodeEAN13);
    view->SetExpression(QStringLiteral("<Data.\"EAN\">"));
    // The two check box settings are opposites, so a dialog that mixed them up would fail the
    // first test.
    view->SetCalcCheckSum(true);
    view->SetShowText(false);
    view->SetZoom(1.5);
    view->SetRotation(180);
  }
  std::unique_ptr<TvlxReport> report;
  std::unique_ptr<StubDesigner, TObjectFree> designer;
  std::unique_ptr<TvlxBarCodeView> view;
};

}  // namespace

TEST_F(BarcodeEditor, ShowsTheSettingsAndWritesThemOnOK)
{
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  ShowAndDo(
      form,
      [&] {
        EXPECT_EQ(form.TypeCB->Items()->Count(), 27);
        EXPECT_EQ(form.TypeCB->Items()->Strings(12), QStringLiteral("Codebar"));
        // The list index is the numeric value of the bar type, so the order of the items has to
        // follow the enumeration.
        EXPECT_EQ(form.TypeCB->ItemIndex(), int(bcCodeEAN13));
        // The object's expression shows in square brackets.
        EXPECT_EQ(form.CodeE->Text(), QStringLiteral("[<Data.\"EAN\">]"));
        EXPECT_TRUE(form.CheckSumCB->Checked());
        EXPECT_FALSE(form.TextCB->Checked());
        EXPECT_EQ(form.ZoomE->Text(), QStringLiteral("1.5"));
        EXPECT_TRUE(form.Rot180RB->Checked());
        EXPECT_TRUE(form.CheckSumCB->Visible());
        form.TypeCB->SetItemIndex(int(bcCode128B));
        form.CodeE->SetText(QStringLiteral("ABC-123"));
        form.TextCB->SetChecked(true);
        form.Rot270RB->SetChecked(true);
        // A decimal comma is accepted as well as the point: "2,25" must arrive in the object as
        // 2.25.
        form.ZoomE->SetText(QStringLiteral("2,25"));
        form.OkB->Click();
      },
      mrCancel);
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(view->BarType(), bcCode128B);
  // A code typed as it is stays text: no expression computes ABC minus 123.
  EXPECT_EQ(view->Expression(), QString());
  EXPECT_EQ(view->Text(), QStringLiteral("ABC-123"));
  EXPECT_TRUE(view->ShowText());
  EXPECT_EQ(view->Rotation(), 270);
  EXPECT_EQ(view->Zoom(), 2.25);
}

TEST_F(BarcodeEditor, CancelAndABadZoomChangeNothing)
{
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  bool stayedOpen = false;
  // ShowAndDo does not fit here: it would close the dialog as soon as the action returned with
  // mrNone, which is the very state to be checked. The inner timer looks only after the OK click
  // has been handled, then cancels so that ShowModal can return.
  QTimer::singleShot(0, [&] {
    form.TypeCB->SetItemIndex(int(bcCode39));
    form.ZoomE->SetText(QStringLiteral("big"));
    // OK with a zoom that is no number keeps the dialog open (and says why).
    form.OkB->Click();
    QTimer::singleShot(0, [&] {
      stayedOpen = form.Visible() && form.ModalResult() == mrNone;
      form.CancelB->Click();
    });
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(view->BarType(), bcCodeEAN13);
  EXPECT_EQ(view->Zoom(), 1.5);
}

TEST_F(BarcodeEditor, OtherRotationsShowAsZero)
{
  // 45 degrees has no radio button of its own, so the dialog falls back to the one for 0.
  view->SetRotation(45);
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  ShowAndDo(
      form, [&] { EXPECT_TRUE(form.Rot0RB->Checked()); }, mrCancel);
}

TEST_F(BarcodeEditor, ZoomButtonsStepByATenthAndNeverReachZero)
{
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  ShowAndDo(
      form,
      [&] {
        form.ZoomUpB->Click();
        EXPECT_EQ(form.ZoomE->Text(), QStringLiteral("1.6"));
        // A step down from 0.05 would give -0.05, so the zoom goes to 1 instead. The next click
        // steps normally again, from 1 to 0.9.
        form.ZoomE->SetText(QStringLiteral("0.05"));
        form.ZoomDownB->Click();
        EXPECT_EQ(form.ZoomE->Text(), QStringLiteral("1"));
        form.ZoomDownB->Click();
        EXPECT_EQ(form.ZoomE->Text(), QStringLiteral("0.9"));
      },
      mrCancel);
}

TEST_F(BarcodeEditor, TheCodeButtonAsksTheDesignersExpressionEditor)
{
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  ShowAndDo(
      form,
      [&] {
        // With an empty answer the code must stay as it was. The designer is asked for the bare
        // expression, without the square brackets shown in the edit box; a real answer gets them
        // put round it.
        designer->Answer = QString();
        form.CodeE->Button()->Click();
        EXPECT_EQ(designer->Asked, QStringLiteral("<Data.\"EAN\">"));
        EXPECT_EQ(form.CodeE->Text(), QStringLiteral("[<Data.\"EAN\">]"));
        designer->Answer = QStringLiteral("<Data.\"SKU\">");
        form.CodeE->Button()->Click();
        EXPECT_EQ(form.CodeE->Text(), QStringLiteral("[<Data.\"SKU\">]"));
        form.OkB->Click();
      },
      mrCancel);
  EXPECT_EQ(view->Expression(), QStringLiteral("<Data.\"SKU\">"));
}

TEST(BarcodeCode, LiteralCodesAreTextExpressionsAreInSquareBrackets)
{
  // This test has no fixture, so it does the startup that SetUp does for the others.
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxBarCodeView view(nullptr);
  // The rows run in order on one view and build on each other. The second sets only the
  // expression, so Text still holds ABC-123 from the first. The third lacks its closing bracket,
  // so it is literal text and clears the expression. The last empties both.
  const struct {
    const char* Typed;
    const char* Expression;
    const char* Text;
  } cases[] = {
      {"ABC-123", "", "ABC-123"},
      {"[<Data.\"SKU\">]", "<Data.\"SKU\">", "ABC-123"},
      {"[1+2", "", "[1+2"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    vlxSetBarcodeCode(&view, QString::fromUtf8(c.Typed));
    EXPECT_EQ(view.Expression(), QString::fromUtf8(c.Expression));
    EXPECT_EQ(view.Text(), QString::fromUtf8(c.Text));
    // What the dialog shows again is what was typed.
    EXPECT_EQ(vlxBarcodeCode(&view), QString::fromUtf8(c.Typed));
  }
}

TEST_F(BarcodeEditor, TheSampleFollowsTypeAndOptions)
{
  TvlxBarcodeEditorForm form(nullptr, view.get(), designer.get());
  // Draws with the settings the controls hold at the moment of the call, so a changed check box or
  // code shows in the next sample without OK.
  const auto sample = [&form] {
    TBitmap bitmap;
    bitmap.SetSize(form.PaintBox->Width(), form.PaintBox->Height());
    form.DrawSample(bitmap.Canvas(), bitmap.Width(), bitmap.Height());
    return bitmap.Image();
  };
  // Counts pixels whose red and green are both below 100. Pure red text has a red value of 255 and
  // is not counted, which lets the test tell an error message from bars. The area must lie inside
  // the image, as its edges are included.
  const auto dark = [](const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        n += qRed(image.pixel(x, y)) < 100 && qGreen(image.pixel(x, y)) < 100;
    return n;
  };
  ShowAndDo(
      form,
      [&] {
        // A QR symbol fills the whole box and hides the two check boxes.
        form.TypeCB->SetItemIndex(int(bcCodeQR_4));
        // The change handler is called directly, so the test does not rely on SetItemIndex raising
        // the event.
        form.SettingsChange(form.TypeCB);
        EXPECT_FALSE(form.CheckSumCB->Visible());
        EXPECT_FALSE(form.TextCB->Visible());
        QImage image = sample();
        EXPECT_GT(dark(image, QRect(0, 0, 20, 20)), 100);  // a finder pattern's corner
        // Code 128 bars stand between x 40 and width - 40, from y 20 on.
        form.TypeCB->SetItemIndex(int(bcCode128B));
        form.SettingsChange(form.TypeCB);
        EXPECT_TRUE(form.CheckSumCB->Visible());
        // The fixture's object is turned by 180 degrees. The margins below are measured on an
        // upright code, so the rotation is reset first.
        form.Rot0RB->SetChecked(true);
        image = sample();
        EXPECT_EQ(dark(image, QRect(0, 0, 40, image.height())), 0);
        EXPECT_GT(dark(image, QRect(40, 20, image.width() - 80, 100)), 1000);
        // A code typed as it is shows in the sample (an expression shows
        // the stand-in code).
        form.CodeE->SetText(QStringLiteral("ABC-123"));
        // The image to compare with was taken while the edit box still held the fixture's
        // expression, so going back to that expression must give exactly the same picture.
        EXPECT_NE(sample(), image);
        form.CodeE->SetText(QStringLiteral("[<Data.\"EAN\">]"));
        EXPECT_EQ(sample(), image);
        // EAN-13 of "12345678" needs its check digit computed: without it
        // the sample says why in red (and shows no black).
        form.TypeCB->SetItemIndex(int(bcCodeEAN13));
        form.CheckSumCB->SetChecked(false);
        image = sample();
        EXPECT_EQ(dark(image, image.rect()), 0);
        form.CheckSumCB->SetChecked(true);
        image = sample();
        EXPECT_GT(dark(image, image.rect()), 1000);
      },
      mrCancel);
}

TEST_F(BarcodeEditor, EditRunsTheDialogForTheDesigner)
{
  // vlxEditBarcode makes its own form, so the test has to find the window by its title. If the
  // title changed, nothing would close the dialog and the test would hang. Closing the window
  // counts as not accepted, hence false.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Barcode Editor")) w->close();
  });
  EXPECT_FALSE(vlxEditBarcode(view.get(), designer.get()));
}

TEST_F(BarcodeEditor, TheComponentEditorsMenuAndCommands)
{
  // Started twice on purpose: the count at the end must still find a single registration.
  vlxBarcodeEditorStartup();
  vlxBarcodeEditorStartup();
  TvlxReportPage* page = new TvlxReportPage(report.get());
  auto* one = new TvlxBarCodeView(page);
  auto* two = new TvlxBarCodeView(page);
  auto* locked = new TvlxBarCodeView(page);
  locked->SetRestrictions({rfDontModify});
  for (TvlxBarCodeView* b : {one, two, locked}) {
    // All three start unchecked, so the menu item must show unchecked and a later change by the
    // command can be seen.
    b->SetCalcCheckSum(false);
    designer->SelectedObjects()->Add(b);
  }
  TPopupMenu menu(nullptr);
  // The editor is made for the first view, yet its commands act on the designer's whole selection,
  // leaving out objects with rfDontModify.
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(one, designer.get(), &menu));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ClassType(), TvlxBarcodeEditor::StaticClass());
  EXPECT_TRUE(editor->HasEditor());
  editor->GetMenuItems();
  ASSERT_EQ(menu.Items()->Count(), 6);
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 1);
  EXPECT_FALSE(menu.Items()->Items(0)->Checked());
  EXPECT_EQ(menu.Items()->Items(1)->Tag(), 2);
  EXPECT_EQ(menu.Items()->Items(2)->Tag(), 50);
  // The first argument is the Tag of the menu item and the second the new state: 1 sets the check
  // sum, 2 the text.
  EXPECT_TRUE(editor->Execute(1, true));
  EXPECT_TRUE(one->CalcCheckSum() && two->CalcCheckSum());
  EXPECT_FALSE(locked->CalcCheckSum());
  EXPECT_TRUE(editor->Execute(2, false));
  EXPECT_FALSE(one->ShowText());
  int registered = 0;
  for (int i = 0; i < vlxComponentEditorRegistry()->Count(); ++i)
    registered +=
        vlxComponentEditorRegistry()->GetItem(i)->ComponentEditor == TvlxBarcodeEditor::StaticClass();
  EXPECT_EQ(registered, 1);
  // Comes last because the checks above still read the registry.
  vlxFreeRegistries();
}
