// The standard controls: labels, edits, memos, buttons, check boxes, radio
// buttons, list boxes, check list boxes, combo boxes and group boxes.
//
// List-like properties (a memo's Lines, the Items of list and combo boxes)
// are TStrings views over the widget: reading and writing them reads and
// writes the widget's own content. OnChange of edits, memos and combo boxes
// fires for every change of the text, also from code, as the platform does;
// OnClick of check boxes and radio buttons fires when they become checked,
// also from code; list and combo boxes fire OnClick for the user's choices
// only.
#pragma once

#include <QString>
#include <memory>

#include "platform/base/StringList.h"
#include "platform/widgets/Controls.h"

class QComboBox;
class QImage;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QAbstractButton;

namespace velmora {

VELMORA_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
VELMORA_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
VELMORA_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
VELMORA_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
VELMORA_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)

// "&x" marks an accelerator and "&&" is a literal "&": the text as shown.
QString StripAccelChars(const QString& Text);

// ---- labels ----------------------------------------------------------------------

// A caption painted on its parent with the canvas's text metrics, so the
// auto size is what the designer and the report measure.
class TCustomLabel : public TGraphicControl {
  VELMORA_CLASS(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool Transparent() const { return IsTransparent(); }
  void SetTransparent(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // Sizes the label to its text (what AutoSize does on every change).
  void AdjustBounds();

 protected:
  void Paint() override;
  void ApplyText(const QString& Value) override;
  void FontChanged(TObject* Sender) override;
  void ApplyColor() override;

 private:
  QString DisplayText() const;
  // The lines of the text as drawn within `width` (no wrapping for width < 0).
  QStringList Lines(TCanvas& Canvas, int width) const;

  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
};

class TLabel : public TCustomLabel {
  VELMORA_CLASS(TLabel, TCustomLabel)

 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// ---- edits -------------------------------------------------------------------------

// Base of the one-line edit and the memo.
class TCustomEdit : public TWinControl {
  VELMORA_CLASS(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  // 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  // #0 shows the text; any other character hides it (one-line edits only).
  QChar PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(QChar Value);

  // Selection: 0-based start and length in UTF-16 code units.
  virtual int SelStart() const = 0;
  virtual void SetSelStart(int Value) = 0;
  virtual int SelLength() const = 0;
  virtual void SetSelLength(int Value) = 0;
  QString SelText() const;
  void SetSelText(const QString& Value);
  void SelectAll();
  void Clear() { SetText(QString()); }

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }

 protected:
  virtual void Change();
  // The text changed in the widget (typing or code).
  void WidgetTextChanged();
  void ApplyColor() override;
  virtual void ApplyReadOnly() = 0;
  virtual void ApplyMaxLength() = 0;
  virtual void ApplyPasswordChar() {}
  QString CaseOf(const QString& Text) const;

 private:
  int FMaxLength = 0;
  bool FReadOnly = false;
  TEditCharCase FCharCase = ecNormal;
  bool FModified = false;
  bool FAutoSelect = true;
  bool FAdjusting = false;
  QChar FPasswordChar;
  TNotifyEvent FOnChange;
};

class TEdit : public TCustomEdit {
  VELMORA_CLASS(TEdit, TCustomEdit)

 public:
  explicit TEdit(TComponent* AOwner);

  int SelStart() const override;
  void SetSelStart(int Value) override;
  int SelLength() const override;
  void SetSelLength(int Value) override;

 protected:
  QLineEdit* LineEdit() const;
  QString GetText() const override;
  void ApplyText(const QString& Value) override;
  void ApplyReadOnly() override;
  void ApplyMaxLength() override;
  void ApplyPasswordChar() override;
  void DoEnter() override;
};

class TMemo;

// The lines of a memo.
class TMemoStrings : public TStrings {
  VELMORA_CLASS(TMemoStrings, TStrings)

 public:
  explicit TMemoStrings(TMemo* Memo = nullptr) : FMemo(Memo) {}
  void Insert(int index, const QString& s) override;
  void Delete(int index) override;
  void Clear() override;

 protected:
  QString Get(int index) const override;
  int GetCount() const override;
  void Put(int index, const QString& s) override;
  QString GetTextStr() const override;
  void SetTextStr(const QString& value) override;

 private:
  QStringList WidgetLines() const;
  void SetWidgetLines(const QStringList& lines);
  TMemo* FMemo;
};

class TMemo : public TCustomEdit {
  VELMORA_CLASS(TMemo, TCustomEdit)

 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  static void DeclareProperties(TPublisher& P);

  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  int SelStart() const override;
  void SetSelStart(int Value) override;
  int SelLength() const override;
  void SetSelLength(int Value) override;

  QPlainTextEdit* TextEdit() const;

 protected:
  // Lines are joined by CR LF.
  QString GetText() const override;
  void ApplyText(const QString& Value) override;
  void ApplyReadOnly() override;
  void ApplyMaxLength() override;
  bool WantsKey(int VirtualKey) const override;

 private:
  friend class TMemoStrings;
  // Replaces the text without marking the memo modified.
  void SetWidgetText(const QString& Value);

  std::unique_ptr<TMemoStrings> FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  TAlignment FAlignment = taLeftJustify;
  bool FApplyingText = false;
};

// ---- buttons ----------------------------------------------------------------------

class TButtonControl : public TWinControl {
  VELMORA_CLASS(TButtonControl, TWinControl)

 public:
  explicit TButtonControl(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

 protected:
  QAbstractButton* Button() const;
  void ApplyText(const QString& Value) override;
  bool ClickOnMouseUp() const override { return false; }

 private:
  bool FWordWrap = false;
};

class TButton : public TButtonControl {
  VELMORA_CLASS(TButton, TButtonControl)

 public:
  explicit TButton(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  // Enter presses the default button, Escape the cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Clicking sets the form's ModalResult to this value.
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }

  void Click() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};

class TCustomCheckBox : public TButtonControl {
  VELMORA_CLASS(TCustomCheckBox, TButtonControl)

 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  // taRightJustify: the caption right of the box (the default).
  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState Value);
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

 private:
  TLeftRight FAlignment = taRightJustify;
  bool FAllowGrayed = false;
};

class TCheckBox : public TCustomCheckBox {
  VELMORA_CLASS(TCheckBox, TCustomCheckBox)

 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

class TRadioButton : public TButtonControl {
  VELMORA_CLASS(TRadioButton, TButtonControl)

 public:
  explicit TRadioButton(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  bool Checked() const;
  // Checking one radio button unchecks the others of the same parent.
  void SetChecked(bool Value);

 private:
  TLeftRight FAlignment = taRightJustify;
};

// ---- list boxes ---------------------------------------------------------------------

class TCustomListBox;

// The items of a list box; each item keeps an object.
class TListBoxStrings : public TStrings {
  VELMORA_CLASS(TListBoxStrings, TStrings)

 public:
  explicit TListBoxStrings(TCustomListBox* ListBox = nullptr) : FListBox(ListBox) {}
  int Add(const QString& s) override;
  int AddObject(const QString& s, TObject* object) override;
  void Insert(int index, const QString& s) override;
  void InsertObject(int index, const QString& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

 protected:
  QString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void Put(int index, const QString& s) override;
  void PutObject(int index, TObject* object) override;

 private:
  void CheckIndex(int index) const;
  TCustomListBox* FListBox;
};

class TCustomListBox : public TWinControl {
  VELMORA_CLASS(TCustomListBox, TWinControl)

 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  static void DeclareProperties(TPublisher& P);

  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  int Count() const { return FItems->Count(); }
  // -1: nothing selected. Setting it does not fire OnClick.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool Value);
  int SelCount() const;
  // Raises EListError for a bad index.
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  void ClearSelection();
  // Sorted lists keep their items in case-insensitive order.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle Value) { FStyle = Value; }
  int ItemHeight() const;
  void SetItemHeight(int Value);
  int TopIndex() const;
  void SetTopIndex(int Value);
  void Clear() { FItems->Clear(); }

  QListWidget* ListWidget() const;

 protected:
  friend class TListBoxStrings;
  bool ClickOnMouseUp() const override { return false; }
  void ApplyColor() override;
  // Creates the widget's item for a new line (check list boxes add a check mark).
  virtual void ItemCreated(int Index) { (void)Index; }

 private:
  void SortItems();

  std::unique_ptr<TListBoxStrings> FItems;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FSorted = false;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 0;
  int FSettingIndex = 0;
};

class TListBox : public TCustomListBox {
  VELMORA_CLASS(TListBox, TCustomListBox)

 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// A list box with a check mark per item.
class TCheckListBox : public TCustomListBox {
  VELMORA_CLASS(TCheckListBox, TCustomListBox)

 public:
  explicit TCheckListBox(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  // Raise EListError for a bad index.
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool Value);

  // The user changed a check mark.
  TNotifyEvent OnClickCheck() const { return FOnClickCheck; }
  void SetOnClickCheck(const TNotifyEvent& Value) { FOnClickCheck = Value; }

 protected:
  void ItemCreated(int Index) override;

 private:
  bool FAllowGrayed = false;
  int FSettingState = 0;
  TNotifyEvent FOnClickCheck;
};

// ---- combo boxes --------------------------------------------------------------------

class TCustomComboBox;

class TComboBoxStrings : public TStrings {
  VELMORA_CLASS(TComboBoxStrings, TStrings)

 public:
  explicit TComboBoxStrings(TCustomComboBox* ComboBox = nullptr) : FComboBox(ComboBox) {}
  int Add(const QString& s) override;
  int AddObject(const QString& s, TObject* object) override;
  void Insert(int index, const QString& s) override;
  void InsertObject(int index, const QString& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;

 protected:
  QString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void Put(int index, const QString& s) override;
  void PutObject(int index, TObject* object) override;

 private:
  void CheckIndex(int index) const;
  TCustomComboBox* FComboBox;
};

class TCustomComboBox : public TWinControl {
  VELMORA_CLASS(TCustomComboBox, TWinControl)

 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  static void DeclareProperties(TPublisher& P);

  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  // -1: no item chosen. Setting it does not fire OnChange.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  int DropDownCount() const;
  void SetDropDownCount(int Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  void Clear();

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }
  TNotifyEvent OnSelect() const { return FOnSelect; }
  void SetOnSelect(const TNotifyEvent& Value) { FOnSelect = Value; }
  TNotifyEvent OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(const TNotifyEvent& Value) { FOnDropDown = Value; }
  TNotifyEvent OnCloseUp() const { return FOnCloseUp; }
  void SetOnCloseUp(const TNotifyEvent& Value) { FOnCloseUp = Value; }

  QComboBox* ComboWidget() const;
  // A picture shown before the item's text (the list's pictures take the
  // size of the largest one); a null image removes it.
  void SetItemImage(int Index, const QImage& Image);

 protected:
  friend class TComboBoxStrings;
  friend class TComboWidget;
  QString GetText() const override;
  void ApplyText(const QString& Value) override;
  bool ClickOnMouseUp() const override { return false; }
  void ApplyColor() override;
  bool WantsKey(int VirtualKey) const override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();

 private:
  void SortItems();
  void Activated();

  std::unique_ptr<TComboBoxStrings> FItems;
  TComboBoxStyle FStyle = csDropDown;
  bool FSorted = false;
  int FMaxLength = 0;
  int FSettingIndex = 0;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnSelect;
  TNotifyEvent FOnDropDown;
  TNotifyEvent FOnCloseUp;
};

class TComboBox : public TCustomComboBox {
  VELMORA_CLASS(TComboBox, TCustomComboBox)

 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// ---- group boxes ----------------------------------------------------------------------

class TCustomGroupBox : public TWinControl {
  VELMORA_CLASS(TCustomGroupBox, TWinControl)

 public:
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  TRect AlignClientRect() const override;
  void ApplyText(const QString& Value) override;
};

class TGroupBox : public TCustomGroupBox {
  VELMORA_CLASS(TGroupBox, TCustomGroupBox)

 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

}  // namespace velmora
