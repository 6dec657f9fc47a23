// The frame set of the HTML export's Navigator option: the frame-set page
// (written to the export's file) with a narrow navigator frame ("nav.html":
// first, previous, next and last page, a page-number field and the page
// count) above the main frame with the report. The host may supply both
// pages through the filter's template events instead.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

class TvlxHTMLExport;

// The report's file name as the navigator's script names it: every
// character other than an ASCII letter or digit as "%" and two upper-case
// hexadecimal digits of its low 8 bits.
QString vlxHTMLEncodeReportName(const QString& Name);

// The navigator page of the running export (UTF-8).
QByteArray vlxHTMLNavigatorPage(TvlxHTMLExport& Filter);
// The frame-set page of the running export (UTF-8).
QByteArray vlxHTMLFrameSetPage(TvlxHTMLExport& Filter);

}  // namespace velmora
