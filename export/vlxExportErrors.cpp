/*
 * With a report, both error routes list the message before NewSilentMode decides the rest; one
 * passes the failure on by rethrowing, the other through its result.
 */
#include "export/vlxExportErrors.h"

#include <exception>

#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"

namespace velmora {

bool vlxExportFailureInFlight()
{
  const std::exception_ptr pending = std::current_exception();
  if (!pending) return false;
  try {
    // Rethrowing into a local try reveals the type; the caller's handler still holds the exception
    // afterwards.
    std::rethrow_exception(pending);
  } catch (const Exception& e) {
    return !e.InheritsFrom(QStringLiteral("EExportTerminated"));
  } catch (...) {
    return true;
  }
}

void vlxReportExportError(TvlxReport* Report, const QString& Message)
{
  // A bare throw while no exception is being handled ends the program through std::terminate.
  if (!Report) throw;
  Report->Errors()->Add(Message);
  switch (Report->EngineOptions()->NewSilentMode()) {
    case simMessageBoxes:
      vlxShowErrorBox(Message);
      break;
    case simSilent:
      break;
    case simReThrow:
      throw;
  }
}

bool vlxListExportError(TvlxReport* Report, TStrings* Errors, const QString& Message)
{
  if (!Report) {
    if (!Errors) return true;
    Errors->Add(Message);
    return false;
  }
  Report->Errors()->Add(Message);
  switch (Report->EngineOptions()->NewSilentMode()) {
    case simMessageBoxes:
      vlxShowErrorBox(Message);
      return false;
    case simSilent:
      return false;
    case simReThrow:
      return true;
  }
  // Reached only when the mode is none of the three values above.
  return false;
}

}  // namespace velmora
