// The common part of the export filters that write a page's export matrix
// as a file of lines (plain text, CSV): the output (a caller's stream, or a
// file written beside its target and put in its place when the export
// finishes) and the matrix with the options these filters share.
#pragma once

#include <QByteArray>
#include <memory>

#include "core/vlxContracts.h"
#include "export/vlxExportMatrix.h"

namespace velmora {

class TAtomicFileWriter;

class TvlxMatrixLinesExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxMatrixLinesExport, TvlxCustomExportFilter)

 public:
  explicit TvlxMatrixLinesExport(TComponent* AOwner);
  ~TvlxMatrixLinesExport() override;

  // OK at once with a Stream; the options dialog is not available here, so
  // without one the export goes on with the options as set.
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

 private:
  bool FOpenAfterExport = false;
  std::unique_ptr<TvlxIEMatrix> FMatrix;
  std::unique_ptr<TAtomicFileWriter> FWriter;
};

}  // namespace velmora
