/*
 * Builds the controls of the text and frame tool bars, turns clicks and entries into formatting
 * commands and shows the state of the selection. A control's tag is its command number: apart from
 * the highlight button, handlers fill a TvlxFormatValue and pass it with the tag to Run, which
 * hands both to the designer form. In the other direction Update collects the selection, lets
 * vlxFormatState work out values and enabled flags without touching a control, and sets the
 * controls from them. FUpdating is raised while code sets controls, so that their events do not
 * return as commands.
 */
#include "designer/vlxFormatToolbars.h"

#include <QStringList>

#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxSampleFormat.h"
#include "designer/vlxToolGlyphs.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TypInfo.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxFontComboBox.h"

namespace velmora {

namespace {

// False for a null component, so vlxFormatState can ask about an empty selection without a check
// of its own.
bool Has(const TvlxComponent* C, const char* Property)
{
  return C && IsPublishedProp(C, QString::fromLatin1(Property));
}

// Views and report pages are tried in turn; for null or another kind of component the result is
// nullptr, which the caller must test.
TvlxFrame* FrameOf(TvlxComponent* C)
{
  if (auto* view = dynamic_cast<TvlxView*>(C)) return view->Frame();
  if (auto* page = dynamic_cast<TvlxReportPage*>(C)) return page->Frame();
  return nullptr;
}

// A dot-matrix command gets the empty set here, although vlxFormatState counts it among the
// dot-matrix objects.
TvlxDMPFontStyles DMPStyleOf(TvlxComponent* C)
{
  if (auto* memo = dynamic_cast<TvlxDMPMemoView*>(C)) return memo->FontStyle();
  if (auto* line = dynamic_cast<TvlxDMPLineView*>(C)) return line->FontStyle();
  if (auto* page = dynamic_cast<TvlxDMPPage*>(C)) return page->FontStyle();
  return {};
}

// Tags of the buttons; the highlight and rotation buttons have none of
// their own among the formatting commands.
constexpr int HighlightTag = 100;
// 30 lies within the 44 slots of FButtons and 100 does not, so the highlight button is reached
// only through its own field.
constexpr int RotationTag = 30;

}  // namespace

QStringList vlxFontSizeItems()
{
  QStringList items;
  for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    items << QString::number(size);
  return items;
}

QStringList vlxFrameWidthItems()
{
  QStringList items;
  // FloatToStr writes the selection's frame width with the same separator, so the list entries and
  // the shown value look alike: with a comma, "0.5" becomes "0,5".
  const QChar separator = FormatSettings().DecimalSeparator;
  for (const char* width : {"0.1", "0.5", "1", "1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
    items << QString::fromLatin1(width).replace(QLatin1Char('.'), separator);
  return items;
}

TvlxFormatState vlxFormatState(const std::vector<TvlxComponent*>& Selected, TvlxComponent* ShownPage)
{
  TvlxFormatState s;
  // Without a shown page there is no first object, even if something is selected. The tests below
  // then all come out false.
  TvlxComponent* first = ShownPage && !Selected.empty() ? Selected.front() : nullptr;
  const bool several = Selected.size() > 1;
  const bool dmpPage = dynamic_cast<TvlxDMPPage*>(ShownPage) != nullptr;
  const bool firstDMPPage = dynamic_cast<TvlxDMPPage*>(first) != nullptr;
  const bool hasFont = Has(first, "Font");
  const bool hasFrame = Has(first, "Frame");
  const bool hasColor = Has(first, "Color");
  const bool memo = dynamic_cast<TvlxCustomMemoView*>(first) != nullptr;
  const bool dmpObject = dynamic_cast<TvlxDMPMemoView*>(first) || dynamic_cast<TvlxDMPLineView*>(first) ||
                         dynamic_cast<TvlxDMPCommand*>(first) || firstDMPPage;

  // Values are shown for a single object only. With several selected the boxes stay blank and the
  // buttons up, though the flags below may still enable them.
  if (Selected.size() == 1 && first) {
    if (TFont* font = hasFont ? first->Font() : nullptr) {
      s.FontName = font->Name();
      s.FontSize = QString::number(font->Size());
      s.Bold = font->HasStyle(fsBold);
      s.Italic = font->HasStyle(fsItalic);
      s.Underline = font->HasStyle(fsUnderline);
    }
    if (auto* m = dynamic_cast<TvlxCustomMemoView*>(first)) {
      // These tables are indexed by the alignment's enum value, so their order must match the
      // enums. A horizontal value of 2, centre, gives tag 8, the button Update then shows pressed.
      const int hTags[] = {7, 9, 8, 10};  // left, right, centre, justify
      const int vTags[] = {11, 13, 12};   // top, bottom, middle
      s.HAlignTag = hTags[int(m->HAlign())];
      s.VAlignTag = vTags[int(m->VAlign())];
      // A dot-matrix memo leaves the style name blank, so the style box falls back to its first
      // entry.
      if (!dynamic_cast<TvlxDMPMemoView*>(m)) s.StyleName = m->Style();
    }
    if (TvlxFrame* frame = FrameOf(first)) {
      s.Lines = frame->Typ();
      s.Shadow = frame->DropShadow();
      s.FrameWidth = FloatToStr(frame->Width());
    }
  }
  // Unlike the values above, the printer styles are taken from the first object even when several
  // are selected.
  if (dmpObject) s.DMPStyles = DMPStyleOf(first);

  // A multiple selection enables the font controls even if its first object has no font. A
  // dot-matrix page turns them off, but the font button below stays available there because it
  // opens the printer styles.
  s.FontEnabled = ((hasFont && !firstDMPPage) || several) && !dmpPage && ShownPage;
  s.FontButtonEnabled = ShownPage && ((hasFont && !firstDMPPage) || dmpObject || several);
  s.AlignEnabled = ShownPage && (memo || several);
  s.StyleEnabled = ShownPage && (memo || several) && !dmpPage;
  const bool lineOrShape = dynamic_cast<TvlxCustomLineView*>(first) || dynamic_cast<TvlxShapeView*>(first);
  // A single line or shape cannot have its sides switched, yet its frame width and colour stay
  // enabled below. On a dot-matrix page it is the reverse: sides may be switched, width and colour
  // not.
  s.LinesEnabled = ShownPage && ((hasFrame && !lineOrShape && !firstDMPPage) || several);
  s.FrameEnabled = ShownPage && ((hasFrame && !firstDMPPage) || several) && !dmpPage;
  // A multiple selection alone does not enable this one: the first object must have a colour.
  s.FillEnabled = ShownPage && hasColor && !firstDMPPage && !dmpPage;
  return s;
}

// ---- the controls -------------------------------------------------------------------------

TvlxFormatToolbars::TvlxFormatToolbars(TvlxDesignerForm* Form, TToolBar* TextTB, TToolBar* FrameTB)
    : FForm(Form), FButtons(44, nullptr)
{
  // The style box starts empty, since its entries depend on the report; FillStyleBox fills it at
  // each Update.
  FStyleCB = AddBox(TextTB, 33, 2321, 110, {});
  FStyleCB->SetReadOnly(true);
  FFontNameCB = new TvlxFontComboBox(Form);
  FFontNameCB->SetName(QStringLiteral("FontNameCB"));
  FFontNameCB->SetParent(TextTB);
  FFontNameCB->SetWidth(130);
  // Tag 0 is the font name's command, which BoxKeyDown reads from the control when Enter is
  // pressed.
  FFontNameCB->SetTag(0);
  SetTextHint(FFontNameCB, 2322);
  FFontNameCB->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::FontNameClick));
  FFontNameCB->SetOnKeyDown(TKeyEvent(this, &TvlxFormatToolbars::BoxKeyDown));
  FFontSizeCB = AddBox(TextTB, 1, 2323, 50, vlxFontSizeItems());
  AddButton(TextTB, 2, 2324, true);
  AddButton(TextTB, 3, 2325, true);
  AddButton(TextTB, 4, 2326, true);
  AddButton(TextTB, 5, 2327, false)->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::ColorButtonClick));
  FHighlightB = AddButton(TextTB, HighlightTag, 2328, false);
  FHighlightB->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::HighlightClick));
  FRotationB = AddButton(TextTB, RotationTag, 2329, false);
  FRotationB->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::RotationButtonClick));
  FRotationMenu = new TPopupMenu(Form);
  // The menu tag is the angle itself, not a command number. The third entry has text 2458 and tag
  // 90, and RotationClick passes that 90 on under command 30.
  const int angles[] = {0, 45, 90, 180, 270};
  for (int i = 0; i < 5; ++i)
    AddMenuItem(FRotationMenu, 2456 + i, angles[i], &TvlxFormatToolbars::RotationClick);
  for (int tag = 7; tag <= 13; ++tag)
    AddButton(TextTB, tag, 2330 + tag - 7, true);
  AddButton(TextTB, 43, 2461, false)->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::FontButtonClick));
  FDMPFontMenu = new TPopupMenu(Form);
  for (int tag = vlxFirstDMPStyleTag; tag <= vlxLastDMPStyleTag; ++tag)
    AddMenuItem(FDMPFontMenu, 2462 + tag - vlxFirstDMPStyleTag, tag, &TvlxFormatToolbars::DMPFontClick);

  // Text ids run along with the tags, so tag 22 takes text 2340. Only the four single sides, 20 to
  // 23, are check buttons; 24 and 25 act on all sides at once and hold no state.
  for (int tag = 20; tag <= 25; ++tag)
    AddButton(FrameTB, tag, 2338 + tag - 20, tag <= 23);
  AddButton(FrameTB, 32, 2344, true);
  AddButton(FrameTB, 26, 2345, false)->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::ColorButtonClick));
  AddButton(FrameTB, 27, 2346, false)->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::ColorButtonClick));
  AddButton(FrameTB, 28, 2347, false)->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::StyleButtonClick));
  FFrameWidthCB = AddBox(FrameTB, 29, 2348, 50, vlxFrameWidthItems());
}

void TvlxFormatToolbars::SetTextHint(TControl* Control, int HintId)
{
  Control->SetHint(vlxTextById(HintId));
  Control->SetShowHint(true);
  // The pair is kept so that ApplyTexts can fetch the text again by its id.
  FHints.emplace_back(Control, HintId);
}

TMenuItem* TvlxFormatToolbars::AddMenuItem(TPopupMenu* Menu, int TextId, int Tag,
                                           void (TvlxFormatToolbars::*Click)(TObject*))
{
  auto* item = new TMenuItem(FForm);
  item->SetCaption(vlxTextById(TextId));
  item->SetTag(Tag);
  item->SetOnClick(TNotifyEvent(this, Click));
  Menu->Items()->Add(item);
  FMenuTexts.emplace_back(item, TextId);
  return item;
}

// Reads every recorded text anew from the resources. It uses the plain pointers in the two lists,
// so a listed control or menu item must not be deleted before the tool bars are done with it.
void TvlxFormatToolbars::ApplyTexts()
{
  for (const auto& [control, id] : FHints) {
    control->SetHint(vlxTextById(id));
    if (auto* b = dynamic_cast<TToolButton*>(control)) b->SetCaption(b->Hint());
  }
  for (const auto& [item, id] : FMenuTexts)
    item->SetCaption(vlxTextById(id));
}

TToolButton* TvlxFormatToolbars::AddButton(TToolBar* Bar, int Tag, int HintId, bool Check)
{
  auto* b = new TToolButton(FForm);
  b->SetParent(Bar);
  b->SetTag(Tag);
  SetTextHint(b, HintId);
  b->SetCaption(b->Hint());
  // The picture shows what the button does; a button without one shows its text.
  const QImage glyph = vlxFormatGlyph(Tag);
  b->SetImage(glyph);
  b->SetShowCaption(glyph.isNull());
  if (Check) b->SetStyle(tbsCheck);
  // This is the default handler; the constructor replaces it for buttons that open a menu, a
  // selector or a dialog.
  b->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::ButtonClick));
  if (Tag >= 0 && Tag < int(FButtons.size())) FButtons[size_t(Tag)] = b;
  return b;
}

TvlxComboBox* TvlxFormatToolbars::AddBox(TToolBar* Bar, int Tag, int HintId, int Width,
                                         const QStringList& Items)
{
  auto* box = new TvlxComboBox(FForm);
  box->SetParent(Bar);
  box->SetTag(Tag);
  box->SetWidth(Width);
  SetTextHint(box, HintId);
  for (const QString& item : Items)
    box->Items()->Add(item);
  box->SetOnClick(TNotifyEvent(this, &TvlxFormatToolbars::BoxClick));
  box->SetOnKeyDown(TKeyEvent(this, &TvlxFormatToolbars::BoxKeyDown));
  return box;
}

// Returns nullptr for a tag without a button. Update and ButtonClick use the result unchecked, so
// the tags they name must be built in the constructor.
TToolButton* TvlxFormatToolbars::Button(int Tag) const
{
  if (Tag == HighlightTag) return FHighlightB;
  if (Tag == RotationTag) return FRotationB;
  return Tag >= 0 && Tag < int(FButtons.size()) ? FButtons[size_t(Tag)] : nullptr;
}

TColor TvlxFormatToolbars::LastColor(int Tag) const
{
  // A tag other than 5 and 26 gives the frame colour, the same split that ColorPicked uses when it
  // stores one.
  return Tag == 5 ? FFontColor : Tag == 26 ? FFillColor : FFrameColor;
}

void TvlxFormatToolbars::FillStyleBox()
{
  FStyleCB->Items()->Clear();
  // The entry for no style must stay first: index 0 means "no style" to Update, Run and
  // BoxApplied, and style i of the report stands at i + 1.
  FStyleCB->Items()->Add(vlxGlobalResources().Get(QStringLiteral("dsNoStyle")));
  if (TvlxStyles* styles = FForm->Report()->Styles())
    for (int i = 0; i < styles->Count(); ++i)
      FStyleCB->Items()->Add(styles->GetItem(i)->Name());
}

void TvlxFormatToolbars::Update()
{
  FUpdating = true;
  std::vector<TvlxComponent*> selected;
  // The static cast relies on the selection list holding nothing but TvlxComponent objects.
  for (int i = 0; i < FForm->SelectedObjects()->Count(); ++i)
    selected.push_back(static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(i)));
  const TvlxFormatState s = vlxFormatState(selected, FForm->Page());
  FFontNameCB->SetText(s.FontName);
  FFontSizeCB->SetText(s.FontSize);
  FFrameWidthCB->SetText(s.FrameWidth);
  // The list must be rebuilt before the index is looked up, as a style may have been added or
  // renamed. A name that is not found gives -1, which is raised to the first entry.
  FillStyleBox();
  FStyleCB->SetItemIndex(std::max(0, FStyleCB->Items()->IndexOf(s.StyleName)));
  if (s.StyleName.isEmpty()) FStyleCB->SetItemIndex(0);
  auto set = [this](int Tag, bool Enabled, bool Down) {
    TToolButton* b = Button(Tag);
    b->SetEnabled(Enabled);
    // A disabled button is never shown pressed, whatever the selection's state.
    b->SetDown(Enabled && Down);
  };
  set(2, s.FontEnabled, s.Bold);
  set(3, s.FontEnabled, s.Italic);
  set(4, s.FontEnabled, s.Underline);
  set(5, s.FontEnabled, false);
  for (int tag = 7; tag <= 13; ++tag)
    set(tag, s.AlignEnabled, tag == s.HAlignTag || tag == s.VAlignTag);
  set(20, s.LinesEnabled, s.Lines.Contains(ftTop));
  set(21, s.LinesEnabled, s.Lines.Contains(ftBottom));
  set(22, s.LinesEnabled, s.Lines.Contains(ftLeft));
  set(23, s.LinesEnabled, s.Lines.Contains(ftRight));
  set(24, s.LinesEnabled, false);
  set(25, s.LinesEnabled, false);
  set(32, s.LinesEnabled, s.Shadow);
  set(26, s.FillEnabled, false);
  set(27, s.FrameEnabled, false);
  set(28, s.FrameEnabled, false);
  set(43, s.FontButtonEnabled, false);
  set(HighlightTag, s.StyleEnabled, false);
  set(RotationTag, s.StyleEnabled, false);
  FFontNameCB->SetEnabled(s.FontEnabled);
  FFontSizeCB->SetEnabled(s.FontEnabled);
  FStyleCB->SetEnabled(s.StyleEnabled);
  FFrameWidthCB->SetEnabled(s.FrameEnabled);
  for (int i = 0; i < FDMPFontMenu->Items()->Count(); ++i)
    FDMPFontMenu->Items()->Items(i)->SetChecked(s.DMPStyles.Contains(TvlxDMPFontStyle(i)));
  // The font button of a dot-matrix report opens the printer styles.
  Button(43)->SetDropdownMenu(FForm->Report()->DotMatrixReport() ? FDMPFontMenu : nullptr);
  FUpdating = false;
}

void TvlxFormatToolbars::Run(int Tag, const TvlxFormatValue& Value)
{
  // Setting a control from code can fire its event; stopping here keeps Update from formatting the
  // selection with the values it is just showing.
  if (FUpdating) return;
  const bool reached = FForm->FormatCmd(Tag, Value);
  // Font, frame and fill commands reset the style box, and only when the command reached an
  // object. Alignment, tags 7 to 13, and rotation, tag 30, leave it alone.
  if (reached && ((Tag >= 0 && Tag <= 5) || (Tag >= 20 && Tag <= 29) || Tag == 32)) {
    // The memos lost their style.
    FUpdating = true;
    FStyleCB->SetItemIndex(0);
    FUpdating = false;
  }
  // A fill colour on a dialog page colours the workspace as well.
  if (Tag == 26 && dynamic_cast<TvlxDialogPage*>(FForm->Page()) && FForm->SelectedObjects()->Count() > 0 &&
      FForm->SelectedObjects()->Items(0) == FForm->Page())
    FForm->Workspace()->SetPageColor(Value.Color);
  // These commands can change what other controls show: switching all sides, for example, must
  // also move the four side buttons. The rest skip the full refresh.
  if (Tag == 24 || Tag == 25 || Tag == 33 || (Tag >= vlxFirstDMPStyleTag && Tag <= 43)) Update();
}

void TvlxFormatToolbars::ButtonClick(TObject* Sender)
{
  auto* b = static_cast<TToolButton*>(Sender);
  const int tag = b->Tag();
  if (FUpdating) return;
  // The two alignment groups: one button of each down at most.
  if ((tag >= 7 && tag <= 10) || (tag >= 11 && tag <= 13)) {
    // Tag 9 clears 7, 8 and 10 and stays down itself. Pressing a button that is already down
    // therefore never leaves its group without one.
    const int from = tag <= 10 ? 7 : 11, to = tag <= 10 ? 10 : 13;
    for (int other = from; other <= to; ++other)
      Button(other)->SetDown(other == tag);
  }
  TvlxFormatValue value;
  value.Down = b->Down();
  Run(tag, value);
}

// The picker opens on the colour of the first view in the selection, passing over pages and other
// components; without a view it opens on black.
TColor TvlxFormatToolbars::PickerStart(int Tag) const
{
  for (int i = 0; i < FForm->SelectedObjects()->Count(); ++i)
    if (auto* view = dynamic_cast<TvlxView*>(static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(i))))
      return Tag == 5 ? view->Font()->Color() : Tag == 26 ? view->Color() : view->Frame()->Color();
  return clBlack;
}

void TvlxFormatToolbars::ColorButtonClick(TObject* Sender)
{
  // The colour arrives later in SelectorColorChanged, whose sender is the selector and not the
  // button, so the tag has to be remembered here.
  FPickerTag = static_cast<TToolButton*>(Sender)->Tag();
  auto* selector = new TvlxColorSelector(static_cast<TControl*>(Sender));
  selector->SetColor(PickerStart(FPickerTag));
  selector->SetBtnCaption(vlxGlobalResources().Get(QStringLiteral("dsColorOth")));
  selector->SetOnColorChanged(TNotifyEvent(this, &TvlxFormatToolbars::SelectorColorChanged));
}

void TvlxFormatToolbars::SelectorColorChanged(TObject* Sender)
{
  ColorPicked(FPickerTag, static_cast<TvlxColorSelector*>(Sender)->Color());
}

void TvlxFormatToolbars::ColorPicked(int Tag, TColor Color)
{
  (Tag == 5 ? FFontColor : Tag == 26 ? FFillColor : FFrameColor) = Color;
  TvlxFormatValue value;
  value.Color = Color;
  // The colour has been stored by now, so LastColor returns it whether or not the command reached
  // an object.
  Run(Tag, value);
}

void TvlxFormatToolbars::StyleButtonClick(TObject* Sender)
{
  auto* selector = new TvlxLineSelector(static_cast<TControl*>(Sender));
  selector->SetOnStyleChanged(TNotifyEvent(this, &TvlxFormatToolbars::SelectorStyleChanged));
}

void TvlxFormatToolbars::SelectorStyleChanged(TObject* Sender)
{
  FrameStylePicked(TvlxFrameStyle(static_cast<TvlxLineSelector*>(Sender)->Style()));
}

void TvlxFormatToolbars::FrameStylePicked(TvlxFrameStyle Style)
{
  FFrameStyle = Style;
  TvlxFormatValue value;
  value.FrameStyle = Style;
  Run(28, value);
}

void TvlxFormatToolbars::RotationButtonClick(TObject*)
{
  // The point is the button's lower left corner in screen coordinates, so the menu drops down
  // beneath it.
  const TPoint at = FRotationB->ClientToScreen(TPoint{0, FRotationB->Height()});
  FRotationMenu->Popup(at.X, at.Y);
}

void TvlxFormatToolbars::RotationClick(TObject* Sender)
{
  TvlxFormatValue value;
  value.Rotation = static_cast<TMenuItem*>(Sender)->Tag();
  Run(30, value);
}

void TvlxFormatToolbars::DMPFontClick(TObject* Sender)
{
  auto* item = static_cast<TMenuItem*>(Sender);
  TvlxFormatValue value;
  value.Down = item->Checked();
  Run(item->Tag(), value);
}

void TvlxFormatToolbars::FontButtonClick(TObject*)
{
  if (FUpdating) return;
  // Dot-matrix reports use printer styles in place of fonts, so the button opens their menu and
  // the font dialog is skipped.
  if (FForm->Report()->DotMatrixReport()) {
    const TPoint at = Button(43)->ClientToScreen(TPoint{0, Button(43)->Height()});
    FDMPFontMenu->Popup(at.X, at.Y);
    return;
  }
  TFontDialog dialog(nullptr);
  // The dialog starts from the first selected object's font, if it has one.
  if (FForm->SelectedObjects()->Count() > 0)
    if (TFont* font = static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(0))->Font())
      dialog.SetFont(font);
  dialog.SetOptions(dialog.Options() + TFontDialogOptions{fdForceFontExist});
  TvlxFormatValue value;
  if (dialog.Execute()) value.Font = dialog.Font();
  Run(43, value);
}

void TvlxFormatToolbars::HighlightClick(TObject*)
{
  if (FUpdating || FForm->SelectedObjects()->Count() == 0) return;
  auto* first =
      dynamic_cast<TvlxCustomMemoView*>(static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(0)));
  // The first selected object must be a memo; otherwise nothing opens, even if memos follow it in
  // the selection.
  if (!first) return;
  TvlxHighlightEditorForm editor(nullptr, FForm);
  editor.MemoView = first;
  if (editor.ShowModal() != mrOk) return;
  // The editor has already changed the first memo, so copying starts at index 1. Objects that are
  // not memos are passed over.
  for (int i = 1; i < FForm->SelectedObjects()->Count(); ++i)
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(
            static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(i))))
      memo->Highlight()->Assign(first->Highlight());
  // This change bypasses Run and FormatCmd, so the report has to be marked as modified here.
  FForm->SetModified(true);
}

void TvlxFormatToolbars::BoxApplied(int Tag)
{
  TvlxFormatValue value;
  if (Tag == 0) value.Text = FFontNameCB->Text();
  if (Tag == 1) value.Text = FFontSizeCB->Text();
  if (Tag == 29) value.Text = FFrameWidthCB->Text();
  if (Tag == 33) {
    // Both the first entry and an index of -1, no entry chosen, count as clearing the style. The
    // text is sent as well, but for the first entry it is only the caption for no style.
    value.StyleCleared = FStyleCB->ItemIndex() <= 0;
    value.Text = FStyleCB->Text();
  }
  Run(Tag, value);
}

void TvlxFormatToolbars::BoxClick(TObject* Sender)
{
  if (!FUpdating) BoxApplied(static_cast<TComponent*>(Sender)->Tag());
}

void TvlxFormatToolbars::FontNameClick(TObject*)
{
  if (!FUpdating) BoxApplied(0);
}

void TvlxFormatToolbars::BoxKeyDown(TObject* Sender, quint16& Key, TShiftState)
{
  if (Key != VK_RETURN) return;
  // Typed text takes effect on Enter, by the same path as a choice from the list. Run still checks
  // FUpdating, so no test is needed here.
  BoxApplied(static_cast<TComponent*>(Sender)->Tag());
  // Zero marks the key as handled, so Enter is not processed further.
  Key = 0;
}

}  // namespace velmora
