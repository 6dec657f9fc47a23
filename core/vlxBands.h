// Bands: the horizontal (or, with Vertical, vertical) strips of a report
// page that the engine prints once per occasion their kind defines, holding
// the printable views. TvlxBand is the base; the eighteen kinds of the kind
// table (BandNumber) and TvlxNullBand, the band the engine uses for objects
// placed directly on a page, derive from it.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxDataSet.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxDataSet;
class TvlxUserDataSet;

// Width of one character cell and height of one line on dot-matrix pages.
inline constexpr Extended vl1CharX = 9.6;
inline constexpr Extended vl1CharY = 17;

class TvlxBand : public TvlxReportComponent {
  VELMORA_CLASS(TvlxBand, TvlxReportComponent)

 public:
  explicit TvlxBand(TComponent* AOwner);
  ~TvlxBand() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Font).Stored(&TvlxBand::IsFontStored);
    VELMORA_PROP(Height);
    VELMORA_PROP(Left);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(Restrictions).Default(TvlxRestrictions());
    VELMORA_PROP(Top);
    VELMORA_PROP(Vertical).Default(false);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(Width);
    VELMORA_PROP(OnAfterCalcHeight).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnAfterPrint).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnBeforePrint).Type(TypeInfo_TvlxNotifyEvent());
  }

  // The index of the last entry of the kind table this band is an
  // instance of; 0 when none matches.
  int BandNumber() const;
  // The class name without its first "Tvlx" and its first "Band".
  QString BandName() const;
  QString GetDescription() const override;
  // Bands draw nothing themselves.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  // On a dot-matrix page the position and height snap to the character grid.
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetHeight(Extended Value) override;

  bool AllowSplit() const { return FAllowSplit; }
  void SetAllowSplit(bool Value) { FAllowSplit = Value; }
  TvlxBand* Child() const { return FChild; }
  // Refuses a band whose chain of children leads back to this band
  // ("Circular child reference is not allowed"); the old child stays.
  void SetChild(TvlxBand* Value);
  bool KeepChild() const { return FKeepChild; }
  void SetKeepChild(bool Value) { FKeepChild = Value; }
  const TvlxNotifyEvent& OnAfterCalcHeight() const { return FOnAfterCalcHeight; }
  void SetOnAfterCalcHeight(const TvlxNotifyEvent& Value) { FOnAfterCalcHeight = Value; }
  const QString& OutlineText() const { return FOutlineText; }
  void SetOutlineText(const QString& Value) { FOutlineText = Value; }
  bool Overflow() const { return FOverflow; }
  void SetOverflow(bool Value) { FOverflow = Value; }
  bool PrintChildIfInvisible() const { return FPrintChildIfInvisible; }
  void SetPrintChildIfInvisible(bool Value) { FPrintChildIfInvisible = Value; }
  bool StartNewPage() const { return FStartNewPage; }
  void SetStartNewPage(bool Value) { FStartNewPage = Value; }
  bool Stretched() const { return FStretched; }
  void SetStretched(bool Value) { FStretched = Value; }
  bool Vertical() const { return FVertical; }
  virtual void SetVertical(bool Value) { FVertical = Value; }

  // Set up and used by the engine.
  std::vector<TvlxBand*> FSubBands;
  TvlxBand* FHeader = nullptr;
  TvlxBand* FFooter = nullptr;
  TvlxBand* FGroup = nullptr;
  int FLineN = 0;
  int FLineThrough = 0;
  int FOriginalObjectsCount = -1;
  bool FHasVBands = false;
  Extended FStretchedHeight = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool OnDotMatrixPage() const;

 private:
  bool FAllowSplit = false;
  TvlxBand* FChild = nullptr;
  bool FKeepChild = false;
  TvlxNotifyEvent FOnAfterCalcHeight;
  QString FOutlineText;
  bool FOverflow = false;
  bool FStartNewPage = false;
  bool FStretched = false;
  bool FPrintChildIfInvisible = false;
  bool FVertical = false;
};

// The published lists of the kinds, in their order.
#define VELMORA_BAND_TITLE_PROPS                      \
  VELMORA_PROP(AllowSplit).Default(false);            \
  VELMORA_PROP(Child);                                \
  VELMORA_PROP(KeepChild).Default(false);             \
  VELMORA_PROP(PrintChildIfInvisible).Default(false); \
  VELMORA_PROP(StartNewPage).Default(false);          \
  VELMORA_PROP(Stretched).Default(false)

class TvlxReportTitle : public TvlxBand {
  VELMORA_CLASS(TvlxReportTitle, TvlxBand)

 public:
  explicit TvlxReportTitle(TComponent* AOwner) : TvlxBand(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_BAND_TITLE_PROPS; }
};

class TvlxReportSummary : public TvlxBand {
  VELMORA_CLASS(TvlxReportSummary, TvlxBand)

 public:
  explicit TvlxReportSummary(TComponent* AOwner) : TvlxBand(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_BAND_TITLE_PROPS; }
};

class TvlxChild : public TvlxBand {
  VELMORA_CLASS(TvlxChild, TvlxBand)

 public:
  explicit TvlxChild(TComponent* AOwner) : TvlxBand(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_BAND_TITLE_PROPS; }
};

class TvlxPageHeader : public TvlxBand {
  VELMORA_CLASS(TvlxPageHeader, TvlxBand)

 public:
  explicit TvlxPageHeader(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Child);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(PrintOnFirstPage).Default(true);
    VELMORA_PROP(Stretched).Default(false);
  }

  bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
  void SetPrintOnFirstPage(bool Value) { FPrintOnFirstPage = Value; }

 private:
  bool FPrintOnFirstPage = true;
};

class TvlxPageFooter : public TvlxBand {
  VELMORA_CLASS(TvlxPageFooter, TvlxBand)

 public:
  explicit TvlxPageFooter(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(PrintOnFirstPage).Default(true);
    VELMORA_PROP(PrintOnLastPage).Default(true);
  }

  bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
  void SetPrintOnFirstPage(bool Value) { FPrintOnFirstPage = Value; }
  bool PrintOnLastPage() const { return FPrintOnLastPage; }
  void SetPrintOnLastPage(bool Value) { FPrintOnLastPage = Value; }

 private:
  bool FPrintOnFirstPage = true;
  bool FPrintOnLastPage = true;
};

class TvlxHeader : public TvlxBand {
  VELMORA_CLASS(TvlxHeader, TvlxBand)

 public:
  explicit TvlxHeader(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowSplit).Default(false);
    VELMORA_PROP(Child);
    VELMORA_PROP(KeepChild).Default(false);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(ReprintOnNewPage).Default(false);
    VELMORA_PROP(StartNewPage).Default(false);
    VELMORA_PROP(Stretched).Default(false);
  }

  bool ReprintOnNewPage() const { return FReprintOnNewPage; }
  void SetReprintOnNewPage(bool Value) { FReprintOnNewPage = Value; }

 private:
  bool FReprintOnNewPage = false;
};

class TvlxFooter : public TvlxBand {
  VELMORA_CLASS(TvlxFooter, TvlxBand)

 public:
  explicit TvlxFooter(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowSplit).Default(false);
    VELMORA_PROP(Child);
    VELMORA_PROP(KeepChild).Default(false);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(Stretched).Default(false);
  }
};

// A band printed once per record of its dataset (or RowCount times without one).
class TvlxDataBand : public TvlxBand {
  VELMORA_CLASS(TvlxDataBand, TvlxBand)

 public:
  explicit TvlxDataBand(TComponent* AOwner);
  ~TvlxDataBand() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowSplit).Default(false);
    VELMORA_PROP(Child);
    VELMORA_PROP(Columns).Default(0);
    VELMORA_PROP(ColumnWidth);
    VELMORA_PROP(ColumnGap);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(FooterAfterEach).Default(false);
    VELMORA_PROP(KeepChild).Default(false);
    VELMORA_PROP(KeepFooter).Default(false);
    VELMORA_PROP(KeepHeader).Default(false);
    VELMORA_PROP(KeepTogether).Default(false);
    VELMORA_PROP(OutlineText);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(PrintIfDetailEmpty).Default(false);
    VELMORA_PROP(RowCount).NoDefault();
    VELMORA_PROP(StartNewPage).Default(false);
    VELMORA_PROP(Stretched).Default(false);
    VELMORA_PROP(OnMasterDetail).Type(TypeInfo_TvlxNotifyEvent());
  }

  QString GetDescription() const override;

  int Columns() const { return FColumns; }
  void SetColumns(int Value) { FColumns = Value; }
  Extended ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(Extended Value) { FColumnWidth = Value; }
  Extended ColumnGap() const { return FColumnGap; }
  void SetColumnGap(Extended Value) { FColumnGap = Value; }
  int CurColumn() const { return FCurColumn; }
  // A column above Columns wraps to 1; column 1 resets MaxY; the band moves
  // to the column's left edge.
  void SetCurColumn(int Value);
  TvlxDataSet* DataSet() const { return FDataSetLink.DataSet(); }
  // Stores the dataset and takes its user name as DataSetName.
  void SetDataSet(TvlxDataSet* Value) { FDataSetLink.SetDataSet(Value); }
  // The dataset's user name with a dataset, else the stored name.
  QString DataSetName() const { return FDataSetLink.Name(); }
  // Stores the name and looks the dataset up for the band's report (an
  // unknown name may keep the dataset).
  void SetDataSetName(const QString& Value) { FDataSetLink.SetName(Value); }
  bool FooterAfterEach() const { return FFooterAfterEach; }
  void SetFooterAfterEach(bool Value) { FFooterAfterEach = Value; }
  bool KeepFooter() const { return FKeepFooter; }
  void SetKeepFooter(bool Value) { FKeepFooter = Value; }
  bool KeepHeader() const { return FKeepHeader; }
  void SetKeepHeader(bool Value) { FKeepHeader = Value; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool Value) { FKeepTogether = Value; }
  bool PrintIfDetailEmpty() const { return FPrintIfDetailEmpty; }
  void SetPrintIfDetailEmpty(bool Value) { FPrintIfDetailEmpty = Value; }
  int RowCount() const { return FRowCount; }
  // Also the number of records of the band's own dataset.
  void SetRowCount(int Value);
  const TvlxNotifyEvent& OnMasterDetail() const { return FOnMasterDetail; }
  void SetOnMasterDetail(const TvlxNotifyEvent& Value) { FOnMasterDetail = Value; }
  // The band's own dataset, which counts RowCount records; made when first
  // asked for (the copies of bands on prepared pages never need one, and
  // each dataset enters the process-wide list of datasets).
  TvlxUserDataSet* VirtualDataSet();

  // The engine's lowest point in multi-column output.
  Extended FMaxY = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Extended FColumnGap = 0;
  Extended FColumnWidth = 0;
  int FColumns = 0;
  int FCurColumn = 0;
  TvlxDataSetLink FDataSetLink;
  bool FFooterAfterEach = false;
  bool FKeepFooter = false;
  bool FKeepHeader = false;
  bool FKeepTogether = false;
  bool FPrintIfDetailEmpty = false;
  int FRowCount = 0;
  TvlxNotifyEvent FOnMasterDetail;
  TvlxUserDataSet* FVirtualDataSet = nullptr;
};

class TvlxMasterData : public TvlxDataBand {
  VELMORA_CLASS(TvlxMasterData, TvlxDataBand)

 public:
  explicit TvlxMasterData(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxDetailData : public TvlxDataBand {
  VELMORA_CLASS(TvlxDetailData, TvlxDataBand)

 public:
  explicit TvlxDetailData(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxSubdetailData : public TvlxDataBand {
  VELMORA_CLASS(TvlxSubdetailData, TvlxDataBand)

 public:
  explicit TvlxSubdetailData(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxDataBand4 : public TvlxDataBand {
  VELMORA_CLASS(TvlxDataBand4, TvlxDataBand)

 public:
  explicit TvlxDataBand4(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxDataBand5 : public TvlxDataBand {
  VELMORA_CLASS(TvlxDataBand5, TvlxDataBand)

 public:
  explicit TvlxDataBand5(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxDataBand6 : public TvlxDataBand {
  VELMORA_CLASS(TvlxDataBand6, TvlxDataBand)

 public:
  explicit TvlxDataBand6(TComponent* AOwner) : TvlxDataBand(AOwner) {}
};

class TvlxGroupHeader : public TvlxBand {
  VELMORA_CLASS(TvlxGroupHeader, TvlxBand)

 public:
  explicit TvlxGroupHeader(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowSplit).Default(false);
    VELMORA_PROP(Child);
    VELMORA_PROP(Condition);
    VELMORA_PROP(DrillDown).Default(false);
    VELMORA_PROP(ExpandDrillDown).Default(false);
    VELMORA_PROP(KeepChild).Default(false);
    VELMORA_PROP(KeepTogether).Default(false);
    VELMORA_PROP(ReprintOnNewPage).Default(false);
    VELMORA_PROP(OutlineText);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(ResetPageNumbers).Default(false);
    VELMORA_PROP(ShowFooterIfDrillDown).Default(false);
    VELMORA_PROP(ShowChildIfDrillDown).Default(false);
    VELMORA_PROP(StartNewPage).Default(false);
    VELMORA_PROP(Stretched).Default(false);
    VELMORA_PROP(DrillName);
  }

  // The band's difference, then DrillName="..." when DrillDown is set.
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;

  const QString& Condition() const { return FCondition; }
  void SetCondition(const QString& Value) { FCondition = Value; }
  bool DrillDown() const { return FDrillDown; }
  void SetDrillDown(bool Value) { FDrillDown = Value; }
  const QString& DrillName() const { return FDrillName; }
  void SetDrillName(const QString& Value) { FDrillName = Value; }
  bool ExpandDrillDown() const { return FExpandDrillDown; }
  void SetExpandDrillDown(bool Value) { FExpandDrillDown = Value; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool Value) { FKeepTogether = Value; }
  bool ReprintOnNewPage() const { return FReprintOnNewPage; }
  void SetReprintOnNewPage(bool Value) { FReprintOnNewPage = Value; }
  bool ResetPageNumbers() const { return FResetPageNumbers; }
  void SetResetPageNumbers(bool Value) { FResetPageNumbers = Value; }
  bool ShowFooterIfDrillDown() const { return FShowFooterIfDrillDown; }
  void SetShowFooterIfDrillDown(bool Value) { FShowFooterIfDrillDown = Value; }
  bool ShowChildIfDrillDown() const { return FShowChildIfDrillDown; }
  void SetShowChildIfDrillDown(bool Value) { FShowChildIfDrillDown = Value; }

  // The condition's last value (engine).
  Variant FLastValue;

 private:
  QString FCondition;
  QString FDrillName;
  bool FDrillDown = false;
  bool FExpandDrillDown = false;
  bool FShowFooterIfDrillDown = false;
  bool FShowChildIfDrillDown = false;
  bool FKeepTogether = false;
  bool FReprintOnNewPage = false;
  bool FResetPageNumbers = false;
};

class TvlxGroupFooter : public TvlxBand {
  VELMORA_CLASS(TvlxGroupFooter, TvlxBand)

 public:
  explicit TvlxGroupFooter(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowSplit).Default(false);
    VELMORA_PROP(Child);
    VELMORA_PROP(HideIfSingleDataRecord).Default(false);
    VELMORA_PROP(KeepChild).Default(false);
    VELMORA_PROP(PrintChildIfInvisible).Default(false);
    VELMORA_PROP(Stretched).Default(false);
  }

  bool HideIfSingleDataRecord() const { return FHideIfSingleDataRecord; }
  void SetHideIfSingleDataRecord(bool Value) { FHideIfSingleDataRecord = Value; }

 private:
  bool FHideIfSingleDataRecord = false;
};

class TvlxColumnHeader : public TvlxBand {
  VELMORA_CLASS(TvlxColumnHeader, TvlxBand)

 public:
  explicit TvlxColumnHeader(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Child);
    VELMORA_PROP(Stretched).Default(false);
  }
};

class TvlxColumnFooter : public TvlxBand {
  VELMORA_CLASS(TvlxColumnFooter, TvlxBand)

 public:
  explicit TvlxColumnFooter(TComponent* AOwner) : TvlxBand(AOwner) {}
};

class TvlxOverlay : public TvlxBand {
  VELMORA_CLASS(TvlxOverlay, TvlxBand)

 public:
  explicit TvlxOverlay(TComponent* AOwner) : TvlxBand(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(PrintOnTop).Default(false); }

  bool PrintOnTop() const { return FPrintOnTop; }
  void SetPrintOnTop(bool Value) { FPrintOnTop = Value; }

 private:
  bool FPrintOnTop = false;
};

// The band the engine prints objects placed directly on a page with, and
// the band that collects subreports printed on their parent.
class TvlxNullBand : public TvlxBand {
  VELMORA_CLASS(TvlxNullBand, TvlxBand)

 public:
  explicit TvlxNullBand(TComponent* AOwner) : TvlxBand(AOwner) {}
  // Forgets the listed objects first: they are not the band's to free.
  ~TvlxNullBand() override;

  // Lists objects of another parent (the page's objects outside every band)
  // first among the band's objects while it prints; they keep their parent,
  // so they still reach the page and the report. Unlist forgets them.
  void List(const std::vector<TvlxComponent*>& Objects);
  void Unlist();

 private:
  size_t FListed = 0;
};

// The eighteen band kinds in kind-number order.
const std::vector<TClass>& vlxBandKinds();

}  // namespace velmora
