/* Plays examples/harbour/customers.prg without Harbour: the calls its Main
 * makes, in the same order and with the same Harbour values, go to the
 * glue of its #pragma BEGINDUMP part (compiled from the .prg) over the
 * stand-in runtime of HarbourStub.c, and VlEvent answers events 8 and 16
 * as the program's own does. Before that, a table of values goes through
 * the glue's cargo functions and back.
 *
 * Usage: test_harbour_glue TEMPLATE OUTPUT_FOLDER
 * Writes customers.pdf, customers.txt and customers.csv into the folder;
 * exit code 0 when every call answered as expected and no step listed an
 * error. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "HarbourStub.h"
#include "HostCheck.h"

/* Drives one report handle, s_vl, from VL_INIT to VL_DESTROY, with the data set, the template, the
   preparation and three exports between. The steps go through hbStubCall, and an answer has to be
   read before the next call, which overwrites the stub's one return item. HB_FUN_VLEVENT is the
   callback side: it is registered under the name given to VL_INIT, reads its event with hb_parni
   and trades names, arguments and results with the glue through the cargo. Failed checks and
   listed errors decide the exit code. */
HB_FUNC(VL_INIT);
HB_FUNC(VL_DESTROY);
HB_FUNC(VL_ADDDATASET);
HB_FUNC(VL_ADDFIELD);
HB_FUNC(VL_ADDRECORD);
HB_FUNC(VL_ADDDATAC);
HB_FUNC(VL_ADDDATAI);
HB_FUNC(VL_ADDDATAD);
HB_FUNC(VL_ADDDATAL);
HB_FUNC(VL_ADDDATAFECHA);
HB_FUNC(VL_SETDBCOMPLETE);
HB_FUNC(VL_ADDFUNCTION);
HB_FUNC(VL_LOADFROMFILE);
HB_FUNC(VL_SETTITLE);
HB_FUNC(VL_PREPAREREPORT);
HB_FUNC(VL_SETPROPERTY);
HB_FUNC(VL_DOEXPORT);
HB_FUNC(VL_GETERRORS);
HB_FUNC(VL_GETCARGOC);
HB_FUNC(VL_GETCARGO);
HB_FUNC(VL_SETCARGO);

static void* s_vl = NULL;
/* Function name from the last event 16 with parameter 2, kept because the arguments and the
   request for the result come as separate events. */
static char s_call[64] = "";
static double s_args[4];
static int s_argCount = 0;
static int s_events[2] = {0, 0}; /* events 8 and 16 seen */

/* The DBF of CreateCustomers, in the order of the index on city and name. */
typedef struct {
  const char* name;
  const char* city;
  double balance;
  const char* since; /* YYYYMMDD, blanks: empty */
  int active;
  int orders;
} Row;

static const Row Rows[] = {
    {"Björn Öberg", "Göteborg", 95.00, "20230418", 0, 1},
    {"Zoë Åberg", "Göteborg", 640.75, "20200105", 1, 9},
    {"François Dupré", "Montréal", 1480.00, "20160530", 1, 61},
    {"Hélène Côté", "Montréal", 522.40, "        ", 1, 12},
    {"Jürgen Weiß", "München", 733.10, "20181111", 0, 20},
    {"Łukasz Wróbel", "München", 268.90, "20220227", 1, 5},
    {"Inés Gómez", "Sevilla", 310.00, "20210701", 0, 3},
    {"José Núñez", "Sevilla", 1250.50, "20190314", 1, 42},
    {"Ángel Peña", "Sevilla", 875.25, "20170922", 1, 17},
};

/* FUNCTION VlEvent( nHandle, nEvent, nParam ) of the program. */
static void HB_FUN_VLEVENT(void)
{
  const int event = hb_parni(2), param = hb_parni(3);
  CHECK(hb_parni(1) == 1);
  int result = 0;
  if (event == 8) {
    ++s_events[0];
    /* The cargo holds the name asked for and is overwritten with the value; any other name leaves
       it alone and answers 0. */
    hbStubCall(HB_FUN_VL_GETCARGOC, "p", s_vl);
    if (strcmp(hbStubReturnText(), "COMPANY") == 0) {
      hbStubCall(HB_FUN_VL_SETCARGO, "pc", s_vl, "Comercial Ibérica Núñez & Söhne");
      result = 1;
    }
  } else if (event == 16) {
    ++s_events[1];
    if (param == 2) {
      hbStubCall(HB_FUN_VL_GETCARGOC, "p", s_vl);
      snprintf(s_call, sizeof s_call, "%s", hbStubReturnText());
      /* A new call starts with no arguments, so those of the previous call cannot count towards
         this one. */
      s_argCount = 0;
    } else if (param == 1) {
      hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
      CHECK(hbStubReturnKind() == HB_IT_NUMERIC);
      if (s_argCount < 4) s_args[s_argCount++] = hbStubReturnDouble();
    } else if (param == 0) {
      char stars[6] = "";
      if (strcmp(s_call, "STARS") == 0 && s_argCount == 1) {
        /* 640.75 / 250 is 2.56, giving two stars; 1480.00 gives 5, and 95.00 gives 0 and so an
           empty text. */
        int n = (int)floor(s_args[0] / 250);
        if (n > 5) n = 5;
        for (int i = 0; i < n; ++i)
          stars[i] = '*';
        /* A negative balance makes n negative: the loop writes nothing and the terminator goes to
           index 0. */
        stars[n > 0 ? n : 0] = 0;
      }
      hbStubCall(HB_FUN_VL_SETCARGO, "pc", s_vl, stars);
    }
  }
  /* Set last, because every nested hbStubCall above clears the shared return item and would wipe
     out an earlier result. */
  hb_retni(result);
}

/* ShowErrors( cStep ): 1 when the error list has entries. */
static int ShowErrors(const char* step)
{
  hbStubCall(HB_FUN_VL_GETERRORS, "p", s_vl);
  if (hbStubReturnLength() == 0) return 0;
  fprintf(stderr, "Errors while %s:\n%s\n", step, hbStubReturnText());
  return 1;
}

/* The value is text in the form of an expression: strings carry their own single quotes, as in
   "';'", while False is written bare. */
static void SetOption(const char* object, const char* property, const char* value)
{
  hbStubCall(HB_FUN_VL_SETPROPERTY, "pccc", s_vl, object, property, value);
  CHECK(hbStubReturnInt() == 1);
}

static void Export(const char* folder, const char* object, const char* file, const char* name)
{
  /* quoted has room for a full path of 4095 characters, two quotes and the terminator, 4098 bytes. */
  char path[4096], quoted[4100];
  snprintf(path, sizeof path, "%s/%s", folder, file);
  snprintf(quoted, sizeof quoted, "'%s'", path);
  SetOption(object, "FileName", quoted);
  SetOption(object, "ShowDialog", "False");
  SetOption(object, "ShowProgress", "False");
  hbStubCall(HB_FUN_VL_DOEXPORT, "pc", s_vl, name);
  CHECK(hbStubReturnInt() == 1);
}

/* Values through VL_SetCargo and back through VL_GetCargo and VL_GetCargoC. */
static void CargoRoundTrips(void)
{
  hbStubCall(HB_FUN_VL_SETCARGO, "pc", s_vl, "Añó");
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_STRING && strcmp(hbStubReturnText(), "Añó") == 0);

  hbStubCall(HB_FUN_VL_SETCARGO, "pn", s_vl, 42);
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnInt() == 42);
  hbStubCall(HB_FUN_VL_GETCARGOC, "p", s_vl);
  CHECK(strcmp(hbStubReturnText(), "42") == 0);

  hbStubCall(HB_FUN_VL_SETCARGO, "pf", s_vl, 2.5);
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnDouble() == 2.5);

  /* Beyond 32 bits a whole number stays a double. */
  hbStubCall(HB_FUN_VL_SETCARGO, "pf", s_vl, 1e10);
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  /* 1e10 is above the 32-bit int limit 2147483647, so the value is compared as a double; it is
     exactly representable, which makes == valid. */
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnDouble() == 1e10);

  /* The kind is not kept: true goes in as a logical and is expected back as the number -1, not 1. */
  hbStubCall(HB_FUN_VL_SETCARGO, "pl", s_vl, 1);
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnInt() == -1); /* SetCargoL keeps an integer */

  hbStubCall(HB_FUN_VL_SETCARGO, "pd", s_vl, "20240229");
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_DATE && strcmp(hbStubReturnDate(), "20240229") == 0);

  hbStubCall(HB_FUN_VL_SETCARGO, "pd", s_vl, "        ");
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnInt() == 0); /* an empty date is 0 */

  /* Nil comes back as 0, just like the empty date, so the two cannot be told apart afterwards. */
  hbStubCall(HB_FUN_VL_SETCARGO, "pu", s_vl);
  hbStubCall(HB_FUN_VL_GETCARGO, "p", s_vl);
  CHECK(hbStubReturnKind() == HB_IT_NUMERIC && hbStubReturnInt() == 0);
}

int main(int argc, char** argv)
{
  if (argc < 3) {
    fprintf(stderr, "usage: %s TEMPLATE OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  /* Registered before VL_INIT receives the name, so a lookup finds it from then on. */
  hbStubRegister("VlEvent", HB_FUN_VLEVENT);

  hbStubCall(HB_FUN_VL_INIT, "nnc", 1, 0, "VLEVENT");
  s_vl = hbStubReturnPointer();
  CHECK(s_vl != NULL);
  if (!s_vl) return 1;

  CargoRoundTrips();

  /* FeedDataSet( s_hVl, "CUSTOMERS" ) over dbStruct(). */
  hbStubCall(HB_FUN_VL_ADDDATASET, "pc", s_vl, "CUSTOMERS");
  const int ds = hbStubReturnInt();
  CHECK(ds == 0);
  /* The type numbers go with the functions that fill the fields below: 5 with VL_ADDDATAC, 2 with
     VL_ADDDATAD, 3 with VL_ADDDATAFECHA, 4 with VL_ADDDATAL and 1 with VL_ADDDATAI. Text fields
     alone have a size. */
  const struct {
    const char* name;
    int type, size;
  } fields[] = {{"NAME", 5, 40}, {"CITY", 5, 30},  {"BALANCE", 2, 0},
                {"SINCE", 3, 0}, {"ACTIVE", 4, 0}, {"ORDERS", 1, 0}};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    hbStubCall(HB_FUN_VL_ADDFIELD, "pncnn", s_vl, ds, fields[i].name, fields[i].type, fields[i].size);
    CHECK(hbStubReturnInt() == 1);
  }
  for (size_t i = 0; i < sizeof Rows / sizeof Rows[0]; ++i) {
    const Row* row = &Rows[i];
    hbStubCall(HB_FUN_VL_ADDRECORD, "pn", s_vl, ds);
    hbStubCall(HB_FUN_VL_ADDDATAC, "pncc", s_vl, ds, "NAME", row->name);
    CHECK(hbStubReturnInt() == 1);
    hbStubCall(HB_FUN_VL_ADDDATAC, "pncc", s_vl, ds, "CITY", row->city);
    /* The kind letter must match the C type, because hbStubCall reads the argument with va_arg:
       'f' for a double, 'n' or 'l' for an int. */
    hbStubCall(HB_FUN_VL_ADDDATAD, "pncf", s_vl, ds, "BALANCE", row->balance);
    CHECK(hbStubReturnInt() == 1);
    hbStubCall(HB_FUN_VL_ADDDATAFECHA, "pncd", s_vl, ds, "SINCE", row->since);
    CHECK(hbStubReturnInt() == 1);
    hbStubCall(HB_FUN_VL_ADDDATAL, "pncl", s_vl, ds, "ACTIVE", row->active);
    CHECK(hbStubReturnInt() == 1);
    hbStubCall(HB_FUN_VL_ADDDATAI, "pncn", s_vl, ds, "ORDERS", row->orders);
    CHECK(hbStubReturnInt() == 1);
  }
  hbStubCall(HB_FUN_VL_SETDBCOMPLETE, "pn", s_vl, ds);

  hbStubCall(HB_FUN_VL_ADDFUNCTION, "pccc", s_vl, "function Stars(Balance: Extended): String", "Customers",
             "A star for every 250 of balance");
  CHECK(hbStubReturnInt() == 1);

  int errors = 0;
  hbStubCall(HB_FUN_VL_LOADFROMFILE, "pc", s_vl, argv[1]);
  CHECK(hbStubReturnInt() == 1);
  errors += ShowErrors("loading the template");

  hbStubCall(HB_FUN_VL_SETTITLE, "pc", s_vl, "Customer balances");
  hbStubCall(HB_FUN_VL_PREPAREREPORT, "pn", s_vl, 0);
  CHECK(hbStubReturnInt() == 1);
  errors += ShowErrors("preparing the report");
  /* Without this, a run in which the report raised neither event could still pass. */
  CHECK(s_events[0] > 0 && s_events[1] > 0);

  SetOption("PDFExport", "Title", "'Customer balances by city'");
  Export(argv[2], "PDFExport", "customers.pdf", "PDFEXPORT");
  errors += ShowErrors("exporting PDF");
  Export(argv[2], "SimpleTextExport", "customers.txt", "SIMPLETEXTEXPORT");
  errors += ShowErrors("exporting text");
  SetOption("CSVExport", "Separator", "';'");
  Export(argv[2], "CSVExport", "customers.csv", "CSVEXPORT");
  errors += ShowErrors("exporting CSV");

  /* A misspelled export name is listed. */
  hbStubCall(HB_FUN_VL_DOEXPORT, "pc", s_vl, "TxtExport");
  /* Success is still expected for an unknown name; the failure shows in the error list, and errors
     is not increased for it. */
  CHECK(hbStubReturnInt() == 1);
  hbStubCall(HB_FUN_VL_GETERRORS, "p", s_vl);
  CHECK(strcmp(hbStubReturnText(), "Unknown export name: TXTEXPORT\r\n") == 0);

  hbStubCall(HB_FUN_VL_DESTROY, "p", s_vl);
  CHECK(hbStubReturnInt() == 1);
  /* Checked after VL_DESTROY: blocks the glue took with hb_xgrab must have gone back through
     hb_xfree by then. */
  CHECK(hbStubOpenBlocks() == 0);
  CHECK(errors == 0);
  return failures == 0 ? 0 : 1;
}
