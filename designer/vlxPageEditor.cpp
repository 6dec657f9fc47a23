/*
 * Lets the user edit the paper, margins, trays, columns and other options of a report page. DoShow
 * converts the page's millimetres to the designer's units and fills the controls. While the dialog
 * is open, SizeChange, DimensionChange and ColumnsChange keep dependent fields in step, and
 * FUpdating stops them from reacting to values the code itself writes. OkBClick reads all controls
 * into one TValues and only then applies it to the page and to the pages of its subreports.
 */
#include "designer/vlxPageEditor.h"

#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerUnits.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// The bin DoShow looks up when the printer does not know the page's own bin.
constexpr int DefaultBin = 7;

// Indexed by int(FUnits), so the order must stay that of the unit enumeration.
const char* const UnitKeys[] = {"uCm", "uInch", "uPix", "uChar"};

}  // namespace

// One complete reading of the dialog, with lengths in millimetres whatever unit is shown. The
// column positions are text because the page stores them as strings. The plain fields have no
// initial values, so a field added here must be set in ReadValues as well as written in Apply.
struct TvlxPageEditorForm::TValues {
  TPrinterOrientation Orientation;
  int PaperSize;
  Extended Width, Height, Left, Top, Right, Bottom;
  int Bin, BinOtherPages, Columns;
  Extended ColumnWidth;
  QStringList ColumnPositions;
  bool PrintOnPreviousPage, MirrorMargins, EndlessWidth, EndlessHeight, LargeDesignHeight;
  TvlxDuplexMode Duplex;
};

// A page passed in wins; otherwise the designer's current page is used if it is a report page. The
// cast gives null for any other kind, and DoShow reads through FPage, so one of the two must
// supply a report page before the dialog is shown.
TvlxPageEditorForm::TvlxPageEditorForm(TvlxCustomDesigner* ADesigner, TvlxReportPage* APage)
    : TForm(ADesigner),
      FDesigner(ADesigner),
      FPage(APage ? APage : dynamic_cast<TvlxReportPage*>(ADesigner ? ADesigner->Page() : nullptr)),
      FUnits(vlxEditorUnits(ADesigner))
{
  // Lets the form see keys before the focused control does, which is how KeyDown catches F1 from
  // inside an edit.
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(2700));
  SetClientWidth(307);
  SetClientHeight(410);

  Pages = vlxPlaceControl<TPageControl>(this, this, 4, 4, 299, 366);
  auto* paper = new TTabSheet(this);
  paper->SetPageControl(Pages);
  paper->SetCaption(vlxTextById(2701));
  auto* other = new TTabSheet(this);
  other->SetPageControl(Pages);
  other->SetCaption(vlxTextById(2716));
  const QString unit = vlxGlobalResources().Get(QLatin1String(UnitKeys[int(FUnits)]));
  // A caption, the edit and the unit after it.
  const auto edit = [&](TWinControl* parent, int left, int top, int labelId, int width = 60) {
    vlxPlaceControl<TLabel>(this, parent, left, top + 3, 56, 16, labelId);
    auto* e = vlxPlaceControl<TEdit>(this, parent, left + 58, top, width, 21);
    vlxPlaceControl<TLabel>(this, parent, left + 62 + width, top + 3, 24, 16)->SetCaption(unit);
    return e;
  };

  auto* sizeG = vlxPlaceControl<TGroupBox>(this, paper, 6, 4, 282, 100, 2704);
  SizeCB = vlxPlaceControl<TComboBox>(this, sizeG, 8, 18, 266, 21);
  SizeCB->SetStyle(csDropDownList);
  SizeCB->SetOnChange(TNotifyEvent(this, &TvlxPageEditorForm::SizeChange));
  WidthE = edit(sizeG, 8, 46, 2702);
  // Setting the text from code raises this event too, so code that fills the edit sets FUpdating
  // first.
  WidthE->SetOnChange(TNotifyEvent(this, &TvlxPageEditorForm::DimensionChange));
  HeightE = edit(sizeG, 8, 72, 2703);
  HeightE->SetOnChange(TNotifyEvent(this, &TvlxPageEditorForm::DimensionChange));

  auto* orientG = vlxPlaceControl<TGroupBox>(this, paper, 6, 108, 282, 64, 2705);
  PortraitRB = vlxPlaceControl<TRadioButton>(this, orientG, 8, 18, 120, 18, 2714);
  // Checked before the handler is attached: SizeChange uses LandscapeRB and the two images, which
  // do not exist yet at this point.
  PortraitRB->SetChecked(true);
  PortraitRB->SetOnClick(TNotifyEvent(this, &TvlxPageEditorForm::SizeChange));
  LandscapeRB = vlxPlaceControl<TRadioButton>(this, orientG, 8, 40, 120, 18, 2715);
  LandscapeRB->SetOnClick(TNotifyEvent(this, &TvlxPageEditorForm::SizeChange));
  PortraitImg = vlxPlaceControl<TPaintBox>(this, orientG, 220, 16, 32, 40);
  LandscapeImg = vlxPlaceControl<TPaintBox>(this, orientG, 216, 20, 40, 32);
  PortraitImg->SetOnPaint(TNotifyEvent(this, &TvlxPageEditorForm::OrientationPaint));
  LandscapeImg->SetOnPaint(TNotifyEvent(this, &TvlxPageEditorForm::OrientationPaint));

  auto* marginG = vlxPlaceControl<TGroupBox>(this, paper, 6, 176, 282, 76, 2710);
  // Two columns of narrower edits, so that each unit ends before the next caption.
  MarginLeftE = edit(marginG, 8, 18, 2706, 44);
  // At left 8 with width 44, the unit label starts at 8 + 62 + 44 = 114 and is 24 wide. It ends at
  // 138, just before the second column at 142; the default width of 60 would take it to 154.
  MarginTopE = edit(marginG, 8, 46, 2707, 44);
  MarginRightE = edit(marginG, 142, 18, 2708, 44);
  MarginBottomE = edit(marginG, 142, 46, 2709, 44);
  for (TEdit* e : {MarginLeftE, MarginTopE, MarginRightE, MarginBottomE})
    e->SetWidth(44);

  auto* trayG = vlxPlaceControl<TGroupBox>(this, paper, 6, 256, 282, 76, 2711);
  vlxPlaceControl<TLabel>(this, trayG, 8, 21, 80, 16, 2712);
  Tray1CB = vlxPlaceControl<TComboBox>(this, trayG, 92, 18, 182, 21);
  Tray1CB->SetStyle(csDropDownList);
  vlxPlaceControl<TLabel>(this, trayG, 8, 49, 80, 16, 2713);
  Tray2CB = vlxPlaceControl<TComboBox>(this, trayG, 92, 46, 182, 21);
  Tray2CB->SetStyle(csDropDownList);

  auto* columnsG = vlxPlaceControl<TGroupBox>(this, other, 6, 4, 282, 150, 2717);
  vlxPlaceControl<TLabel>(this, columnsG, 8, 21, 56, 16, 2718);
  ColumnsNumberE = vlxPlaceControl<TEdit>(this, columnsG, 66, 18, 44, 21);
  ColumnsNumberE->SetReadOnly(true);
  UpDown1 = vlxPlaceControl<TUpDown>(this, columnsG, 110, 18, 16, 21);
  UpDown1->SetMin(0);
  // The edit is read-only, so the user changes the column count only with these arrows, which keep
  // it between 0 and MaxColumns.
  UpDown1->SetMax(TvlxReportPage::MaxColumns);
  UpDown1->SetAssociate(ColumnsNumberE);
  UpDown1->SetOnChanging(TNotifyEvent(this, &TvlxPageEditorForm::ColumnsChange));
  ColumnWidthE = edit(columnsG, 8, 46, 2719);
  vlxPlaceControl<TLabel>(this, columnsG, 8, 74, 56, 16, 2720);
  ColumnPositionsM = vlxPlaceControl<TMemo>(this, columnsG, 66, 74, 100, 68);

  auto* otherG = vlxPlaceControl<TGroupBox>(this, other, 6, 158, 282, 176, 2721);
  const auto check = [&](int top, int textId) {
    return vlxPlaceControl<TCheckBox>(this, otherG, 8, top, 266, 18, textId);
  };
  PrintOnPrevCB = check(18, 2723);
  MirrorMarginsCB = check(40, 2724);
  LargeHeightCB = check(62, 2725);
  EndlessWidthCB = check(84, 2726);
  EndlessHeightCB = check(106, 2727);
  vlxPlaceControl<TLabel>(this, otherG, 8, 137, 60, 16, 2722);
  DuplexCB = vlxPlaceControl<TComboBox>(this, otherG, 72, 134, 202, 21);
  DuplexCB->SetStyle(csDropDownList);
  // DoShow and ReadValues convert between the item index and TvlxDuplexMode directly, so the items
  // must stay in the order of that enumeration.
  for (const char* key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"})
    DuplexCB->Items()->Add(vlxGlobalResources().Get(QLatin1String(key)));

  OkB = vlxPlaceControl<TButton>(this, this, 146, 378, 75, 25, 1);
  OkB->SetDefault(true);
  // Unlike Cancel, OK gets no modal result here; OkBClick sets it once the values have been read
  // and applied.
  OkB->SetOnClick(TNotifyEvent(this, &TvlxPageEditorForm::OkBClick));
  CancelB = vlxPlaceControl<TButton>(this, this, 228, 378, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  vlxMirrorControls({this, sizeG, orientG, marginG, trayG, columnsG, otherG});
}

void TvlxPageEditorForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

TvlxCustomPrinter* TvlxPageEditorForm::Printer() const
{
  return vlxGlobalPrinters().Printer();
}

// X names the axis of the length: true for widths, column positions and the left and right
// margins, false for heights and the top and bottom margins.
QString TvlxPageEditorForm::ToText(Extended mm, bool X) const
{
  return vlxFloatToShortStr(vlxMmToUnits(FUnits, mm, X, false));
}

// The inverse of ToText, so a field must be read with the same X it was written with. Text that is
// no number raises EConvertError, which the callers either catch or pass on.
Extended TvlxPageEditorForm::ToMm(TEdit* Edit, bool X) const
{
  return vlxUnitsToMm(FUnits, vlxParseFloat(Edit->Text()), X, false);
}

void TvlxPageEditorForm::DoShow()
{
  // Without the flag, filling WidthE would run DimensionChange and move the paper list to its
  // first entry, and setting the column count would let ColumnsChange overwrite the width and
  // positions.
  FUpdating = true;
  TvlxCustomPrinter* printer = Printer();
  // 1. The printer's papers, the page's selected ("Custom" when unknown).
  SizeCB->Items()->Assign(printer->Papers());
  SizeCB->SetItemIndex(std::max(printer->PaperIndex(FPage->PaperSize()), 0));
  // 2. Size, orientation, margins.
  WidthE->SetText(ToText(FPage->PaperWidth(), true));
  HeightE->SetText(ToText(FPage->PaperHeight(), false));
  PortraitRB->SetChecked(FPage->Orientation() == poPortrait);
  LandscapeRB->SetChecked(FPage->Orientation() == poLandscape);
  MarginLeftE->SetText(ToText(FPage->LeftMargin(), true));
  MarginTopE->SetText(ToText(FPage->TopMargin(), false));
  MarginRightE->SetText(ToText(FPage->RightMargin(), true));
  MarginBottomE->SetText(ToText(FPage->BottomMargin(), false));
  // 3. The bins ("Default" for one the printer does not know).
  for (auto [combo, bin] : {std::pair{Tray1CB, FPage->Bin()}, std::pair{Tray2CB, FPage->BinOtherPages()}}) {
    combo->Items()->Assign(printer->Bins());
    int index = printer->BinIndex(bin);
    // Two steps back: first DefaultBin, and if that gives -1 as well, std::max(-1, 0) selects the
    // first entry.
    if (index < 0) index = std::max(printer->BinIndex(DefaultBin), 0);
    combo->SetItemIndex(index);
  }
  // 4. Columns.
  UpDown1->SetPosition(FPage->Columns());
  ColumnWidthE->SetText(ToText(FPage->ColumnWidth(), true));
  ColumnPositionsM->Lines()->Clear();
  for (int i = 0; i < FPage->ColumnPositions()->Count(); ++i) {
    Extended mm = 0;
    try {
      // Stored positions are text in millimetres; they are parsed here so that they can be shown
      // in the designer's units.
      mm = vlxParseFloat(FPage->ColumnPositions()->Strings(i));
    } catch (const EConvertError&) {
      // A stored position that is no number shows as 0.
    }
    ColumnPositionsM->Lines()->Add(ToText(mm, true));
  }
  // 5. The other options.
  PrintOnPrevCB->SetChecked(FPage->PrintOnPreviousPage());
  MirrorMarginsCB->SetChecked(FPage->MirrorMargins());
  EndlessHeightCB->SetChecked(FPage->EndlessHeight());
  EndlessWidthCB->SetChecked(FPage->EndlessWidth());
  LargeHeightCB->SetChecked(FPage->LargeDesignHeight());
  DuplexCB->SetItemIndex(int(FPage->Duplex()));
  UpdateOrientationImages();
  FUpdating = false;
  // The base class comes last, so an OnShow handler finds the controls already filled.
  TForm::DoShow();
}

// Both images follow LandscapeRB alone, so exactly one of them is visible.
void TvlxPageEditorForm::UpdateOrientationImages()
{
  // The button being checked may still show its partner checked.
  PortraitImg->SetVisible(!LandscapeRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
}

void TvlxPageEditorForm::DimensionChange(TObject*)
{
  if (FUpdating) return;
  FUpdating = true;
  // A typed width or height no longer belongs to a named paper, so the list goes to its first
  // entry, the custom size. FUpdating keeps this from running SizeChange, which would swap the
  // numbers being typed.
  SizeCB->SetItemIndex(0);
  FUpdating = false;
}

void TvlxPageEditorForm::SizeChange(TObject*)
{
  // Stands before the guard, so the images follow the radio buttons even while DoShow is filling
  // the controls.
  UpdateOrientationImages();
  if (FUpdating) return;
  TvlxCustomPrinter* printer = Printer();
  const int index = SizeCB->ItemIndex();
  // No selection counts as the custom size.
  const int code = index < 0 ? DMPAPER_USER : TvlxCustomPrinter::ItemCode(*SizeCB->Items(), index);
  // For a standard paper, a value that could not be read is passed on as 0.
  Extended width = 0, height = 0;
  try {
    width = ToMm(WidthE, true);
    height = ToMm(HeightE, false);
  } catch (const EConvertError&) {
    // A standard paper brings its own size; a custom one keeps the text.
    if (code == DMPAPER_USER) return;
  }
  // The custom size goes in turned, so that turning the page swaps the two.
  if (code == DMPAPER_USER) std::swap(width, height);
  // The global printer serves as the calculator: it gets the paper, the size and the orientation,
  // and the edits then show the size it returns. With a custom 100 by 200 in the edits, 200 and
  // 100 are passed. The page itself is not touched.
  printer->SetViewParams(code, width, height, LandscapeRB->Checked() ? poLandscape : poPortrait);
  // Writing the edits would otherwise run DimensionChange and turn the paper just chosen back into
  // the custom size.
  FUpdating = true;
  WidthE->SetText(ToText(printer->PaperWidth(), true));
  HeightE->SetText(ToText(printer->PaperHeight(), false));
  FUpdating = false;
}

void TvlxPageEditorForm::ColumnsChange(TObject*)
{
  if (FUpdating) return;
  // A count of 0 is laid out as one column, which also avoids dividing by zero; ReadValues still
  // stores the 0.
  const int n = std::max(UpDown1->Position(), 1);
  Extended width = 0;
  try {
    // The space between the side margins is shared equally. In millimetres, a width of 210 with
    // margins of 10 and two columns gives (210 - 10 - 10) / 2 = 95, and the positions become 0 and
    // 95.
    width = (ToMm(WidthE, true) - ToMm(MarginLeftE, true) - ToMm(MarginRightE, true)) / n;
  } catch (const EConvertError& e) {
    MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
    return;
  }
  ColumnWidthE->SetText(ToText(width, true));
  // The list is rebuilt from scratch, so positions typed by hand are lost when the column count
  // changes.
  ColumnPositionsM->Lines()->Clear();
  for (int i = 0; i < n; ++i)
    ColumnPositionsM->Lines()->Add(ToText(width * i, true));
}

// Changes nothing on the page. The first field that is no number ends the reading with
// EConvertError, which OkBClick reports.
TvlxPageEditorForm::TValues TvlxPageEditorForm::ReadValues() const
{
  TvlxCustomPrinter* printer = Printer();
  TValues v;
  v.Orientation = LandscapeRB->Checked() ? poLandscape : poPortrait;
  v.PaperSize = printer->PaperNameToNumber(SizeCB->Text());
  v.Width = ToMm(WidthE, true);
  v.Height = ToMm(HeightE, false);
  v.Left = ToMm(MarginLeftE, true);
  v.Top = ToMm(MarginTopE, false);
  v.Right = ToMm(MarginRightE, true);
  v.Bottom = ToMm(MarginBottomE, false);
  v.Bin = printer->BinNameToNumber(Tray1CB->Text());
  v.BinOtherPages = printer->BinNameToNumber(Tray2CB->Text());
  v.Columns = UpDown1->Position();
  v.ColumnWidth = ToMm(ColumnWidthE, true);
  for (int i = 0; i < ColumnPositionsM->Lines()->Count(); ++i) {
    const QString line = ColumnPositionsM->Lines()->Strings(i);
    // Empty lines are skipped, so a line break after the last position is no error.
    if (line.trimmed().isEmpty()) continue;
    v.ColumnPositions.append(vlxFloatToShortStr(vlxUnitsToMm(FUnits, vlxParseFloat(line), true, false)));
  }
  v.PrintOnPreviousPage = PrintOnPrevCB->Checked();
  v.MirrorMargins = MirrorMarginsCB->Checked();
  v.EndlessWidth = EndlessWidthCB->Checked();
  v.EndlessHeight = EndlessHeightCB->Checked();
  v.LargeDesignHeight = LargeHeightCB->Checked();
  // With nothing selected the index is -1, which becomes 0, the first mode.
  v.Duplex = TvlxDuplexMode(std::max(DuplexCB->ItemIndex(), 0));
  return v;
}

void TvlxPageEditorForm::Apply(TvlxReportPage* Page, const TValues& v) const
{
  // The size is set after the orientation, so the width and height read from the dialog are the
  // last ones written.
  Page->SetOrientation(v.Orientation);
  Page->SetSizeAndDimensions(v.PaperSize, v.Width, v.Height);
  Page->SetLeftMargin(v.Left);
  Page->SetTopMargin(v.Top);
  Page->SetRightMargin(v.Right);
  Page->SetBottomMargin(v.Bottom);
  Page->SetBin(v.Bin);
  Page->SetBinOtherPages(v.BinOtherPages);
  Page->SetColumns(v.Columns);
  Page->SetColumnWidth(v.ColumnWidth);
  // Cleared first, so the positions replace the old ones and do not pile up behind them.
  Page->ColumnPositions()->Clear();
  for (const QString& p : v.ColumnPositions)
    Page->ColumnPositions()->Add(p);
  Page->SetPrintOnPreviousPage(v.PrintOnPreviousPage);
  Page->SetMirrorMargins(v.MirrorMargins);
  Page->SetEndlessWidth(v.EndlessWidth);
  Page->SetEndlessHeight(v.EndlessHeight);
  Page->SetLargeDesignHeight(v.LargeDesignHeight);
  Page->SetDuplex(v.Duplex);
}

void TvlxPageEditorForm::OkBClick(TObject*)
{
  // Every field is read before anything changes: a bad number leaves the
  // page as it was and the dialog open.
  TValues values;
  try {
    values = ReadValues();
  } catch (const EConvertError& e) {
    MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
    return;
  }
  Apply(FPage, values);
  // Subreport pages take over all the settings, columns and margins included, so their own earlier
  // values are lost. A subreport without a page is skipped.
  for (TvlxComponent* object : FPage->AllObjects())
    if (auto* sub = dynamic_cast<TvlxSubreport*>(object))
      if (sub->Page()) Apply(sub->Page(), values);
  SetModalResult(mrOk);
}

// Shows the dialog modally and returns when it closes. True means the settings have already been
// written to the page, since OkBClick sets mrOk only after applying them.
bool vlxEditPageSettings(TvlxCustomDesigner* Designer, TvlxReportPage* Page)
{
  TvlxPageEditorForm form(Designer, Page);
  return form.ShowModal() == mrOk;
}

void TvlxPageEditorForm::OrientationPaint(TObject* Sender)
{
  vlxPaintSheetImage(static_cast<TPaintBox*>(Sender));
}

void vlxPaintSheetImage(TPaintBox* Box)
{
  // A sheet with a folded corner and a few lines of text.
  TCanvas* canvas = Box->Canvas();
  const int w = Box->Width(), h = Box->Height();
  canvas->Brush()->SetColor(clWhite);
  canvas->Pen()->SetColor(clBlack);
  // The outline ends at w - 1 and h - 1 to stay inside the box, and the cut from (w - 8, 0) to (w
  // - 1, 7) forms the corner.
  canvas->Polygon({TPoint{0, 0}, TPoint{w - 8, 0}, TPoint{w - 1, 7}, TPoint{w - 1, h - 1}, TPoint{0, h - 1}});
  canvas->Pen()->SetColor(clGray);
  // The number of lines follows the height: a box 40 high gets six, at 8, 13, 18, 23, 28 and 33,
  // and one 32 high gets four, the last at 23.
  for (int y = 8; y < h - 4; y += 5) {
    canvas->MoveTo(4, y);
    canvas->LineTo(w - 5, y);
  }
}

}  // namespace velmora
