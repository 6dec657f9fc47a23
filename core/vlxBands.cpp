/*
 * Implements the behaviour that bands share: numbering and naming by class, snapping to the
 * character grid on dot-matrix pages, and links to a child band and to datasets. Links to objects
 * a band does not own are cleared through Notification when those objects are removed. A data band
 * also creates and owns a row-counting dataset on demand, and a null band borrows objects of other
 * parents at the front of its object list, which it must give up before its base destructor runs.
 */
#include "core/vlxBands.h"

#include <QSet>
#include <algorithm>

#include "core/vlxDataSet.h"
#include "core/vlxResources.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// Gives the nearest multiple of Step: with a step of 17, 40 becomes 34 and 50 becomes 51.
Extended SnapTo(Extended Value, Extended Step)
{
  return Extended(RoundHalfEven(Value / Step)) * Step;
}

}  // namespace

// The position in this list is the band number, so reordering or inserting entries renumbers the
// kinds: TvlxReportTitle is 0, TvlxMasterData 6 and TvlxOverlay 17.
const std::vector<TClass>& vlxBandKinds()
{
  static const std::vector<TClass> kinds = {
      TvlxReportTitle::StaticClass(),  TvlxReportSummary::StaticClass(), TvlxPageHeader::StaticClass(),
      TvlxPageFooter::StaticClass(),   TvlxHeader::StaticClass(),        TvlxFooter::StaticClass(),
      TvlxMasterData::StaticClass(),   TvlxDetailData::StaticClass(),    TvlxSubdetailData::StaticClass(),
      TvlxDataBand4::StaticClass(),    TvlxDataBand5::StaticClass(),     TvlxDataBand6::StaticClass(),
      TvlxGroupHeader::StaticClass(),  TvlxGroupFooter::StaticClass(),   TvlxChild::StaticClass(),
      TvlxColumnHeader::StaticClass(), TvlxColumnFooter::StaticClass(),  TvlxOverlay::StaticClass()};
  return kinds;
}

// ---------------------------------------------------------------- TvlxBand

TvlxBand::TvlxBand(TComponent* AOwner) : TvlxReportComponent(AOwner) {}

// Undoes the registration made in SetChild; the child itself is not freed here.
TvlxBand::~TvlxBand()
{
  if (FChild) FChild->RemoveFreeNotification(this);
}

// The result 0 is ambiguous: it is the number of TvlxReportTitle and also what a band outside the
// table gets, such as TvlxNullBand.
int TvlxBand::BandNumber() const
{
  const auto& kinds = vlxBandKinds();
  int result = 0;
  for (size_t i = 0; i < kinds.size(); ++i)
    if (ClassType()->InheritsFrom(kinds[i])) result = int(i);
  return result;
}

// "TvlxMasterData" gives "MasterData" and "TvlxDataBand4" gives "Data4".
QString TvlxBand::BandName() const
{
  QString name = ClassName();
  const qsizetype prefix = name.indexOf(QLatin1String("Tvlx"));
  if (prefix >= 0) name.remove(prefix, 4);
  const qsizetype band = name.indexOf(QLatin1String("Band"));
  if (band >= 0) name.remove(band, 4);
  return name;
}

QString TvlxBand::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obBand"), QStringLiteral("Band object"));
}

void TvlxBand::Draw(TCanvas*, Extended, Extended, Extended, Extended) {}

// False while the band has no page, so positions set before then are stored without snapping.
bool TvlxBand::OnDotMatrixPage() const
{
  const TvlxComponent* page = Page();
  return page && page->ClassType()->InheritsFrom(u"TvlxDMPPage");
}

void TvlxBand::SetLeft(Extended Value)
{
  inherited::SetLeft(OnDotMatrixPage() ? SnapTo(Value, vl1CharX) : Value);
}

void TvlxBand::SetTop(Extended Value)
{
  inherited::SetTop(OnDotMatrixPage() ? SnapTo(Value, vl1CharY) : Value);
}

void TvlxBand::SetHeight(Extended Value)
{
  inherited::SetHeight(OnDotMatrixPage() ? SnapTo(Value, vl1CharY) : Value);
}

void TvlxBand::SetChild(TvlxBand* Value)
{
  if (Value == FChild) return;
  // Follow the chain from the new child; the visited set also ends chains
  // that loop among themselves.
  QSet<const TvlxBand*> seen;
  // With A leading to B and B to C, giving C the child A walks A, B, C and throws. The check runs
  // before any change; a null Value skips it and just clears the child.
  for (const TvlxBand* b = Value; b && !seen.contains(b); b = b->FChild) {
    if (b == this)
      throw Exception(vlxResourceText(QStringLiteral("clCirRefNotAllow"),
                                      QStringLiteral("Circular child reference is not allowed")));
    seen.insert(b);
  }
  if (FChild) FChild->RemoveFreeNotification(this);
  FChild = Value;
  if (FChild) FChild->FreeNotification(this);
}

void TvlxBand::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  // Without this FChild would point to a freed band.
  if (Operation == opRemove && AComponent == FChild) FChild = nullptr;
}

// ---------------------------------------------------------------- TvlxDataBand

TvlxDataBand::TvlxDataBand(TComponent* AOwner) : TvlxBand(AOwner), FDataSetLink(this) {}

TvlxDataBand::~TvlxDataBand()
{
  if (!FVirtualDataSet) return;
  // The engine may have made the band's own dataset its DataSet.
  if (FDataSetLink.DataSet() == FVirtualDataSet) FDataSetLink.SetDataSet(nullptr);
  // The dataset was created without an owner, so the band has to free it, after the link above has
  // let go of it.
  FVirtualDataSet->Free();
}

TvlxUserDataSet* TvlxDataBand::VirtualDataSet()
{
  if (!FVirtualDataSet) {
    FVirtualDataSet = new TvlxUserDataSet(nullptr);
    FVirtualDataSet->SetRangeEnd(reCount);
    // Takes over the row count set so far; SetRowCount passes on later changes.
    FVirtualDataSet->SetRangeEndCount(FRowCount);
  }
  return FVirtualDataSet;
}

QString TvlxDataBand::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDataBand"), QStringLiteral("Data band"));
}

// With 3 columns of width 200 and gap 10, column 3 starts at 420, and column 4 wraps to column 1
// at 0.
void TvlxDataBand::SetCurColumn(int Value)
{
  if (Value > FColumns) Value = 1;
  FCurColumn = Value;
  if (Value == 1) FMaxY = 0;
  // The field itself: no setter, no restrictions, no snapping.
  SetLeftField((Value - 1) * (FColumnWidth + FColumnGap));
}

void TvlxDataBand::SetRowCount(int Value)
{
  FRowCount = Value;
  if (FVirtualDataSet) FVirtualDataSet->SetRangeEndCount(Value);
}

void TvlxDataBand::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

// ---------------------------------------------------------------- TvlxGroupHeader

void TvlxGroupHeader::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  inherited::WriteDiff(AComponent, Writer);
  // Added without comparing it to AComponent's name.
  if (FDrillDown) Writer.Add(QLatin1String("DrillName"), FDrillName);
}

// ---------------------------------------------------------------- TvlxNullBand

TvlxNullBand::~TvlxNullBand()
{
  // Has to happen here, while the list still belongs to a live band; base destructors run later.
  Unlist();
}

void TvlxNullBand::List(const std::vector<TvlxComponent*>& Objects)
{
  // Drops an earlier listing first, so that FListed counts one unbroken run at the front of the
  // list.
  Unlist();
  std::vector<TvlxComponent*>& own = ObjectList();
  own.insert(own.begin(), Objects.begin(), Objects.end());
  FListed = Objects.size();
}

// Erases the first FListed entries, so nothing may be inserted ahead of them in between. The
// minimum covers a list that has become shorter, and a second call removes nothing.
void TvlxNullBand::Unlist()
{
  std::vector<TvlxComponent*>& own = ObjectList();
  own.erase(own.begin(), own.begin() + std::ptrdiff_t(std::min(FListed, own.size())));
  FListed = 0;
}

}  // namespace velmora
