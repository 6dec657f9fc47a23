// How the page workspace looks: the background and grid, the page, every
// object, the bands with their outlines and captions, edge marks, event
// markers, the selection handles and the feedback of the operation under
// way (rubber band, insertion frame, line cross). Paints one area of the
// workspace into a bitmap only as large as that area, which the workspace
// control then copies to the screen in one transfer.
#pragma once

#include "designer/vlxWorkspaceController.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

class TvlxBand;
class TvlxView;

class TvlxWorkspacePainter {
 public:
  explicit TvlxWorkspacePainter(TvlxWorkspaceController* Workspace) : FWorkspace(Workspace) {}
  virtual ~TvlxWorkspacePainter() = default;

  // Paints Area (workspace coordinates) of a workspace of the given size
  // into Bitmap, which takes Area's size; its canvas draws in workspace
  // coordinates meanwhile.
  void Paint(TBitmap& Bitmap, const TRect& Area, TSize WorkspaceSize);

  TvlxWorkspaceController* Workspace() const { return FWorkspace; }

 protected:
  // Objects, bands and handles.
  virtual void DrawObjects();
  void DrawBackground();
  void DrawLineGrid(Extended Step, bool HalfSteps);
  void DrawDotGrid();
  void DrawBand(TvlxBand* Band);
  void DrawHorizontalBand(TvlxBand* Band);
  void DrawVerticalBand(TvlxBand* Band);
  void DrawEdges(TvlxView* View);
  void DrawEventMarker(TvlxComponent* Obj);
  void DrawHandles(TvlxComponent* Obj);
  // The rubber band, the frame of a pending object, the cross of a pending line.
  void DrawFeedback();
  // Whether a rectangle in workspace pixels reaches into the painted area.
  bool Visible(const TRect& R) const;
  // A rectangle in report pixels, scaled.
  TRect Scaled(Extended Left, Extended Top, Extended Right, Extended Bottom) const;
  int Px(Extended ReportPixels) const;

  TvlxWorkspaceController* FWorkspace;
  TCanvas* FCanvas = nullptr;
  TRect FArea;
  TSize FSize;
};

}  // namespace velmora
