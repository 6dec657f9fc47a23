// Pages: the children of a report. A report page holds bands and carries
// the paper (sizes and margins in millimetres, the component's Width and
// Height being the paper in pixels at 96 per inch); a dialog page is a form
// with controls that the report shows while it runs; a data page holds the
// report's database objects.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogForm.h"
#include "core/vlxPrinter.h"
#include "core/vlxReportOptions.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

class TvlxBand;
class TvlxDataSet;
class TvlxPictureView;
class TvlxSubreport;

// Pixels per millimetre at 96 pixels per inch.
inline constexpr Extended vl01mm = 3.77953;
// Report pixels of a millimetre, a centimetre, a tenth of an inch and an inch.
inline constexpr Extended vl01cm = vl01mm;
inline constexpr Extended vl1cm = 10 * vl01mm;
inline constexpr Extended vl01in = 9.6;
inline constexpr Extended vl1in = 96;
// The paper code of a custom size.
inline constexpr int vlxCustomPaperSize = 256;

class TvlxPage : public TvlxComponent {
  VELMORA_CLASS(TvlxPage, TvlxComponent)

 public:
  explicit TvlxPage(TComponent* AOwner) : TvlxComponent(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Font).Stored(&TvlxPage::IsFontStored);
    VELMORA_PROP(Visible).Default(true);
  }
};

class TvlxReportPage : public TvlxPage {
  VELMORA_CLASS(TvlxReportPage, TvlxPage)

 public:
  // A4 portrait (794 x 1123 pixels), margins 0, bins 7, one page.
  explicit TvlxReportPage(TComponent* AOwner);
  ~TvlxReportPage() override;

  // Published in the order templates are read in (Orientation before the
  // paper sizes, the code last).
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() const override;
  // Margins 10 and the current printer's default paper and orientation.
  virtual void SetDefaults();
  // Stores the code and the sizes (rounded to 8 places) and updates the pixel size.
  void SetSizeAndDimensions(int ASize, Extended AWidth, Extended AHeight);
  // The first child band of that class (or a descendant); nullptr.
  TvlxBand* FindBand(TClass Band) const;
  // True while a subreport shows this page.
  bool IsSubReport() const { return FSubReport != nullptr; }
  void ClearGuides();
  // Draws the background (colour, picture, frame) over the printable area.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY);
  // Sizes the bands to the printable area (columns and vertical bands
  // included), aligns their children, then restores the paper size.
  void AlignChildren() override;

  TPrinterOrientation Orientation() const { return FOrientation; }
  // Turns the paper and the margins.
  void SetOrientation(TPrinterOrientation Value);
  Extended PaperWidth() const { return FPaperWidth; }
  // Rounded to 8 places; the paper becomes custom (256).
  virtual void SetPaperWidth(Extended Value);
  Extended PaperHeight() const { return FPaperHeight; }
  virtual void SetPaperHeight(Extended Value);
  int PaperSize() const { return FPaperSize; }
  // A code below 256 takes its size from the paper table (turned for
  // landscape); an unknown code leaves the size.
  virtual void SetPaperSize(int Value);
  Extended LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(Extended Value) { FLeftMargin = Value; }
  Extended RightMargin() const { return FRightMargin; }
  void SetRightMargin(Extended Value) { FRightMargin = Value; }
  Extended TopMargin() const { return FTopMargin; }
  void SetTopMargin(Extended Value) { FTopMargin = Value; }
  Extended BottomMargin() const { return FBottomMargin; }
  void SetBottomMargin(Extended Value) { FBottomMargin = Value; }
  bool MirrorMargins() const { return FMirrorMargins; }
  void SetMirrorMargins(bool Value) { FMirrorMargins = Value; }
  int Columns() const { return FColumns; }
  // Equal columns over the printable width, their left edges in
  // ColumnPositions. A count above MaxColumns raises "Invalid property
  // value" (a template could otherwise ask for millions of positions).
  void SetColumns(int Value);
  static constexpr int MaxColumns = 1000;
  Extended ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(Extended Value) { FColumnWidth = Value; }
  TStringList* ColumnPositions() const { return FColumnPositions; }
  void SetColumnPositions(TStringList* Value) { FColumnPositions->Assign(Value); }
  int Bin() const { return FBin; }
  void SetBin(int Value) { FBin = Value; }
  int BinOtherPages() const { return FBinOtherPages; }
  void SetBinOtherPages(int Value) { FBinOtherPages = Value; }
  // Colour, frame and picture of the page are those of its background view.
  TPicture* BackPicture() const;
  void SetBackPicture(TPicture* Value);
  bool BackPictureVisible() const { return FBackPictureVisible; }
  void SetBackPictureVisible(bool Value) { FBackPictureVisible = Value; }
  bool BackPicturePrintable() const { return FBackPicturePrintable; }
  void SetBackPicturePrintable(bool Value) { FBackPicturePrintable = Value; }
  int PageCount() const { return FPageCount; }
  // Values below 1 are ignored.
  void SetPageCount(int Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TvlxDataSet* DataSet() const { return FDataSetLink.DataSet(); }
  void SetDataSet(TvlxDataSet* Value) { FDataSetLink.SetDataSet(Value); }
  QString DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const QString& Value) { FDataSetLink.SetName(Value); }
  TvlxDuplexMode Duplex() const { return FDuplex; }
  void SetDuplex(TvlxDuplexMode Value) { FDuplex = Value; }
  TvlxFrame* Frame() const;
  void SetFrame(TvlxFrame* Value);
  // The view that draws the page's background.
  TvlxPictureView* BackPictureView() const { return FBackPicture; }
  bool EndlessHeight() const { return FEndlessHeight; }
  void SetEndlessHeight(bool Value) { FEndlessHeight = Value; }
  bool EndlessWidth() const { return FEndlessWidth; }
  void SetEndlessWidth(bool Value) { FEndlessWidth = Value; }
  bool LargeDesignHeight() const { return FLargeDesignHeight; }
  void SetLargeDesignHeight(bool Value) { FLargeDesignHeight = Value; }
  const QString& OutlineText() const { return FOutlineText; }
  void SetOutlineText(const QString& Value) { FOutlineText = Value; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool Value) { FPrintIfEmpty = Value; }
  bool PrintOnPreviousPage() const { return FPrintOnPreviousPage; }
  void SetPrintOnPreviousPage(bool Value) { FPrintOnPreviousPage = Value; }
  bool ResetPageNumbers() const { return FResetPageNumbers; }
  void SetResetPageNumbers(bool Value) { FResetPageNumbers = Value; }
  bool TitleBeforeHeader() const { return FTitleBeforeHeader; }
  void SetTitleBeforeHeader(bool Value) { FTitleBeforeHeader = Value; }
  TStringList* HGuides() const { return FHGuides; }
  void SetHGuides(TStringList* Value) { FHGuides->Assign(Value); }
  TStringList* VGuides() const { return FVGuides; }
  void SetVGuides(TStringList* Value) { FVGuides->Assign(Value); }
  const TvlxNotifyEvent& OnManualBuild() const { return FOnManualBuild; }
  void SetOnManualBuild(const TvlxNotifyEvent& Value) { FOnManualBuild = Value; }
  const TvlxNotifyEvent& OnAfterPrint() const { return FOnAfterPrint; }
  void SetOnAfterPrint(const TvlxNotifyEvent& Value) { FOnAfterPrint = Value; }
  const TvlxNotifyEvent& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const TvlxNotifyEvent& Value) { FOnBeforePrint = Value; }

  // The subreport that shows this page; it keeps the link up to date.
  TvlxSubreport* SubReport() const { return FSubReport; }
  void SetSubReport(TvlxSubreport* Value) { FSubReport = Value; }

  // The engine's band lists.
  std::vector<TvlxBand*> FSubBands;
  std::vector<TvlxBand*> FVSubBands;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Width and Height := the paper in pixels.
  void UpdateDimensions();
  // BaseName "Page".
  QString BaseNameWord() const override { return QStringLiteral("Report"); }

 private:
  TvlxPictureView* FBackPicture;
  int FBin = 7;
  int FBinOtherPages = 7;
  Extended FBottomMargin = 0;
  int FColumns = 0;
  Extended FColumnWidth = 0;
  TStringList* FColumnPositions;
  TvlxDataSetLink FDataSetLink;
  TvlxDuplexMode FDuplex = dmNone;
  bool FEndlessHeight = false;
  bool FEndlessWidth = false;
  TStringList* FHGuides;
  bool FLargeDesignHeight = false;
  Extended FLeftMargin = 0;
  bool FMirrorMargins = false;
  TPrinterOrientation FOrientation = poPortrait;
  QString FOutlineText;
  bool FPrintIfEmpty = true;
  bool FPrintOnPreviousPage = false;
  bool FResetPageNumbers = false;
  Extended FRightMargin = 0;
  TvlxSubreport* FSubReport = nullptr;
  bool FTitleBeforeHeader = true;
  Extended FTopMargin = 0;
  TStringList* FVGuides;
  TvlxNotifyEvent FOnAfterPrint;
  TvlxNotifyEvent FOnBeforePrint;
  TvlxNotifyEvent FOnManualBuild;
  bool FBackPictureVisible = true;
  bool FBackPicturePrintable = true;
  int FPageCount = 1;
  Extended FPaperHeight = 0;
  int FPaperSize = 0;
  Extended FPaperWidth = 0;
};

class TvlxDialogPage : public TvlxPage {
  VELMORA_CLASS(TvlxDialogPage, TvlxPage)

 public:
  explicit TvlxDialogPage(TComponent* AOwner);
  // Holds the process-wide template lock while the page and its form go.
  ~TvlxDialogPage() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BorderStyle).Default(bsSizeable);
    VELMORA_PROP(Caption);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clBtnFace);
    VELMORA_PROP(Height);
    VELMORA_PROP(ClientHeight);
    VELMORA_PROP(Left);
    VELMORA_PROP(Position).Default(poScreenCenter);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(ClientWidth);
    VELMORA_PROP(WindowState).Default(wsNormal);
    VELMORA_PROP(OnActivate).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnClick).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnCloseQuery).Type(TypeInfo_TvlxCloseQueryEvent());
    VELMORA_PROP(OnDeactivate).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnHide).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnKeyDown).Type(TypeInfo_TvlxKeyEvent());
    VELMORA_PROP(OnKeyPress).Type(TypeInfo_TvlxKeyPressEvent());
    VELMORA_PROP(OnKeyUp).Type(TypeInfo_TvlxKeyEvent());
    VELMORA_PROP(OnShow).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnResize).Type(TypeInfo_TvlxNotifyEvent());
  }

  QString GetDescription() const override;
  TWinControl* ContainerWindow() const override { return FForm; }
  // Hides the form, gives it the page's position and window state and
  // routes its events to the page.
  void Initialize();
  // Shows the form modally and returns the modal result; afterwards the
  // form stays a stay-on-top window.
  int ShowModal();

  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetWidth(Extended Value) override;
  void SetHeight(Extended Value) override;
  Extended ClientWidth() const;
  void SetClientWidth(Extended Value);
  Extended ClientHeight() const;
  void SetClientHeight(Extended Value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value) { FWindowState = Value; }
  int ModalResult() const { return FForm->ModalResult(); }
  void SetModalResult(int Value) { FForm->SetModalResult(Value); }
  TvlxDialogForm* DialogForm() const { return FForm; }

  const TvlxNotifyEvent& OnActivate() const { return FOnActivate; }
  void SetOnActivate(const TvlxNotifyEvent& Value) { FOnActivate = Value; }
  const TvlxNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(const TvlxNotifyEvent& Value) { FOnClick = Value; }
  const TvlxCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(const TvlxCloseQueryEvent& Value) { FOnCloseQuery = Value; }
  const TvlxNotifyEvent& OnDeactivate() const { return FOnDeactivate; }
  void SetOnDeactivate(const TvlxNotifyEvent& Value) { FOnDeactivate = Value; }
  const TvlxNotifyEvent& OnHide() const { return FOnHide; }
  void SetOnHide(const TvlxNotifyEvent& Value) { FOnHide = Value; }
  const TvlxKeyEvent& OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(const TvlxKeyEvent& Value) { FOnKeyDown = Value; }
  const TvlxKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const TvlxKeyPressEvent& Value) { FOnKeyPress = Value; }
  const TvlxKeyEvent& OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(const TvlxKeyEvent& Value) { FOnKeyUp = Value; }
  const TvlxNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(const TvlxNotifyEvent& Value) { FOnShow = Value; }
  const TvlxNotifyEvent& OnResize() const { return FOnResize; }
  void SetOnResize(const TvlxNotifyEvent& Value) { FOnResize = Value; }

 protected:
  void FontChanged() override;

 private:
  void UpdateBounds(TObject* Sender);
  void DoNotify(const TvlxNotifyEvent& Handler);
  void FormActivate(TObject* Sender);
  void FormClick(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKey(const TvlxKeyEvent& Handler, quint16& Key, TShiftState Shift);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void FormKeyUp(TObject* Sender, quint16& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, QChar& Key);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

  TFormBorderStyle FBorderStyle = bsSizeable;
  QString FCaption;
  TColor FColor = clBtnFace;
  TvlxDialogForm* FForm;
  TvlxNotifyEvent FOnActivate;
  TvlxNotifyEvent FOnClick;
  TvlxNotifyEvent FOnDeactivate;
  TvlxNotifyEvent FOnHide;
  TvlxKeyEvent FOnKeyDown;
  TvlxKeyPressEvent FOnKeyPress;
  TvlxKeyEvent FOnKeyUp;
  TvlxNotifyEvent FOnResize;
  TvlxNotifyEvent FOnShow;
  TvlxCloseQueryEvent FOnCloseQuery;
  TPosition FPosition = poScreenCenter;
  TWindowState FWindowState = wsNormal;
  Extended FClientWidth = 0;
  Extended FClientHeight = 0;
};

class TvlxDataPage : public TvlxPage {
  VELMORA_CLASS(TvlxDataPage, TvlxPage)

 public:
  // 1000 x 1000 pixels.
  explicit TvlxDataPage(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Height);
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
  }

  QString GetDescription() const override;
};

}  // namespace velmora
