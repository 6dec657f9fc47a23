/* A stand-in for the few parts of the Harbour virtual machine that the glue
 * of examples/harbour/customers.prg uses: parameters and the return value
 * of the running function, and calls of Harbour functions by name. A test
 * program plays the Harbour program: it registers its "Harbour" functions
 * in C and calls the glue's functions with Harbour values. */
#ifndef VELMORA_TESTS_HARBOUR_STUB_H
#define VELMORA_TESTS_HARBOUR_STUB_H

#include "HarbourApi.h"

typedef void (*HbStubFunction)(void);

/* Makes a function callable by name (hb_dynsymFindName upper-cases). */
void hbStubRegister(const char* name, HbStubFunction function);

/* Calls a function with arguments described by kinds, one letter each:
 * 'p' pointer, 'n' integer, 'f' double, 'c' text, 'd' date "YYYYMMDD"
 * (blanks: an empty date), 'l' logical (int), 'u' nil. */
void hbStubCall(HbStubFunction function, const char* kinds, ...);

/* The return value of the last call. */
int hbStubReturnKind(void); /* an HB_IT_* mask, 0 for nil */
void* hbStubReturnPointer(void);
int hbStubReturnInt(void);
double hbStubReturnDouble(void);
const char* hbStubReturnText(void); /* "" unless text */
const char* hbStubReturnDate(void); /* "YYYYMMDD", "" unless a date */
HB_SIZE hbStubReturnLength(void);

/* Blocks hb_xgrab handed out and not yet freed. */
long hbStubOpenBlocks(void);

#endif
