// Rulers, the workspace's scroll box, the colour and line pickers and their
// popup form, offscreen: the ruler's scale as marks, the shared palette,
// and the pickers driven by mouse events sent to their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxPopupForm.h"
#include "platform/widgets/Forms.h"
#include "support/ScriptedUI.h"

using namespace velmora;

namespace {

// ---- rulers ---------------------------------------------------------------------------

struct Scale {
  // Twos and Fours count the short and the long ticks by their mark length. A mark of length 0
  // carries a label, and the texts are kept in the order in which Marks() returned them.
  int Twos = 0;
  int Fours = 0;
  QStringList Labels;
};

// LabelWidth goes straight to Marks(), so the spacing of the labels is tested with a given width
// and does not hang on a measured font.
Scale ScaleOf(const TvlxRuler& Ruler, int LabelWidth)
{
  Scale scale;
  for (const TvlxRulerMark& mark : Ruler.Marks(LabelWidth)) {
    if (mark.Length == 2) ++scale.Twos;
    if (mark.Length == 4) ++scale.Fours;
    if (mark.Length == 0) scale.Labels << mark.Text;
  }
  return scale;
}

TEST(Ruler, TicksAndLabelsInEveryUnitAndZoom)
{
  struct Case {
    const char* What;
    TvlxRulerUnits Units;
    Extended Zoom;
    int Width;
    int LabelWidth;
    bool Twos;  // millimetre (tenth) ticks shown
    bool Fours;
    const char* Labels;
  };
  // At zoom 1 a centimetre is 37.8 pixels, so 400 pixels reach label 10 (378) but not 11 (416); at
  // 0.55 it is 20.8 pixels and label 19 (395) still fits. The zooms 1 and 1.1, and 0.56 and 0.55,
  // stand on either side of the point where a kind of tick appears or goes. A label needs more
  // room than its own width: 30 pixels are too many for a step of 37.8, so each second centimetre
  // is labelled.
  const Case cases[] = {
      {"cm at 1: 5 mm ticks and a label a centimetre, no mm ticks", ruCM, 1, 400, 10, false, true,
       "1,2,3,4,5,6,7,8,9,10"},
      {"cm at 1.1: mm ticks appear", ruCM, 1.1, 400, 10, true, true, "1,2,3,4,5,6,7,8,9"},
      {"cm at 0.56: 5 mm ticks stay", ruCM, 0.56, 400, 10, false, true,
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18"},
      {"cm at 0.55: 5 mm ticks go", ruCM, 0.55, 400, 10, false, false,
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19"},
      {"cm with wide labels: one every two", ruCM, 1, 400, 30, false, true, "2,4,6,8,10"},
      {"inches at 1: tenth ticks", ruInches, 1, 400, 10, true, true, "1,2,3,4"},
      {"pixels: ticks every 50, labels every 100", ruPixels, 1, 900, 20, false, true,
       "100,200,300,400,500,600,700,800"},
      {"pixels: labels doubled apart", ruPixels, 1, 900, 80, false, true, "200,400,600,800"},
      {"pixels: labels quadrupled apart", ruPixels, 1, 900, 160, false, true, "400,800"},
      {"character cells: tenths too close to show", ruChars, 1, 100, 5, false, false, "1,2,3,4,5,6,7,8,9,10"},
      {"character cells: labels two cells apart", ruChars, 1, 100, 10, false, false, "2,4,6,8,10"},
      {"character cells at 5", ruChars, 5, 400, 10, true, true, "1,2,3,4,5,6,7,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh ruler per case keeps the units and zoom of one case out of the next.
    TvlxRuler ruler(nullptr);
    ruler.SetBounds(0, 0, c.Width, 20);
    ruler.SetUnits(c.Units);
    ruler.SetScale(c.Zoom);
    const Scale scale = ScaleOf(ruler, c.LabelWidth);
    // Ticks are compared by presence and not by number, while the labels are compared in full,
    // with their order.
    EXPECT_EQ(scale.Twos > 0, c.Twos);
    EXPECT_EQ(scale.Fours > 0, c.Fours);
    EXPECT_EQ(scale.Labels.join(u','), QString::fromLatin1(c.Labels));
  }
}

// Each expected position is the strip's offset, less the scroll, plus a rounded distance from the
// zero; the sums in the checks keep these parts visible.
TEST(Ruler, MarksStandWhereTheScaleSays)
{
  TvlxRuler ruler(nullptr);
  ruler.SetBounds(0, 0, 300, 20);
  ruler.SetOffset(22);
  // 1 cm = 37.7953 pixels; the strip starts at 22.
  std::vector<TvlxRulerMark> marks = ruler.Marks(10);
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[0], (TvlxRulerMark{22 + 19, 4, QString()}));  // 5 mm
  EXPECT_EQ(marks[1], (TvlxRulerMark{22 + 38, 0, QStringLiteral("1")}));
  // Scrolled by 40 pixels: nothing before the strip, the first centimetre
  // label moves left by 40.
  ruler.SetStart(40);
  // The zero now lies at 22 - 40 = -18. The 1 cm label would stand at -18 + 38 = 20, before the
  // strip's start at 22, and is dropped, so 15 mm at -18 + 57 = 39 becomes the first mark.
  marks = ruler.Marks(10);
  ASSERT_FALSE(marks.empty());
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[0], (TvlxRulerMark{-18 + 57, 4, QString()}));  // 15 mm
  EXPECT_EQ(marks[1], (TvlxRulerMark{-18 + 76, 0, QStringLiteral("2")}));
  // The position marker, 2.5 cm from the zero.
  ruler.SetStart(0);
  ruler.SetPosition(2.5);
  // 2.5 cm are 94.49 pixels, which round to 94.
  EXPECT_EQ(ruler.PositionMark(), 22 + 94);
  ruler.SetStart(200);
  // The place would be 22 - 200 + 94 = -84; a marker outside the strip is reported as -1.
  EXPECT_EQ(ruler.PositionMark(), -1);  // before the strip
  // Character cells count from the middle of the first cell (9.6 / 2).
  ruler.SetStart(0);
  ruler.SetUnits(ruChars);
  marks = ruler.Marks(5);
  ASSERT_FALSE(marks.empty());
  // The half cell and the cell are rounded separately: 4.8 to 5 and 9.6 to 10 give 37, where the
  // sum 14.4 rounded once would give 36.
  EXPECT_EQ(marks.front(), (TvlxRulerMark{22 + 5 + 10, 0, QStringLiteral("1")}));
  // A vertical ruler counts lines of 17 pixels.
  ruler.SetAlign(alLeft);
  ruler.SetBounds(0, 0, 20, 300);
  marks = ruler.Marks(5);
  ASSERT_FALSE(marks.empty());
  // The half goes to the even number, so the label stands at 22 + 8 + 17 = 47; rounding halves up
  // would put it at 48.
  EXPECT_EQ(marks.front(), (TvlxRulerMark{22 + 8 + 17, 0, QStringLiteral("1")}));  // 8.5 rounds to 8
}

TEST(Ruler, WidestLabel)
{
  TvlxRuler ruler(nullptr);
  ruler.SetBounds(0, 0, 900, 20);
  ruler.SetUnits(ruPixels);
  EXPECT_EQ(ruler.WidestLabel(), QStringLiteral("900"));
  ruler.SetUnits(ruCM);
  EXPECT_EQ(ruler.WidestLabel(), QStringLiteral("23"));  // Round(900 / 3.78) = 238 mm
  ruler.SetSize(400);
  // SetSize takes the place of the 900 from the bounds: 400 / 3.78 rounds to 106 mm, which holds
  // ten whole centimetres.
  EXPECT_EQ(ruler.WidestLabel(), QStringLiteral("10"));
}

// ---- the palette ----------------------------------------------------------------------

TEST(ColorPalette, RowsAndCustomSlots)
{
  // The palette is shared by the whole process, so it is reset before and after; colours left by
  // another test would occupy the free slots.
  vlxResetColorPalette();
  EXPECT_EQ(vlxPaletteColor(0), clNone);
  // A TColor holds blue, green and red from the high byte down, so this value is red.
  EXPECT_EQ(vlxPaletteColor(11), TColor(0x0000FF));
  EXPECT_EQ(vlxPaletteColor(32), clBtnFace);
  EXPECT_EQ(vlxPaletteColor(38), TColor(0x6ACFFF));
  EXPECT_EQ(vlxPaletteColor(39), TColor(0xFFF4CC));
  // A custom slot counts as free while it holds clBtnFace. Entry 32 holds the same colour but is
  // no custom slot: the first remembered colour goes to 40.
  for (int i = 40; i < vlxPaletteSize; ++i)
    EXPECT_EQ(vlxPaletteColor(i), clBtnFace) << i;

  vlxRememberColor(0x123456);
  vlxRememberColor(0x0000FF);  // held already: nothing changes
  vlxRememberColor(0x654321);
  EXPECT_EQ(vlxPaletteColor(40), TColor(0x123456));
  EXPECT_EQ(vlxPaletteColor(41), TColor(0x654321));
  EXPECT_EQ(vlxPaletteColor(42), clBtnFace);
  // The six greys 0x010101 to 0x060606 take slots 42 to 47, which leaves none free.
  for (int i = 0; i < 6; ++i)
    vlxRememberColor(0x010101 * (i + 1));
  EXPECT_EQ(vlxPaletteColor(47), TColor(0x060606));
  // Full: entries 41..47 move one place down, the new colour goes last.
  vlxRememberColor(0xABCDEF);
  // The oldest colour, 0x123456, has dropped out: 0x654321 went from 41 to 40 and 0x060606 from 47
  // to 46. The fixed entry 39 before the custom slots is not touched by the move.
  EXPECT_EQ(vlxPaletteColor(39), TColor(0xFFF4CC));
  EXPECT_EQ(vlxPaletteColor(40), TColor(0x654321));
  EXPECT_EQ(vlxPaletteColor(46), TColor(0x060606));
  EXPECT_EQ(vlxPaletteColor(47), TColor(0xABCDEF));
  vlxResetColorPalette();
}

// ---- pickers --------------------------------------------------------------------------

void Send(QWidget* Widget, QEvent::Type Type, int X, int Y)
{
  const QPointF pos(X, Y);
  // On a release the left button is the one that changed but is no longer held, so the set of held
  // buttons is empty then.
  QMouseEvent event(Type, pos, Widget->mapToGlobal(pos), Qt::LeftButton,
                    Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once, so the widget's handlers have run when Send() returns.
  QApplication::sendEvent(Widget, &event);
}

// Control has to survive the press, since its widget is asked for again for the release. A popup
// closed by the click still exists at that point, because its deletion waits for Settle().
void ClickAt(TControl* Control, int X, int Y)
{
  Send(Control->Widget(), QEvent::MouseButtonPress, X, Y);
  Send(Control->Widget(), QEvent::MouseButtonRelease, X, Y);
}

// Runs the queued work (a closed popup form frees itself that way).
void Settle()
{
  // processEvents() by itself can leave deferred deletions waiting, so they are sent explicitly.
  // Work done in one round may queue more, hence the repeats.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Records what a picker reports. The value is read from the sender while the handler runs, so a
// test needs no picker pointer once the popup has closed. Each handler casts the sender without a
// check and must be connected to its own kind of selector.
struct Changes {
  int Count = 0;
  TColor Color = clNone;
  int Style = -1;
  void ColorChanged(TObject* Sender)
  {
    ++Count;
    Color = static_cast<TvlxColorSelector*>(Sender)->Color();
  }
  void StyleChanged(TObject* Sender)
  {
    ++Count;
    Style = static_cast<TvlxLineSelector*>(Sender)->Style();
  }
};

// Gives each test a shown window with an opener panel from which a popup can drop. The palette is
// reset on both sides of a test, because a colour taken from the dialog changes it for the tests
// that follow.
class Pickers : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxResetColorPalette();
    FWindow.SetBounds(100, 100, 300, 200);
    FOpener = new TPanel(&FWindow);
    FOpener->SetParent(&FWindow);
    FOpener->SetBounds(10, 20, 40, 22);
    FOpener->SetTag(7);
    FWindow.Show();
  }
  void TearDown() override
  {
    // A test that ends with Close() leaves the popup's deletion queued; it is carried out here,
    // while the window and the opener still exist.
    Settle();
    vlxResetColorPalette();
  }

  // Constructing the selector is enough to open its popup form. The tests delete neither of them:
  // closing the form sets off its deletion. Seen is held by address and must outlive the last
  // notification.
  TvlxColorSelector* OpenColors(Changes& Seen)
  {
    auto* picker = new TvlxColorSelector(FOpener);
    picker->SetOnColorChanged(TNotifyEvent(&Seen, &Changes::ColorChanged));
    return picker;
  }

  TForm FWindow{nullptr};
  TPanel* FOpener = nullptr;
};

TEST_F(Pickers, ColorPickerOpensUnderItsOpener)
{
  Changes seen;
  TvlxColorSelector* picker = OpenColors(seen);
  TvlxPopupForm* form = picker->PopupForm();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(picker->Width(), 155);
  EXPECT_EQ(picker->Height(), 143);
  EXPECT_EQ(form->ClientWidth(), 155);
  EXPECT_EQ(form->ClientHeight(), 143);
  // The point is in the opener's own coordinates, 22 + 2 = 24 pixels below its top; ClientToScreen
  // makes it comparable with the form's Left and Top.
  const TPoint below = FOpener->ClientToScreen({0, FOpener->Height() + 2});
  EXPECT_EQ(form->Left(), below.X);
  EXPECT_EQ(form->Top(), below.Y);
  // The picker has taken over the Tag that the fixture gave the opener.
  EXPECT_EQ(picker->Tag(), 7);
  EXPECT_EQ(picker->BtnCaption(), QStringLiteral("Other..."));
  form->Close();
}

TEST_F(Pickers, ChoosingASwatchSetsTheColourAndFreesThePopup)
{
  Changes seen;
  TvlxColorSelector* picker = OpenColors(seen);
  // A QPointer turns null when its widget is destroyed, so the deletion can be checked without
  // touching the freed object.
  QPointer<QWidget> form = picker->PopupForm()->Widget();
  // Row 2, column 3: $00CCFF.
  const TRect cell = TvlxColorSelector::CellRect(2, 3);
  ClickAt(picker, cell.Left + 3, cell.Top + 3);
  EXPECT_EQ(seen.Count, 1);
  EXPECT_EQ(seen.Color, TColor(0x00CCFF));
  Settle();
  EXPECT_TRUE(form.isNull());
  EXPECT_GT(vlxPopupFormClosedAt(), 0);
}

TEST_F(Pickers, TheNoColourCellAndClampedPositions)
{
  struct Case {
    int X, Y;
    TColor Expected;
  };
  // With cells 18 pixels apart from 8 on, the column is (X - 8) / 18. X = 2 lies before the first
  // cell and counts as column 0; 154 gives 8, past the last column, and is held to that one. The
  // point 150, 110 gives column 7 and row 5, a custom slot still at clBtnFace.
  const Case cases[] = {{12, 12, clNone}, {2, 2, clNone}, {154, 12, 0x800080}, {150, 110, clBtnFace}};
  for (const Case& c : cases) {
    Changes seen;
    TvlxColorSelector* picker = OpenColors(seen);
    ClickAt(picker, c.X, c.Y);
    EXPECT_EQ(seen.Color, c.Expected) << c.X << "," << c.Y;
    Settle();
  }
}

TEST_F(Pickers, OtherTwiceFillsTheFirstTwoFreeCustomSlots)
{
  // The scripted answers replace the colour dialog and are used up in the order pushed, so they
  // must be queued before the click that asks for them.
  test::ScriptedUI ui;
  ui->PushColor(0x112233);
  ui->PushColor(0x445566);
  for (TColor expected : {TColor(0x112233), TColor(0x445566)}) {
    Changes seen;
    TvlxColorSelector* picker = OpenColors(seen);
    // This colour is in the fixed part of the palette already and takes no custom slot, so 40 is
    // still the first free one.
    picker->SetColor(0x0000FF);
    ClickAt(picker, 70, 125);  // the "Other..." button
    EXPECT_EQ(seen.Color, expected);
    Settle();
  }
  ASSERT_EQ(ui->Requests().size(), 2);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukColorDialog);
  EXPECT_EQ(vlxPaletteColor(40), TColor(0x112233));
  EXPECT_EQ(vlxPaletteColor(41), TColor(0x445566));
  EXPECT_EQ(vlxPaletteColor(42), clBtnFace);
}

TEST_F(Pickers, CancelledOtherChangesNothing)
{
  test::ScriptedUI ui;
  ui->PushCancel();
  Changes seen;
  TvlxColorSelector* picker = OpenColors(seen);
  QPointer<QWidget> form = picker->PopupForm()->Widget();
  // Setting the colour from code notifies nobody: the count is still 0 after this and the
  // cancelled dialog.
  picker->SetColor(0x0000FF);
  ClickAt(picker, 70, 125);
  EXPECT_EQ(seen.Count, 0);
  Settle();
  // The popup goes away after a cancelled dialog too.
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(vlxPaletteColor(40), clBtnFace);
}

TEST_F(Pickers, LinePickerRows)
{
  struct Case {
    int Y;
    int Style;
  };
  // The top 5 pixels choose the solid style; past the rows, the double one.
  const Case cases[] = {{0, 0}, {4, 0}, {5, 0}, {20, 0}, {21, 1}, {60, 3}, {85, 5}, {100, 5}, {105, 5}};
  // The rows are 16 pixels high from Y = 5 on: 20 gives 15 / 16 = 0, 21 gives 1, 60 gives 3 and
  // 100 gives 5. For 105 the quotient is 6, which is held to the last style, 5.
  for (const Case& c : cases) {
    Changes seen;
    auto* picker = new TvlxLineSelector(FOpener);
    EXPECT_EQ(picker->Width(), 98);
    EXPECT_EQ(picker->Height(), 106);
    picker->SetOnStyleChanged(TNotifyEvent(&seen, &Changes::StyleChanged));
    QPointer<QWidget> form = picker->PopupForm()->Widget();
    ClickAt(picker, 40, c.Y);
    EXPECT_EQ(seen.Style, c.Style) << c.Y;
    EXPECT_EQ(seen.Count, 1);
    Settle();
    EXPECT_TRUE(form.isNull());
  }
}

TEST_F(Pickers, HighlightFollowsThePointer)
{
  Changes seen;
  TvlxColorSelector* picker = OpenColors(seen);
  // The picker paints its swatches and the mark of the cell under the
  // pointer; a picture shows the mark's colour around the cell.
  Send(picker->Widget(), QEvent::MouseMove, 8 + 18 * 4 + 3, 8 + 18 * 1 + 3);
  // The widget is drawn into an image, so pixels can be read without a screen. The mark's colour
  // $C56A31 is in blue, green, red order and reads as 31, 6A, C5 in a QColor.
  QImage image(picker->Widget()->size(), QImage::Format_RGB32);
  picker->Widget()->render(&image);
  // Cell (1, 4) lies at 80..92, 26..38; its mark starts at 77, 23 in $C56A31.
  EXPECT_EQ(image.pixelColor(77, 30), QColor(0x31, 0x6A, 0xC5));
  // The middle of the cell keeps its own colour, so the mark surrounds the swatch and does not
  // cover it.
  EXPECT_EQ(image.pixelColor(86, 32), QColor(0x00, 0xFF, 0x00));  // the swatch: $00FF00
  picker->PopupForm()->Close();
}

// ---- scroll box -----------------------------------------------------------------------

struct Keys {
  QList<int> Down, Up;
  QString Pressed;
  void KeyDown(TObject*, quint16& Key, TShiftState) { Down << Key; }
  void KeyUp(TObject*, quint16& Key, TShiftState) { Up << Key; }
  void KeyPress(TObject*, QChar& Key) { Pressed += Key; }
};

TEST(ScrollBox, HandsKeysToItsWindowedChildren)
{
  TForm form(nullptr);
  auto* box = new TvlxScrollBox(&form);
  box->SetParent(&form);
  // The form owns the panel, but its parent is the box, and it is as a child of the box that it
  // receives the keys.
  auto* workspace = new TPanel(&form);
  workspace->SetParent(box);
  Keys keys;
  workspace->SetOnKeyDown(TKeyEvent(&keys, &Keys::KeyDown));
  workspace->SetOnKeyUp(TKeyEvent(&keys, &Keys::KeyUp));
  workspace->SetOnKeyPress(TKeyPressEvent(&keys, &Keys::KeyPress));
  // With these flags the box claims the arrows and Tab, which dialog navigation would otherwise
  // use to move the focus.
  EXPECT_EQ(box->DialogCode(), DLGC_WANTARROWS | DLGC_WANTTAB);

  QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(box->Widget(), &down);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(box->Widget(), &typed);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(box->Widget(), &up);
  // Two presses were sent, so the list of key-downs is searched for the arrow; with a single
  // release, the list of key-ups can be compared whole.
  EXPECT_TRUE(keys.Down.contains(VK_LEFT));
  EXPECT_EQ(keys.Up, QList<int>{VK_LEFT});
  EXPECT_EQ(keys.Pressed, QStringLiteral("a"));
}

}  // namespace
