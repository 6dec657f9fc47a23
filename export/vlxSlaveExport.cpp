/*
 * Folder and name are chosen separately, each with its own fallback, so a filter without a report
 * still gets a path.
 */
#include "export/vlxSlaveExport.h"

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "platform/base/Files.h"

namespace velmora {

QString vlxSlaveFileName(const TvlxCustomExportFilter& Filter, const QString& Extension)
{
  TvlxReport* report = Filter.Report;
  const QString tempDir = report ? report->EngineOptions()->TempDir() : QString();
  const QString folder = IncludeTrailingPathDelimiter(!tempDir.isEmpty() && DirectoryExists(tempDir)
                                                          ? NormalizePathDelimiters(tempDir)
                                                          : vlxSystemTempFolder());
  // Only the name of the report's file: the export stays in the folder
  // whatever that name holds.
  const QString reportName =
      report ? ExtractFileName(NormalizePathDelimiters(report->FileName())) : QString();
  // A name of one or two dots stands for a folder, not a file. With Extension ".xls", a report
  // file "sales.dat" gives "sales.xls".
  if (!reportName.isEmpty() && reportName != QLatin1String("..") && reportName != QLatin1String("."))
    return ChangeFileExt(folder + reportName, Extension);
  const QString reserved = vlxNewTempFileIn(folder);
  DeleteFile(reserved);
  // Extension is appended as it stands, so it must bring its own dot.
  return reserved + Extension;
}

}  // namespace velmora
