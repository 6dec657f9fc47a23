// The export matrix of a whole report kept page by page, for the filters
// that write all pages as one grid (a single HTML document, say) without
// holding every page in memory.
//
// The objects go to one matrix as usual; when a page is complete, its
// objects move to a spill (a temporary file with the file cache, else
// memory), and only the grid lines, styles and page records of the report
// stay. After the last page the lines of the whole grid are prepared, and
// the grid is then built one part at a time: each part holds the rows of
// one page over the report's common columns, and a filter writes it before
// the next part is built.
//
// The parts together are the grid TvlxIEMatrix::Prepare builds for all
// pages at once (objects of different pages never share a row), with two
// differences: the background fill (AreaFill) is one object per part, so no
// piece of it spans two pages, and the styles the grid building derives
// (the fill under a transparent cell, the borders of a cut piece) are
// numbered page by page.
#pragma once

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "export/vlxExportMatrix.h"

namespace velmora {

class TTempFile;

class TvlxIEMPagedMatrix {
 public:
  TvlxIEMPagedMatrix(bool UseFileCache, const QString& TempDir);
  ~TvlxIEMPagedMatrix();
  TvlxIEMPagedMatrix(const TvlxIEMPagedMatrix&) = delete;
  TvlxIEMPagedMatrix& operator=(const TvlxIEMPagedMatrix&) = delete;

  // The matrix that takes the objects; its options hold for every part, and
  // after Prepare it holds the lines, styles, pages and extents of the whole
  // grid (its cells stay empty).
  TvlxIEMatrix& Matrix() { return FMatrix; }
  void AddObject(TvlxView* Obj) { FMatrix.AddObject(Obj); }
  // As TvlxIEMatrix::AddPage; the page's objects then leave memory.
  void AddPage(TPrinterOrientation Orientation, Extended Width, Extended Height, Extended LeftMargin,
               Extended TopMargin, Extended RightMargin, Extended BottomMargin, bool MirrorMargins,
               int Index);

  // After the last page: prepares the lines of the whole grid.
  void Prepare();
  // Number of lines of the whole grid (after Prepare).
  int Width() const { return int(FMatrix.XLines().size()); }
  int Height() const { return int(FMatrix.YLines().size()); }

  // Builds the parts in order and hands each to Visit; together their rows
  // (0 .. Height() - 2 of each part) are the rows of the whole grid. Stops
  // early when Visit returns false. Once.
  void ForEachPart(const std::function<bool(TvlxIEMatrix& Part)>& Visit);

 private:
  // The objects of a part, written to the spill in one piece.
  void Spill(std::vector<TvlxIEMObjectList> Objects);

  // One spilled part: its objects and their bytes in the spill.
  struct TPart {
    int Objects = 0;
    qint64 Bytes = 0;
  };

  TvlxIEMatrix FMatrix;
  std::unique_ptr<TTempFile> FSpillFile;
  std::unique_ptr<QIODevice> FSpill;
  // The spilled parts, in order.
  std::vector<TPart> FParts;
};

}  // namespace velmora
