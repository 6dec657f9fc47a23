// The subreport object: a view on a band that prints another report page in
// its place. A page shown by a subreport knows it (TvlxReportPage::SubReport).
// A subreport whose page leads back to the page it stands on, directly or
// through the subreports of that page, is refused like a cycle of child
// bands, so the engine never recurses into one.
#pragma once

#include "core/vlxView.h"

namespace velmora {

class TvlxReportPage;

class TvlxSubreport : public TvlxView {
  VELMORA_CLASS(TvlxSubreport, TvlxView)

 public:
  // Not written into prepared pages; all four frame sides; Tahoma 8, silver.
  explicit TvlxSubreport(TComponent* AOwner);
  // The page loses its link.
  ~TvlxSubreport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Page);
    VELMORA_PROP(PrintOnParent).Default(false);
  }

  QString GetDescription() const override;
  // The view, then the subreport's name at its top left.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  // The page the subreport prints (TvlxComponent::Page is the page it stands on).
  TvlxReportPage* Page() const { return FPage; }
  // Makes this subreport the page's SubReport. A page that leads back to the
  // page the subreport stands on raises "Circular child reference is not
  // allowed" and the old page stays.
  void SetPage(TvlxReportPage* Value);
  bool PrintOnParent() const { return FPrintOnParent; }
  void SetPrintOnParent(bool Value) { FPrintOnParent = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TvlxReportPage* FPage = nullptr;
  bool FPrintOnParent = false;
};

}  // namespace velmora
