/*
 * Carries an export from the options dialog to the finished file for filters that write pages as
 * lines. Start settles the target and creates the matrix, StartPage empties it for the next page,
 * and ExportObject adds that page's views. Bytes passed to Output go to the caller's stream or to
 * the pending file, which Finish commits. StartPage and ExportObject use the matrix unchecked, so
 * Start must have returned true first.
 */
#include "export/vlxMatrixExport.h"

#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "export/vlxExportTextDialog.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"

namespace velmora {

TvlxMatrixLinesExport::TvlxMatrixLinesExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner) {}

// Defined here because destroying FWriter needs the complete TAtomicFileWriter, which the header
// only declares.
TvlxMatrixLinesExport::~TvlxMatrixLinesExport() = default;

TModalResult TvlxMatrixLinesExport::ShowModal()
{
  if (Stream) return mrOk;
  std::unique_ptr<TvlxMatrixExportDialog> dialog = CreateDialog();
  if (!dialog) return mrOk;
  if (SlaveExport) {
    dialog->OpenCB->SetVisible(false);
    FOpenAfterExport = false;
  }
  dialog->OpenCB->SetChecked(FOpenAfterExport);
  dialog->ShowFilterSettings(*this);
  OptionsToDialog(*dialog);

  if (const TModalResult result = dialog->ShowModal(); result != mrOk) return result;
  FOpenAfterExport = !SlaveExport && dialog->OpenCB->Checked();
  DialogToOptions(*dialog);
  return dialog->TakeFilterSettings(*this);
}

bool TvlxMatrixLinesExport::Start()
{
  // Comes before the empty-name check, so a slave export passes it with its derived name.
  if (SlaveExport) SetFileName(vlxSlaveFileName(*this, DefaultExt));
  if (FileName().isEmpty() && !Stream) return false;
  if (!Stream) {
    QString name = FileName();
    // With the default path "/out", "a.csv" becomes "/out/a.csv", while "sub/a.csv" stays as it
    // is.
    if (!DefaultPath().isEmpty() && !name.contains(u'/'))
      name = IncludeTrailingPathDelimiter(DefaultPath()) + name;
    SetFileName(name);
    try {
      FWriter = std::make_unique<TAtomicFileWriter>(name);
    } catch (const Exception& e) {
      // Nothing is written; the report lists why.
      if (Report) Report->Errors()->Add(e.Message());
      return false;
    }
  }
  FMatrix = std::make_unique<TvlxIEMatrix>(UseFileCache());
  FMatrix->Background = false;
  FMatrix->BackgroundImage = false;
  FMatrix->Printable = ExportNotPrintable();
  FMatrix->RichText = true;
  FMatrix->PlainRich = true;
  FMatrix->AreaFill = false;
  FMatrix->CropAreaFill = true;
  FMatrix->Inaccuracy = 0.5;
  FMatrix->DeleteHTMLTags = true;
  FMatrix->Images = false;
  FMatrix->WrapText = true;
  FMatrix->ShowProgress = false;
  FMatrix->FramesOptimization = true;
  return true;
}

void TvlxMatrixLinesExport::StartPage(TvlxComponent*, int)
{
  FMatrix->Clear();
}

void TvlxMatrixLinesExport::ExportObject(TvlxComponent* Obj)
{
  // Objects that are not views are skipped.
  if (auto* view = dynamic_cast<TvlxView*>(Obj)) FMatrix->AddObject(view);
}

void TvlxMatrixLinesExport::Output(const QByteArray& Bytes)
{
  // The stream takes precedence; with neither target the bytes are dropped.
  if (Stream)
    Stream->WriteBuffer(Bytes.constData(), Bytes.size());
  else if (FWriter)
    FWriter->Write(Bytes);
}

void TvlxMatrixLinesExport::Finish()
{
  FMatrix.reset();
  if (FWriter) {
    // The target changes only here, in one step; a filter destroyed before
    // Finish leaves it as it was.
    std::unique_ptr<TAtomicFileWriter> writer = std::move(FWriter);
    // Committing comes before opening, so the viewer finds the new content.
    writer->Commit();
    if (FOpenAfterExport) GetUIServices().ShellOpen(FileName());
  }
}

}  // namespace velmora
