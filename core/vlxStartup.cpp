/*
 * Registers what the object model needs before templates can be read, and releases the shared
 * state at the end. vlxObjectModelStartup adds the picture format, the base and band classes and
 * the cursors; vlxRegisterReportObjects adds the report objects and is a separate call that
 * startup does not make. vlxObjectModelShutdown takes back the picture class, the cursors and the
 * dot-matrix objects, and frees the global printers, variables and registries.
 */
#include "core/vlxStartup.h"

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxDBDataset.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxDrawText.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "platform/base/Object.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Cursors.h"

namespace velmora {

void vlxObjectModelStartup()
{
  // Older templates and hosts name the PNG format by this name.
  TPicture::RegisterFileFormat(QStringLiteral("PNG_OLD"), QStringLiteral("Portable Network Graphics"),
                               TPngImage::StaticClass());
  // The classes templates name, in the order they are registered.
  RegisterClasses({TvlxFrame::StaticClass(), TvlxReport::StaticClass(), TvlxDataSet::StaticClass(),
                   TvlxUserDataSet::StaticClass(), TvlxCustomDBDataSet::StaticClass(),
                   TvlxCustomDatabase::StaticClass(), TvlxDBDataset::StaticClass(),
                   TvlxReportPage::StaticClass(), TvlxDialogPage::StaticClass(), TvlxDataPage::StaticClass(),
                   TvlxNullBand::StaticClass(), TvlxStyleItem::StaticClass()});
  // Bands come from vlxBandKinds, so a kind added to that list is registered without a change
  // here.
  for (TClass band : vlxBandKinds())
    RegisterClass(band);
  vlxRegisterCursors();
}

void vlxRegisterCursors()
{
  // Small black-and-white pictures drawn here: the library carries no
  // cursor files.
  static const char* const hand[] = {
      "       ##       ", "   ## #..###    ", "  #..##..#..#   ", "  #..##..#..# # ",
      "   #..#..#..##.#", "   #..#..#..#..#", " ## #.......#..#", "#..##..........#",
      "#...#.........# ", " #............# ", "  #...........# ", "  #..........#  ",
      "   #.........#  ", "    #.......#   ", "     #......#   ", "     #......#   ",
  };
  // Like the other two, this picture is 16 strings of 16 characters, matching the 16 passed to
  // CursorFromArt. An edited row has to keep its blanks at the end to stay that long.
  static const char* const zoom[] = {
      "   ####         ", "  #....#        ", " #......#       ", "#...##...#      ",
      "#...##...#      ", "#.######.#      ", "#.######.#      ", "#...##...#      ",
      " #..##..#       ", "  #....###      ", "   #####.##     ", "        #..#    ",
      "         #..#   ", "          #..#  ", "           #..# ", "            ##  ",
  };
  static const char* const format[] = {
      "#########       ", "#.......##      ", "#.......#.#     ", "#########.#     ",
      " #.......##     ", "  ######.#      ", "      #.#       ", "     #..#       ",
      "     #..#       ", "    #...#       ", "    #...#       ", "    #...#       ",
      "    #####       ", "                ", "                ", "                ",
  };
  // Each picture is bound to a cursor number that vlxObjectModelShutdown removes again, so a
  // cursor added here needs its number in that loop too.
  SetScreenCursor(crHand, CursorFromArt(hand, 16, 8, 8));
  SetScreenCursor(crZoom, CursorFromArt(zoom, 16, 4, 4));
  SetScreenCursor(crFormat, CursorFromArt(format, 16, 1, 1));
}

void vlxRegisterReportObjects()
{
  RegisterClasses({TvlxCustomMemoView::StaticClass(), TvlxCustomLineView::StaticClass(),
                   TvlxHighlight::StaticClass(), TvlxFormat::StaticClass(), TvlxShapeView::StaticClass(),
                   TvlxLineView::StaticClass(), TvlxPictureView::StaticClass(), TvlxMemoView::StaticClass(),
                   TvlxSysMemoView::StaticClass(), TvlxSubreport::StaticClass()});
  // The dot-matrix objects have their own registration, which vlxObjectModelShutdown undoes with
  // vlxUnregisterDotMatrixObjects.
  vlxRegisterDotMatrixObjects();
}

void vlxObjectModelShutdown()
{
  // Takes the same class that startup registered under "PNG_OLD".
  TPicture::UnregisterGraphicClass(TPngImage::StaticClass());
  for (TCursor cursor : {crHand, crZoom, crFormat})
    RemoveScreenCursor(cursor);
  vlxFreeGlobalPrinters();
  vlxFreeSharedParentForm();
  vlxFreeSharedDrawText();
  vlxFreeGlobalVariables();
  vlxUnregisterDotMatrixObjects();
  // The registries go last, after the dot-matrix objects have been unregistered; keep new
  // unregistering steps above this call.
  vlxFreeRegistries();
}

}  // namespace velmora
