/* A console host whose strings are not UTF-8, as xBase programs often run:
 * it feeds accented names as bytes of its code page and writes the report
 * as PDF, plain text and CSV.
 *
 * Usage: test_adapter_codepagehost FOLDER cp850|utf8
 *   cp850  the host runs with VELMORA_CODEPAGE=CP850 (set by the caller) and
 *          passes CP850 bytes: nothing may be listed as an error, and the
 *          cargo comes back in CP850;
 *   utf8   the default code page, but the host passes windows-1252 bytes by
 *          mistake: the names are read as windows-1252 and every call that
 *          passed such bytes is listed once, naming the argument.
 * Writes FOLDER/names.pdf, names.txt and names.csv; exit code 0 when every
 * call answered as expected. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "HostCheck.h"
#include "velmora.h"

static const char* const Template =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxMasterData Name=\"MasterData1\" Top=\"20\" Width=\"718\" Height=\"20\" "
    "DataSetName=\"PEOPLE\">\n"
    "      <TvlxMemoView Name=\"PersonName\" Width=\"300\" Height=\"18\" Text=\"[PEOPLE.&#34;NAME&#34;]\"/>\n"
    "      <TvlxMemoView Name=\"PersonCity\" Left=\"320\" Width=\"300\" Height=\"18\" "
    "Text=\"[PEOPLE.&#34;CITY&#34;]\"/>\n"
    "    </TvlxMasterData>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";

/* The same names in CP850 and in windows-1252 bytes: Grüße, Ñandú, Çelik;
 * Málaga, Zürich, Besançon. */
static const char* const Cp850[][2] = {{"Gr\x81\xE1"
                                        "e",
                                        "M\xA0laga"},
                                       {"\xA5"
                                        "and\xA3",
                                        "Z\x81rich"},
                                       {"\x80"
                                        "elik",
                                        "Besan\x87on"}};
static const char* const Cp1252[][2] = {{"Gr\xFC\xDF"
                                         "e",
                                         "M\xE1laga"},
                                        {"\xD1"
                                         "and\xFA",
                                         "Z\xFCrich"},
                                        {"\xC7"
                                         "elik",
                                         "Besan\xE7on"}};

static int Occurrences(const char* text, const char* part)
{
  int n = 0;
  for (const char* at = strstr(text, part); at; at = strstr(at + 1, part))
    ++n;
  return n;
}

static void Export(VlInstance* vl, const char* object, const char* name, const char* folder, const char* file)
{
  char value[4096];
  snprintf(value, sizeof value, "'%s/%s'", folder, file);
  CHECK(SetProperty(vl, object, "FileName", value) == 1);
  CHECK(SetProperty(vl, object, "ShowDialog", "False") == 1);
  CHECK(DoExport(vl, name) == 1);
}

int main(int argc, char** argv)
{
  if (argc < 3) {
    fprintf(stderr, "usage: %s FOLDER cp850|utf8\n", argv[0]);
    return 2;
  }
  const int cp850 = strcmp(argv[2], "cp850") == 0;
  const char* const(*names)[2] = cp850 ? Cp850 : Cp1252;
  VlInstance* vl = Init(NULL, 1, 0);
  CHECK(vl != NULL);
  if (!vl) return 1;

  const int32_t ds = AddVlDataSet(vl, "people");
  CHECK(AddVlField(vl, ds, "NAME", 5, 40) == 1);
  CHECK(AddVlField(vl, ds, "CITY", 5, 40) == 1);
  for (int i = 0; i < 3; ++i) {
    CHECK(AddVlRecord(vl, ds) == 1);
    CHECK(AddDataC(vl, ds, "NAME", names[i][0]) == 1);
    CHECK(AddDataC(vl, ds, "CITY", names[i][1]) == 1);
  }
  CHECK(SetDBComplete(vl, ds) == 1);
  CHECK(LoadFromString(vl, Template) == 1);
  CHECK(PrepareReport(vl, 0) == 1);
  Export(vl, "PDFExport", "PDFEXPORT", argv[1], "names.pdf");
  Export(vl, "SimpleTextExport", "SIMPLETEXTEXPORT", argv[1], "names.txt");
  Export(vl, "CSVExport", "CSVEXPORT", argv[1], "names.csv");

  /* The cargo crosses back in the host's code page. */
  CHECK(SetCargoC(vl, names[0][0]) == 1);
  char cargo[64] = {0};
  CHECK(GetCargoC(vl, NULL) == (cp850 ? 5 : 7));
  GetCargoC(vl, cargo);
  if (cp850)
    CHECK(strcmp(cargo, names[0][0]) == 0);
  else
    CHECK(strcmp(cargo,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e") == 0);

  char* errors = ErrorText(vl);
  if (cp850) {
    CHECK(errors[0] == '\0');
  } else {
    /* One entry for each AddDataC call and one for SetCargoC, naming the
     * argument; nothing else. */
    CHECK(Occurrences(errors, "AddDataC: value not valid text") == 6);
    CHECK(Occurrences(errors, "SetCargoC: text not valid text") == 1);
    CHECK(Occurrences(errors, "\r\n") == 7);
  }
  if (failures) fprintf(stderr, "%s", errors);
  free(errors);
  CHECK(Destroy(vl) == 1);
  return failures ? 1 : 0;
}
