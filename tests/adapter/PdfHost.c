/* A host program in plain C that takes the whole road to a PDF file: it
 * feeds a customers dataset (text, number, date), loads a template,
 * prepares it, sets the PDF export's options by property, exports, reads
 * the error list and frees the instance.
 *
 * Usage: test_adapter_pdfhost OUTPUT.pdf [comma|protected]
 * With "comma" the decimal separator is a comma; with "protected" the file
 * opens with the password "secret" and allows printing only, the
 * permissions set as a set. Exit code 0 when every
 * call answered as expected and the error list is empty. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "HostCheck.h"
#include "velmora.h"

static const char* const Template =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxPageHeader Name=\"PageHeader1\" Top=\"0\" Width=\"718\" Height=\"30\">\n"
    "      <TvlxMemoView Name=\"Title\" Width=\"400\" Height=\"20\" Text=\"Customer list\"/>\n"
    "    </TvlxPageHeader>\n"
    "    <TvlxMasterData Name=\"MasterData1\" Top=\"60\" Width=\"718\" Height=\"20\" DataSetName=\"CUSTOMERS\">\n"
    "      <TvlxMemoView Name=\"CustName\" Width=\"200\" Height=\"18\" Text=\"[CUSTOMERS.&#34;NAME&#34;]\"/>\n"
    "      <TvlxMemoView Name=\"CustAmount\" Left=\"220\" Width=\"100\" Height=\"18\""
    " DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\" Text=\"[CUSTOMERS.&#34;AMOUNT&#34;]\"/>\n"
    "      <TvlxMemoView Name=\"CustSince\" Left=\"340\" Width=\"120\" Height=\"18\""
    " DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy-mm-dd\" Text=\"[CUSTOMERS.&#34;SINCE&#34;]\"/>\n"
    "    </TvlxMasterData>\n"
    "    <TvlxReportSummary Name=\"Summary1\" Top=\"100\" Width=\"718\" Height=\"20\">\n"
    "      <TvlxMemoView Name=\"Total\" Left=\"120\" Width=\"200\" Height=\"18\" DisplayFormat.Kind=\"fkNumeric\""
    " DisplayFormat.FormatStr=\"%2.2f\" Text=\"Total [SUM(&#60;CUSTOMERS.&#34;AMOUNT&#34;&#62;,MasterData1)]\"/>\n"
    "    </TvlxReportSummary>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";


static VlSystemTime Day(int y, int m, int d)
{
  VlSystemTime st;
  memset(&st, 0, sizeof st);
  st.wYear = (uint16_t)y;
  st.wMonth = (uint16_t)m;
  st.wDay = (uint16_t)d;
  return st;
}

int main(int argc, char** argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUTPUT.pdf [comma|protected]\n", argv[0]);
    return 2;
  }
  VlInstance* vl = Init(NULL, 1, 0);
  CHECK(vl != NULL);
  if (!vl) return 1;
  if (argc > 2 && strcmp(argv[2], "comma") == 0) CHECK(SetFormatSettings(5, ",") == 1);

  int32_t ds = AddVlDataSet(vl, "customers");
  CHECK(ds == 0);
  CHECK(AddVlField(vl, ds, "NAME", 5, 40) == 1);
  CHECK(AddVlField(vl, ds, "AMOUNT", 2, 0) == 1);
  CHECK(AddVlField(vl, ds, "SINCE", 3, 0) == 1);
  static const struct {
    const char* name;
    double amount;
    int y, m, d;
  } rows[] = {{"Alice Archer", 5.25, 2019, 3, 14}, {"Bruno Brandt", 4.75, 2020, 11, 2}, {"Chiara Conti", 2.5, 2021, 6, 30}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    CHECK(AddVlRecord(vl, ds) == 1);
    CHECK(AddDataC(vl, ds, "NAME", rows[i].name) == 1);
    CHECK(AddDataD(vl, ds, "AMOUNT", rows[i].amount) == 1);
    CHECK(AddDataFecha(vl, ds, "SINCE", Day(rows[i].y, rows[i].m, rows[i].d)) == 1);
  }
  CHECK(SetDBComplete(vl, ds) == 1);

  CHECK(LoadFromString(vl, Template) == 1);
  CHECK(PrepareReport(vl, 0) == 1);

  char quoted[4096];
  snprintf(quoted, sizeof quoted, "'%s'", argv[1]);
  CHECK(SetProperty(vl, "PDFExport", "FileName", quoted) == 1);
  CHECK(SetProperty(vl, "PDFExport", "ShowDialog", "False") == 1);
  CHECK(SetProperty(vl, "PDFExport", "OpenAfterExport", "False") == 1);
  CHECK(SetProperty(vl, "PDFExport", "ShowProgress", "False") == 1);
  if (argc > 2 && strcmp(argv[2], "protected") == 0) {
    CHECK(SetProperty(vl, "PDFExport", "UserPassword", "'secret'") == 1);
    CHECK(SetProperty(vl, "PDFExport", "ProtectionFlags", "[ePrint]") == 1);
  }
  CHECK(DoExport(vl, "PDFEXPORT") == 1);

  int32_t size = GetErrors(vl, NULL);
  if (size > 1) {
    char* errors = malloc((size_t)size);
    GetErrors(vl, errors);
    fwrite(errors, 1, (size_t)size - 1, stderr);
    free(errors);
  }
  CHECK(size == 1);
  CHECK(Destroy(vl) == 1);
  return failures ? 1 : 0;
}
