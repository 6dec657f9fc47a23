// How the export filters that write their file in Finish treat errors: the
// driver finishes a filter also while an error is on its way, and an error
// of the filter's own goes where the report's NewSilentMode says.
#pragma once

#include <QString>

namespace velmora {

class TStrings;
class TvlxReport;

// Whether an exception being handled (if any) is a failure rather than the
// user's quiet stop of the export.
bool vlxExportFailureInFlight();

// Lists the error in the report's errors and shows it in an error box
// (simMessageBoxes), leaves it there (simSilent) or raises the exception
// being handled again (simReThrow). Call it inside a catch block; without
// a report the exception is raised again.
void vlxReportExportError(TvlxReport* Report, const QString& Message);

// Lists an error of an export outside any exception handler: in the
// report's errors, shown as the report's NewSilentMode says (Errors takes it
// when there is no report); true when the caller must raise it (simReThrow,
// or nowhere to list it).
bool vlxListExportError(TvlxReport* Report, TStrings* Errors, const QString& Message);

}  // namespace velmora
