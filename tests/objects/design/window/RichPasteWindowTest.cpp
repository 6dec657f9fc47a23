// The rich-edit control's paste-special dialog in a real window on an X
// server of the test's own, with the clipboard held by another program
// (xclip) offering RTF or plain text: the dialog lists the formats the
// control takes without OLE, a person picks one with real clicks, and the
// clipboard's content lands at the selection in that format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <functional>

#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A window with a rich-edit control holding "before|after", the caret at
// the bar.
struct RichPasteHost {
  RichPasteHost() : Form(new TForm(nullptr))
  {
    Form->SetBounds(120, 120, 500, 200);
    Edit = new TRxRichEdit(Form);
    Edit->SetParent(Form);
    Edit->SetAlign(alClient);
    Edit->Lines()->SetText(QStringLiteral("before|after"));
    Edit->SetSelection(6, 7, false);
    Form->Show();
  }
  ~RichPasteHost() { Form->Free(); }
  TForm* Form;
  TRxRichEdit* Edit;
};

// Another program owns the clipboard and offers Bytes as Type, until the
// object goes away.
struct RichPasteClipboardOwner {
  RichPasteClipboardOwner(const QString& Type, const QByteArray& Bytes)
  {
    File.setFileTemplate(Folder.filePath(QStringLiteral("clip")));
    File.open();
    File.write(Bytes);
    File.flush();
    Xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), Type, QStringLiteral("-i"), File.fileName()});
    Xclip.waitForStarted();
  }
  ~RichPasteClipboardOwner()
  {
    Xclip.kill();
    Xclip.waitForFinished();
  }
  QTemporaryDir Folder;
  QTemporaryFile File;
  QProcess Xclip;
};

TListBox* RichPasteFormats(TForm* Dialog)
{
  return dynamic_cast<TListBox*>(Dialog->FindComponent(QStringLiteral("FormatsLB")));
}

// Opens the dialog and, once it is on the screen, lets Person act on it;
// the dialog's answer.
bool RichPasteDialog(TRxRichEdit* Edit, const std::function<void(TForm*)>& Person)
{
  bool acted = false;
  QTimer::singleShot(0, [&] {
    if (!WaitFor([&] { return Edit->PasteSpecialForm() != nullptr; })) return;
    TForm* dialog = Edit->PasteSpecialForm();
    if (!WaitExposed(dialog->Widget())) return;
    Person(dialog);
    acted = true;
    // A dialog the person left open is closed, so the test goes on.
    if (!WaitFor([&] { return Edit->PasteSpecialForm() == nullptr || dialog->ModalResult() != 0; }))
      dialog->SetModalResult(mrCancel);
  });
  const bool result = Edit->PasteSpecialDialog();
  EXPECT_TRUE(acted);
  return result;
}

QWidget* RichPasteButton(TForm* Dialog, const char* Name)
{
  auto* button = dynamic_cast<TButton*>(Dialog->FindComponent(QString::fromLatin1(Name)));
  return button ? button->Widget() : nullptr;
}

QStringList RichPasteItems(TForm* Dialog)
{
  QStringList items;
  TStrings* strings = RichPasteFormats(Dialog)->Items();
  for (int i = 0; i < strings->Count(); ++i)
    items << strings->Strings(i);
  return items;
}

const QByteArray kPasteRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b strong} plain"
    "{\\object\\objemb\\objw1440\\objh720{\\*\\objclass Package}{\\*\\objdata 0105000002000000}"
    "{\\result {OBJ}}}}";

}  // namespace

TEST(RealRichPaste, RtfFromAnotherProgramPastesWithAndWithoutObjects)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  RichPasteClipboardOwner owner(QStringLiteral("text/rtf"), kPasteRtf);
  struct Case {
    const char* Entry;
    bool WithObject;
  };
  for (const Case& c : {Case{"Rich Text Format", true}, Case{"Rich Text Format Without Objects", false}}) {
    SCOPED_TRACE(c.Entry);
    RichPasteHost host;
    ASSERT_TRUE(WaitExposed(host.Form->Widget()));
    ASSERT_TRUE(WaitFor([&] { return host.Edit->CanPaste(); }));
    QStringList offered;
    const bool pasted = RichPasteDialog(host.Edit, [&](TForm* Dialog) {
      offered = RichPasteItems(Dialog);
      RichPasteFormats(Dialog)->SetItemIndex(int(offered.indexOf(QString::fromLatin1(c.Entry))));
      Screenshot(QStringLiteral("rich-paste-special-rtf"));
      QWidget* ok = RichPasteButton(Dialog, "OkB");
      ASSERT_NE(ok, nullptr);
      RealInput::Click(ScreenCentre(ok));
    });
    EXPECT_EQ(offered, QStringList({QStringLiteral("Rich Text Format"),
                                    QStringLiteral("Rich Text Format Without Objects")}));
    ASSERT_TRUE(pasted);
    const QString text = host.Edit->Document()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("beforestrong plain"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("after"))) << text.toStdString();
    EXPECT_EQ(text.contains(QChar::ObjectReplacementCharacter), c.WithObject) << text.toStdString();
    host.Edit->SetSelection(7, 9, false);
    EXPECT_EQ(host.Edit->SelText(), QStringLiteral("tr"));
    EXPECT_TRUE(host.Edit->SelAttributes()->Style().Contains(fsBold));
    EXPECT_EQ(host.Edit->UndoName(), unPaste);
  }
}

TEST(RealRichPaste, PlainTextPastesUnformattedAndCancelLeavesTheText)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  RichPasteClipboardOwner owner(QStringLiteral("UTF8_STRING"), "caf\xc3\xa9 text");
  RichPasteHost host;
  ASSERT_TRUE(WaitExposed(host.Form->Widget()));
  // The text it replaces is italic: unformatted text takes it on.
  host.Edit->SetSelection(0, 7, false);
  host.Edit->SelAttributes()->SetStyle(TFontStyles{fsItalic});
  host.Edit->SetSelection(6, 7, false);
  ASSERT_TRUE(WaitFor([&] { return host.Edit->CanPaste(); }));

  QStringList offered;
  EXPECT_FALSE(RichPasteDialog(host.Edit, [&](TForm* Dialog) {
    offered = RichPasteItems(Dialog);
    QWidget* cancel = RichPasteButton(Dialog, "CancelB");
    ASSERT_NE(cancel, nullptr);
    RealInput::Click(ScreenCentre(cancel));
  }));
  EXPECT_EQ(offered, QStringList({QStringLiteral("Unformatted text")}));
  EXPECT_EQ(host.Edit->Document()->toPlainText(), QStringLiteral("before|after"));

  // A double click on the format is OK.
  EXPECT_TRUE(RichPasteDialog(host.Edit, [&](TForm* Dialog) {
    TListBox* list = RichPasteFormats(Dialog);
    Screenshot(QStringLiteral("rich-paste-special-text"));
    RealInput::DoubleClick(ScreenPoint(list->Widget(), QPoint(30, 10)));
  }));
  EXPECT_EQ(host.Edit->Document()->toPlainText(), QStringLiteral("before"
                                                                 "caf\u00e9 text"
                                                                 "after"));
  host.Edit->SetSelection(8, 10, false);
  EXPECT_EQ(host.Edit->SelAttributes()->Style(), TFontStyles{fsItalic});
}
