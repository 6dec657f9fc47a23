/* The stand-in Harbour runtime of HarbourStub.h. Like the real machine it
 * has one return item shared by every call: a C callback that runs a
 * Harbour function inside another function must bracket the call with
 * hb_vmRequestReenter and hb_vmRequestRestore, or the outer function's
 * return value is lost (the stub loses it too). */
#include "HarbourStub.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Models calls as a stack of frames. Run moves a frame of arguments onto s_frames, empties
   s_return, runs the C function and pops the frame. Two paths lead there: hbStubCall builds a
   frame from its variable arguments, and hb_vmPushSymbol, the parameter pushes and hb_vmDo build
   one in s_pending. While a function runs, the hb_par functions read the top frame and the hb_ret
   functions write s_return, which the hbStubReturn functions read afterwards. Wrong use that the
   stub detects ends the process through Fail. */
struct HB_ITEM_ {
  long kind; /* an HB_IT_* mask, 0 for nil */
  char* text;
  HB_SIZE length;
  double number;
  char date[9];
  int logical;
  void* pointer;
};

struct HB_SYMB_ {
  char name[64];
  HbStubFunction function;
};

struct HB_DYNS_ {
  HB_SYMB symbol;
};

enum { MaxParams = 8, MaxDepth = 16, MaxSymbols = 16 };

typedef struct {
  HB_ITEM params[MaxParams + 1]; /* 1-based */
  int count;
} Frame;

static Frame s_frames[MaxDepth];
static int s_depth = 0;
static HB_ITEM s_return;
static HB_ITEM s_saved[MaxDepth];
static int s_savedCount = 0;
static HB_DYNS s_symbols[MaxSymbols];
static int s_symbolCount = 0;
/* Not NULL between hb_vmPushSymbol and hb_vmDo; the pushes use it to detect a wrong order. */
static PHB_SYMB s_pushed = NULL;
static Frame s_pending;
/* Counts hb_xgrab blocks alone; the texts that items own come from malloc and are left out. */
static long s_blocks = 0;

static void Fail(const char* what)
{
  fprintf(stderr, "harbour stub: %s\n", what);
  exit(3);
}

/* The item must be zeroed or already in use, because its text pointer is freed. Zeroing then makes
   it nil. */
static void ClearItem(PHB_ITEM item)
{
  free(item->text);
  memset(item, 0, sizeof *item);
}

static void SetText(PHB_ITEM item, const char* text, HB_SIZE length)
{
  /* This frees the old text before the copy, so text must not point into the same item. */
  ClearItem(item);
  item->kind = HB_IT_STRING;
  item->text = malloc((size_t)length + 1);
  if (!item->text) Fail("out of memory");
  memcpy(item->text, text, (size_t)length);
  item->text[length] = 0;
  item->length = length;
}

static void CopyItem(PHB_ITEM target, const HB_ITEM* source)
{
  if (source->kind == HB_IT_STRING) {
    SetText(target, source->text, source->length);
    return;
  }
  /* Text was copied by SetText above, giving each item its own block; other kinds own none, so a
     plain structure copy will do. */
  ClearItem(target);
  *target = *source;
  target->text = NULL;
}

static PHB_ITEM Param(int iParam)
{
  /* Comes before the depth check, so the return item can be reached with no function running. */
  if (iParam == -1) return &s_return;
  if (s_depth == 0) Fail("a parameter was read outside a function");
  Frame* frame = &s_frames[s_depth - 1];
  if (iParam < 1 || iParam > frame->count) return NULL;
  return &frame->params[iParam];
}

static PHB_ITEM Kind(int iParam, long mask)
{
  PHB_ITEM item = Param(iParam);
  /* Nil has kind 0 and matches no mask, so it reads like a missing parameter. */
  return item && (item->kind & mask) ? item : NULL;
}

static void Run(HbStubFunction function, Frame* frame)
{
  if (s_depth == MaxDepth) Fail("calls nested too deep");
  s_frames[s_depth++] = *frame;
  /* The texts now belong to the stack's copy; zeroing the source prevents a second free and leaves
     s_pending empty for calls made by the function. */
  memset(frame, 0, sizeof *frame);
  /* A function that sets no result therefore returns nil, and an outer function's earlier result
     is gone. */
  ClearItem(&s_return);
  function();
  Frame* done = &s_frames[--s_depth];
  for (int i = 1; i <= done->count; ++i)
    ClearItem(&done->params[i]);
  done->count = 0;
}

static PHB_ITEM NextParam(Frame* frame)
{
  if (frame->count == MaxParams) Fail("too many parameters");
  return &frame->params[++frame->count];
}

/* ---- the extend API ---- */

PHB_ITEM hb_param(int iParam, long lMask)
{
  return Kind(iParam, lMask);
}

const char* hb_parc(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_STRING);
  return item ? item->text : NULL;
}

int hb_parni(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_NUMERIC);
  return item ? (int)item->number : 0;
}

double hb_parnd(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_NUMERIC);
  return item ? item->number : 0.0;
}

int hb_parl(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_LOGICAL);
  return item ? item->logical : 0;
}

const char* hb_pards(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_DATE);
  return item ? item->date : "        ";
}

void* hb_parptr(int iParam)
{
  PHB_ITEM item = Kind(iParam, HB_IT_POINTER);
  return item ? item->pointer : NULL;
}

void hb_ret(void)
{
  ClearItem(&s_return);
}
void hb_retc(const char* szText)
{
  SetText(&s_return, szText ? szText : "", szText ? (HB_SIZE)strlen(szText) : 0);
}
void hb_retclen(const char* szText, HB_SIZE nLen)
{
  SetText(&s_return, szText, nLen);
}

void hb_retni(int iNumber)
{
  ClearItem(&s_return);
  s_return.kind = HB_IT_NUMERIC;
  s_return.number = iNumber;
}

void hb_retnd(double dNumber)
{
  ClearItem(&s_return);
  s_return.kind = HB_IT_NUMERIC;
  s_return.number = dNumber;
}

void hb_retl(int iTrueFalse)
{
  ClearItem(&s_return);
  s_return.kind = HB_IT_LOGICAL;
  s_return.logical = iTrueFalse != 0;
}

void hb_retds(const char* szDate)
{
  ClearItem(&s_return);
  s_return.kind = HB_IT_DATE;
  /* Pads or cuts to exactly eight characters: NULL or "" becomes eight blanks, the empty date. */
  snprintf(s_return.date, sizeof s_return.date, "%-8.8s", szDate ? szDate : "");
}

void hb_retptr(void* ptr)
{
  ClearItem(&s_return);
  s_return.kind = HB_IT_POINTER;
  s_return.pointer = ptr;
}

void* hb_xgrab(HB_SIZE nSize)
{
  /* malloc(0) may return NULL, which would look like exhausted memory. */
  void* block = malloc(nSize > 0 ? (size_t)nSize : 1);
  if (!block) Fail("out of memory");
  ++s_blocks;
  return block;
}

void hb_xfree(void* pMem)
{
  /* free would accept NULL, but the count of open blocks would go wrong. */
  if (!pMem) Fail("hb_xfree of NULL");
  --s_blocks;
  free(pMem);
}

PHB_DYNS hb_dynsymFindName(const char* szName)
{
  char upper[64];
  size_t i = 0;
  /* Registered names are upper-cased the same way, so "VlEvent" is found as "VLEVENT". Both sides
     keep at most 63 characters, and NULL becomes an empty name. */
  for (; szName && szName[i] && i < sizeof upper - 1; ++i)
    upper[i] = (char)toupper((unsigned char)szName[i]);
  upper[i] = 0;
  for (int k = 0; k < s_symbolCount; ++k)
    if (strcmp(s_symbols[k].symbol.name, upper) == 0) return &s_symbols[k];
  return NULL;
}

PHB_SYMB hb_dynsymSymbol(PHB_DYNS pDynSym)
{
  return &pDynSym->symbol;
}

HB_BOOL hb_vmRequestReenter(void)
{
  /* With 0 nothing was saved, so the caller must not call hb_vmRequestRestore for it. */
  if (s_savedCount == MaxDepth) return 0;
  /* No text is lost here: hb_vmRequestRestore has cleared this slot, or it was not used yet and is
     still zero. */
  memset(&s_saved[s_savedCount], 0, sizeof s_saved[0]);
  CopyItem(&s_saved[s_savedCount++], &s_return);
  return 1;
}

void hb_vmRequestRestore(void)
{
  if (s_savedCount == 0) Fail("hb_vmRequestRestore without hb_vmRequestReenter");
  PHB_ITEM saved = &s_saved[--s_savedCount];
  CopyItem(&s_return, saved);
  ClearItem(saved);
}

void hb_vmPushSymbol(PHB_SYMB pSym)
{
  if (s_pushed) Fail("a symbol was pushed twice");
  s_pushed = pSym;
  memset(&s_pending, 0, sizeof s_pending);
}

void hb_vmPushNil(void)
{
  /* The slot of self, nil for a function call: not a parameter. */
  if (!s_pushed) Fail("nil pushed without a symbol");
}

void hb_vmPushInteger(int iNumber)
{
  if (!s_pushed) Fail("a parameter pushed without a symbol");
  PHB_ITEM item = NextParam(&s_pending);
  item->kind = HB_IT_NUMERIC;
  item->number = iNumber;
}

void hb_vmDo(HB_USHORT uiParams)
{
  if (!s_pushed || uiParams != s_pending.count) Fail("hb_vmDo does not match what was pushed");
  PHB_SYMB symbol = s_pushed;
  /* Reset before Run, so the called function can push and run a call of its own. */
  s_pushed = NULL;
  Run(symbol->function, &s_pending);
}

/* ---- the test's side ---- */

void hbStubRegister(const char* name, HbStubFunction function)
{
  if (s_symbolCount == MaxSymbols) Fail("too many symbols");
  HB_SYMB* symbol = &s_symbols[s_symbolCount++].symbol;
  size_t i = 0;
  for (; name[i] && i < sizeof symbol->name - 1; ++i)
    symbol->name[i] = (char)toupper((unsigned char)name[i]);
  symbol->name[i] = 0;
  symbol->function = function;
}

void hbStubCall(HbStubFunction function, const char* kinds, ...)
{
  Frame frame;
  memset(&frame, 0, sizeof frame);
  va_list args;
  va_start(args, kinds);
  for (const char* k = kinds; *k; ++k) {
    PHB_ITEM item = NextParam(&frame);
    switch (*k) {
      case 'p':
        item->kind = HB_IT_POINTER;
        item->pointer = va_arg(args, void*);
        break;
      case 'n':
        item->kind = HB_IT_NUMERIC;
        item->number = va_arg(args, int);
        break;
      case 'f':
        item->kind = HB_IT_NUMERIC;
        item->number = va_arg(args, double);
        break;
      case 'c': {
        const char* text = va_arg(args, const char*);
        SetText(item, text, (HB_SIZE)strlen(text));
        break;
      }
      case 'd':
        item->kind = HB_IT_DATE;
        snprintf(item->date, sizeof item->date, "%-8.8s", va_arg(args, const char*));
        break;
      case 'l':
        item->kind = HB_IT_LOGICAL;
        item->logical = va_arg(args, int) != 0;
        break;
      /* The item stays zeroed but still counts, so later parameters keep their numbers. */
      case 'u':
        break;
      default:
        Fail("unknown argument kind");
    }
  }
  va_end(args);
  /* Run takes over the texts, so there is nothing to free here. */
  Run(function, &frame);
}

int hbStubReturnKind(void)
{
  return (int)s_return.kind;
}
void* hbStubReturnPointer(void)
{
  return s_return.kind == HB_IT_POINTER ? s_return.pointer : NULL;
}
int hbStubReturnInt(void)
{
  return s_return.kind == HB_IT_NUMERIC ? (int)s_return.number : 0;
}
double hbStubReturnDouble(void)
{
  return s_return.kind == HB_IT_NUMERIC ? s_return.number : 0.0;
}
/* The pointer belongs to s_return and is valid until the next call or hb_ret function changes it;
   copy the text to keep it. */
const char* hbStubReturnText(void)
{
  return s_return.kind == HB_IT_STRING ? s_return.text : "";
}
const char* hbStubReturnDate(void)
{
  return s_return.kind == HB_IT_DATE ? s_return.date : "";
}
HB_SIZE hbStubReturnLength(void)
{
  return s_return.kind == HB_IT_STRING ? s_return.length : 0;
}
long hbStubOpenBlocks(void)
{
  return s_blocks;
}
