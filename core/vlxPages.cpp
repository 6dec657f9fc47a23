/*
 * Implements the page kinds of a report: printable pages, dialog forms and data pages. A report
 * page keeps its paper size and margins in millimetres and derives its width and height from them;
 * an inner picture view holds its background, color and frame. A dialog page wraps a real form:
 * its setters push values to the form, UpdateBounds brings the form's bounds back, and the form's
 * events are passed to the report's handlers. Those events are connected by Initialize, which
 * ShowModal calls before it shows the form.
 */
#include "core/vlxPages.h"

#include <mutex>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

// ---------------------------------------------------------------- TvlxReportPage

void TvlxReportPage::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Orientation).Default(poPortrait);
  VELMORA_PROP(PaperWidth);
  VELMORA_PROP(PaperHeight);
  // The setters of PaperWidth and PaperHeight turn the size into vlxCustomPaperSize, so PaperSize
  // stands after them: values applied in this order keep their size code. Orientation stands
  // before the margins for a like reason, as its setter rotates them.
  VELMORA_PROP(PaperSize).NoDefault();
  VELMORA_PROP(LeftMargin);
  VELMORA_PROP(RightMargin);
  VELMORA_PROP(TopMargin);
  VELMORA_PROP(BottomMargin);
  VELMORA_PROP(MirrorMargins).Default(false);
  VELMORA_PROP(Columns).Default(0);
  VELMORA_PROP(ColumnWidth);
  VELMORA_PROP(ColumnPositions);
  VELMORA_PROP(Bin).Default(7);
  VELMORA_PROP(BinOtherPages).Default(7);
  VELMORA_PROP(BackPicture);
  VELMORA_PROP(BackPictureVisible).Default(true);
  VELMORA_PROP(BackPicturePrintable).Default(true);
  VELMORA_PROP(PageCount).Default(1);
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
  VELMORA_PROP(DataSet);
  VELMORA_PROP(DataSetName);
  VELMORA_PROP(Duplex).Default(dmNone);
  VELMORA_PROP(Frame);
  VELMORA_PROP(EndlessHeight).Default(false);
  VELMORA_PROP(EndlessWidth).Default(false);
  VELMORA_PROP(LargeDesignHeight).Default(false);
  VELMORA_PROP(OutlineText);
  VELMORA_PROP(PrintIfEmpty).Default(true);
  VELMORA_PROP(PrintOnPreviousPage).Default(false);
  VELMORA_PROP(ResetPageNumbers).Default(false);
  VELMORA_PROP(TitleBeforeHeader).Default(true);
  VELMORA_PROP(HGuides);
  VELMORA_PROP(VGuides);
  VELMORA_PROP(OnAfterPrint).Type(TypeInfo_TvlxNotifyEvent());
  VELMORA_PROP(OnBeforePrint).Type(TypeInfo_TvlxNotifyEvent());
  VELMORA_PROP(OnManualBuild).Type(TypeInfo_TvlxNotifyEvent());
}

TvlxReportPage::TvlxReportPage(TComponent* AOwner)
    : TvlxPage(AOwner),
      FBackPicture(new TvlxPictureView(nullptr)),
      FColumnPositions(new TStringList()),
      FDataSetLink(this),
      FHGuides(new TStringList()),
      FVGuides(new TStringList())
{
  FBackPicture->SetColor(clTransparent);
  FBackPicture->SetKeepAspectRatio(false);
  FOrientation = poPortrait;
  // Needs the orientation set above, which decides whether the looked-up width and height are
  // swapped.
  SetPaperSize(9);
}

TvlxReportPage::~TvlxReportPage()
{
  // A subreport that shows this page loses it.
  if (FSubReport) FSubReport->SetPage(nullptr);
  FBackPicture->Free();
  FColumnPositions->Free();
  FHGuides->Free();
  FVGuides->Free();
}

QString TvlxReportPage::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obRepPage"), QStringLiteral("Report page"));
}

TPicture* TvlxReportPage::BackPicture() const
{
  return FBackPicture->Picture();
}

void TvlxReportPage::SetBackPicture(TPicture* Value)
{
  FBackPicture->SetPicture(Value);
}

TColor TvlxReportPage::Color() const
{
  return FBackPicture->Color();
}

void TvlxReportPage::SetColor(TColor Value)
{
  FBackPicture->SetColor(Value);
}

TvlxFrame* TvlxReportPage::Frame() const
{
  return FBackPicture->Frame();
}

void TvlxReportPage::SetFrame(TvlxFrame* Value)
{
  FBackPicture->SetFrame(Value);
}

void TvlxReportPage::UpdateDimensions()
{
  SetWidth(Extended(RoundHalfEven(FPaperWidth * vl01mm)));
  SetHeight(Extended(RoundHalfEven(FPaperHeight * vl01mm)));
}

void TvlxReportPage::SetPaperWidth(Extended Value)
{
  // A length set by itself no longer belongs to a listed paper, so the size becomes custom.
  // SetSizeAndDimensions is the way to set lengths and keep a size code.
  FPaperWidth = vlxRoundTo8Places(Value);
  FPaperSize = vlxCustomPaperSize;
  UpdateDimensions();
}

void TvlxReportPage::SetPaperHeight(Extended Value)
{
  FPaperHeight = vlxRoundTo8Places(Value);
  FPaperSize = vlxCustomPaperSize;
  UpdateDimensions();
}

void TvlxReportPage::SetPaperSize(int Value)
{
  FPaperSize = Value;
  // A custom size brings no lengths of its own, so the present ones stay. They also stay when the
  // lookup below does not know the code, although the code itself is stored.
  if (Value >= vlxCustomPaperSize) return;
  Extended width = 0, height = 0;
  if (vlxLookupPaperSizeMM(Value, width, height)) {
    // The looked-up lengths are taken as those of the upright sheet, so landscape swaps them.
    if (FOrientation == poLandscape) std::swap(width, height);
    FPaperWidth = width;
    FPaperHeight = height;
  }
  UpdateDimensions();
}

void TvlxReportPage::SetSizeAndDimensions(int ASize, Extended AWidth, Extended AHeight)
{
  FPaperSize = ASize;
  FPaperWidth = vlxRoundTo8Places(AWidth);
  FPaperHeight = vlxRoundTo8Places(AHeight);
  UpdateDimensions();
}

void TvlxReportPage::SetOrientation(TPrinterOrientation Value)
{
  // Only a real change rotates the page; setting the same orientation twice must not swap the
  // lengths again. The margins turn with the paper: left 10, top 20, right 30, bottom 40 become
  // left 20, top 30, right 40, bottom 10 in landscape, and the portrait branch turns them back to
  // the first values.
  if (Value != FOrientation) {
    std::swap(FPaperWidth, FPaperHeight);
    const Extended left = FLeftMargin, right = FRightMargin, top = FTopMargin, bottom = FBottomMargin;
    if (Value == poLandscape) {
      FLeftMargin = top;
      FRightMargin = bottom;
      FTopMargin = right;
      FBottomMargin = left;
    } else {
      FLeftMargin = bottom;
      FRightMargin = top;
      FTopMargin = left;
      FBottomMargin = right;
    }
    FOrientation = Value;
    UpdateDimensions();
  }
  FOrientation = Value;
}

void TvlxReportPage::SetColumns(int Value)
{
  // Only too large a count is refused. Zero or a negative count is stored, empties the positions
  // and leaves the column width as it was.
  if (Value > MaxColumns)
    throw EPropertyError(
        vlxResourceText(QStringLiteral("prInvProp"), QStringLiteral("Invalid property value")));
  FColumns = Value;
  FColumnPositions->Clear();
  if (Value <= 0) return;
  // Width and positions are in millimetres: paper 210 wide with margins of 10 and two columns
  // gives a width of 95 and the positions 0 and 95. They are worked out only when Columns is set,
  // not when the paper or its orientation changes.
  FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / Value;
  for (int i = 0; i < Value; ++i)
    FColumnPositions->Add(FloatToStr(i * FColumnWidth));
}

void TvlxReportPage::SetPageCount(int Value)
{
  // A count below 1 is ignored and the previous one stays.
  if (Value >= 1) FPageCount = Value;
}

void TvlxReportPage::SetDefaults()
{
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 10;
  if (TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer()) {
    // The fields are written directly, because SetPaperWidth and SetPaperHeight would make the
    // size custom and SetOrientation would swap the lengths and rotate the margins. Without a
    // printer the page keeps its paper and only the margins change.
    FPaperSize = printer->DefPaper();
    FPaperWidth = printer->DefPaperWidth();
    FPaperHeight = printer->DefPaperHeight();
    FOrientation = printer->DefOrientation();
  }
  UpdateDimensions();
}

void TvlxReportPage::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

void TvlxReportPage::ClearGuides()
{
  FHGuides->Clear();
  FVGuides->Clear();
}

TvlxBand* TvlxReportPage::FindBand(TClass Band) const
{
  // Looks at the page's direct children and returns the first whose class is Band or descends from
  // it. The cast relies on the caller passing TvlxBand or a class derived from it.
  for (TvlxComponent* child : Objects())
    if (child->ClassType()->InheritsFrom(Band)) return static_cast<TvlxBand*>(child);
  return nullptr;
}

void TvlxReportPage::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                          Extended OffsetY)
{
  // The background fills the area inside the margins, so it is sized afresh from the paper at each
  // drawing and shifted by the left and top margins, scaled like the rest.
  FBackPicture->SetWidth((FPaperWidth - FLeftMargin - FRightMargin) * vl01mm);
  FBackPicture->SetHeight((FPaperHeight - FTopMargin - FBottomMargin) * vl01mm);
  if (!FBackPictureVisible || (IsPrinting() && !FBackPicturePrintable)) return;
  FBackPicture->Draw(Canvas, ScaleX, ScaleY, OffsetX + ScaleX * FLeftMargin * vl01mm,
                     OffsetY + ScaleY * FTopMargin * vl01mm);
}

void TvlxReportPage::AlignChildren()
{
  const Extended printableWidth = (FPaperWidth - FLeftMargin - FRightMargin) * vl01mm;
  const Extended printableHeight = (FPaperHeight - FTopMargin - FBottomMargin) * vl01mm;
  // The page takes the size of its printable area while its children are aligned, so that they
  // align to the margins and not to the paper's edge. UpdateDimensions at the end restores the
  // full paper size.
  SetWidth(printableWidth);
  SetHeight(printableHeight);
  inherited::AlignChildren();
  // Walks a copy of the list, so that a change to the page's children during alignment does not
  // upset the loop.
  for (TvlxComponent* child : std::vector<TvlxComponent*>(Objects())) {
    // By the class registry: prepared pages are aligned every time they are rebuilt.
    if (!child->InheritsFrom(TvlxBand::StaticClass())) continue;
    auto* band = static_cast<TvlxBand*>(child);
    if (band->Vertical()) {
      band->SetHeight(printableHeight - band->Top());
    } else if (FColumns > 1 && !dynamic_cast<TvlxNullBand*>(band) &&
               !dynamic_cast<TvlxReportSummary*>(band) && !dynamic_cast<TvlxPageHeader*>(band) &&
               !dynamic_cast<TvlxPageFooter*>(band) && !dynamic_cast<TvlxReportTitle*>(band) &&
               !dynamic_cast<TvlxOverlay*>(band)) {
      // With several columns an ordinary band is one column wide; the kinds excluded above span
      // the page like bands without columns. The column width is kept in millimetres and is
      // converted here.
      band->SetWidth(FColumnWidth * vl01mm);
    } else {
      band->SetWidth(Width() - band->Left());
    }
    // Comes after the band has its final size, since its own children align to that.
    band->AlignChildren();
  }
  UpdateDimensions();
}

// ---------------------------------------------------------------- TvlxDialogPage

TvlxDialogPage::TvlxDialogPage(TComponent* AOwner) : TvlxPage(AOwner), FForm(nullptr)
{
  // The form reads the thread-safe marker from the page's Tag while it is created.
  const int savedTag = Tag();
  TvlxReport* report = Report();
  SetTag(report && report->EnableThreadSafe() ? TvlxDialogForm::ThreadSafeTag : 0);
  try {
    FForm = new TvlxDialogForm(this);
  } catch (...) {
    SetTag(savedTag);
    throw;
  }
  SetTag(savedTag);
  FForm->SetKeyPreview(true);
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
  FForm->SetFont(Font());
  FBorderStyle = bsSizeable;
  FPosition = poScreenCenter;
  FWindowState = wsNormal;
  SetColor(clBtnFace);
  FForm->SetShowHint(true);
  FClientWidth = 0;
  FClientHeight = 0;
}

TvlxDialogPage::~TvlxDialogPage()
{
  std::lock_guard<std::recursive_mutex> lock(vlxTemplateLock());
  // The controls' windows live on the form: they go before it.
  DestroyChildren();
  FForm->Free();
  FForm = nullptr;
}

QString TvlxDialogPage::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDlgPage"), QStringLiteral("Dialog form"));
}

void TvlxDialogPage::FontChanged()
{
  inherited::FontChanged();
  // The form is null until the constructor has made it and again after the destructor has freed
  // it.
  if (FForm) FForm->SetFont(Font());
}

void TvlxDialogPage::SetLeft(Extended Value)
{
  inherited::SetLeft(Value);
  FForm->SetLeft(int(RoundHalfEven(Value)));
}

void TvlxDialogPage::SetTop(Extended Value)
{
  inherited::SetTop(Value);
  FForm->SetTop(int(RoundHalfEven(Value)));
}

void TvlxDialogPage::SetWidth(Extended Value)
{
  inherited::SetWidth(Value);
  // While the page loads, a client width already read takes precedence: the outer width is stored
  // in the page but not applied to the form, where it would alter the client area. SetHeight does
  // the same with the client height.
  if (IsLoading() && FClientWidth != 0) return;
  FForm->SetWidth(int(RoundHalfEven(Value)));
}

void TvlxDialogPage::SetHeight(Extended Value)
{
  inherited::SetHeight(Value);
  if (IsLoading() && FClientHeight != 0) return;
  FForm->SetHeight(int(RoundHalfEven(Value)));
}

Extended TvlxDialogPage::ClientWidth() const
{
  return FForm->ClientWidth();
}

void TvlxDialogPage::SetClientWidth(Extended Value)
{
  // The form works out its outer width from the client width, and the page then takes it over: a
  // client width of 400 on a form with 16 of borders gives a page width of 416. The inherited
  // setter is used because this class's own would write to the form again.
  FForm->SetClientWidth(int(RoundHalfEven(Value)));
  FClientWidth = Value;
  inherited::SetWidth(FForm->Width());
}

Extended TvlxDialogPage::ClientHeight() const
{
  return FForm->ClientHeight();
}

void TvlxDialogPage::SetClientHeight(Extended Value)
{
  FForm->SetClientHeight(int(RoundHalfEven(Value)));
  FClientHeight = Value;
  inherited::SetHeight(FForm->Height());
}

void TvlxDialogPage::SetCaption(const QString& Value)
{
  FCaption = Value;
  FForm->SetCaption(Value);
}

void TvlxDialogPage::SetColor(TColor Value)
{
  FColor = Value;
  FForm->SetColor(Value);
}

void TvlxDialogPage::UpdateBounds(TObject*)
{
  // Runs opposite to the setters: the form's bounds are the source, and calling SetLeft and its
  // like here would push them back to the form.
  SetBoundsFields(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
}

void TvlxDialogPage::Initialize()
{
  if (FForm->Visible()) FForm->Hide();
  FForm->SetPosition(FPosition);
  FForm->SetWindowState(FWindowState);
  FForm->SetOnActivate(TNotifyEvent(this, &TvlxDialogPage::FormActivate));
  FForm->SetOnClick(TNotifyEvent(this, &TvlxDialogPage::FormClick));
  FForm->SetOnCloseQuery(TCloseQueryEvent(this, &TvlxDialogPage::FormCloseQuery));
  FForm->SetOnDeactivate(TNotifyEvent(this, &TvlxDialogPage::FormDeactivate));
  FForm->SetOnHide(TNotifyEvent(this, &TvlxDialogPage::FormHide));
  FForm->SetOnKeyDown(TKeyEvent(this, &TvlxDialogPage::FormKeyDown));
  FForm->SetOnKeyPress(TKeyPressEvent(this, &TvlxDialogPage::FormKeyPress));
  FForm->SetOnKeyUp(TKeyEvent(this, &TvlxDialogPage::FormKeyUp));
  FForm->SetOnShow(TNotifyEvent(this, &TvlxDialogPage::FormShow));
  FForm->SetOnResize(TNotifyEvent(this, &TvlxDialogPage::FormResize));
  FForm->SetOnMouseMove(TMouseMoveEvent(this, &TvlxDialogPage::FormMouseMove));
}

int TvlxDialogPage::ShowModal()
{
  // A host without a user interface could never close the form: the page
  // is not shown and the report goes on with its controls' current values,
  // as if the user had confirmed them.
  if (!GetUIServices().ModalWindowsAllowed()) {
    FForm->SetModalResult(mrOk);
    return mrOk;
  }
  // Sets up position, window state and events afresh for each showing; the constructor connects
  // none of them.
  Initialize();
  FForm->SetBorderStyle(FBorderStyle);
  FForm->SetFormStyle(fsNormal);
  FForm->SetOnModify(TNotifyEvent(this, &TvlxDialogPage::UpdateBounds));
  // Puts the stay-on-top style back when ShowModal returns, also when it leaves by an exception.
  // The modal result is taken before this destructor runs.
  struct StayOnTop {
    TvlxDialogForm* Form;
    ~StayOnTop() { Form->SetFormStyle(fsStayOnTop); }
  } stayOnTop{FForm};
  return FForm->ShowModal();
}

void TvlxDialogPage::DoNotify(const TvlxNotifyEvent& Handler)
{
  if (TvlxReport* report = Report()) report->DoNotifyEvent(this, Handler, false);
}

void TvlxDialogPage::FormActivate(TObject*)
{
  // The bounds are refreshed first, so that the handlers find the form's actual place and size in
  // the page. The page's own handler runs before those of the controls, which are walked in a copy
  // because a handler may change the list.
  UpdateBounds(nullptr);
  DoNotify(FOnActivate);
  for (TvlxComponent* c : std::vector<TvlxComponent*>(AllObjects())) {
    auto* control = dynamic_cast<TvlxDialogControl*>(c);
    if (control && control->OnActivate) control->OnActivate(this);
  }
}

void TvlxDialogPage::FormClick(TObject*)
{
  DoNotify(FOnClick);
}

void TvlxDialogPage::FormDeactivate(TObject*)
{
  DoNotify(FOnDeactivate);
}

void TvlxDialogPage::FormHide(TObject*)
{
  DoNotify(FOnHide);
}

void TvlxDialogPage::FormShow(TObject*)
{
  DoNotify(FOnShow);
}

void TvlxDialogPage::FormResize(TObject*)
{
  DoNotify(FOnResize);
}

void TvlxDialogPage::FormCloseQuery(TObject*, bool& CanClose)
{
  TvlxReport* report = Report();
  if (!report) return;
  // The handler gets CanClose as a Variant it can change, and the answer is read back from the
  // same slot. Without a report the caller's value stands.
  std::vector<Variant> params{Variant(this), Variant(CanClose)};
  report->DoParamEvent(FOnCloseQuery, params, false);
  CanClose = params[1].AsBoolean();
}

void TvlxDialogPage::FormKey(const TvlxKeyEvent& Handler, quint16& Key, TShiftState Shift)
{
  TvlxReport* report = Report();
  if (!report) return;
  // Key and shift state go in as values, but only the key is read back, so a handler can replace
  // the key and not the shift state. The result is cut to 16 bits: 65537 would arrive as 1.
  std::vector<Variant> params{Variant(this), Variant(Key), Variant(vlxShiftStateByte(Shift))};
  report->DoParamEvent(Handler, params, false);
  Key = quint16(params[1].AsInteger());
}

void TvlxDialogPage::FormKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  FormKey(FOnKeyDown, Key, Shift);
}

void TvlxDialogPage::FormKeyUp(TObject*, quint16& Key, TShiftState Shift)
{
  FormKey(FOnKeyUp, Key, Shift);
}

void TvlxDialogPage::FormKeyPress(TObject*, QChar& Key)
{
  TvlxReport* report = Report();
  if (!report) return;
  std::vector<Variant> params{Variant(this), Variant(QString(Key))};
  report->DoParamEvent(FOnKeyPress, params, false);
  const QString text = VarToStr(params[1]);
  // The key travels as a string: an empty one returned by the handler becomes the null character,
  // and of a longer one only the first character counts, so "ab" gives "a".
  Key = text.isEmpty() ? QChar(0) : text[0];
}

void TvlxDialogPage::FormMouseMove(TObject*, TShiftState, int, int)
{
  if (TvlxReport* report = Report()) report->SetProgressMessage(QString(), true);
}

// ---------------------------------------------------------------- TvlxDataPage

TvlxDataPage::TvlxDataPage(TComponent* AOwner) : TvlxPage(AOwner)
{
  SetWidth(1000);
  SetHeight(1000);
}

QString TvlxDataPage::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDataPage"), QStringLiteral("obDataPage"));
}

}  // namespace velmora
