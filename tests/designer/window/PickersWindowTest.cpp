// The rulers and pickers in a real window on an X server of the test's own,
// driven with real clicks and keys; screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxPopupForm.h"
#include "designer/vlxUnicodeMemo.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/Forms.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A stand-in for the designer window: rulers along a page area, and the
// tool buttons that open the two pickers.
class PickerWindow {
 public:
  PickerWindow()
  {
    FForm.SetCaption(QStringLiteral("Pickers"));
    FForm.SetBounds(60, 60, 520, 380);
    TopRuler = new TvlxRuler(&FForm);
    TopRuler->SetParent(&FForm);
    TopRuler->SetAlign(alTop);
    TopRuler->SetHeight(24);
    TopRuler->SetOffset(22);
    LeftRuler = new TvlxRuler(&FForm);
    LeftRuler->SetParent(&FForm);
    LeftRuler->SetAlign(alLeft);
    LeftRuler->SetWidth(24);
    LeftRuler->SetUnits(ruInches);
    LeftRuler->SetPosition(1.5);
    ColorButton = Button(40, 40, QStringLiteral("Fill"), &PickerWindow::OpenColors);
    LineButton = Button(140, 40, QStringLiteral("Line"), &PickerWindow::OpenLines);
    Memo = new TUnicodeMemo(&FForm);
    Memo->SetParent(&FForm);
    Memo->SetBounds(40, 200, 300, 80);
    FForm.Show();
  }

  TButton* Button(int Left, int Top, const QString& Caption, void (PickerWindow::*Click)(TObject*))
  {
    auto* button = new TButton(&FForm);
    button->SetParent(&FForm);
    button->SetBounds(Left, Top, 80, 26);
    button->SetCaption(Caption);
    button->SetOnClick(TNotifyEvent(this, Click));
    return button;
  }

  void OpenColors(TObject* Sender)
  {
    Colors = new TvlxColorSelector(static_cast<TControl*>(Sender));
    Colors->SetColor(Chosen);
    Colors->SetOnColorChanged(TNotifyEvent(this, &PickerWindow::ColorChanged));
    Popup = Colors->PopupForm()->Widget();
  }
  void OpenLines(TObject* Sender)
  {
    Lines = new TvlxLineSelector(static_cast<TControl*>(Sender));
    Lines->SetOnStyleChanged(TNotifyEvent(this, &PickerWindow::StyleChanged));
    Popup = Lines->PopupForm()->Widget();
  }
  void ColorChanged(TObject* Sender)
  {
    ++Changes;
    Chosen = static_cast<TvlxColorSelector*>(Sender)->Color();
    FForm.SetColor(Chosen);
  }
  void StyleChanged(TObject* Sender)
  {
    ++Changes;
    Style = static_cast<TvlxLineSelector*>(Sender)->Style();
  }

  // Opens a picker with a real click on its button; true when its popup
  // window shows.
  bool Open(TButton* Opener)
  {
    Popup = nullptr;
    if (!RealInput::Click(ScreenCentre(Opener->Widget()))) return false;
    return WaitFor([this] { return !Popup.isNull(); }) && WaitExposed(Popup);
  }

  TForm FForm{nullptr};
  TvlxRuler* TopRuler = nullptr;
  TvlxRuler* LeftRuler = nullptr;
  TButton* ColorButton = nullptr;
  TButton* LineButton = nullptr;
  TUnicodeMemo* Memo = nullptr;
  // Valid while the picker's popup shows.
  TvlxColorSelector* Colors = nullptr;
  TvlxLineSelector* Lines = nullptr;
  QPointer<QWidget> Popup;
  int Changes = 0;
  TColor Chosen = clNone;
  int Style = -1;
};

class RealPickers : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    vlxResetColorPalette();
    ASSERT_TRUE(WaitExposed(W.FForm.Widget()));
  }
  void TearDown() override { vlxResetColorPalette(); }

  PickerWindow W;
};

// Whether the screen shows Color at a point (within a few seconds).
bool Shows(QPoint Global, const QColor& Color)
{
  return WaitFor([&] { return ScreenPixel(Global) == Color; });
}

TEST_F(RealPickers, ColourChosenWithRealClicks)
{
  ASSERT_TRUE(W.Open(W.ColorButton));
  // The popup stands under its button's left edge.
  const QPoint below = W.ColorButton->Widget()->mapToGlobal(QPoint(0, W.ColorButton->Height() + 2));
  EXPECT_EQ(W.Popup->window()->geometry().topLeft(), below);

  // Hover over row 2, column 3 ($00CCFF): the picker marks that cell.
  const TRect cell = TvlxColorSelector::CellRect(2, 3);
  const QPoint swatch = ScreenPoint(W.Colors->Widget(), QPoint(cell.Left + 6, cell.Top + 6));
  ASSERT_TRUE(RealInput::MoveTo(swatch));
  // What a person sees: the swatch in its colour, the mark around it.
  EXPECT_TRUE(Shows(swatch, QColor(0xFF, 0xCC, 0x00)));
  EXPECT_TRUE(
      Shows(ScreenPoint(W.Colors->Widget(), QPoint(cell.Left - 3, cell.Top + 6)), QColor(0x31, 0x6A, 0xC5)));
  EXPECT_FALSE(Screenshot(QStringLiteral("color-picker-open")).isEmpty());

  ASSERT_TRUE(RealInput::Click(swatch));
  ASSERT_TRUE(WaitFor([&] { return W.Changes == 1; }));
  EXPECT_EQ(W.Chosen, TColor(0x00CCFF));
  // The popup closed and freed itself.
  EXPECT_TRUE(WaitFor([&] { return W.Popup.isNull(); }));
  // The window took the chosen colour.
  EXPECT_TRUE(Shows(ScreenPoint(W.FForm.Widget(), QPoint(300, 150)), QColor(0xFF, 0xCC, 0x00)));
  Screenshot(QStringLiteral("color-picker-chosen"));
}

TEST_F(RealPickers, ClickOutsideClosesAndFreesThePopup)
{
  ASSERT_TRUE(W.Open(W.ColorButton));
  Screenshot(QStringLiteral("color-picker-before-outside-click"));
  ASSERT_TRUE(RealInput::Click(ScreenPoint(W.FForm.Widget(), QPoint(450, 330))));
  EXPECT_TRUE(WaitFor([&] { return W.Popup.isNull(); }));
  EXPECT_EQ(W.Changes, 0);
  EXPECT_GT(vlxPopupFormClosedAt(), 0);
  // A new picker opens again from the same button.
  ASSERT_TRUE(W.Open(W.ColorButton));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("Escape")));
  EXPECT_TRUE(WaitFor([&] { return W.Popup.isNull(); }));
}

TEST_F(RealPickers, LineStyleChosenWithARealClick)
{
  ASSERT_TRUE(W.Open(W.LineButton));
  // Row 3: dash-dot.
  const QPoint row = ScreenPoint(W.Lines->Widget(), QPoint(49, 16 * 3 + 12));
  ASSERT_TRUE(RealInput::MoveTo(row));
  Screenshot(QStringLiteral("line-picker-open"));
  ASSERT_TRUE(RealInput::Click(row));
  ASSERT_TRUE(WaitFor([&] { return W.Changes == 1; }));
  EXPECT_EQ(W.Style, 3);
  EXPECT_TRUE(WaitFor([&] { return W.Popup.isNull(); }));
}

TEST_F(RealPickers, RulersShowTheirScales)
{
  QWidget* top = W.TopRuler->Widget();
  // The 5 mm tick of the top ruler (x = 22 + 19, from 7 to 11 pixels down)
  // is black on the white strip; the strip beside it is white.
  EXPECT_TRUE(Shows(ScreenPoint(top, QPoint(41, 9)), QColor(Qt::black)));
  EXPECT_TRUE(Shows(ScreenPoint(top, QPoint(44, 9)), QColor(Qt::white)));
  // The left ruler's position marker at 1.5 inches (144 pixels below the
  // strip's start, 3 to 16 pixels across).
  EXPECT_TRUE(Shows(ScreenPoint(W.LeftRuler->Widget(), QPoint(4, 144)), QColor(Qt::black)));
  EXPECT_FALSE(Screenshot(QStringLiteral("rulers")).isEmpty());
}

TEST_F(RealPickers, UnicodeMemoTakesTypedCharacters)
{
  ASSERT_TRUE(RealInput::Click(ScreenCentre(W.Memo->Widget())));
  ASSERT_TRUE(WaitFor([&] { return W.Memo->Focused(); }));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("a\u4E2D\U0001F600")));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("b")));
  EXPECT_TRUE(WaitFor([&] { return W.Memo->Text() == QStringLiteral("a\u4E2D\U0001F600\r\nb"); }))
      << W.Memo->Text().toStdString();
  Screenshot(QStringLiteral("unicode-memo"));
}

}  // namespace
