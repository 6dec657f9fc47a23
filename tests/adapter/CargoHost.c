/* A host program in plain C: it knows only velmora.h and libvelmora.so.
 * It checks the instance table's limits, the cargo functions kind by kind,
 * the text copy that never writes past the size it was told, and two
 * instances side by side. */
#include <stdio.h>
#include <string.h>

#include "HostCheck.h"
#include "velmora.h"

static VlSystemTime Date(int y, int m, int d, int hh, int mm, int ss, int ms)
{
  VlSystemTime st;
  memset(&st, 0, sizeof st);
  st.wYear = (uint16_t)y;
  st.wMonth = (uint16_t)m;
  st.wDay = (uint16_t)d;
  st.wHour = (uint16_t)hh;
  st.wMinute = (uint16_t)mm;
  st.wSecond = (uint16_t)ss;
  st.wMilliseconds = (uint16_t)ms;
  return st;
}

/* The text of the cargo the way a host reads it: size first, then the copy. */
static void CargoText(VlInstance* vl, char* out, size_t room)
{
  int32_t n = GetCargoC(vl, NULL);
  CHECK(n >= 0 && (size_t)n < room);
  if (n < 0 || (size_t)n >= room) {
    out[0] = 0;
    return;
  }
  CHECK(GetCargoC(vl, out) == n);
}

enum { SetText, SetInt, SetDouble, SetInt64, SetLogical, SetDate, SetBytes };

struct CargoCase {
  const char* name;
  int kind;
  const char* text;
  double number;
  uint32_t low;
  int32_t high;
  VlSystemTime date;
  int expectType;
  const char* expectText; /* NULL: not compared */
  int32_t expectInt;
};

static void CargoTable(VlInstance* vl)
{
  static const unsigned char bytes[] = {1, 2, 0, 3};
  const struct CargoCase cases[] = {
      {"text", SetText, "abc", 0, 0, 0, {0}, 5, "abc", 0},
      {"utf8 text",
       SetText,
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       0,
       0,
       0,
       {0},
       5,
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       0},
      {"integer", SetInt, NULL, 42, 0, 0, {0}, 1, "42", 42},
      {"negative integer", SetInt, NULL, -7, 0, 0, {0}, 1, "-7", -7},
      {"double", SetDouble, NULL, 2.5, 0, 0, {0}, 2, NULL, 2},
      {"64-bit halves", SetInt64, NULL, 0, 0u, 1, {0}, 5, "4294967296", 0},
      {"64-bit negative", SetInt64, NULL, 0, 0xFFFFFFFEu, -1, {0}, 5, "-2", -2},
      {"logical 1", SetLogical, NULL, 1, 0, 0, {0}, 1, "1", 1},
      {"date", SetDate, NULL, 0, 0, 0, {2024, 2, 4, 29, 13, 45, 30, 250}, 3, NULL, 0},
      {"date month 0", SetDate, NULL, 0, 0, 0, {2024, 0, 0, 29, 0, 0, 0, 0}, 1, "0", 0},
      {"date year 0", SetDate, NULL, 0, 0, 0, {0, 2, 0, 29, 0, 0, 0, 0}, 1, "0", 0},
      {"date not in the calendar", SetDate, NULL, 0, 0, 0, {2023, 2, 0, 30, 0, 0, 0, 0}, 1, "0", 0},
      {"bytes", SetBytes, NULL, 4, 0, 0, {0}, 5, "", 0},
  };
  char buf[64];
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const struct CargoCase* c = &cases[i];
    int32_t r = 0;
    switch (c->kind) {
      case SetText:
        r = SetCargoC(vl, c->text);
        break;
      case SetInt:
        r = SetCargoNI(vl, (int32_t)c->number);
        break;
      case SetDouble:
        r = SetCargoND(vl, c->number);
        break;
      case SetInt64:
        r = SetCargoNL(vl, c->low, c->high);
        break;
      case SetLogical:
        r = SetCargoL(vl, (int32_t)c->number);
        break;
      case SetDate:
        r = SetCargoD(vl, c->date);
        break;
      case SetBytes:
        r = SetCargoB(vl, bytes, (int32_t)c->number);
        break;
    }
    if (r != 1 || GetCargoBasicType(vl) != c->expectType) {
      fprintf(stderr, "case %s: set %d, type %d\n", c->name, r, GetCargoBasicType(vl));
      ++failures;
    }
    if (c->expectText) {
      CargoText(vl, buf, sizeof buf);
      if (strcmp(buf, c->expectText) != 0) {
        fprintf(stderr, "case %s: text \"%s\"\n", c->name, buf);
        ++failures;
      }
    }
    if (c->kind != SetDate && c->kind != SetBytes && c->kind != SetText && GetCargoNI(vl) != c->expectInt) {
      fprintf(stderr, "case %s: integer %d\n", c->name, GetCargoNI(vl));
      ++failures;
    }
  }
}

static void CargoDetails(VlInstance* vl)
{
  char buf[16];
  VlSystemTime st;

  /* Dates go through the cargo and come back with their weekday. */
  CHECK(SetCargoD(vl, Date(2024, 2, 29, 13, 45, 30, 250)) == 1);
  memset(&st, 0xAB, sizeof st);
  CHECK(GetCargoD(vl, &st) == 1);
  CHECK(st.wYear == 2024 && st.wMonth == 2 && st.wDay == 29 && st.wDayOfWeek == 4);
  CHECK(st.wHour == 13 && st.wMinute == 45 && st.wSecond == 30 && st.wMilliseconds == 250);
  CHECK(GetCargoD(vl, NULL) == 1);
  CHECK(GetCargoND(vl) > 45351.5 && GetCargoND(vl) < 45351.6);

  /* The size query writes nothing; the copy writes the text and one zero. */
  CHECK(SetCargoC(vl, "abc") == 1);
  memset(buf, 'x', sizeof buf);
  CHECK(GetCargoC(vl, NULL) == 3);
  CHECK(GetCargoC(vl, buf) == 3);
  CHECK(memcmp(buf, "abc\0xxxx", 8) == 0);

  /* A copy for a value whose size this host was not told writes only the
   * terminator: the host's buffer was sized for an earlier, shorter value. */
  CHECK(SetCargoC(vl, "a much longer text") == 1);
  memset(buf, 'x', sizeof buf);
  CHECK(GetCargoC(vl, buf) == 18);
  CHECK(buf[0] == 0 && buf[1] == 'x');
  CHECK(GetCargoC(vl, NULL) == 18);

  /* Getters convert without raising; what cannot convert reads as 0. */
  CHECK(SetCargoC(vl, "not a number") == 1);
  CHECK(GetCargoNI(vl) == 0);
  CHECK(GetCargoND(vl) == 0.0);
  CHECK(GetCargoL(vl) == 0);
  memset(&st, 0xAB, sizeof st);
  CHECK(GetCargoD(vl, &st) == 1);
  CHECK(st.wYear == 0 && st.wMonth == 0 && st.wDay == 0);
  CHECK(GetCargoBasicType(vl) == 5);

  /* Byte arrays: an empty one is kept, a negative count is refused. */
  CHECK(SetCargoNI(vl, 9) == 1);
  CHECK(SetCargoB(vl, NULL, -1) == 0);
  CHECK(SetCargoB(vl, "ab", -5) == 0);
  CHECK(SetCargoB(vl, NULL, 3) == 0);
  CHECK(GetCargoNI(vl) == 9);
  CHECK(SetCargoB(vl, NULL, 0) == 1);
  CHECK(GetCargoBasicType(vl) == 5);
  CHECK(GetCargoC(vl, NULL) == 0);
  CHECK(GetCargoNI(vl) == 0);

  /* A null text is the empty text. */
  CHECK(SetCargoC(vl, NULL) == 1);
  CHECK(GetCargoC(vl, NULL) == 0);
}

/* A customers dataset fed through the shared library's ABI. */
static void Customers(VlInstance* vl)
{
  int32_t ds = AddVlDataSet(vl, "customers");
  CHECK(ds == 0 && AddVlDataSet(vl, "CUSTOMERS") == 0);
  CHECK(AddVlField(vl, ds, "NAME", 5, 30) == 1);
  CHECK(AddVlField(vl, ds, "TOTAL", 2, 0) == 1);
  CHECK(AddVlField(vl, ds, "SINCE", 3, 0) == 1);
  CHECK(AddVlField(vl, ds, "BIG", 1, 0) == 1);
  CHECK(AddVlField(vl, ds, "NOTE", 5, -4) == 0);
  CHECK(AddVlRecord(vl, ds) == 1);
  CHECK(AddDataC(vl, ds, "NAME", "Ann") == 1);
  CHECK(AddDataD(vl, ds, "TOTAL", 12.5) == 1);
  CHECK(AddDataFecha(vl, ds, "SINCE", Date(2020, 1, 31, 0, 0, 0, 0)) == 1);
  CHECK(AddDataX(vl, ds, "BIG", 0u, 1) == 1);
  CHECK(AddDataB(vl, ds, "NAME", "x", -1) == 0);
  CHECK(SetDBComplete(vl, ds) == 1);
  CHECK(AddVlField(vl, ds, "LATE", 1, 0) == 0);
  CHECK(GetDBBasicType(vl, ds, "NAME") == 5 && GetDBBasicType(vl, ds, "TOTAL") == 2);
  CHECK(GetDBBasicType(vl, ds, "SINCE") == 3 && GetDBBasicType(vl, ds, "BIG") == 1);
  CHECK(GetDBBasicType(vl, ds, "NOTE") == 0 && GetDBBasicType(vl, 3, "NAME") == 0);
  CHECK(ClearDB(vl, -1, 0) == 1);
  CHECK(AddVlDataSet(vl, "orders") == 0);
}

/* The error list: size first, then a copy that never passes that size. */
static void Errors(VlInstance* vl)
{
  char buf[512];
  int32_t ds, n;
  CHECK(GetErrors(vl, NULL) == 1);
  ds = AddVlDataSet(vl, "numbers");
  CHECK(AddVlField(vl, ds, "N", 2, 0) == 1);
  CHECK(AddVlField(vl, ds, "M", 2, 0) == 1);
  CHECK(AddVlRecord(vl, ds) == 1);
  /* Text for a number field: not stored, the reason is listed. */
  CHECK(AddDataC(vl, ds, "N", "twelve") == 1);
  memset(buf, 'x', sizeof buf);
  /* Not told any size yet for this list: nothing is written. */
  n = GetErrors(vl, buf);
  CHECK(n > 3 && buf[0] == 'x');
  CHECK(GetErrors(vl, NULL) == n);
  CHECK(n < (int32_t)sizeof buf);
  if (n >= (int32_t)sizeof buf) return;
  CHECK(GetErrors(vl, buf) == n);
  CHECK(buf[n - 3] == '\r' && buf[n - 2] == '\n' && buf[n - 1] == 'x');
  /* More errors since the size was told: still no more than that size. */
  CHECK(AddDataC(vl, ds, "M", "thirteen") == 1);
  memset(buf, 'x', sizeof buf);
  CHECK(GetErrors(vl, buf) > n);
  CHECK(buf[n - 1] == 'x' && buf[n - 2] == '\n');
}

static int calls = 0;
static int lastUser = -1;

static int32_t Callback(int32_t user, int32_t event, int32_t param)
{
  (void)event;
  (void)param;
  ++calls;
  lastUser = user;
  return 0;
}

int main(void)
{
  VlInstance* first;
  VlInstance* second;

  /* The table has exactly the slots 0 to 9999. */
  CHECK(Init(NULL, 10000, 0) == NULL);
  CHECK(Init(NULL, -1, 0) == NULL);
  CHECK(Destroy(NULL) == 1);

  /* Calls with no instance fail quietly. */
  CHECK(GetCargoNI(NULL) == 0);
  CHECK(GetCargoC(NULL, NULL) == 0);
  CHECK(SetCargoC(NULL, "x") == 0);

  first = Init(Callback, 9999, 0);
  second = Init(NULL, 0, 0);
  CHECK(first != NULL && second != NULL && first != second);
  if (!first || !second) return 1;

  CargoTable(first);
  CargoDetails(first);
  Customers(second);
  Errors(second);

  /* Two instances keep their own cargo; destroying one leaves the other. */
  CHECK(SetCargoC(first, "first") == 1);
  CHECK(SetCargoNI(second, 2) == 1);
  CHECK(GetCargoBasicType(first) == 5 && GetCargoNI(second) == 2);
  CHECK(Destroy(first) == 1);
  CHECK(GetCargoNI(second) == 2);
  CHECK(Destroy(second) == 1);
  CHECK(calls == 0 && lastUser == -1);

  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
