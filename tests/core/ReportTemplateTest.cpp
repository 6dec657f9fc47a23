// Loading and saving templates through the report: encryption, passwords,
// the settings a load must not change, parent templates and the data page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

#include "ReportFacadeSupport.h"
#include "core/vlxBands.h"
#include "core/vlxCrypt.h"
#include "core/vlxDBDataset.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using test::ScriptedUI;

namespace {

// The smallest template with an object of its own: finding Page1 after a load tells a test whether
// the content was read.
const char* const kPlain =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport Name=\"\" ScriptLanguage=\"PascalScript\">\n"
    "  <TvlxReportPage Name=\"Page1\"/>\n"
    "</TvlxReport>\n";

class ReportTemplate : public test::FacadeTest {
 protected:
  void SetUp() override
  {
    FacadeTest::SetUp();
    // Templates with a password are encrypted once a crypter exists.
    TvlxCrypt crypt(nullptr);
  }
  // Silent mode sends errors to the report's list, where the tests look for them, instead of
  // opening message boxes.
  static std::unique_ptr<TvlxReport> NewReport()
  {
    auto report = std::make_unique<TvlxReport>(nullptr);
    report->EngineOptions()->SetNewSilentMode(simSilent);
    return report;
  }
  static QByteArray Save(TvlxReport& report)
  {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return stream.Bytes();
  }
  // Goes through the report's own load, so the password check, the protected settings and the
  // added data page all take part.
  static void Load(TvlxReport& report, const QByteArray& bytes)
  {
    TBytesStream stream(bytes);
    report.LoadFromStream(stream);
  }
  // A failed ASSERT leaves this helper but not the test that called it. The file is flushed and
  // closed when f goes out of scope at the end.
  static void WriteFile(const QString& path, const QByteArray& bytes)
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TTempFolder folder;
};

TEST_F(ReportTemplate, PasswordTemplateIsEncryptedAndOpensWithOpenssl)
{
  auto report = NewReport();
  Load(*report, kPlain);
  report->ReportOptions()->SetPassword("secret");
  const QString path = folder.FilePath("/locked.vl3");
  report->SaveToFile(path);
  const QByteArray stored = LoadFileBytes(path);
  // The saved file is a three-byte mark followed by the cipher text, so neither the XML header nor
  // an element name can be seen in it.
  ASSERT_TRUE(stored.startsWith("rij"));
  EXPECT_FALSE(stored.contains("TvlxReportPage"));
  // No temporary file of the atomic save is left beside it.
  EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files).size(), 1);

  // The checks above need no outside tool and have run by now. Everything below is skipped if a
  // tool is missing, the reload at the end included.
  if (!test::haveTool("openssl") || !test::haveTool("xmllint")) GTEST_SKIP() << "openssl or xmllint missing";
  // The mark is not part of the cipher text and has to be cut off before openssl sees the data.
  WriteFile(folder.FilePath("/cipher.bin"), stored.mid(3));
  // The key is the password filled up with zero bytes to the 16 that AES-128 needs: "secret" has 6
  // bytes, 10 are added, and in hex that makes 32 digits.
  const QByteArray key = QByteArray("secret").leftJustified(16, '\0').toHex();
  const auto dec =
      test::runTool("openssl", {"enc", "-d", "-aes-128-cbc", "-nopad", "-K", QString::fromLatin1(key), "-iv",
                                QString(32, '0'), "-in", folder.FilePath("/cipher.bin")});
  ASSERT_EQ(dec.exitCode, 0) << dec.err.constData();
  EXPECT_TRUE(dec.out.contains("TvlxReportPage"));
  // With -nopad openssl hands over the last block as it is, filler included. Trimming removes
  // white space at the ends, so that xmllint gets a clean document.
  WriteFile(folder.FilePath("/plain.xml"), dec.out.trimmed());
  const auto lint = test::runTool("xmllint", {"--noout", folder.FilePath("/plain.xml")});
  EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();

  // With the password supplied in advance it opens without a prompt.
  ScriptedUI ui;
  auto back = NewReport();
  back->ReportOptions()->SetHiddenPassword("secret");
  EXPECT_TRUE(back->LoadFromFile(path));
  EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text().toStdString();
  EXPECT_NE(back->FindObject("Page1"), nullptr);
  EXPECT_TRUE(ui->Requests().isEmpty());
  EXPECT_EQ(back->FileName(), path);
}

TEST_F(ReportTemplate, CancelledPromptLoadsNothingAndListsNothing)
{
  auto report = NewReport();
  Load(*report, kPlain);
  report->ReportOptions()->SetPassword("secret");
  const QString path = folder.FilePath("/locked.vl3");
  report->SaveToFile(path);

  ScriptedUI ui;
  // Cancelling is treated as the user's choice: the load returns false, loads nothing and adds no
  // error. A wrong password, tried next on the same report, does add one.
  ui->PushCancel();
  auto back = NewReport();
  EXPECT_FALSE(back->LoadFromFile(path));
  EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text().toStdString();
  EXPECT_EQ(back->FindObject("Page1"), nullptr);

  // A wrong password gives unreadable XML: "Invalid password".
  ui->PushText("wrong");
  EXPECT_FALSE(back->LoadFromFile(path));
  EXPECT_TRUE(back->Errors()->Text().contains("Invalid password")) << back->Errors()->Text().toStdString();
}

TEST_F(ReportTemplate, PlainTemplatePasswordIsCheckedEvenWhenThreadSafe)
{
  ScriptedUI ui;
  auto report = NewReport();
  // With a stored password and nobody to answer the prompt the load fails,
  // whatever EnableThreadSafe says.
  const QString scrambled = QStringLiteral("secret");
  // The template holds the password with 10 added to each character code: 's' is 115 and becomes
  // '}' at 125, so "secret" is stored as "}om|o~". None of these characters needs escaping inside
  // the attribute.
  QString stored;
  for (QChar c : scrambled)
    stored += QChar(char16_t(c.unicode() + 10));
  // Works on a copy of the constant, in which the searched text occurs once, so exactly one
  // password attribute is added.
  const QByteArray withPassword = QByteArray(kPlain).replace(
      "ScriptLanguage=", "ReportOptions.Password=\"" + stored.toUtf8() + "\" ScriptLanguage=");
  report->EngineOptions()->SetEnableThreadSafe(true);
  Load(*report, withPassword);
  EXPECT_EQ(report->FindObject("Page1"), nullptr);
  EXPECT_TRUE(report->Errors()->Text().contains("Invalid password"))
      << report->Errors()->Text().toStdString();

  // The same report now loads the same bytes with the right answer, so the earlier refusal leaves
  // nothing behind that blocks it. The password is then found in plain form, with the shift
  // undone.
  ui->PushText("secret");
  Load(*report, withPassword);
  EXPECT_NE(report->FindObject("Page1"), nullptr);
  EXPECT_EQ(report->ReportOptions()->Password(), "secret");
}

// A template file can state more than a load may change. The three listed engine options, the
// outline and cache settings and the author are taken over, while the memory limit, the modal
// flag, the zoom and the report's own flags keep the values they had.
TEST_F(ReportTemplate, LoadChangesOnlyTheListedOptions)
{
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<TvlxReport Name=\"\" IniFile=\"other.ini\" OldStyleProgress=\"True\" ShowProgress=\"False\" "
      "StoreInDFM=\"False\" EngineOptions.ConvertNulls=\"False\" EngineOptions.IgnoreDevByZero=\"True\" "
      "EngineOptions.DoublePass=\"True\" EngineOptions.MaxMemSize=\"99\" EngineOptions.TempDir=\"x\" "
      "PreviewOptions.OutlineVisible=\"True\" PreviewOptions.OutlineWidth=\"200\" "
      "PreviewOptions.PagesInCache=\"7\" PreviewOptions.Modal=\"False\" PreviewOptions.Zoom=\"2\" "
      "ReportOptions.Author=\"Ann\"/>\n";
  auto report = NewReport();
  // Read before the load, so that the check compares with the report's own value and does not
  // depend on what the default is. The 99 in the file must not appear.
  const int maxMem = report->EngineOptions()->MaxMemSize();
  Load(*report, xml);
  EXPECT_EQ(report->Errors()->Count(), 0) << report->Errors()->Text().toStdString();
  EXPECT_FALSE(report->EngineOptions()->ConvertNulls());
  EXPECT_TRUE(report->EngineOptions()->IgnoreDevByZero());
  EXPECT_TRUE(report->EngineOptions()->DoublePass());
  EXPECT_EQ(report->EngineOptions()->MaxMemSize(), maxMem);
  EXPECT_EQ(report->EngineOptions()->TempDir(), "");
  // The file does not mention this option, and the load must not reset it to its default;
  // otherwise later errors would open message boxes.
  EXPECT_EQ(report->EngineOptions()->NewSilentMode(), simSilent);
  EXPECT_TRUE(report->PreviewOptions()->OutlineVisible());
  EXPECT_EQ(report->PreviewOptions()->OutlineWidth(), 200);
  EXPECT_EQ(report->PreviewOptions()->PagesInCache(), 7);
  EXPECT_TRUE(report->PreviewOptions()->Modal());
  EXPECT_DOUBLE_EQ(report->PreviewOptions()->Zoom(), 1);
  EXPECT_EQ(report->IniFile(), "\\Software\\Kavrin");
  EXPECT_FALSE(report->OldStyleProgress());
  EXPECT_TRUE(report->ShowProgress());
  EXPECT_TRUE(report->StoreInDFM());
  EXPECT_EQ(report->ReportOptions()->Author(), "Ann");
  EXPECT_EQ(report->Version(), "4.15");
}

TEST_F(ReportTemplate, VariablesAndDatasetsTravelInTheirBlocks)
{
  auto report = NewReport();
  Load(*report, kPlain);
  TvlxVariable* v = report->Variables()->Add();
  v->SetName("Answer");
  // The value is an expression kept as text. It travels unevaluated and is worked out by Calc in
  // the second report: 2 * 21 = 42.
  v->SetValue(QStringLiteral("2*21"));
  const QByteArray xml = Save(*report);
  EXPECT_TRUE(xml.contains("PropData=")) << xml.constData();
  auto back = NewReport();
  Load(*back, xml);
  ASSERT_EQ(back->Variables()->IndexOf("Answer"), 0) << xml.constData();
  back->PrepareScript();
  EXPECT_EQ(back->Calc("Answer").AsInteger(), 42);
}

TEST_F(ReportTemplate, DataPageIsAddedFirstAndTakesTheDialogComponents)
{
  auto report = NewReport();
  auto* page = new TvlxReportPage(report.get());
  page->SetName("Page1");
  std::vector<TvlxDataSet*> sets;
  for (int i = 0; i < 3; ++i) {
    auto* ds = new TvlxUserDataSet(page);
    ds->CreateUniqueName();
    sets.push_back(ds);
  }
  // Adds the data page in front of the existing pages and moves the datasets from the report page
  // to it.
  report->CheckDataPage();
  ASSERT_GE(report->PagesCount(), 2);
  auto* data = dynamic_cast<TvlxDataPage*>(report->Pages(0));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Name(), "Data");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sets[size_t(i)]->Parent(), data);
    // The moved components are lined up in one row, 64 apart: their left edges are at 60, 124 and
    // 188.
    EXPECT_EQ(sets[size_t(i)]->Left(), 60 + 64 * i);
    EXPECT_EQ(sets[size_t(i)]->Top(), 20);
  }
  // A report with a data page stays as it is.
  const size_t count = report->AllObjects().size();
  report->CheckDataPage();
  EXPECT_EQ(report->AllObjects().size(), count);

  // Every load ends with a data page.
  auto loaded = NewReport();
  Load(*loaded, kPlain);
  EXPECT_NE(dynamic_cast<TvlxDataPage*>(loaded->Pages(0)), nullptr);
}

TEST_F(ReportTemplate, InheritedTemplateLoadsItsParentAndSavesOnlyDifferences)
{
  // The parent gives Page1 a margin and Title1 a height of 40. The child changes just the height,
  // so the margin is the value to look for when checking that unchanged properties are not saved.
  const QByteArray parentXml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<TvlxReport Name=\"\">\n"
      "  <TvlxDataPage Name=\"Data\"/>\n"
      "  <TvlxReportPage Name=\"Page1\" LeftMargin=\"10\">\n"
      "    <TvlxReportTitle Name=\"Title1\" Height=\"40\"/>\n"
      "  </TvlxReportPage>\n"
      "</TvlxReport>\n";
  WriteFile(folder.FilePath("/base.vl3"), parentXml);
  // An "inherited" element changes the object of that name that came from the parent, while an
  // element with a class name adds a new one. The parent is named without a folder and is found
  // beside the child file.
  const QByteArray childXml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<inherited Name=\"\" ParentReport=\"base.vl3\">\n"
      "  <inherited Name=\"Page1\">\n"
      "    <inherited Name=\"Title1\" Height=\"60\"/>\n"
      "    <TvlxPageFooter Name=\"Footer1\" Height=\"20\"/>\n"
      "  </inherited>\n"
      "</inherited>\n";
  WriteFile(folder.FilePath("/child.vl3"), childXml);

  auto report = NewReport();
  ASSERT_TRUE(report->LoadFromFile(folder.FilePath("/child.vl3")));
  EXPECT_EQ(report->Errors()->Count(), 0) << report->Errors()->Text().toStdString();
  EXPECT_EQ(report->ParentReport(), "base.vl3");
  auto* title = dynamic_cast<TvlxComponent*>(report->FindObject("Title1"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Height(), 60);
  // Objects from the parent are marked as ancestors and those of the child are not. Saving depends
  // on that difference.
  EXPECT_TRUE(title->IsAncestor());
  ASSERT_NE(report->FindObject("Footer1"), nullptr);
  EXPECT_FALSE(report->FindObject("Footer1")->IsAncestor());

  const QString saved = QString::fromUtf8(Save(*report));
  EXPECT_TRUE(saved.contains("<inherited Name=\"Title1\" Height=\"60\"/>")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("TvlxPageFooter")) << saved.toStdString();
  // The margin equals the parent's and is left out. Title1 is written with its name and the one
  // property that differs.
  EXPECT_FALSE(saved.contains("LeftMargin")) << saved.toStdString();

  // Saved elsewhere, an absolute parent name becomes relative to the new file.
  report->SetParentReport(folder.FilePath("/base.vl3"));
  ForceDirectories(folder.FilePath("/sub"));
  report->SaveToFile(folder.FilePath("/sub/copy.vl3"));
  EXPECT_TRUE(QString::fromUtf8(LoadFileBytes(folder.FilePath("/sub/copy.vl3")))
                  .contains("ParentReport=\"../base.vl3\""));
}

// A broken parent link does not stop the load: the error is listed, and the objects of the file
// itself are still read. The return value is therefore not the thing to check here.
TEST_F(ReportTemplate, MissingOrCyclicParentsAreErrors)
{
  WriteFile(folder.FilePath("/orphan.vl3"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<inherited Name=\"\" ParentReport=\"nowhere.vl3\"><TvlxReportPage Name=\"Own\"/></inherited>\n");
  auto report = NewReport();
  report->LoadFromFile(folder.FilePath("/orphan.vl3"));
  EXPECT_TRUE(report->Errors()->Text().contains("nowhere.vl3")) << report->Errors()->Text().toStdString();
  EXPECT_NE(report->FindObject("Own"), nullptr);

  // The two files name each other as parent. The chain a, b, a has to be noticed when it comes
  // back to its start, since following it would never end.
  WriteFile(folder.FilePath("/a.vl3"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<TvlxReport Name=\"\" ParentReport=\"b.vl3\"/>\n");
  WriteFile(folder.FilePath("/b.vl3"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<TvlxReport Name=\"\" ParentReport=\"a.vl3\"/>\n");
  auto cyclic = NewReport();
  cyclic->LoadFromFile(folder.FilePath("/a.vl3"));
  EXPECT_TRUE(cyclic->Errors()->Text().contains("refers back")) << cyclic->Errors()->Text().toStdString();
}

// A template, a parent template or a style sheet that is a named pipe is
// refused at once with a clear error, and so is saving over one: nothing
// waits for the other end of the pipe.
TEST_F(ReportTemplate, PipesAreRefusedNotWaitedFor)
{
  const QString fifo = folder.FilePath("pipe.vl3");
  // Opening a pipe normally blocks until the other side is opened too, so a load that fails to
  // look first would hang this test and not just fail it.
  ASSERT_EQ(::mkfifo(EncodePath(fifo).constData(), 0600), 0);
  WriteFile(folder.FilePath("/child.vl3"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<inherited Name=\"\" ParentReport=\"pipe.vl3\"><TvlxReportPage Name=\"Own\"/></inherited>\n");
  // When the pipe is the parent, the refusal goes to the error list and the child's own page is
  // still loaded.
  auto child = NewReport();
  child->LoadFromFile(folder.FilePath("child.vl3"));
  EXPECT_TRUE(child->Errors()->Text().contains("not a regular file"))
      << child->Errors()->Text().toStdString();
  EXPECT_NE(child->FindObject("Own"), nullptr);

  auto report = NewReport();
  // When the pipe is the named file itself, an exception reaches the caller, even though the
  // report is in silent mode. The three calls cover both load paths and the save.
  const std::function<void()> calls[] = {
      [&] { report->LoadFromFile(fifo); },
      [&] { report->Styles()->LoadFromFile(fifo); },
      [&] { report->SaveToFile(fifo); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "the pipe was taken";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains("not a regular file")) << e.Message().toStdString();
    }
  }
}

TEST_F(ReportTemplate, InheritFromTemplateRenamesClashesAndKeepsReferences)
{
  // Shares the names Data, Page1 and Child1 with the report that will inherit from it. The
  // heights, 11 here and 22 there, tell later which of the two Child1 objects is being looked at.
  const QByteArray templ =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<TvlxReport Name=\"\" ScriptText.Text=\"begin&#13;&#10;  // parent&#13;&#10;end.\">\n"
      "  <TvlxDataPage Name=\"Data\"/>\n"
      "  <TvlxReportPage Name=\"Page1\">\n"
      "    <TvlxChild Name=\"Child1\" Height=\"11\"/>\n"
      "  </TvlxReportPage>\n"
      "</TvlxReport>\n";
  WriteFile(folder.FilePath("/templ.vl3"), templ);
  const QByteArray own =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<TvlxReport Name=\"\">\n"
      "  <TvlxDataPage Name=\"Data\"/>\n"
      "  <TvlxReportPage Name=\"Page1\">\n"
      "    <TvlxReportTitle Name=\"Title1\" Height=\"30\" Child=\"Child1\"/>\n"
      "    <TvlxChild Name=\"Child1\" Height=\"22\"/>\n"
      "  </TvlxReportPage>\n"
      "</TvlxReport>\n";
  WriteFile(folder.FilePath("/own.vl3"), own);

  for (TvlxInheriteMode mode : {imRename, imDelete}) {
    auto report = NewReport();
    ASSERT_TRUE(report->LoadFromFile(folder.FilePath("/own.vl3")));
    // A report cannot take its own file as its parent; the refusal must leave it fit for the real
    // call that follows.
    EXPECT_FALSE(report->InheritFromTemplate(folder.FilePath("/own.vl3"), mode));
    ASSERT_TRUE(report->InheritFromTemplate(folder.FilePath("/templ.vl3"), mode))
        << report->Errors()->Text().toStdString();
    EXPECT_EQ(report->ParentReport(), "templ.vl3");
    auto* inherited = dynamic_cast<TvlxBand*>(report->FindObject("Child1"));
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->Height(), 11);
    EXPECT_TRUE(inherited->IsAncestor());
    auto* title = dynamic_cast<TvlxBand*>(report->FindObject("Title1"));
    ASSERT_NE(title, nullptr);
    // The inherited object keeps the name Child1 and the report's own one moves to the next free
    // name, Child2. Title1 pointed to its own Child1 and must follow the object, not the name.
    if (mode == imRename) {
      auto* renamed = dynamic_cast<TvlxBand*>(report->FindObject("Child2"));
      ASSERT_NE(renamed, nullptr);
      EXPECT_EQ(renamed->Height(), 22);
      EXPECT_FALSE(renamed->IsAncestor());
      EXPECT_EQ(title->Child(), renamed);
    } else {
      // In this mode the report's own Child1 is dropped instead of renamed, so no Child2 may
      // appear.
      EXPECT_EQ(report->FindObject("Child2"), nullptr);
    }
    const QString script = report->ScriptText()->Text();
    // The parent's script is added inside braces, which makes it a Pascal comment: it can be read
    // and copied from but does not run.
    EXPECT_TRUE(script.contains(
        "{\r\n**********Script from parent report**********\r\nbegin\r\n  // parent\r\nend.\r\n}"))
        << script.toStdString();
  }

  // Cancel in the clash question restores the report.
  ScriptedUI ui;
  // Without a mode argument the clash is put to the user as a question, and this is the scripted
  // answer to it.
  ui->PushResult(IDCANCEL);
  auto report = NewReport();
  ASSERT_TRUE(report->LoadFromFile(folder.FilePath("/own.vl3")));
  // The whole saved text is compared before and after, so anything that a cancelled inheritance
  // leaves behind shows up.
  const QByteArray before = Save(*report);
  EXPECT_FALSE(report->InheritFromTemplate(folder.FilePath("/templ.vl3")));
  EXPECT_EQ(Save(*report).toStdString(), before.toStdString());
}

// Runs a hand-written template: every memo is filled and its OnBeforePrint
// script event runs, as the engine would do it, and the texts are recorded.
class MemoEngine : public test::FakeEngine {
 public:
  using FakeEngine::FakeEngine;
  bool Run() override
  {
    Running = true;
    // Loops over a copy of the object list, because a script event may add or remove objects and
    // would otherwise invalidate the iteration.
    for (TvlxComponent* c : std::vector<TvlxComponent*>(Report()->AllObjects()))
      if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(c)) {
        Report()->SetCurObject(memo->Name());
        // The event comes before the text is filled in, so that what the script sets can still
        // affect the expressions in the memo.
        Report()->DoBeforePrint(memo);
        memo->GetData();
        Log << memo->Name() + "=" + memo->Text().trimmed();
      }
    // The variable is set by the memo's event and nowhere else, so its value shows that the event
    // has run.
    Log << "Seen=" + VarToStr(Report()->Calc("Get('Seen')"));
    Running = false;
    return true;
  }
};

TEST_F(ReportTemplate, HandWrittenTemplateRunsThroughTheFacade)
{
  // The tripled quotes are Pascal escapes: the variable receives 'Hello' with its quotes, an
  // expression that yields the text Hello. The &#34; references are XML escapes, so the memo reads
  // the field as Customers."NAME".
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<TvlxReport Name=\"\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\""
      "procedure Memo1OnBeforePrint(Sender: TObject);&#13;&#10;begin&#13;&#10;  Set('Seen', "
      "'''yes''');&#13;&#10;end;"
      "&#13;&#10;&#13;&#10;begin&#13;&#10;  Set('Greeting', '''Hello''');&#13;&#10;end.\">\n"
      "  <TvlxReportPage Name=\"Page1\">\n"
      "    <TvlxMasterData Name=\"MasterData1\" Height=\"20\">\n"
      "      <TvlxMemoView Name=\"Memo1\" Width=\"100\" Height=\"18\" "
      "Text=\"[Get('Greeting')], [Customers.&#34;NAME&#34;] [1 + 2]\" "
      "OnBeforePrint=\"Memo1OnBeforePrint\"/>\n"
      "    </TvlxMasterData>\n"
      "  </TvlxReportPage>\n"
      "</TvlxReport>\n";
  const QString path = folder.FilePath("/hand.vl3");
  WriteFile(path, xml);
  // Memo classes are registered in a child process: this test program
  // registers stand-ins of the same names elsewhere.
  const bool ok = test::runInChildProcesses(1, [&](int) {
    // Stand-ins of other tests of this program go first (this is a child process).
    for (TClass real : {TvlxMemoView::StaticClass(), TvlxSysMemoView::StaticClass(), TvlxBand::StaticClass(),
                        TvlxMasterData::StaticClass()})
      for (TClass c = real; c; c = c->ClassParent())
        if (TClass known = GetClass(c->ClassName()); known && known != c) UnRegisterClass(known);
    // Registers the real classes after the loop above has taken out other classes with the same
    // names; in the other order a lookup could still find those. The engine factory below is
    // changed in this child process alone.
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxSetEngineFactory([](TvlxReport* r) { return new MemoEngine(r); });
    TClientDataSet data;
    data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
    data.CreateDataSet();
    data.Append();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ann"));
    data.Post();
    // Goes back to the stored record, so that the field read during the run gives "Ann".
    data.First();
    auto report = NewReport();
    TvlxDBDataset customers(nullptr);
    customers.SetName(QStringLiteral("Customers"));
    customers.SetDataSet(&data);
    // A gtest failure recorded in a child process would not reach the parent, so problems in here
    // are raised as exceptions instead.
    if (!report->LoadFromFile(path)) throw Exception("load failed: " + report->Errors()->Text());
    report->DataSets()->Add(&customers);
    test::FakeEngine::Log.clear();
    const bool prepared = report->PrepareReport();
    const QString log = test::FakeEngine::Log.join("|");
    // The memo text is put together from three expressions: the greeting gives Hello, the field
    // gives Ann and 1 + 2 gives 3. The log also fixes the order: pages cleared, memo filled,
    // variable read.
    if (!prepared || log != "pages.Clear|Memo1=Hello, Ann 3|Seen=yes") {
      fprintf(stderr, "prepared=%d log=%s errors=%s\n", int(prepared), qPrintable(log),
              qPrintable(report->Errors()->Text()));
      throw Exception("unexpected run");
    }
    // The dataset is a local object declared after the report and is destroyed before it, so the
    // list lets go of it first.
    report->DataSets()->Clear();
  });
  EXPECT_TRUE(ok);
}

}  // namespace
