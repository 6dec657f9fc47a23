// The Unicode memo (wide text with CR LF line breaks) and the About box,
// offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "designer/vlxAbout.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxUnicodeMemo.h"
#include "support/ScriptedUI.h"

using namespace velmora;

namespace {

// Tests a memo that keeps its text in UTF-16 with CR LF breaks, and the About form with its
// captions, links, keys and mirrored layout. The memo tests type through key events or set the
// text, then compare the text and the number of change notifications, which this counter collects.
// The About tests load the string table first, then build the form and click its labels and button
// directly. Opened links are read back from a scripted user interface.
struct ChangeCount {
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

void Type(QWidget* Widget, const QString& Text)
{
  // Key code 0 leaves the text as the only content, so characters without a key of their own can
  // be typed. An emoji arrives as one event with two code units.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, Text);
  QApplication::sendEvent(Widget, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, Text);
  QApplication::sendEvent(Widget, &release);
}

TEST(UnicodeMemo, CharactersBeyondAnyCodePageSurviveTyping)
{
  TForm form(nullptr);
  auto* memo = new TUnicodeMemo(&form);
  memo->SetParent(&form);
  ChangeCount changes;
  memo->SetOnChange(TNotifyEvent(&changes, &ChangeCount::Changed));
  form.Show();
  Type(memo->TextEdit(), QStringLiteral("a"));
  Type(memo->TextEdit(), QStringLiteral("\u4E2D"));
  Type(memo->TextEdit(), QStringLiteral("\U0001F600"));
  EXPECT_EQ(memo->Text(), QStringLiteral("a\u4E2D\U0001F600"));
  EXPECT_EQ(memo->Text().size(), 4);  // UTF-16: the emoji is a surrogate pair
  // Three events give three notifications, although the text holds 4 code units.
  EXPECT_EQ(changes.Count, 3);
  // SelText counts UTF-16 code units.
  memo->SetSelStart(2);
  // Units 2 and 3 are the two halves of the emoji. A length of 1 would cut the pair apart.
  memo->SetSelLength(2);
  EXPECT_EQ(memo->SelText(), QStringLiteral("\U0001F600"));
  memo->SetSelStart(1);
  memo->SetSelLength(1);
  memo->SetSelText(QStringLiteral("\u6587"));
  EXPECT_EQ(memo->Text(), QStringLiteral("a\u6587\U0001F600"));
}

TEST(UnicodeMemo, TextJoinsLinesWithCRLFAndTheSameTextIsNoChange)
{
  TForm form(nullptr);
  auto* memo = new TUnicodeMemo(&form);
  memo->SetParent(&form);
  ChangeCount changes;
  memo->SetOnChange(TNotifyEvent(&changes, &ChangeCount::Changed));
  const QString text = QStringLiteral("\u4E2D\u6587\r\nline \U0001F600\r\nthree");
  memo->SetText(text);
  EXPECT_EQ(memo->Text(), text);
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(1), QStringLiteral("line \U0001F600"));
  // Qt's own editor separates lines with a single \n; the memo turns that into CR LF when its text
  // is read.
  EXPECT_EQ(memo->TextEdit()->toPlainText(), QStringLiteral("\u4E2D\u6587\nline \U0001F600\nthree"));
  // How often the first SetText notifies is left open, at least once. The later checks compare
  // with this count, so they only require that nothing is added.
  const int afterSet = changes.Count;
  EXPECT_GE(afterSet, 1);
  memo->SetText(text);  // the same text: no change
  EXPECT_EQ(changes.Count, afterSet);
  // Word wrap changes how the text shows, not the text.
  memo->SetWordWrap(!memo->WordWrap());
  EXPECT_EQ(memo->Text(), text);
  EXPECT_EQ(changes.Count, afterSet);
}

class AboutBox : public ::testing::Test {
 protected:
  // Has to run before a form is built, since the test bodies compare the captions with the loaded
  // strings.
  void SetUp() override { vlxDesignerStringsStartup(); }
};

TEST_F(AboutBox, CaptionsFromTheStringTableAndTheCurrentYear)
{
  TvlxAboutForm about(nullptr);
  EXPECT_EQ(about.Caption(), QStringLiteral("About Velmora"));
  EXPECT_EQ(about.ClientWidth(), 261);
  EXPECT_EQ(about.ClientHeight(), 392);
  EXPECT_EQ(about.BorderStyle(), bsNone);
  EXPECT_EQ(about.Position(), poScreenCenter);
  EXPECT_EQ(about.Label4->Caption(), QStringLiteral("Visit our webpage for more info:"));
  EXPECT_EQ(about.Label6->Caption(), QStringLiteral("Sales:"));
  EXPECT_EQ(about.Label8->Caption(), QStringLiteral("Support:"));
  EXPECT_EQ(about.Label2->Caption(), QStringLiteral("Version 4.15"));
  // Taken at run time, so the expectation moves on with the calendar.
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_TRUE(about.Label3->Caption().contains(QStringLiteral("-") + year + QStringLiteral(" ")))
      << about.Label3->Caption().toStdString();
  // Whatever the year, it ends the range.
  EXPECT_TRUE(TvlxAboutForm::Notice(2031).contains(QStringLiteral("2024-2031")));
  // The year is padded to four digits, so 987 becomes 0987.
  EXPECT_TRUE(TvlxAboutForm::Notice(987).contains(QStringLiteral("-0987")));
  EXPECT_EQ(about.Button1->Caption(), QStringLiteral("OK"));
  // Tag tells the link kinds apart: the labels with 1 open a web address, and Label7 with 2 opens
  // a mail address.
  EXPECT_EQ(about.Label5->Tag(), 1);
  EXPECT_EQ(about.Label7->Tag(), 2);
  EXPECT_EQ(about.Label9->Tag(), 2);
  EXPECT_EQ(about.Label13->Tag(), 1);
}

TEST_F(AboutBox, LinksOpenAsWebAndMailAddressesOnly)
{
  test::ScriptedUI ui;
  TvlxAboutForm about(nullptr);
  about.Label7->Click();
  about.Label5->Click();
  about.Label13->Click();
  // The list keeps the order of the clicks, so mail comes first.
  EXPECT_EQ(ui->Opened(), (QStringList{QStringLiteral("mailto:sales@velmora.example"),
                                       QStringLiteral("https://www.velmora.example"),
                                       QStringLiteral("https://www.ostrel.example")}));
  // A link whose text is no web address (a path, another scheme) opens nothing.
  about.Label5->SetCaption(QStringLiteral("/etc/passwd"));
  about.Label5->Click();
  about.Label13->SetCaption(QStringLiteral("javascript:alert(1)"));
  about.Label13->Click();
  // Still the three from before: both clicks on changed captions were refused.
  EXPECT_EQ(ui->Opened().size(), 3);
}

TEST_F(AboutBox, EscapeCancelsAndOKConfirms)
{
  TvlxAboutForm about(nullptr);
  about.Show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the button, not the form, so Escape must work while a child control receives
  // the input.
  QApplication::sendEvent(about.Button1->Widget(), &escape);
  EXPECT_EQ(about.ModalResult(), mrCancel);
  // Clears the cancel result, so that mrOk can only come from the click.
  about.SetModalResult(mrNone);
  about.Button1->Click();
  EXPECT_EQ(about.ModalResult(), mrOk);
}

TEST_F(AboutBox, MirroredForRightToLeftReading)
{
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  TvlxAboutForm about(nullptr);
  // The direction is global to the application. It is put back before the checks, so later tests
  // do not run mirrored.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  // Mirroring turns a left margin of 24 into a right one: 261 - 24 - width. For Label2, 213 wide,
  // that gives 24 again.
  EXPECT_EQ(about.Label5->Left(), 261 - 24 - about.Label5->Width());
  EXPECT_EQ(about.Label2->Left(), 261 - 24 - 213);
}

}  // namespace
