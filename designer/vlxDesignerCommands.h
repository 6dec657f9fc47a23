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
