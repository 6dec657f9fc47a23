/*
 * Checks a report's option objects, its dataset list and its styles, both on their own and after a
 * trip through a file or stream. The round-trip tests write a report to XML with SaveReport, query
 * that text with XPath or read it into a second report with LoadReport, and then compare the two.
 * XPath runs the external xmllint program, so the tests that use it depend on that tool. Each test
 * builds its own objects; what outlives a test is the class setup done once for the suite and the
 * registry keys, which the registry test deletes itself.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxXML.h"
#include "platform/base/Filer.h"
#include "platform/base/Registry.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "tests/support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

class ReportOptions : public ::testing::Test {
 protected:
  // A suite hook: gtest calls it once before the first test of this fixture, not before each one,
  // so a test must not count on a fresh object model.
  static void SetUpTestSuite() { vlxObjectModelStartup(); }
};

// Saves into memory and decodes the bytes as UTF-8, so that a test can search, edit and compare
// the result as text. LoadReport encodes with UTF-8 again, which lets a saved text be fed straight
// back.
QString SaveReport(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return QString::fromUtf8(stream.Bytes());
}

// The qualified call picks the base class's load even if the method is virtual. The report's own
// LoadFromStream keeps settings such as TempDir and Zoom as they were, so the round-trip tests
// here could not use it to see every option come back.
void LoadReport(TvlxReport& Report, const QString& Xml)
{
  TMemoryStream stream;
  stream.WriteBytes(Xml.toUtf8());
  // Writing leaves the position behind the last byte. Without the step back to 0 the load would
  // start at the end and find no XML.
  stream.SetPosition(0);
  // The tree's own load: every option as the template states it.
  Report.TvlxComponent::LoadFromStream(stream);
}

// Runs xmllint --xpath on an XML text; the tool's output, or "<error>".
QString XPath(const QString& Xml, const QString& Expr)
{
  // The folder is removed when this object goes out of scope, which is after xmllint has ended and
  // its output has been read.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.xml"));
  QFile f(file);
  f.open(QIODevice::WriteOnly);
  f.write(Xml.toUtf8());
  // Closing flushes what QFile still buffers. xmllint is a separate process and could otherwise
  // see a short or empty file.
  f.close();
  QProcess p;
  p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expr, file});
  p.waitForFinished();
  // A failed query gives a fixed text that no expected value here equals. An absent attribute is
  // not a failure: XPath's string() turns it into an empty text, so the two cases stay apart.
  if (p.exitCode() != 0) return QStringLiteral("<error>");
  // The tool ends its output with a line break; trimming it lets a test compare with plain "4095".
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Takes a fresh object through its defaults, the link between the two silent settings, Clear, and
// Assign. The defaults matter beyond this test, because an option left at its default is mostly
// left out of a saved template.
TEST_F(ReportOptions, EngineOptionsDefaultsClearAssign)
{
  TvlxEngineOptions o;
  EXPECT_TRUE(o.ConvertNulls());
  EXPECT_FALSE(o.DoublePass());
  EXPECT_EQ(o.MaxMemSize(), 10);
  EXPECT_TRUE(o.PrintIfEmpty());
  EXPECT_FALSE(o.SilentMode());
  EXPECT_EQ(o.NewSilentMode(), simMessageBoxes);
  EXPECT_EQ(o.TempDir(), QString());
  EXPECT_FALSE(o.UseFileCache());
  EXPECT_FALSE(o.IgnoreDevByZero());
  EXPECT_TRUE(o.DestroyForms());
  EXPECT_FALSE(o.EnableThreadSafe());
  EXPECT_TRUE(o.UseGlobalDataSetList());
  EXPECT_EQ(o.ReportThread(), nullptr);

  // SilentMode and NewSilentMode are two views of one setting. Writing true gives simSilent and
  // writing false gives simMessageBoxes, while simReThrow reads back as false. Writing false is
  // therefore not neutral: below it turns simReThrow into simMessageBoxes.
  o.SetSilentMode(true);
  EXPECT_EQ(o.NewSilentMode(), simSilent);
  o.SetNewSilentMode(simReThrow);
  EXPECT_FALSE(o.SilentMode());
  o.SetSilentMode(false);
  EXPECT_EQ(o.NewSilentMode(), simMessageBoxes);

  // Clear resets three options only.
  o.SetConvertNulls(false);
  o.SetIgnoreDevByZero(true);
  o.SetDoublePass(true);
  // Stands for the options that Clear leaves alone: 99 has to survive, where a full reset would
  // bring back 10.
  o.SetMaxMemSize(99);
  o.Clear();
  EXPECT_TRUE(o.ConvertNulls());
  EXPECT_FALSE(o.IgnoreDevByZero());
  EXPECT_FALSE(o.DoublePass());
  EXPECT_EQ(o.MaxMemSize(), 99);

  // Each value set here differs from its default. A property that Assign skips thus shows up in
  // dst as the default, and one that it copies shows up as the source's value.
  TvlxEngineOptions src;
  src.SetConvertNulls(false);
  src.SetDoublePass(true);
  src.SetMaxMemSize(5);
  src.SetPrintIfEmpty(false);
  src.SetNewSilentMode(simReThrow);
  src.SetTempDir(QStringLiteral("/tmp/x"));
  src.SetUseFileCache(true);
  src.SetIgnoreDevByZero(true);
  src.SetUseGlobalDataSetList(false);
  src.SetDestroyForms(false);
  src.SetEnableThreadSafe(true);
  TvlxEngineOptions dst;
  dst.Assign(&src);
  EXPECT_FALSE(dst.ConvertNulls());
  EXPECT_TRUE(dst.DoublePass());
  EXPECT_EQ(dst.MaxMemSize(), 5);
  EXPECT_FALSE(dst.PrintIfEmpty());
  EXPECT_EQ(dst.NewSilentMode(), simReThrow);
  EXPECT_EQ(dst.TempDir(), QStringLiteral("/tmp/x"));
  EXPECT_TRUE(dst.UseFileCache());
  EXPECT_TRUE(dst.IgnoreDevByZero());
  // The public-only options are not copied.
  EXPECT_TRUE(dst.UseGlobalDataSetList());
  EXPECT_TRUE(dst.DestroyForms());
  EXPECT_FALSE(dst.EnableThreadSafe());
  // Both option classes fit Assign's parameter, so a source of the wrong class is noticed at run
  // time, by EConvertError, and not by the compiler.
  TvlxPrintOptions other;
  EXPECT_THROW(dst.Assign(&other), EConvertError);
}

// Clear and Assign each cover a different subset of the print options. A new option has to be
// placed in both deliberately.
TEST_F(ReportOptions, PrintOptionsDefaultsClearAssign)
{
  TvlxPrintOptions o;
  EXPECT_EQ(o.Copies(), 1);
  EXPECT_TRUE(o.Collate());
  EXPECT_EQ(o.Printer(), QStringLiteral("Default"));
  EXPECT_EQ(o.PrintMode(), pmDefault);
  EXPECT_EQ(o.PrintOnSheet(), 0);
  EXPECT_EQ(o.PrintPages(), ppAll);
  EXPECT_FALSE(o.Reverse());
  EXPECT_TRUE(o.ShowDialog());
  EXPECT_FALSE(o.SwapPageSize());
  EXPECT_EQ(o.Duplex(), dmNone);
  EXPECT_EQ(o.SplicingLine(), 3);

  o.SetCopies(3);
  // SwapPageSize and PrnOutFileName outlast Clear, whereas Copies, Printer and Duplex go back to
  // their defaults.
  o.SetSwapPageSize(true);
  o.SetPrnOutFileName(QStringLiteral("out.prn"));
  o.SetDuplex(dmVertical);
  o.SetPrinter(QStringLiteral("Laser"));
  o.Clear();
  EXPECT_EQ(o.Copies(), 1);
  EXPECT_EQ(o.Printer(), QStringLiteral("Default"));
  EXPECT_EQ(o.Duplex(), dmNone);
  EXPECT_TRUE(o.SwapPageSize());
  EXPECT_EQ(o.PrnOutFileName(), QStringLiteral("out.prn"));

  TvlxPrintOptions src;
  src.SetCopies(2);
  src.SetCollate(false);
  src.SetPageNumbers(QStringLiteral("1-3"));
  src.SetPrinter(QStringLiteral("Laser"));
  src.SetPrintMode(pmScale);
  src.SetPrintOnSheet(4);
  src.SetPrintPages(ppOdd);
  src.SetReverse(true);
  src.SetShowDialog(false);
  src.SetSplicingLine(7);
  // Duplex and the file name below are set on the source but not taken over: dst keeps dmNone and
  // an empty name. So Clear handles Duplex and Assign does not.
  src.SetDuplex(dmHorizontal);
  src.SetPrnOutFileName(QStringLiteral("x.prn"));
  TvlxPrintOptions dst;
  dst.Assign(&src);
  EXPECT_EQ(dst.Copies(), 2);
  EXPECT_FALSE(dst.Collate());
  EXPECT_EQ(dst.PageNumbers(), QStringLiteral("1-3"));
  EXPECT_EQ(dst.Printer(), QStringLiteral("Laser"));
  EXPECT_EQ(dst.PrintMode(), pmScale);
  EXPECT_EQ(dst.PrintOnSheet(), 4);
  EXPECT_EQ(dst.PrintPages(), ppOdd);
  EXPECT_TRUE(dst.Reverse());
  EXPECT_FALSE(dst.ShowDialog());
  EXPECT_EQ(dst.SplicingLine(), 7);
  EXPECT_EQ(dst.Duplex(), dmNone);
  EXPECT_EQ(dst.PrnOutFileName(), QString());
}

TEST_F(ReportOptions, PreviewOptionsDefaultsClearAssign)
{
  TvlxPreviewOptions o;
  EXPECT_TRUE(o.AllowEdit());
  // ToInt gives the set as a bit mask with one bit for each member. 4095 is 4096 - 1, so the
  // lowest twelve bits are set; pbExportQuick lies within them and pbNoClose lies outside.
  EXPECT_EQ(o.Buttons().ToInt(), 4095u);
  EXPECT_TRUE(o.Buttons().Contains(pbExportQuick));
  EXPECT_FALSE(o.Buttons().Contains(pbNoClose));
  EXPECT_TRUE(o.DoubleBuffered());
  EXPECT_TRUE(o.Maximized());
  EXPECT_FALSE(o.MDIChild());
  EXPECT_TRUE(o.Modal());
  EXPECT_TRUE(o.OutlineExpand());
  EXPECT_FALSE(o.OutlineVisible());
  EXPECT_EQ(o.OutlineWidth(), 120);
  EXPECT_EQ(o.PagesInCache(), 50);
  EXPECT_FALSE(o.ThumbnailVisible());
  EXPECT_FALSE(o.ShowCaptions());
  EXPECT_EQ(o.Zoom(), 1.0);
  EXPECT_EQ(o.ZoomMode(), zmDefault);
  EXPECT_FALSE(o.PictureCacheInFile());
  EXPECT_FALSE(o.RTLPreview());

  o.SetOutlineExpand(false);
  o.SetOutlineVisible(true);
  o.SetOutlineWidth(7);
  o.SetPagesInCache(3);
  o.SetThumbnailVisible(true);
  // Modal and Zoom are changed together with the outline, cache and thumbnail values, but Clear
  // resets just the latter group. Modal stays false and Zoom stays 2.5.
  o.SetModal(false);
  o.SetZoom(2.5);
  o.Clear();
  EXPECT_TRUE(o.OutlineExpand());
  EXPECT_FALSE(o.OutlineVisible());
  EXPECT_EQ(o.OutlineWidth(), 120);
  EXPECT_EQ(o.PagesInCache(), 50);
  EXPECT_FALSE(o.ThumbnailVisible());
  EXPECT_FALSE(o.Modal());
  EXPECT_EQ(o.Zoom(), 2.5);

  o.SetRTLPreview(true);
  // These two members take bits 0 and 14, so the copied mask must be 1 + 16384 = 16385. One bit
  // lies inside the default mask of 4095 and the other above it, which shows that Assign replaces
  // the set and does not merge it.
  o.SetButtons(TvlxPreviewButtons{pbPrint, pbNoEmail});
  TvlxPreviewOptions dst;
  dst.Assign(&o);
  EXPECT_TRUE(dst.RTLPreview());
  EXPECT_FALSE(dst.Modal());
  EXPECT_EQ(dst.Zoom(), 2.5);
  EXPECT_EQ(dst.Buttons().ToInt(), 1u + 16384u);
}

// Clear works on two groups. The connection name, the init string, the name and the password are
// emptied in both runs, while the descriptive values are kept or reset depending on Info.
TEST_F(ReportOptions, ReportOptionsClearKeepsInformationWithInfo)
{
  TvlxReport report;
  TvlxReportOptions* o = report.ReportOptions();
  // Dates are counted in days, so a value above 40000 can only come from the clock; the 100 that
  // fill() stores is far below it. Creation and last change must start out exactly equal, without
  // a tolerance.
  EXPECT_GT(o->CreateDate(), 40000.0);
  EXPECT_EQ(o->CreateDate(), o->LastChange());
  // Sets members of both groups. It is called again before each further step because the Clear
  // before it has emptied at least part of them.
  auto fill = [o] {
    o->SetAuthor(QStringLiteral("Ann"));
    o->SetCompressed(true);
    o->Description()->SetText(QStringLiteral("About"));
    o->SetVersionMajor(QStringLiteral("2"));
    o->SetCreateDate(100);
    o->SetConnectionName(QStringLiteral("Conn"));
    o->SetInitString(QStringLiteral("init"));
    o->SetName(QStringLiteral("Sales"));
    o->SetPassword(QStringLiteral("pw"));
  };
  fill();
  // With Info on, Clear keeps the author, the compression flag and the creation date of 100, but
  // still empties the last four values that fill() sets.
  o->SetInfo(true);
  o->Clear();
  EXPECT_EQ(o->Author(), QStringLiteral("Ann"));
  EXPECT_TRUE(o->Compressed());
  EXPECT_EQ(o->CreateDate(), 100.0);
  EXPECT_EQ(o->ConnectionName(), QString());
  EXPECT_EQ(o->InitString(), QString());
  EXPECT_EQ(o->Name(), QString());
  EXPECT_EQ(o->Password(), QString());
  fill();
  // With Info off the descriptive values go too. The creation date is not zeroed but renewed: 100
  // becomes a current day count above 40000.
  o->SetInfo(false);
  o->Clear();
  EXPECT_EQ(o->Author(), QString());
  EXPECT_FALSE(o->Compressed());
  EXPECT_EQ(o->Description()->Count(), 0);
  EXPECT_EQ(o->VersionMajor(), QString());
  EXPECT_GT(o->CreateDate(), 40000.0);

  fill();
  // An options object that belongs to no report can still be the target of Assign. Here both
  // groups are copied, the password included.
  TvlxReportOptions copy;
  copy.Assign(o);
  EXPECT_EQ(copy.Author(), QStringLiteral("Ann"));
  EXPECT_EQ(copy.ConnectionName(), QStringLiteral("Conn"));
  EXPECT_EQ(copy.Description()->Text(), o->Description()->Text());
  EXPECT_EQ(copy.Password(), QStringLiteral("pw"));
  EXPECT_EQ(copy.CreateDate(), 100.0);
}

// Keeps each connection text in the order in which the report hands it over, so that a test can
// check the sequence as well as the values.
class ConnectionSink : public TObject {
 public:
  QStringList Received;
  void DoSetConnection(const QString& Conn) { Received << Conn; }
};

// Setting a connection name looks it up in the registry and passes each text found to the handler.
// The search does not stop at the first hit: with three places filled, the handler runs three
// times, machine first and then the user's keys.
TEST_F(ReportOptions, ConnectionNameReadsTheFourRegistryPlaces)
{
  const QString key = TvlxReportOptions::ConnectionsKey();
  struct Value {
    HKEY Root;
    QString Key;
    QString Text;
  };
  // The same value name is written in each place with a different text, so the received list shows
  // which place was read and in what order.
  const Value values[] = {{HKEY_LOCAL_MACHINE, key, QStringLiteral("machine")},
                          {HKEY_CURRENT_USER, key, QStringLiteral("user")},
                          {HKEY_CURRENT_USER, key + QStringLiteral("FIB"), QStringLiteral("user-fib")}};
  for (const Value& v : values) {
    TRegistry reg;
    reg.SetRootKey(v.Root);
    // Passing true creates the key if it is missing. The test stops here on failure because the
    // write below needs an open key.
    ASSERT_TRUE(reg.OpenKey(v.Key, true));
    reg.WriteString(QStringLiteral("Sales"), v.Text);
    reg.CloseKey();
  }
  TvlxReport report;
  ConnectionSink sink;
  // Without a handler nothing is looked up.
  report.ReportOptions()->SetConnectionName(QStringLiteral("Sales"));
  EXPECT_EQ(report.ReportOptions()->ConnectionName(), QStringLiteral("Sales"));
  report.SetOnSetConnection(TvlxReport::TSetConnectionEvent(&sink, &ConnectionSink::DoSetConnection));
  // The name is already "Sales" from the step above, yet the lookup runs. The setter must not
  // return early when the value is unchanged.
  report.ReportOptions()->SetConnectionName(QStringLiteral("Sales"));
  EXPECT_EQ(sink.Received,
            (QStringList{QStringLiteral("machine"), QStringLiteral("user"), QStringLiteral("user-fib")}));
  sink.Received.clear();
  // A name that no place holds and an empty name both leave the handler uncalled; it does not
  // receive an empty text.
  report.ReportOptions()->SetConnectionName(QStringLiteral("Unknown"));
  report.ReportOptions()->SetConnectionName(QString());
  EXPECT_TRUE(sink.Received.isEmpty());
  // Registry keys outlive the test, so each one is deleted. The "FIB" key is a sibling of the
  // plain user key and not a subkey, since the suffix adds no separator, and so it needs its own
  // deletion.
  for (const Value& v : values) {
    TRegistry reg;
    reg.SetRootKey(v.Root);
    reg.DeleteKey(v.Key);
  }
}

// Walks through the ways to pass: no password set, a matching hidden password, a right answer to
// the prompt, and an answer accepted earlier. After that, one failure is played through for each
// silent mode. Every ScriptedUI lives in its own block and starts with an empty request list.
TEST_F(ReportOptions, CheckPassword)
{
  TvlxReport report;
  TvlxReportOptions* o = report.ReportOptions();
  EXPECT_TRUE(o->CheckPassword());
  o->SetPassword(QStringLiteral("secret"));
  o->SetHiddenPassword(QStringLiteral("secret"));
  {
    ScriptedUI ui;  // no answers: any dialog would be seen in Requests
    EXPECT_TRUE(o->CheckPassword());
    EXPECT_EQ(ui->Requests().size(), 0);
  }
  // Takes away the shortcut of the hidden password, so that the next check has to ask.
  o->SetHiddenPassword(QString());
  {
    ScriptedUI ui;
    ui->PushText(QStringLiteral("secret"));
    EXPECT_TRUE(o->CheckPassword());
    // Accepted once, it passes without asking again.
    EXPECT_TRUE(o->CheckPassword());
    EXPECT_EQ(ui->Requests().size(), 1);
  }
  // Forgets the accepted answer. Otherwise the next check would pass without asking and the
  // scripted "wrong" would not be used.
  o->SetPrevPassword(QString());
  report.EngineOptions()->SetNewSilentMode(simSilent);
  {
    ScriptedUI ui;
    ui->PushText(QStringLiteral("wrong"));
    EXPECT_FALSE(o->CheckPassword());
    EXPECT_EQ(ui->Requests().size(), 1);  // silent: no error box
  }
  // In silent mode the refusal goes to the report's error list, the one place where a caller can
  // find the reason.
  EXPECT_GE(report.Errors()->IndexOf(QStringLiteral("Invalid password")), 0);
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  {
    ScriptedUI ui;
    // A cancelled prompt counts as an invalid password, just like a wrong answer. In simReThrow it
    // arrives as an exception, so reaching the line after the call is itself the failure.
    ui->PushCancel();
    try {
      o->CheckPassword();
      ADD_FAILURE() << "no exception in simReThrow";
    } catch (const Exception& e) {
      // The heading is compared letter by letter, its spelling and its line break included, so a
      // change to that text breaks this test.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The following error(s) have occured:\r\n")));
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Invalid password")));
    }
  }
  report.EngineOptions()->SetNewSilentMode(simMessageBoxes);
  {
    ScriptedUI ui;
    // Answers are used in the order in which they are pushed: the cancel goes to the password
    // prompt and mrOk to the error box that follows. That makes two requests, the box being the
    // second.
    ui->PushCancel();
    ui->PushResult(mrOk);
    EXPECT_FALSE(o->CheckPassword());
    ASSERT_EQ(ui->Requests().size(), 2);
    EXPECT_EQ(ui->Requests()[1].Kind, ScriptedUIServices::ukMessageBox);
  }
}

// Shows which options a template holds when nothing was changed. Buttons, Zoom, Printer and
// PrintOnSheet are written although they still have their defaults; with the two dates that makes
// 4 + 2 = 6 attributes.
TEST_F(ReportOptions, FreshTemplateHoldsExactlyTheStoredOptions)
{
  TvlxReport report;
  const QString xml = SaveReport(report);
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/TvlxReport/@PreviewOptions.Buttons)")),
            QStringLiteral("4095"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/TvlxReport/@PreviewOptions.Zoom)")), QStringLiteral("1"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/TvlxReport/@PrintOptions.Printer)")),
            QStringLiteral("Default"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/TvlxReport/@PrintOptions.PrintOnSheet)")),
            QStringLiteral("0"));
  // The prefix test counts engine options alone. The next query looks for "Options." anywhere in
  // the name and so covers all four option objects.
  EXPECT_EQ(XPath(xml, QStringLiteral("count(/TvlxReport/@*[starts-with(name(), 'EngineOptions.')])")),
            QStringLiteral("0"));
  // Besides the four above only the two dates (floating point, always written).
  EXPECT_EQ(XPath(xml, QStringLiteral("count(/TvlxReport/@*[contains(name(), 'Options.')])")),
            QStringLiteral("6"));
  EXPECT_NE(XPath(xml, QStringLiteral("string(/TvlxReport/@ReportOptions.CreateDate)")), QString());
  EXPECT_NE(XPath(xml, QStringLiteral("string(/TvlxReport/@ReportOptions.LastChange)")), QString());
}

// Changes at least one value in each of the four option objects and expects all of them in the
// copy, in types that are written differently: flags, enum names, numbers, sets and texts.
TEST_F(ReportOptions, OptionsTravelThroughTheTemplate)
{
  TvlxReport report;
  report.EngineOptions()->SetDoublePass(true);
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  report.EngineOptions()->SetTempDir(QStringLiteral("tmp dir"));
  report.PrintOptions()->SetCopies(4);
  report.PreviewOptions()->SetZoom(1.5);
  report.PreviewOptions()->SetButtons(TvlxPreviewButtons{pbPrint, pbZoom});
  // The ampersand has to be escaped in XML, and the line break below has to be written as a
  // character reference, since an XML parser turns a raw one inside an attribute into a space.
  report.ReportOptions()->SetAuthor(QStringLiteral("A & B"));
  report.ReportOptions()->Description()->SetText(QStringLiteral("one\r\ntwo"));
  const QString xml = SaveReport(report);
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/TvlxReport/@EngineOptions.NewSilentMode)")),
            QStringLiteral("simReThrow"));
  // SilentMode (read before) is False here; NewSilentMode wins.
  TvlxReport copy;
  LoadReport(copy, xml);
  EXPECT_TRUE(copy.EngineOptions()->DoublePass());
  EXPECT_EQ(copy.EngineOptions()->NewSilentMode(), simReThrow);
  EXPECT_EQ(copy.EngineOptions()->TempDir(), QStringLiteral("tmp dir"));
  EXPECT_EQ(copy.PrintOptions()->Copies(), 4);
  EXPECT_EQ(copy.PreviewOptions()->Zoom(), 1.5);
  EXPECT_EQ(copy.PreviewOptions()->Buttons(), (TvlxPreviewButtons{pbPrint, pbZoom}));
  EXPECT_EQ(copy.ReportOptions()->Author(), QStringLiteral("A & B"));
  // The text is held as a list of lines, and reading it as one text puts a line break after every
  // line. "one" and "two" therefore come back with a final break that the input did not have.
  EXPECT_EQ(copy.ReportOptions()->Description()->Text(), QStringLiteral("one\r\ntwo\r\n"));
  // Dates travel as decimal text, so a small difference is allowed. 1e-9 of a day is about 86
  // microseconds.
  EXPECT_NEAR(copy.ReportOptions()->CreateDate(), report.ReportOptions()->CreateDate(), 1e-9);
  // Saving the copy must give the same text to the last character. This also means that neither
  // the load nor the second save may touch the stored dates.
  EXPECT_EQ(SaveReport(copy), xml);
}

TEST_F(ReportOptions, ReportDataSets)
{
  TvlxReport report;
  auto* customers = new TvlxUserDataSet(&report);
  customers->SetName(QStringLiteral("Customers"));
  auto* orders = new TvlxUserDataSet(&report);
  orders->SetName(QStringLiteral("Orders"));
  TvlxReportDataSets* list = report.DataSets();
  TvlxDataSetItem* a = list->Add(customers);
  // A null dataset must not upset the list: the lookups of orders further down still have to find
  // the item that is added after this call.
  list->Add(nullptr);
  TvlxDataSetItem* b = list->Add(orders);
  EXPECT_EQ(a->DataSetName(), QStringLiteral("Customers"));
  EXPECT_EQ(list->Find(orders), b);
  // Names are matched ignoring case, and an unknown name gives a null pointer, not an exception.
  EXPECT_EQ(list->Find(QStringLiteral("ORDERS")), b);
  EXPECT_EQ(list->Find(QStringLiteral("Nothing")), nullptr);
  // The item does not keep its own copy of the name: it follows the dataset's user name. From here
  // on the entry is known as "Clients", which is why the deletion below uses that name.
  customers->SetUserName(QStringLiteral("Clients"));
  EXPECT_EQ(a->DataSetName(), QStringLiteral("Clients"));

  // By name: looked up for this report.
  TvlxDataSetItem* c = static_cast<TvlxDataSetItem*>(static_cast<TCollection*>(list)->Add());
  // Setting a name on an empty item searches the report's datasets, ignoring case, and fills in
  // the pointer. Setting an empty name clears the pointer again.
  c->SetDataSetName(QStringLiteral("orders"));
  EXPECT_EQ(c->DataSet(), orders);
  c->SetDataSetName(QString());
  EXPECT_EQ(c->DataSet(), nullptr);

  // Initialize ties each listed dataset to this report through ReportRef, and Finalize is its
  // counterpart at the end of a run.
  list->Initialize();
  EXPECT_EQ(customers->ReportRef(), &report);
  list->Finalize();

  list->Delete(QStringLiteral("clients"));
  EXPECT_EQ(list->Find(customers), nullptr);
  // A destroyed dataset leaves the list.
  const int before = list->Count();
  // The count must fall by exactly one. The item filled by name let go of orders when its name was
  // emptied, so a single entry still refers to it.
  orders->Free();
  EXPECT_EQ(list->Count(), before - 1);
}

// The dataset list and the styles are not plain attributes; they are packed into the PropData
// attribute. Both must come back without an entry in the error list, and saving again must give
// the same text.
TEST_F(ReportOptions, DataSetBlockLoadsAndSaves)
{
  TvlxReport report;
  auto* ds = new TvlxUserDataSet(&report);
  ds->SetName(QStringLiteral("Customers"));
  report.DataSets()->Add(ds);
  report.Styles()->Add()->SetName(QStringLiteral("Header"));
  const QString xml = SaveReport(report);
  EXPECT_TRUE(xml.contains(QStringLiteral("PropData=\"")));
  TvlxReport copy;
  LoadReport(copy, xml);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  ASSERT_EQ(copy.DataSets()->Count(), 1);
  EXPECT_EQ(copy.DataSets()->GetItem(0)->DataSetName(), QStringLiteral("Customers"));
  ASSERT_EQ(copy.Styles()->Count(), 1);
  EXPECT_EQ(copy.Styles()->GetItem(0)->Name(), QStringLiteral("Header"));
  EXPECT_EQ(SaveReport(copy), xml);
}

TEST_F(ReportOptions, NativeDataSetBlockRefersToDataSetsReadLater)
{
  TvlxReport report;
  auto* ds = new TvlxUserDataSet(&report);
  ds->SetName(QStringLiteral("Customers"));
  report.DataSets()->Add(ds);
  // The block in the platform's own collection form, as component streaming
  // writes it: the item names its dataset, whose element follows the report's.
  TMemoryStream block;
  {
    TWriter writer(block);
    // References to other components are written as names relative to the root, so the report has
    // to be set before the collection is written.
    writer.SetRoot(&report);
    // A property in this format is its name followed by its value, so the name must come first.
    writer.WriteStr(QStringLiteral("Datasets"));
    writer.WriteCollection(report.DataSets());
  }
  QString xml = SaveReport(report);
  const qsizetype at = xml.indexOf(QStringLiteral("PropData=\""));
  ASSERT_GE(at, 0) << xml.toStdString();
  // PropData=" is 10 characters long, so the value starts at at + 10 and runs up to the next
  // quote. With at = 50 and end = 100, the 40 characters from position 60 are replaced.
  const qsizetype end = xml.indexOf(QLatin1Char('"'), at + 10);
  xml.replace(at + 10, end - at - 10, QString::fromLatin1(block.Bytes().toHex().toUpper()));
  // The block is hex text by now, so this search finds the dataset's own element and not the name
  // inside the block. The element comes later, which means that the reference cannot be resolved
  // while the block is read and has to wait until the objects exist.
  ASSERT_LT(at, xml.indexOf(QStringLiteral("Customers")));

  TvlxReport copy;
  LoadReport(copy, xml);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  ASSERT_EQ(copy.DataSets()->Count(), 1);
  // The item must point to the copy's own dataset. The check after it is needed because two null
  // pointers would also compare equal.
  EXPECT_EQ(copy.DataSets()->GetItem(0)->DataSet(), copy.FindObject(QStringLiteral("Customers")));
  EXPECT_NE(copy.DataSets()->GetItem(0)->DataSet(), nullptr);
}

TEST_F(ReportOptions, StyleNamesAreUniqueIgnoringCase)
{
  TvlxStyles styles;
  TvlxStyleItem* a = styles.Add();
  a->SetName(QStringLiteral("Header"));
  TvlxStyleItem* b = styles.Add();
  try {
    b->SetName(QStringLiteral("HEADER"));
    ADD_FAILURE() << "duplicate accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Duplicate name"));
  }
  // A refused name leaves the old one in place, here the empty name of a new item.
  EXPECT_EQ(b->Name(), QString());
  a->SetName(QStringLiteral("header"));  // its own name in another case
  EXPECT_EQ(a->Name(), QStringLiteral("header"));

  b->SetName(QStringLiteral("Style1"));
  styles.Add()->SetName(QStringLiteral("style3"));
  TvlxStyleItem* d = styles.Add();
  d->CreateUniqueName();
  // The lowest free number is taken, and the comparison ignores case. With "Style1" and "style3"
  // in use the first new name is Style2, and the next is Style4.
  EXPECT_EQ(d->Name(), QStringLiteral("Style2"));
  TvlxStyleItem* e = styles.Add();
  e->CreateUniqueName();
  EXPECT_EQ(e->Name(), QStringLiteral("Style4"));
  EXPECT_EQ(styles.Find(QStringLiteral("STYLE2")), d);

  EXPECT_EQ(d->Color(), clNone);
  EXPECT_EQ(d->Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(d->Font()->Size(), 10);
  EXPECT_EQ(d->Font()->Charset(), 1);
  TStringList names;
  styles.GetList(names);
  // The list holds header, Style1, style3, Style2 and Style4, in the order in which the items were
  // added and not sorted, so index 2 is "style3".
  EXPECT_EQ(names.Count(), 5);
  EXPECT_EQ(names.Strings(2), QStringLiteral("style3"));
}

TEST_F(ReportOptions, ApplyRestylesTheReportsMemos)
{
  TvlxReport report;
  auto* band = new TvlxMasterData(new TvlxReportPage(&report));
  auto* styled = new TvlxMemoView(band);
  auto* orphan = new TvlxMemoView(band);
  // The style does not exist yet when the memo gets its name. The look is therefore taken over
  // later, by Apply, which has to find "Header" through the differently written "header".
  styled->SetStyle(QStringLiteral("header"));
  orphan->SetStyle(QStringLiteral("Gone"));
  TvlxStyleItem* item = report.Styles()->Add();
  item->SetName(QStringLiteral("Header"));
  item->SetColor(clRed);
  item->Font()->SetSize(20);
  report.Styles()->Apply();
  EXPECT_EQ(styled->Color(), clRed);
  EXPECT_EQ(styled->Font()->Size(), 20);
  // Apply leaves the memo's own spelling of the name as it was. The name of a style that no longer
  // exists is removed, as the other memo shows.
  EXPECT_EQ(styled->Style(), QStringLiteral("header"));
  EXPECT_EQ(orphan->Style(), QString());
  // A set without a report styles nothing.
  TvlxStyles loose;
  loose.Apply();
}

TEST_F(ReportOptions, StyleSheetFileReadsBackInAnyCase)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sheet.vs3"));
  {
    // The block destroys this sheet before the file is read, so all that the later checks see
    // comes from the file.
    TvlxStyleSheet sheet;
    TvlxStyles* first = sheet.Add();
    first->SetName(QStringLiteral("Blue set"));
    TvlxStyleItem* item = first->Add();
    item->SetName(QStringLiteral("Title"));
    item->SetColor(0xFF0000);
    item->Font()->SetStyle(TFontStyles{fsBold});
    item->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftTop});
    TvlxStyles* second = sheet.Add();
    second->SetName(QStringLiteral("Plain"));
    second->Add()->SetName(QStringLiteral("Body"));
    second->Add()->SetName(QStringLiteral("Footer"));
    sheet.SaveToFile(file);
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(f.readAll());
  EXPECT_EQ(XPath(xml, QStringLiteral("count(/stylesheet/style)")), QStringLiteral("2"));
  // XPath counts from 1 and GetItem from 0: style[2] in the file is GetItem(1) in the sheet. The
  // colour is stored in decimal, 0xFF0000 = 255 * 65536 = 16711680.
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/stylesheet/style[2]/@Name)")), QStringLiteral("Plain"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/stylesheet/style[1]/item/@Color)")),
            QStringLiteral("16711680"));

  TvlxStyleSheet sheet;
  sheet.LoadFromFile(file);
  ASSERT_EQ(sheet.Count(), 2);
  for (const QString& name :
       {QStringLiteral("blue set"), QStringLiteral("BLUE SET"), QStringLiteral("Blue Set")})
    EXPECT_EQ(sheet.Find(name), sheet.GetItem(0));
  EXPECT_EQ(sheet.IndexOf(QStringLiteral("plain")), 1);
  EXPECT_EQ(sheet.IndexOf(QStringLiteral("none")), -1);
  TvlxStyleItem* title = sheet.GetItem(0)->Find(QStringLiteral("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Color(), 0xFF0000);
  EXPECT_TRUE(title->Font()->Style().Contains(fsBold));
  EXPECT_EQ(title->Frame()->Typ(), (TvlxFrameTypes{ftLeft, ftTop}));
  EXPECT_EQ(sheet.GetItem(1)->Count(), 2);

  // Element names in another case are read too; other roots give nothing.
  const char* upper =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
      "<STYLESHEET><Style Name=\"One\"><ITEM Name=\"A\"/><other/></Style><STYLE Name=\"Two\"/></STYLESHEET>";
  TMemoryStream s1;
  s1.WriteBytes(QByteArray(upper));
  s1.SetPosition(0);
  sheet.LoadFromStream(s1);
  // A load replaces what the sheet held, so there are two sets and not four. Inside the first one
  // the unknown element is skipped, which leaves one item.
  ASSERT_EQ(sheet.Count(), 2);
  EXPECT_EQ(sheet.GetItem(0)->Count(), 1);
  EXPECT_EQ(sheet.Find(QStringLiteral("two")), sheet.GetItem(1));
  TMemoryStream s2;
  s2.WriteBytes(QByteArray(
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><other><style Name=\"X\"/></other>"));
  s2.SetPosition(0);
  sheet.LoadFromStream(s2);
  // A well-formed file with a foreign root is no error, but the old sets are gone. Text that ends
  // in the middle of a tag is an error and throws.
  EXPECT_EQ(sheet.Count(), 0);
  TMemoryStream bad;
  bad.WriteBytes(QByteArray("<stylesheet><style"));
  bad.SetPosition(0);
  EXPECT_THROW(sheet.LoadFromStream(bad), Exception);
  sheet.Add();
  sheet.Add();
  sheet.Delete(0);
  // The failed load left nothing behind: 0 sets, plus 2 added, minus 1 deleted, gives 1.
  EXPECT_EQ(sheet.Count(), 1);
  EXPECT_THROW(sheet.GetItem(3), EListError);
}

// A single set can be stored without a sheet around it. The root element is then the style itself,
// and it carries the set's name, which the load has to restore together with the items.
TEST_F(ReportOptions, StyleFileHoldsOneSet)
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("one.xml"));
  TvlxStyles styles;
  styles.SetName(QStringLiteral("Set"));
  styles.Add()->SetName(QStringLiteral("Caption"));
  styles.SaveToFile(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(f.readAll());
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/style/@Name)")), QStringLiteral("Set"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/style/item/@Name)")), QStringLiteral("Caption"));
  EXPECT_EQ(XPath(xml, QStringLiteral("string(/style/item/@Font.Name)")), QStringLiteral("Arial"));
  TvlxStyles back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.Name(), QStringLiteral("Set"));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItem(0)->Name(), QStringLiteral("Caption"));
}

}  // namespace
