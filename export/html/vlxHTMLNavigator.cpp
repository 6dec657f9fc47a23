/*
 * Builds the two pages around an HTML report as UTF-8 bytes: the navigator with its script, and
 * the frame set that shows it above the report. With UseTemplates on, both come from the filter's
 * events instead. In the browser the pages depend on each other: the frame set declares vlCurPage,
 * and the navigator's script reads and sets it through parent and loads pages into mainFrame. The
 * frame name, the variable, the file names and the page writer's PageN anchors therefore have to
 * change together.
 */
#include "export/html/vlxHTMLNavigator.h"

#include <QStringList>

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "export/html/vlxExportHTML.h"
#include "export/html/vlxHTMLPageWriter.h"
#include "platform/base/Files.h"

namespace velmora {

namespace {

// A JavaScript string literal of the text: letters, digits and a few plain
// characters as they are, everything else as \uXXXX (so nothing can end
// the string or the script element).
QString JSString(const QString& Text)
{
  QString out = QStringLiteral("\"");
  for (QChar c : Text) {
    const ushort u = c.unicode();
    const bool plain = u < 128 && (c.isLetterOrNumber() || QStringLiteral(" _.,:/?=&%#+-").contains(c));
    out += plain ? QString(c) : QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
  }
  return out + u'"';
}

// The report's file name less the first occurrence of ReportPath, encoded.
QString EncodedReportName(TvlxHTMLExport& Filter)
{
  QString name = Filter.Report ? Filter.Report->FileName() : QString();
  if (!Filter.ReportPath().isEmpty()) {
    // The match is case-sensitive and may lie anywhere in the name; without one the full name is
    // encoded.
    const qsizetype at = name.indexOf(Filter.ReportPath());
    if (at >= 0) name.remove(at, Filter.ReportPath().size());
  }
  return vlxHTMLEncodeReportName(name);
}

QString Caption(const char* Key, const char* English)
{
  // Escaped because Button puts the text inside a quoted attribute, where a quote or ampersand in
  // a translation would break the markup.
  return vlxHTMLEscape(vlxResourceText(QString::fromLatin1(Key), QString::fromLatin1(English)));
}

// A table cell with a navigator button.
QString Button(const char* Name, const char* Key, const char* English, const QString& Click)
{
  // One arg call fills in all three values, so a percent sign followed by a digit in a caption is
  // not taken for another place marker. Click goes into the attribute unescaped and must not
  // contain a double quote.
  return QStringLiteral(
             "<td width=\"60\" align=\"center\"><input type=\"button\" name=\"%1\" class=\"nav\" "
             "value=\"%2\" "
             "onclick=\"%3; return false;\"></td>")
      .arg(QLatin1String(Name), Caption(Key, English), Click);
}

QByteArray BuiltInNavigator(TvlxHTMLExport& Filter)
{
  // With everything in one folder the page files carry the document's name in front: report.html
  // gives "report." and so report.1.html. Otherwise the navigator lies in the same folder as the
  // pages and needs no prefix.
  const QString prefix =
      Filter.PicsInSameFolder() ? ChangeFileExt(Filter.ExportName(), QStringLiteral(".")) : QString();
  // This is a JavaScript expression, not plain text: by default the browser puts it together from
  // the script's variables, otherwise it is the quoted RefreshLink.
  const QString refresh =
      Filter.RefreshLink().isEmpty()
          ? QStringLiteral("\"result?report=\" + vlRepName + \"&multipage=\" + vlMultipage")
          : JSString(Filter.RefreshLink());
  // Unlike refresh, this holds whole statements. The default prints the main frame alone; a
  // PrintLink is loaded into parent and so replaces the whole frame set.
  const QString print = Filter.PrintLink().isEmpty()
                            ? QStringLiteral("parent.mainFrame.focus(); parent.mainFrame.print();")
                            : QStringLiteral("parent.location = %1;").arg(JSString(Filter.PrintLink()));

  QStringList page;
  // In the script, DoPage refuses a number outside 1 to vlPgCnt, or the current page, and puts the
  // current number back into the field. Otherwise it loads the page and calls UpdateNav, which
  // stores the number and disables buttons: on page 1 of 3, bFirst and bPrev. UpdateNav also runs
  // on load, so a reloaded navigator frame picks up the page kept in parent.
  page
      << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">")
      << QStringLiteral("<html><head>")
      << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
      << QStringLiteral("<meta name=Generator content=\"%1\">").arg(QLatin1String(vlxHTMLGenerator))
      << QStringLiteral("<title></title>") << QStringLiteral("<style type=\"text/css\"><!-- ")
      << QStringLiteral(
             "body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; text-align: "
             "center; vertical-align: middle; }")
      << QStringLiteral("input {text-align: center}")
      << QStringLiteral(
             ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : none;}")
      << QStringLiteral("--></style>")
      << QStringLiteral("<script language=\"javascript\" type=\"text/javascript\"><!--")
      << QStringLiteral("  var vlPgCnt = %1;").arg(Filter.CurrentPage())
      << QStringLiteral("  var vlRepName = \"%1\";").arg(EncodedReportName(Filter))
      << QStringLiteral("  var vlMultipage = %1;").arg(Filter.Multipage() ? 1 : 0)
      << QStringLiteral("  var vlPrefix = %1;").arg(JSString(prefix))
      << QStringLiteral("  function DoPage(PgN) {")
      << QStringLiteral("    if ((PgN > 0) && (PgN <= vlPgCnt) && (PgN != parent.vlCurPage)) {")
      << QStringLiteral("      if (vlMultipage > 0)")
      << QStringLiteral("        parent.mainFrame.location = vlPrefix + PgN + \".html\";")
      << QStringLiteral("      else")
      << QStringLiteral("        parent.mainFrame.location = vlPrefix + \"main.html#PageN\" + PgN;")
      << QStringLiteral("      UpdateNav(PgN);") << QStringLiteral("    } else")
      << QStringLiteral("      document.PgForm.PgEdit.value = parent.vlCurPage;") << QStringLiteral("  }")
      << QStringLiteral("  function UpdateNav(PgN) {") << QStringLiteral("    parent.vlCurPage = PgN;")
      << QStringLiteral("    document.PgForm.PgEdit.value = PgN;")
      << QStringLiteral("    document.PgForm.bFirst.disabled = (PgN == 1);")
      << QStringLiteral("    document.PgForm.bPrev.disabled = (PgN == 1);")
      << QStringLiteral("    document.PgForm.bNext.disabled = (PgN == vlPgCnt);")
      << QStringLiteral("    document.PgForm.bLast.disabled = (PgN == vlPgCnt);") << QStringLiteral("  }")
      << QStringLiteral("  function RefreshRep() {")
      << QStringLiteral("    parent.location = %1;").arg(refresh) << QStringLiteral("  }")
      << QStringLiteral("  function PrintRep() {") << QStringLiteral("    ") + print << QStringLiteral("  }")
      << QStringLiteral("--></script></head>")
      << QStringLiteral(
             "<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
             "onload=\"UpdateNav(parent.vlCurPage)\">")
      << QStringLiteral(
             "<form name=\"PgForm\" action=\"\" onsubmit=\"DoPage(document.PgForm.PgEdit.value); return "
             "false;\">")
      << QStringLiteral(
             "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" align=\"left\" width=\"100%\" "
             "summary=\"\">")
      << QStringLiteral("<tr valign=\"middle\">")
      << Button("bFirst", "HTMLNavFirst", "First", QStringLiteral("DoPage(1)"))
      << Button("bPrev", "HTMLNavPrev", "Prev", QStringLiteral("DoPage(Math.max(parent.vlCurPage - 1, 1))"))
      << QStringLiteral(
             "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" name=\"PgEdit\" "
             "value=\"parent.vlCurPage\" size=\"4\"></td>")
      << Button("bNext", "HTMLNavNext", "Next", QStringLiteral("DoPage(parent.vlCurPage + 1)"))
      << Button("bLast", "HTMLNavLast", "Last", QStringLiteral("DoPage(vlPgCnt)"))
      << QStringLiteral("<td width=\"20\">&nbsp;</td>");
  // RefreshRep and PrintRep are in the script either way; these buttons are what calls them.
  if (Filter.Server())
    page << Button("bRefresh", "HTMLNavRefresh", "Refresh", QStringLiteral("RefreshRep()"))
         << Button("bPrint", "HTMLNavPrint", "Print", QStringLiteral("PrintRep()"));
  page << QStringLiteral(
              "<td align=\"right\">%1: <script language=\"javascript\" type=\"text/javascript\"> "
              "document.write(vlPgCnt);</script></td>")
              .arg(Caption("HTMLNavTotal", "Total pages"))
       << QStringLiteral("<td width=\"10\">&nbsp;</td>") << QStringLiteral("</tr>")
       << QStringLiteral("</table>") << QStringLiteral("</form></body></html>");
  // join puts line ends between the lines only, so the last line gets its own. The encoding has to
  // agree with the charset in the meta element.
  return (page.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray BuiltInFrameSet(TvlxHTMLExport& Filter)
{
  // Backslashes become slashes because the prefix is used in URLs; escaping makes it fit the
  // quoted src attributes.
  const QString prefix = vlxHTMLEscape(vlxReplaceChar(Filter.FrameLinkPrefix(), u'\\', u'/'));
  QStringList page;
  // The frames fill the rows in order: 32 pixels for the navigator, the rest for the report. The
  // first document shown has to be page 1, since vlCurPage starts at 1.
  page << QStringLiteral(
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
              "\"http://www.w3.org/TR/html4/frameset.dtd\">")
       << QStringLiteral("<html><head>")
       << QStringLiteral("<title>") + vlxHTMLEscape(Filter.DocumentTitle()) + QStringLiteral("</title>")
       << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
       << QStringLiteral(
              "<script language=\"javascript\" type=\"text/javascript\"> var vlCurPage = 1;</script></head>")
       << QStringLiteral("<frameset rows=\"32,*\" cols=\"*\">")
       << QStringLiteral("<frame name=\"topFrame\" src=\"%1nav.html\" noresize scrolling=\"no\">").arg(prefix)
       << QStringLiteral("<frame name=\"mainFrame\" src=\"%1%2\">")
              .arg(prefix, Filter.Multipage() ? QStringLiteral("1.html") : QStringLiteral("main.html"))
       << QStringLiteral("</frameset>") << QStringLiteral("</html>");
  return (page.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace

QString vlxHTMLEncodeReportName(const QString& Name)
{
  QString out;
  for (QChar c : Name) {
    const ushort u = c.unicode();
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
    // Only the second percent sign belongs to the place marker, the first stays as text: a blank
    // becomes %20, é (U+00E9) becomes %E9.
    out += plain ? QString(c) : QStringLiteral("%%1").arg(u & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

QByteArray vlxHTMLNavigatorPage(TvlxHTMLExport& Filter)
{
  if (!Filter.UseTemplates()) return BuiltInNavigator(Filter);
  // The handler fills this in by reference. Without a handler, or with one that leaves it alone,
  // the page is empty; the built-in page is no fallback.
  QString text;
  if (Filter.OnGetNavTemplate) {
    // The prefix is passed whatever PicsInSameFolder says, so the handler has to decide from that
    // flag whether to use it.
    Filter.OnGetNavTemplate(EncodedReportName(Filter), Filter.Multipage(), Filter.PicsInSameFolder(),
                            ChangeFileExt(Filter.ExportName(), QStringLiteral(".")), Filter.CurrentPage(),
                            text);
  }
  return text.toUtf8();
}

QByteArray vlxHTMLFrameSetPage(TvlxHTMLExport& Filter)
{
  if (!Filter.UseTemplates()) return BuiltInFrameSet(Filter);
  // Empty without a handler, as for the navigator. The title and the folder are handed over
  // unescaped, unlike in BuiltInFrameSet, so a handler has to escape them for its page.
  QString text;
  if (Filter.OnGetMainTemplate)
    Filter.OnGetMainTemplate(Filter.DocumentTitle(), vlxReplaceChar(Filter.FrameLinkPrefix(), u'\\', u'/'),
                             Filter.Multipage(), text);
  return text.toUtf8();
}

}  // namespace velmora
