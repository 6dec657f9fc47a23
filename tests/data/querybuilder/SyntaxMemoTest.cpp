// The SQL memo driven by key events through the platform's key handling.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "data/querybuilder/tvkSynmemo.h"
#include "platform/widgets/Forms.h"
#include "support/ScriptedUI.h"

namespace velmora::test {
namespace {

// Sends simulated key clicks to a syntax memo on a form and checks its text, caret, colours,
// bookmarks and undo. SetUp gives each test a fresh form and an SQL memo; SetText loads lines
// directly, while Key and Type go through the memo's key handling. Text reads the lines back with
// a line break after each, the last included. Caret positions are column then line, counted from
// 1, whereas SyntaxCodes and IsBookmark take line indexes from 0.
class SyntaxMemo : public ::testing::Test {
 protected:
  void SetUp() override
  {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 300);
    Memo = new TtvkSyntaxMemo(Form.get());
    Memo->SetParent(Form.get());
    Memo->SetBounds(0, 0, 480, 280);
    Memo->SetShowGutter(true);
    Memo->SetShowFooter(true);
    Memo->SetSyntaxType(stSQL);
  }
  void SetText(const QString& Text)
  {
    TStringList list;
    list.SetText(Text);
    Memo->SetLines(&list);
  }
  QString Text() { return Memo->Lines()->Text(); }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(Memo->Widget(), K, M); }
  void Type(const QString& Text) { QTest::keyClicks(Memo->Widget(), Text); }

  std::unique_ptr<TForm> Form;
  TtvkSyntaxMemo* Memo = nullptr;
};

TEST_F(SyntaxMemo, TypingEnterAndBackspaceEditTheLines)
{
  // Return repeats the two leading blanks on the new line, so the six characters of FROM t start
  // in column 3 and leave the caret in column 9.
  Type(QStringLiteral("  SELECT a"));
  Key(Qt::Key_Return);
  Type(QStringLiteral("FROM t"));
  EXPECT_EQ(Text(), QStringLiteral("  SELECT a\r\n  FROM t\r\n"));
  EXPECT_EQ(Memo->GetPos(), Point(9, 2));
  // At the first non-blank column Backspace unindents to the line above
  // that is indented less (none: column 1).
  Key(Qt::Key_Home);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), QStringLiteral("  SELECT a\r\nFROM t\r\n"));
  // The caret is now in column 1, where Backspace joins the line to the one above; it stays at the
  // join, so Delete then takes the F.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), QStringLiteral("  SELECT aFROM t\r\n"));
  Key(Qt::Key_Delete);
  EXPECT_EQ(Text(), QStringLiteral("  SELECT aROM t\r\n"));
  EXPECT_TRUE(Memo->Modified());
}

TEST_F(SyntaxMemo, ReadOnlyBlocksEveryEditKeyButNotCopyOrSearch)
{
  SetText(QStringLiteral("select a\r\nfrom t\r\nwhere b"));
  Memo->SetReadOnly(true);
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  Key(Qt::Key_End, Qt::ShiftModifier);
  for (Qt::Key k : {Qt::Key_X, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Tab})
    Key(k);
  Key(Qt::Key_X, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_I, Qt::ControlModifier);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Text(), QStringLiteral("select a\r\nfrom t\r\nwhere b\r\n"));
  EXPECT_FALSE(Memo->Modified());
  // The selection made by Shift+End has survived the refused keys, so this copy replaces "pasted"
  // on the clipboard.
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("select a"));
  EXPECT_EQ(Memo->SelText(), QStringLiteral("select a"));
  Key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->IsBookmark(0), 1);
  EXPECT_TRUE(Memo->Find(QStringLiteral("WHERE")));
  EXPECT_EQ(Memo->GetPos(), Point(1, 3));
}

TEST_F(SyntaxMemo, SqlColoursCommentsKeywordsAndQuotedNames)
{
  SetText(QStringLiteral("select \"Item Name\", 'x' -- a note from here\r\nfrom t /* c\r\n*/ where"));
  // One digit per character: 4 keyword, 1 plain, 5 quoted name, 3 comment. The eleven 5s include
  // both quotes, the six 1s after them cover the comma, the blanks and 'x', and the nineteen 3s
  // run to the line end, so "from" inside the comment is no keyword.
  EXPECT_EQ(Memo->SyntaxCodes(0), QStringLiteral("444444") + u'1' + QString(11, u'5') +
                                      QStringLiteral("111111") + QString(19, u'3'));
  EXPECT_EQ(Memo->SyntaxCodes(1), QStringLiteral("4444111") + QString(4, u'3'));
  // The comment opened on the line before carries over: its two closing characters get 3, then
  // where is a keyword again.
  EXPECT_EQ(Memo->SyntaxCodes(2), QStringLiteral("331") + QString(5, u'4'));
  Memo->SetSyntaxType(stPascal);
  // A new syntax type recolours the loaded text: 'x' at offsets 20 to 22 was plain in SQL and gets
  // 5 in Pascal.
  EXPECT_EQ(Memo->SyntaxCodes(0).mid(20, 3), QStringLiteral("555"));
}

TEST_F(SyntaxMemo, TheThirtyThirdSnapshotDropsTheOldest)
{
  // Each character typed stores the state before it, so 33 characters make one snapshot more than
  // the limit of 32.
  for (int i = 0; i < 33; ++i)
    Type(QStringLiteral("a"));
  EXPECT_EQ(Memo->UndoCount(), TtvkSyntaxMemo::UndoLimit);
  // Only 32 of the forty presses find a snapshot; the other eight must leave text and caret alone.
  for (int i = 0; i < 40; ++i)
    Key(Qt::Key_Z, Qt::ControlModifier);
  // The first character's snapshot (empty text) was dropped.
  EXPECT_EQ(Text(), QStringLiteral("a\r\n"));
  EXPECT_EQ(Memo->GetPos(), Point(2, 1));
  EXPECT_EQ(Memo->UndoCount(), 0);
}

TEST_F(SyntaxMemo, UndoKeepsEmptyLastLines)
{
  Type(QStringLiteral("a"));
  Key(Qt::Key_Return);
  Key(Qt::Key_Return);
  Type(QStringLiteral("b"));
  EXPECT_EQ(Text(), QStringLiteral("a\r\n\r\nb\r\n"));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), QStringLiteral("a\r\n\r\n\r\n"));
  EXPECT_EQ(Memo->GetPos(), Point(1, 3));
}

TEST_F(SyntaxMemo, BookmarksFollowInsertedAndRemovedLines)
{
  SetText(QStringLiteral("one\r\ntwo\r\nthree"));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->IsBookmark(2), 3);
  Key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);  // the line holds another bookmark
  EXPECT_EQ(Memo->IsBookmark(2), 3);
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_End);
  // Return after "one" adds an empty line at index 1 and pushes the bookmark from index 2 to 3.
  // The caret is on that new line, so Ctrl+Y deletes it and the bookmark moves back.
  Key(Qt::Key_Return);
  EXPECT_EQ(Memo->IsBookmark(3), 3);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Memo->IsBookmark(2), 3);
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(Memo->GetPos(), Point(1, 3));
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->IsBookmark(2), -1);
}

TEST_F(SyntaxMemo, AMissingTextShowsAFooterMessageUntilTheCaretMoves)
{
  SetText(QStringLiteral("select a\r\nfrom t"));
  ScriptedUI ui;
  // The answer to the search prompt has to be queued before Ctrl+F asks for it.
  ui->PushText(QStringLiteral("nothing"));
  Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(Memo->Message(), QStringLiteral("Text \"nothing\" not found."));
  EXPECT_EQ(Memo->LastSearch, QStringLiteral("nothing"));
  Key(Qt::Key_Down);
  EXPECT_EQ(Memo->Message(), QString());
}

TEST_F(SyntaxMemo, IndentAndUnindentMoveTheSelectedLines)
{
  SetText(QStringLiteral("a\r\n    b\r\nc"));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_I, Qt::ControlModifier);  // the selection ends in column 1: line 3 stays
  EXPECT_EQ(Text(), QStringLiteral("  a\r\n      b\r\nc\r\n"));
  Key(Qt::Key_U, Qt::ControlModifier);
  Key(Qt::Key_U, Qt::ControlModifier);  // a has no blank left: nothing moves
  // Unindenting is all or nothing: b still has four blanks but stays, because a cannot move.
  EXPECT_EQ(Text(), QStringLiteral("a\r\n    b\r\nc\r\n"));
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Memo->SelText(), QStringLiteral("a\r\n    b\r\nc"));
  Type(QStringLiteral("x"));
  EXPECT_EQ(Text(), QStringLiteral("x\r\n"));
}

TEST_F(SyntaxMemo, WordMovesAndDoubleClickSelectWords)
{
  SetText(QStringLiteral("select name_1, city from t"));
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Memo->GetPos(), Point(8, 1));
  // One word step passes name_1 whole, then the comma and the blank, and stops at city in column
  // 16.
  Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo->SelText(), QStringLiteral("name_1, "));
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Memo->GetPos(), Point(8, 1));
  EXPECT_EQ(Memo->SelText(), QString());
}

// Taking the focus is not a key: the text stays.
TEST_F(SyntaxMemo, ShowingAndFocusingChangeNoText)
{
  SetText(QStringLiteral("SELECT id FROM orders"));
  Form->Show();
  Memo->SetFocus();
  QCoreApplication::processEvents();
  Form->Hide();
  EXPECT_EQ(Text(), QStringLiteral("SELECT id FROM orders\r\n"));
  EXPECT_FALSE(Memo->Modified());
}

}  // namespace
}  // namespace velmora::test
