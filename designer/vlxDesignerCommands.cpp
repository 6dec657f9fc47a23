/*
 * Does the work behind several designer commands without any window of its own: building a new
 * report's first page, moving objects and page tabs, finding templates and help topics, and
 * holding a report's earlier state. A snapshot gives back the whole report from a stream, while
 * the recorded geometry exchanges positions and sizes alone.
 */
#include "designer/vlxDesignerCommands.h"

#include <QCoreApplication>
#include <QDir>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/base/Finally.h"

namespace velmora {

Extended vlxNewReportBandHeight(TvlxDesignerUnits Units)
{
  switch (Units) {
    case duCM:
      return 6 * vl01mm;
    case duInches:
      return 0.3 * vl1in;
    case duPixels:
      return 20;
    case duChars:
      return 17;
  }
  return 6 * vl01mm;
}

TvlxReportSnapshot::TvlxReportSnapshot(TvlxReport* Report)
    : FReport(Report), FFileName(Report->FileName()), FPassword(Report->ReportOptions()->Password())
{
  Report->SaveToStream(FStream, true, false);
}

void TvlxReportSnapshot::Restore()
{
  FStream.SetPosition(0);
  // The stream holds the template as saved under its password.
  TvlxReportOptions* options = FReport->ReportOptions();
  // The saved password is in place only while the stream loads; the one held before comes back at
  // scope end, also when loading throws.
  const QString hidden = options->HiddenPassword();
  options->SetHiddenPassword(FPassword);
  TFinally unmark([options, hidden] { options->SetHiddenPassword(hidden); });
  FReport->LoadFromStream(FStream);
  FReport->SetFileName(FFileName);
}

void TvlxLoadedGeometry::Record(TvlxReport* Report)
{
  FEntries.clear();
  for (TvlxComponent* c : std::vector<TvlxComponent*>(Report->AllObjects())) {
    // Swap could not find unnamed objects again. Pages themselves and objects on other kinds of
    // page are left out too.
    if (c->Name().isEmpty() || c->Page() == c || !dynamic_cast<TvlxReportPage*>(c->Page())) continue;
    FEntries.push_back({c->Name(), c->Left(), c->Top(), c->Width(), c->Height()});
  }
}

void TvlxLoadedGeometry::Swap(TvlxReport* Report)
{
  // Each entry takes over what the object had, so the next call reverses this one: a recorded top
  // of 40 against a current 38 becomes 38 recorded and 40 current. An object no longer found is
  // skipped.
  for (TEntry& e : FEntries) {
    TvlxComponent* c = Report->FindObject(e.Name);
    if (!c) continue;
    const TEntry now{e.Name, c->Left(), c->Top(), c->Width(), c->Height()};
    // The layout moves restricted objects too, so they go back as well.
    const TvlxRestrictions restrictions = c->Restrictions();
    c->SetRestrictions(TvlxRestrictions());
    c->SetLeft(e.Left);
    c->SetTop(e.Top);
    c->SetWidth(e.Width);
    c->SetHeight(e.Height);
    c->SetRestrictions(restrictions);
    e = now;
  }
}

void vlxBuildNewReportPage(TvlxReportPage* Page, Extended BandHeight, Extended BandHeader)
{
  // The space between two bands is one height plus one header: with a height of 20 and a header of
  // 10 the tops are 10, 60 and 110.
  const Extended h = BandHeight;
  const Extended b = BandHeader;
  auto* title = new TvlxReportTitle(Page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetTop(b);
  title->SetHeight(h);
  auto* data = new TvlxMasterData(Page);
  data->SetName(QStringLiteral("MasterData1"));
  data->SetTop(2 * b + 2 * h);
  data->SetHeight(h);
  auto* footer = new TvlxPageFooter(Page);
  footer->SetName(QStringLiteral("PageFooter1"));
  footer->SetTop(3 * b + 4 * h);
  footer->SetHeight(h);
  auto* memo = new TvlxMemoView(footer);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetHAlign(haRight);
  memo->SetText(QStringLiteral("[Page#]"));
  // On paper 210 mm wide with 10 mm margins the memo starts at 170 mm and ends at 190, the
  // printable width.
  memo->SetBounds((Page->PaperWidth() - Page->LeftMargin() - Page->RightMargin() - 20) * vl01mm, 0,
                  20 * vl01mm, 5 * vl01mm);
}

bool vlxBringToFront(const std::vector<TvlxComponent*>& Selected, bool Front)
{
  bool moved = false;
  for (TvlxComponent* c : Selected) {
    if (!dynamic_cast<TvlxReportComponent*>(c) || !c->Parent() || c->Restrictions().Contains(rfDontMove))
      continue;
    // Objects move one at a time, so of several selected siblings the last in Selected ends up
    // outermost in either direction.
    c->Parent()->MoveChild(c, Front ? int(c->Parent()->Objects().size()) - 1 : 0);
    moved = true;
  }
  return moved;
}

QString vlxTemplateFolder(const QString& TemplatePath)
{
  QString folder = TemplatePath;
  if (folder.isEmpty() || folder == QStringLiteral(".")) folder = QCoreApplication::applicationDirPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QStringList vlxTemplateFiles(const QString& Folder, const QString& Ext)
{
  QStringList files;
  const QDir dir(Folder);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.") + Ext}, QDir::Files | QDir::Hidden, QDir::Unsorted))
    files << dir.filePath(name);
  return files;
}

bool vlxMovePageTab(TvlxReport* Report, int FromTab, int ToTab)
{
  // With 4 pages, tab 4 is the last one and shows page 3; moving it to tab 2 puts that page at
  // index 1.
  if (FromTab < 2 || ToTab < 2 || FromTab == ToTab || FromTab > Report->PagesCount() ||
      ToTab > Report->PagesCount())
    return false;
  Report->MoveChild(Report->Pages(FromTab - 1), ToTab - 1);
  return true;
}

QString vlxHelpContentsClass(const TvlxPage* Page, const TvlxComponent* FirstSelected)
{
  if (!Page) return QStringLiteral("TvlxSyntaxMemo");
  if (dynamic_cast<const TvlxDialogPage*>(Page)) return QStringLiteral("TvlxDialogPage");
  if (dynamic_cast<const TvlxDialogComponent*>(FirstSelected)) return QStringLiteral("TvlxDialogComponent");
  return QStringLiteral("TvlxDesignerForm");
}

}  // namespace velmora
