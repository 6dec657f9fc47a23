/*
 * Moves the page range and file name between a filter and its options dialog, and runs the
 * filter's writing against the right target. vlxOfficeOptionsToDialog fills the dialog before it
 * is shown, and vlxOfficeDialogToOptions reads it back after OK.
 */
#include "export/office/vlxOfficeExport.h"

#include "core/vlxReport.h"
#include "core/vlxUtils.h"
#include "export/vlxExportTextDialog.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/AtomicFileStream.h"
#include "platform/base/Files.h"

namespace velmora {

void vlxOfficeOptionsToDialog(const TvlxCustomExportFilter& Filter, TvlxMatrixExportDialog& Dialog)
{
  if (Filter.SlaveExport) Dialog.OpenCB->SetVisible(false);
  if (Filter.OverwritePrompt()) {
    TOpenOptions options = Dialog.SaveDialog1->Options();
    options.Include(ofOverwritePrompt);
    Dialog.SaveDialog1->SetOptions(options);
  }
  // A slave takes this branch even with an empty name, so the report's name is not proposed for
  // it.
  if (!Filter.FileName().isEmpty() || Filter.SlaveExport) {
    Dialog.SaveDialog1->SetFileName(Filter.FileName());
  } else if (Filter.Report && !Filter.Report->FileName().isEmpty()) {
    Dialog.SaveDialog1->SetFileName(ChangeFileExt(
        ExtractFileName(NormalizePathDelimiters(Filter.Report->FileName())), Filter.DefaultExt));
  }
  // A page list wins over CurPage when both are set.
  if (!Filter.PageNumbers.isEmpty()) {
    Dialog.PageNumbersE->SetText(Filter.PageNumbers);
    Dialog.PageNumbersRB->SetChecked(true);
  } else if (Filter.CurPage) {
    Dialog.CurPageRB->SetChecked(true);
  }
}

TModalResult vlxOfficeDialogToOptions(TvlxCustomExportFilter& Filter, TvlxMatrixExportDialog& Dialog)
{
  // Both are reset first, so with neither button checked no page restriction is left from an
  // earlier run.
  Filter.PageNumbers.clear();
  Filter.CurPage = false;
  if (Dialog.CurPageRB->Checked())
    Filter.CurPage = true;
  else if (Dialog.PageNumbersRB->Checked())
    Filter.PageNumbers = Dialog.PageNumbersE->Text();
  // The page range is already stored here, and it stays stored when the save dialog below is
  // cancelled.
  if (Filter.SlaveExport) return mrOk;
  if (!Filter.DefaultPath().isEmpty()) Dialog.SaveDialog1->SetInitialDir(Filter.DefaultPath());
  if (!Dialog.SaveDialog1->Execute()) return mrCancel;
  Filter.SetFileName(Dialog.SaveDialog1->FileName());
  return mrOk;
}

QString vlxSlaveExportFileName(const TvlxCustomExportFilter& Filter, const QString& Extension)
{
  return vlxSlaveFileName(Filter, Extension);
}

void vlxWriteOfficeTarget(TvlxCustomExportFilter& Filter, const std::function<void(TStream& Target)>& Write)
{
  // The caller's stream is written directly, so after an error it keeps what had reached it.
  if (Filter.Stream) {
    Write(*Filter.Stream);
    return;
  }
  TAtomicFileStream file(Filter.FileName(), false);
  Write(file);
  file.Commit();
}

}  // namespace velmora
