/* Velmora: the flat C API that host programs call.
 *
 * Every exported function uses the VELMORA_API calling convention (empty on
 * x86-64) and undecorated names.
 *
 * Threads: the library is single-threaded. Every call must come from the
 * thread that made the first Init (the host's user-interface thread); a
 * call from any other thread is refused with the function's failure value
 * (and a line on stderr) and changes nothing. Callbacks come on that thread.
 *
 * Text crosses the API as zero-terminated strings in the library's ANSI
 * code page: UTF-8 unless the environment variable VELMORA_CODEPAGE names
 * another one when Init runs (any iconv name: CP850, CP437, CP1252 ...);
 * VELMORA_OEMCODEPAGE sets the OEM code page (850, or CP850; default 437).
 * Bytes that are not valid text in the code page are read as windows-1252,
 * and the call lists the argument in GetErrors (one entry per call).
 *
 * Instances: a pointer that Init did not return, or one already destroyed,
 * is never used: the call returns its failure value.
 *
 * Inside a callback the host may call StopReport, the cargo functions and
 * most others; a call that would free or restart the running report
 * (Destroy, Clear, the loads, PrepareReport, ShowReport, ShowPreparedReport,
 * ShowPreview, LoadFPFile, ClearDB, SetMasterDetail, DesignReport) is
 * refused with its failure value and an entry in GetErrors, as are DoExport,
 * Print and SaveToFPFile while the report prepares, exports or prints. The
 * designer's save and open events (23, 24) may load and save templates.
 *
 * A console host (Init with gui 0) never waits on a window: export and
 * print dialogs are skipped (the options as set are used), a dialog page of
 * a template is not shown (the report goes on with its controls' current
 * values), the report's own preview window and the designer are refused
 * with an entry, and any other modal window (a form a template's script
 * shows) ends at once as if cancelled.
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
/* Frees the instance (NULL does nothing). Returns 1; 0 when nothing was
 * freed: a pointer that is no live instance, or a call from inside a
 * callback of the instance. */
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
 * with NULL, allocate the result - 1 bytes).
 * Every failing call leaves its own entries, with the reason; a call that
 * succeeds drops the entries it supersedes: a load those of earlier loads,
 * runs and exports; PrepareReport those of earlier runs and exports (a
 * failed load's stay, and PrepareReport after a failed load prepares
 * nothing); an export those of the same export. Entries of feeding host
 * datasets stay until ClearDB(-1). */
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
/* Links the detail to the master (field lists separated by ";"). 0 when either is unknown or
 * when the link would close a cycle of masters and details. */
VELMORA_API int32_t VELMORA_STDCALL SetMasterDetail(VlInstance* vl, const char* master, const char* detail,
                                                    const char* masterFields, const char* detailIndexFields);
VELMORA_API int32_t VELMORA_STDCALL ClearMasterDetail(VlInstance* vl, const char* master, const char* detail);

/* --- templates --- */
/* Paths may use "/" or "\". Loads start from an empty dataset list with the
 * host datasets attached. 1 when the file exists, else 0 (errors inside the
 * template are listed by GetErrors). */
VELMORA_API int32_t VELMORA_STDCALL LoadFromFile(VlInstance* vl, const char* fileName);
VELMORA_API int32_t VELMORA_STDCALL LoadFromString(VlInstance* vl, const char* text);
/* A template from the host's resources: the file named by the number (when
 * not 0) or by the name in the folder rcdata/ beside the host program, or
 * in the folder VELMORA_RCDATA_DIR names. 0 when there is none. */
VELMORA_API int32_t VELMORA_STDCALL LoadFromResource(VlInstance* vl, int32_t number, const char* name);
VELMORA_API int32_t VELMORA_STDCALL SaveToFile(VlInstance* vl, const char* fileName);
/* The template's bytes: returns their count; with a buffer copies them
 * without a terminator, never more than the count last reported (call
 * first with NULL). */
VELMORA_API int32_t VELMORA_STDCALL SaveToString(VlInstance* vl, char* buffer);
VELMORA_API int32_t VELMORA_STDCALL Clear(VlInstance* vl);
VELMORA_API int32_t VELMORA_STDCALL LoadStyleSheetFromFile(VlInstance* vl, const char* fileName);
VELMORA_API int32_t VELMORA_STDCALL LoadStyleSheetFromString(VlInstance* vl, const char* text);

/* --- running reports --- */
/* append 0 clears earlier prepared pages. 1 prepared, 0 not (see GetErrors). */
VELMORA_API int32_t VELMORA_STDCALL PrepareReport(VlInstance* vl, int32_t append);
/* A window is an X11 window id; 0 means none (the report opens its own
 * preview window). Return the embedded preview's window id, or 0 (-1 for
 * ShowPreparedReport) without a host window. */
VELMORA_API int32_t VELMORA_STDCALL ShowReport(VlInstance* vl, int32_t append, uint32_t window);
VELMORA_API int32_t VELMORA_STDCALL ShowPreparedReport(VlInstance* vl, uint32_t window);
VELMORA_API int32_t VELMORA_STDCALL ShowPreview(VlInstance* vl, uint32_t window);
/* 1 printed, 0 not. */
VELMORA_API int32_t VELMORA_STDCALL Print(VlInstance* vl);
VELMORA_API int32_t VELMORA_STDCALL StopReport(VlInstance* vl);
/* 1 when the report's own preview window was open and is now closed. */
VELMORA_API int32_t VELMORA_STDCALL PreviewClose(VlInstance* vl);
/* Opens the designer modally; non-zero flags send its save (23) and open
 * (24) requests to the host. Always 1 (a console host gets no designer: an
 * entry in GetErrors says so). */
VELMORA_API int32_t VELMORA_STDCALL DesignReport(VlInstance* vl, int32_t save, int32_t load);
/* Exports the prepared pages through the filter named (any case):
 * PDFEXPORT, HTMLEXPORT, RTFEXPORT, CSVEXPORT, XLSEXPORT, DOTMATRIXEXPORT,
 * BMPEXPORT, JPEGEXPORT, TIFFEXPORT, GIFEXPORT, SIMPLETEXTEXPORT,
 * MAILEXPORT, ODSEXPORT, ODTEXPORT, XMLEXPORT, EMFEXPORT, BIFFEXPORT. Set
 * its options first with SetProperty. Returns 1; failures (also an
 * unknown name or a filter this build does not have) are listed by
 * GetErrors. */
VELMORA_API int32_t VELMORA_STDCALL DoExport(VlInstance* vl, const char* exportName);

/* --- prepared reports and the preview window --- */
VELMORA_API int32_t VELMORA_STDCALL LoadFPFile(VlInstance* vl, const char* fileName);
VELMORA_API int32_t VELMORA_STDCALL SaveToFPFile(VlInstance* vl, const char* fileName);
/* The report's name, the caption of its preview window. */
VELMORA_API int32_t VELMORA_STDCALL SetTitle(VlInstance* vl, const char* title);
/* The icon file of that name among the host's resources (as
 * LoadFromResource finds them); module is not used. 0 when missing. */
VELMORA_API int32_t VELMORA_STDCALL SetIcon(VlInstance* vl, const char* resourceName, int32_t module);
/* Bounds of the report's own preview window in screen pixels (not maximized). */
VELMORA_API int32_t VELMORA_STDCALL vlSetBounds(VlInstance* vl, int32_t left, int32_t top, int32_t width,
                                                int32_t height);

/* --- variables: values travel through the cargo --- */
/* 0 when the category exists already. */
VELMORA_API int32_t VELMORA_STDCALL AddCategory(VlInstance* vl, const char* category);
/* An existing variable takes the cargo; otherwise a new one is added to the
 * current category (the last one AddCategory made, "From user" at first).
 * A loaded template brings its own categories: call AddCategory after
 * LoadFromFile before adding variables. Without the category nothing is
 * added and GetErrors names the missing category (the result is still 1). */
VELMORA_API int32_t VELMORA_STDCALL AddVariable(VlInstance* vl, const char* name);
/* Cargo := the value; 0 and "###ERROR" when missing or null. */
VELMORA_API int32_t VELMORA_STDCALL GetVariable(VlInstance* vl, const char* name);
/* The variable takes the cargo; 0 when it is missing or null. */
VELMORA_API int32_t VELMORA_STDCALL SetVariable(VlInstance* vl, const char* name);
VELMORA_API int32_t VELMORA_STDCALL DeleteVariable(VlInstance* vl, const char* name);
VELMORA_API int32_t VELMORA_STDCALL DeleteCategory(VlInstance* vl, const char* category);
VELMORA_API int32_t VELMORA_STDCALL ClearVariables(VlInstance* vl);
/* Cargo := the names, each followed by CR LF. */
VELMORA_API int32_t VELMORA_STDCALL VariablesList(VlInstance* vl, const char* category);
VELMORA_API int32_t VELMORA_STDCALL CategoriesList(VlInstance* vl, int32_t unused);
VELMORA_API int32_t VELMORA_STDCALL SaveVariables(VlInstance* vl);
/* 0 when nothing was saved since the last restore. */
VELMORA_API int32_t VELMORA_STDCALL RestoreVariables(VlInstance* vl);

/* --- host functions in report scripts (event 16) --- */
VELMORA_API int32_t VELMORA_STDCALL AddFunction(VlInstance* vl, const char* declaration, const char* category,
                                                const char* description);

/* --- property access and evaluation by text --- */
/* Cargo := the value of an expression, or the compile error; a statement
 * (with ":=") runs. Returns 1 (0 when running it failed: see GetErrors). */
VELMORA_API int32_t VELMORA_STDCALL Calc(VlInstance* vl, const char* text);
/* Cargo := object.property (a report object when the name is none of the
 * instance's own); 0 for a null value. Object and property are names joined
 * by dots ("Memo1", "Font.Size"); anything else is refused with 0. */
VELMORA_API int32_t VELMORA_STDCALL GetProperty(VlInstance* vl, const char* object, const char* property);
/* Assigns script source text (strings quoted) to object.property; a list
 * property takes one line per CR LF. 0 when it does not compile or when a
 * name is no dotted name. */
VELMORA_API int32_t VELMORA_STDCALL SetProperty(VlInstance* vl, const char* object, const char* property,
                                                const char* value);

/* --- settings --- */
/* Process-wide number and date formats by code (1 currency string, 4
 * thousand and 5 decimal separator, 7 date separator, 8/9 short/long date
 * format, 10 time separator, 11/12 AM/PM, 13/14 short/long time format,
 * 15-18 month and day names as lines, 20 two-digit year window, 21 list
 * separator; 2, 3, 6 currency format, negative format, decimals in GUI
 * hosts only). */
VELMORA_API int32_t VELMORA_STDCALL SetFormatSettings(int32_t code, const char* text);
/* A language table built into the library by name (ENGLISH). */
VELMORA_API int32_t VELMORA_STDCALL LoadLangRes(VlInstance* vl, const char* name);
VELMORA_API int32_t VELMORA_STDCALL LoadLangFile(VlInstance* vl, const char* fileName);
/* Reconnects the template's ADO database object with the connection string. */
VELMORA_API int32_t VELMORA_STDCALL SetADOConnectStr(VlInstance* vl, const char* object,
                                                     const char* connection);

#ifdef __cplusplus
}
#endif

#endif
