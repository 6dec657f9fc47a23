/* The part of Harbour's extend API (hbapi.h, hbvm.h) that the glue of
 * examples/harbour/customers.prg uses, declared as Harbour documents it, so
 * that the glue compiles and links here without Harbour. The build makes
 * hbapi.h and hbvm.h that include this file. Only names, argument and
 * result types matter: the item masks and the structures are our own and
 * mean something only to HarbourStub.c, the stand-in runtime of the test. */
#ifndef VELMORA_TESTS_HARBOUR_API_H
#define VELMORA_TESTS_HARBOUR_API_H

#include <stddef.h>

typedef int HB_BOOL;
typedef unsigned short HB_USHORT;
typedef long HB_SIZE;
typedef struct HB_ITEM_ HB_ITEM, *PHB_ITEM;
typedef struct HB_SYMB_ HB_SYMB, *PHB_SYMB;
typedef struct HB_DYNS_ HB_DYNS, *PHB_DYNS;

/* A function callable from Harbour code. */
#define HB_FUNC(name) void HB_FUN_##name(void)

/* Item kinds that hb_param accepts as its mask. */
#define HB_IT_STRING 0x01L
#define HB_IT_NUMERIC 0x02L
#define HB_IT_DATE 0x04L
#define HB_IT_LOGICAL 0x08L
#define HB_IT_POINTER 0x10L

PHB_ITEM hb_param(int iParam, long lMask);
#define HB_ISCHAR(n) (hb_param((n), HB_IT_STRING) != NULL)
#define HB_ISNUM(n) (hb_param((n), HB_IT_NUMERIC) != NULL)
#define HB_ISDATE(n) (hb_param((n), HB_IT_DATE) != NULL)
#define HB_ISLOG(n) (hb_param((n), HB_IT_LOGICAL) != NULL)

/* Parameters of the running function (1-based; -1 is the return value). */
const char* hb_parc(int iParam);
int hb_parni(int iParam);
double hb_parnd(int iParam);
int hb_parl(int iParam);
const char* hb_pards(int iParam); /* "YYYYMMDD", blanks for an empty date */
void* hb_parptr(int iParam);

/* The function's result. */
void hb_ret(void);
void hb_retc(const char* szText);
void hb_retclen(const char* szText, HB_SIZE nLen);
void hb_retni(int iNumber);
void hb_retnd(double dNumber);
void hb_retl(int iTrueFalse);
void hb_retds(const char* szDate); /* "YYYYMMDD" */
void hb_retptr(void* ptr);

void* hb_xgrab(HB_SIZE nSize);
void hb_xfree(void* pMem);

/* Calling a Harbour function by name. */
PHB_DYNS hb_dynsymFindName(const char* szName);
PHB_SYMB hb_dynsymSymbol(PHB_DYNS pDynSym);
HB_BOOL hb_vmRequestReenter(void);
void hb_vmRequestRestore(void);
void hb_vmPushSymbol(PHB_SYMB pSym);
void hb_vmPushNil(void);
void hb_vmPushInteger(int iNumber);
void hb_vmDo(HB_USHORT uiParams);

#endif
