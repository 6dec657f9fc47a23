/*
 * Exercises buttons, images, timers, dialogs, masked edits and the date picker through their
 * public setters and then checks state, geometry or converted format strings. Mouse input is built
 * as Qt events and sent straight to a control's widget, so handlers have run by the time the
 * helper returns. Dialog tests install scripted UI services first and queue an answer before each
 * Execute, which then returns without a user. A small counter object receives the notify events
 * where a test needs to know how often a handler ran.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "platform/base/DateUtils.h"
#include "platform/base/SysUtils.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Mask.h"

using namespace velmora;

namespace {

// Installs scripted UI services for its own lifetime and puts the previous ones back at the end.
// SetUIServices takes over the new object, so the raw pointer kept here is only for access and
// must not be deleted.
class ScriptedUI {
 public:
  ScriptedUI()
      : FServices(new ScriptedUIServices), FPrevious(SetUIServices(std::unique_ptr<UIServices>(FServices)))
  {
  }
  ~ScriptedUI() { SetUIServices(std::move(FPrevious)); }
  ScriptedUIServices* operator->() const { return FServices; }

 private:
  // Has to stay declared before FPrevious: members are initialised in declaration order, and the
  // initialiser of FPrevious wraps this pointer.
  ScriptedUIServices* FServices;
  std::unique_ptr<UIServices> FPrevious;
};

// One left-button event at a point of the widget (its centre by default).
void SendMouse(QWidget* widget, QEvent::Type type, QPointF pos = QPointF(-1, -1))
{
  // A negative x asks for the centre, so points left of the widget cannot be sent with this
  // helper.
  if (pos.x() < 0) pos = QPointF(widget->width() / 2.0, widget->height() / 2.0);
  // Qt's buttons argument is the state after the event: on a release the left button caused the
  // event but is no longer held.
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget)
{
  SendMouse(widget, QEvent::MouseButtonPress);
  SendMouse(widget, QEvent::MouseButtonRelease);
}

// Any handler of the notify type can be bound to OnClick; the timer test uses it to count ticks.
struct Counter {
  int Clicks = 0;
  void OnClick(TObject*) { ++Clicks; }
};

}  // namespace

TEST(ExtraControls, BitBtnKindsAreStandardButtons)
{
  TForm form(nullptr);
  auto* ok = new TBitBtn(&form);
  ok->SetParent(&form);
  // The kind alone sets caption, modal result and the default flag, and the form learns of its new
  // default button from it.
  ok->SetKind(bkOK);
  EXPECT_EQ(ok->Caption(), QStringLiteral("OK"));
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  EXPECT_EQ(form.DefaultButton(), ok);
  auto* no = new TBitBtn(&form);
  no->SetParent(&form);
  no->SetKind(bkNo);
  EXPECT_TRUE(no->Cancel());
  EXPECT_EQ(no->ModalResult(), mrNo);
  EXPECT_EQ(GetPropText(no, QStringLiteral("Kind")), QStringLiteral("bkNo"));
  auto* close = new TBitBtn(&form);
  close->SetParent(&form);
  close->SetKind(bkClose);
  form.Show();
  // No OnClick is set: the bkClose kind by itself closes the form, which is shown modeless here.
  Click(close->Widget());
  EXPECT_FALSE(form.Visible());
}

TEST(ExtraControls, GlyphsTakeTheirFirstFrameWithTheBottomLeftColourTransparent)
{
  TBitmap glyph;
  // Two frames of 4 by 4 side by side, red with a white bottom row. The bottom left pixel is
  // therefore white, and white is what becomes transparent.
  glyph.SetSize(8, 4);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(0, 0, 8, 4));
  glyph.Canvas()->Brush()->SetColor(clWhite);
  glyph.Canvas()->FillRect(Rect(0, 3, 8, 4));
  const QImage image = GlyphImage(glyph, 2, true);
  EXPECT_EQ(image.size(), QSize(4, 4));
  EXPECT_EQ(qAlpha(image.pixel(0, 3)), 0);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
  // With one frame there is no separate disabled picture, so a grey one is derived: equal red and
  // green parts, where plain red would have 255 and 0.
  const QImage disabled = GlyphImage(glyph, 1, false);
  EXPECT_EQ(qRed(disabled.pixel(1, 1)), qGreen(disabled.pixel(1, 1)));
  TBitBtn button(nullptr);
  button.SetGlyph(&glyph);
  EXPECT_FALSE(static_cast<QPushButton*>(button.Widget())->icon().isNull());
}

TEST(ExtraControls, SpeedButtonGroupsKeepOneButtonDown)
{
  TForm form(nullptr);
  Counter counter;
  std::vector<TSpeedButton*> buttons;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TSpeedButton(&form);
    b->SetParent(&form);
    b->SetLeft(30 * i);
    // Sharing a group index other than 0 ties the three buttons together.
    b->SetGroupIndex(1);
    b->SetOnClick(TNotifyEvent(&counter, &Counter::OnClick));
    buttons.push_back(b);
  }
  Click(buttons[1]->Widget());
  EXPECT_EQ(counter.Clicks, 1);
  EXPECT_TRUE(buttons[1]->Down());
  Click(buttons[2]->Widget());
  EXPECT_FALSE(buttons[1]->Down());
  EXPECT_TRUE(buttons[2]->Down());
  Click(buttons[2]->Widget());
  EXPECT_TRUE(buttons[2]->Down());  // the group does not allow all up
  // Set on one button, yet it holds for the group: the next click on buttons[2] may now release
  // it.
  buttons[0]->SetAllowAllUp(true);
  Click(buttons[2]->Widget());
  EXPECT_FALSE(buttons[2]->Down());
  // Each of the four clicks runs OnClick, also the one that left the button down.
  EXPECT_EQ(counter.Clicks, 4);
  TSpeedButton alone(nullptr);
  alone.SetDown(true);
  EXPECT_FALSE(alone.Down());  // without a group a speed button never stays down
}

TEST(ExtraControls, SpeedButtonClicksOnEveryReleaseOfADoubleClick)
{
  // Two quick clicks, as Qt delivers them: press, release, then press and
  // double click for the second press, release. Each release clicks, as
  // two steps of a zoom button must.
  TForm form(nullptr);
  Counter counter;
  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  button->SetOnClick(TNotifyEvent(&counter, &Counter::OnClick));
  QWidget* widget = button->Widget();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
    SendMouse(widget, type);
  EXPECT_EQ(counter.Clicks, 2);
  // A press released outside the button is no click.
  SendMouse(widget, QEvent::MouseButtonPress);
  // The point lies 5 pixels past the right edge, but the event still goes to the button, as Qt
  // keeps sending to the widget that took the press.
  SendMouse(widget, QEvent::MouseButtonRelease, QPointF(widget->width() + 5, 2));
  EXPECT_EQ(counter.Clicks, 2);
}

TEST(ExtraControls, ImagesSizeAndPlaceTheirPicture)
{
  TImage image(nullptr);
  TBitmap bitmap;
  bitmap.SetSize(40, 20);
  image.SetAutoSize(true);
  image.Picture()->SetGraphic(&bitmap);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 20);
  image.SetAutoSize(false);
  image.SetBounds(0, 0, 100, 100);
  // Without centring or stretching, the 40 by 20 picture sits at the top left in its own size.
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 40, 20));
  image.SetCenter(true);
  // Centred in 100 by 100: (100 - 40) / 2 = 30 from the left and (100 - 20) / 2 = 40 from the top.
  EXPECT_EQ(image.DestRect(), Rect(30, 40, 70, 60));
  image.SetStretch(true);
  image.SetProportional(true);
  // The width limits the scale to 100 / 40 = 2.5, so the height becomes 50; centring still applies
  // and leaves 25 above and below.
  EXPECT_EQ(image.DestRect(), Rect(0, 25, 100, 75));
  image.SetProportional(false);
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 100, 100));
  TImage empty(nullptr);
  empty.SetBounds(0, 0, 16, 8);
  // Asking an image without a picture for its canvas gives it a bitmap of the control's size.
  empty.Canvas()->Pixels(0, 0);
  EXPECT_EQ(empty.Picture()->Width(), 16);
}

TEST(ExtraControls, TimersRunOnlyWithAHandler)
{
  TTimer timer(nullptr);
  Counter counter;
  EXPECT_TRUE(timer.Enabled());
  timer.SetInterval(1);
  timer.SetOnTimer(TNotifyEvent(&counter, &Counter::OnClick));
  // Waiting for the second tick shows that the timer repeats, not just that it fires.
  while (counter.Clicks < 2)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  timer.SetEnabled(false);
  const int seen = counter.Clicks;
  // Events already queued when the timer was switched off must not bring another tick.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Clicks, seen);
}

TEST(ExtraControls, DialogComponentsAskTheUIServices)
{
  ScriptedUI ui;
  TOpenDialog open(nullptr);
  open.SetFilter(QStringLiteral("Templates|*.vl3|All|*.*"));
  // Adds to the default options instead of replacing them; the check for ofHideReadOnly below
  // relies on that.
  open.SetOptions(open.Options() + TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  open.SetFileName(QStringLiteral("old.vl3"));
  // Answers are queued before Execute asks for them. A cancelled dialog returns false and keeps
  // the old file name.
  ui->PushCancel();
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName(), QStringLiteral("old.vl3"));
  // The first file becomes FileName, the full choice goes to Files, and the 2 comes back as the
  // filter index.
  ui->PushFiles({QStringLiteral("/tmp/a.vl3"), QStringLiteral("/tmp/b.vl3")}, 2);
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), QStringLiteral("/tmp/a.vl3"));
  EXPECT_EQ(open.Files()->Count(), 2);
  EXPECT_EQ(open.FilterIndex(), 2);
  const auto& request = ui->Requests().last();
  EXPECT_EQ(request.Kind, ScriptedUIServices::ukFileDialog);
  EXPECT_FALSE(request.FileParams.Save);
  EXPECT_TRUE(request.FileParams.Has(ofAllowMultiSelect));
  EXPECT_TRUE(request.FileParams.Has(ofHideReadOnly));
  TSaveDialog save(nullptr);
  ui->PushFiles({QStringLiteral("/tmp/out.pdf")});
  EXPECT_TRUE(save.Execute());
  EXPECT_TRUE(ui->Requests().last().FileParams.Save);

  TColorDialog color(nullptr);
  ui->PushColor(clRed);
  EXPECT_TRUE(color.Execute());
  EXPECT_EQ(color.Color(), clRed);
  ui->PushCancel();
  EXPECT_FALSE(color.Execute());
  EXPECT_EQ(color.Color(), clRed);

  TFontDialog font(nullptr);
  TFontDescription chosen;
  chosen.Name = QStringLiteral("Arial");
  chosen.Size = 30;
  chosen.Bold = true;
  chosen.Color = clBlue;
  // The limit takes effect through this option: the chosen size 30 comes back as 24.
  font.SetOptions(font.Options() + TFontDialogOptions{fdLimitSize});
  font.SetMaxFontSize(24);
  ui->PushFont(chosen);
  EXPECT_TRUE(font.Execute());
  EXPECT_EQ(font.Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(font.Font()->Size(), 24);
  EXPECT_TRUE(font.Font()->HasStyle(fsBold));
  EXPECT_EQ(font.Font()->Color(), clBlue);
  // The text lists the set's members in their declared order, not the order they were added in, so
  // the default ofEnableSizing comes last.
  EXPECT_EQ(GetPropText(&open, QStringLiteral("Options")),
            QStringLiteral("[ofHideReadOnly,ofAllowMultiSelect,ofFileMustExist,ofEnableSizing]"));
}

TEST(ExtraControls, EditMasksBecomeQtInputMasks)
{
  const QString date = QString(FormatSettings().DateSeparator);
  // The digits swap meaning: 9 is an optional digit in an edit mask and a required one in Qt, and
  // 0 the reverse. The slash becomes the locale's date separator, the leading ! is dropped and the
  // last field gives Qt's blank character.
  EXPECT_EQ(QtInputMask(QStringLiteral("!99/99/0000;1;_")),
            QStringLiteral("00") + date + QStringLiteral("00") + date + QStringLiteral("9999;_"));
  EXPECT_EQ(QtInputMask(QStringLiteral("(000) 000-0000;0;*")), QStringLiteral("(999) 999-9999;*"));
  EXPECT_EQ(QtInputMask(QStringLiteral(">LL<ll;1;_")), QStringLiteral(">AA<aa;_"));
  // Escaped characters, the semicolon included, stay literals. With no fields after the mask, the
  // blank character defaults to an underscore.
  EXPECT_EQ(QtInputMask(QStringLiteral("\\A\\;CcAa#")), QStringLiteral("\\A\\;XxNn#;_"));
  EXPECT_EQ(QtInputMask(QString()), QString());

  TMaskEdit edit(nullptr);
  // A 0 in the second field keeps literals out of Text, while EditText still shows them; with a 1,
  // as in the next mask, Text includes them.
  edit.SetEditMask(QStringLiteral("000-000;0;_"));
  edit.SetText(QStringLiteral("123456"));
  EXPECT_EQ(edit.EditText(), QStringLiteral("123-456"));
  EXPECT_EQ(edit.Text(), QStringLiteral("123456"));
  edit.SetEditMask(QStringLiteral("LL-00;1;_"));
  edit.SetText(QStringLiteral("AB-12"));
  EXPECT_EQ(edit.Text(), QStringLiteral("AB-12"));
  edit.SetText(QStringLiteral("AB"));
  // Unfilled positions read as blanks, so Text keeps the full length of the mask.
  EXPECT_EQ(edit.Text(), QStringLiteral("AB-  "));
  edit.SetEditMask(QString());
  edit.SetText(QStringLiteral("free text"));
  EXPECT_EQ(edit.Text(), QStringLiteral("free text"));
}

TEST(ExtraControls, DateTimePickerKeepsDatesAndTimes)
{
  // In a date format mm means months, which Qt writes as MM; in the time format below nn means
  // minutes, Qt's mm.
  EXPECT_EQ(QtDateTimeFormat(QStringLiteral("dd/mm/yyyy"), false),
            QStringLiteral("dd%1MM%1yyyy").arg(FormatSettings().DateSeparator));
  EXPECT_EQ(QtDateTimeFormat(QStringLiteral("hh:nn:ss ampm"), true),
            QStringLiteral("hh%1mm%1ss AP").arg(FormatSettings().TimeSeparator));
  // Quoted text passes through untouched, so its letters are not read as format codes.
  EXPECT_EQ(QtDateTimeFormat(QStringLiteral("d 'of' mmmm"), false), QStringLiteral("d 'of' MMMM"));
  TDateTimePicker picker(nullptr);
  struct Changes {
    int Count = 0;
    void OnChange(TObject*) { ++Count; }
  } changes;
  picker.SetOnChange(TNotifyEvent(&changes, &Changes::OnChange));
  picker.SetDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 0, 0));
  EXPECT_EQ(picker.Date(), EncodeDate(2024, 2, 29));
  // The time is the fraction of a day in a floating-point value whose whole part is the date, so
  // it is compared with a tolerance of 1e-9 days, under a tenth of a millisecond.
  EXPECT_NEAR(picker.Time(), EncodeTime(13, 45, 0, 0), 1e-9);
  picker.SetDate(EncodeDate(1999, 12, 31));
  EXPECT_EQ(picker.Date(), EncodeDate(1999, 12, 31));
  EXPECT_NEAR(picker.Time(), EncodeTime(13, 45, 0, 0), 1e-9);
  // Setting the value from code fires OnChange, once for SetDateTime and once for SetDate, which
  // keeps the time.
  EXPECT_EQ(changes.Count, 2);
  picker.SetKind(dtkTime);
  EXPECT_FALSE(picker.DateTimeEdit()->calendarPopup());
  // NaN is no date at all and is refused with an exception.
  EXPECT_THROW(picker.SetDateTime(std::nan("")), EConvertError);
}
