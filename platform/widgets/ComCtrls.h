// The common controls: the date and time picker (an edit with a drop-down
// calendar), the progress bar, the status bar with its panels, the tree view
// with its nodes, the tool bar with its buttons, and the up-down arrows that
// step a number shown in an associated control.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "platform/base/TypInfo.h"
#include "platform/widgets/Controls.h"

class QDateTimeEdit;
class QTabWidget;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace velmora {

VELMORA_ENUM(TDateTimeKind, dtkDate, dtkTime)
VELMORA_ENUM(TDTDateFormat, dfShort, dfLong)
VELMORA_ENUM(TDTDateMode, dmComboBox, dmUpDown)

// A platform date or time format ("dd/mm/yyyy", "hh:nn:ss ampm") as a Qt
// display format.
QString QtDateTimeFormat(const QString& Format, bool IsTime);

class TDateTimePicker : public TWinControl {
  VELMORA_CLASS(TDateTimePicker, TWinControl)

 public:
  explicit TDateTimePicker(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TDateTime DateTime() const;
  void SetDateTime(TDateTime Value);
  // The date part (whole days) and the time part (the fraction).
  TDate Date() const;
  void SetDate(TDate Value);
  TTime Time() const;
  void SetTime(TTime Value);
  TDate MinDate() const { return FMinDate; }
  void SetMinDate(TDate Value);
  TDate MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDate Value);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);
  TDTDateMode DateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode Value);
  // Week numbers beside the drop-down calendar's rows.
  bool WeekNumbers() const { return FWeekNumbers; }
  void SetWeekNumbers(bool Value);

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }
  TNotifyEvent OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(const TNotifyEvent& Value) { FOnDropDown = Value; }
  TNotifyEvent OnCloseUp() const { return FOnCloseUp; }
  void SetOnCloseUp(const TNotifyEvent& Value) { FOnCloseUp = Value; }

  QDateTimeEdit* DateTimeEdit() const;

 protected:
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;
  bool ClickOnMouseUp() const override { return false; }
  void ApplyColor() override;
  virtual void Change();

 private:
  void UpdateFormat();

  TDateTimeKind FKind = dtkDate;
  TDTDateFormat FDateFormat = dfShort;
  TDTDateMode FDateMode = dmComboBox;
  TDate FMinDate = 0;
  TDate FMaxDate = 0;
  bool FWeekNumbers = false;
  int FSetting = 0;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnDropDown;
  TNotifyEvent FOnCloseUp;
};

class TPageControl;

// One page of a page control; its Caption is the tab's text.
class TTabSheet : public TWinControl {
  VELMORA_CLASS(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return FPageControl; }
  // Makes the sheet the last page of the control (its parent too).
  void SetPageControl(TPageControl* Value);
  // The position among the control's pages; -1 without a control.
  int PageIndex() const;

 protected:
  void ApplyText(const QString& Value) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
};

// Pages with tabs, one shown at a time.
class TPageControl : public TWinControl {
  VELMORA_CLASS(TPageControl, TWinControl)

 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages.at(std::size_t(Index)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Value);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);

  QTabWidget* TabWidget() const;
  // After the user or the code chose another page.
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }

 private:
  friend class TTabSheet;
  void RemovePage(TTabSheet* Sheet);
  std::vector<TTabSheet*> FPages;
  TNotifyEvent FOnChange;
};

// ---- progress bar ---------------------------------------------------------------

class TProgressBar : public TWinControl {
  VELMORA_CLASS(TProgressBar, TWinControl)

 public:
  explicit TProgressBar(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  // Clamped to Min .. Max.
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Step() const { return FStep; }
  void SetStep(int Value) { FStep = Value; }
  void StepIt() { SetPosition(FPosition + FStep); }

 private:
  void Apply();
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
};

// ---- status bar ---------------------------------------------------------------------

class TStatusBar;

class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* Owner) : FOwner(Owner) {}
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);

 private:
  TStatusBar* FOwner;
  QString FText;
  int FWidth = 50;
};

// A bar at the bottom of a window showing panels of text side by side.
class TStatusBar : public TCustomControl {
  VELMORA_CLASS(TStatusBar, TCustomControl)

 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  int PanelCount() const { return int(FPanels.size()); }
  // Raises EListError for a bad index.
  TStatusPanel* Panels(int Index) const;
  TStatusPanel* AddPanel();
  // The simple text shown when SimplePanel is set.
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);

 protected:
  void Paint() override;

 private:
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
  bool FSimplePanel = false;
};

// ---- tree view -----------------------------------------------------------------------

class TTreeView;

class TTreeNode {
 public:
  TTreeNode(TTreeView* Owner, TTreeNode* Parent, QTreeWidgetItem* Item);
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  QString Text() const;
  void SetText(const QString& Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  int StateIndex() const { return FStateIndex; }
  void SetStateIndex(int Value) { FStateIndex = Value; }
  TTreeNode* Parent() const { return FParent; }
  int Count() const { return int(FChildren.size()); }
  TTreeNode* Item(int Index) const { return FChildren.at(size_t(Index)).get(); }
  bool Expanded() const;
  void SetExpanded(bool Value);
  // Expands or collapses this node and every node below it.
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  QTreeWidgetItem* TreeItem() const { return FItem; }

 private:
  friend class TTreeView;
  TTreeView* FOwner;
  TTreeNode* FParent;
  QTreeWidgetItem* FItem;
  int FImageIndex = -1;
  int FStateIndex = -1;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

VELMORA_TYPE(TTVChangedEvent, TMethodPtr<void(TObject* Sender, TTreeNode* Node)>)

class TTreeView : public TWinControl {
  VELMORA_CLASS(TTreeView, TWinControl)

 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  // A node at the end of Parent's children (of the top level for nullptr).
  TTreeNode* AddChild(TTreeNode* Parent, const QString& Text);
  void ClearNodes();
  int TopCount() const { return int(FRoots.size()); }
  TTreeNode* TopItem(int Index) const { return FRoots.at(size_t(Index)).get(); }
  // The first top-level node; nullptr when empty.
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }
  // Every node, depth first.
  int NodeCount() const;
  void FullExpand();
  void FullCollapse();
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  // Scrolls the node into view (at the top when possible).
  void MakeVisible(TTreeNode* Node);
  QTreeWidget* TreeWidget() const;

  // The user clicked a node (after it was selected).
  TTVChangedEvent OnNodeClick() const { return FOnNodeClick; }
  void SetOnNodeClick(const TTVChangedEvent& Value) { FOnNodeClick = Value; }

 protected:
  void ApplyColor() override;

 private:
  TTreeNode* NodeOf(QTreeWidgetItem* Item) const;
  std::vector<std::unique_ptr<TTreeNode>> FRoots;
  TTVChangedEvent FOnNodeClick;
};

// ---- tool bar ---------------------------------------------------------------------------

VELMORA_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)

class TPopupMenu;

class TToolButton : public TWinControl {
  VELMORA_CLASS(TToolButton, TWinControl)

 public:
  explicit TToolButton(TComponent* AOwner);

  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  // Check buttons: pressed in.
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool Value) { FGrouped = Value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  // The picture the button shows.
  const QImage& Image() const { return FImage; }
  void SetImage(const QImage& Value);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* Value) { FDropdownMenu = Value; }
  // Show the caption beside the picture.
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  bool IsSeparator() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }
  void Click() override;

 protected:
  bool ClickOnMouseUp() const override { return false; }
  void ApplyText(const QString& Value) override;

 private:
  void ApplyLook();
  QToolButton* Button() const;

  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  int FImageIndex = -1;
  QImage FImage;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FShowCaption = false;
};

// A row of tool buttons and other controls, laid out left to right in the
// order they were inserted; hidden controls take no room.
class TToolBar : public TWinControl {
  VELMORA_CLASS(TToolBar, TWinControl)

 public:
  explicit TToolBar(TComponent* AOwner);

  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value) { FFlat = Value; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Wrapable() const { return FWrapable; }
  void SetWrapable(bool Value) { FWrapable = Value; }
  // The tool bar floats in a window of its own.
  bool Floating() const { return FFloating; }
  // Floats it at Screen rectangle R.
  void ManualFloat(const TRect& R);
  // Docks it into NewParent.
  void ManualDock(TWinControl* NewParent);
  // The floating window's bounds (screen coordinates).
  TRect FloatingRect() const { return FFloatingRect; }
  int ButtonCount() const;
  TToolButton* Buttons(int Index) const;

 protected:
  void AlignControls() override;
  // A floating bar is a window of its own: shown without a parent.
  void ApplyVisible() override;

 private:
  int FButtonHeight = 22;
  int FButtonWidth = 23;
  int FBorderWidth = 0;
  bool FShowCaptions = false;
  bool FFlat = false;
  bool FAutoSize = false;
  bool FWrapable = true;
  bool FFloating = false;
  TRect FFloatingRect;
};

// A container tool bars dock into.
class TControlBar : public TWinControl {
  VELMORA_CLASS(TControlBar, TWinControl)

 public:
  explicit TControlBar(TComponent* AOwner);
};

// A pair of arrows stepping Position between Min and Max by Increment; the
// associated control shows the position as its text, and a number typed
// there is where the next step starts.
class TUpDown : public TWinControl {
  VELMORA_CLASS(TUpDown, TWinControl)

 public:
  explicit TUpDown(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  int Min() const { return FMin; }
  void SetMin(int Value) { FMin = Value; }
  int Max() const { return FMax; }
  void SetMax(int Value) { FMax = Value; }
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  // Kept between Min and Max; the associated control shows it.
  int Position() const;
  void SetPosition(int Value);
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  // One step up (positive) or down (negative), as a click on an arrow.
  void Step(int Direction);

  TNotifyEvent OnChanging() const { return FOnChanging; }
  void SetOnChanging(const TNotifyEvent& Value) { FOnChanging = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  int FMin = 0;
  int FMax = 100;
  int FIncrement = 1;
  int FPosition = 0;
  TWinControl* FAssociate = nullptr;
  TNotifyEvent FOnChanging;
};

}  // namespace velmora
