/*
 * Wraps seventeen platform widgets as report objects for dialog pages and registers them.
 * Constructing a control creates its widget, hands it to InitControl and, except for the label,
 * sets a starting size. DeclareProperties then lists what the class publishes, and for every
 * control but the bevel adds one of the shared event sets. The values stay in the widgets, so the
 * property code is mainly forwarding. Changes of the edits, the combo box and the date edit travel
 * the other way: the widget's OnChange calls DoOnChange, which hands the stored script handler to
 * the report. Start-up registers the classes and then their script binding; shutdown undoes both
 * in reverse.
 */
#include "objects/dialogs/vlxDialogControls.h"

#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/dialogs/vlxDialogControlsRTTI.h"

namespace velmora {

namespace {

// Both strings are read as Latin-1, so text outside that range cannot be written here directly.
// Keys do not follow the class names strictly (the memo uses obMemoC, the check box obChBoxC), so
// take an existing key as it stands instead of deriving it.
QString Described(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromLatin1(English));
}

// The wrapped control reported a change: the control's OnChange procedure
// runs, also when the report is not running.
void RunOnChange(TvlxDialogControl* Control, const TvlxNotifyEvent& Handler)
{
  // A control without a report drops the change silently. This covers a widget that reports a
  // change before its control has been placed in a report.
  if (TvlxReport* report = Control->Report()) report->DoNotifyEvent(Control, Handler, true);
}

// TvlxCustomEditControl has no DeclareProperties of its own, so each of its three descendants
// calls this helper. The accessors named here belong to that base, where the handler is stored,
// and therefore fit all three.
void PublishEditOnChange(TPublisher& P)
{
  P.Prop(QStringLiteral("OnChange"), &TvlxCustomEditControl::OnChange, &TvlxCustomEditControl::SetOnChange)
      .Type(TypeInfo_TvlxNotifyEvent());
}

// A control that holds other controls (panels, group boxes).
void MakeContainer(TvlxComponent* Control)
{
  // The style is read into a local copy, extended and written back. Flags that the base
  // constructor has set survive, which assigning a fresh set with csContainer alone would not
  // ensure.
  TvlxComponentStyle style = Control->vlComponentStyle();
  style.Include(csContainer);
  Control->SetvlComponentStyle(style);
}

using E = TvlxControlEvent;
// The event sets of the control families.
const std::initializer_list<E> kAllEvents = {E::Click,     E::DblClick, E::Enter, E::Exit,
                                             E::KeyDown,   E::KeyPress, E::KeyUp, E::MouseDown,
                                             E::MouseMove, E::MouseUp};
// All events except the double click; for the button, the check box and the bit button. The radio
// button takes kAllEvents instead and so does publish OnDblClick.
const std::initializer_list<E> kButtonEvents = {E::Click, E::Enter,     E::Exit,      E::KeyDown, E::KeyPress,
                                                E::KeyUp, E::MouseDown, E::MouseMove, E::MouseUp};
// For the label, the speed button and the image. There are no focus or key events, in line with
// these three publishing no TabStop.
const std::initializer_list<E> kMouseEvents = {E::Click, E::DblClick, E::MouseDown, E::MouseMove, E::MouseUp};
// For the panel and the group box: focus and mouse events, but none of the three key events.
const std::initializer_list<E> kPanelEvents = {E::Click,     E::DblClick,  E::Enter,  E::Exit,
                                               E::MouseDown, E::MouseMove, E::MouseUp};
// For the combo box and the date edit. Clicks, focus and keys are published, mouse down, move and
// up are not.
const std::initializer_list<E> kComboEvents = {E::Click,   E::DblClick, E::Enter, E::Exit,
                                               E::KeyDown, E::KeyPress, E::KeyUp};

}  // namespace

// Adds one property per list entry, using the accessors of TvlxDialogControl, so the same code
// serves every descendant. With kMouseEvents the result is OnClick, OnDblClick, OnMouseDown,
// OnMouseMove and OnMouseUp, in that order. Nothing filters duplicates: a value listed twice is
// published twice.
void vlxPublishControlEvents(TPublisher& P, std::initializer_list<TvlxControlEvent> Events)
{
  using C = TvlxDialogControl;
  for (TvlxControlEvent event : Events) {
    // There is no default branch, so an enumerator without a case publishes nothing and raises no
    // error at run time. Each case needs its break; without it the next event would be published
    // as well.
    switch (event) {
      case TvlxControlEvent::Click:
        P.Prop(QStringLiteral("OnClick"), &C::OnClick, &C::SetOnClick).Type(TypeInfo_TvlxNotifyEvent());
        break;
      case TvlxControlEvent::DblClick:
        P.Prop(QStringLiteral("OnDblClick"), &C::OnDblClick, &C::SetOnDblClick)
            .Type(TypeInfo_TvlxNotifyEvent());
        break;
      case TvlxControlEvent::Enter:
        P.Prop(QStringLiteral("OnEnter"), &C::OnEnter, &C::SetOnEnter).Type(TypeInfo_TvlxNotifyEvent());
        break;
      case TvlxControlEvent::Exit:
        P.Prop(QStringLiteral("OnExit"), &C::OnExit, &C::SetOnExit).Type(TypeInfo_TvlxNotifyEvent());
        break;
      // Key down and key up share one handler type, while key press has a type of its own. The
      // type given here has to fit the accessor pair beside it.
      case TvlxControlEvent::KeyDown:
        P.Prop(QStringLiteral("OnKeyDown"), &C::OnKeyDown, &C::SetOnKeyDown).Type(TypeInfo_TvlxKeyEvent());
        break;
      case TvlxControlEvent::KeyPress:
        P.Prop(QStringLiteral("OnKeyPress"), &C::OnKeyPress, &C::SetOnKeyPress)
            .Type(TypeInfo_TvlxKeyPressEvent());
        break;
      case TvlxControlEvent::KeyUp:
        P.Prop(QStringLiteral("OnKeyUp"), &C::OnKeyUp, &C::SetOnKeyUp).Type(TypeInfo_TvlxKeyEvent());
        break;
      case TvlxControlEvent::MouseDown:
        P.Prop(QStringLiteral("OnMouseDown"), &C::OnMouseDown, &C::SetOnMouseDown)
            .Type(TypeInfo_TvlxMouseEvent());
        break;
      // Mouse move differs from mouse down and up, which share TvlxMouseEvent.
      case TvlxControlEvent::MouseMove:
        P.Prop(QStringLiteral("OnMouseMove"), &C::OnMouseMove, &C::SetOnMouseMove)
            .Type(TypeInfo_TvlxMouseMoveEvent());
        break;
      case TvlxControlEvent::MouseUp:
        P.Prop(QStringLiteral("OnMouseUp"), &C::OnMouseUp, &C::SetOnMouseUp).Type(TypeInfo_TvlxMouseEvent());
        break;
    }
  }
}

// ---------------------------------------------------------------- label

TvlxLabelControl::TvlxLabelControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FLabel(new TLabel(nullptr))
{
  // Set by the eight controls that publish a Caption: label, button, check box, radio button, bit
  // button, speed button, panel and group box. The others leave it out.
  SetCaptionFollowsName(true);
  InitControl(FLabel);
}

void TvlxLabelControl::DeclareProperties(TPublisher& P)
{
  // The constructor sets none of the values that have a default here, so these defaults must agree
  // with the state a new TLabel starts in.
  VELMORA_PROP(Alignment).Default(taLeftJustify);
  VELMORA_PROP(AutoSize).Default(true);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  VELMORA_PROP(WordWrap).Default(false);
  vlxPublishControlEvents(P, kMouseEvents);
}

QString TvlxLabelControl::GetDescription() const
{
  return Described("obLabel", "Label control");
}

// Pushes the object's size into the label and keeps the label's own position. A Width() of 120 and
// a Height() of 17 end in SetBounds(Left, Top, 120, 17); vlxRound is needed because the widget
// takes whole numbers.
void TvlxLabelControl::FitLabel()
{
  FLabel->SetBounds(FLabel->Left(), FLabel->Top(), vlxRound(Width()), vlxRound(Height()));
}

void TvlxLabelControl::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                            Extended OffsetY)
{
  // Size flows in one direction per mode, and it must be settled before the base class draws. With
  // AutoSize, a label measuring 63 by 13 makes the object 63 by 13, so drawing changes the
  // object's stored size. Without it the object's size wins and the label is fitted to it.
  if (AutoSize()) {
    SetWidth(FLabel->Width());
    SetHeight(FLabel->Height());
  } else {
    FitLabel();
  }
  TvlxDialogControl::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
}

// Draw is the only other place that fits the label, so a size changed since the last drawing is
// passed on here. With AutoSize nothing is done, because the label's own size is the one that
// counts.
void TvlxLabelControl::BeforeStartReport()
{
  if (!AutoSize()) FitLabel();
}

// ---------------------------------------------------------------- edits

TvlxCustomEditControl::TvlxCustomEditControl(TComponent* AOwner, TCustomEdit* AEdit)
    : TvlxDialogControl(AOwner), FCustomEdit(AEdit)
{
  InitControl(FCustomEdit);
  // The handler is installed while the descendant's constructor has yet to run. That works because
  // DoOnChange uses only this base class and FOnChange, which are already constructed. Code that
  // puts another handler on the wrapped edit cuts off the script procedure.
  FCustomEdit->SetOnChange(TNotifyEvent(this, &TvlxCustomEditControl::DoOnChange));
}

// The sender is ignored on purpose of the call below: the script procedure receives this control,
// not the platform widget that raised the event.
void TvlxCustomEditControl::DoOnChange(TObject*)
{
  RunOnChange(this, FOnChange);
}

// The base constructor runs first and stores the new TEdit, so CustomEdit() is already valid when
// FEdit is initialised. The cast holds because the object created in the same line is a TEdit;
// changing one type means changing the other.
TvlxEditControl::TvlxEditControl(TComponent* AOwner)
    : TvlxCustomEditControl(AOwner, new TEdit(nullptr)), FEdit(static_cast<TEdit*>(CustomEdit()))
{
  SetWidth(121);
  SetHeight(21);
}

void TvlxEditControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  VELMORA_PROP(MaxLength);
  // Published by this edit only; the memo and the mask edit inherit the accessors but leave the
  // property out.
  VELMORA_PROP(PasswordChar);
  VELMORA_PROP(ReadOnly).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Text);
  PublishEditOnChange(P);
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxEditControl::GetDescription() const
{
  return Described("obEdit", "Edit control");
}

// Same pattern as TvlxEditControl: one TMemo, reached through the base pointer for the common
// properties and through FMemo for lines, scroll bars and wrapping.
TvlxMemoControl::TvlxMemoControl(TComponent* AOwner)
    : TvlxCustomEditControl(AOwner, new TMemo(nullptr)), FMemo(static_cast<TMemo*>(CustomEdit()))
{
  SetWidth(185);
  SetHeight(89);
}

void TvlxMemoControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  // The memo publishes its content as Lines, where the other two edits publish Text.
  VELMORA_PROP(Lines);
  VELMORA_PROP(MaxLength);
  VELMORA_PROP(ReadOnly).Default(false);
  VELMORA_PROP(ScrollBars).Default(ssNone);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(WordWrap).Default(true);
  PublishEditOnChange(P);
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxMemoControl::GetDescription() const
{
  return Described("obMemoC", "Memo control");
}

// As with the other edits, the widget must be a TMaskEdit for the cast of CustomEdit() to be
// valid.
TvlxMaskEditControl::TvlxMaskEditControl(TComponent* AOwner)
    : TvlxCustomEditControl(AOwner, new TMaskEdit(nullptr)), FMaskEdit(static_cast<TMaskEdit*>(CustomEdit()))
{
  SetWidth(121);
  SetHeight(21);
}

void TvlxMaskEditControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  // The accessors exchange a plain QString; the explicit type information is what marks the value
  // as an edit mask.
  VELMORA_PROP(EditMask).Type(TypeInfo_TEditMask());
  VELMORA_PROP(MaxLength);
  VELMORA_PROP(ReadOnly).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Text);
  PublishEditOnChange(P);
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxMaskEditControl::GetDescription() const
{
  return Described("obMEdit", "MaskEdit control");
}

// ---------------------------------------------------------------- buttons

TvlxButtonControl::TvlxButtonControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FButton(new TButton(nullptr))
{
  SetCaptionFollowsName(true);
  InitControl(FButton);
  SetWidth(75);
  SetHeight(25);
}

void TvlxButtonControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Cancel).Default(false);
  VELMORA_PROP(Caption);
  // The first Default is the button's property of that name, the second declares its default
  // value.
  VELMORA_PROP(Default).Default(false);
  VELMORA_PROP(ModalResult).Default(0);
  VELMORA_PROP(WordWrap).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  vlxPublishControlEvents(P, kButtonEvents);
}

QString TvlxButtonControl::GetDescription() const
{
  return Described("obButton", "Button control");
}

TvlxCheckBoxControl::TvlxCheckBoxControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FCheckBox(new TCheckBox(nullptr))
{
  SetCaptionFollowsName(true);
  InitControl(FCheckBox);
  SetWidth(97);
  SetHeight(17);
  // Matches the default declared for Alignment in DeclareProperties; change the two together, or a
  // new check box no longer has the value declared as its default.
  FCheckBox->SetAlignment(taRightJustify);
}

void TvlxCheckBoxControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Type(TypeInfo_TLeftRight()).Default(taRightJustify);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Checked).Default(false);
  VELMORA_PROP(AllowGrayed).Default(false);
  // Checked and State are two views of the same box. Neither is stored in the control, so writing
  // one can change what the other returns.
  VELMORA_PROP(State).Default(cbUnchecked);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(WordWrap).Default(false);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  vlxPublishControlEvents(P, kButtonEvents);
}

QString TvlxCheckBoxControl::GetDescription() const
{
  return Described("obChBoxC", "CheckBox control");
}

TvlxRadioButtonControl::TvlxRadioButtonControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FRadioButton(new TRadioButton(nullptr))
{
  SetCaptionFollowsName(true);
  InitControl(FRadioButton);
  SetWidth(113);
  SetHeight(17);
  // Pairs with the declared default of Alignment, as for the check box.
  FRadioButton->SetAlignment(taRightJustify);
}

void TvlxRadioButtonControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Type(TypeInfo_TLeftRight()).Default(taRightJustify);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Checked).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(WordWrap).Default(false);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxRadioButtonControl::GetDescription() const
{
  return Described("obRButton", "RadioButton control");
}

TvlxBitBtnControl::TvlxBitBtnControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FBitBtn(new TBitBtn(nullptr))
{
  SetCaptionFollowsName(true);
  InitControl(FBitBtn);
  SetWidth(75);
  SetHeight(25);
}

void TvlxBitBtnControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Glyph);
  VELMORA_PROP(Kind).Default(bkCustom);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Layout).Default(blGlyphLeft);
  VELMORA_PROP(Margin).Default(-1);
  VELMORA_PROP(ModalResult).Default(0);
  // The accessors use int, while the attached type is the narrower TNumGlyphs. The default of 1
  // stands for a bitmap holding a single picture.
  VELMORA_PROP(NumGlyphs).Type(TypeInfo_TNumGlyphs()).Default(1);
  VELMORA_PROP(Spacing).Default(4);
  VELMORA_PROP(WordWrap).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  vlxPublishControlEvents(P, kButtonEvents);
}

QString TvlxBitBtnControl::GetDescription() const
{
  return Described("obBBtn", "BitBtn control");
}

TvlxSpeedButtonControl::TvlxSpeedButtonControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FSpeedButton(new TSpeedButton(nullptr))
{
  SetCaptionFollowsName(true);
  InitControl(FSpeedButton);
  SetWidth(22);
  SetHeight(22);
}

// Unlike the bit button, this one publishes no ModalResult, WordWrap or TabStop. It has the group
// and pressed state instead.
void TvlxSpeedButtonControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AllowAllUp).Default(false);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Down).Default(false);
  VELMORA_PROP(Flat).Default(false);
  VELMORA_PROP(Glyph);
  VELMORA_PROP(GroupIndex).Default(0);
  VELMORA_PROP(Layout).Default(blGlyphLeft);
  VELMORA_PROP(Margin).Default(-1);
  VELMORA_PROP(Spacing).Default(4);
  vlxPublishControlEvents(P, kMouseEvents);
}

QString TvlxSpeedButtonControl::GetDescription() const
{
  return Described("obSBtn", "SpeedButton control");
}

// The number is kept in two places, the object and the button, and both are written here.
// GroupIndex() reads the button, so dropping either call would let the two values drift apart.
void TvlxSpeedButtonControl::SetGroupIndex(int Value)
{
  TvlxDialogControl::SetGroupIndex(Value);
  FSpeedButton->SetGroupIndex(Value);
}

// ---------------------------------------------------------------- lists

TvlxListBoxControl::TvlxListBoxControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FListBox(new TListBox(nullptr))
{
  InitControl(FListBox);
  SetWidth(121);
  SetHeight(97);
}

void TvlxListBoxControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  VELMORA_PROP(Items);
  VELMORA_PROP(TabStop).Default(true);
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxListBoxControl::GetDescription() const
{
  return Described("obLBox", "ListBox control");
}

TvlxCheckListBoxControl::TvlxCheckListBoxControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FCheckListBox(new TCheckListBox(nullptr))
{
  InitControl(FCheckListBox);
  SetWidth(121);
  SetHeight(97);
}

void TvlxCheckListBoxControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AllowGrayed).Default(false);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  VELMORA_PROP(Items);
  // Sorting is a published choice of this list only; the plain list box does not offer it.
  VELMORA_PROP(Sorted).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  vlxPublishControlEvents(P, kAllEvents);
}

QString TvlxCheckListBoxControl::GetDescription() const
{
  return Described("obChLB", "CheckListBox control");
}

TvlxComboBoxControl::TvlxComboBoxControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FComboBox(new TComboBox(nullptr))
{
  InitControl(FComboBox);
  SetWidth(145);
  SetHeight(21);
  // The combo box does not descend from TvlxCustomEditControl, so it connects the widget's change
  // and stores the handler itself.
  FComboBox->SetOnChange(TNotifyEvent(this, &TvlxComboBoxControl::DoOnChange));
}

void TvlxComboBoxControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  VELMORA_PROP(Items);
  VELMORA_PROP(Style).Default(csDropDown);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Text);
  // Published here, in contrast to the two list boxes. An index refers to a row of Items, so it
  // has a meaning only once the list is filled.
  VELMORA_PROP(ItemIndex);
  VELMORA_PROP(OnChange).Type(TypeInfo_TvlxNotifyEvent());
  vlxPublishControlEvents(P, kComboEvents);
}

QString TvlxComboBoxControl::GetDescription() const
{
  return Described("obCBox", "ComboBox control");
}

void TvlxComboBoxControl::DoOnChange(TObject*)
{
  RunOnChange(this, FOnChange);
}

// ---------------------------------------------------------------- containers

TvlxPanelControl::TvlxPanelControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FPanel(new TPanel(nullptr))
{
  SetCaptionFollowsName(true);
  // The container flag is added before InitControl is called, here and in the group box.
  MakeContainer(this);
  InitControl(FPanel);
  SetWidth(185);
  SetHeight(41);
  // Both inheritances are switched off, so that the published Color decides what is seen. The
  // group box leaves these settings alone.
  FPanel->SetParentColor(false);
  FPanel->SetParentBackground(false);
}

void TvlxPanelControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Default(taCenter);
  VELMORA_PROP(BevelInner).Default(bvNone);
  VELMORA_PROP(BevelOuter).Default(bvRaised);
  // BevelWidth travels as int but is typed as TBevelWidth for whoever reads the property
  // information.
  VELMORA_PROP(BevelWidth).Type(TypeInfo_TBevelWidth()).Default(1);
  VELMORA_PROP(Caption);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  vlxPublishControlEvents(P, kPanelEvents);
}

QString TvlxPanelControl::GetDescription() const
{
  return Described("obPanel", "Panel control");
}

TvlxGroupBoxControl::TvlxGroupBoxControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FGroupBox(new TGroupBox(nullptr))
{
  SetCaptionFollowsName(true);
  MakeContainer(this);
  InitControl(FGroupBox);
  SetWidth(185);
  SetHeight(105);
}

void TvlxGroupBoxControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Caption);
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  vlxPublishControlEvents(P, kPanelEvents);
}

QString TvlxGroupBoxControl::GetDescription() const
{
  return Described("obGrBox", "GroupBox control");
}

// ---------------------------------------------------------------- date, image, bevel

TvlxDateEditControl::TvlxDateEditControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FDateEdit(new TDateTimePicker(nullptr))
{
  InitControl(FDateEdit);
  SetWidth(145);
  SetHeight(21);
  // Same wiring as the combo box: the widget calls DoOnChange, which passes on FOnChange.
  FDateEdit->SetOnChange(TNotifyEvent(this, &TvlxDateEditControl::DoOnChange));
}

void TvlxDateEditControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor());
  // Date and Time come from one picker. Their explicit types keep them apart as a date and a time,
  // and Kind selects which of them the user edits.
  VELMORA_PROP(Date).Type(TypeInfo_TDate());
  VELMORA_PROP(DateFormat).Default(dfShort);
  VELMORA_PROP(Kind).Default(dtkDate);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Time).Type(TypeInfo_TTime());
  VELMORA_PROP(WeekNumbers);
  VELMORA_PROP(OnChange).Type(TypeInfo_TvlxNotifyEvent());
  vlxPublishControlEvents(P, kComboEvents);
}

QString TvlxDateEditControl::GetDescription() const
{
  return Described("obDateEdit", "DateEdit control");
}

void TvlxDateEditControl::DoOnChange(TObject*)
{
  RunOnChange(this, FOnChange);
}

TvlxImageControl::TvlxImageControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FImage(new TImage(nullptr))
{
  InitControl(FImage);
  SetWidth(100);
  SetHeight(100);
}

void TvlxImageControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AutoSize).Default(false);
  VELMORA_PROP(Center).Default(false);
  VELMORA_PROP(Picture);
  VELMORA_PROP(Stretch).Default(false);
  vlxPublishControlEvents(P, kMouseEvents);
}

QString TvlxImageControl::GetDescription() const
{
  return Described("obImageC", "Image control");
}

TvlxBevelControl::TvlxBevelControl(TComponent* AOwner)
    : TvlxDialogControl(AOwner), FBevel(new TBevel(nullptr))
{
  InitControl(FBevel);
  SetWidth(50);
  SetHeight(50);
}

// The only control here without a call of vlxPublishControlEvents: a bevel publishes its look and
// no script events.
void TvlxBevelControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Shape).Default(bsBox);
  VELMORA_PROP(Style).Default(bsLowered);
}

QString TvlxBevelControl::GetDescription() const
{
  return Described("obBevel", "Bevel object");
}

// ---------------------------------------------------------------- start-up

namespace {

// Pairs a class with its picture number. The class is held as a function and not as a value, so
// StaticClass is first called when start-up walks the table, not during static initialisation.
struct TControlRegistration {
  TClass (*Class)();
  int ImageIndex;
};

// In the order of the designer's object bar.
const TControlRegistration kControls[] = {
    {&TvlxLabelControl::StaticClass, 12},        {&TvlxEditControl::StaticClass, 13},
    {&TvlxMemoControl::StaticClass, 14},         {&TvlxButtonControl::StaticClass, 15},
    {&TvlxCheckBoxControl::StaticClass, 16},     {&TvlxRadioButtonControl::StaticClass, 17},
    {&TvlxListBoxControl::StaticClass, 18},      {&TvlxComboBoxControl::StaticClass, 19},
    {&TvlxPanelControl::StaticClass, 44},        {&TvlxGroupBoxControl::StaticClass, 43},
    {&TvlxDateEditControl::StaticClass, 20},     {&TvlxImageControl::StaticClass, 3},
    {&TvlxBevelControl::StaticClass, 33},        {&TvlxBitBtnControl::StaticClass, 45},
    {&TvlxSpeedButtonControl::StaticClass, 46},  {&TvlxMaskEditControl::StaticClass, 47},
    {&TvlxCheckListBoxControl::StaticClass, 48},
};

}  // namespace

void vlxDialogControlsStartup()
{
  // One loop serves all entries, so a new control needs only a line in kControls to be registered
  // and, at shutdown, removed. The order of the table is the order of registration. The
  // abstract-looking edit base is not listed.
  for (const TControlRegistration& control : kControls)
    vlxObjectRegistry()->RegisterObject1(control.Class(), nullptr, QString(), QString(), 0,
                                         control.ImageIndex, TvlxObjectCategories());
  // The classes are registered first, the script binding after them.
  vlxRegisterDialogControlsBindings();
}

// Runs the steps of start-up backwards: the script binding goes first, while the classes are still
// registered.
void vlxDialogControlsShutdown()
{
  vlxUnregisterDialogControlsBindings();
  for (const TControlRegistration& control : kControls)
    vlxObjectRegistry()->Unregister(control.Class());
}

}  // namespace velmora
