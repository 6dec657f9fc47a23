// The plain text export: each page is laid out on a grid of characters that
// approximates the positions of its text objects, optionally with frame
// characters, and written line by line as 8-bit text in the ANSI or the OEM
// code page, pages separated by form feeds.
#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"
#include "export/vlxExportMatrix.h"

namespace velmora {

class TAtomicFileWriter;

class TvlxSimpleTextExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxSimpleTextExport, TvlxCustomExportFilter)

 public:
  explicit TvlxSimpleTextExport(TComponent* AOwner);
  ~TvlxSimpleTextExport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(PageBreaks).Default(true);
    VELMORA_PROP(Frames).Default(false);
    VELMORA_PROP(EmptyLines).Default(false);
    VELMORA_PROP(OEMCodepage).Default(false);
    VELMORA_PROP(DeleteEmptyColumns).Default(true);
    VELMORA_PROP(OpenAfterExport).Default(false);
  }

  QString GetDescription() override;
  // OK at once with a Stream; the options dialog is not available here, so
  // without one the export goes on with the options as set.
  TModalResult ShowModal() override;
  // False without a file name and a stream, or when the file cannot be
  // created. A file is written beside its target and replaces it at Finish.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  void Finish() override;

  bool PageBreaks() const { return FPageBreaks; }
  void SetPageBreaks(bool Value) { FPageBreaks = Value; }
  bool Frames() const { return FFrames; }
  void SetFrames(bool Value) { FFrames = Value; }
  bool EmptyLines() const { return FEmptyLines; }
  void SetEmptyLines(bool Value) { FEmptyLines = Value; }
  bool OEMCodepage() const { return FOEMCodepage; }
  void SetOEMCodepage(bool Value) { FOEMCodepage = Value; }
  bool DeleteEmptyColumns() const { return FDeleteEmptyColumns; }
  void SetDeleteEmptyColumns(bool Value) { FDeleteEmptyColumns = Value; }
  bool OpenAfterExport() const { return FOpenAfterExport; }
  void SetOpenAfterExport(bool Value) { FOpenAfterExport = Value; }

  // The page laid out as text (what FinishPage writes), for the matrix as
  // it was filled; page width and height in report pixels.
  QByteArray PageText(Extended PageWidth, Extended PageHeight);

 private:
  void Output(const QByteArray& Bytes);
  void DrawObject(const TvlxIEMObject& Obj, std::vector<QByteArray>& Grid, Extended pX, Extended pY);

  bool FPageBreaks = true;
  bool FFrames = false;
  bool FEmptyLines = false;
  bool FOEMCodepage = false;
  bool FDeleteEmptyColumns = true;
  bool FOpenAfterExport = false;
  std::unique_ptr<TvlxIEMatrix> FMatrix;
  std::unique_ptr<TAtomicFileWriter> FWriter;
};

}  // namespace velmora
