// What the printing and export drivers of the prepared pages need from the
// parts built after them, and the arithmetic they share.
//
// The drivers themselves are members of TvlxPreviewPages (Print, Export and
// ObjectOver, in vlxPrintExport.cpp). Two parts plug in through the seams
// below at start-up:
// - the print dialog: Print shows it when the print options ask for a
//   dialog; without one registered, printing goes on as if it was confirmed;
// - the dot-matrix export: Print hands a dot-matrix report to the export a
//   report's provider returns, and Export treats that filter as the printer
//   (the report's OnPrintReport / OnAfterPrintReport fire around it).
#pragma once

#include <functional>

#include "core/vlxContracts.h"
#include "core/vlxReportOptions.h"

namespace velmora {

// Shows the print dialog for Report and returns its modal result; Duplex
// comes in as the starting duplex mode and holds the chosen one after mrOk.
using TvlxPrintDialogFunc = std::function<TModalResult(TvlxReport* Report, TvlxDuplexMode& Duplex)>;
// The dot-matrix export that prints Report; nullptr when there is none.
using TvlxDotMatrixExportFunc = std::function<TvlxCustomExportFilter*(TvlxReport* Report)>;

// Each setter returns what it replaces; an empty function unregisters.
TvlxPrintDialogFunc vlxSetPrintDialogFunc(TvlxPrintDialogFunc Func);
const TvlxPrintDialogFunc& vlxPrintDialogFunc();
TvlxDotMatrixExportFunc vlxSetDotMatrixExportFunc(TvlxDotMatrixExportFunc Func);
const TvlxDotMatrixExportFunc& vlxDotMatrixExportFunc();
// The dot-matrix export of Report through the registered provider.
TvlxCustomExportFilter* vlxDotMatrixExportOf(TvlxReport* Report);

// How many sheets of length S a length L needs: the whole number of times S
// fits, plus one when the rest is at least 11 mm; when the rest is below
// that tolerance, L / S rounded. 1 for a length or sheet that is not
// positive.
int vlxSheetCount(Extended L, Extended S);

// A grid of sheets (S1 across, S2 down) for lengths L1 across and L2 down,
// each direction by vlxSheetCount. When the sheet turned by 90 degrees
// (S2 across, S1 down) needs fewer sheets in all, that grid is given and
// Turned is true.
struct TvlxSheetGrid {
  int X = 1;
  int Y = 1;
  bool Turned = false;
};
TvlxSheetGrid vlxSheetGrid(Extended L1, Extended L2, Extended S1, Extended S2);

}  // namespace velmora
