/* Velmora: the flat C API that host programs call.
 *
 * Every exported function uses the VELMORA_API calling convention (empty on
 * x86-64) and undecorated names. Text crosses the API as zero-terminated
 * strings in the library's ANSI code page (UTF-8 unless set otherwise). */
#ifndef VELMORA_H
#define VELMORA_H

#define VELMORA_STDCALL
#if defined(VELMORA_BUILDING)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
