/* A console host (GUI flag 0) that never sets ShowDialog: every call must
 * return. Every export name is exported with the filter's options as
 * they are (ShowDialog at its default, only the file name set); the
 * report's own preview is refused with an entry in the error list;
 * printing shows no print dialog; a template with a dialog page prepares
 * with the values its controls have.
 *
 * Usage: test_adapter_consolehost FOLDER. Exit code 0 when every call
 * answered as expected. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HostCheck.h"
#include "velmora.h"

static const char* const Template =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport>\n"
    "  <TvlxDialogPage Name=\"DialogPage1\" Width=\"300\" Height=\"200\">\n"
    "    <TvlxMemoView Name=\"Question\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"20\" "
    "Text=\"Period\"/>\n"
    "  </TvlxDialogPage>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxMasterData Name=\"MasterData1\" Top=\"20\" Width=\"718\" Height=\"20\" RowCount=\"3\">\n"
    "      <TvlxMemoView Name=\"Line\" Width=\"300\" Height=\"18\" Text=\"Console line [Line#]\"/>\n"
    "    </TvlxMasterData>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";

static const struct {
  const char* Name;   /* for DoExport */
  const char* Object; /* for SetProperty */
  const char* File;
  const char* Written; /* what appears, when not File: one picture per page */
} Exports[] = {
    {"PDFEXPORT", "PDFExport", "out.pdf"},
    {"HTMLEXPORT", "HTMLExport", "out.html"},
    {"RTFEXPORT", "RTFExport", "out.rtf"},
    {"CSVEXPORT", "CSVExport", "out.csv"},
    {"XLSEXPORT", "XLSExport", "out.xls"},
    {"DOTMATRIXEXPORT", "DotMatrixExport", "out.prn"},
    {"BMPEXPORT", "BMPExport", "out.bmp", "out.1.bmp"},
    {"JPEGEXPORT", "JPEGExport", "out.jpg", "out.1.jpg"},
    {"TIFFEXPORT", "TIFFExport", "out.tif", "out.1.tif"},
    {"GIFEXPORT", "GIFExport", "out.gif", "out.1.gif"},
    {"SIMPLETEXTEXPORT", "SimpleTextExport", "out.txt"},
    {"MAILEXPORT", "MailExport", "out.eml"},
    {"ODSEXPORT", "ODSExport", "out.ods"},
    {"ODTEXPORT", "ODTExport", "out.odt"},
    {"XMLEXPORT", "XMLExport", "out.xml"},
    {"EMFEXPORT", "EMFExport", "out.emf", "out.1.emf"},
    {"BIFFEXPORT", "BIFFExport", "out.xlsb"},
};

int main(int argc, char** argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  VlInstance* vl = Init(NULL, 5, 0);
  CHECK(vl != NULL);
  if (!vl) return 1;
  CHECK(LoadFromString(vl, Template) == 1);
  /* The dialog page is not shown: the report goes on with its values. */
  CHECK(PrepareReport(vl, 0) == 1);

  char path[4096], value[sizeof path + 3];
  for (size_t i = 0; i < sizeof Exports / sizeof Exports[0]; ++i) {
    snprintf(path, sizeof path, "%s/%s", argv[1], Exports[i].File);
    snprintf(value, sizeof value, "'%s'", path);
    /* A filter this build lacks has no object to set. */
    SetProperty(vl, Exports[i].Object, "FileName", value);
    /* The dot-matrix export keeps its stream in the file. */
    if (strcmp(Exports[i].Name, "DOTMATRIXEXPORT") == 0)
      SetProperty(vl, Exports[i].Object, "SaveToFile", "True");
    const int32_t before = GetErrors(vl, NULL);
    CHECK(DoExport(vl, Exports[i].Name) == 1);
    /* Written, or an entry says why not. */
    char written_path[4096];
    snprintf(written_path, sizeof written_path, "%s/%s", argv[1],
             Exports[i].Written ? Exports[i].Written : Exports[i].File);
    const int written = access(written_path, F_OK) == 0;
    const int listed = GetErrors(vl, NULL) > before;
    if (!written && !listed) {
      char* errors = ErrorText(vl);
      fprintf(stderr, "%s: no file and no entry\n%s", Exports[i].Name, errors);
      free(errors);
    }
    CHECK(written || listed);
  }

  /* The report's own preview window: nobody could close it. */
  CHECK(ShowPreparedReport(vl, 0) == -1);
  char* errors = ErrorText(vl);
  CHECK(strstr(errors, "ShowPreparedReport: a console host has no preview window") != NULL);
  free(errors);
  CHECK(ShowReport(vl, 0, 0) == 0);
  errors = ErrorText(vl);
  CHECK(strstr(errors, "ShowReport: a console host has no preview window") != NULL);
  free(errors);

  /* Printing asks nothing; it prints or lists why not. On the test run's
   * print server the job goes to the queue that discards what it gets. */
  CHECK(SetProperty(vl, "Report", "PrintOptions.Printer", "'velmora-raw'") == 1);
  const int32_t printed = Print(vl);
  CHECK(printed == 0 || printed == 1);
  CHECK(Destroy(vl) == 1);
  return failures ? 1 : 0;
}
