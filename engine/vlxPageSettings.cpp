/*
 * A modal dialog for the size, orientation and margins of one report page. The constructor builds
 * the controls, FormShow fills them from FPage, and FormHide writes them back only after OK. In
 * between the page is not touched: a chosen paper or orientation is tried out on the global
 * printer, and the resulting size goes into the edit boxes. FUpdating is set while code fills
 * controls, so that the size handlers do not take this for user input. FPage must be set before
 * the form is shown, or nothing is filled or written.
 */
#include "engine/vlxPageSettings.h"

#include <memory>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/IniFiles.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

constexpr Extended kMillimetresPerInch = 25.4;

// A sheet upright or lying, with lines of text on it.
void DrawSheet(TImage& Image, bool Landscape)
{
  const int w = Landscape ? 44 : 32;
  const int h = Landscape ? 32 : 44;
  TBitmap bitmap;
  bitmap.SetSize(48, 48);
  TCanvas& c = *bitmap.Canvas();
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(TRect{0, 0, 48, 48});
  c.Brush()->SetColor(clWhite);
  c.Pen()->SetColor(clBlack);
  // Centres the sheet in the 48 by 48 bitmap: an upright one of 32 by 44 starts at 8, 2.
  const int x = (48 - w) / 2, y = (48 - h) / 2;
  c.Rectangle(x, y, x + w, y + h);
  // The text lines keep clear of the sheet's edges. Upright they run from 8 to 38 in steps of 5,
  // seven lines; lying from 14 to 34, five lines.
  for (int line = y + 6; line < y + h - 4; line += 5) {
    c.MoveTo(x + 4, line);
    c.LineTo(x + w - 4, line);
  }
  Image.Picture()->SetGraphic(&bitmap);
}

}  // namespace

TvlxPageSettingsForm::TvlxPageSettingsForm(TComponent* AOwner) : TForm(AOwner)
{
  SetCaption(vlxTextById(400));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(353, 305);
  SetKeyPreview(true);

  SizeL = vlxPlaceGroup(this, 8, 4, 337, 105, 403);
  SizeCB = vlxPlaceControl<TComboBox>(this, SizeL, 12, 20, 313, 21);
  SizeCB->SetStyle(csDropDownList);
  WidthL = vlxPlaceControl<TLabel>(this, SizeL, 12, 52, 60, 16, 401);
  WidthE = vlxPlaceControl<TEdit>(this, SizeL, 80, 48, 61, 21);
  // The unit labels get no text here, as the unit is known only in FormShow.
  UnitL1 = vlxPlaceControl<TLabel>(this, SizeL, 148, 52, 30, 16);
  HeightL = vlxPlaceControl<TLabel>(this, SizeL, 12, 80, 60, 16, 402);
  HeightE = vlxPlaceControl<TEdit>(this, SizeL, 80, 76, 61, 21);
  UnitL2 = vlxPlaceControl<TLabel>(this, SizeL, 148, 80, 30, 16);

  OrientationL = vlxPlaceGroup(this, 8, 112, 161, 105, 404);
  PortraitRB = vlxPlaceControl<TRadioButton>(this, OrientationL, 12, 24, 89, 17, 410);
  LandscapeRB = vlxPlaceControl<TRadioButton>(this, OrientationL, 12, 48, 89, 17, 411);
  // Both pictures take the same place, and UpdateOrientationPictures shows one of them at a time.
  PortraitImg = vlxPlaceControl<TImage>(this, OrientationL, 104, 24, 48, 48);
  LandscapeImg = vlxPlaceControl<TImage>(this, OrientationL, 104, 24, 48, 48);
  DrawSheet(*PortraitImg, false);
  DrawSheet(*LandscapeImg, true);

  MarginsL = vlxPlaceGroup(this, 176, 112, 169, 133, 409);
  LeftL = vlxPlaceControl<TLabel>(this, MarginsL, 12, 24, 40, 16, 405);
  MarginLeftE = vlxPlaceControl<TEdit>(this, MarginsL, 56, 20, 41, 21);
  UnitL3 = vlxPlaceControl<TLabel>(this, MarginsL, 100, 24, 20, 16);
  TopL = vlxPlaceControl<TLabel>(this, MarginsL, 12, 52, 40, 16, 406);
  MarginTopE = vlxPlaceControl<TEdit>(this, MarginsL, 56, 48, 41, 21);
  UnitL4 = vlxPlaceControl<TLabel>(this, MarginsL, 100, 52, 20, 16);
  RightL = vlxPlaceControl<TLabel>(this, MarginsL, 12, 80, 40, 16, 407);
  MarginRightE = vlxPlaceControl<TEdit>(this, MarginsL, 56, 76, 41, 21);
  UnitL5 = vlxPlaceControl<TLabel>(this, MarginsL, 100, 80, 20, 16);
  BottomL = vlxPlaceControl<TLabel>(this, MarginsL, 12, 104, 40, 16, 408);
  MarginBottomE = vlxPlaceControl<TEdit>(this, MarginsL, 56, 100, 41, 21);
  UnitL6 = vlxPlaceControl<TLabel>(this, MarginsL, 100, 104, 20, 16);

  OtherL = vlxPlaceGroup(this, 8, 220, 161, 53, 412);
  ApplyToCurRB = vlxPlaceControl<TRadioButton>(this, OtherL, 12, 16, 145, 17, 413);
  ApplyToAllRB = vlxPlaceControl<TRadioButton>(this, OtherL, 12, 32, 145, 17, 414);
  // The current page alone is the default, for which NeedRebuild gives false.
  ApplyToCurRB->SetChecked(true);

  OKB = vlxPlaceControl<TButton>(this, this, 190, 276, 75, 25, 1);
  OKB->SetDefault(true);
  // FormHide tests this result to tell acceptance from every other way of closing.
  OKB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 270, 276, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // Handlers are connected last, when the controls they use exist, so that building the form does
  // not run them.
  SetOnShow(TNotifyEvent(this, &TvlxPageSettingsForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxPageSettingsForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxPageSettingsForm::FormKeyDown));
  PortraitRB->SetOnClick(TNotifyEvent(this, &TvlxPageSettingsForm::OrientationClick));
  LandscapeRB->SetOnClick(TNotifyEvent(this, &TvlxPageSettingsForm::OrientationClick));
  SizeCB->SetOnChange(TNotifyEvent(this, &TvlxPageSettingsForm::SizeCBClick));
  WidthE->SetOnChange(TNotifyEvent(this, &TvlxPageSettingsForm::SizeEChange));
  HeightE->SetOnChange(TNotifyEvent(this, &TvlxPageSettingsForm::SizeEChange));
}

TvlxPageSettingsForm::~TvlxPageSettingsForm() = default;

bool TvlxPageSettingsForm::NeedRebuild() const
{
  // The form writes its values to FPage only; the choice of all pages is passed on to the caller
  // through this answer.
  return ApplyToAllRB->Checked();
}

QString TvlxPageSettingsForm::ToUnits(Extended Millimetres) const
{
  // The page measures in millimetres. Any unit other than inches is shown as centimetres: 210 mm
  // become 21 cm, or 210 / 25.4, about 8.27 inches.
  return vlxFloatToShortStr(FUnits == duInches ? Millimetres / kMillimetresPerInch : Millimetres / 10);
}

Extended TvlxPageSettingsForm::FromUnits(const QString& Text) const
{
  // The reverse of ToUnits: 2.5 typed in centimetres gives 25 mm, in inches 63.5 mm.
  const Extended value = vlxParseFloat(Text);
  return FUnits == duInches ? value * kMillimetresPerInch : value * 10;
}

TPrinterOrientation TvlxPageSettingsForm::ChosenOrientation() const
{
  return LandscapeRB->Checked() ? poLandscape : poPortrait;
}

int TvlxPageSettingsForm::ChosenPaper() const
{
  // The list holds the printer's papers in its order; papers are told by
  // code, as their names need not be unique.
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  // Without a printer or a list of papers there is no code to look up, so the size counts as a
  // custom one.
  if (!printer || printer->Papers()->Count() == 0) return DMPAPER_USER;
  const int index = SizeCB->ItemIndex();
  // An index outside the list, such as -1 for no selection, falls back to the first paper.
  return TvlxCustomPrinter::ItemCode(*printer->Papers(),
                                     index >= 0 && index < printer->Papers()->Count() ? index : 0);
}

void TvlxPageSettingsForm::UpdateOrientationPictures()
{
  // Both lines follow LandscapeRB alone, so exactly one picture shows even before either button is
  // checked.
  PortraitImg->SetVisible(!LandscapeRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
}

void TvlxPageSettingsForm::FormShow(TObject*)
{
  // Held during the whole filling: otherwise setting the width would run SizeEChange, which moves
  // the paper list back to its first entry.
  FUpdating = true;
  FUnits = duCM;
  if (FReport) {
    // The ini object is owned here and freed at the end of the block.
    std::unique_ptr<TCustomIniFile> ini(FReport->GetIniFile());
    if (ini) {
      const int units =
          ini->ReadInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), 0);
      // A stored number outside this range is ignored and centimetres stay in use.
      if (units >= int(duCM) && units <= int(duChars)) FUnits = TvlxDesignerUnits(units);
    }
  }
  const QString unit =
      vlxGlobalResources().Get(FUnits == duInches ? QStringLiteral("uInch") : QStringLiteral("uCm"));
  for (TLabel* label : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6})
    label->SetCaption(unit);

  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  SizeCB->Items()->Clear();
  if (printer) SizeCB->Items()->Assign(printer->Papers());
  if (FPage) {
    // A paper the printer does not list, or no printer at all, selects the first entry. The page's
    // real width and height still appear in the boxes.
    const int index = printer ? printer->PaperIndex(FPage->PaperSize()) : -1;
    SizeCB->SetItemIndex(index >= 0 ? index : 0);
    WidthE->SetText(ToUnits(FPage->PaperWidth()));
    HeightE->SetText(ToUnits(FPage->PaperHeight()));
    if (FPage->Orientation() == poLandscape)
      LandscapeRB->SetChecked(true);
    else
      PortraitRB->SetChecked(true);
    MarginLeftE->SetText(ToUnits(FPage->LeftMargin()));
    MarginTopE->SetText(ToUnits(FPage->TopMargin()));
    MarginRightE->SetText(ToUnits(FPage->RightMargin()));
    MarginBottomE->SetText(ToUnits(FPage->BottomMargin()));
  }
  // Called directly, so that the picture is right even when there is no page and no button was
  // set.
  UpdateOrientationPictures();
  FUpdating = false;
}

void TvlxPageSettingsForm::FormHide(TObject*)
{
  if (ModalResult() != mrOk || !FPage) return;
  // The orientation first: the page turns its paper and margins with it.
  FPage->SetOrientation(ChosenOrientation());
  // The boxes already hold the sides for the chosen orientation, so they replace whatever the turn
  // made of the paper size. The margins below are set again for the same reason.
  FPage->SetPaperWidth(FromUnits(WidthE->Text()));
  FPage->SetPaperHeight(FromUnits(HeightE->Text()));
  FPage->SetPaperSize(ChosenPaper());
  FPage->SetLeftMargin(FromUnits(MarginLeftE->Text()));
  FPage->SetTopMargin(FromUnits(MarginTopE->Text()));
  FPage->SetRightMargin(FromUnits(MarginRightE->Text()));
  FPage->SetBottomMargin(FromUnits(MarginBottomE->Text()));
  // Comes last, so that the children are aligned to the final size and margins.
  FPage->AlignChildren();
}

void TvlxPageSettingsForm::OrientationClick(TObject*)
{
  UpdateOrientationPictures();
  // The sides depend on the orientation, so the size is worked out again. While FormShow fills the
  // form this call returns at once.
  SizeCBClick(nullptr);
}

void TvlxPageSettingsForm::SizeCBClick(TObject*)
{
  if (FUpdating) return;
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (!printer) return;
  const int paper = ChosenPaper();
  const Extended width = FromUnits(WidthE->Text());
  const Extended height = FromUnits(HeightE->Text());
  // A custom size turns by exchanging its two sides.
  if (paper == DMPAPER_USER)
    printer->SetViewParams(paper, height, width, ChosenOrientation());
  else
    printer->SetViewParams(paper, width, height, ChosenOrientation());
  // Without the flag the new texts would run SizeEChange, which would replace the paper just
  // chosen by the first entry.
  FUpdating = true;
  WidthE->SetText(ToUnits(printer->PaperWidth()));
  HeightE->SetText(ToUnits(printer->PaperHeight()));
  FUpdating = false;
}

void TvlxPageSettingsForm::SizeEChange(TObject*)
{
  if (FUpdating) return;
  // A typed size is a custom one.
  FUpdating = true;
  // Relies on the first paper in the list being the custom one. The flag keeps SizeCBClick from
  // running and overwriting the number while it is being typed.
  SizeCB->SetItemIndex(0);
  FUpdating = false;
}

void TvlxPageSettingsForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  // KeyPreview, set in the constructor, brings keys here before the focused control gets them, so
  // F1 works from each field.
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
