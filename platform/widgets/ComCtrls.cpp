/*
 * Wraps Qt widgets as controls with properties and event handlers: a date and time picker, tabbed
 * pages, a progress bar, a status bar, a tree, tool bars and up-down arrows. Constructors create
 * the Qt widget, hand it to SetWidget and connect its signals to lambdas that run handlers inside
 * Guarded; the status bar instead paints itself. Setters store a field and then push the state to
 * the widget through one method such as UpdateFormat, Apply or ApplyLook. Pages and tree nodes are
 * mirrored in lists of their own, which have to stay in step with the tabs and items Qt holds.
 */
#include "platform/widgets/ComCtrls.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Menus.h"

namespace velmora {

namespace {

QDateTime ToQDateTime(TDateTime value)
{
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  return QDateTime(QDate(year, month, day), QTime(hour, min, sec, msec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
  const QDate d = value.date();
  const QTime t = value.time();
  return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                         EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

}  // namespace

// Translates a format string letter by letter into Qt's notation. IsTime decides what "m" means,
// while "n" is minutes in either case. With "." as the date separator "dd/mm/yyyy" becomes
// "dd.MM.yyyy"; with ":" as the time separator "hh:nn ampm" becomes "hh:mm AP".
QString QtDateTimeFormat(const QString& Format, bool IsTime)
{
  QString result;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    const QChar c = Format.at(i);
    const QString rest = Format.mid(i).toLower();
    if (rest.startsWith(QLatin1String("ampm"))) {
      result += QStringLiteral("AP");
      // The loop's own step takes the fourth letter.
      i += 3;
    } else if (rest.startsWith(QLatin1String("am/pm"))) {
      result += QStringLiteral("AP");
      i += 4;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // Quoted text stays literal.
      const qsizetype end = Format.indexOf(c, i + 1);
      // A quote that is never closed takes in the rest of the format.
      const QString text = Format.mid(i + 1, (end < 0 ? Format.size() : end) - i - 1);
      // Qt quotes with single quotes only and writes one inside the text as two, so "o'clock" in
      // double quotes becomes 'o''clock'.
      result += QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
                QLatin1Char('\'');
      i = end < 0 ? Format.size() : end;
    } else if (c.toLower() == QLatin1Char('m')) {
      // Months in dates, minutes after an hour.
      result += IsTime ? QLatin1Char('m') : QLatin1Char('M');
    } else if (c.toLower() == QLatin1Char('n')) {
      result += QLatin1Char('m');
    } else if (c == QLatin1Char('/')) {
      result += FormatSettings().DateSeparator;
    } else if (c == QLatin1Char(':')) {
      result += FormatSettings().TimeSeparator;
    } else if (c.toLower() == QLatin1Char('y') || c.toLower() == QLatin1Char('d') ||
               c.toLower() == QLatin1Char('h') || c.toLower() == QLatin1Char('s') || c == QLatin1Char('z')) {
      // Case matters to Qt, where "H" means the 24-hour clock even beside AM/PM, so these letters
      // go out in lower case.
      result += c.toLower();
    } else {
      result += c;
    }
  }
  return result;
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* edit = new QDateTimeEdit;
  edit->setCalendarPopup(true);
  SetWidget(edit);
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] {
    // The edit is also the connection's context object, so the connection ends with the widget.
    if (FSetting == 0) Guarded([this] { Change(); });
  });
  SetTabStop(true);
  SetColor(clWindow);
  // Setting the first value emits dateTimeChanged; the raised counter keeps Change from running
  // during construction.
  ++FSetting;
  edit->setDateTime(ToQDateTime(Now()));
  --FSetting;
  UpdateFormat();
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::DeclareProperties(TPublisher& P)
{
  // The defaults for Color and TabStop repeat what the constructor sets, so change both places
  // together.
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWindow);
  VELMORA_PROP(Date).Type(TypeInfo_TDate());
  VELMORA_PROP(DateFormat).Default(dfShort);
  VELMORA_PROP(DateMode).Default(dmComboBox);
  VELMORA_PROP(Kind).Default(dtkDate);
  VELMORA_PROP(MaxDate).Type(TypeInfo_TDate());
  VELMORA_PROP(MinDate).Type(TypeInfo_TDate());
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Time).Type(TypeInfo_TTime());
  VELMORA_PROP(WeekNumbers).Default(false);
  VELMORA_PROP(OnChange).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnCloseUp).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDropDown).Type(TypeInfo_TNotifyEvent());
}

QDateTimeEdit* TDateTimePicker::DateTimeEdit() const
{
  // The cast holds because the constructor gives SetWidget a QDateTimeEdit.
  return static_cast<QDateTimeEdit*>(Widget());
}

TDateTime TDateTimePicker::DateTime() const
{
  return FromQDateTime(DateTimeEdit()->dateTime());
}

void TDateTimePicker::SetDateTime(TDateTime Value)
{
  // NaN and infinity have no calendar fields, so they are refused before the value is decoded.
  if (!std::isfinite(Value)) throw EConvertError(QStringLiteral("Invalid date and time"));
  const QDateTime value = ToQDateTime(Value);
  if (!value.isValid()) throw EConvertError(QStringLiteral("Invalid date and time"));
  // Changes from code fire OnChange as the user's do.
  DateTimeEdit()->setDateTime(value);
}

TDate TDateTimePicker::Date() const
{
  // The whole part of a value is the day, the fraction the time of day: 45000.75 splits into day
  // 45000 and 0.75, which is 18:00.
  return std::trunc(DateTime());
}

void TDateTimePicker::SetDate(TDate Value)
{
  // The current time of day is kept. Going through SetDateTime gives the new value the same checks
  // and the same change signal.
  SetDateTime(ComposeDateTime(std::trunc(Value), Time()));
}

TTime TDateTimePicker::Time() const
{
  const TDateTime value = DateTime();
  // The fraction counts as positive even for days below zero: -1.25 gives 0.25.
  return std::fabs(value - std::trunc(value));
}

void TDateTimePicker::SetTime(TTime Value)
{
  SetDateTime(ComposeDateTime(Date(), std::fabs(Value - std::trunc(Value))));
}

void TDateTimePicker::SetMinDate(TDate Value)
{
  FMinDate = Value;
  // Zero means no limit, so day 0 itself can't serve as one. SetMaxDate follows the same rule.
  if (Value != 0)
    DateTimeEdit()->setMinimumDate(ToQDateTime(Value).date());
  else
    DateTimeEdit()->clearMinimumDate();
}

void TDateTimePicker::SetMaxDate(TDate Value)
{
  FMaxDate = Value;
  if (Value != 0)
    DateTimeEdit()->setMaximumDate(ToQDateTime(Value).date());
  else
    DateTimeEdit()->clearMaximumDate();
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
  FKind = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value)
{
  FDateFormat = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode Value)
{
  FDateMode = Value;
  UpdateFormat();
}

void TDateTimePicker::SetWeekNumbers(bool Value)
{
  // The flag is kept even while there is no calendar to show it; UpdateFormat applies it once
  // there is one.
  FWeekNumbers = Value;
  if (QCalendarWidget* calendar = DateTimeEdit()->calendarWidget())
    calendar->setVerticalHeaderFormat(Value ? QCalendarWidget::ISOWeekNumbers
                                            : QCalendarWidget::NoVerticalHeader);
}

// Brings the edit in line with FKind, FDateMode and FDateFormat; their setters and the constructor
// all end here. A time picker has no calendar, so that case returns early.
void TDateTimePicker::UpdateFormat()
{
  const TFormatSettings& settings = FormatSettings();
  QDateTimeEdit* edit = DateTimeEdit();
  if (FKind == dtkTime) {
    edit->setCalendarPopup(false);
    edit->setDisplayFormat(QtDateTimeFormat(settings.LongTimeFormat, true));
    return;
  }
  edit->setCalendarPopup(FDateMode == dmComboBox);
  edit->setDisplayFormat(
      QtDateTimeFormat(FDateFormat == dfShort ? settings.ShortDateFormat : settings.LongDateFormat, false));
  // Qt hands out a calendar only while the popup is on and the format has a date part, so it is
  // asked for after both are set. Watching it lets WidgetEvent see it open and close.
  if (QCalendarWidget* calendar = edit->calendarWidget()) {
    WatchWidget(calendar);
    SetWeekNumbers(FWeekNumbers);
  }
}

bool TDateTimePicker::WidgetEvent(QWidget* Source, QEvent* Event)
{
  // The popup calendar's show and hide events serve as drop-down and close-up. Its events end here
  // and don't reach the base class.
  if (Source != Widget() && qobject_cast<QCalendarWidget*>(Source)) {
    if (Event->type() == QEvent::Show && FOnDropDown) FOnDropDown(this);
    if (Event->type() == QEvent::Hide && FOnCloseUp) FOnCloseUp(this);
    return false;
  }
  return TWinControl::WidgetEvent(Source, Event);
}

void TDateTimePicker::ApplyColor()
{
  QPalette pal = Widget()->palette();
  // Base is the palette role Qt uses for the background of entry fields.
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(pal);
}

void TDateTimePicker::Change()
{
  if (FOnChange) FOnChange(this);
}

// ---- page control ----------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
  SetWidget(new QWidget);
}

TTabSheet::~TTabSheet()
{
  Destroying();
  // Without this the page control would keep a pointer to a deleted sheet in FPages.
  if (FPageControl) FPageControl->RemovePage(this);
}

// Moves the sheet from its old page control, if any, to Value; null just takes it out. The sheet
// is appended to both FPages and the tabs, so its index is the same in each, which PageIndex and
// ActivePage rely on.
void TTabSheet::SetPageControl(TPageControl* Value)
{
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(Value);
  FPageControl = Value;
  if (!Value) return;
  // The list comes before the tab: adding the first tab emits currentChanged, and a handler that
  // asks for ActivePage looks the sheet up in FPages.
  Value->FPages.push_back(this);
  // addTab moves the sheet's widget into the tab widget's own page stack.
  Value->TabWidget()->addTab(Widget(), Text());
}

int TTabSheet::PageIndex() const
{
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::ApplyText(const QString& Value)
{
  // A sheet without a page control needs nothing here, because SetPageControl passes Text() along
  // when the tab is made.
  if (FPageControl) FPageControl->TabWidget()->setTabText(PageIndex(), Value);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* tabs = new QTabWidget;
  SetWidget(tabs);
  SetBounds(0, 0, 289, 193);
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
    // Taking out tabs during destruction changes the current tab too; the state check keeps the
    // handler from being called then.
    if (FOnChange && !ComponentState().Contains(csDestroying)) Guarded([this] { FOnChange(this); });
  });
}

TPageControl::~TPageControl()
{
  // Each pass of the loop below reaches RemovePage, which erases the sheet from FPages, so the
  // loop comes to an end.
  Destroying();
  // The sheets leave before the tab widget goes, which would delete them.
  while (!FPages.empty())
    FPages.back()->SetPageControl(nullptr);
}

QTabWidget* TPageControl::TabWidget() const
{
  return static_cast<QTabWidget*>(Widget());
}

// Takes out the tab and the list entry and clears the sheet's back pointer; a sheet that isn't in
// FPages is ignored. The sheet itself lives on.
void TPageControl::RemovePage(TTabSheet* Sheet)
{
  const auto it = std::find(FPages.begin(), FPages.end(), Sheet);
  if (it == FPages.end()) return;
  TabWidget()->removeTab(int(it - FPages.begin()));
  FPages.erase(it);
  Sheet->FPageControl = nullptr;
  // removeTab doesn't delete the page widget, so it needs a new parent outside the page stack.
  Sheet->Widget()->setParent(ClientWidget());
}

TTabSheet* TPageControl::ActivePage() const
{
  const int index = ActivePageIndex();
  // Qt reports -1 when there are no tabs, which comes out as null.
  return index < 0 ? nullptr : FPages[std::size_t(index)];
}

void TPageControl::SetActivePage(TTabSheet* Value)
{
  // Null and sheets of another page control are ignored, since their index would mean nothing
  // here.
  if (Value && Value->FPageControl == this) TabWidget()->setCurrentIndex(Value->PageIndex());
}

int TPageControl::ActivePageIndex() const
{
  return TabWidget()->currentIndex();
}

void TPageControl::SetActivePageIndex(int Value)
{
  if (Value >= 0 && Value < PageCount()) TabWidget()->setCurrentIndex(Value);
}

// ---- progress bar ---------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  SetWidget(bar);
  Apply();
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Min).Default(0);
  VELMORA_PROP(Max).Default(100);
  VELMORA_PROP(Position).Default(0);
  VELMORA_PROP(Step).Default(10);
}

void TProgressBar::SetMin(int Value)
{
  FMin = Value;
  // The other bound gives way, so FMin never ends up above FMax, as std::clamp requires. With 0 to
  // 100, a minimum of 150 makes both bounds 150, and Apply then lifts the position to 150. SetMax
  // works the same way downwards.
  if (FMax < FMin) FMax = FMin;
  Apply();
}

void TProgressBar::SetMax(int Value)
{
  FMax = Value;
  if (FMin > FMax) FMin = FMax;
  Apply();
}

void TProgressBar::SetPosition(int Value)
{
  FPosition = std::clamp(Value, FMin, FMax);
  Apply();
}

void TProgressBar::Apply()
{
  // The bounds may have moved since the position was set.
  FPosition = std::clamp(FPosition, FMin, FMax);
  auto* bar = static_cast<QProgressBar*>(Widget());
  // Qt shows a busy animation for a range of 0 to 0, so an empty range is widened by one: 5 to 5
  // becomes 5 to 6 and the bar stays empty.
  bar->setRange(FMin, FMax == FMin ? FMin + 1 : FMax);
  bar->setValue(FPosition);
}

// ---- status bar ----------------------------------------------------------------------

void TStatusPanel::SetText(const QString& Value)
{
  // The same text again costs no repaint.
  if (FText == Value) return;
  FText = Value;
  FOwner->Invalidate();
}

void TStatusPanel::SetWidth(int Value)
{
  FWidth = std::max(0, Value);
  FOwner->Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetAlign(alBottom);
  SetBounds(0, 0, 200, 19);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::Panels(int Index) const
{
  if (Index < 0 || Index >= PanelCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FPanels[size_t(Index)].get();
}

TStatusPanel* TStatusBar::AddPanel()
{
  // Panels are held by pointer, so those handed out earlier stay valid when the vector grows.
  FPanels.push_back(std::make_unique<TStatusPanel>(this));
  Invalidate();
  return FPanels.back().get();
}

void TStatusBar::SetSimplePanel(bool Value)
{
  FSimplePanel = Value;
  Invalidate();
}

void TStatusBar::Paint()
{
  TCanvas* canvas = Canvas();
  // The style is set on each paint because the loop below leaves the brush clear.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  int x = 0;
  for (size_t i = 0; i < FPanels.size(); ++i) {
    const bool last = i + 1 == FPanels.size();
    // The last panel stretches to the bar's end. In a bar 200 wide, panels of 50 and 60 come out
    // as 50 and 150.
    const int width = last ? std::max(FPanels[i]->Width(), ClientWidth() - x) : FPanels[i]->Width();
    // Two pixels are left free above and after each panel. Mirrored in a bar 200 wide, a panel
    // from 0 to 48 runs from 152 to 200.
    TRect r = Rect(x, 2, x + width - 2, ClientHeight());
    // A right-to-left interface puts the first panel at the right.
    if (Widget()->isRightToLeft()) r = Rect(ClientWidth() - r.Right, r.Top, ClientWidth() - r.Left, r.Bottom);
    // Frame3D gets a copy, so the text position can still be measured from r.
    TRect frame = r;
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
    canvas->Brush()->SetStyle(bsClear);
    // A fixed sample with a tall and a descending letter gives all panels the same text height,
    // whatever they show.
    const int textTop = r.Top + (r.Height() - canvas->TextHeight(QStringLiteral("Wg"))) / 2;
    canvas->TextRect(frame, r.Left + 3, textTop, FPanels[i]->Text());
    x += width;
  }
}

// ---- tree view ---------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView* Owner, TTreeNode* Parent, QTreeWidgetItem* Item)
    : FOwner(Owner), FParent(Parent), FItem(Item)
{
}

TTreeNode::~TTreeNode() = default;

QString TTreeNode::Text() const
{
  return FItem->text(0);
}

void TTreeNode::SetText(const QString& Value)
{
  FItem->setText(0, Value);
}

bool TTreeNode::Expanded() const
{
  return FItem->isExpanded();
}

void TTreeNode::SetExpanded(bool Value)
{
  FItem->setExpanded(Value);
}

void TTreeNode::Expand(bool Recurse)
{
  // Without Recurse only this node opens, and the nodes below keep their own state.
  FItem->setExpanded(true);
  if (Recurse)
    for (auto& child : FChildren)
      child->Expand(true);
}

void TTreeNode::Collapse(bool Recurse)
{
  FItem->setExpanded(false);
  if (Recurse)
    for (auto& child : FChildren)
      child->Collapse(true);
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  SetWidget(tree);
  // In a Qt scroll area the mouse events go to the viewport rather than the tree, so it is watched
  // as well.
  WatchWidget(tree->viewport());
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this](QTreeWidgetItem* item, int) {
    Guarded([&] {
      // Guarded also covers the lookup; an item without a node raises no event.
      TTreeNode* node = NodeOf(item);
      if (node && FOnNodeClick) FOnNodeClick(this, node);
    });
  });
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView()
{
  // The widget deletes its items; the nodes only point at them.
  FRoots.clear();
}

QTreeWidget* TTreeView::TreeWidget() const
{
  return static_cast<QTreeWidget*>(Widget());
}

// Creates a Qt item and a node that points at it. Qt's tree owns the item, the parent node or
// FRoots owns the node, and the caller gets a borrowed pointer that ClearNodes ends. A null Parent
// makes a root node.
TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const QString& Text)
{
  auto* item = Parent ? new QTreeWidgetItem(Parent->FItem) : new QTreeWidgetItem(TreeWidget());
  item->setText(0, Text);
  auto node = std::make_unique<TTreeNode>(this, Parent, item);
  // The plain pointer is taken first, since moving the node into the list empties the variable.
  TTreeNode* result = node.get();
  (Parent ? Parent->FChildren : FRoots).push_back(std::move(node));
  return result;
}

void TTreeView::ClearNodes()
{
  // Nodes go before the items they point at, so no node is left holding a deleted item.
  FRoots.clear();
  TreeWidget()->clear();
}

int TTreeView::NodeCount() const
{
  int count = 0;
  // Counts nodes at every depth, closed branches included. A std::function is used because a plain
  // lambda can't call itself by name.
  std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* node) {
    ++count;
    for (int i = 0; i < node->Count(); ++i)
      walk(node->Item(i));
  };
  for (const auto& root : FRoots)
    walk(root.get());
  return count;
}

void TTreeView::FullExpand()
{
  for (auto& root : FRoots)
    root->Expand(true);
}

void TTreeView::FullCollapse()
{
  for (auto& root : FRoots)
    root->Collapse(true);
}

// Searches depth first for the node that holds Item, so the time taken grows with the size of the
// tree. A null or unknown item gives null, which Selected passes on when nothing is current.
TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* Item) const
{
  if (!Item) return nullptr;
  std::function<TTreeNode*(const std::vector<std::unique_ptr<TTreeNode>>&)> find =
      [&](const std::vector<std::unique_ptr<TTreeNode>>& nodes) -> TTreeNode* {
    for (const auto& node : nodes) {
      if (node->FItem == Item) return node.get();
      if (TTreeNode* found = find(node->FChildren)) return found;
    }
    return nullptr;
  };
  return find(FRoots);
}

TTreeNode* TTreeView::Selected() const
{
  return NodeOf(TreeWidget()->currentItem());
}

void TTreeView::SetSelected(TTreeNode* Node)
{
  // A null node leaves the tree without a current item.
  TreeWidget()->setCurrentItem(Node ? Node->FItem : nullptr);
}

void TTreeView::MakeVisible(TTreeNode* Node)
{
  if (Node) TreeWidget()->scrollToItem(Node->FItem, QAbstractItemView::PositionAtTop);
}

void TTreeView::ApplyColor()
{
  TWinControl::ApplyColor();
  QPalette palette = TreeWidget()->palette();
  // The rows are drawn on the Base role, which is set on top of what the base class does.
  palette.setColor(QPalette::Base, ColorToQColor(Color()));
  TreeWidget()->setPalette(palette);
}

// ---- tool bar ----------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  // A click leaves the keyboard focus where it was, for instance in the text being edited.
  button->setFocusPolicy(Qt::NoFocus);
  SetWidget(button);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Guarded([this] { Click(); }); });
  SetBounds(0, 0, 23, 22);
  ApplyLook();
}

QToolButton* TToolButton::Button() const
{
  return static_cast<QToolButton*>(Widget());
}

void TToolButton::SetStyle(TToolButtonStyle Value)
{
  FStyle = Value;
  // TToolBar::AlignControls gives separators the same width of 8; keep the two equal.
  if (IsSeparator()) SetWidth(8);
  ApplyLook();
}

void TToolButton::SetDown(bool Value)
{
  FDown = Value;
  ApplyLook();
}

void TToolButton::SetImage(const QImage& Value)
{
  FImage = Value;
  ApplyLook();
}

void TToolButton::SetShowCaption(bool Value)
{
  FShowCaption = Value;
  ApplyLook();
}

void TToolButton::ApplyText(const QString& Value)
{
  TWinControl::ApplyText(Value);
  ApplyLook();
}

// Copies the button's fields to the Qt widget; the setters, the constructor and Click all end
// here. A separator is a disabled button with neither text nor icon.
void TToolButton::ApplyLook()
{
  QToolButton* button = Button();
  if (IsSeparator()) {
    button->setEnabled(false);
    button->setText(QString());
    button->setIcon(QIcon());
    button->setAutoRaise(true);
    return;
  }
  // Qt ignores setChecked on a button that isn't checkable, so this comes first. setChecked
  // doesn't emit clicked, so Click isn't entered again.
  button->setCheckable(FStyle == tbsCheck);
  button->setChecked(FDown);
  button->setIcon(FImage.isNull() ? QIcon() : QIcon(QPixmap::fromImage(FImage)));
  button->setText(Caption());
  // The caption shows only when asked for and not empty, beside the image or alone when there is
  // none.
  button->setToolButtonStyle(FShowCaption && !Caption().isEmpty()
                                 ? (FImage.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon)
                                 : Qt::ToolButtonIconOnly);
  button->setPopupMode(FStyle == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void TToolButton::Click()
{
  if (IsSeparator()) return;
  if (FStyle == tbsCheck) {
    // A grouped button goes down and releases the others of its group;
    // pressing a down one releases it only when all may be up.
    const bool wasDown = FDown;
    // A button outside a group simply flips. A grouped one that is down stays down unless
    // FAllowAllUp is set.
    if (!wasDown || !FGrouped || FAllowAllUp) FDown = !wasDown;
    if (FDown && FGrouped && Parent()) {
      // The group is formed by the grouped check buttons of the same parent. SetDown changes their
      // look without running their Click.
      for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TToolButton*>(Parent()->Controls(i));
        if (other && other != this && other->FGrouped && other->FStyle == tbsCheck) other->SetDown(false);
      }
    }
    // Qt has already flipped its own checked state by now; this puts FDown back on the widget,
    // which matters when a down button has to stay down.
    ApplyLook();
  }
  // The base class comes last, so what it calls sees the new state.
  TWinControl::Click();
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner)
{
  SetWidget(new QWidget);
  SetAlign(alTop);
  SetBounds(0, 0, 150, 29);
}

void TToolBar::SetButtonHeight(int Value)
{
  FButtonHeight = std::max(1, Value);
  Realign();
}

void TToolBar::SetButtonWidth(int Value)
{
  FButtonWidth = std::max(1, Value);
  Realign();
}

void TToolBar::SetBorderWidth(int Value)
{
  FBorderWidth = std::max(0, Value);
  Realign();
}

void TToolBar::SetShowCaptions(bool Value)
{
  FShowCaptions = Value;
  // Each button keeps its own flag for drawing, while AlignControls reads the bar's flag for the
  // widths, so both are set before realigning.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) button->SetShowCaption(Value);
  Realign();
}

void TToolBar::SetAutoSize(bool Value)
{
  FAutoSize = Value;
  Realign();
}

int TToolBar::ButtonCount() const
{
  int count = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++count;
  return count;
}

TToolButton* TToolBar::Buttons(int Index) const
{
  // Only tool buttons count. With a button, an edit and a button, index 1 is the third control. A
  // negative or too large index never matches n and ends in the exception.
  for (int i = 0, n = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) {
      if (n == Index) return button;
      ++n;
    }
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Lays the visible controls out in one row from the leading edge. With a border of 2 and buttons
// 23 wide the first starts at 2, the next at 25; right to left in a bar 150 wide, the first starts
// at 125.
void TToolBar::AlignControls()
{
  const bool rtl = Widget()->isRightToLeft();
  int x = FBorderWidth;
  int rowHeight = FButtonHeight;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    int width = c->Width();
    int height = c->Height();
    if (auto* button = dynamic_cast<TToolButton*>(c)) {
      height = FButtonHeight;
      if (button->IsSeparator())
        width = 8;
      else if (FShowCaptions && !button->Caption().isEmpty())
        width = std::max(FButtonWidth, button->Widget()->sizeHint().width());
      else
        width = FButtonWidth;
    }
    // A lower control is centred on the button height: 18 in a row of 22 moves down by 2. A taller
    // one starts at the border and raises rowHeight.
    const int top = FBorderWidth + std::max(0, (FButtonHeight - height) / 2);
    // A right-to-left interface fills the bar from its right edge.
    const int left = rtl ? ClientWidth() - x - width : x;
    // Bounds are set only where they differ, so a second pass over a settled bar changes nothing.
    // The height below follows the same rule.
    if (c->Left() != left || c->Top() != top || c->Width() != width || c->Height() != height)
      c->SetBounds(left, top, width, height);
    x += width;
    rowHeight = std::max(rowHeight, height);
  }
  if (FAutoSize && Height() != rowHeight + 2 * FBorderWidth) SetHeight(rowHeight + 2 * FBorderWidth);
}

void TToolBar::ManualFloat(const TRect& R)
{
  // The bar has to be without a parent and marked as floating before ApplyVisible runs, which
  // tests both.
  SetParent(nullptr);
  FFloating = true;
  FFloatingRect = R;
  // New window flags hide the widget: a visible bar shows again as a window.
  Widget()->setWindowFlags(Qt::Tool);
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
  ApplyVisible();
}

void TToolBar::ApplyVisible()
{
  if (FFloating && !Parent()) {
    // A floating bar is a window of its own with no parent to follow, so its visibility goes
    // straight to Qt.
    if (Widget()) Widget()->setVisible(Visible());
    return;
  }
  TWinControl::ApplyVisible();
}

void TToolBar::ManualDock(TWinControl* NewParent)
{
  // Cleared before the new parent is set, so that visibility goes through the base class again.
  FFloating = false;
  Widget()->setWindowFlags(Qt::Widget);
  SetParent(NewParent);
}

TControlBar::TControlBar(TComponent* AOwner) : TWinControl(AOwner)
{
  SetWidget(new QWidget);
  SetAlign(alTop);
  SetBounds(0, 0, 100, 50);
}

// ---- up-down arrows -------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The layout stacks top down, so the up arrow comes first. Each lambda keeps its own copy of
  // direction.
  for (int direction : {1, -1}) {
    auto* arrow = new QToolButton(box);
    arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
    // Auto-repeat emits clicked again and again while the arrow is held, and each one makes a
    // step.
    arrow->setAutoRepeat(true);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(arrow);
    QObject::connect(arrow, &QToolButton::clicked, box,
                     [this, direction] { Guarded([&] { Step(direction); }); });
  }
  SetWidget(box);
  SetBounds(Left(), Top(), 17, 21);
}

void TUpDown::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Min).Default(0);
  VELMORA_PROP(Max).Default(100);
  VELMORA_PROP(Increment).Default(1);
  VELMORA_PROP(Position).Default(0);
}

int TUpDown::Position() const
{
  return FPosition;
}

void TUpDown::SetPosition(int Value)
{
  // qMax keeps the upper bound from falling below the lower one; with FMax under FMin the position
  // is FMin.
  FPosition = qBound(FMin, Value, qMax(FMin, FMax));
  if (FAssociate) FAssociate->SetText(QString::number(FPosition));
}

void TUpDown::SetAssociate(TWinControl* Value)
{
  // The old associate stops reporting to this control before the pointer is replaced.
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = Value;
  if (FAssociate) {
    // Asks to be told when the associate goes, so Notification can clear the pointer. The
    // associate's text is then overwritten with the current position.
    FAssociate->FreeNotification(this);
    SetPosition(FPosition);
  }
}

void TUpDown::Step(int Direction)
{
  if (FAssociate) {
    // A number typed into the associate becomes the starting point, so "50" and an up step of 1
    // give 51. Text that isn't a number is ignored, and the step starts from the last position.
    bool ok = false;
    const int typed = FAssociate->Text().trimmed().toInt(&ok);
    if (ok) FPosition = typed;
  }
  // SetPosition applies the limits and writes the result back: a typed 500 with a maximum of 100
  // ends at 100.
  SetPosition(FPosition + (Direction > 0 ? FIncrement : -FIncrement));
  // Runs after the new position is stored and shown, and only for steps by the arrows, not for
  // SetPosition from code.
  if (FOnChanging) FOnChanging(this);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
  TWinControl::Notification(AComponent, Operation);
  // Without this, the next step would use a deleted control.
  if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

}  // namespace velmora
