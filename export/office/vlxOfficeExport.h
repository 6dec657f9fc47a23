// What the OpenDocument and Excel XML filters share around their dialogs
// and files: the page range and the save dialog of their options dialog,
// the file name of a slave export, and the file target that replaces a file
// only once it is complete.
#pragma once

#include <QString>
#include <functional>

#include "core/vlxContracts.h"

namespace velmora {

class TStream;
class TvlxMatrixExportDialog;

// The dialog shows the filter's page range and the save dialog its file
// name (or the report's, with DefaultExt), prompting before overwriting
// when the filter says so; "Open after export" is hidden for a slave.
void vlxOfficeOptionsToDialog(const TvlxCustomExportFilter& Filter, TvlxMatrixExportDialog& Dialog);
// After OK: the page range from the dialog, then (not for a slave export)
// the save dialog; its cancel makes the result mrCancel.
TModalResult vlxOfficeDialogToOptions(TvlxCustomExportFilter& Filter, TvlxMatrixExportDialog& Dialog);
// A slave export's file: the report file's name, else a new temporary
// name, in the system temporary folder with Extension.
QString vlxSlaveExportFileName(const TvlxCustomExportFilter& Filter, const QString& Extension);
// The file target: Write writes into the filter's Stream when it has one,
// else into its file, which is replaced only once Write has written it
// whole (an exception leaves the old file as it was).
void vlxWriteOfficeTarget(TvlxCustomExportFilter& Filter, const std::function<void(TStream& Target)>& Write);

}  // namespace velmora
