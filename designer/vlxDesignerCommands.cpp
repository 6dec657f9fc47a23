#include "designer/vlxDesignerCommands.h"

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"

namespace velmora {

Extended vlxNewReportBandHeight(TvlxDesignerUnits Units)
{
  switch (Units) {
    case duCM:
      return 6 * vl01mm;
    case duInches:
      return 0.3 * vl1in;
    case duPixels:
      return 20;
    case duChars:
      return 17;
  }
  return 6 * vl01mm;
}

void vlxBuildNewReportPage(TvlxReportPage* Page, Extended BandHeight, Extended BandHeader)
{
  const Extended h = BandHeight;
  const Extended b = BandHeader;
  auto* title = new TvlxReportTitle(Page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetTop(b);
  title->SetHeight(h);
  auto* data = new TvlxMasterData(Page);
  data->SetName(QStringLiteral("MasterData1"));
  data->SetTop(2 * b + 2 * h);
  data->SetHeight(h);
  auto* footer = new TvlxPageFooter(Page);
  footer->SetName(QStringLiteral("PageFooter1"));
  footer->SetTop(3 * b + 4 * h);
  footer->SetHeight(h);
  auto* memo = new TvlxMemoView(footer);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetHAlign(haRight);
  memo->SetText(QStringLiteral("[Page#]"));
  memo->SetBounds((Page->PaperWidth() - Page->LeftMargin() - Page->RightMargin() - 20) * vl01mm, 0,
                  20 * vl01mm, 5 * vl01mm);
}

}  // namespace velmora
