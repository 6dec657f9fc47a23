// The page the designer window's New Report command builds.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/vlxPageSettings.h"
#include "platform/base/Streams.h"

namespace velmora {

class TvlxComponent;
class TvlxPage;
class TvlxReport;
class TvlxReportPage;

// The height of a new report's bands in pixels: 6 mm, 0.3 inch, 20 pixels
// or one character row, by the units the user works in.
Extended vlxNewReportBandHeight(TvlxDesignerUnits Units);

// Lays out the first report page of a new report: a report title, a master
// data band and a page footer, each BandHeight high and BandHeader apart,
// and on the footer a right-aligned "[Page#]" memo 2 cm wide that ends at
// the end of the printable width.
void vlxBuildNewReportPage(TvlxReportPage* Page, Extended BandHeight, Extended BandHeader);

// A report as it is, taken before a command that may fail or be cancelled
// replaces it, so that the report can be given back exactly.
class TvlxReportSnapshot {
 public:
  explicit TvlxReportSnapshot(TvlxReport* Report);
  // Loads the report as it was, with its file name and password.
  void Restore();

 private:
  TvlxReport* FReport;
  TMemoryStream FStream;
  QString FFileName, FPassword;
};

// The places and sizes of the report pages' objects as the template gave
// them. Showing a page lays its bands out and aligns them to the page; while
// the user has changed nothing, the template's own geometry is what a save
// writes and what the report keeps when the window closes, so an unchanged
// template saves as it was opened. Objects are found by name, so a report
// rebuilt from a stream (a failed load given back) still matches.
class TvlxLoadedGeometry {
 public:
  void Record(TvlxReport* Report);
  void Clear() { FEntries.clear(); }
  // Exchanges the recorded geometry with the report's: once to put the
  // template's geometry back, once more to return to the laid-out one.
  void Swap(TvlxReport* Report);

 private:
  struct TEntry {
    QString Name;
    Extended Left, Top, Width, Height;
  };
  std::vector<TEntry> FEntries;
};

// Bring to Front (Front) and Send to Back: every selected report component
// that has a parent and may be moved goes to the end (front) or the start
// of its parent's children. True when one moved.
bool vlxBringToFront(const std::vector<TvlxComponent*>& Selected, bool Front);

// The folder of the template files: TemplatePath, or, when it is empty or
// ".", the folder of the program; with a trailing separator.
QString vlxTemplateFolder(const QString& TemplatePath);
// The full names of the files "*." + Ext in Folder, in the order the file
// system gives them.
QStringList vlxTemplateFiles(const QString& Folder, const QString& Ext);

// Moves the page of tab FromTab to the place of tab ToTab among the
// report's pages (tab N shows page N - 1). The code tab and the data page
// tab (0 and 1) neither move nor take a page: false then, and nothing moved.
bool vlxMovePageTab(TvlxReport* Report, int FromTab, int ToTab);

// The window class whose help topic Help Contents opens: the code editor's
// on the code tab (no page shown), the dialog page's on a dialog page, the
// dialog components' when the first selected object is one, and the
// designer window's otherwise.
QString vlxHelpContentsClass(const TvlxPage* Page, const TvlxComponent* FirstSelected);

}  // namespace velmora
