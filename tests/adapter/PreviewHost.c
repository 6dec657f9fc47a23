/* A host program in plain C that shows a report inside its own window and
 * drives the preview there by text (PREVIEWFORM methods through Calc): the
 * PDF command asks the host first (event 20; a cargo of 1 keeps the export
 * from running, 0 lets it run) and page changes arrive as event 21 with the
 * page number. It knows only velmora.h and libvelmora.so. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HostCheck.h"
#include "velmora.h"

static const char* const Template =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxReportTitle Name=\"Title1\" Top=\"20\" Width=\"700\" Height=\"30\">\n"
    "      <TvlxMemoView Name=\"Memo1\" Width=\"200\" Height=\"20\" Text=\"one\"/>\n"
    "    </TvlxReportTitle>\n"
    "  </TvlxReportPage>\n"
    "  <TvlxReportPage Name=\"Page2\">\n"
    "    <TvlxReportTitle Name=\"Title2\" Top=\"20\" Width=\"700\" Height=\"30\">\n"
    "      <TvlxMemoView Name=\"Memo2\" Width=\"200\" Height=\"20\" Text=\"two\"/>\n"
    "    </TvlxReportTitle>\n"
    "  </TvlxReportPage>\n"
    "  <TvlxReportPage Name=\"Page3\">\n"
    "    <TvlxReportTitle Name=\"Title3\" Top=\"20\" Width=\"700\" Height=\"30\">\n"
    "      <TvlxMemoView Name=\"Memo3\" Width=\"200\" Height=\"20\" Text=\"three\"/>\n"
    "    </TvlxReportTitle>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";

static VlInstance* vl = NULL;
/* The preview events seen, as event * 100 + parameter. */
static int events[16];
static int eventCount = 0;
/* The cargo the host leaves for event 20. */
static int pdfAnswer = 0;

static int32_t Callback(int32_t user, int32_t event, int32_t param)
{
  (void)user;
  if (event < 18 || event > 21) return 0;
  if (eventCount < 16) events[eventCount++] = event * 100 + param;
  if (event == 20) {
    /* The command arrives with the integer 0 in the cargo. */
    CHECK(GetCargoBasicType(vl) == 1 && GetCargoNI(vl) == 0);
    if (pdfAnswer) SetCargoNI(vl, pdfAnswer);
  }
  return 0;
}

static int Exists(const char* path)
{
  int found = access(path, F_OK) == 0;
  if (found) unlink(path);
  return found;
}

static int CalcNumber(const char* expression)
{
  CHECK(Calc(vl, expression) == 1);
  return GetCargoNI(vl);
}

int main(void)
{
  const char* tmp = getenv("TMPDIR");
  char dir[4096];
  snprintf(dir, sizeof dir, "%s/vlpreviewXXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(dir)) return 2;
  char pdf[4200], value[4300];
  snprintf(pdf, sizeof pdf, "%s/out.pdf", dir);
  snprintf(value, sizeof value, "'%s'", pdf);

  vl = Init(Callback, 2, 1);
  CHECK(vl != NULL);
  if (!vl) return 1;
  CHECK(LoadFromString(vl, Template) == 1);
  CHECK(SetProperty(vl, "PDFExport", "ShowDialog", "False") == 1);
  CHECK(SetProperty(vl, "PDFExport", "ShowProgress", "False") == 1);
  CHECK(SetProperty(vl, "PDFExport", "FileName", value) == 1);
  CHECK(PrepareReport(vl, 0) == 1);
  /* Any window id of the host: the preview goes inside it. */
  CHECK(ShowPreparedReport(vl, 0x4000001) > 0);
  CHECK(eventCount >= 1 && events[eventCount - 1] == 2101);

  eventCount = 0;
  pdfAnswer = 1;
  CHECK(CalcNumber("PREVIEWFORM.PDF(-2)") == -2);
  CHECK(eventCount == 1 && events[0] == 2000);
  CHECK(!Exists(pdf));
  pdfAnswer = 0;
  CalcNumber("PREVIEWFORM.PDF(-2)");
  CHECK(Exists(pdf));

  eventCount = 0;
  CHECK(CalcNumber("PREVIEWFORM.NAV(-3)") == 3);
  CHECK(CalcNumber("PREVIEWFORM.NAV(102)") == 2);
  CHECK(CalcNumber("PREVIEWFORM.NAV(3)") == 3);
  CHECK(eventCount == 2 && events[0] == 2102 && events[1] == 2103);

  /* The preview in the host window exports what it shows. */
  CHECK(DoExport(vl, "PDFEXPORT") == 1);
  CHECK(Exists(pdf));
  CHECK(GetErrors(vl, NULL) == 1);

  CHECK(Destroy(vl) == 1);
  rmdir(dir);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
