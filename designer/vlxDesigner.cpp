/*
 * Gives the designer settings an Arial 10 default font and looks up the settings and restrictions
 * that apply to a report.
 */
#include "designer/vlxDesigner.h"

namespace velmora {

TvlxDesigner::TvlxDesigner(TComponent* AOwner) : TvlxCustomDesignerSettings(AOwner), FDefaultFont(new TFont)
{
  FDefaultFont->SetName(QStringLiteral("Arial"));
  FDefaultFont->SetSize(10);
}

TvlxDesigner::~TvlxDesigner() = default;

void TvlxDesigner::SetDefaultFont(const TFont* Value)
{
  if (Value) FDefaultFont->Assign(const_cast<TFont*>(Value));
}

TvlxDesigner* vlxDesignerFor(TvlxReport* Report)
{
  // Settings of another class give nullptr here, so vlxCheckOp then permits every operation.
  return dynamic_cast<TvlxDesigner*>(vlxDesignerSettingsFor(Report));
}

bool vlxCheckOp(TvlxReport* Report, TvlxDesignerRestriction Op)
{
  const TvlxDesigner* designer = vlxDesignerFor(Report);
  return !designer || !designer->Restrictions.Contains(Op);
}

}  // namespace velmora
