/*
 * Checks the font combo box against the installed fonts and the registry, and the docking layouts
 * against an ini file. The font tests share one registry key, so they clear it before building a
 * combo. The layout tests save a tool bar, a dock site and a form, then restore them after their
 * bounds or docking state were changed; one of them also reads the file with python's configparser
 * as an independent check. The last test sends mouse calls straight to a dock splitter and follows
 * the width of its site.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"
#include "platform/base/TextCase.h"
#include "preview/vlxDock.h"
#include "preview/vlxFontComboBox.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// The combo box loads and stores its recent fonts under this same key, so what the tests write
// here is what a new combo finds.
const QString MRUKey = QStringLiteral("\\Software\\Kavrin\\MRUFont");

void ClearMRU()
{
  TRegistry registry;
  registry.DeleteKey(MRUKey);
}

// Returns the five stored names, Font0 to Font4, newest first. A slot without a font reads as an
// empty string, so a cleared store gives five empty strings.
QStringList RegistryFonts()
{
  TRegistry registry;
  registry.OpenKey(MRUKey, true);
  QStringList fonts;
  for (int i = 0; i < 5; ++i)
    fonts << registry.ReadString(QStringLiteral("Font%1").arg(i));
  return fonts;
}

}  // namespace

TEST(FontComboBox, OffersEveryInstalledFamily)
{
  if (!test::haveTool(QStringLiteral("fc-list"))) GTEST_SKIP() << "fc-list is not installed";
  ClearMRU();
  TvlxFontComboBox combo(nullptr);
  // Names are upper-cased on both sides, so a difference in case between fc-list and the combo
  // does not count as a missing family.
  std::set<QString> offered;
  for (int i = 0; i < combo.Items()->Count(); ++i)
    offered.insert(AnsiUpperCase(combo.Items()->Strings(i)));
  // The pattern ":" matches every font, and "family" limits the output to the family names.
  const auto listed =
      test::runTool(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
  ASSERT_EQ(listed.exitCode, 0);
  int families = 0;
  for (const QString& line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // A family with localised or style names is listed once per name; its
    // first name is the family.
    const QString family = line.section(QLatin1Char(','), 0, 0).trimmed();
    EXPECT_TRUE(offered.count(AnsiUpperCase(family)))
        << family.toStdString() << " of " << combo.Items()->Text().toStdString();
    ++families;
  }
  // The loop above would pass on empty output, so the count makes sure that families were really
  // compared.
  EXPECT_GT(families, 3);
  // Scalable outline fonts carry the TrueType mark.
  const int liberation = combo.Items()->IndexOf(QStringLiteral("Liberation Sans"));
  ASSERT_GE(liberation, 0);
  EXPECT_EQ(combo.FontType(liberation), vlxTrueTypeFont);
  // Numused is the index of the last recent font: -1 stands for none, 0 for one and 4 for five.
  EXPECT_EQ(combo.Numused(), -1);
  EXPECT_TRUE(combo.ReadOnly());
  EXPECT_EQ(combo.DropDownCount(), 12);
}

TEST(FontComboBox, SixChoicesKeepFiveRecentFontsInOrder)
{
  ClearMRU();
  // Choices are prepended, so the newest stands first, the same order as the recent block.
  QStringList chosen;
  {
    TvlxFontComboBox combo(nullptr);
    ASSERT_GE(combo.Items()->Count(), 8);
    // Choosing the entry at index 0 changes neither the list nor the store.
    const QString first = combo.Items()->Strings(0);
    combo.ChooseIndex(0);
    EXPECT_EQ(combo.Numused(), -1);
    EXPECT_EQ(combo.Items()->Strings(0), first);
    EXPECT_EQ(RegistryFonts(), QStringList(5, QString()));

    // The recent block fills indexes 0 to Numused, so Numused + 2 + k is entry 1 + k of the full
    // list beneath it. On the first pass that is -1 + 2 + 0 = 1. The offset k makes each pass take
    // a different font.
    for (int k = 0; k < 6; ++k) {
      // Always a font of the full list below the recent block.
      const int index = combo.Numused() + 2 + k;
      chosen.prepend(combo.Items()->Strings(index));
      combo.ChooseIndex(index);
      // The chosen font has moved to the top of the recent block, and the selection follows it
      // there.
      EXPECT_EQ(combo.ItemIndex(), 0);
      EXPECT_EQ(combo.Text(), chosen.first());
    }
    EXPECT_EQ(combo.Numused(), 4);
    // Six fonts were chosen but five are kept, so the first choice, now last in the list, drops
    // out.
    const QStringList recent = chosen.mid(0, 5);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(combo.Items()->Strings(i), recent[i]);
    EXPECT_EQ(RegistryFonts(), recent);
    // A recent font chosen again moves to the top without a copy.
    combo.ChooseIndex(3);
    EXPECT_EQ(combo.Numused(), 4);
    EXPECT_EQ(combo.Items()->Strings(0), recent[3]);
    // The font at index 3 goes to the front, the three before it move down by one, and the fifth
    // keeps its place.
    EXPECT_EQ(RegistryFonts(), (QStringList{recent[3], recent[0], recent[1], recent[2], recent[4]}));
  }
  // A new control finds them at the top again.
  TvlxFontComboBox again(nullptr);
  EXPECT_EQ(again.Numused(), 4);
  // The list in chosen was not reordered by the last choice, so its index 3 is the font that
  // choice moved to the top.
  EXPECT_EQ(again.Items()->Strings(0), chosen[3]);
}

TEST(FontComboBox, AStaleRecentFontIsCleared)
{
  ClearMRU();
  {
    // The scope closes this registry object before the combo box reads the key.
    TRegistry registry;
    registry.OpenKey(MRUKey, true);
    registry.WriteString(QStringLiteral("Font0"), QStringLiteral("No Such Font Family"));
    registry.WriteInteger(QStringLiteral("FontType0"), 4);
    registry.WriteString(QStringLiteral("Font1"), QStringLiteral("Liberation Serif"));
    registry.WriteInteger(QStringLiteral("FontType1"), 4);
  }
  TvlxFontComboBox combo(nullptr);
  // Font0 is not installed and is left out, so Liberation Serif from the second slot becomes the
  // sole recent font, at index 0.
  EXPECT_EQ(combo.Numused(), 0);
  EXPECT_EQ(combo.Items()->Strings(0), QStringLiteral("Liberation Serif"));
  TRegistry registry;
  registry.OpenKey(MRUKey, false);
  EXPECT_EQ(registry.ReadString(QStringLiteral("Font0")), QString());
  // The stale slot loses its type as well as its name.
  EXPECT_EQ(registry.ReadInteger(QStringLiteral("FontType0")), 0);
}

namespace {

// The values python3's configparser reads back from an ini file, as
// "section.key=value" lines (keys as configparser lower-cases them).
QStringList ReadBack(const QString& path)
{
  // Interpolation is off so that a percent sign in a value is read as plain text instead of being
  // expanded.
  const auto result = test::runTool(QStringLiteral("python3"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import configparser,sys\n"
                                                    "c=configparser.ConfigParser(interpolation=None)\n"
                                                    "c.read(sys.argv[1])\n"
                                                    "for s in c.sections():\n"
                                                    "  for k,v in c.items(s): print(s+'.'+k+'='+v)\n"),
                                     path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  return QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

TEST(Docking, LayoutsReadBackByConfigparser)
{
  if (!test::haveTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 is not installed";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layout.ini"));
  TForm form(nullptr);
  form.SetName(QStringLiteral("DesignerForm"));
  auto* bar = new TControlBar(&form);
  bar->SetName(QStringLiteral("ControlBar1"));
  bar->SetParent(&form);
  auto* toolbar = new TToolBar(&form);
  toolbar->SetName(QStringLiteral("StdTB"));
  toolbar->SetParent(bar);
  // An aligned tool bar would be placed by its parent; without alignment the bounds set next are
  // kept and can be compared.
  toolbar->SetAlign(alNone);
  toolbar->SetBounds(11, 2, 230, 27);
  auto* site = new TvlxDockSite(&form);
  site->SetName(QStringLiteral("LeftDockSite"));
  site->SetParent(&form);
  // The site takes tools belonging to this window, so this has to be set before DockDrop.
  site->SetTopParentWin(&form);
  auto* tool = new TPanel(&form);
  tool->SetName(QStringLiteral("ObjectInspector"));
  tool->SetBounds(0, 0, 150, 300);
  // The layout text checked further down must name a docked tool, so the test cannot go on without
  // one.
  ASSERT_TRUE(site->DockDrop(tool));
  site->SetSavedSize(180);
  form.SetBounds(30, 40, 640, 480);
  {
    // The file has to be written out before python opens it, hence UpdateFile inside this scope.
    TIniFile ini(path);
    vlxSaveToolbarLayout(&ini, toolbar);
    vlxSaveDockSiteLayout(&ini, site);
    vlxSaveFormLayout(&ini, &form);
    ini.UpdateFile();
  }
  const QStringList values = ReadBack(path);
  // The tool bar and the site are stored under their names, the form under its class name, TForm,
  // and not under "DesignerForm".
  for (const char* expected : {"ToolBar4.StdTB.float=0", "ToolBar4.StdTB.visible=1", "ToolBar4.StdTB.left=11",
                               "ToolBar4.StdTB.top=2", "ToolBar4.StdTB.width=230", "ToolBar4.StdTB.height=27",
                               "ToolBar4.StdTB.dock4=ControlBar1", "Dock4.LeftDockSite.size=180",
                               "Form4.TForm.left=30", "Form4.TForm.top=40", "Form4.TForm.width=640",
                               "Form4.TForm.height=480", "Form4.TForm.maximized=0", "Form4.TForm.dock4="})
    EXPECT_TRUE(values.contains(QString::fromLatin1(expected))) << expected;
  // The docking layout travels as hexadecimal text naming the docked tool.
  QString data;
  // The part from field 1 onwards keeps everything behind the first equals sign.
  for (const QString& v : values)
    if (v.startsWith(QStringLiteral("Dock4.LeftDockSite.data2005="))) data = v.section(QLatin1Char('='), 1);
  EXPECT_TRUE(QByteArray::fromHex(data.toLatin1()).startsWith("ObjectInspector="));

  // Restored: the tool bar where it was, the dock site's size, the window.
  toolbar->SetBounds(0, 0, 100, 20);
  site->SetSavedSize(5);
  form.SetBounds(0, 0, 300, 200);
  {
    TIniFile ini(path);
    vlxRestoreToolbarLayout(&ini, toolbar);
    vlxRestoreDockSiteLayout(&ini, site);
    vlxRestoreFormLayout(&ini, &form);
  }
  // Right and bottom are derived: 11 + 230 = 241 and 2 + 27 = 29.
  EXPECT_EQ(toolbar->BoundsRect(), Rect(11, 2, 241, 29));
  EXPECT_EQ(toolbar->Parent(), bar);
  EXPECT_EQ(site->SavedSize(), 180);
  EXPECT_EQ(form.Left(), 30);
  EXPECT_EQ(form.Width(), 640);
}

TEST(Docking, MissingValuesAndFloatingToolBars)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layout.ini"));
  TForm form(nullptr);
  auto* site = new TvlxDockSite(&form);
  site->SetName(QStringLiteral("BottomSite"));
  site->SetSavedSize(42);
  auto* toolbar = new TToolBar(&form);
  toolbar->SetName(QStringLiteral("TextTB"));
  toolbar->SetParent(&form);
  {
    TIniFile ini(path);
    // A missing "Size" gives 100.
    vlxRestoreDockSiteLayout(&ini, site);
    // The default replaces the 42 set above; the old size is not kept.
    EXPECT_EQ(site->SavedSize(), 100);
    // A "Dock4" naming no component leaves the tool bar where it is.
    ini.WriteString(QStringLiteral("ToolBar4.TextTB"), QStringLiteral("Dock4"), QStringLiteral("Nowhere"));
    vlxRestoreToolbarLayout(&ini, toolbar);
    EXPECT_EQ(toolbar->Parent(), &form);
    EXPECT_FALSE(toolbar->Floating());
  }
  // A floating tool bar comes back floating at its window's place.
  toolbar->ManualFloat(Rect(200, 150, 420, 180));
  {
    TIniFile ini(path);
    vlxSaveToolbarLayout(&ini, toolbar);
    ini.UpdateFile();
  }
  // Docked again before the restore, so the floating state must come from the file.
  toolbar->ManualDock(&form);
  EXPECT_FALSE(toolbar->Floating());
  {
    TIniFile ini(path);
    vlxRestoreToolbarLayout(&ini, toolbar);
  }
  EXPECT_TRUE(toolbar->Floating());
  EXPECT_EQ(toolbar->FloatingRect(), Rect(200, 150, 420, 180));
  // An MDI child keeps its bounds.
  TForm child(nullptr);
  child.SetFormStyle(fsMDIChild);
  child.SetBounds(5, 6, 300, 200);
  {
    TIniFile ini(path);
    // This section belongs to the class TForm, so the child would pick up 99 if its bounds were
    // restored.
    ini.WriteInteger(QStringLiteral("Form4.TForm"), QStringLiteral("Left"), 99);
    ini.WriteInteger(QStringLiteral("Form4.TForm"), QStringLiteral("Visible"), 0);
    vlxRestoreFormLayout(&ini, &child);
  }
  EXPECT_EQ(child.Left(), 5);
}

TEST(Docking, GripClicksCollapseAndRestoreTheSiteAndADragFromTheGripResizesIt)
{
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 400);
  auto* site = new TvlxDockSite(&form);
  site->SetParent(&form);
  site->SetAlign(alLeft);
  site->SetWidth(150);
  TDockSplitter* splitter = site->Splitter();
  splitter->SetVisible(true);
  splitter->SetAlign(alLeft);
  splitter->SetBounds(150, 0, 6, 400);
  // The grip covers the middle of the 400 high splitter: y 200 hits it, y 100 does not.
  ASSERT_TRUE(splitter->OnGrip(3, 200));
  EXPECT_FALSE(splitter->OnGrip(3, 100));
  // Press and release at the same point count as a click. The first one collapses the site and
  // keeps 150 as its saved size; the second one brings that size back.
  splitter->MouseDown(mbLeft, {}, 3, 200);
  splitter->MouseUp(mbLeft, {}, 3, 200);
  EXPECT_EQ(site->Width(), 0);
  EXPECT_EQ(site->SavedSize(), 150);
  splitter->MouseDown(mbLeft, {}, 3, 200);
  splitter->MouseUp(mbLeft, {}, 3, 200);
  EXPECT_EQ(site->Width(), 150);
  // A press on the grip that moves away drags: the site follows the
  // pointer and stays open.
  splitter->MouseDown(mbLeft, {}, 3, 200);
  splitter->MouseMove({ssLeft}, 43, 200);
  splitter->MouseUp(mbLeft, {}, 43, 200);
  // 193 is the width of 150 plus the pointer's x of 43; the 3 at which the press began is not
  // subtracted.
  EXPECT_EQ(site->Width(), 193);
  // Tools of another window do not dock here.
  TForm other(nullptr);
  other.SetName(QStringLiteral("OtherDesigner"));
  form.SetName(QStringLiteral("ThisDesigner"));
  site->SetTopParentWin(&form);
  // The owner decides: this panel belongs to the other form and is refused, while the one owned by
  // the site's top window is taken.
  auto* foreign = new TPanel(&other);
  EXPECT_FALSE(site->DockDrop(foreign));
  auto* own = new TPanel(&form);
  EXPECT_TRUE(site->DockDrop(own));
}
