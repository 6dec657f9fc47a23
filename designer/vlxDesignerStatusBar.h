// The designer window's status bar: the units (panel 0), the coordinate
// panel (panel 1), which draws up to three position texts itself, each
// beside its image, and the selected object (panel 2).
#pragma once

#include <QStringList>

#include "platform/widgets/ComCtrls.h"

namespace velmora {

class TvlxDesignerStatusBar : public TStatusBar {
  VELMORA_CLASS(TvlxDesignerStatusBar, TStatusBar)

 public:
  explicit TvlxDesignerStatusBar(TComponent* AOwner);

  // The coordinate texts: the position, the size, the scale factors (an
  // empty text is not drawn).
  const QStringList& Coordinates() const { return FCoordinates; }
  void SetCoordinates(const QStringList& Value);
  // The coordinate panel's rectangle in the bar.
  TRect CoordinatePanelRect();

 protected:
  void Paint() override;

 private:
  QStringList FCoordinates;
};

}  // namespace velmora
