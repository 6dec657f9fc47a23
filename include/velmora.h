/* Velmora: the flat C API that host programs call.
 *
 * Every exported function uses the VELMORA_API calling convention (empty on
 * x86-64) and undecorated names. Text crosses the API as zero-terminated
 * strings in the library's ANSI code page (UTF-8 unless set otherwise).
 *
 * Results: a size, an index, a type code or a value where a function
 * produces one; otherwise 0 where the function finds something missing or a
 * request is refused (a negative size or count, a null pointer where data is
 * needed), and 1 in every other case. No failure inside the library ever
 * reaches the host as an exception. */
#ifndef VELMORA_H
#define VELMORA_H

#include <stdint.h>

#define VELMORA_STDCALL
#if defined(VELMORA_BUILDING)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One report instance, addressed by the pointer Init returned. */
typedef struct VlInstance VlInstance;

/* The host's callback: user data (the instance's handle), event code and a
 * parameter. Events 1 to 24 come from the report, its preview and designer;
 * 101 to 105 from host datasets (the parameter is the dataset index + 1). */
typedef int32_t(VELMORA_STDCALL* VlCallback)(int32_t userData, int32_t event, int32_t param);

/* A date and time as sixteen bytes: year, month (1-12), day of the week
 * (0 = Sunday), day, hour, minute, second, millisecond. A year, month or
 * day of 0 means an empty date. */
typedef struct VlSystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} VlSystemTime;

/* --- instances --- */
/* A new instance for handle 0..9999 (NULL for any other handle). gui is
 * non-zero for a GUI host, 0 for a console host. */
VELMORA_API VlInstance* VELMORA_STDCALL Init(VlCallback callback, int32_t handle, int32_t gui);
/* Frees the instance (NULL does nothing). Returns 1. */
VELMORA_API int32_t VELMORA_STDCALL Destroy(VlInstance* vl);

/* --- cargo: the one value that crosses between host and library --- */
/* 1 integer, 2 floating-point number, 3 date-time, 4 logical, 5 anything else. */
VELMORA_API int32_t VELMORA_STDCALL GetCargoBasicType(VlInstance* vl);
/* The cargo as text: returns its length in bytes without the terminator.
 * With a buffer, copies the text and a zero byte; the copy never writes more
 * than the length this call last reported for the same value plus one
 * (call first with NULL, allocate length + 1). */
VELMORA_API int32_t VELMORA_STDCALL GetCargoC(VlInstance* vl, char* buffer);
VELMORA_API int32_t VELMORA_STDCALL GetCargoNI(VlInstance* vl);
VELMORA_API double VELMORA_STDCALL GetCargoND(VlInstance* vl);
/* A true logical gives -1, false 0. */
VELMORA_API int32_t VELMORA_STDCALL GetCargoL(VlInstance* vl);
/* Writes the cargo as a date into the buffer (nothing when it is NULL). Returns 1. */
VELMORA_API int32_t VELMORA_STDCALL GetCargoD(VlInstance* vl, VlSystemTime* buffer);
VELMORA_API int32_t VELMORA_STDCALL SetCargoC(VlInstance* vl, const char* text);
VELMORA_API int32_t VELMORA_STDCALL SetCargoNI(VlInstance* vl, int32_t value);
VELMORA_API int32_t VELMORA_STDCALL SetCargoND(VlInstance* vl, double value);
/* A 64-bit integer as two 32-bit halves, low half first. */
VELMORA_API int32_t VELMORA_STDCALL SetCargoNL(VlInstance* vl, uint32_t low, int32_t high);
/* Stores the integer as it is (GetCargoBasicType then answers 1). */
VELMORA_API int32_t VELMORA_STDCALL SetCargoL(VlInstance* vl, int32_t value);
/* A date when year, month and day are all non-zero, else the integer 0. */
VELMORA_API int32_t VELMORA_STDCALL SetCargoD(VlInstance* vl, VlSystemTime value);
/* An array of exactly count bytes; a negative count (or NULL bytes with a
 * positive count) is refused with 0. */
VELMORA_API int32_t VELMORA_STDCALL SetCargoB(VlInstance* vl, const void* bytes, int32_t count);

/* --- errors --- */
/* The instance's error list, each line followed by CR LF: returns the byte
 * count plus 1. With a buffer, copies the bytes without a terminator, never
 * more than the count this function last reported to the host (call first
 * with NULL, allocate the result - 1 bytes). */
VELMORA_API int32_t VELMORA_STDCALL GetErrors(VlInstance* vl, char* buffer);

/* --- host-fed datasets --- */
/* The index of the dataset named name (upper-cased); a new one when absent. */
VELMORA_API int32_t VELMORA_STDCALL AddVlDataSet(VlInstance* vl, const char* name);
/* Renames the dataset exactly as given (the name the report sees). 0: no such dataset. */
VELMORA_API int32_t VELMORA_STDCALL SetDBName(VlInstance* vl, int32_t index, const char* name);
/* Type codes: 1 64-bit integer, 2 float, 3 date-time, 4 logical, 5 text of
 * size characters (a blob above 32,768), 6 blob; other codes add nothing.
 * 0 once the first record was added, for an index beyond the list, or for
 * a negative size. */
VELMORA_API int32_t VELMORA_STDCALL AddVlField(VlInstance* vl, int32_t index, const char* field, int32_t type,
                                               int32_t size);
/* Appends an empty record that the AddData functions fill. */
VELMORA_API int32_t VELMORA_STDCALL AddVlRecord(VlInstance* vl, int32_t index);
/* Field values of the record being added: 0 for an unknown dataset, else 1
 * (an unknown field or a value the field refuses stores nothing). */
VELMORA_API int32_t VELMORA_STDCALL AddDataC(VlInstance* vl, int32_t index, const char* field,
                                             const char* value);
VELMORA_API int32_t VELMORA_STDCALL AddDataI(VlInstance* vl, int32_t index, const char* field, int32_t value);
VELMORA_API int32_t VELMORA_STDCALL AddDataX(VlInstance* vl, int32_t index, const char* field, uint32_t low,
                                             int32_t high);
VELMORA_API int32_t VELMORA_STDCALL AddDataD(VlInstance* vl, int32_t index, const char* field, double value);
VELMORA_API int32_t VELMORA_STDCALL AddDataL(VlInstance* vl, int32_t index, const char* field, int32_t value);
/* An empty date (year, month or day 0) leaves the field null. Always 1. */
VELMORA_API int32_t VELMORA_STDCALL AddDataFecha(VlInstance* vl, int32_t index, const char* field,
                                                 VlSystemTime value);
/* Exactly count bytes; a negative count (or NULL bytes with a positive count) is refused with 0. */
VELMORA_API int32_t VELMORA_STDCALL AddDataB(VlInstance* vl, int32_t index, const char* field,
                                             const void* bytes, int32_t count);
/* The host has added every record: the report may reach the dataset's end. */
VELMORA_API int32_t VELMORA_STDCALL SetDBComplete(VlInstance* vl, int32_t index);
/* Deletes the records of one dataset, or with index -1 every host dataset
 * (numbering starts again at 0). The third argument is not used. */
VELMORA_API int32_t VELMORA_STDCALL ClearDB(VlInstance* vl, int32_t index, int32_t unused);
/* The field's basic type: 1 integer, 2 number, 3 date, 4 logical, 5 other, 6 blob; 0 for an unknown field. */
VELMORA_API int32_t VELMORA_STDCALL GetDBBasicType(VlInstance* vl, int32_t index, const char* field);
/* Links the detail to the master (field lists separated by ";"). 0 when either is unknown. */
VELMORA_API int32_t VELMORA_STDCALL SetMasterDetail(VlInstance* vl, const char* master, const char* detail,
                                                    const char* masterFields, const char* detailIndexFields);
VELMORA_API int32_t VELMORA_STDCALL ClearMasterDetail(VlInstance* vl, const char* master, const char* detail);

#ifdef __cplusplus
}
#endif

#endif
