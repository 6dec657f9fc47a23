/* The sample host: a program that keeps its data in SQLite and prints it
 * with Velmora. It reads the customers from its database, feeds them to a
 * report instance as a host dataset, loads the template, prepares the
 * report and exports it as PDF, or as an Excel workbook when the output's
 * name ends in ".xls".
 *
 * Usage: velmora_sample [OUTPUT.pdf|OUTPUT.xls [TEMPLATE [DATABASE]]]
 * The template and the database default to the files beside the program.
 * An OUTPUT ending in ".html" is written by the HTML export instead (its
 * pictures go to a folder beside it), one ending in ".rtf" by the RTF
 * export. On success it prints the path of the
 * file and exits with 0. */
#include <limits.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "velmora.h"

/* A file beside this program; 0 when its path does not fit into out. */
static int Beside(const char* name, char* out, size_t room)
{
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  char* slash = strrchr(self, '/');
  if (slash) *slash = 0;
  int written = snprintf(out, room, "%s/%s", slash ? self : ".", name);
  return written >= 0 && (size_t)written < room;
}

/* "YYYY-MM-DD" as the API's date; an empty date when it does not parse. */
static VlSystemTime ParseDate(const char* text)
{
  VlSystemTime date;
  memset(&date, 0, sizeof date);
  int y = 0, m = 0, d = 0;
  if (text && sscanf(text, "%d-%d-%d", &y, &m, &d) == 3) {
    date.wYear = (uint16_t)y;
    date.wMonth = (uint16_t)m;
    date.wDay = (uint16_t)d;
  }
  return date;
}

/* Prints the instance's error list; returns whether it had entries. */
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

/* Feeds the customers, sorted by city for the report's groups. */
static int FeedCustomers(VlInstance* vl, const char* database)
{
  sqlite3* db = NULL;
  if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
    fprintf(stderr, "cannot open %s: %s\n", database, db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return 0;
  }
  sqlite3_stmt* rows = NULL;
  if (sqlite3_prepare_v2(db, "SELECT name, city, balance, since FROM customers ORDER BY city, name", -1,
                         &rows, NULL) != SQLITE_OK) {
    fprintf(stderr, "cannot read the customers: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 0;
  }

  int32_t ds = AddVlDataSet(vl, "CUSTOMERS");
  AddVlField(vl, ds, "NAME", 5, 60);
  AddVlField(vl, ds, "CITY", 5, 40);
  AddVlField(vl, ds, "BALANCE", 2, 0);
  AddVlField(vl, ds, "SINCE", 3, 0);
  int rc;
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    AddVlRecord(vl, ds);
    AddDataC(vl, ds, "NAME", (const char*)sqlite3_column_text(rows, 0));
    AddDataC(vl, ds, "CITY", (const char*)sqlite3_column_text(rows, 1));
    AddDataD(vl, ds, "BALANCE", sqlite3_column_double(rows, 2));
    AddDataFecha(vl, ds, "SINCE", ParseDate((const char*)sqlite3_column_text(rows, 3)));
  }
  SetDBComplete(vl, ds);
  if (rc != SQLITE_DONE) fprintf(stderr, "reading the customers failed: %s\n", sqlite3_errmsg(db));
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return rc == SQLITE_DONE;
}

int main(int argc, char** argv)
{
  char output[PATH_MAX], templ[PATH_MAX], database[PATH_MAX];
  int fits = snprintf(output, sizeof output, "%s", argc > 1 ? argv[1] : "customers.pdf") < (int)sizeof output;
  if (argc > 2)
    fits &= snprintf(templ, sizeof templ, "%s", argv[2]) < (int)sizeof templ;
  else
    fits &= Beside("customers.vl3", templ, sizeof templ);
  if (argc > 3)
    fits &= snprintf(database, sizeof database, "%s", argv[3]) < (int)sizeof database;
  else
    fits &= Beside("customers.db", database, sizeof database);
  if (!fits) {
    fprintf(stderr, "a path is too long\n");
    return 1;
  }

  /* No callback; 0: a console program (messages go to stderr and GetErrors). */
  VlInstance* vl = Init(NULL, 1, 0);
  if (!vl) {
    fprintf(stderr, "the report library did not start\n");
    return 1;
  }
  int ok = FeedCustomers(vl, database);
  if (ok && !LoadFromFile(vl, templ)) {
    fprintf(stderr, "template %s not found\n", templ);
    ok = 0;
  }
  if (ok && !PrepareReport(vl, 0)) ok = 0;
  if (ok) {
    size_t length = strlen(output);
    int html = length > 5 && strcmp(output + length - 5, ".html") == 0;
    int workbook = length > 4 && strcmp(output + length - 4, ".xls") == 0;
    int rtf = length > 4 && strcmp(output + length - 4, ".rtf") == 0;
    const char* filter = html ? "HTMLExport" : workbook ? "BIFFExport" : rtf ? "RTFExport" : "PDFExport";
    /* Export options are properties of the instance's export filters; values
     * are script source, so text is quoted (a quote inside doubled). */
    char quoted[2 * PATH_MAX + 3];
    size_t j = 0;
    quoted[j++] = '\'';
    for (const char* p = output; *p && j < sizeof quoted - 3; ++p) {
      if (*p == '\'') quoted[j++] = '\'';
      quoted[j++] = *p;
    }
    quoted[j++] = '\'';
    quoted[j] = 0;
    SetProperty(vl, filter, "FileName", quoted);
    if (!html && !rtf) SetProperty(vl, filter, "Title", "'Customer balances by city'");
    SetProperty(vl, filter, "ShowDialog", "False");
    SetProperty(vl, filter, "ShowProgress", "False");
    SetProperty(vl, filter, "OpenAfterExport", "False");
    DoExport(vl, html ? "HTMLEXPORT" : workbook ? "BIFFEXPORT" : rtf ? "RTFEXPORT" : "PDFEXPORT");
  }
  if (ReportErrors(vl)) ok = 0;
  Destroy(vl);

  if (!ok || access(output, R_OK) != 0) {
    fprintf(stderr, "no file was written\n");
    return 1;
  }
  char full[PATH_MAX];
  printf("%s\n", realpath(output, full) ? full : output);
  return 0;
}
