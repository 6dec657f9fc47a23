// The barcode editor in a real window on an X server of the test's own,
// driven with real clicks and keys as a person would; screenshots in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "core/vlxStartup.h"
#include "objects/barcode/design/vlxBarcodeEditor.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/widgets/Buttons.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The widget as a person sees it: the screen photographed (kept under Name)
// and cut to the widget's rectangle.
QImage Seen(QWidget* Widget, const QString& Name)
{
  const QImage screen(Screenshot(Name));
  return screen.copy(QRect(ScreenPoint(Widget, QPoint(0, 0)), Widget->size()));
}

// How often a straight line of a picture changes between dark and light.
int Changes(const QImage& Image, QPoint From, QPoint To)
{
  const int steps = std::max(std::abs(To.x() - From.x()), std::abs(To.y() - From.y()));
  int changes = 0;
  bool dark = false;
  for (int k = 0; k <= steps; ++k) {
    const QPoint p = From + (To - From) * k / std::max(1, steps);
    const bool d = qGray(Image.pixel(p)) < 128;
    if (k > 0 && d != dark) ++changes;
    dark = d;
  }
  return changes;
}

// The sample's bars stand upright (Across false) or run across the paint
// box: a line through the bars crosses many of them, a line along them
// (clear of the text) none.
bool SampleBars(QWidget* Box, bool Across, const QString& Name)
{
  const QPoint down[2] = {QPoint(120, 24), QPoint(120, 150)};
  const QPoint along[2] = {QPoint(50, 110), QPoint(200, 110)};
  return WaitFor([&] {
    const QImage seen = Seen(Box, Name);
    if (seen.isNull()) return false;
    const int crossing = Across ? Changes(seen, down[0], down[1]) : Changes(seen, along[0], along[1]);
    const int parallel = Across ? Changes(seen, along[0], along[1]) : Changes(seen, down[0], down[1]);
    return crossing > 20 && parallel == 0;
  });
}

}  // namespace

TEST(RealBarcodeEditor, ChangesMadeWithRealInputReachTheObjectOnOK)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxBarCodeView view(nullptr);
  view.SetBarType(bcCode128B);
  view.SetZoom(1);
  TvlxBarcodeEditorForm form(nullptr, &view, nullptr);
  bool done = false;
  // The steps a person takes while the dialog runs modally; a failed step
  // cancels it, so the test ends instead of waiting for a click.
  const auto steps = [&] {
    ASSERT_TRUE(WaitExposed(form.Widget()));
    // The sample of the object's Code 128 stands in the paint box.
    QWidget* box = form.PaintBox->Widget();
    EXPECT_TRUE(SampleBars(box, false, QStringLiteral("barcode-editor-code128")));

    // Turned by 90 degrees with a click on the round mark of its radio
    // button: the sample's bars then run across.
    QWidget* radio = form.Rot90RB->Widget();
    ASSERT_TRUE(RealInput::Click(ScreenPoint(radio, QPoint(8, radio->height() / 2))));
    EXPECT_TRUE(WaitFor([&] { return form.Rot90RB->Checked(); }));
    EXPECT_TRUE(SampleBars(box, true, QStringLiteral("barcode-editor-code128-90")));
    // Two quick clicks on the zoom's up button (a double click) are two steps.
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form.ZoomUpB->Widget())));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form.ZoomUpB->Widget())));
    EXPECT_TRUE(WaitFor([&] { return form.ZoomE->Text() == QStringLiteral("1.2"); }))
        << form.ZoomE->Text().toStdString();
    // The last type of the list (QR-32), chosen from the keyboard: the
    // check boxes go and the symbol fills the box from its corner.
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form.TypeCB->Widget())));
    Pump(300);
    ASSERT_TRUE(RealInput::Key(QStringLiteral("End")));
    ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
    EXPECT_TRUE(WaitFor([&] { return form.TypeCB->ItemIndex() == int(bcCodeQR_32); }));
    EXPECT_TRUE(WaitFor([&] { return !form.CheckSumCB->Widget()->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(ScreenPoint(box, QPoint(2, 2))) == QColor(Qt::black); }));
    Screenshot(QStringLiteral("barcode-editor-qr"));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form.OkB->Widget())));
    ASSERT_TRUE(WaitFor([&] { return form.ModalResult() == mrOk; }));
    done = true;
  };
  QTimer::singleShot(0, [&] {
    steps();
    if (!done) form.SetModalResult(mrCancel);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(done);
  EXPECT_EQ(view.BarType(), bcCodeQR_32);
  EXPECT_EQ(view.Rotation(), 90);
  EXPECT_EQ(view.Zoom(), 1.2);
}
