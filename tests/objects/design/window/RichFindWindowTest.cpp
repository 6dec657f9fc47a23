// The rich-edit control's find and replace dialogs in real windows on an X
// server of the test's own: their texts come from the language table (the
// English one and the Spanish one), a person types into them and clicks
// their buttons, and a find dialog over the match moves off it.
// Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include "core/vlxResources.h"
#include "objects/rich/RxRichEd.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A window with a rich-edit control filling it, shown at Left, Top.
struct RichFindHost {
  RichFindHost(int Left, int Top) : Form(new TForm(nullptr))
  {
    Form->SetBounds(Left, Top, 600, 260);
    Edit = new TRxRichEdit(Form);
    Edit->SetParent(Form);
    Edit->SetAlign(alClient);
    QStringList lines;
    for (int i = 1; i <= 9; ++i)
      lines << QStringLiteral("Line %1 of the sample text").arg(i);
    lines[5] += QStringLiteral(" with a needle in it");
    Edit->Lines()->SetText(lines.join(QStringLiteral("\r\n")));
    Form->Show();
  }
  ~RichFindHost() { Form->Free(); }
  TForm* Form;
  TRxRichEdit* Edit;
};

template <class T>
T* RichFindControl(TForm* Dialog, const char* Name)
{
  return dynamic_cast<T*>(Dialog->FindComponent(QString::fromLatin1(Name)));
}

// The screen rectangle of the characters From to To of the edit.
QRect RichFindScreenRect(TRxRichEdit* Edit, int From, int To)
{
  QTextEdit* text = Edit->TextEdit();
  QTextCursor a(Edit->Document()), b(Edit->Document());
  a.setPosition(From);
  b.setPosition(To);
  const QRect local = text->cursorRect(a).united(text->cursorRect(b));
  return QRect(text->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// Loads a language table into the process-wide one; English again when the
// test ends, so the other tests read English.
struct RichFindLanguage {
  explicit RichFindLanguage(const char* Name)
  {
    vlxGlobalResources().AddXML(vlxLanguageTable(QString::fromLatin1(Name)));
  }
  ~RichFindLanguage() { vlxGlobalResources().AddXML(vlxLanguageTable(QStringLiteral("ENGLISH"))); }
};

}  // namespace

TEST(RealRichFind, FindDialogTextsTypingAndMovingOffTheMatch)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  RichFindLanguage english("ENGLISH");
  RichFindHost host(100, 380);
  ASSERT_TRUE(WaitExposed(host.Form->Widget()));
  host.Edit->FindDialog(QString());
  TForm* dialog = host.Edit->FindDialogForm();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitExposed(dialog->Widget()));
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Find"));
  EXPECT_EQ(RichFindControl<TButton>(dialog, "FindNextB")->Caption(), QStringLiteral("Find next"));
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "WholeWordCB")->Caption(),
            QStringLiteral("Match whole word only"));
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "MatchCaseCB")->Caption(), QStringLiteral("Case sensitive"));
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "UpCB")->Caption(), QStringLiteral("Up"));

  // The dialog put over the line with the match.
  const int at = int(host.Edit->Document()->toPlainText().indexOf(QStringLiteral("needle")));
  ASSERT_GT(at, 0);
  const QRect match = RichFindScreenRect(host.Edit, at, at + 6);
  dialog->Widget()->move(match.left() - 40, match.top() - 30);
  ASSERT_TRUE(WaitFor([&] { return dialog->Widget()->frameGeometry().intersects(match); }));

  // A person types the word and presses Find next.
  TEdit* findE = RichFindControl<TEdit>(dialog, "FindE");
  ASSERT_TRUE(RealInput::Click(ScreenCentre(findE->Widget())));
  ASSERT_TRUE(WaitFor([&] { return findE->Widget()->hasFocus(); }));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("needle")));
  ASSERT_TRUE(WaitFor([&] { return findE->Text() == QStringLiteral("needle"); }));
  Screenshot(QStringLiteral("rich-find-over-match"));
  ASSERT_TRUE(RealInput::Click(ScreenCentre(RichFindControl<TButton>(dialog, "FindNextB")->Widget())));
  ASSERT_TRUE(WaitFor([&] { return host.Edit->SelText() == QStringLiteral("needle"); }));
  EXPECT_EQ(host.Edit->SelStart(), at);
  // The dialog left the match: above it, 20 pixels apart.
  ASSERT_TRUE(WaitFor([&] { return !dialog->Widget()->frameGeometry().intersects(match); }));
  EXPECT_NEAR(dialog->Widget()->frameGeometry().bottom(), match.top() - 21, 2);
  Screenshot(QStringLiteral("rich-find-moved-off"));
  // Find next again finds nothing more: the text-not-found event.
  struct Missing : TObject {
    QString Text;
    void NotFound(TObject*, const QString& FindText) { Text = FindText; }
  } missing;
  host.Edit->SetOnTextNotFound(TRichEditFindErrorEvent(&missing, &Missing::NotFound));
  ASSERT_TRUE(RealInput::Click(ScreenCentre(RichFindControl<TButton>(dialog, "FindNextB")->Widget())));
  EXPECT_TRUE(WaitFor([&] { return missing.Text == QStringLiteral("needle"); }));
  EXPECT_TRUE(host.Edit->CanFindNext());
}

TEST(RealRichFind, ReplaceDialogInSpanishReplacesEverything)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  RichFindLanguage spanish("SPANISH");
  RichFindHost host(60, 60);
  ASSERT_TRUE(WaitExposed(host.Form->Widget()));
  host.Edit->ReplaceDialog(QStringLiteral("sample"), QString());
  TForm* dialog = host.Edit->ReplaceDialogForm();
  ASSERT_NE(dialog, nullptr);
  dialog->Widget()->move(120, 420);
  ASSERT_TRUE(WaitExposed(dialog->Widget()));
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Reemplazar"));
  EXPECT_EQ(RichFindControl<TButton>(dialog, "FindNextB")->Caption(), QStringLiteral("Buscar siguiente"));
  EXPECT_EQ(RichFindControl<TButton>(dialog, "ReplaceB")->Caption(), QStringLiteral("Reemplazar"));
  EXPECT_EQ(RichFindControl<TButton>(dialog, "ReplaceAllB")->Caption(), QStringLiteral("Reemplazar todo"));
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "WholeWordCB")->Caption(),
            QStringLiteral("Solo palabras completas"));
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "MatchCaseCB")->Caption(),
            QStringLiteral("Distinguir may\u00fasculas y min\u00fasculas"));
  // The replace dialog searches down only.
  EXPECT_EQ(RichFindControl<TCheckBox>(dialog, "UpCB"), nullptr);
  EXPECT_EQ(RichFindControl<TEdit>(dialog, "FindE")->Text(), QStringLiteral("sample"));

  TEdit* replaceE = RichFindControl<TEdit>(dialog, "ReplaceE");
  ASSERT_TRUE(RealInput::Click(ScreenCentre(replaceE->Widget())));
  ASSERT_TRUE(WaitFor([&] { return replaceE->Widget()->hasFocus(); }));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("ejemplo")));
  ASSERT_TRUE(WaitFor([&] { return replaceE->Text() == QStringLiteral("ejemplo"); }));
  Screenshot(QStringLiteral("rich-replace-spanish"));
  ASSERT_TRUE(RealInput::Click(ScreenCentre(RichFindControl<TButton>(dialog, "ReplaceAllB")->Widget())));
  ASSERT_TRUE(WaitFor([&] { return !host.Edit->Lines()->Text().contains(QStringLiteral("sample")); }));
  EXPECT_EQ(host.Edit->Lines()->Text().count(QStringLiteral("ejemplo")), 9);
  EXPECT_EQ(host.Edit->Lines()->Strings(5), QStringLiteral("Line 6 of the ejemplo text with a needle in it"));
}
