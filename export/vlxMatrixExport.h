// The common part of the export filters that write a page's export matrix
// as a file of lines (plain text, CSV): the output (a caller's stream, or a
// file written beside its target and put in its place when the export
// finishes) and the matrix with the options these filters share.
#pragma once

#include <QByteArray>
#include <memory>

#include "core/vlxContracts.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportTextDialog.h"

namespace velmora {

class TAtomicFileWriter;

class TvlxMatrixLinesExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxMatrixLinesExport, TvlxCustomExportFilter)

 public:
  explicit TvlxMatrixLinesExport(TComponent* AOwner);
  ~TvlxMatrixLinesExport() override;

  // OK at once with a Stream. Otherwise the filter's options dialog; after
  // OK, unless a slave export, the save dialog asks for FileName (its
  // cancel makes the result mrCancel).
  TModalResult ShowModal() override;
  // False without a file name and a stream, or when the file cannot be
  // created.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  // Frees the matrix, puts the file in place and opens it when asked.
  void Finish() override;

  bool OpenAfterExport() const { return FOpenAfterExport; }
  void SetOpenAfterExport(bool Value) { FOpenAfterExport = Value; }
  TvlxIEMatrix* Matrix() const { return FMatrix.get(); }

 protected:
  void Output(const QByteArray& Bytes);
  // The filter's dialog (none: ShowModal answers OK) and its own options.
  virtual std::unique_ptr<TvlxMatrixExportDialog> CreateDialog() { return nullptr; }
  virtual void OptionsToDialog(TvlxMatrixExportDialog& Dialog) { (void)Dialog; }
  virtual void DialogToOptions(TvlxMatrixExportDialog& Dialog) { (void)Dialog; }

 private:
  bool FOpenAfterExport = false;
  std::unique_ptr<TvlxIEMatrix> FMatrix;
  std::unique_ptr<TAtomicFileWriter> FWriter;
};

}  // namespace velmora
