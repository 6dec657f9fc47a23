// Protected text of the rich-edit control: every edit path of the control
// (typing, deleting keys, cut, paste, a drop, a replaced selection) asks
// OnProtectChangeEx or OnProtectChange before it changes protected text;
// a refusal keeps the text, an allowance lets the change through, and text
// outside protected runs never asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "RichTestSupport.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// "Open LOCKED open" with LOCKED (positions 5 to 11) protected.
struct ProtectEdit {
  // Protects the word before a handler can be attached, so the set-up is not counted as an ask.
  // The caret then goes to the start, outside the run.
  ProtectEdit() : Edit(new TRxRichEdit(nullptr))
  {
    Edit->Lines()->SetText(QStringLiteral("Open LOCKED open"));
    Edit->SetSelection(5, 11, false);
    Edit->SelAttributes()->SetProtected(true);
    Edit->SetSelection(0, 0, false);
  }
  ~ProtectEdit() { Edit->Free(); }
  // The first line alone. After an allowed Return inside the word it is therefore "Open LOC",
  // without the rest.
  QString Text() const { return Edit->Lines()->Strings(0); }
  TRxRichEdit* Edit;
};

struct ProtectAsk {
  quint32 Msg = 0;
  quintptr WParam = 0;
  // -1 is no position in the text, so an event that was not asked cannot pass for one asked about
  // position 0.
  int Start = -1, End = -1;
  int Count = 0;
};

// Records what the events were asked and answers Allow.
struct ProtectListener : TObject {
  ProtectAsk Ex, Plain;
  // Refuses unless a test says otherwise.
  bool Allow = false;
  void ChangeEx(TObject*, const TMessage& Message, int StartPos, int EndPos, bool& AllowChange)
  {
    // The new record is built in full before it replaces the old one, so the old count is still
    // there to be raised. The other fields keep what the last ask said.
    Ex = ProtectAsk{Message.Msg, Message.WParam, StartPos, EndPos, Ex.Count + 1};
    AllowChange = Allow;
  }
  void Change(TObject*, int StartPos, int EndPos, bool& AllowChange)
  {
    // This event brings no message, so those two fields stay 0 and a test can check just the range
    // and the count.
    Plain = ProtectAsk{0, 0, StartPos, EndPos, Plain.Count + 1};
    AllowChange = Allow;
  }
};

struct ProtectCase {
  const char* Name;
  // The selection before the edit; equal values are a caret.
  int SelStart, SelEnd;
  std::function<void(TRxRichEdit*)> Edit;
  quint32 Msg;
  quintptr WParam;
  // Not always the selection. Backspace with the caret at 11 asks about 10 to 11, the letter it
  // would remove, and Delete at 5 asks about 5 to 6. The drop asks about 8, where it lands, with
  // the caret still at 0.
  int Start, End;       // the range asked about
  const char* Allowed;  // the text when the change is allowed
};

QTextEdit* ProtectWidget(TRxRichEdit* Edit)
{
  // Keys go to the inner text widget, so they pass through the same handling as a user's typing.
  return Edit->TextEdit();
}

// A selection that is partly protected is asked about as a whole. Typing over 3 to 7 covers "n "
// and the protected "LO"; allowed, it leaves "Ope", the typed "y" and "CKED open". A drop is
// reported as WM_PASTE, and Return as WM_CHAR with the character 13.
const ProtectCase kProtectCases[] = {
    {"typing inside", 7, 7, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_X); }, WM_CHAR,
     'x', 7, 7, "Open LOxCKED open"},
    {"typing over a selection", 3, 7, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_Y); },
     WM_CHAR, 'y', 3, 7, "OpeyCKED open"},
    {"Return inside", 8, 8, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_Return); },
     WM_CHAR, 13, 8, 8, "Open LOC"},
    {"Backspace after", 11, 11, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_Backspace); },
     WM_KEYDOWN, VK_BACK, 10, 11, "Open LOCKE open"},
    {"Delete before", 5, 5, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_Delete); },
     WM_KEYDOWN, VK_DELETE, 5, 6, "Open OCKED open"},
    {"cut", 3, 7, [](TRxRichEdit* e) { QTest::keyClick(ProtectWidget(e), Qt::Key_X, Qt::ControlModifier); },
     WM_CUT, 0, 3, 7, "OpeCKED open"},
    {"paste", 6, 8,
     [](TRxRichEdit* e) {
       // The clipboard is filled just before the key, since the paste takes its text from there.
       QApplication::clipboard()->setText(QStringLiteral("zz"));
       QTest::keyClick(ProtectWidget(e), Qt::Key_V, Qt::ControlModifier);
     },
     WM_PASTE, 0, 6, 8, "Open LzzKED open"},
    {"replaced selection", 4, 6, [](TRxRichEdit* e) { e->SetSelText(QStringLiteral("_")); }, EM_REPLACESEL, 0,
     4, 6, "Open_OCKED open"},
    {"drop", 0, 0, [](TRxRichEdit* e) { DropText(e, 8, QStringLiteral("dd")); }, WM_PASTE, 0, 8, 8,
     "Open LOCddKED open"},
};

}  // namespace

TEST(RichProtect, EveryEditPathAsksBeforeChangingProtectedText)
{
  for (const ProtectCase& c : kProtectCases) {
    SCOPED_TRACE(c.Name);
    // Both answers are tried on a fresh control, as an allowed change would alter the text for the
    // next round.
    for (const bool allow : {false, true}) {
      ProtectEdit edit;
      ProtectListener listener;
      listener.Allow = allow;
      // Both events get a handler, so that the counts below show which of them the control chose.
      edit.Edit->SetOnProtectChangeEx(TRichEditProtectChangeEx(&listener, &ProtectListener::ChangeEx));
      edit.Edit->SetOnProtectChange(TRichEditProtectChange(&listener, &ProtectListener::Change));
      edit.Edit->SetSelection(c.SelStart, c.SelEnd, false);
      c.Edit(edit.Edit);
      // The extended event is asked; the plain one only stands in for it.
      EXPECT_EQ(listener.Ex.Count, 1);
      EXPECT_EQ(listener.Plain.Count, 0);
      EXPECT_EQ(listener.Ex.Msg, c.Msg);
      EXPECT_EQ(listener.Ex.WParam, c.WParam);
      EXPECT_EQ(listener.Ex.Start, c.Start);
      EXPECT_EQ(listener.Ex.End, c.End);
      // A refusal has to leave the text exactly as it was, including the open part of a selection
      // that is only partly protected.
      EXPECT_EQ(edit.Text(), allow ? QString::fromUtf8(c.Allowed) : QStringLiteral("Open LOCKED open"))
          << (allow ? "allowed" : "refused");
    }
  }
}

TEST(RichProtect, PlainEventAnswersWithoutTheExtendedOneAndNoHandlerRefuses)
{
  {
    ProtectEdit edit;
    ProtectListener listener;
    listener.Allow = true;
    // With no extended handler set, the plain event decides, and its answer counts in full: "q"
    // goes in at 7.
    edit.Edit->SetOnProtectChange(TRichEditProtectChange(&listener, &ProtectListener::Change));
    edit.Edit->SetSelection(7, 7, false);
    QTest::keyClick(ProtectWidget(edit.Edit), Qt::Key_Q);
    EXPECT_EQ(listener.Plain.Count, 1);
    EXPECT_EQ(listener.Plain.Start, 7);
    EXPECT_EQ(edit.Text(), QStringLiteral("Open LOqCKED open"));
  }
  // No handler at all: nobody can allow the change, so the key must leave the text alone.
  ProtectEdit edit;
  edit.Edit->SetSelection(7, 7, false);
  QTest::keyClick(ProtectWidget(edit.Edit), Qt::Key_Q);
  EXPECT_EQ(edit.Text(), QStringLiteral("Open LOCKED open"));
}

TEST(RichProtect, TextOutsideProtectedRunsNeverAsks)
{
  struct Case {
    int Caret;
    Qt::Key Key;
    const char* Expected;
  } cases[] = {{2, Qt::Key_A, "Opaen LOCKED open"},
               // At the edges of the run the caret is outside it.
               {5, Qt::Key_B, "Open bLOCKED open"},
               {11, Qt::Key_C, "Open LOCKEDc open"},
               {16, Qt::Key_Backspace, "Open LOCKED ope"}};
  // The listener refuses by default, so a needless ask would fail twice: in the count and in the
  // text, where the key would have no effect.
  for (const Case& c : cases) {
    ProtectEdit edit;
    ProtectListener listener;
    edit.Edit->SetOnProtectChangeEx(TRichEditProtectChangeEx(&listener, &ProtectListener::ChangeEx));
    edit.Edit->SetSelection(c.Caret, c.Caret, false);
    QTest::keyClick(ProtectWidget(edit.Edit), c.Key);
    EXPECT_EQ(listener.Ex.Count, 0) << c.Expected;
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.Expected));
  }
}

TEST(RichProtect, ProtectionTravelsThroughRtf)
{
  ProtectEdit edit;
  TMemoryStream stream;
  edit.Edit->Lines()->SaveToStream(stream);
  EXPECT_TRUE(stream.Bytes().contains("\\protect"));
  // Writing leaves the stream's position at its end; loading has to begin at the start.
  stream.SetPosition(0);
  TRxRichEdit* again = new TRxRichEdit(nullptr);
  again->Lines()->LoadFromStream(stream);
  // One range inside the word and one in "Open", so that protecting the whole text would fail as
  // well as protecting none.
  EXPECT_TRUE(again->IsProtectedRange(6, 7));
  EXPECT_FALSE(again->IsProtectedRange(1, 3));
  again->SetSelection(7, 7, false);
  QTest::keyClick(ProtectWidget(again), Qt::Key_Z);
  // The loaded control has no handler, so protection that came through the RTF refuses the key.
  EXPECT_EQ(again->Lines()->Strings(0), QStringLiteral("Open LOCKED open"));
  again->Free();
}

// A replaced selection used to rebuild the whole text as plain text: the
// formatting of the rest was lost.
TEST(RichProtect, ReplacedSelectionKeepsTheFormattingAround)
{
  TRxRichEdit* edit = new TRxRichEdit(nullptr);
  edit->Lines()->SetText(QStringLiteral("bold words\r\nsecond line"));
  edit->SetSelection(0, 4, false);
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  // The paragraph break counts as one position, so "second" begins at 11. From 13 to 19 is "cond
  // l", which leaves "se" before and "ine" after.
  edit->SetSelection(13, 19, false);
  EXPECT_EQ(edit->SelText(), QStringLiteral("cond l"));
  edit->SetSelText(QStringLiteral("CO"));
  // The new text is expected to be selected afterwards, not just a caret behind it.
  EXPECT_EQ(edit->SelText(), QStringLiteral("CO"));
  EXPECT_EQ(edit->Lines()->Strings(1), QStringLiteral("seCOine"));
  // Looks at one letter inside "bold", in the other paragraph, which the replacement must not
  // touch.
  edit->SetSelection(1, 2, false);
  EXPECT_TRUE(edit->SelAttributes()->Style().Contains(fsBold));
  edit->Free();
}
