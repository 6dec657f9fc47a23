// The seventeen standard controls of dialog pages. Each wraps one platform
// control (created here, owned and freed by TvlxDialogControl) and
// publishes a chosen set of its properties: reading asks the control,
// writing sets it; lists and pictures are assigned into the control's own.
// The edits, the combo box and the date edit run their OnChange script
// procedure on every change of the control, also outside a running report.
#pragma once

#include <QString>
#include <initializer_list>

#include "core/vlxDialogControl.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Mask.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

// The script events a control publishes besides its own OnChange.
enum class TvlxControlEvent {
  // A new value here also needs a case in vlxPublishControlEvents, and must be added to the event
  // lists of the controls that are to offer it.
  Click,
  DblClick,
  Enter,
  Exit,
  KeyDown,
  KeyPress,
  KeyUp,
  MouseDown,
  MouseMove,
  MouseUp
};

// Publishes the events of the list in its order (DeclareProperties).
void vlxPublishControlEvents(TPublisher& P, std::initializer_list<TvlxControlEvent> Events);

// A text label whose size can be led from either side. AutoSize decides whether the object follows
// the label or the label follows the object, and Draw and BeforeStartReport both ask it.
class TvlxLabelControl : public TvlxDialogControl {
  // Names the class and its direct base. Both have to agree with the class line above, as the
  // intermediate TvlxCustomEditControl shows for the three edits.
  VELMORA_CLASS(TvlxLabelControl, TvlxDialogControl)

 public:
  explicit TvlxLabelControl(TComponent* AOwner);
  // Static, since it describes the class and not one object: it passes accessors to the publisher
  // and touches no widget.
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() const override;
  // With AutoSize the control takes the label's own size first; without,
  // the label takes the control's.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // Without AutoSize the label on the dialog form has the designed size.
  void BeforeStartReport() override;

  TAlignment Alignment() const { return FLabel->Alignment(); }
  void SetAlignment(TAlignment Value) { FLabel->SetAlignment(Value); }
  // Read from the label at each call, so a change takes effect at the next Draw without anything
  // to refresh here.
  bool AutoSize() const { return FLabel->AutoSize(); }
  void SetAutoSize(bool Value) { FLabel->SetAutoSize(Value); }
  bool WordWrap() const { return FLabel->WordWrap(); }
  void SetWordWrap(bool Value) { FLabel->SetWordWrap(Value); }
  TLabel* Label() const { return FLabel; }

 private:
  // Called only where AutoSize is off; with AutoSize on it would overwrite the size the label has
  // chosen.
  void FitLabel();

  // Created in the constructor and handed to InitControl. The class has no destructor for it,
  // because the base frees it; deleting it here would free it twice.
  TLabel* FLabel;
};

// Base of the edit, memo and mask edit controls.
class TvlxCustomEditControl : public TvlxDialogControl {
  // Descendants name this class, not TvlxDialogControl, as their base in VELMORA_CLASS.
  VELMORA_CLASS(TvlxCustomEditControl, TvlxDialogControl)

 public:
  // Takes the edit over (created by the descendant) and routes its change.
  TvlxCustomEditControl(TComponent* AOwner, TCustomEdit* AEdit);

  // These accessors work on the base type TCustomEdit, so they serve all three edits. Which of
  // them become published properties is decided in each descendant's DeclareProperties.
  int MaxLength() const { return FCustomEdit->MaxLength(); }
  void SetMaxLength(int Value) { FCustomEdit->SetMaxLength(Value); }
  QChar PasswordChar() const { return FCustomEdit->PasswordChar(); }
  void SetPasswordChar(QChar Value) { FCustomEdit->SetPasswordChar(Value); }
  bool ReadOnly() const { return FCustomEdit->ReadOnly(); }
  void SetReadOnly(bool Value) { FCustomEdit->SetReadOnly(Value); }
  // Always the widget's current text, including what the user has just typed, as no copy is kept.
  QString Text() const { return FCustomEdit->Text(); }
  void SetText(const QString& Value) { FCustomEdit->SetText(Value); }
  // Returns a reference to the stored handler, valid as long as this control lives. The handler is
  // kept here and not in the widget, whose own OnChange is taken by DoOnChange.
  const TvlxNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TvlxNotifyEvent& Value) { FOnChange = Value; }

 protected:
  // Lets a descendant fetch the widget it passed to the constructor and cast it to the concrete
  // type.
  TCustomEdit* CustomEdit() const { return FCustomEdit; }

 private:
  // Signature of a platform notification; connected in the constructor, not meant to be called by
  // descendants.
  void DoOnChange(TObject* Sender);

  // The same object as the descendant's typed pointer (FEdit, FMemo or FMaskEdit), seen as its
  // base type. None of these may be replaced alone.
  TCustomEdit* FCustomEdit;
  TvlxNotifyEvent FOnChange;
};

// A single-line edit. It adds no accessors beyond the typed widget pointer; its properties come
// from the bases.
class TvlxEditControl : public TvlxCustomEditControl {
  VELMORA_CLASS(TvlxEditControl, TvlxCustomEditControl)

 public:
  explicit TvlxEditControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;
  TEdit* Edit() const { return FEdit; }

 private:
  // A second, typed pointer to the widget held by the base, not a second widget.
  TEdit* FEdit;
};

// The multi-line edit. Only what a TMemo has beyond TCustomEdit is declared here.
class TvlxMemoControl : public TvlxCustomEditControl {
  VELMORA_CLASS(TvlxMemoControl, TvlxCustomEditControl)

 public:
  explicit TvlxMemoControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // The list belongs to the memo: changing it through this pointer changes the memo, and the
  // caller must not delete it. SetLines takes the contents of another list.
  TStrings* Lines() const { return FMemo->Lines(); }
  void SetLines(TStrings* Value) { FMemo->SetLines(Value); }
  TScrollStyle ScrollBars() const { return FMemo->ScrollBars(); }
  void SetScrollBars(TScrollStyle Value) { FMemo->SetScrollBars(Value); }
  bool WordWrap() const { return FMemo->WordWrap(); }
  void SetWordWrap(bool Value) { FMemo->SetWordWrap(Value); }
  TMemo* Memo() const { return FMemo; }

 private:
  // Typed alias of the base's pointer; it is initialised from CustomEdit() after the base
  // constructor has stored the widget.
  TMemo* FMemo;
};

// A push button. Caption and TabStop are published too, but their accessors are not declared here
// and come from the base.
class TvlxButtonControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxButtonControl, TvlxDialogControl)

 public:
  explicit TvlxButtonControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  bool Cancel() const { return FButton->Cancel(); }
  void SetCancel(bool Value) { FButton->SetCancel(Value); }
  // A property called Default, unrelated to the default value that DeclareProperties declares for
  // each property.
  bool Default() const { return FButton->Default(); }
  void SetDefault(bool Value) { FButton->SetDefault(Value); }
  // Passed through as a plain int; the declared default is 0.
  int ModalResult() const { return FButton->ModalResult(); }
  void SetModalResult(int Value) { FButton->SetModalResult(Value); }
  bool WordWrap() const { return FButton->WordWrap(); }
  void SetWordWrap(bool Value) { FButton->SetWordWrap(Value); }
  TButton* Button() const { return FButton; }

 private:
  TButton* FButton;
};

// A check box with an optional third state. The button, the bit button and this control share one
// event set, which leaves out the double click.
class TvlxCheckBoxControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxCheckBoxControl, TvlxDialogControl)

 public:
  // The caption right of the box.
  explicit TvlxCheckBoxControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  TLeftRight Alignment() const { return FCheckBox->Alignment(); }
  void SetAlignment(TLeftRight Value) { FCheckBox->SetAlignment(Value); }
  // Checked knows two values, State three. With AllowGrayed on, use State when the grayed value
  // has to be told from the unchecked one.
  bool Checked() const { return FCheckBox->Checked(); }
  void SetChecked(bool Value) { FCheckBox->SetChecked(Value); }
  bool AllowGrayed() const { return FCheckBox->AllowGrayed(); }
  void SetAllowGrayed(bool Value) { FCheckBox->SetAllowGrayed(Value); }
  TCheckBoxState State() const { return FCheckBox->State(); }
  void SetState(TCheckBoxState Value) { FCheckBox->SetState(Value); }
  bool WordWrap() const { return FCheckBox->WordWrap(); }
  void SetWordWrap(bool Value) { FCheckBox->SetWordWrap(Value); }
  TCheckBox* CheckBox() const { return FCheckBox; }

 private:
  // The only place where the check state is kept is this widget, so the control has no field to
  // bring up to date.
  TCheckBox* FCheckBox;
};

// Like the check box but without AllowGrayed and State, since a radio button is only on or off. It
// publishes the full event set.
class TvlxRadioButtonControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxRadioButtonControl, TvlxDialogControl)

 public:
  // The caption right of the button.
  explicit TvlxRadioButtonControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  TLeftRight Alignment() const { return FRadioButton->Alignment(); }
  void SetAlignment(TLeftRight Value) { FRadioButton->SetAlignment(Value); }
  bool Checked() const { return FRadioButton->Checked(); }
  void SetChecked(bool Value) { FRadioButton->SetChecked(Value); }
  bool WordWrap() const { return FRadioButton->WordWrap(); }
  void SetWordWrap(bool Value) { FRadioButton->SetWordWrap(Value); }
  TRadioButton* RadioButton() const { return FRadioButton; }

 private:
  TRadioButton* FRadioButton;
};

// A list without a script OnChange; a selection can be followed through the click and key events
// it publishes.
class TvlxListBoxControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxListBoxControl, TvlxDialogControl)

 public:
  explicit TvlxListBoxControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // The widget's own list. Rows added through this pointer appear in the list box directly, and
  // the pointer is valid only as long as the widget.
  TStrings* Items() const { return FListBox->Items(); }
  void SetItems(TStrings* Value) { FListBox->SetItems(Value); }
  // Public, not published.
  int ItemIndex() const { return FListBox->ItemIndex(); }
  // For use from code: the selection is not among the published properties, unlike that of the
  // combo box.
  void SetItemIndex(int Value) { FListBox->SetItemIndex(Value); }
  TListBox* ListBox() const { return FListBox; }

 private:
  TListBox* FListBox;
};

// Combines a list, a text and a selection, and reports changes to the script. The handler logic
// repeats that of TvlxCustomEditControl because the two classes share only TvlxDialogControl.
class TvlxComboBoxControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxComboBoxControl, TvlxDialogControl)

 public:
  explicit TvlxComboBoxControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  TStrings* Items() const { return FComboBox->Items(); }
  void SetItems(TStrings* Value) { FComboBox->SetItems(Value); }
  TComboBoxStyle Style() const { return FComboBox->Style(); }
  void SetStyle(TComboBoxStyle Value) { FComboBox->SetStyle(Value); }
  // Text and ItemIndex both describe the current choice and are both read from the widget, so
  // setting one may alter the other.
  QString Text() const { return FComboBox->Text(); }
  void SetText(const QString& Value) { FComboBox->SetText(Value); }
  int ItemIndex() const { return FComboBox->ItemIndex(); }
  void SetItemIndex(int Value) { FComboBox->SetItemIndex(Value); }
  // The script handler, held apart from the widget's notification, which the constructor has bound
  // to DoOnChange.
  const TvlxNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TvlxNotifyEvent& Value) { FOnChange = Value; }
  TComboBox* ComboBox() const { return FComboBox; }

 private:
  // Runs for every change the widget reports and ends without effect when the control has no
  // report.
  void DoOnChange(TObject* Sender);

  TComboBox* FComboBox;
  TvlxNotifyEvent FOnChange;
};

// A panel that can hold other controls. It publishes click, focus and mouse events but no key
// events.
class TvlxPanelControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxPanelControl, TvlxDialogControl)

 public:
  // A container; the panel paints its own colour, not its parent's.
  explicit TvlxPanelControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  TAlignment Alignment() const { return FPanel->Alignment(); }
  void SetAlignment(TAlignment Value) { FPanel->SetAlignment(Value); }
  // Inner and outer bevel are independent; the declared defaults are none inside and a raised one
  // outside, both with the one BevelWidth.
  TBevelCut BevelInner() const { return FPanel->BevelInner(); }
  void SetBevelInner(TBevelCut Value) { FPanel->SetBevelInner(Value); }
  TBevelCut BevelOuter() const { return FPanel->BevelOuter(); }
  void SetBevelOuter(TBevelCut Value) { FPanel->SetBevelOuter(Value); }
  int BevelWidth() const { return FPanel->BevelWidth(); }
  void SetBevelWidth(int Value) { FPanel->SetBevelWidth(Value); }
  TPanel* Panel() const { return FPanel; }

 private:
  TPanel* FPanel;
};

// A captioned frame around other controls. It adds only access to the widget; Caption and Color
// come from the base.
class TvlxGroupBoxControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxGroupBoxControl, TvlxDialogControl)

 public:
  // A container.
  explicit TvlxGroupBoxControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;
  TGroupBox* GroupBox() const { return FGroupBox; }

 private:
  TGroupBox* FGroupBox;
};

// A date or time picker with a script OnChange, built like the combo box control: widget,
// notification, stored handler.
class TvlxDateEditControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxDateEditControl, TvlxDialogControl)

 public:
  explicit TvlxDateEditControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // Date and Time are separate properties of the same picker; Kind starts as dtkDate, so a new
  // control edits the date.
  TDate Date() const { return FDateEdit->Date(); }
  void SetDate(TDate Value) { FDateEdit->SetDate(Value); }
  TDTDateFormat DateFormat() const { return FDateEdit->DateFormat(); }
  void SetDateFormat(TDTDateFormat Value) { FDateEdit->SetDateFormat(Value); }
  TDateTimeKind Kind() const { return FDateEdit->Kind(); }
  void SetKind(TDateTimeKind Value) { FDateEdit->SetKind(Value); }
  TTime Time() const { return FDateEdit->Time(); }
  void SetTime(TTime Value) { FDateEdit->SetTime(Value); }
  // The drop-down calendar shows the week numbers beside its rows.
  bool WeekNumbers() const { return FDateEdit->WeekNumbers(); }
  // Published without a declared default, like Color, Date and Time.
  void SetWeekNumbers(bool Value) { FDateEdit->SetWeekNumbers(Value); }
  // Stored in this object and handed to the report by DoOnChange; an assignment takes effect from
  // the next change on.
  const TvlxNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TvlxNotifyEvent& Value) { FOnChange = Value; }
  TDateTimePicker* DateEdit() const { return FDateEdit; }

 private:
  void DoOnChange(TObject* Sender);

  TDateTimePicker* FDateEdit;
  TvlxNotifyEvent FOnChange;
};

// Shows a picture at a starting size of 100 by 100. AutoSize, Center and Stretch are plain
// switches of the widget; in contrast to the label, nothing here copies the widget's size back.
class TvlxImageControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxImageControl, TvlxDialogControl)

 public:
  explicit TvlxImageControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  bool AutoSize() const { return FImage->AutoSize(); }
  void SetAutoSize(bool Value) { FImage->SetAutoSize(Value); }
  bool Center() const { return FImage->Center(); }
  void SetCenter(bool Value) { FImage->SetCenter(Value); }
  // The widget's own picture, to be changed but not freed by the caller. SetPicture copies from
  // the given one, which stays with its owner.
  TPicture* Picture() const { return FImage->Picture(); }
  void SetPicture(TPicture* Value) { FImage->SetPicture(Value); }
  bool Stretch() const { return FImage->Stretch(); }
  void SetStretch(bool Value) { FImage->SetStretch(Value); }
  TImage* Image() const { return FImage; }

 private:
  TImage* FImage;
};

// A purely decorative line or frame: it has a shape and a style, and no script events are
// published for it.
class TvlxBevelControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxBevelControl, TvlxDialogControl)

 public:
  explicit TvlxBevelControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  TBevelShape Shape() const { return FBevel->Shape(); }
  void SetShape(TBevelShape Value) { FBevel->SetShape(Value); }
  TBevelStyle Style() const { return FBevel->Style(); }
  void SetStyle(TBevelStyle Value) { FBevel->SetStyle(Value); }
  TBevel* Bevel() const { return FBevel; }

 private:
  TBevel* FBevel;
};

// A button with a picture. It does not descend from TvlxButtonControl, so ModalResult and WordWrap
// are declared again, for TBitBtn.
class TvlxBitBtnControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxBitBtnControl, TvlxDialogControl)

 public:
  explicit TvlxBitBtnControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // The bitmap inside the button; NumGlyphs says how many pictures it holds side by side.
  TBitmap* Glyph() const { return FBitBtn->Glyph(); }
  void SetGlyph(TBitmap* Value) { FBitBtn->SetGlyph(Value); }
  // The default is bkCustom, the kind in which caption, picture and result are set individually.
  TBitBtnKind Kind() const { return FBitBtn->Kind(); }
  void SetKind(TBitBtnKind Value) { FBitBtn->SetKind(Value); }
  TButtonLayout Layout() const { return FBitBtn->Layout(); }
  void SetLayout(TButtonLayout Value) { FBitBtn->SetLayout(Value); }
  int Margin() const { return FBitBtn->Margin(); }
  void SetMargin(int Value) { FBitBtn->SetMargin(Value); }
  int ModalResult() const { return FBitBtn->ModalResult(); }
  void SetModalResult(int Value) { FBitBtn->SetModalResult(Value); }
  int NumGlyphs() const { return FBitBtn->NumGlyphs(); }
  void SetNumGlyphs(int Value) { FBitBtn->SetNumGlyphs(Value); }
  int Spacing() const { return FBitBtn->Spacing(); }
  void SetSpacing(int Value) { FBitBtn->SetSpacing(Value); }
  bool WordWrap() const { return FBitBtn->WordWrap(); }
  void SetWordWrap(bool Value) { FBitBtn->SetWordWrap(Value); }
  TBitBtn* BitBtn() const { return FBitBtn; }

 private:
  TBitBtn* FBitBtn;
};

// A small button that can stay down as part of a group. GroupIndex, Down and AllowAllUp work
// together, so look at all three when one is changed.
class TvlxSpeedButtonControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxSpeedButtonControl, TvlxDialogControl)

 public:
  explicit TvlxSpeedButtonControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // With this on, the button of a group that is down can be released again, leaving none down.
  bool AllowAllUp() const { return FSpeedButton->AllowAllUp(); }
  void SetAllowAllUp(bool Value) { FSpeedButton->SetAllowAllUp(Value); }
  bool Down() const { return FSpeedButton->Down(); }
  void SetDown(bool Value) { FSpeedButton->SetDown(Value); }
  bool Flat() const { return FSpeedButton->Flat(); }
  void SetFlat(bool Value) { FSpeedButton->SetFlat(Value); }
  TBitmap* Glyph() const { return FSpeedButton->Glyph(); }
  void SetGlyph(TBitmap* Value) { FSpeedButton->SetGlyph(Value); }
  // The button's group (buttons of one parent and group: one down at a
  // time), which is also the object's GroupIndex.
  int GroupIndex() const { return FSpeedButton->GroupIndex(); }
  // The one setter of this class with a body in the source file, because it writes the base's
  // value as well as the button's. Calling the button's setter directly would skip the first.
  void SetGroupIndex(int Value);
  TButtonLayout Layout() const { return FSpeedButton->Layout(); }
  void SetLayout(TButtonLayout Value) { FSpeedButton->SetLayout(Value); }
  int Margin() const { return FSpeedButton->Margin(); }
  void SetMargin(int Value) { FSpeedButton->SetMargin(Value); }
  int Spacing() const { return FSpeedButton->Spacing(); }
  void SetSpacing(int Value) { FSpeedButton->SetSpacing(Value); }
  TSpeedButton* SpeedButton() const { return FSpeedButton; }

 private:
  TSpeedButton* FSpeedButton;
};

// An edit that limits typing to a mask. Text, length limit, read-only state and the change
// notification are inherited from the common edit base.
class TvlxMaskEditControl : public TvlxCustomEditControl {
  VELMORA_CLASS(TvlxMaskEditControl, TvlxCustomEditControl)

 public:
  explicit TvlxMaskEditControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  // The platform's edit mask ("!99/99/0000;1;_"), typed through the Qt
  // input mask it translates to.
  QString EditMask() const { return FMaskEdit->EditMask(); }
  // In the sample above the parts are separated by semicolons: the mask itself, then 1, then the
  // underscore. The string is passed on whole and is not checked here.
  void SetEditMask(const QString& Value) { FMaskEdit->SetEditMask(Value); }
  TMaskEdit* MaskEdit() const { return FMaskEdit; }

 private:
  // Typed alias of the widget in the base, as in the other two edits.
  TMaskEdit* FMaskEdit;
};

// A list box with a check mark per row. It is built on TvlxDialogControl and not on
// TvlxListBoxControl, so Items and ItemIndex are declared afresh.
class TvlxCheckListBoxControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxCheckListBoxControl, TvlxDialogControl)

 public:
  explicit TvlxCheckListBoxControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() const override;

  bool AllowGrayed() const { return FCheckListBox->AllowGrayed(); }
  void SetAllowGrayed(bool Value) { FCheckListBox->SetAllowGrayed(Value); }
  // The widget's list, which Sorted also acts on: with sorting on, a row's index may change when
  // rows are added, so do not hold on to indexes.
  TStrings* Items() const { return FCheckListBox->Items(); }
  void SetItems(TStrings* Value) { FCheckListBox->SetItems(Value); }
  bool Sorted() const { return FCheckListBox->Sorted(); }
  void SetSorted(bool Value) { FCheckListBox->SetSorted(Value); }
  // Public, not published.
  int ItemIndex() const { return FCheckListBox->ItemIndex(); }
  // Selects a row; this is separate from the row's check mark, for which use CheckListBox().
  void SetItemIndex(int Value) { FCheckListBox->SetItemIndex(Value); }
  TCheckListBox* CheckListBox() const { return FCheckListBox; }

 private:
  TCheckListBox* FCheckListBox;
};

// Start-up: registers the seventeen controls for templates and the
// designer's object bar, and their script binding; shutdown removes both.
void vlxDialogControlsStartup();
// To be called after a matching start-up, since it unregisters every class of the same table.
void vlxDialogControlsShutdown();

}  // namespace velmora
