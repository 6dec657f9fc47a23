/* The host path measured end to end through the flat API only, the way an
 * xBase program uses the library: N records of five fields fed with
 * AddVlRecord and the AddData functions, a list report with page header,
 * page footer and a SUM summary loaded from text, PrepareReport and
 * DoExport("PDFEXPORT") with the report's default options.
 *
 * Usage: bench_host [-o FOLDER] [-k] [-p] [N ...]   (default N: 10000 100000 1000000)
 * Each N runs in a fresh process, so that peak memory is its own. Prints the
 * feed, prepare and export times, data->PDF, the PDF's size and the peak
 * resident memory after feeding, after preparing and at the end, and the
 * process CPU time of each step; then checks the PDF with poppler (page
 * count, the last name, the total). -k keeps the PDF files in FOLDER
 * (default: the current folder); -p also saves the prepared report there
 * (bench_host_N.vp3), outside the measured times. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "velmora.h"

static const char* kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
    "<TvlxReport ScriptLanguage=\"PascalScript\" ReportOptions.Name=\"Host benchmark\">"
    "<TvlxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
    " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
    "<TvlxPageHeader Name=\"PageHeader1\" Top=\"20\" Width=\"718.11\" Height=\"24\">"
    "<TvlxMemoView Name=\"HeadId\" Left=\"0\" Top=\"2\" Width=\"60\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"8\" HAlign=\"haRight\" Text=\"Id\"/>"
    "<TvlxMemoView Name=\"HeadName\" Left=\"70\" Top=\"2\" Width=\"220\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"8\" Text=\"Name\"/>"
    "<TvlxMemoView Name=\"HeadCity\" Left=\"300\" Top=\"2\" Width=\"160\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"8\" Text=\"City\"/>"
    "<TvlxMemoView Name=\"HeadSince\" Left=\"470\" Top=\"2\" Width=\"100\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"8\" Text=\"Since\"/>"
    "<TvlxMemoView Name=\"HeadAmount\" Left=\"580\" Top=\"2\" Width=\"138\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"8\" HAlign=\"haRight\" Text=\"Amount\"/>"
    "</TvlxPageHeader>"
    "<TvlxMasterData Name=\"MasterData1\" Top=\"70\" Width=\"718.11\" Height=\"18\" DataSetName=\"BENCH\">"
    "<TvlxMemoView Name=\"Id\" Left=\"0\" Top=\"0\" Width=\"60\" Height=\"18\" HAlign=\"haRight\""
    " Text=\"[BENCH.&#34;ID&#34;]\"/>"
    "<TvlxMemoView Name=\"Name\" Left=\"70\" Top=\"0\" Width=\"220\" Height=\"18\" Text=\"[BENCH.&#34;NAME&#34;]\"/>"
    "<TvlxMemoView Name=\"City\" Left=\"300\" Top=\"0\" Width=\"160\" Height=\"18\" Text=\"[BENCH.&#34;CITY&#34;]\"/>"
    "<TvlxMemoView Name=\"Since\" Left=\"470\" Top=\"0\" Width=\"100\" Height=\"18\""
    " DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy-mm-dd\" Text=\"[BENCH.&#34;SINCE&#34;]\"/>"
    "<TvlxMemoView Name=\"Amount\" Left=\"580\" Top=\"0\" Width=\"138\" Height=\"18\" HAlign=\"haRight\""
    " DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\" Text=\"[BENCH.&#34;AMOUNT&#34;]\"/>"
    "</TvlxMasterData>"
    "<TvlxReportSummary Name=\"ReportSummary1\" Top=\"110\" Width=\"718.11\" Height=\"30\">"
    "<TvlxMemoView Name=\"TotalText\" Left=\"300\" Top=\"6\" Width=\"160\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Text=\"Total\"/>"
    "<TvlxMemoView Name=\"Total\" Left=\"540\" Top=\"6\" Width=\"178\" Height=\"20\" Font.Style=\"1\""
    " ParentFont=\"False\" Frame.Typ=\"4\" HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\""
    " DisplayFormat.FormatStr=\"#,##0.00\" Text=\"[SUM(&#60;BENCH.&#34;AMOUNT&#34;&#62;,MasterData1)]\"/>"
    "</TvlxReportSummary>"
    "<TvlxPageFooter Name=\"PageFooter1\" Top=\"170\" Width=\"718.11\" Height=\"24\">"
    "<TvlxMemoView Name=\"PageNumber\" Left=\"518\" Top=\"4\" Width=\"200\" Height=\"18\" HAlign=\"haRight\""
    " Text=\"Page [Page#]\"/>"
    "</TvlxPageFooter>"
    "</TvlxReportPage>"
    "</TvlxReport>";

static const char* kCities[] = {"Lisboa",  "Porto",    "Braga",  "Coimbra", "Faro",
                                "Évora",   "Setúbal",  "Aveiro", "Viseu",   "Guarda",
                                "Leiria",  "Santarém", "Beja",   "Funchal", "Ponta Delgada"};

/* Amount of record i (from 1) in cents, so that the total is exact. */
static int64_t AmountCents(int64_t i) { return (i * 7919) % 100000; }

static double Now(void)
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* CPU time of the process: the machine is shared, wall time varies with its load. */
static double Cpu(void)
{
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long PeakMB(void)
{
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

static int ReportErrors(VlInstance* vl)
{
  int32_t size = GetErrors(vl, NULL);
  if (size <= 1) return 0;
  char* text = malloc((size_t)size);
  if (!text) return 1;
  GetErrors(vl, text);
  fwrite(text, 1, (size_t)size - 1, stderr);
  free(text);
  return 1;
}

static void Feed(VlInstance* vl, int records)
{
  int32_t ds = AddVlDataSet(vl, "BENCH");
  AddVlField(vl, ds, "ID", 1, 0);
  AddVlField(vl, ds, "NAME", 5, 40);
  AddVlField(vl, ds, "CITY", 5, 30);
  AddVlField(vl, ds, "AMOUNT", 2, 0);
  AddVlField(vl, ds, "SINCE", 3, 0);
  char name[64];
  for (int i = 1; i <= records; ++i) {
    VlSystemTime since;
    memset(&since, 0, sizeof since);
    since.wYear = (uint16_t)(1990 + i % 30);
    since.wMonth = (uint16_t)(1 + i % 12);
    since.wDay = (uint16_t)(1 + i % 28);
    snprintf(name, sizeof name, "Customer %d", i);
    AddVlRecord(vl, ds);
    AddDataI(vl, ds, "ID", i);
    AddDataC(vl, ds, "NAME", name);
    AddDataC(vl, ds, "CITY", kCities[i % (int)(sizeof kCities / sizeof *kCities)]);
    AddDataD(vl, ds, "AMOUNT", (double)AmountCents(i) / 100.0);
    AddDataFecha(vl, ds, "SINCE", since);
  }
  SetDBComplete(vl, ds);
}

/* "1,234,567.89" for a number of cents. */
static void FormatCents(int64_t cents, char* out, size_t room)
{
  char digits[32];
  snprintf(digits, sizeof digits, "%lld", (long long)(cents / 100));
  size_t n = strlen(digits), j = 0;
  for (size_t k = 0; k < n && j + 2 < room; ++k) {
    if (k > 0 && (n - k) % 3 == 0) out[j++] = ',';
    out[j++] = digits[k];
  }
  snprintf(out + j, room - j, ".%02lld", (long long)(cents % 100));
}

/* Reads a command's whole output into a new buffer. */
static char* Capture(const char* command)
{
  FILE* pipe = popen(command, "r");
  if (!pipe) return NULL;
  size_t size = 0, room = 65536;
  char* text = malloc(room);
  size_t n;
  while (text && (n = fread(text + size, 1, room - size - 1, pipe)) > 0) {
    size += n;
    if (room - size < 2) text = realloc(text, room *= 2);
  }
  pclose(pipe);
  if (text) text[size] = 0;
  return text;
}

/* Page count, the last name and the total as poppler reads them. */
static int CheckPdf(const char* path, int records)
{
  char command[4200];
  snprintf(command, sizeof command, "pdfinfo '%s' 2>/dev/null", path);
  char* info = Capture(command);
  const char* pages = info ? strstr(info, "Pages:") : NULL;
  int pageCount = pages ? atoi(pages + 6) : 0;
  free(info);
  if (pageCount < 1) {
    fprintf(stderr, "check: poppler reads no pages\n");
    return 0;
  }
  snprintf(command, sizeof command, "pdftotext -f %d -l %d -layout '%s' - 2>/dev/null", pageCount, pageCount, path);
  char* last = Capture(command);
  char name[64], total[64];
  snprintf(name, sizeof name, "Customer %d", records);
  int64_t cents = 0;
  for (int64_t i = 1; i <= records; ++i) cents += AmountCents(i);
  FormatCents(cents, total, sizeof total);
  char footer[64];
  snprintf(footer, sizeof footer, "Page %d", pageCount);
  int ok = last && strstr(last, name) && strstr(last, total) && strstr(last, footer);
  if (!ok) fprintf(stderr, "check: the last page lacks \"%s\", \"%s\" or \"%s\"\n", name, total, footer);
  free(last);
  printf("  check: %d pages, last name \"%s\", total %s: %s\n", pageCount, name, total, ok ? "ok" : "FAILED");
  return ok;
}

static int RunOne(int records, const char* folder, int keep, int prepared)
{
  char path[4096];
  snprintf(path, sizeof path, "%s/bench_host_%d.pdf", folder, records);
  double t0 = Now();
  double c0 = Cpu();
  VlInstance* vl = Init(NULL, 1, 0);
  if (!vl) {
    fprintf(stderr, "the library did not start\n");
    return 1;
  }
  double t1 = Now();
  double c1 = Cpu();
  Feed(vl, records);
  double t2 = Now();
  double c2 = Cpu();
  long feedMB = PeakMB();
  int ok = LoadFromString(vl, kTemplate) && PrepareReport(vl, 0);
  double t3 = Now();
  double c3 = Cpu();
  long prepareMB = PeakMB();
  if (ok) {
    char quoted[4200];
    snprintf(quoted, sizeof quoted, "'%s'", path);
    SetProperty(vl, "PDFExport", "FileName", quoted);
    SetProperty(vl, "PDFExport", "ShowDialog", "False");
    SetProperty(vl, "PDFExport", "ShowProgress", "False");
    SetProperty(vl, "PDFExport", "OpenAfterExport", "False");
    ok = DoExport(vl, "PDFEXPORT") != 0;
  }
  double t4 = Now();
  double c4 = Cpu();
  if (ok && prepared) {
    char vp3[4096];
    snprintf(vp3, sizeof vp3, "%s/bench_host_%d.vp3", folder, records);
    SaveToFPFile(vl, vp3);
  }
  if (ReportErrors(vl)) ok = 0;
  Destroy(vl);
  double t5 = Now();
  FILE* pdf = fopen(path, "rb");
  long bytes = -1;
  if (pdf) {
    fseek(pdf, 0, SEEK_END);
    bytes = ftell(pdf);
    fclose(pdf);
  }
  printf("%8d records: start %.3f s, feed %.3f s, prepare %.3f s, export %.3f s, data->PDF %.3f s,"
         " destroy %.3f s; PDF %ld bytes; peak RSS %ld MB fed, %ld MB prepared, %ld MB at the end\n",
         records, t1 - t0, t2 - t1, t3 - t2, t4 - t3, t4 - t1, t5 - t4, bytes, feedMB, prepareMB, PeakMB());
  printf("%8s          CPU: feed %.3f s, prepare %.3f s, export %.3f s, data->PDF %.3f s (start %.3f s)\n", "",
         c2 - c1, c3 - c2, c4 - c3, c4 - c1, c1 - c0);
  fflush(stdout);
  if (ok) ok = CheckPdf(path, records);
  if (!keep) remove(path);
  fflush(stdout);
  return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
  const char* folder = ".";
  int keep = 0, prepared = 0, failed = 0, count = 0;
  int sizes[64];
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
      folder = argv[++i];
    else if (strcmp(argv[i], "-k") == 0)
      keep = 1;
    else if (strcmp(argv[i], "-p") == 0)
      prepared = 1;
    else if (atoi(argv[i]) > 0 && count < 64)
      sizes[count++] = atoi(argv[i]);
  }
  if (count == 0) {
    sizes[count++] = 10000;
    sizes[count++] = 100000;
    sizes[count++] = 1000000;
  }
  for (int k = 0; k < count; ++k) {
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) _exit(RunOne(sizes[k], folder, keep, prepared));
    int status = 0;
    waitpid(child, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  return failed;
}
