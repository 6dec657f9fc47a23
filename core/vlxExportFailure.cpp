/*
 * Classifies the exception now being handled by rethrowing it locally: none, or one that inherits
 * EExportTerminated, gives false, and anything else true.
 */
#include "core/vlxExportFailure.h"

#include <exception>

#include "platform/base/Exceptions.h"

namespace velmora {

bool vlxExportFailureInFlight()
{
  const std::exception_ptr pending = std::current_exception();
  if (!pending) return false;
  try {
    std::rethrow_exception(pending);
  } catch (const Exception& e) {
    return !e.InheritsFrom(QStringLiteral("EExportTerminated"));
  } catch (...) {
    return true;
  }
}

}  // namespace velmora
