// Where a slave export writes: a filter that another export drives (the
// e-mail export attaches what it writes) chooses its own file.
#pragma once

#include <QString>

namespace velmora {

class TvlxCustomExportFilter;

// The file a slave export writes: the name of the report's file with
// Extension, or a new unique name ending in Extension, in the report's
// temporary folder (its engine option TempDir) when that is set, else in
// the system temporary folder.
QString vlxSlaveFileName(const TvlxCustomExportFilter& Filter, const QString& Extension);

}  // namespace velmora
