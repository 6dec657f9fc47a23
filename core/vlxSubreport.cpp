/*
 * Places another page's output on a band and keeps the two-way link between the subreport and that
 * page. SetPage first refuses a page that leads back home, then unhooks the old page and hooks the
 * new one. The destructor and the free notification undo the link from either end, so neither
 * keeps a pointer to a freed partner.
 */
#include "core/vlxSubreport.h"

#include <QSet>
#include <vector>

#include "core/vlxPages.h"
#include "core/vlxResources.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

namespace {

// True when Target, or a page reached from it through subreports, is Home.
bool LeadsTo(TvlxReportPage* Target, const TvlxComponent* Home)
{
  // Each page is expanded once, so the walk ends even where pages share subreports or already form
  // a loop.
  QSet<const TvlxReportPage*> seen;
  std::vector<TvlxReportPage*> pending{Target};
  while (!pending.empty()) {
    TvlxReportPage* page = pending.back();
    pending.pop_back();
    if (page == Home) return true;
    if (seen.contains(page)) continue;
    seen.insert(page);
    for (TvlxComponent* c : page->AllObjects())
      if (auto* sub = dynamic_cast<TvlxSubreport*>(c); sub && sub->Page()) pending.push_back(sub->Page());
  }
  return false;
}

}  // namespace

TvlxSubreport::TvlxSubreport(TComponent* AOwner) : TvlxView(AOwner)
{
  SetvlComponentStyle(vlComponentStyle() - TvlxComponentStyle{csPreviewVisible});
  Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
  SetColor(12632256);
}

TvlxSubreport::~TvlxSubreport()
{
  // The back link is cleared only if it still names this subreport, since another one may have
  // taken the page over meanwhile.
  if (FPage) {
    if (FPage->SubReport() == this) FPage->SetSubReport(nullptr);
    FPage->RemoveFreeNotification(this);
  }
}

QString TvlxSubreport::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obSubRep"), QStringLiteral("Subreport object"));
}

void TvlxSubreport::SetPage(TvlxReportPage* Value)
{
  if (Value == FPage) return;
  if (Value) {
    // The qualified call is needed because Page() here is the printed page. Without a home page
    // the check is skipped.
    const TvlxComponent* home = TvlxComponent::Page();
    if (home && LeadsTo(Value, home))
      throw Exception(vlxResourceText(QStringLiteral("clCirRefNotAllow"),
                                      QStringLiteral("Circular child reference is not allowed")));
  }
  if (FPage) {
    if (FPage->SubReport() == this) FPage->SetSubReport(nullptr);
    FPage->RemoveFreeNotification(this);
  }
  FPage = Value;
  if (FPage) {
    FPage->SetSubReport(this);
    FPage->FreeNotification(this);
  }
}

void TvlxSubreport::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  // The page is going away, so the pointer is just dropped and the page is not called.
  if (Operation == opRemove && AComponent == FPage) FPage = nullptr;
}

void TvlxSubreport::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                         Extended OffsetY)
{
  inherited::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  Canvas->Font()->Assign(Font());
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->TextOut(FX + 2, FY + 2, Name());
}

}  // namespace velmora
