// The rich-edit control's queries and undo steps: the name of each undo and
// redo step by the edit that made it, typing split into steps on request,
// the selection as a range, a buffer and a kind, character positions, what
// the clipboard offers, the default converter of Lines and the question
// before a control that filled the clipboard goes away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "RichTestSupport.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// "one two three" with the caret after "two".
void FillWords(TRxRichEdit* Edit)
{
  Edit->Lines()->SetText(QStringLiteral("one two three"));
  Edit->SetSelection(7, 7, false);
  // The undo test expects unUnknown right after this, so a step left by setting the text must not
  // remain.
  Edit->ClearUndo();
}

// Edit runs with the caret at 7, after a "q" has been typed there. Expected is the name looked for
// on the undo side and, once undone, on the redo side.
struct TUndoCase {
  const char* Name;
  std::function<void(TRxRichEdit*)> Edit;
  TUndoName Expected;
};

// Most edits go in as key events to the inner text widget, so the control has to name the step
// from what the user did. The last one calls the control itself, which belongs to no user action
// and stays unUnknown.
const TUndoCase kUndoCases[] = {
    {"typing", [](TRxRichEdit* E) { QTest::keyClicks(E->TextEdit(), QStringLiteral("xy")); }, unTyping},
    {"Return", [](TRxRichEdit* E) { QTest::keyClick(E->TextEdit(), Qt::Key_Return); }, unTyping},
    {"Backspace", [](TRxRichEdit* E) { QTest::keyClick(E->TextEdit(), Qt::Key_Backspace); }, unDelete},
    {"Delete over a selection",
     [](TRxRichEdit* E) {
       E->SetSelection(0, 3, false);
       QTest::keyClick(E->TextEdit(), Qt::Key_Delete);
     },
     unDelete},
    {"cut",
     [](TRxRichEdit* E) {
       E->SetSelection(0, 3, false);
       QTest::keyClick(E->TextEdit(), Qt::Key_X, Qt::ControlModifier);
     },
     unCut},
    {"paste",
     [](TRxRichEdit* E) {
       // The clipboard is shared by the whole process and the cut case has just filled it, so this
       // case puts its own text there first.
       QApplication::clipboard()->setText(QStringLiteral("zz"));
       QTest::keyClick(E->TextEdit(), Qt::Key_V, Qt::ControlModifier);
     },
     unPaste},
    {"drop", [](TRxRichEdit* E) { DropText(E, 4, QStringLiteral("dd")); }, unDragDrop},
    {"replaced through the control", [](TRxRichEdit* E) { E->SetSelText(QStringLiteral("set")); }, unUnknown},
};

// A conversion that marks what it writes and reads.
struct TMarkingConversion : TConversion {
  QByteArray ConvertReadStream(TStream& Stream) override
  {
    QByteArray bytes = Stream.ReadToEnd();
    // Bytes without the mark pass through unchanged. With it, the five bytes of "MARK:" are
    // dropped, so "MARK:converted" reads as "converted".
    return bytes.startsWith("MARK:") ? bytes.mid(5) : bytes;
  }
  void ConvertWriteStream(TStream& Stream, const QByteArray& Bytes) override
  {
    Stream.WriteBytes("MARK:" + Bytes);
  }
};

// The counts start at -1, so that a reported 0 can be told from no call at all. An instance must
// outlive the control it listens to, because the question comes while that control is being
// destroyed.
struct TClipboardListener : TObject {
  bool Save = true;
  int Asked = 0, Objects = -1, Chars = -1;
  void SaveClipboard(TObject*, int NumObjects, int NumChars, bool& SaveClipboard)
  {
    ++Asked;
    Objects = NumObjects;
    Chars = NumChars;
    // The reference parameter carries the answer back to the control.
    SaveClipboard = Save;
  }
};

}  // namespace

TEST(RichControl, UndoAndRedoNameTheEditThatMadeTheStep)
{
  for (const TUndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.Name);
    TEditOwner edit;
    FillWords(edit.Edit);
    EXPECT_EQ(edit->UndoName(), unUnknown);
    // A step of another kind before it.
    QTest::keyClick(edit->TextEdit(), Qt::Key_Q);
    // Typing "q" moved the caret to 8. It goes back to 7, so the edit starts from the same place
    // as after FillWords, now in "one twoq three".
    edit->SetSelection(7, 7, false);
    c.Edit(edit.Edit);
    EXPECT_EQ(edit->UndoName(), c.Expected);
    EXPECT_EQ(edit->RedoName(), unUnknown);
    edit->Undo();
    EXPECT_EQ(edit->RedoName(), c.Expected);
    // When the edit is typing too, it and the "q" may share one step, so what is left after one
    // undo is checked only for the other kinds.
    if (c.Expected != unTyping) {
      EXPECT_EQ(edit->UndoName(), unTyping);
    }
    edit->Redo();
    EXPECT_EQ(edit->UndoName(), c.Expected);
    // The redone step is still there at this point, so unUnknown afterwards shows that the
    // clearing emptied the list.
    edit->ClearUndo();
    EXPECT_EQ(edit->UndoName(), unUnknown);
  }
}

TEST(RichControl, StopGroupTypingStartsANewUndoStep)
{
  for (const bool stop : {false, true}) {
    TEditOwner edit;
    edit->Lines()->SetText(QString());
    QTest::keyClicks(edit->TextEdit(), QStringLiteral("ab"));
    if (stop) edit->StopGroupTyping();
    QTest::keyClicks(edit->TextEdit(), QStringLiteral("cd"));
    EXPECT_EQ(edit->Lines()->Strings(0), QStringLiteral("abcd"));
    edit->Undo();
    // Without the stop the four letters are one step and undo leaves nothing. With it only "cd"
    // goes and "ab" stays.
    EXPECT_EQ(edit->Document()->toPlainText(), stop ? QStringLiteral("ab") : QString()) << stop;
    // The control's own modified flag is not touched.
    EXPECT_TRUE(edit->Modified());
  }
}

TEST(RichControl, SelectionRangeBufferAndKind)
{
  TEditOwner edit;
  // "text " and two pictures, " end".
  QImage dot(2, 2, QImage::Format_ARGB32);
  dot.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // The image is saved in memory, since the RTF below needs the PNG's bytes as hex digits.
  buffer.open(QIODevice::WriteOnly);
  dot.save(&buffer, "PNG");
  const QByteArray picture = "{\\pict\\pngblip\\picw2\\pich2 " + png.toHex() + '}';
  LoadRtf(edit.Edit, "{\\rtf1\\ansi text " + picture + picture + " end}");
  // Each picture counts as one character: 5 for "text ", 2 for the pictures and 4 for " end". The
  // ranges below rely on the pictures being at 5 and 6.
  ASSERT_EQ(edit->GetTextLen(), 11);
  edit->SetSelection(1, 3, false);
  EXPECT_EQ(edit->GetSelection(), (TCharRange{1, 3}));
  char16_t chars[8] = {};
  EXPECT_EQ(edit->GetSelTextBuf(chars, 8), 2);
  EXPECT_EQ(QString::fromUtf16(chars), QStringLiteral("ex"));
  // The size includes the terminating null, so room for 2 gives one character. The null has to
  // overwrite the "x" left by the call before, or the string would still read "ex".
  EXPECT_EQ(edit->GetSelTextBuf(chars, 2), 1);
  EXPECT_EQ(QString::fromUtf16(chars), QStringLiteral("e"));
  EXPECT_EQ(edit->GetSelTextBuf(chars, 0), 0);

  // The multi kinds count text and objects separately. The range 4 to 7 holds one space and two
  // pictures, so it has stMultiObject but not stMultiChar. An empty range has no kind.
  const struct {
    int From, To;
    TRichSelectionType Expected;
  } kinds[] = {{2, 2, TRichSelectionType()},
               {2, 3, TRichSelectionType{stText}},
               {1, 4, TRichSelectionType{stText, stMultiChar}},
               {5, 6, TRichSelectionType{stObject}},
               {5, 7, TRichSelectionType{stObject, stMultiObject}},
               {4, 7, TRichSelectionType{stText, stObject, stMultiObject}}};
  for (const auto& k : kinds) {
    edit->SetSelection(k.From, k.To, false);
    EXPECT_EQ(edit->SelectionType(), k.Expected) << k.From << '-' << k.To;
  }
}

TEST(RichControl, CharacterPositionsFollowTheLayout)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("first line\r\nsecond\r\n"));
  // The text is laid out in the window's width once it is shown.
  edit->TextEdit()->resize(300, 200);
  edit->TextEdit()->show();
  QApplication::processEvents();
  const TPoint start = edit->GetCharPos(0);
  const TPoint later = edit->GetCharPos(5);
  // The line break counts as one position although it was set as two characters: "first line"
  // takes 0 to 9, the break 10, and "second" starts at 11.
  const TPoint next = edit->GetCharPos(11);
  EXPECT_GT(later.X, start.X);
  EXPECT_EQ(later.Y, start.Y);
  EXPECT_EQ(next.X, start.X);
  EXPECT_GT(next.Y, start.Y);
  // Past the end: the end.
  EXPECT_EQ(edit->GetCharPos(1000), edit->GetCharPos(edit->GetTextLen()));
}

TEST(RichControl, CanPasteWhatTheClipboardHolds)
{
  TEditOwner edit;
  QApplication::clipboard()->setText(QStringLiteral("words"));
  EXPECT_TRUE(edit->CanPaste());
  QApplication::clipboard()->clear();
  EXPECT_FALSE(edit->CanPaste());
  auto* rtf = new QMimeData;
  rtf->setData(QStringLiteral("text/rtf"), "{\\rtf1 x}");
  rtf->setText(QStringLiteral("x"));
  // The clipboard takes ownership of the mime data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(rtf);
  EXPECT_TRUE(edit->CanPaste());
  // The clipboard still holds what could be pasted a moment ago, so the refusal comes from the
  // read-only state alone.
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->CanPaste());
}

TEST(RichControl, LinesUseTheDefaultConverter)
{
  TEditOwner edit;
  // The control is given a function that makes a converter, not a converter object.
  edit->SetDefaultConverter([] { return std::make_unique<TMarkingConversion>(); });
  edit->Lines()->SetText(QStringLiteral("converted"));
  // As plain text the stream holds just the mark and the words, so the bytes can be compared
  // whole.
  edit->SetStreamFormat(sfPlainText);
  TMemoryStream stream;
  edit->Lines()->SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), QByteArray("MARK:converted"));
  // Writing left the position at the end, and loading reads from the current position.
  stream.SetPosition(0);
  TEditOwner other;
  other->SetDefaultConverter([] { return std::make_unique<TMarkingConversion>(); });
  other->Lines()->LoadFromStream(stream);
  EXPECT_EQ(other->Lines()->Strings(0), QStringLiteral("converted"));
  // None chosen: the bytes as they are.
  other->SetDefaultConverter(nullptr);
  TMemoryStream plain;
  other->SetStreamFormat(sfPlainText);
  other->Lines()->SaveToStream(plain);
  EXPECT_EQ(plain.Bytes(), QByteArray("converted"));
  EXPECT_EQ(other->LangOptions(), TRichLangOptions{rlAutoFont});
}

TEST(RichControl, SaveClipboardAsksBeforeTheControlGoesAway)
{
  for (const bool save : {true, false}) {
    // Declared outside the inner block, so that it is still alive when the editor's destruction
    // calls it.
    TClipboardListener listener;
    listener.Save = save;
    {
      TEditOwner edit;
      edit->SetOnSaveClipboard(TRichEditSaveClipboard(&listener, &TClipboardListener::SaveClipboard));
      edit->Lines()->SetText(QStringLiteral("keep this"));
      edit->SetSelection(0, 4, false);
      QTest::keyClick(edit->TextEdit(), Qt::Key_C, Qt::ControlModifier);
      EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep"));
    }
    EXPECT_EQ(listener.Asked, 1);
    EXPECT_EQ(listener.Chars, 4);
    EXPECT_EQ(listener.Objects, 0);
    // Answering false empties the clipboard, while true leaves the copied text there after the
    // control has gone.
    EXPECT_EQ(QApplication::clipboard()->text(), save ? QStringLiteral("keep") : QString()) << save;
  }
  // What another put on the clipboard since is not the control's to ask about.
  TClipboardListener listener;
  {
    TEditOwner edit;
    edit->SetOnSaveClipboard(TRichEditSaveClipboard(&listener, &TClipboardListener::SaveClipboard));
    edit->Lines()->SetText(QStringLiteral("mine"));
    edit->SetSelection(0, 4, true);
    QTest::keyClick(edit->TextEdit(), Qt::Key_X, Qt::ControlModifier);
    // This replaces the cut text while the editor still exists, so its destruction must neither
    // ask nor clear what is there now.
    QApplication::clipboard()->setText(QStringLiteral("theirs"));
  }
  EXPECT_EQ(listener.Asked, 0);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("theirs"));
}

TEST(RichControl, CopyPutsRtfOnTheClipboardAndPasteTakesItBack)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("plain BOLD end"));
  Select(edit.Edit, QStringLiteral("BOLD"));
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  // The range 2 to 10 starts inside "plain" and ends after "BOLD", so the copied piece has both a
  // plain and a bold run.
  edit->SetSelection(2, 10, false);
  edit->CopyToClipboard();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QStringLiteral("ain BOLD"));
  ASSERT_TRUE(vlxIsRtf(mime->data(QStringLiteral("text/rtf"))));
  // unrtf reads the run's boldness from it.
  QTemporaryDir dir;
  const QString html =
      Unrtf(WriteFile(dir.path(), QStringLiteral("clip.rtf"), mime->data(QStringLiteral("text/rtf"))));
  EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<b>\\s*BOLD\\s*</b>")))) << html.toStdString();

  // A second editor has nothing in common with the first but the clipboard, so the boldness found
  // below must have travelled through it.
  TEditOwner other;
  other->Lines()->SetText(QStringLiteral("[]"));
  // The caret stands between the brackets, which shows that the paste goes in at the caret and
  // leaves the text on both sides.
  other->SetSelection(1, 1, false);
  other->PasteFromClipboard();
  EXPECT_EQ(other->Lines()->Strings(0), QStringLiteral("[ain BOLD]"));
  Select(other.Edit, QStringLiteral("BOLD"));
  EXPECT_TRUE(other->SelAttributes()->Style().Contains(fsBold));
  // A paste called on the control is named like one made with the keys.
  EXPECT_EQ(other->UndoName(), unPaste);

  // Nothing to paste: no dialog.
  QApplication::clipboard()->clear();
  EXPECT_FALSE(other->PasteSpecialDialog());
  EXPECT_EQ(other->PasteSpecialForm(), nullptr);
}
