/*
 * Checks how TvlxResources loads language tables, answers lookups and supplies images, language
 * names and help, mostly on a local object built inside the test. table() wraps entries in a
 * document for AddXML, and Get then shows what was stored; since Get hands back the key when it
 * holds no text, many checks compare a result with its key. The English tables are also counted
 * with xmllint, independently of the loader. The texts of vlxGlobalResources() and the messages of
 * zsMessage() outlive a local object, so the tests that change them load the built-in English
 * again.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/vlxCrypt.h"
#include "core/vlxGZip.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_languages.h"
#include "tests/support/ScriptedUI.h"
#include "tests/support/TestSupport.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// Entries are pasted in as they are, so the caller escapes markup itself, as in "&amp;File" for
// "&File". The code page is plain text too, which lets a test pass a value that is not a number,
// such as "12a".
QByteArray table(const QByteArray& entries, const QByteArray& codePage = "1252")
{
  return "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n<Resources CodePage=\"" + codePage + "\">\n" + entries +
         "</Resources>\n";
}

// Puts the process-wide table back to the built-in texts.
void resetGlobalTable()
{
  // AddXML merges into what is already held, so the table is emptied first. Keys such as 5000,
  // which the built-in table lacks, would otherwise keep the text a test gave them.
  vlxGlobalResources().Clear();
  vlxGlobalResources().AddXML(vlxBuiltInEnglishTable());
}

TEST(Resources, BuiltInEnglishTable)
{
  const QByteArray xml = vlxBuiltInEnglishTable();
  TTempFolder folder;
  const QString file = folder.FilePath(QStringLiteral("English.xml"));
  SaveFileAtomic(file, xml);
  // The tool counts the StrRes elements directly under the root, so the figure does not depend on
  // AddXML. Its output ends with a line break, hence the trimming.
  const auto count =
      test::runTool(QStringLiteral("xmllint"),
                    {QStringLiteral("--xpath"), QStringLiteral("count(/Resources/StrRes)"), file});
  EXPECT_EQ(count.out.trimmed(), "181");

  TvlxResources resources;
  resources.AddXML(xml);
  // Matches the element count, so no entry was dropped and no two share a key. A repeated key,
  // even in other letter case, would overwrite the earlier text and lower this number.
  EXPECT_EQ(resources.Count(), 181);
  EXPECT_EQ(resources.CP(), 1252u);
  // Letter case in a key does not matter: CLDSNOTEXIST here and clDSNotExist in the next test
  // reach the same text.
  const struct {
    const char* key;
    const char* text;
  } expected[] = {
      {"1", "OK"},
      {"2", "Cancel"},
      {"9", "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"},
      {"clErrors", "The following error(s) have occured:"},
      {"CLDSNOTEXIST", "Dataset \"%s\" does not exist"},
      {"clNoPrinters", "No printers installed on your system"},
      {"prRunning", "Preparing page %d"},
      {"SStringError", "Strings do not have properties or methods"},
      {"510", "Printer file (*.prn)|*.prn"},
      {"600", "Expand all"},
      {"601", "Collapse all"},
      {"clStrNotFound", "Text not found"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(resources.Get(QString::fromLatin1(e.key)), QString::fromUtf8(e.text)) << e.key;
  // A missing text would come back as its key, so a result that differs from the key shows that
  // the message has a text in this table.
  for (const QString& key : TvlxResources::ZSMessageKeys())
    EXPECT_NE(resources.Get(key), key) << key.toStdString();
  EXPECT_EQ(vlxTextById(1), QStringLiteral("OK"));
  // The table has no text for 215, so the id comes back as its decimal digits.
  EXPECT_EQ(vlxTextById(215), QStringLiteral("215"));
}

TEST(Resources, FullEnglishTable)
{
  const QByteArray xml = vlxLanguageTable(QStringLiteral("English"));
  TTempFolder folder;
  const QString file = folder.FilePath(QStringLiteral("ENGLISH.xml"));
  SaveFileAtomic(file, xml);
  const auto count =
      test::runTool(QStringLiteral("xmllint"),
                    {QStringLiteral("--xpath"), QStringLiteral("count(/Resources/StrRes)"), file});
  // Only a lower bound, so texts can be added without touching the test. The exact figure from the
  // tool is compared with Count() below.
  EXPECT_GE(count.out.trimmed().toInt(), 751);

  TvlxResources builtIn;
  builtIn.AddXML(vlxBuiltInEnglishTable());
  TvlxResources full;
  full.AddXML(xml);
  EXPECT_EQ(full.Count(), count.out.trimmed().toInt());
  for (const char* key : {"1", "216", "clDSNotExist", "clErrors", "SEventError", "601", "clStrNotFound"})
    EXPECT_EQ(full.Get(QString::fromLatin1(key)), builtIn.Get(QString::fromLatin1(key))) << key;
  // Texts only the full table holds; the built-in one shows their keys.
  const struct {
    const char* key;
    const char* text;
  } expected[] = {
      {"prDupl", "Duplicate name"},
      {"clCantRen", "Could not rename %s, it was introduced in the ancestor report"},
      {"clCirRefNotAllow", "Circular child reference is not allowed"},
      {"clErrorInExp", "Error in Calc expression:"},
      {"5000", "Password"},
      {"5001", "Enter the password:"},
      {"6001", "Base and inherited reports have duplicate objects. What should we do?"},
      {"8210", "HTML file (*.html)|*.html"},
      {"dsCantLoad", "Couldn't load file"},
      {"dsReplace", "Replace this occurence of '%s'?"},
      {"crStName", "Enter the style name:"},
      {"propActive.TvlxHighlight", "Specifies if a highlight is active"},
      {"VelmoraFile", "Velmora file"},
      {"8953", "Headers/Footers"},
      {"2601", "Visit our webpage for more info:"},
      {"2716", "Other options"},
      {"3503", "Zoom:"},
      {"4004", "Clear"},
      {"4109", "Select the chart series or add a new one."},
      {"4126", "X Axis"},
      {"5628", "Next >>"},
      {"8322", "Page"},
      {"8600", "Export Settings"},
      {"8850", "Export to CSV"},
      {"9155", "Grid Lines"},
      {"9406", "Composing BIFF file"},
      {"fkDateTime7", "02:14am, November 28, 2002;hh:mm am/pm, mmmm dd, yyyy"},
      {"wzStd", "Standard Report Wizard"},
  };
  for (const auto& e : expected) {
    const QString key = QString::fromLatin1(e.key);
    EXPECT_EQ(full.Get(key), QString::fromUtf8(e.text)) << e.key;
    // Getting the key back shows that the built-in table has no such entry, so the text above can
    // only come from the full one.
    EXPECT_EQ(builtIn.Get(key), key) << e.key;
  }
  // An unknown language, a name with a path in it and an empty name end in the same exception, so
  // a caller needs to handle just one type.
  EXPECT_THROW(vlxLanguageTable(QStringLiteral("Klingon")), EFOpenError);
  EXPECT_THROW(vlxLanguageTable(QStringLiteral("../English")), EFOpenError);
  EXPECT_THROW(vlxLanguageTable(QString()), EFOpenError);
}

TEST(Resources, LookupRules)
{
  TvlxResources resources;
  // One leading "!" is dropped from the result. This holds for a key echoed back from an empty
  // table as well as for a stored text, as "!Order" shows below.
  EXPECT_EQ(resources.Get(QStringLiteral("!Other")), QStringLiteral("Other"));
  EXPECT_EQ(resources.Get(QStringLiteral("missing")), QStringLiteral("missing"));
  resources.Add(QStringLiteral("ord"), QStringLiteral("!Order"));
  EXPECT_EQ(resources.Get(QStringLiteral("ORD")), QStringLiteral("Order"));
  // "Ord" and "ord" are one key, so AddW replaces the text set by Add and the count stays at 1.
  resources.AddW(QStringLiteral("Ord"), QStringLiteral("Sort"));
  EXPECT_EQ(resources.Get(QStringLiteral("ord")), QStringLiteral("Sort"));
  EXPECT_EQ(resources.Count(), 1);

  // Lines may end in CR LF or LF alone, and the first "=" separates key from text, so "d=e=f"
  // stores "e=f" under d. An empty key, an empty text and a line without "=" add nothing: the
  // count of 3 is ord, a and d.
  resources.AddStrings(QStringLiteral("a=b\r\n=x\r\nc=\nd=e=f\nnoequals"));
  EXPECT_EQ(resources.Get(QStringLiteral("a")), QStringLiteral("b"));
  EXPECT_EQ(resources.Get(QStringLiteral("c")), QStringLiteral("c"));
  EXPECT_EQ(resources.Get(QStringLiteral("d")), QStringLiteral("e=f"));
  EXPECT_EQ(resources.Count(), 3);
  resources.Clear();
  EXPECT_EQ(resources.Count(), 0);
  EXPECT_EQ(resources.Get(QStringLiteral("a")), QStringLiteral("a"));
}

TEST(Resources, LoadingTables)
{
  TvlxResources resources;
  resources.AddXML(vlxBuiltInEnglishTable());
  // A second table is laid over the first: clErrors gets the new text, mbError keeps its English
  // one, and the code page becomes that of the last table. Elements other than StrRes are passed
  // over.
  resources.AddXML(
      table("<StrRes Name=\"clErrors\" Text=\"Fehler:\"/>\n"
            "<StrRes Name=\"q\" Text=\"&#38;#34;x&#38;#34;\"/>\n"
            "<StrRes Name=\"menu\" Text=\"&amp;File\"/>\n"
            "<Other Name=\"skipped\" Text=\"no\"/>\n",
            "1251"));
  EXPECT_EQ(resources.Get(QStringLiteral("clErrors")), QStringLiteral("Fehler:"));
  EXPECT_EQ(resources.Get(QStringLiteral("mbError")), QStringLiteral("Error"));
  // The text is decoded twice. The XML parser turns "&#38;#34;" into "&#34;", and loading then
  // turns that into a quotation mark.
  EXPECT_EQ(resources.Get(QStringLiteral("q")), QStringLiteral("\"x\""));
  EXPECT_EQ(resources.Get(QStringLiteral("menu")), QStringLiteral("&File"));
  EXPECT_EQ(resources.Get(QStringLiteral("skipped")), QStringLiteral("skipped"));
  EXPECT_EQ(resources.CP(), 1251u);

  const int before = resources.Count();
  // The code page is converted before entries are stored, so a bad number leaves both the texts
  // and the old code page untouched.
  EXPECT_THROW(resources.AddXML(table("<StrRes Name=\"new\" Text=\"x\"/>\n", "12a")), EConvertError);
  EXPECT_EQ(resources.Count(), before);
  EXPECT_EQ(resources.CP(), 1251u);
  // Another root adds nothing.
  resources.AddXML("<?xml version=\"1.1\"?><Other><StrRes Name=\"new\" Text=\"x\"/></Other>");
  EXPECT_EQ(resources.Count(), before);
  // Input that breaks off inside a tag raises an exception, unlike a well-formed document with a
  // foreign root.
  EXPECT_THROW(resources.AddXML("<Resources CodePage=\"1\"><StrRes"), Exception);

  // Files: a missing one changes nothing.
  TTempFolder folder;
  resources.LoadFromFile(folder.FilePath(QStringLiteral("none.vlc")));
  EXPECT_EQ(resources.Count(), before);
  const QString file = folder.FilePath(QStringLiteral("de.vlc"));
  SaveFileAtomic(file, table("<StrRes Name=\"1\" Text=\"Gut\"/>\n"));
  // Key 1 held "OK" from the built-in table; loading a file overwrites it just as AddXML does.
  resources.LoadFromFile(file);
  EXPECT_EQ(resources.Get(QStringLiteral("1")), QStringLiteral("Gut"));
}

TEST(Resources, ScriptMessagesFollowTheTable)
{
  // zsMessage takes no table, yet its result changes when a local object loads one. The script
  // messages are therefore shared state, and the English load at the end also restores them for
  // later tests.
  TvlxResources resources;
  resources.AddXML(table("<StrRes Name=\"SIdUndeclared\" Text=\"Nicht deklariert: \"/>\n"));
  EXPECT_EQ(zsMessage(TzsMessage::SIdUndeclared), QStringLiteral("Nicht deklariert: "));
  resources.Clear();
  resources.AddXML(vlxBuiltInEnglishTable());
  EXPECT_EQ(zsMessage(TzsMessage::SIdUndeclared), QStringLiteral("Undeclared identifier: "));
  EXPECT_EQ(zsMessage(TzsMessage::SStringError), QStringLiteral("Strings do not have properties or methods"));
}

TEST(Resources, LanguageFilesOfTheLibraryFolder)
{
  const QString folder = vlxModuleFolder();
  const QStringList names = {QStringLiteral("GERMAN.VLC"), QStringLiteral("frEnch.vlc"),
                             QStringLiteral("notes.txt")};
  // Only the file names matter here, so the tables are empty. The folder is joined to the name
  // directly and must already end in a separator.
  for (const QString& name : names)
    SaveFileAtomic(folder + name, table(""));
  TvlxResources resources;
  // The files are gone before Languages() is first called, so the names must have been collected
  // when the object was constructed.
  for (const QString& name : names)
    DeleteFile(folder + name);
  // The extension is matched in either letter case and notes.txt is left out. Checking positions
  // instead of a total lets the folder hold other language files.
  EXPECT_GE(resources.Languages().IndexOf(QStringLiteral("German")), 0);
  EXPECT_GE(resources.Languages().IndexOf(QStringLiteral("French")), 0);
  EXPECT_EQ(resources.Languages().IndexOf(QStringLiteral("Notes")), -1);
  EXPECT_LT(resources.Languages().IndexOf(QStringLiteral("French")),
            resources.Languages().IndexOf(QStringLiteral("German")));
}

TEST(Resources, ImageStrips)
{
  // The preview strip unpacks to a 400 x 16 bitmap file named "1".
  QFile packed(QStringLiteral(":/images/PreviewButtons.gz"));
  ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
  TBytesStream source(packed.readAll());
  TMemoryStream bitmap;
  EXPECT_EQ(vlxUnpackGzipStream(source, bitmap), QStringLiteral("1"));
  // A 54-byte bitmap header plus 400 x 16 pixels of 3 bytes: 54 + 19200 = 19254.
  EXPECT_EQ(bitmap.Size(), 19254);

  TvlxResources resources;
  // This list starts empty and reaches its 100 images only once the accessors in the initializer
  // below have run.
  EXPECT_EQ(resources.DisabledButtonImages().Count(), 0);
  struct {
    // A reference, so the loop looks at the lists owned by resources and not at copies.
    TvlxImageList& list;
    int count;
    int size;
  } lists[] = {
      {resources.PreviewButtonImages(), 25, 16},   {resources.MainButtonImages(), 100, 16},
      {resources.DisabledButtonImages(), 100, 16}, {resources.ObjectImages(), 70, 16},
      {resources.WizardImages(), 6, 32},
  };
  for (const auto& l : lists) {
    EXPECT_EQ(l.list.Count(), l.count);
    EXPECT_EQ(l.list.Image(0).width(), l.size);
    // The background (the bottom-left pixel) is left out of every image.
    for (int i = 0; i < l.list.Count(); ++i)
      EXPECT_EQ(qAlpha(l.list.Image(i).pixel(0, l.size - 1)), 0) << i;
  }
  // Lists fill once; a setter with Clear replaces, without it appends.
  EXPECT_EQ(resources.PreviewButtonImages().Count(), 25);
  TBitmap strip;
  strip.SetSize(32, 16);
  // The strip is cut into squares as wide as it is high: 32 / 16 gives 2 images, added to the 25
  // already there.
  resources.SetPreviewButtonImages(strip, false);
  EXPECT_EQ(resources.PreviewButtonImages().Count(), 27);
  // The same strip now yields one image in the main list and one in the disabled list, and both
  // lose their earlier 100.
  resources.SetButtonImages(strip, true);
  EXPECT_EQ(resources.MainButtonImages().Count(), 1);
  EXPECT_EQ(resources.DisabledButtonImages().Count(), 1);
}

TEST(Resources, HelpOpensFileAndTopic)
{
  // Stands in for the desktop and records what would be opened, in call order.
  ScriptedUI ui;
  TvlxResources resources;
  // A class with a known topic opens the file with "::/" and the topic page appended, even with a
  // lower-case first letter. An unknown class or a null object opens the file alone.
  resources.Help(QStringLiteral("tvlxMemoEditorForm"));
  resources.Help(QStringLiteral("TSomethingElse"));
  resources.Help(static_cast<const TObject*>(nullptr));
  // Changes the file but not the topics; the name is still taken relative to the program's folder.
  resources.SetHelpFile(QStringLiteral("other.did"));
  resources.Help(QStringLiteral("TvlxSQLEditorForm"));
  const QString folder = ExecutableFolder();
  EXPECT_EQ(ui->Opened(),
            (QStringList{folder + QStringLiteral("VEZizo.did::/Text_object.htm"),
                         folder + QStringLiteral("VEZizo.did"), folder + QStringLiteral("VEZizo.did"),
                         folder + QStringLiteral("other.did::/TvlxADOQuery.htm")}));
}

TEST(Resources, PasswordDialogTextsComeFromTheTable)
{
  ScriptedUI ui;
  // One answer is queued for each ObtainKey call, before the dialogs appear. Cancelling makes the
  // call throw EAbort.
  ui->PushCancel();
  ui->PushCancel();
  EXPECT_THROW(TvlxCrypt::ObtainKey(QByteArray()), EAbort);
  // Changes the global table between the two dialogs, which shows that the texts are looked up
  // anew each time a dialog opens.
  vlxGlobalResources().AddStrings(QStringLiteral("5000=Kennwort\n5001=Kennwort eingeben:"));
  EXPECT_THROW(TvlxCrypt::ObtainKey(QByteArray()), EAbort);
  // Must come before the ASSERT below, which leaves the test on failure and would let the German
  // texts reach later tests.
  resetGlobalTable();
  ASSERT_EQ(ui->Requests().size(), 2);
  EXPECT_EQ(ui->Requests()[0].Caption, QStringLiteral("Password"));
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Enter the password:"));
  EXPECT_EQ(ui->Requests()[1].Caption, QStringLiteral("Kennwort"));
  EXPECT_EQ(ui->Requests()[1].Text, QStringLiteral("Kennwort eingeben:"));
}

}  // namespace
