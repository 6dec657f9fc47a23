/*
 * Runs the main window of the report designer, from building its controls to saving its settings.
 * Menu items and tool buttons carry an id in Tag, and CommandClick finds the method for it in
 * FCommands. Changes go through SetModified, which stores the script, records an undo state and
 * refreshes the views. Code that replaces pages calls Lock first, so that no list points at freed
 * objects, and ReloadPages afterwards, which leads through SetPage to RebuildObjectLists and ends
 * the lock. RestoreState and SaveState carry the settings between the window and the ini store.
 */
#include "designer/vlxDesignerForm.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "designer/vlxAlignPalette.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesignerClipboard.h"
#include "designer/vlxDesignerCommands.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxDesignerKeys.h"
#include "designer/vlxDesignerSearch.h"
#include "designer/vlxDesignerStatusBar.h"
#include "designer/vlxDesignerToolWindows.h"
#include "designer/vlxEditorDialogs.h"
#include "designer/vlxFormatToolbars.h"
#include "designer/vlxLanguageMenu.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxReportTree.h"
#include "designer/vlxSampleFormat.h"
#include "designer/vlxScriptSyntax.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxToolGlyphs.h"
#include "designer/vlxUndoBuffer.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxDock.h"

namespace velmora {

namespace {

QString Res(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// Accepts descendants of Class as well, and answers false for null, so callers can pass Page()
// while the code tab is shown.
bool IsA(const TvlxComponent* Obj, TClass Class)
{
  return Obj && Obj->ClassType()->InheritsFrom(Class);
}

// Millimetres to pixels at 96 per inch, a half going to the even number. A width of 210 mm gives
// 793.7 and so 794; a height of 297 mm gives 1122.5 and so 1123.
int Px(Extended mm)
{
  return int(RoundHalfEven(mm * 96 / 25.4));
}

// A static inside a function is created on first use, so code that runs during start-up in another
// source file cannot meet it unconstructed.
TvlxInspectorFactory& InspectorFactorySlot()
{
  static TvlxInspectorFactory factory;
  return factory;
}

// Ctrl with the mouse wheel over the scroll box zooms.
class TWheelFilter : public QObject {
 public:
  explicit TWheelFilter(TvlxDesignerForm* Form) : FForm(Form) {}
  bool eventFilter(QObject*, QEvent* Event) override
  {
    if (Event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(Event);
    // Without Ctrl, or on the code tab, the event passes on and scrolls as usual.
    if (!(wheel->modifiers() & Qt::ControlModifier) || !FForm->Page()) return false;
    // Qt counts 120 units for one notch. The division drops the rest: 240 gives 2 notches, while
    // 60 from a fine wheel gives 0.
    const int notches = wheel->angleDelta().y() / 120;
    if (notches != 0) {
      // An exception must not travel through Qt's event dispatch, so it ends here.
      try {
        FForm->WheelZoom(notches);
      } catch (...) {
      }
    }
    // Taken even when the movement was less than a notch, otherwise the box would scroll while
    // Ctrl is held.
    return true;
  }

 private:
  TvlxDesignerForm* FForm;
};

// Fills a bar's background with a gradient from Start to End across its
// thickness: downwards on a horizontal bar, rightwards on a vertical one.
void DesignerGradientBar(TWinControl* Bar, TColor Start, TColor End, bool Vertical)
{
  QLinearGradient gradient(0, 0, Vertical ? 1 : 0, Vertical ? 0 : 1);
  // In this mode the coordinates run from 0 to 1 over the painted area, so the gradient follows
  // the bar when it is resized.
  gradient.setCoordinateMode(QGradient::ObjectMode);
  gradient.setColorAt(0, ColorToQColor(Start));
  gradient.setColorAt(1, ColorToQColor(End));
  QPalette palette = Bar->Widget()->palette();
  palette.setBrush(QPalette::Window, QBrush(gradient));
  Bar->Widget()->setPalette(palette);
  // Without this Qt may leave the background of a child widget unpainted and the brush would not
  // show.
  Bar->Widget()->setAutoFillBackground(true);
}

// A modal designer blocks the host's windows, so minimising it minimises
// the whole application, and restoring it brings the application back.
class TDesignerMinimizeFilter : public QObject {
 public:
  explicit TDesignerMinimizeFilter(TvlxDesignerForm* Form) : FForm(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    if (Event->type() != QEvent::WindowStateChange || Watched != FForm->Widget()) return false;
    // The event carries the state before the change and the widget already has the new one; only a
    // difference between the two counts as minimising or restoring.
    const bool was = static_cast<QWindowStateChangeEvent*>(Event)->oldState() & Qt::WindowMinimized;
    const bool is = FForm->Widget()->isMinimized();
    if (is && !was && FForm->Modal() && FForm->FormStyle() != fsMDIChild) {
      // Remembers that the application was minimised from here, so that a later restore of the
      // window undoes this and nothing else.
      FMinimizedAll = true;
      Application()->Minimize();
    } else if (!is && was && FMinimizedAll) {
      FMinimizedAll = false;
      Application()->Restore();
    }
    // The filter only watches; the window still has to handle its own state change.
    return false;
  }

 private:
  TvlxDesignerForm* FForm;
  bool FMinimizedAll = false;
};

// Keys typed in the host's panel that holds the designer: each goes to the
// designer once, where it is first delivered (the focused control), before
// that control sees it; a key the designer takes goes no further.
class TDesignerPanelKeys : public QObject {
 public:
  using THandler = std::function<void(quint16& Key, TShiftState Shift, bool Down)>;
  // FPanel is a QPointer and turns null when the host destroys its panel; the filter then lets the
  // keys pass.
  TDesignerPanelKeys(QWidget* Panel, THandler Handler) : FPanel(Panel), FHandler(std::move(Handler)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    // The filter is installed on the application, so it sees a key again for each parent it is
    // passed up to. Accepting it only at the focused widget makes it count once.
    if (!widget || !FPanel || widget != QApplication::focusWidget() || !FPanel->isAncestorOf(widget))
      return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    const int vk = QtKeyToVirtualKey(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (vk == 0) return false;
    // The handler gets this copy by reference and sets it to 0 to say that it has used the key;
    // the return value below depends on that.
    quint16 code = quint16(vk);
    try {
      FHandler(code, ShiftStateOf(int(key->modifiers())), Event->type() == QEvent::KeyPress);
    } catch (...) {
      HandleEventException(nullptr);
    }
    return code == 0;
  }

 private:
  QPointer<QWidget> FPanel;
  THandler FHandler;
};

}  // namespace

// Hands back the factory that was set before, so that a caller can put it in place again later. An
// empty factory means that windows are built without an inspector.
TvlxInspectorFactory vlxSetInspectorFactory(TvlxInspectorFactory Factory)
{
  TvlxInspectorFactory previous = std::move(InspectorFactorySlot());
  InspectorFactorySlot() = std::move(Factory);
  return previous;
}

const TvlxInspectorFactory& vlxInspectorFactory()
{
  return InspectorFactorySlot();
}

// ---- tabs and menu bar ------------------------------------------------------------------

namespace {

// Dragging a tab: the tab pressed, dropped on the tab under the release point.
class TTabDragFilter : public QObject {
 public:
  // The tab bar is the Qt parent and destroys the filter together with itself.
  TTabDragFilter(TvlxDesignerTabs* Tabs, QObject* Parent) : QObject(Parent), FTabs(Tabs) {}
  bool eventFilter(QObject*, QEvent* Event) override
  {
    if (Event->type() != QEvent::MouseButtonPress && Event->type() != QEvent::MouseButtonRelease)
      return false;
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (mouse->button() != Qt::LeftButton) return false;
    // Gives -1 beside the tabs. A press there stores -1 and so cancels the drag, and a release
    // there moves nothing.
    const int at = FTabs->TabBar()->tabAt(mouse->position().toPoint());
    if (Event->type() == QEvent::MouseButtonPress) {
      FFrom = at;
    } else if (FFrom >= 0 && at >= 0 && at != FFrom && FTabs->OnMove) {
      // Copied and cleared before the call, because the handler may rebuild the tabs and show a
      // message box, and the press must not be used twice.
      const int from = FFrom;
      FFrom = -1;
      try {
        FTabs->OnMove(from, at);
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      }
    }
    // The bar still needs the press itself to switch to the tab.
    return false;
  }

 private:
  TvlxDesignerTabs* FTabs;
  int FFrom = -1;
};

}  // namespace

// Wraps a Qt tab bar. OnChange reports the user's choice only; changes made by the program are
// kept quiet by FUpdating.
TvlxDesignerTabs::TvlxDesignerTabs(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* bar = new QTabBar;
  bar->setShape(QTabBar::RoundedNorth);
  bar->setExpanding(false);
  bar->setDrawBase(false);
  SetWidget(bar);
  QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int Index) {
    // Index is -1 when the bar has lost its last tab. FUpdating is set while SetTabs or
    // SetTabIndex works.
    if (FUpdating || Index < 0 || !OnChange) return;
    try {
      OnChange(Index);
    } catch (const Exception& e) {
      ShowMessage(e.Message());
    }
  });
  bar->installEventFilter(new TTabDragFilter(this, bar));
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(bar, &QTabBar::customContextMenuRequested, bar, [this, bar](const QPoint& At) {
    if (OnContextPopup) OnContextPopup(bar->mapToGlobal(At));
  });
}

// The cast holds because the constructor sets a QTabBar as the widget.
QTabBar* TvlxDesignerTabs::TabBar() const
{
  return static_cast<QTabBar*>(Widget());
}

int TvlxDesignerTabs::Count() const
{
  return TabBar()->count();
}

QString TvlxDesignerTabs::Tabs(int Index) const
{
  return TabBar()->tabText(Index);
}

int TvlxDesignerTabs::TabIndex() const
{
  return TabBar()->currentIndex();
}

// Without the flag, OnChange would lead back through TabClick into SetPage, which is itself a
// caller of this method.
void TvlxDesignerTabs::SetTabIndex(int Value)
{
  FUpdating = true;
  TabBar()->setCurrentIndex(Value);
  FUpdating = false;
}

// Replaces the whole row. Qt picks a current tab by itself while tabs are removed and added, so
// the caller has to set the right one afterwards, as SetPage does.
void TvlxDesignerTabs::SetTabs(const QStringList& Value)
{
  FUpdating = true;
  QTabBar* bar = TabBar();
  while (bar->count() > 0)
    bar->removeTab(bar->count() - 1);
  for (const QString& text : Value)
    bar->addTab(text);
  FUpdating = false;
}

TvlxMenuBar::TvlxMenuBar(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* bar = new QMenuBar;
  // Keeps the bar inside the window on systems that would otherwise move it to the top of the
  // screen.
  bar->setNativeMenuBar(false);
  SetWidget(bar);
}

QMenuBar* TvlxMenuBar::MenuBar() const
{
  return static_cast<QMenuBar*>(Widget());
}

// The drop-down is emptied and filled from Item each time it opens, so captions, check marks and
// enabled states need no copying in between. Item has to live as long as the bar, because the
// connection keeps its pointer.
void TvlxMenuBar::AddMenu(TMenuItem* Item)
{
  FMenus.push_back(Item);
  QMenu* menu = MenuBar()->addMenu(Item->Caption());
  QObject::connect(menu, &QMenu::aboutToShow, menu, [Item, menu] {
    menu->clear();
    Item->FillMenu(menu);
  });
}

// Relies on AddMenu adding one entry to FMenus and one action to the bar, in the same order.
void TvlxMenuBar::UpdateCaptions()
{
  const QList<QAction*> actions = MenuBar()->actions();
  for (size_t i = 0; i < FMenus.size() && i < size_t(actions.size()); ++i)
    actions[qsizetype(i)]->setText(FMenus[i]->Caption());
}

// ---- the window -----------------------------------------------------------------------

TvlxDesignerForm::TvlxDesignerForm(TComponent* AOwner, TvlxReport* AReport, bool APreviewDesigner)
    : TvlxCustomDesigner(AOwner, AReport, APreviewDesigner),
      FPictureCache(new TvlxPictureCache),
      FUndoBuffer(new TvlxUndoBuffer),
      FLoadedGeometry(new TvlxLoadedGeometry),
      FClipboard(new TvlxClipboard(this)),
      FRecentFiles(new TStringList),
      FScrollPositions(256)
{
  SetName(QStringLiteral("vlxDesignerForm"));
  if (TvlxDesigner* d = vlxDesignerFor(AReport)) {
    // The extension is kept without its dot: ".abc" becomes "abc". A single dot stays as it is.
    QString ext = d->TemplatesExt;
    if (ext.size() > 1 && ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    FTemplateExt = ext;
  }
  if (APreviewDesigner) {
    // A component of its own with the built-in defaults and no events,
    // restricted further than the one that served the report.
    const TvlxDesigner* previous = vlxDesignerFor(AReport);
    FPreviewComponent.reset(new TvlxDesigner(nullptr));
    FPreviewComponent->SetReport(AReport);
    FPreviewComponent->Restrictions = TvlxDesignerRestrictions{
        drDontDeletePage,    drDontCreatePage,    drDontCreateReport,       drDontLoadReport,
        drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions};
    // The two sets are joined, so the preview designer allows no more than the earlier component
    // did.
    if (previous) FPreviewComponent->Restrictions += previous->Restrictions;
  }
  const TvlxDesigner* component = vlxDesignerFor(AReport);
  FSampleFormat = std::make_unique<TSampleFormat>(component ? component->DefaultFont() : nullptr,
                                                  component && component->RTLLanguage,
                                                  component && component->MemoParentFont);
  // Undo states and clipboard share one cache, so that a picture index means the same picture in
  // both.
  FUndoBuffer->SetPictureCache(FPictureCache.get());
  FClipboard->SetPictureCache(FPictureCache.get());
  // Lets the form see keys before the focused control does, which its shortcuts in KeyDown depend
  // on.
  SetKeyPreview(true);
  SetBounds(0, 0, 1000, 700);
  CreateControls();
}

TvlxDesignerForm::~TvlxDesignerForm()
{
  // Cleared only while the report still points at this window; another designer may have taken its
  // place.
  if (Report() && Report()->Designer() == this) Report()->SetDesigner(nullptr);
  // The filters call into this form, so they are removed before its controls go down.
  FWheelFilter.reset();
  FMinimizeFilter.reset();
  FPanelKeys.reset();
}

// The order of creation matters: the menu bar has to exist before CreateMenus adds to it, the dock
// sites before the inspector and tool windows are placed in them, and the View menu before the
// tool windows add their entries.
void TvlxDesignerForm::CreateControls()
{
  FMenuBar = new TvlxMenuBar(this);
  FMenuBar->SetParent(this);
  FMenuBar->SetAlign(alTop);
  FMenuBar->SetHeight(24);
  CreateMenus();

  FDockTop = new TControlBar(this);
  FDockTop->SetName(QStringLiteral("DockTop"));
  FDockTop->SetParent(this);
  FDockTop->SetAlign(alTop);
  FDockTop->SetHeight(27);
  FDockBottom = new TControlBar(this);
  FDockBottom->SetName(QStringLiteral("DockBottom"));
  FDockBottom->SetParent(this);
  FDockBottom->SetAlign(alBottom);
  // Takes no room while it is empty; RestoreState raises the height when a bar is docked there.
  FDockBottom->SetHeight(0);

  // The left alignment lasts until RestoreState, which takes it off to give each bar its stored
  // place.
  auto bar = [this](const char* Name) {
    auto* tb = new TToolBar(this);
    tb->SetName(QString::fromLatin1(Name));
    tb->SetParent(FDockTop);
    tb->SetAlign(alLeft);
    tb->SetAutoSize(true);
    tb->SetFlat(true);
    return tb;
  };
  FStandardTB = bar("StandardTB");
  FStandardTB->SetWidth(576);
  AddButton(FStandardTB, 2350, &TvlxDesignerForm::NewReportCmd);
  AddButton(FStandardTB, 2351, &TvlxDesignerForm::OpenCmd);
  FSaveB = AddButton(FStandardTB, 2352, &TvlxDesignerForm::SaveCmd);
  AddButton(FStandardTB, 2353, &TvlxDesignerForm::PreviewCmd);
  AddButton(FStandardTB, 2354, &TvlxDesignerForm::NewPageCmd);
  AddButton(FStandardTB, 2355, &TvlxDesignerForm::NewDialogCmd);
  FDeletePageB = AddButton(FStandardTB, 2356, &TvlxDesignerForm::DeletePageCmd);
  AddButton(FStandardTB, 2357, &TvlxDesignerForm::PageSettingsCmd);
  AddButton(FStandardTB, 2358, &TvlxDesignerForm::VariablesCmd);
  AddButton(FStandardTB, 2359, &TvlxDesignerForm::CutCmd);
  AddButton(FStandardTB, 2360, &TvlxDesignerForm::CopyCmd);
  FPasteB = AddButton(FStandardTB, 2361, &TvlxDesignerForm::PasteCmd);
  FUndoB = AddButton(FStandardTB, 2363, &TvlxDesignerForm::UndoCmd);
  FRedoB = AddButton(FStandardTB, 2364, &TvlxDesignerForm::RedoCmd);
  AddButton(FStandardTB, 2365, &TvlxDesignerForm::GroupCmd);
  AddButton(FStandardTB, 2366, &TvlxDesignerForm::UngroupCmd);
  FShowGridB = AddButton(FStandardTB, 2367, &TvlxDesignerForm::ShowGridCmd);
  FShowGridB->SetStyle(tbsCheck);
  FAlignToGridB = AddButton(FStandardTB, 2368, &TvlxDesignerForm::GridAlignCmd);
  FAlignToGridB->SetStyle(tbsCheck);
  AddButton(FStandardTB, 2369, &TvlxDesignerForm::FitToGridCmd);
  FScaleCB = new TvlxComboBox(this);
  FScaleCB->SetName(QStringLiteral("ScaleCB"));
  FScaleCB->SetParent(FStandardTB);
  FScaleCB->SetWidth(90);
  // ApplyTexts replaces the last two entries by their positions 6 and 7, so exactly six
  // percentages have to stand before them.
  for (const QString& zoom :
       {QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
        QStringLiteral("150%"), QStringLiteral("200%"), Res("zmPageWidth"), Res("zmWholePage")})
    FScaleCB->Items()->Add(zoom);
  FScaleCB->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::ScaleCBClick));
  FScaleCB->SetOnKeyDown(TKeyEvent(this, &TvlxDesignerForm::ScaleCBKeyDown));
  FTextTB = bar("TextTB");
  FFrameTB = bar("FrameTB");
  FAlignTB = bar("AlignTB");
  FExtraToolsTB = bar("ExtraToolsTB");
  FExtraToolsTB->SetVisible(false);
  FFormatBars = std::make_unique<TvlxFormatToolbars>(this, FTextTB, FFrameTB);
  FSearch = std::make_unique<TvlxDesignerSearch>(this);
  // The alignment palette: hints 2308 to 2319 in the order of its commands.
  for (const TvlxAlignCommand command :
       {acAlignLeft, acAlignCenter, acAlignRight, acAlignTop, acAlignMiddle, acAlignBottom, acSpaceHorz,
        acSpaceVert, acCenterHorzInBand, acCenterVertInBand, acSameWidth, acSameHeight}) {
    auto* b = new TToolButton(this);
    b->SetParent(FAlignTB);
    // Tag holds the alignment command here and not a text id, because AlignClick casts it back.
    // These buttons are not in FCommands.
    b->SetTag(command);
    // The button is already counted, since SetParent came first: the first one gives 2308 + 1 - 1
    // = 2308 and the twelfth 2319.
    const int hint = 2308 + FAlignTB->ButtonCount() - 1;
    b->SetHint(vlxTextById(hint));
    b->SetShowHint(true);
    b->SetCaption(b->Hint());
    b->SetImage(vlxCommandGlyph(hint));
    b->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::AlignClick));
  }

  FStatusBar = new TvlxDesignerStatusBar(this);
  FStatusBar->SetName(QStringLiteral("StatusBar"));
  FStatusBar->SetParent(this);
  FStatusBar->SetAlign(alBottom);
  FStatusBar->SetHeight(22);
  // Panel 0 shows the units, panel 1 the coordinates, and panel 2 describes the selected object.
  for (int width : {75, 230, 50})
    FStatusBar->AddPanel()->SetWidth(width);
  FStatusBar->SetOnDblClick(TNotifyEvent(this, &TvlxDesignerForm::StatusBarDblClick));

  FBackPanel = new TPanel(this);
  FBackPanel->SetName(QStringLiteral("BackPanel"));
  FBackPanel->SetParent(this);
  FBackPanel->SetAlign(alClient);
  FBackPanel->SetBevelOuter(bvNone);
  FBackPanel->SetCaption(QString());

  FTabPanel = new TPanel(this);
  FTabPanel->SetName(QStringLiteral("TabPanel"));
  FTabPanel->SetParent(FBackPanel);
  FTabPanel->SetAlign(alTop);
  FTabPanel->SetHeight(26);
  FTabPanel->SetBevelOuter(bvNone);
  FTabPanel->SetCaption(QString());
  FTabs = new TvlxDesignerTabs(this);
  FTabs->SetName(QStringLiteral("PageTabs"));
  FTabs->SetParent(FTabPanel);
  FTabs->SetAlign(alClient);
  FTabs->OnChange = TMethodPtr<void(int)>(this, &TvlxDesignerForm::TabClick);
  FTabs->OnMove = TMethodPtr<void(int, int)>(this, &TvlxDesignerForm::TabMoved);
  FTabs->OnContextPopup = TMethodPtr<void(QPoint)>(this, &TvlxDesignerForm::TabPopupAt);

  auto site = [this](const char* Name, TAlign Align) {
    auto* s = new TvlxDockSite(this);
    s->SetName(QString::fromLatin1(Name));
    s->SetParent(FBackPanel);
    s->SetAlign(Align);
    s->SetTopParentWin(this);
    return s;
  };
  FLeftDockSite1 = site("LeftDockSite1", alLeft);
  FObjectBar = std::make_unique<TvlxObjectBar>(this, FBackPanel);
  FLeftDockSite2 = site("LeftDockSite2", alLeft);
  FRightDockSite = site("RightDockSite", alRight);

  FScrollBoxPanel = new TPanel(this);
  FScrollBoxPanel->SetName(QStringLiteral("ScrollBoxPanel"));
  FScrollBoxPanel->SetParent(FBackPanel);
  FScrollBoxPanel->SetAlign(alClient);
  FScrollBoxPanel->SetBevelOuter(bvNone);
  FScrollBoxPanel->SetCaption(QString());
  FTopRuler = new TvlxRuler(this);
  FTopRuler->SetName(QStringLiteral("TopRuler"));
  FTopRuler->SetParent(FScrollBoxPanel);
  FTopRuler->SetAlign(alTop);
  FTopRuler->SetHeight(24);
  FLeftRuler = new TvlxRuler(this);
  FLeftRuler->SetName(QStringLiteral("LeftRuler"));
  FLeftRuler->SetParent(FScrollBoxPanel);
  FLeftRuler->SetAlign(alLeft);
  FLeftRuler->SetWidth(24);
  for (TvlxRuler* ruler : {FTopRuler, FLeftRuler})
    ruler->OnGuideDrag = TMethodPtr<void(TvlxRuler*, TPoint, bool)>(this, &TvlxDesignerForm::RulerGuideDrag);
  FScrollBox = new TvlxScrollBox(this);
  FScrollBox->SetName(QStringLiteral("ScrollBox"));
  FScrollBox->SetParent(FScrollBoxPanel);
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetOnResize(TNotifyEvent(this, &TvlxDesignerForm::TopLeftChanged));
  FWheelFilter.reset(new TWheelFilter(this));
  // The filter object belongs to the form through FWheelFilter, since installing it does not hand
  // over ownership in Qt.
  FScrollBox->Widget()->installEventFilter(FWheelFilter.get());
  FMinimizeFilter.reset(new TDesignerMinimizeFilter(this));
  Widget()->installEventFilter(FMinimizeFilter.get());

  FWorkspace = new TDesignerWorkspace(this, this);
  FWorkspace->SetName(QStringLiteral("Workspace"));
  FWorkspace->SetParent(FScrollBox);
  TDesignerWorkspaceController* w = FWorkspace->Controller();
  // Handed over once. Later changes clear and refill these same two list objects and do not
  // replace them.
  w->SetObjects(Objects());
  w->SetSelectedObjects(SelectedObjects());
  w->OnModify = TNotifyEvent(this, &TvlxDesignerForm::WorkspaceModify);
  w->OnSelectionChanged = TNotifyEvent(this, &TvlxDesignerForm::WorkspaceSelectionChanged);
  w->OnEdit = TNotifyEvent(this, &TvlxDesignerForm::WorkspaceEdit);
  // A new object is reported to the object bar, not to the form.
  w->OnInsert = TNotifyEvent(FObjectBar.get(), &TvlxObjectBar::Insert);
  FWorkspace->SetPopupMenu(FObjectBar->PagePopup());
  w->OnNotifyPosition =
      TvlxWorkspaceController::TvlxNotifyPositionEvent(this, &TvlxDesignerForm::NotifyPosition);
  FWorkspace->OnTopLeftChanged = TNotifyEvent(this, &TvlxDesignerForm::TopLeftChanged);

  FCodePanel = new TPanel(this);
  FCodePanel->SetName(QStringLiteral("CodePanel"));
  FCodePanel->SetParent(FBackPanel);
  FCodePanel->SetAlign(alClient);
  FCodePanel->SetBevelOuter(bvNone);
  FCodePanel->SetCaption(QString());
  // This panel and the scroll box panel fill the same place; SetPage shows exactly one of them.
  FCodePanel->SetVisible(false);
  FCodeDockSite = new TvlxDockSite(this);
  FCodeDockSite->SetName(QStringLiteral("CodeDockSite"));
  FCodeDockSite->SetParent(FCodePanel);
  FCodeDockSite->SetAlign(alBottom);
  FCodeDockSite->SetTopParentWin(this);
  FCodeWindow = new TvlxSyntaxMemo(this);
  FCodeWindow->SetName(QStringLiteral("CodeWindow"));
  FCodeWindow->SetParent(FCodePanel);
  FCodeWindow->SetAlign(alClient);
  FCodePage = new TvlxCodePage(this, FCodePanel, FCodeDockSite);

  FPasteTimer = new TTimer(this);
  // The clipboard is looked at once a second to keep Paste up to date. DoShow starts the timer and
  // DoClose stops it.
  FPasteTimer->SetInterval(1000);
  FPasteTimer->SetOnTimer(TNotifyEvent(this, &TvlxDesignerForm::PasteTimer));

  // The factory may be unset or may give null. FInspector is then null, which is why its uses in
  // this window test it first.
  if (vlxInspectorFactory()) {
    FInspector = vlxInspectorFactory()(this);
    if (FInspector) {
      TControl* window = FInspector->InspectorWindow();
      FInspector->SetObjects(Objects(), SelectedObjects());
      FInspector->SetEvents(TNotifyEvent(this, &TvlxDesignerForm::InspectorModify),
                            TNotifyEvent(this, &TvlxDesignerForm::InspectorSelectionChanged));
      // When the dock site does not take the window, it is placed inside the site as an ordinary
      // child.
      if (window && !FLeftDockSite2->DockDrop(window)) {
        window->SetParent(FLeftDockSite2);
        window->SetAlign(alClient);
      }
      // Shown from the start, above the report tree in the same site.
      if (window) window->SetVisible(true);
    }
  }
  // Created last, yet SetToolsColor, SelectionChanged and RebuildObjectLists use it without a
  // test, so none of them may run before this point.
  FToolWindows = new TvlxDesignerToolWindows(this, FRightDockSite, FLeftDockSite2);
  FToolWindows->AddViewItems(FViewMenu);
}

TvlxDataTreeForm* TvlxDesignerForm::DataTree() const
{
  return FToolWindows->DataTree();
}

TvlxReportTreeForm* TvlxDesignerForm::ReportTree() const
{
  return FToolWindows->ReportTree();
}

void TvlxDesignerForm::SetToolsColor(TColor Value)
{
  FToolsColor = Value;
  FToolWindows->SetColor(Value);
}

// May be called while the window is still being built, hence the test.
void TvlxDesignerForm::UpdateDataTree()
{
  if (FToolWindows) FToolWindows->DataTree()->UpdateItems();
}

// HintId serves four purposes: text, picture, Tag, and key of the command. Command is called
// through CommandClick, which finds it by that Tag.
TToolButton* TvlxDesignerForm::AddButton(TToolBar* Bar, int HintId, void (TvlxDesignerForm::*Command)())
{
  auto* b = new TToolButton(this);
  b->SetParent(Bar);
  b->SetTag(HintId);
  b->SetCaption(vlxTextById(HintId));
  b->SetHint(vlxTextById(HintId));
  b->SetShowHint(true);
  // The picture shows what the button does; a button without one shows its text.
  const QImage glyph = vlxCommandGlyph(HintId);
  b->SetImage(glyph);
  b->SetShowCaption(glyph.isNull());
  b->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::CommandClick));
  // emplace keeps the first method entered for an id. The list on the next line takes each
  // control, so several controls can share one command.
  FCommands.emplace(HintId, Command);
  FCommandControls[HintId].push_back(b);
  return b;
}

// TextId 0 makes a separator. A null Command leaves the item without an action, as for a submenu,
// or for the caller to attach its own handler.
TMenuItem* TvlxDesignerForm::AddItem(TMenuItem* Menu, int TextId, void (TvlxDesignerForm::*Command)())
{
  auto* item = new TMenuItem(this);
  item->SetTag(TextId);
  item->SetCaption(TextId ? vlxCommandCaption(TextId) : QStringLiteral("-"));
  if (Command) {
    FCommands.emplace(TextId, Command);
    FCommandControls[TextId].push_back(item);
    item->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::CommandClick));
  }
  Menu->Add(item);
  return item;
}

// The ids have to agree with the constants that UpdateDialogCommands searches for and with the
// lists in UpdateControls, since an unknown id is passed over without a message.
void TvlxDesignerForm::CreateMenus()
{
  auto top = [this](const char* Name, int TextId) {
    auto* item = new TMenuItem(this);
    item->SetName(QString::fromLatin1(Name));
    item->SetTag(TextId);
    item->SetCaption(vlxTextById(TextId));
    FMenuBar->AddMenu(item);
    return item;
  };
  FFileMenu = top("FileMenu", 2378);
  FEditMenu = top("EditMenu", 2379);
  FReportMenu = top("ReportMenu", 2383);
  FViewMenu = top("ViewMenu", 2387);
  FHelpMenu = top("HelpMenu", 2401);
  AddItem(FFileMenu, 2418, &TvlxDesignerForm::NewItemCmd);
  AddItem(FFileMenu, 2419, &TvlxDesignerForm::NewReportCmd);
  AddItem(FFileMenu, 2420, &TvlxDesignerForm::NewPageCmd);
  AddItem(FFileMenu, 2421, &TvlxDesignerForm::NewDialogCmd);
  AddItem(FFileMenu, 2422, &TvlxDesignerForm::OpenCmd);
  FSaveMI = AddItem(FFileMenu, 2423, &TvlxDesignerForm::SaveCmd);
  AddItem(FFileMenu, 2424, &TvlxDesignerForm::SaveAsCmd);
  AddItem(FFileMenu, 2426, &TvlxDesignerForm::PageSettingsCmd);
  AddItem(FFileMenu, 2427, &TvlxDesignerForm::PreviewCmd);
  // Marks the place of the recent files. It is hidden while there are none, so that two separators
  // do not meet above Exit.
  FRecentSepMI = AddItem(FFileMenu, 0, nullptr);
  FRecentSepMI->SetVisible(false);
  AddItem(FFileMenu, 0, nullptr);
  AddItem(FFileMenu, 2428, &TvlxDesignerForm::ExitCmd);
  FUndoMI = AddItem(FEditMenu, 2405, &TvlxDesignerForm::UndoCmd);
  FRedoMI = AddItem(FEditMenu, 2406, &TvlxDesignerForm::RedoCmd);
  AddItem(FEditMenu, 0, nullptr);
  AddItem(FEditMenu, 2407, &TvlxDesignerForm::CutCmd);
  AddItem(FEditMenu, 2408, &TvlxDesignerForm::CopyCmd);
  FPasteMI = AddItem(FEditMenu, 2409, &TvlxDesignerForm::PasteCmd);
  AddItem(FEditMenu, 2412, &TvlxDesignerForm::DeleteCmd);
  FDeletePageMI = AddItem(FEditMenu, 2413, &TvlxDesignerForm::DeletePageCmd);
  AddItem(FEditMenu, 2414, &TvlxDesignerForm::SelectAllCmd);
  AddItem(FEditMenu, 2404, &TvlxDesignerForm::TabOrderCmd);
  AddItem(FEditMenu, 2410, &TvlxDesignerForm::GroupCmd);
  AddItem(FEditMenu, 2411, &TvlxDesignerForm::UngroupCmd);
  AddItem(FEditMenu, 2415, &TvlxDesignerForm::EditCmd);
  AddItem(FEditMenu, 2416, &TvlxDesignerForm::BringToFrontCmd);
  AddItem(FEditMenu, 2417, &TvlxDesignerForm::SendToBackCmd);
  AddItem(FEditMenu, 0, nullptr);
  AddItem(FEditMenu, 2380, &TvlxDesignerForm::FindCmd);
  AddItem(FEditMenu, 2382, &TvlxDesignerForm::ReplaceCmd);
  AddItem(FEditMenu, 2381, &TvlxDesignerForm::FindNextCmd);
  AddItem(FReportMenu, 2384, &TvlxDesignerForm::ReportDataCmd);
  AddItem(FReportMenu, 2425, &TvlxDesignerForm::VariablesCmd);
  AddItem(FReportMenu, 2386, &TvlxDesignerForm::ReportStylesCmd);
  AddItem(FReportMenu, 2385, &TvlxDesignerForm::ReportOptionsCmd);
  // Toolbars: the tool bars and the inspector, checked while visible.
  FToolbarsMI = AddItem(FViewMenu, 2388, nullptr);
  // These six ids are an index into the table in ToolbarOf; the order there has to be the same.
  // The items go to ToolbarClick and not through FCommands.
  for (int id = 2389; id <= 2394; ++id)
    AddItem(FToolbarsMI, id, nullptr)->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::ToolbarClick));
  FRulersMI = AddItem(FViewMenu, 2397, &TvlxDesignerForm::ShowRulersCmd);
  FGuidesMI = AddItem(FViewMenu, 2398, &TvlxDesignerForm::ShowGuidesCmd);
  AddItem(FViewMenu, 2399, &TvlxDesignerForm::DeleteGuidesCmd);
  AddItem(FViewMenu, 2400, &TvlxDesignerForm::OptionsCmd);
  // Whether this entry shows is settled later by UpdateDialogCommands.
  AddItem(FViewMenu, 2474, &TvlxDesignerForm::ConnectionsCmd);
  AddItem(FHelpMenu, 2402, &TvlxDesignerForm::HelpContentsCmd);
  AddItem(FHelpMenu, 2403, &TvlxDesignerForm::AboutCmd);
  FTabPopup = new TPopupMenu(this);
  FTabPopup->SetName(QStringLiteral("TabPopup"));
  // The popup reuses the ids of the File and Edit menus, so each command runs the same method from
  // both places and is switched on and off in both.
  AddItem(FTabPopup->Items(), 2420, &TvlxDesignerForm::NewPageCmd);
  AddItem(FTabPopup->Items(), 2421, &TvlxDesignerForm::NewDialogCmd);
  FTabDeletePageMI = AddItem(FTabPopup->Items(), 2413, &TvlxDesignerForm::DeletePageCmd);
  AddItem(FTabPopup->Items(), 2426, &TvlxDesignerForm::PageSettingsCmd);
}

// An id without controls gets an empty list from the map and nothing happens.
void TvlxDesignerForm::SetCommandEnabled(int Id, bool Value)
{
  for (TComponent* c : FCommandControls[Id]) {
    if (auto* item = dynamic_cast<TMenuItem*>(c)) item->SetEnabled(Value);
    if (auto* button = dynamic_cast<TToolButton*>(c)) button->SetEnabled(Value);
  }
}

// The first control of the id answers for the others, which are switched together with it. An
// unknown id counts as disabled.
bool TvlxDesignerForm::CommandEnabled(int Id) const
{
  const auto controls = FCommandControls.find(Id);
  if (controls == FCommandControls.end() || controls->second.empty()) return false;
  TComponent* c = controls->second.front();
  if (auto* item = dynamic_cast<TMenuItem*>(c)) return item->Enabled();
  // The list holds menu items and tool buttons only, so what is not an item must be a button.
  return static_cast<TToolButton*>(c)->Enabled();
}

// The one handler behind the items and buttons with a command: the sender's Tag selects the
// method, and an id without one does nothing.
void TvlxDesignerForm::CommandClick(TObject* Sender)
{
  int id = 0;
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) id = item->Tag();
  if (auto* button = dynamic_cast<TToolButton*>(Sender)) id = button->Tag();
  const auto command = FCommands.find(id);
  if (command != FCommands.end()) (this->*(command->second))();
}

// Also runs when the user picks another language, so it has to set again each text that was taken
// from the resources while the window was built.
void TvlxDesignerForm::ApplyTexts()
{
  vlxApplyInterfaceTexts(this);
  FFormatBars->ApplyTexts();
  // The Tag of these buttons is a command and no text id, so their texts are found by position,
  // counted from 2308 as in CreateControls.
  for (int i = 0; i < FAlignTB->ButtonCount(); ++i) {
    TToolButton* b = FAlignTB->Buttons(i);
    b->SetHint(vlxTextById(2308 + i));
    b->SetCaption(b->Hint());
  }
  // The zoom box's last two entries are texts of the language.
  FScaleCB->Items()->SetStrings(6, Res("zmPageWidth"));
  FScaleCB->Items()->SetStrings(7, Res("zmWholePage"));
  FMenuBar->UpdateCaptions();
  FStatusBar->Panels(0)->SetText(Res(vlxUnitsKey(FUnits).toLatin1().constData()));
  UpdateCaption();
}

// ---- show and close ---------------------------------------------------------------------

void TvlxDesignerForm::DoShow()
{
  TvlxCustomDesigner::DoShow();
  // The set-up below is done once; showing the window again must not reload the report or lose its
  // undo states.
  if (FShown) return;
  FShown = true;
  FPasteTimer->SetEnabled(true);
  TvlxDesigner* d = vlxDesignerFor(Report());
  vlxAddLanguageMenu(this, FViewMenu, [this] { ApplyTexts(); });
  FObjectBar->Build();
  if (d && d->Gradient) {
    const std::vector<TWinControl*> bars{FDockTop, FDockBottom, FStandardTB,  FTextTB,
                                         FFrameTB, FAlignTB,    FExtraToolsTB};
    for (TWinControl* bar : bars)
      DesignerGradientBar(bar, d->GradientStart, d->GradientEnd, false);
    DesignerGradientBar(FObjectBar->Bar(), d->GradientStart, d->GradientEnd, true);
  }
  FObjectBar->BuildExtraTools(FExtraToolsTB);
  ApplyTexts();
  FScaleCB->SetText(vlxZoomText(FScale));
  // The settings are read in two passes. Units, grid and zoom have to be known before ReloadReport
  // shows the first page; the window's own layout follows once the page is there.
  RestoreState(false, false);
  ReloadReport();
  RestoreState(false, true);
  // The component's folder is set before OnShow, so the handler can replace it. Only a path still
  // empty after that falls back to the application folder.
  TemplatePath = d ? d->TemplateDir : QString();
  if (d && d->OnShow) d->OnShow(this);
  if (TemplatePath.isEmpty()) TemplatePath = Report()->GetApplicationFolder();
  // What the posted start-up message does: once, after the first show.
  QTimer::singleShot(0, Widget(), [this] { StartupScreen(); });
}

// Inside a host's panel the keys arrive through a filter instead of the window's own key preview.
void TvlxDesignerForm::ShowInPanel(TWinControl* Panel)
{
  TvlxCustomDesigner::ShowInPanel(Panel);
  FPanelKeys.reset(
      new TDesignerPanelKeys(Panel->Widget(), [this](quint16& Key, TShiftState Shift, bool Down) {
        if (Down)
          KeyDown(Key, Shift);
        else
          KeyUp(Key, Shift);
      }));
  // Installed on the application because the focus can be in one of many child widgets, including
  // ones created later. The filter itself ignores what lies outside the panel.
  QApplication::instance()->installEventFilter(FPanelKeys.get());
}

void TvlxDesignerForm::StartupScreen()
{
  TvlxDesigner* d = vlxDesignerFor(Report());
  // ShowStartup already holds the stored setting, because RestoreState ran during the first show.
  if (ShowStartup && d && d->OnShowStartupScreen) d->OnShowStartupScreen(this);
}

// Without a file name the title is "Untitled." and the template extension.
QString TvlxDesignerForm::FileTitle() const
{
  const QString name = Report()->FileName();
  return name.isEmpty() ? QStringLiteral("Untitled.") + FTemplateExt : QFileInfo(name).fileName();
}

// Changes the flag alone. SetModified of this class would also record an undo state and drop the
// redo states, which is wrong after a save.
void TvlxDesignerForm::SetModifiedFlag(bool Value)
{
  TvlxCustomDesigner::SetModified(Value);
  if (!Value && Report()) Report()->SetModified(false);
  UpdateControls();
}

// True means that the caller may go on, because nothing had to be saved, the save worked, or the
// user declined it. False stands for Cancel and for a save that failed.
bool TvlxDesignerForm::AskToSave(bool UseOnSaveEvent)
{
  // Nothing to offer when saving is not allowed (as on closing).
  if (!Modified() || !CheckOp(drDontSaveReport)) return true;
  const TModalResult answer =
      MessageDlg(Res("dsSaveChangesTo") + QLatin1Char(' ') + FileTitle() + QLatin1Char('?'), mtConfirmation,
                 mbYesNoCancel);
  if (answer == mrCancel) return false;
  if (answer == mrYes) return SaveFile(false, UseOnSaveEvent);
  return true;
}

bool TvlxDesignerForm::CloseQuery()
{
  if (!TvlxCustomDesigner::CloseQuery() || !FCodePage->CanClose()) return false;
  // Has to come before Modified() is asked: a value still being typed in the inspector may turn
  // into a change.
  if (FInspector) FInspector->CommitEdit();
  // The script is handed to the report even when no question follows, so that the host gets the
  // text as edited.
  TStringList code;
  code.SetText(FCodeWindow->Lines()->Text());
  Report()->SetScriptText(&code);
  const TvlxDesigner* d = vlxDesignerFor(Report());
  if ((d && !d->CloseQuery) || !Modified() || !CheckOp(drDontSaveReport)) return true;
  const QString question = IsPreviewDesigner()
                               ? Res("dsSavePreviewChanges")
                               : Res("dsSaveChangesTo") + QLatin1Char(' ') + FileTitle() + QLatin1Char('?');
  const TModalResult answer = MessageDlg(question, mtConfirmation, mbYesNoCancel);
  if (answer == mrCancel) return false;
  if (IsPreviewDesigner()) {
    // A preview designer has no file to save. The answer only decides the flag that DoClose passes
    // on to the report.
    if (answer == mrNo) SetModifiedFlag(false);
    return true;
  }
  if (answer == mrYes) {
    // A save that failed or that the host refused keeps the window open.
    if (!SaveFile(false, true)) return false;
    // SaveFile has cleared the flag. It is set again so that DoClose tells the report it was
    // changed; the inherited method is used because no undo state is wanted.
    TvlxCustomDesigner::SetModified(true);
    return true;
  }
  // After No, DoClose reports the report as unmodified.
  SetModifiedFlag(false);
  return true;
}

void TvlxDesignerForm::DoClose(TCloseAction& Action)
{
  TvlxCustomDesigner::DoClose(Action);
  // The closing was called off, so the window has to stay fully working.
  if (Action == caNone) return;
  FPasteTimer->SetEnabled(false);
  // Settings that cannot be stored cost a message but do not keep the window open.
  try {
    SaveState();
  } catch (const Exception& e) {
    ShowMessage(e.Message());
  }
  Report()->SetModified(Modified());
  // An unchanged report goes back to its host as it came.
  if (!Modified()) FLoadedGeometry->Swap(Report());
  FLoadedGeometry->Clear();
  FPreviewComponent.reset();
  if (!Modal()) {
    // A window of its own frees itself; the report may open another.
    Report()->SetDesigner(nullptr);
    Action = caFree;
  }
}

void TvlxDesignerForm::ExitCmd()
{
  Close();
}

// Works as a chain: each step that uses the key sets it to 0, and the later tests then no longer
// match. The page comes first, then the shortcuts, the code page, the general designer keys and
// the base class.
void TvlxDesignerForm::KeyDown(quint16& Key, TShiftState Shift)
{
  if (vlxKeyGoesToWorkspace(this, Key, Shift)) FWorkspace->KeyDown(Key, Shift);
  // Keys typed into the page's text editor are its own.
  const bool editing = FWorkspace->InplaceMemo() && FWorkspace->InplaceMemo()->Visible();
  // In the code window and in the text editor on the page these combinations belong to the text,
  // so they are left alone there.
  if (Shift.Contains(ssCtrl) && !FCodePanel->Visible() && !editing) {
    switch (Key) {
      case 'Z':
        UndoCmd();
        Key = 0;
        break;
      case 'Y':
        RedoCmd();
        Key = 0;
        break;
      case 'C':
        CopyCmd();
        Key = 0;
        break;
      case 'X':
        CutCmd();
        Key = 0;
        break;
      case 'V':
        PasteCmd();
        Key = 0;
        break;
      case 'A':
        SelectAllCmd();
        Key = 0;
        break;
    }
  }
  if (Shift.Contains(ssCtrl) && Key == 'S') {
    SaveCmd();
    Key = 0;
  }
  if (Shift.Contains(ssCtrl) && Key == 'P') {
    PreviewCmd();
    Key = 0;
  }
  // On Windows AltGr arrives as Ctrl with Alt and may be typing a character, so the combination
  // with Alt is not taken.
  if (Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && Key == 'O') {
    OpenCmd();
    Key = 0;
  }
  if (Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && Key == 'X') {
    ExitCmd();
    Key = 0;
  }
  // The code page gets only keys that no shortcut above has used.
  if (Key != 0 && FCodePage->KeyDown(Key, Shift)) Key = 0;
  vlxDesignerKeys(this, Key, Shift);
  if (Key != 0) TvlxCustomDesigner::KeyDown(Key, Shift);
}

void TvlxDesignerForm::KeyUp(quint16& Key, TShiftState Shift)
{
  if (vlxKeyGoesToWorkspace(this, Key, Shift)) FWorkspace->KeyUp(Key, Shift);
  if (Key != 0) TvlxCustomDesigner::KeyUp(Key, Shift);
}

// ---- pages, modification and selection ------------------------------------------------

bool TvlxDesignerForm::CheckOp(TvlxDesignerRestriction Op) const
{
  // True means the action is allowed, although the names of the restrictions begin with "drDont".
  return vlxCheckOp(Report(), Op);
}

QStringList TvlxDesignerForm::Code()
{
  QStringList lines;
  const TStrings* code = FCodeWindow->Lines();
  for (int i = 0; i < code->Count(); ++i)
    lines << code->Strings(i);
  return lines;
}

// These are the live lines of the code window. The report has its own copy, renewed when the
// script is handed over, for example in SetModified, SaveFile and CloseQuery.
TStrings* TvlxDesignerForm::ScriptCode()
{
  return FCodeWindow->Lines();
}

QString TvlxDesignerForm::ScriptLanguage() const
{
  return Report()->ScriptLanguage();
}

// Line and Column count from 1. A line past the end moves to the last one, and an empty script
// counts as having one line, which keeps the bounds of the clamp in order.
void TvlxDesignerForm::ShowCodeAt(int Line, int Column)
{
  SwitchToCodeWindow();
  const int lines = FCodeWindow->Lines()->Count();
  // The caret may stand right of a line's end (in the body of a new
  // handler, say): typing there fills the gap with blanks.
  FCodeWindow->SetPos(std::max(Column, 1), std::clamp(Line, 1, std::max(lines, 1)));
  if (FCodeWindow->CanFocus()) FCodeWindow->SetFocus();
}

bool TvlxDesignerForm::ShowEditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject)
{
  return vlxRunEditorDialog(this, Dialog, Subject);
}

QString TvlxDesignerForm::InsertExpression(const QString& Expr)
{
  return vlxEditExpression(this, Expr);
}

// Drops what the window holds on the page's objects before they are freed or replaced. Updates
// stay off until RebuildObjectLists turns them on again, so each call has to be followed by
// showing a page, normally through ReloadPages.
void TvlxDesignerForm::Lock()
{
  Objects()->Clear();
  SelectedObjects()->Clear();
  FWorkspace->Controller()->DisableUpdate();
  FWorkspace->Controller()->SetPage(nullptr);
  if (FInspector) FInspector->DisableUpdate();
}

// Copies the script from the report into the window; SetScriptText is the opposite way. After a
// report has been replaced this must run before SetModified, which would write the old text back.
void TvlxDesignerForm::LoadCurrentScript()
{
  FCodeWindow->Lines()->Assign(Report()->ScriptText());
  FCodePage->LanguageChanged();
}

// For a report that has just been loaded or is shown for the first time. Cache and undo states are
// emptied together, because the states refer to pictures by their place in the cache.
void TvlxDesignerForm::ReloadReport()
{
  FPictureCache->Clear();
  // Recorded before the report is shown, since showing it may already move objects.
  if (IsPreviewDesigner())
    FLoadedGeometry->Clear();
  else
    FLoadedGeometry->Record(Report());
  ShowRebuiltReport();
  // SetModified(false) then records the loaded report as the first undo state. That state is the
  // floor: UndoCmd needs at least two.
  FUndoBuffer->ClearUndo();
  SetModified(false);
}

// Leaves the undo states, the picture cache's earlier entries and the modified flag alone;
// resetting those is the part of ReloadReport.
void TvlxDesignerForm::ShowRebuiltReport()
{
  TvlxReport* report = Report();
  // An empty report gets a data page and one report page, in this order, because the rest of the
  // window counts on tab 1 being the data page.
  if (report->PagesCount() == 0) {
    auto* data = new TvlxDataPage(report);
    data->SetName(QStringLiteral("Data"));
    TvlxReportPage* page = report->DotMatrixReport() ? new TvlxDMPPage(report) : new TvlxReportPage(report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
  }
  if (!IsPreviewDesigner()) report->CheckDataPage();
  LoadCurrentScript();
  // -2 asks for the first page that is not a data page.
  ReloadPages(-2);
  AddRecentFile(report->FileName());
  UpdateCaption();
  // The cache keeps what earlier undo states refer to.
  for (TvlxComponent* c : std::vector<TvlxComponent*>(report->AllObjects()))
    if (auto* p = dynamic_cast<TvlxPictureView*>(c))
      p->SetImageIndex(FPictureCache->AddPicture(p->Picture()));
}

// Counts from 0 and gives -1 for a page that the report does not hold.
int TvlxDesignerForm::PageIndex(TvlxComponent* APage) const
{
  for (int i = 0; i < Report()->PagesCount(); ++i)
    if (Report()->Pages(i) == APage) return i;
  return -1;
}

// Tab 0 is the code, so page 0 stands on tab 1. A page the report does not hold gives -1 + 1 = 0,
// the code tab.
int TvlxDesignerForm::TabIndex() const
{
  return Page() ? PageIndex(Page()) + 1 : 0;
}

// Index is a page number, not a tab number: -1 shows the code, -2 the first page that is not a
// data page, and a number past the end shows page 0.
void TvlxDesignerForm::ReloadPages(int Index)
{
  TvlxReport* report = Report();
  QStringList tabs{Res("dsCode")};
  for (int i = 0; i < report->PagesCount(); ++i) {
    TvlxComponent* p = report->Pages(i);
    // The page of a subreport shows the name of the subreport object, which is what the user sees
    // on the parent page.
    auto* rp = dynamic_cast<TvlxReportPage*>(p);
    if (rp && rp->IsSubReport())
      tabs << rp->SubReport()->Name();
    else if (IsA(p, TvlxDataPage::StaticClass()))
      tabs << Res("dsData");
    else if (p->Name().isEmpty())
      tabs << Res("dsPage") + QString::number(i + 1);
    else
      tabs << p->Name();
    p->SetIsDesigning(true);
  }
  // The tabs are replaced before SetPage runs, because SetPage marks the current tab among the new
  // ones.
  FTabs->SetTabs(tabs);
  if (Index == -1) {
    SetPage(nullptr);
  } else if (Index == -2) {
    for (int i = 0; i < report->PagesCount(); ++i)
      if (!IsA(report->Pages(i), TvlxDataPage::StaticClass())) {
        SetPage(static_cast<TvlxPage*>(report->Pages(i)));
        break;
      }
  } else if (report->PagesCount() > 0) {
    SetPage(static_cast<TvlxPage*>(report->Pages(Index >= 0 && Index < report->PagesCount() ? Index : 0)));
  }
}

// Switches between the code window (null) and a page. The order below matters: lists, visible
// panel, units and grid, page size, object lists, and the scroll position last.
void TvlxDesignerForm::SetPage(TvlxPage* Value)
{
  // The lists of the page shown before go first (they are rebuilt below).
  // The code tab keeps them: the inspector goes on showing the selection,
  // so a handler for another event is one double click away.
  if (Value) {
    Objects()->Clear();
    SelectedObjects()->Clear();
  }
  TvlxCustomDesigner::SetPage(Value);
  FObjectBar->ShowFor(Value);
  FTabs->SetTabIndex(TabIndex());
  FScrollBoxPanel->SetVisible(Value != nullptr);
  FCodePanel->SetVisible(Value == nullptr);
  if (!Value) {
    if (FCodeWindow->CanFocus()) FCodeWindow->SetFocus();
    UpdateControls();
    return;
  }
  TvlxWorkspaceController* w = FWorkspace->Controller();
  // A dot-matrix page is a report page as well, so the units are told apart inside this branch.
  if (IsA(Value, TvlxReportPage::StaticClass())) {
    FWorkspace->SetPageColor(FWorkspaceColor);
    w->SetScale(FScale);
    SetUnits(IsA(Value, TvlxDMPPage::StaticClass()) ? duChars : FChosenUnits);
  } else if (IsA(Value, TvlxDataPage::StaticClass()) || IsA(Value, TvlxDialogPage::StaticClass())) {
    // Dialog pages are laid out in the scroll box like the data page, on
    // the dialog grid.
    SetUnits(duPixels);
    // Only the workspace is set to full size. FScale keeps the zoom, and a report page gets it
    // back when it is shown again.
    w->SetScale(1);
    const bool dialog = IsA(Value, TvlxDialogPage::StaticClass());
    // Replaces the grid that SetUnits has just chosen for pixels: the fourth grid size is used
    // here and not the third.
    w->SetGridType(dialog ? TvlxWorkspaceController::gtDialog : TvlxWorkspaceController::gtNone);
    w->SetGridX(FGridSize[3]);
    w->SetGridY(FGridSize[3]);
    FWorkspace->SetPageColor(FWorkspaceColor);
  } else {
    // The error is only noted; the page is still shown by the steps below.
    Report()->Errors()->Add(QStringLiteral("Page object is not page"));
  }
  ApplyPageDimensions();
  RebuildObjectLists();
  // Must follow ApplyPageDimensions, which moves a report page back to its top left corner.
  RestoreScrollPosition();
  // The focus can only be given once the window is on the screen; during the first show this is
  // skipped when it is not.
  if (Visible() && FScrollBox->CanFocus()) FScrollBox->SetFocus();
}

// Gives the workspace the page's size and margins in pixels without the zoom, which the controller
// has separately, and then realigns the rulers.
void TvlxDesignerForm::ApplyPageDimensions()
{
  TvlxComponent* p = Page();
  if (auto* rp = dynamic_cast<TvlxReportPage*>(p)) {
    FWorkspace->SetScrollPos({0, 0});
    FWorkspace->SetOrigin({10, 10});
    // With a large design height the page is drawn five times as long: 297 mm gives 1123 pixels
    // and so 5615.
    const int height = Px(rp->PaperHeight()) * (rp->LargeDesignHeight() ? 5 : 1);
    FWorkspace->SetPageDimensions(
        Px(rp->PaperWidth()), height,
        TRect{Px(rp->LeftMargin()), Px(rp->TopMargin()), Px(rp->RightMargin()), Px(rp->BottomMargin())});
  } else if (p) {
    FWorkspace->SetOrigin({0, 0});
    // Data and dialog pages are measured in pixels already and have no margins.
    FWorkspace->SetPageDimensions(int(RoundHalfEven(p->Width())), int(RoundHalfEven(p->Height())), TRect{});
  }
  TopLeftChanged(nullptr);
}

// Fills the lists in a fixed order: the page's objects, then the report, then the page. The page
// alone is selected afterwards, so a caller that wants to keep a selection has to save it first.
void TvlxDesignerForm::RebuildObjectLists()
{
  TvlxComponent* p = Page();
  Objects()->Clear();
  SelectedObjects()->Clear();
  if (!p) return;
  // Goes over a copy of the vector, so that the loop does not depend on the page's own list
  // staying unchanged.
  for (TvlxComponent* c : std::vector<TvlxComponent*>(p->AllObjects()))
    Objects()->Add(c);
  Objects()->Add(Report());
  Objects()->Add(p);
  SelectedObjects()->Add(p);
  TvlxWorkspaceController* w = FWorkspace->Controller();
  w->SetPage(Page());
  // Ends the lock begun in Lock. The page is set first, so that the first update already finds it.
  w->EnableUpdate();
  w->AdjustBands(false);
  if (FInspector) FInspector->EnableUpdate();
  FToolWindows->UpdateItems();
  SelectionChanged(this);
}

// Call it after the change is complete: the undo state is taken here, and what happens later
// belongs to the next one. It is also called with false, to record the first state of a fresh
// report.
void TvlxDesignerForm::SetModified(bool Value)
{
  // From the first change on, the layout the user sees is the template's.
  if (Value) FLoadedGeometry->Clear();
  TvlxCustomDesigner::SetModified(Value);
  // The script has to be in the report before the state is recorded, or undoing would bring back
  // an older text.
  TStringList code;
  code.SetText(FCodeWindow->Lines()->Text());
  Report()->SetScriptText(&code);
  // A preview designer edits one page only, so its undo states hold the page and not the whole
  // report.
  if (IsPreviewDesigner() && Page())
    FUndoBuffer->AddUndo(Page());
  else
    FUndoBuffer->AddUndo(Report());
  // After a new change the states that were undone no longer follow from the present one.
  FUndoBuffer->ClearRedo();
  // Who made the change: the workspace, the inspector, this form for the format commands, or null.
  // It is cleared at once, so the next change does not inherit it.
  TObject* cause = FModifiedBy;
  FModifiedBy = nullptr;
  // Save and Undo follow every change, whoever made it.
  if (cause != this)
    UpdateControls();
  else
    UpdateSaveAndUndo();
  // A change made in the inspector while the page is selected can concern the page's name or size,
  // so tabs and page are built again.
  if (FInspector && cause == FInspector->InspectorWindow() && SelectedObjects()->Count() > 0 &&
      SelectedObjects()->Items(0) == Page()) {
    // The reload selects the page anew. The lock keeps SelectionChanged from refilling the
    // inspector while it is still reporting its change.
    FLockSelection = true;
    TFinally unlock([this] { FLockSelection = false; });
    ReloadPages(PageIndex(Page()));
  }
  // The workspace already shows a change it made itself.
  if (cause != FWorkspace && Page()) {
    FWorkspace->Controller()->UpdateView();
    FWorkspace->Controller()->AdjustBands(false);
  }
  if (FInspector && cause != FInspector->InspectorWindow()) FInspector->UpdateProperties();
  FToolWindows->ReportTree()->UpdateItems();
}

void TvlxDesignerForm::WorkspaceModify(TObject*)
{
  // Tells SetModified that the workspace needs no redraw. It has to be set just before the call,
  // which uses it up.
  FModifiedBy = FWorkspace;
  SetModified(true);
}

// Every object, memos included, opens its component editor; text is
// edited on the page with Alt held or with the text tool.
void TvlxDesignerForm::WorkspaceEdit(TObject*)
{
  // With several objects selected there is no single one to open, so nothing happens.
  if (SelectedObjects()->Count() == 1) EditObjectCmd();
}

void TvlxDesignerForm::InspectorModify(TObject* Sender)
{
  FModifiedBy = Sender;
  SetModified(true);
}

void TvlxDesignerForm::WorkspaceSelectionChanged(TObject*)
{
  SelectionChanged(FWorkspace);
}

void TvlxDesignerForm::InspectorSelectionChanged(TObject* Sender)
{
  SelectionChanged(Sender);
}

// Passes a new selection to the workspace, the inspector and the tool windows. The sender is left
// out, since it shows the selection already and might otherwise report it again.
void TvlxDesignerForm::SelectionChanged(TObject* Sender)
{
  if (FLockSelection) return;
  if (Sender != FWorkspace && Page()) FWorkspace->Controller()->UpdateView();
  if (FInspector && Sender != FInspector->InspectorWindow()) {
    FInspector->SetObjects(Objects(), SelectedObjects());
    FInspector->UpdateProperties();
  }
  FToolWindows->SelectionChanged(Sender);
  UpdateControls();
}

void TvlxDesignerForm::UpdatePage()
{
  FWorkspace->Invalidate();
}

void TvlxDesignerForm::UpdateSaveAndUndo()
{
  const bool canSave = Modified() && CheckOp(drDontSaveReport);
  FSaveB->SetEnabled(canSave);
  FSaveMI->SetEnabled(canSave);
  // The first state is the report as it was loaded, so one state alone leaves nothing to undo.
  const bool canUndo = FUndoBuffer->UndoCount() > 1;
  FUndoB->SetEnabled(canUndo);
  FUndoMI->SetEnabled(canUndo);
  // The code window has its own undo, and RedoCmd does nothing without a page.
  FRedoB->SetEnabled(FUndoBuffer->RedoCount() > 0 && Page());
  FRedoMI->SetEnabled(FRedoB->Enabled());
}

// Brings menus, buttons and status bar in line with page, selection and restrictions. It only
// reads the report, so it can be called after any change.
void TvlxDesignerForm::UpdateControls()
{
  UpdateSaveAndUndo();
  FDeletePageB->SetEnabled(CanDeletePage());
  FDeletePageMI->SetEnabled(CanDeletePage());
  FTabDeletePageMI->SetEnabled(CanDeletePage());
  UpdateDialogCommands();
  // The object panel describes one selected object.
  QString description;
  if (SelectedObjects()->Count() == 1) {
    auto* c = static_cast<TvlxComponent*>(SelectedObjects()->Items(0));
    if (c != Page() && c != Report()) {
      description = c->Name();
      auto* memo = dynamic_cast<TvlxCustomMemoView*>(c);
      // A view named Memo1 on the field City of a data set with the alias Customers reads: Memo1:
      // Customers."City". This test comes first, so a bound memo shows its field and not its text.
      if (auto* view = dynamic_cast<TvlxView*>(c); view && view->DataSet() && !view->DataField().isEmpty())
        description += QStringLiteral(": ") + Report()->GetAlias(view->DataSet()) + QStringLiteral(".\"") +
                       view->DataField() + QLatin1Char('"');
      else if (memo)
        // One line in the panel: the text's line breaks show as blanks.
        description += QStringLiteral(": ") +
                       memo->Text()
                           .left(128)
                           .replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "))
                           .trimmed();
      else if (auto* band = dynamic_cast<TvlxDataBand*>(c); band && band->DataSet())
        description += QStringLiteral(": ") + Report()->GetAlias(band->DataSet());
      else if (auto* group = dynamic_cast<TvlxGroupHeader*>(c))
        description += QStringLiteral(": ") + group->Condition();
    }
  }
  FStatusBar->Panels(2)->SetText(description);
  FFormatBars->Update();
  // The commands on the selection.
  TvlxComponent* first =
      SelectedObjects()->Count() > 0 ? static_cast<TvlxComponent*>(SelectedObjects()->Items(0)) : nullptr;
  // Despite its name this is also true for several selected objects; what counts is that the first
  // one is not the page.
  const bool single = first && Page() && first != Page();
  for (int id : {2412, 2416, 2417, 2369})
    SetCommandEnabled(id, single);
  // The report can be the first selected object and passes the test above, but it cannot be part
  // of a group.
  for (int id : {2410, 2411, 2365, 2366})
    SetCommandEnabled(id, single && first != Report());
  // Without a page these commands act on the code window, which decides for itself what is
  // selected.
  for (int id : {2407, 2408, 2359, 2360})
    SetCommandEnabled(id, !Page() || (first && first != Page()));
  SetCommandEnabled(2414, !Page() || !Page()->Objects().empty());
  SetCommandEnabled(2415, SelectedObjects()->Count() == 1 && Page());
  // There is something to find again only after a first search.
  SetCommandEnabled(2381, FSearch->Started());
  SetCommandEnabled(2399, dynamic_cast<TvlxReportPage*>(Page()) != nullptr);
  FScaleCB->SetEnabled(dynamic_cast<TvlxReportPage*>(Page()) != nullptr);
  FGuidesMI->SetChecked(FShowGuides);
  // The check marks are read from the bars themselves, so they are right even when a bar was
  // closed by other means.
  for (int i = 0; i < FToolbarsMI->Count(); ++i) {
    const TControl* bar = ToolbarOf(FToolbarsMI->Items(i)->Tag());
    FToolbarsMI->Items(i)->SetChecked(bar && bar->Visible());
  }
}

bool TvlxDesignerForm::SaveEnabled() const
{
  return FSaveB->Enabled();
}

void TvlxDesignerForm::UpdateCaption()
{
  SetCaption(QStringLiteral("Velmora - ") + FileTitle());
}

// The newest name is last in the list. A name already present moves to the end instead of
// appearing twice, and a ninth name pushes out the first.
void TvlxDesignerForm::AddRecentFile(const QString& FileName)
{
  if (FileName.isEmpty()) return;
  const int at = FRecentFiles->IndexOf(FileName);
  if (at >= 0) FRecentFiles->Delete(at);
  FRecentFiles->Add(FileName);
  while (FRecentFiles->Count() > 8)
    FRecentFiles->Delete(0);
  UpdateRecentFilesMenu();
}

void TvlxDesignerForm::UpdateRecentFilesMenu()
{
  // Runs backwards, because deleting an item moves the following ones up.
  for (int i = FFileMenu->Count() - 1; i >= 0; --i)
    if (FFileMenu->Items(i)->Tag() == RecentFileTag) delete FFileMenu->Items(i);
  const bool show = CheckOp(drDontShowRecentFiles) && FRecentFiles->Count() > 0;
  FRecentSepMI->SetVisible(show);
  if (!show) return;
  // Newest on top, between the two separators above Exit.
  const int at = FFileMenu->IndexOf(FRecentSepMI) + 1;
  // Each item goes in at the same place and pushes the earlier ones down: the list a, b, c appears
  // as c, b, a.
  for (int i = 0; i < FRecentFiles->Count(); ++i) {
    auto* item = new TMenuItem(this);
    item->SetTag(RecentFileTag);
    item->SetCaption(FRecentFiles->Strings(i));
    item->SetOnClick(TNotifyEvent(this, &TvlxDesignerForm::RecentFileClick));
    FFileMenu->Insert(at, item);
  }
}

// The caption is the file name itself, as UpdateRecentFilesMenu sets it. A name that is not empty
// makes LoadFile skip the file dialog.
void TvlxDesignerForm::RecentFileClick(TObject* Sender)
{
  if (auto* item = dynamic_cast<TMenuItem*>(Sender); item && CheckOp(drDontLoadReport))
    LoadFile(item->Caption(), true);
}

void TvlxDesignerForm::TabClick(int Index)
{
  // By now the tab bar has already switched itself, so it is set back to the page still shown.
  // Pages must not change under a running script or in a preview.
  if (IsPreviewDesigner() || FCodePage->Debugger()->Running()) {
    FTabs->SetTabIndex(TabIndex());
    return;
  }
  // A forbidden tab passes the click on to the next one: with code and data both forbidden, a
  // click on tab 0 ends on tab 2.
  if (Index == 0 && !CheckOp(drDontEditReportScript)) Index = 1;
  if (Index == 1 && !CheckOp(drDontEditInternalDatasets)) Index = 2;
  // Has to come before SetPage, because the position is stored under the tab of the page still
  // shown.
  StoreScrollPosition();
  // Typing in the code window does not record undo states of the report. Leaving the tab turns
  // what was typed into one modification.
  if (!Page() && FCodeWindow->Modified()) {
    FCodeWindow->SetModified(false);
    SetModified(true);
  }
  if (Index == 0)
    SetPage(nullptr);
  else if (Index - 1 < Report()->PagesCount())
    SetPage(static_cast<TvlxPage*>(Report()->Pages(Index - 1)));
}

// One text "X:Y" is kept for each tab. The table has 256 entries, and pages beyond tab 254 are
// simply not remembered.
void TvlxDesignerForm::StoreScrollPosition()
{
  const int tab = TabIndex();
  if (tab < 1 || tab > 254 || !Page()) return;
  const TPoint at = FWorkspace->ScrollPos();
  FScrollPositions[size_t(tab)] = QString::number(at.X) + QLatin1Char(':') + QString::number(at.Y);
}

void TvlxDesignerForm::RestoreScrollPosition()
{
  const int tab = TabIndex();
  if (tab < 1 || tab > 254) return;
  // An entry never written splits into a single part, so such a page stays where it is.
  const QStringList parts = FScrollPositions[size_t(tab)].split(QLatin1Char(':'));
  if (parts.size() != 2) return;
  FWorkspace->SetScrollPos({parts[0].toInt(), parts[1].toInt()});
}

// ---- files --------------------------------------------------------------------------

bool TvlxDesignerForm::LoadFile(const QString& FileName, bool UseOnLoadEvent)
{
  TvlxReport* report = Report();
  TvlxEngineOptions* engine = report->EngineOptions();
  // Loading needs its messages, so silent mode is off until the function ends. TFinally puts the
  // old value back on every return and on an exception.
  const bool silent = engine->SilentMode();
  engine->SetSilentMode(false);
  TFinally restoreSilent([&] { engine->SetSilentMode(silent); });
  TvlxDesigner* d = vlxDesignerFor(report);

  QString name = FileName;
  if (name.isEmpty()) {
    // Without a name the host may choose and load the report itself. When it declines, the pages
    // still have to be shown again, because Lock has emptied the view.
    if (UseOnLoadEvent && d && d->OnLoadReport) {
      Lock();
      const bool loaded = d->OnLoadReport(report);
      if (loaded)
        ReloadReport();
      else
        ReloadPages(-2);
      return loaded;
    }
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(vlxTextById(2471));
    if (d) dialog.SetInitialDir(d->OpenDir);
    if (!dialog.Execute()) return false;
    name = dialog.FileName();
  }
  // Asked only after a file has been chosen, so a cancelled file dialog brings no question about
  // saving.
  if (!AskToSave(UseOnLoadEvent)) return false;

  // The report as it is, so that a load that fails loses nothing.
  TvlxReportSnapshot before(report);
  // Loading frees the present pages, so the view lets go of them after the snapshot is taken and
  // before the load begins.
  Lock();
  bool loaded = false;
  QString failure;
  if (!FileName.isEmpty() && UseOnLoadEvent && d && d->OnLoadRecentReport) {
    loaded = d->OnLoadRecentReport(report, name);
  } else {
    try {
      loaded = report->LoadFromFile(name);
      if (!loaded && !QFileInfo::exists(name)) failure = Res("dsCantLoad") + QStringLiteral(" ") + name;
    } catch (const Exception& e) {
      failure = e.Message();
    }
    // A load can fail without an exception; the reason is then in the report's own list of errors.
    if (!loaded && failure.isEmpty()) failure = report->Errors()->Text();
  }
  if (!loaded) {
    // An empty failure text means that a handler of the host declined: the report is then left as
    // the handler leaves it, with no message. The pages are shown again in both cases, which ends
    // the lock.
    if (!failure.isEmpty()) before.Restore();
    ReloadPages(-2);
    if (!failure.isEmpty()) MessageDlg(failure, mtError, MsgDlgButtons({mbOK}));
    return false;
  }
  ReloadReport();
  return true;
}

// False means that nothing was saved: not allowed, cancelled, refused by the host or failed. The
// modified flag is cleared only after a save that worked.
bool TvlxDesignerForm::SaveFile(bool SaveAs, bool UseOnSaveEvent)
{
  if (!CheckOp(drDontSaveReport)) return false;
  TvlxReport* report = Report();
  // Values still being typed in the inspector and the text of the code window have to reach the
  // report before it is written.
  if (FInspector) FInspector->CommitEdit();
  TStringList code;
  code.SetText(FCodeWindow->Lines()->Text());
  report->SetScriptText(&code);
  report->ReportOptions()->SetLastChange(Now());
  TvlxDesigner* d = vlxDesignerFor(report);
  if (UseOnSaveEvent && d && d->OnSaveReport) {
    // The host saves; its answer is the result (a refused save is no save).
    FLoadedGeometry->Swap(report);
    // The second swap puts the designer's layout back, and does so even when the handler throws.
    // The two swaps belong together.
    TFinally relay([this, report] { FLoadedGeometry->Swap(report); });
    const bool saved = d->OnSaveReport(report, SaveAs);
    if (saved) {
      AddRecentFile(report->FileName());
      UpdateCaption();
      SetModifiedFlag(false);
    }
    return saved;
  }
  QString name = report->FileName();
  if (SaveAs || name.isEmpty()) {
    TSaveDialog dialog(nullptr);
    dialog.SetDefaultExt(FTemplateExt);
    dialog.SetFilter(Res("dsRepFilter"));
    dialog.SetFilterIndex(1);
    if (d) dialog.SetInitialDir(d->SaveDir);
    dialog.SetOptions(dialog.Options() + TOpenOptions{ofOverwritePrompt});
    if (!dialog.Execute()) return false;
    name = dialog.FileName();
    // Applies to a newly chosen name only; saving again under the known name leaves the setting
    // alone.
    report->ReportOptions()->SetCompressed(false);
  }
  try {
    FLoadedGeometry->Swap(report);
    // Declared inside the try block, so the layout is back before the catch below opens its
    // message box.
    TFinally relay([this, report] { FLoadedGeometry->Swap(report); });
    report->SaveToFile(name);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
    return false;
  }
  // Set after the file is written, so a failed Save As leaves the report with its old name.
  report->SetFileName(name);
  AddRecentFile(name);
  UpdateCaption();
  SetModifiedFlag(false);
  return true;
}

// Expects the report as NewReportCmd builds it, with the data page at 0 and the report page at 1.
// Without a designer component the page keeps its own defaults and only the script is set.
void TvlxDesignerForm::SetReportDefaults()
{
  TvlxDesigner* d = vlxDesignerFor(Report());
  Report()->SetScriptLanguage(d ? d->DefaultScriptLanguage : QStringLiteral("PascalScript"));
  TStringList empty;
  vlxEmptyScript(empty, Report()->ScriptLanguage());
  // The empty script goes into the window first and from there into the report at the end, so both
  // hold the same text.
  FCodeWindow->Lines()->Assign(&empty);
  FCodePage->LanguageChanged();
  if (Report()->PagesCount() > 1) {
    if (auto* page = dynamic_cast<TvlxReportPage*>(Report()->Pages(1)); page && d) {
      page->SetLeftMargin(d->DefaultLeftMargin);
      page->SetRightMargin(d->DefaultRightMargin);
      page->SetTopMargin(d->DefaultTopMargin);
      page->SetBottomMargin(d->DefaultBottomMargin);
      page->SetSizeAndDimensions(d->DefaultPaperSize, page->PaperWidth(), page->PaperHeight());
      page->SetOrientation(d->DefaultOrientation);
    }
  }
  TStringList code;
  code.SetText(FCodeWindow->Lines()->Text());
  Report()->SetScriptText(&code);
}

// ---- commands ---------------------------------------------------------------------------

void TvlxDesignerForm::PreviewCmd()
{
  FCodePage->PreviewCmd();
}

// The permission is tested first, so a forbidden command does not ask about saving. After a
// refused or failed save the present report stays.
void TvlxDesignerForm::NewReportCmd()
{
  if (!CheckOp(drDontCreateReport) || !AskToSave(true)) return;
  FWorkspace->SetTool(dtSelect);
  // Clear frees the pages, so the view has to let go of them first.
  Lock();
  FLoadedGeometry->Clear();
  Report()->Clear();
  Report()->SetFileName(QString());
  auto* data = new TvlxDataPage(Report());
  data->SetName(QStringLiteral("Data"));
  auto* page = new TvlxReportPage(Report());
  page->SetName(QStringLiteral("Page1"));
  page->SetDefaults();
  // Runs when both pages exist, because it looks for the report page at index 1.
  SetReportDefaults();
  vlxBuildNewReportPage(page, vlxNewReportBandHeight(FChosenUnits), FWorkspace->Controller()->BandHeader());
  ReloadPages(-2);
  UpdateCaption();
  // As after loading, the new report becomes the first undo state, and Undo cannot go back to the
  // report before it.
  FUndoBuffer->ClearUndo();
  SetModified(false);
}

void TvlxDesignerForm::NewPageCmd()
{
  if (!CheckOp(drDontCreatePage)) return;
  Lock();
  TvlxReportPage* page =
      Report()->DotMatrixReport() ? new TvlxDMPPage(Report()) : new TvlxReportPage(Report());
  page->CreateUniqueName();
  page->SetDefaults();
  // A new page is added at the end, so its index is the count less one.
  ReloadPages(Report()->PagesCount() - 1);
  SetModified(true);
}

void TvlxDesignerForm::NewDialogCmd()
{
  if (!CheckOp(drDontCreatePage)) return;
  Lock();
  auto* page = new TvlxDialogPage(Report());
  page->CreateUniqueName();
  page->SetBounds(265, 150, 300, 200);
  // Without a designer component the page keeps the font it was created with.
  if (TvlxDesigner* d = vlxDesignerFor(Report())) page->Font()->Assign(d->DefaultFont());
  ReloadPages(Report()->PagesCount() - 1);
  SetModified(true);
}

// More than two pages are needed, so that the data page and one other remain. UpdateControls uses
// the same answer to enable the command.
bool TvlxDesignerForm::CanDeletePage() const
{
  TvlxComponent* page = Page();
  return CheckOp(drDontDeletePage) && Report()->PagesCount() > 2 && page &&
         !IsA(page, TvlxDataPage::StaticClass()) && !page->IsAncestor() &&
         !page->Restrictions().Contains(rfDontDelete);
}

void TvlxDesignerForm::DeletePageCmd()
{
  TvlxComponent* page = Page();
  // A page lent by the preview keeps its mark against deleting.
  if (!CanDeletePage()) return;
  Lock();
  // The page of a subreport and the object that points to it go together. The object is freed
  // first, while the page that leads to it still exists.
  if (auto* rp = dynamic_cast<TvlxReportPage*>(page); rp && rp->IsSubReport()) rp->SubReport()->Free();
  page->Free();
  ReloadPages(-2);
  SetModified(true);
}

// The newest state in the buffer is the report as it is now, so going back needs two. On the code
// tab the text editor's own undo is used instead.
void TvlxDesignerForm::UndoCmd()
{
  if (!Page()) {
    FCodeWindow->Undo();
    return;
  }
  if (FUndoBuffer->UndoCount() < 2) return;
  FLoadedGeometry->Clear();
  // The page object is destroyed and built again, so the index is what finds it afterwards.
  const int index = PageIndex(Page());
  StoreScrollPosition();
  // The present text has to be in the report before AddRedo, otherwise redoing would bring back an
  // older script.
  TStringList code;
  code.SetText(FCodeWindow->Lines()->Text());
  Report()->SetScriptText(&code);
  if (IsPreviewDesigner()) {
    TvlxComponent* old = Page();
    Lock();
    // In a preview designer a new page of the same class takes the place of the old one. The old
    // page must still exist when it is saved for Redo, and is freed after that.
    auto* fresh = static_cast<TvlxComponent*>(old->ClassType()->Create(nullptr));
    FUndoBuffer->AddRedo(old);
    old->Free();
    FUndoBuffer->GetUndo(fresh);
    fresh->SetParent(Report());
  } else {
    Lock();
    FUndoBuffer->AddRedo(Report());
    FUndoBuffer->GetUndo(Report());
    LoadCurrentScript();
  }
  ReloadPages(index);
  RestoreScrollPosition();
  // Not SetModified, which would record another undo state and drop the redo states just made.
  UpdateControls();
}

void TvlxDesignerForm::RedoCmd()
{
  if (FUndoBuffer->RedoCount() == 0 || !Page()) return;
  FLoadedGeometry->Clear();
  const int index = PageIndex(Page());
  StoreScrollPosition();
  if (IsPreviewDesigner()) {
    TvlxComponent* old = Page();
    Lock();
    auto* fresh = static_cast<TvlxComponent*>(old->ClassType()->Create(nullptr));
    FUndoBuffer->GetRedo(fresh);
    // The restored state also goes back on the undo buffer, whose newest entry always has to be
    // the state on the screen.
    FUndoBuffer->AddUndo(fresh);
    old->Free();
    fresh->SetParent(Report());
  } else {
    Lock();
    FUndoBuffer->GetRedo(Report());
    FUndoBuffer->AddUndo(Report());
    LoadCurrentScript();
  }
  ReloadPages(index);
  RestoreScrollPosition();
  UpdateControls();
}

void TvlxDesignerForm::CopyCmd()
{
  if (!Page()) {
    FCodeWindow->CopyToClipboard();
    return;
  }
  FClipboard->Copy();
  // Called directly, so that Paste is available at once and not only at the next tick of the
  // timer.
  PasteTimer(nullptr);
}

void TvlxDesignerForm::CutCmd()
{
  if (!Page()) {
    FCodeWindow->CutToClipboard();
    return;
  }
  // With only the page selected there is nothing to cut. The deletion
  // reports its own change: one undo step.
  if (FWorkspace->Controller()->SelectedCount() == 0) return;
  FClipboard->Copy();
  FWorkspace->Controller()->DeleteObjects();
  if (FInspector) FInspector->SetObjects(Objects(), SelectedObjects());
}

void TvlxDesignerForm::PasteCmd()
{
  if (!Page()) {
    FCodeWindow->PasteFromClipboard();
    return;
  }
  const std::vector<TvlxComponent*> pasted = FClipboard->Paste();
  FWorkspace->BringToFront();
  if (FInspector) {
    FInspector->SetObjects(Objects(), SelectedObjects());
    FInspector->UpdateProperties();
  }
  // An empty clipboard changes nothing, so no undo state is recorded.
  if (pasted.empty()) return;
  if (IsA(pasted.front(), TvlxDialogComponent::StaticClass()) ||
      (SelectedObjects()->Count() > 0 && SelectedObjects()->Items(0) == Page())) {
    SetModified(true);
  } else {
    FWorkspace->Controller()->SimulateMove();
  }
  FWorkspace->Controller()->UpdateView();
}

// Selects within the nearest container: the objects of a selected band, the neighbours of an
// object in a band, otherwise the objects directly on the page. On the code tab it selects the
// text.
void TvlxDesignerForm::SelectAllCmd()
{
  if (!Page()) {
    FCodeWindow->SelectAll();
    return;
  }
  TvlxComponent* container = Page();
  if (SelectedObjects()->Count() == 1) {
    auto* c = static_cast<TvlxComponent*>(SelectedObjects()->Items(0));
    if (dynamic_cast<TvlxBand*>(c))
      container = c;
    else if (c->Parent() && dynamic_cast<TvlxBand*>(c->Parent()))
      container = c->Parent();
  }
  // Leaves the old selection in place when there is nothing to select, for example in an empty
  // band.
  if (container->Objects().empty()) return;
  SelectedObjects()->Clear();
  for (TvlxComponent* c : container->Objects())
    SelectedObjects()->Add(c);
  // The list was changed directly, so the controller has to be told; it then informs the other
  // views.
  FWorkspace->Controller()->SelectionChanged();
}

void TvlxDesignerForm::DeleteCmd()
{
  if (Page()) FWorkspace->Controller()->DeleteObjects();
}

void TvlxDesignerForm::EditCmd()
{
  if (Page()) FWorkspace->Controller()->EditObject();
}

void TvlxDesignerForm::GroupCmd()
{
  // Nothing to do (and no modification) for the page or the report alone.
  if (!Page() || FWorkspace->Controller()->SelectedCount() == 0) return;
  FWorkspace->Controller()->GroupObjects();
  FWorkspace->Controller()->SelectionChanged();
  SetModified(true);
}

void TvlxDesignerForm::UngroupCmd()
{
  // Nothing to do (and no modification) for the page or the report alone.
  if (!Page() || FWorkspace->Controller()->SelectedCount() == 0) return;
  FWorkspace->Controller()->UngroupObjects();
  SetModified(true);
}

void TvlxDesignerForm::BringToFrontCmd()
{
  MoveSelectedInFront(true);
}

void TvlxDesignerForm::SendToBackCmd()
{
  MoveSelectedInFront(false);
}

void TvlxDesignerForm::MoveSelectedInFront(bool Front)
{
  // Copied, because RebuildObjectLists clears the selection. Afterwards the page is selected and
  // not the moved objects.
  std::vector<TvlxComponent*> selected;
  for (int i = 0; i < SelectedObjects()->Count(); ++i)
    selected.push_back(static_cast<TvlxComponent*>(SelectedObjects()->Items(i)));
  // When the order did not change, there is no modification and no undo state.
  if (!Page() || !vlxBringToFront(selected, Front)) return;
  RebuildObjectLists();
  SetModified(true);
}

void TvlxDesignerForm::FindCmd()
{
  FSearch->Execute(false);
  // A first search makes Find Next available, and that is decided in UpdateControls.
  UpdateControls();
}

void TvlxDesignerForm::ReplaceCmd()
{
  FSearch->Execute(true);
  UpdateControls();
}

void TvlxDesignerForm::FindNextCmd()
{
  FSearch->FindNext();
}

// A handler of the host replaces the search completely and starts with an empty list. Otherwise
// the files found are added to what the list already holds.
void TvlxDesignerForm::GetTemplateList(TStrings* List)
{
  TvlxDesigner* d = vlxDesignerFor(Report());
  if (d && d->OnGetTemplateList) {
    List->Clear();
    d->OnGetTemplateList(List);
    return;
  }
  for (const QString& file : vlxTemplateFiles(vlxTemplateFolder(TemplatePath), FTemplateExt))
    List->Add(file);
}

void TvlxDesignerForm::RulerGuideDrag(TvlxRuler* Ruler, TPoint Screen, bool Released)
{
  TDesignerWorkspaceController* w = FWorkspace->Controller();
  TvlxWorkspaceDrag drag;
  drag.Kind = TvlxWorkspaceDrag::dkRuler;
  drag.VerticalRuler = Ruler->Vertical();
  // Over the visible part of the workspace the guide follows the pointer
  // and drops there; elsewhere it shows nowhere.
  const TPoint at = FWorkspace->ScreenToClient(Screen);
  // Asks which widget is really under the pointer, so a part of the workspace that is scrolled
  // away or covered by another window does not count.
  QWidget* under = QApplication::widgetAt(Screen.X, Screen.Y);
  const bool over = under && (under == FWorkspace->Widget() || FWorkspace->Widget()->isAncestorOf(under));
  if (!over || !w->DragOver(drag, at.X, at.Y)) {
    // Removes a guide that an earlier movement may still be showing.
    w->MouseLeave();
    return;
  }
  // DragOver has already run for this position, so the guide drops where it was last shown.
  if (Released) w->DragDrop(drag, at.X, at.Y);
}

void TvlxDesignerForm::TabPopupAt(QPoint Global)
{
  FTabPopup->Popup(Global.x(), Global.y());
}

void TvlxDesignerForm::TabMoved(int FromTab, int ToTab)
{
  // Only the page being shown can be moved, and a preview designer keeps its pages in place.
  if (IsPreviewDesigner() || FromTab != TabIndex()) return;
  // Tabs 0 and 1, code and data, stay where they are. Since tab 0 is the code, the last page's tab
  // has the number PagesCount: three pages stand on tabs 1 to 3.
  if (FromTab < 2 || ToTab < 2 || FromTab > Report()->PagesCount() || ToTab > Report()->PagesCount()) return;
  Lock();
  vlxMovePageTab(Report(), FromTab, ToTab);
  // Turns the tab number back into a page number, so that the moved page stays in view.
  ReloadPages(ToTab - 1);
  SetModified(true);
}

void TvlxDesignerForm::AlignCmd(TvlxAlignCommand Command)
{
  if (!Page()) return;
  std::vector<TvlxComponent*> selected;
  for (int i = 0; i < SelectedObjects()->Count(); ++i)
    selected.push_back(static_cast<TvlxComponent*>(SelectedObjects()->Items(i)));
  // The division turns screen pixels into page units: a workspace 800 pixels wide at zoom 2 shows
  // 400 units.
  if (vlxAlignObjects(Command, selected, FWorkspace->ClientWidth() / FScale,
                      FWorkspace->ClientHeight() / FScale))
    SetModified(true);
}

void TvlxDesignerForm::AlignClick(TObject* Sender)
{
  if (auto* b = dynamic_cast<TToolButton*>(Sender)) AlignCmd(TvlxAlignCommand(b->Tag()));
}

// On the code tab Paste is always offered, because the text editor reads the clipboard itself.
void TvlxDesignerForm::PasteTimer(TObject*)
{
  const bool available = !Page() || FClipboard->PasteAvailable();
  FPasteB->SetEnabled(available);
  FPasteMI->SetEnabled(available);
}

void TvlxDesignerForm::ApplySample(TvlxCustomMemoView* Memo)
{
  FSampleFormat->ApplySample(Memo);
}

// True only when an object was really changed. The tool bars use it for the selection, and
// FitToGridCmd goes the same way.
bool TvlxDesignerForm::FormatCmd(int Tag, const TvlxFormatValue& Value)
{
  if (!Page()) return false;
  std::vector<TvlxComponent*> selected;
  for (int i = 0; i < SelectedObjects()->Count(); ++i)
    selected.push_back(static_cast<TvlxComponent*>(SelectedObjects()->Items(i)));
  if (vlxApplyFormat(Tag, Value, selected, FSampleFormat.get()) == 0) return false;
  // Marks the change as this form's own, so that SetModified refreshes only Save and Undo and not
  // the tool bar that is just being used.
  FModifiedBy = this;
  SetModified(true);
  return true;
}

void TvlxDesignerForm::FitToGridCmd()
{
  TvlxFormatValue grid;
  // Takes the spacing from the controller, so it is the grid of the page being shown, whatever its
  // units.
  grid.GridX = FWorkspace->Controller()->GridX();
  grid.GridY = FWorkspace->Controller()->GridY();
  FormatCmd(31, grid);
}

void TvlxDesignerForm::ObjectInserted(TvlxComponent* Obj)
{
  TvlxDesigner* d = vlxDesignerFor(Report());
  if (d && d->OnInsertObject) d->OnInsertObject(Obj);
}

// ---- units, zoom and view ----------------------------------------------------------------

void TvlxDesignerForm::SetUnits(TvlxDesignerUnits Value)
{
  // FUnits are the units shown now and FChosenUnits the user's preference. They differ on data,
  // dialog and dot-matrix pages.
  FUnits = Value;
  FStatusBar->Panels(0)->SetText(Res(vlxUnitsKey(Value).toLatin1().constData()));
  // The cast relies on both enumerations listing their units in the same order.
  FTopRuler->SetUnits(TvlxRulerUnits(Value));
  FLeftRuler->SetUnits(TvlxRulerUnits(Value));
  TvlxWorkspaceController* w = FWorkspace->Controller();
  switch (Value) {
    case duCM:
      w->SetGridType(TvlxWorkspaceController::gt1cm);
      // One centimetre is 96 / 2.54 = 37.7953 pixels, so the default size 0.1 gives a grid of 3.78
      // pixels.
      w->SetGridX(FGridSize[0] * 37.7953);
      w->SetGridY(FGridSize[0] * 37.7953);
      break;
    case duInches:
      w->SetGridType(TvlxWorkspaceController::gt1in);
      w->SetGridX(96 * FGridSize[1]);
      w->SetGridY(96 * FGridSize[1]);
      break;
    case duPixels:
      w->SetGridType(TvlxWorkspaceController::gt1pt);
      w->SetGridX(FGridSize[2]);
      w->SetGridY(FGridSize[2]);
      break;
    case duChars:
      w->SetGridType(TvlxWorkspaceController::gtChar);
      // The grid is the size of one character cell and cannot be set by the user.
      w->SetGridX(vlxCharWidth);
      w->SetGridY(vlxCharHeight);
      break;
  }
  // During start-up the settings are read before a page is shown, and there are no bands to adjust
  // yet.
  if (w->Page()) w->AdjustBands(false);
  if (SelectedObjects()->Count() > 0) SelectionChanged(this);
}

void TvlxDesignerForm::SetChosenUnits(TvlxDesignerUnits Value)
{
  FChosenUnits = Value;
  SetUnits(Value);
}

void TvlxDesignerForm::StatusBarDblClick(TObject*)
{
  const QPoint global = QCursor::pos();
  const TPoint at = FStatusBar->ScreenToClient(TPoint{global.x(), global.y()});
  // Only a double click on the first panel, the one with the units, changes them.
  if (at.X > FStatusBar->Panels(0)->Width()) return;
  const auto grid = FWorkspace->Controller()->GridType();
  if (grid == TvlxWorkspaceController::gtDialog || grid == TvlxWorkspaceController::gtChar) return;
  // Goes round from centimetres to inches, pixels and back. Character units are not part of it,
  // because they belong to dot-matrix pages.
  SetChosenUnits(FUnits == duCM ? duInches : FUnits == duInches ? duPixels : duCM);
}

// The value is limited first, and rulers, workspace and zoom box all get the limited one. The page
// size is applied again, which moves a report page back to its start.
void TvlxDesignerForm::SetScale(Extended Value)
{
  FScale = vlxLimitScale(Value);
  FTopRuler->SetScale(FScale);
  FLeftRuler->SetScale(FScale);
  FWorkspace->SetScale(FScale);
  FScaleCB->SetText(vlxZoomText(FScale));
  if (Page()) ApplyPageDimensions();
}

void TvlxDesignerForm::ZoomBoxApply(const QString& Text)
{
  QString text = Text;
  auto* rp = dynamic_cast<TvlxReportPage*>(Page());
  if (rp && Text == Res("zmPageWidth")) {
    // Leaves 40 pixels of the width free. A page of 210 mm is 793.7 pixels wide; in a box of 1000
    // pixels that gives 960 / 793.7 = 121 percent.
    text = QString::number(
        RoundHalfEven((FScrollBox->ClientWidth() - 40) / (rp->PaperWidth() * 96 / 25.4) * 100));
  } else if (rp && Text == Res("zmWholePage")) {
    // The smaller of the two ratios lets the whole page fit. For 794 by 1123 pixels in a box of
    // 1000 by 700 these are 1.23 and 0.61, so the zoom is 61 percent.
    const Extended h = Extended(Px(rp->PaperHeight())), wd = Extended(Px(rp->PaperWidth()));
    text = QString::number(RoundHalfEven(
        std::min((FScrollBox->ClientHeight() - 20) / h, (FScrollBox->ClientWidth() - 20) / wd) * 100));
  }
  bool empty = false;
  const Extended percent = vlxParseZoomText(text, empty);
  if (empty) return;
  SetScale(percent / 100);
  FScaleCB->SetText(QString::number(double(percent)) + QLatin1Char('%'));
  if (FScrollBox->CanFocus()) FScrollBox->SetFocus();
}

// Takes the focus back to the page, so that the keys go there after zooming.
void TvlxDesignerForm::WheelZoom(int Notches)
{
  SetScale(vlxWheelScale(FScale, Notches));
  if (FScrollBox->CanFocus()) FScrollBox->SetFocus();
}

void TvlxDesignerForm::ScaleCBClick(TObject*)
{
  ZoomBoxApply(FScaleCB->Text());
}

void TvlxDesignerForm::ScaleCBKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_RETURN) {
    ZoomBoxApply(FScaleCB->Text());
    // The key is used up and must not reach the window's other key handling.
    Key = 0;
  }
}

void TvlxDesignerForm::SetShowGrid(bool Value)
{
  FShowGrid = Value;
  FShowGridB->SetDown(Value);
  FWorkspace->Controller()->SetShowGrid(Value);
}

void TvlxDesignerForm::SetGridAlign(bool Value)
{
  FGridAlign = Value;
  FAlignToGridB->SetDown(Value);
  FWorkspace->Controller()->SetGridAlign(Value);
}

void TvlxDesignerForm::SetShowRulers(bool Value)
{
  FShowRulers = Value;
  FTopRuler->SetVisible(Value);
  FLeftRuler->SetVisible(Value);
  FRulersMI->SetChecked(Value);
}

void TvlxDesignerForm::SetShowGuides(bool Value)
{
  FShowGuides = Value;
  FWorkspace->SetShowGuides(Value);
}

// Index 1 is for centimetres, 2 inches, 3 pixels, 4 data and dialog pages. The test is written as
// a negation so that it also turns away a value that is not a number. The size is only stored;
// SetUnits or SetPage hands it to the workspace.
void TvlxDesignerForm::SetGridSize(int Index, Extended Value)
{
  if (Index < 1 || Index > 4 || !(Value > 0)) return;
  FGridSize[size_t(Index - 1)] = Value;
}

void TvlxDesignerForm::SetWorkspaceColor(TColor Value)
{
  FWorkspaceColor = Value;
  // The new colour is kept in any case; while a dialog page is shown it is just not applied.
  if (!IsA(Page(), TvlxDialogPage::StaticClass())) FWorkspace->SetPageColor(Value);
}

void TvlxDesignerForm::ShowGridCmd()
{
  SetShowGrid(!FShowGrid);
}

void TvlxDesignerForm::GridAlignCmd()
{
  SetGridAlign(!FGridAlign);
}

void TvlxDesignerForm::ShowRulersCmd()
{
  SetShowRulers(!FShowRulers);
}

void TvlxDesignerForm::ShowGuidesCmd()
{
  SetShowGuides(!FShowGuides);
  // SetShowGuides leaves the menu's check mark alone, unlike SetShowRulers, so it is set here.
  FGuidesMI->SetChecked(FShowGuides);
}

// The position in the table is the id less 2389, so the order has to match the Toolbars menu. The
// last place is the inspector and is null without one.
TControl* TvlxDesignerForm::ToolbarOf(int Id) const
{
  TControl* bars[] = {FStandardTB, FTextTB,       FFrameTB,
                      FAlignTB,    FExtraToolsTB, FInspector ? FInspector->InspectorWindow() : nullptr};
  return Id >= 2389 && Id <= 2394 ? bars[Id - 2389] : nullptr;
}

void TvlxDesignerForm::ToolbarClick(TObject* Sender)
{
  auto* item = static_cast<TMenuItem*>(Sender);
  TControl* bar = ToolbarOf(item->Tag());
  if (!bar) return;
  bar->SetVisible(!bar->Visible());
  item->SetChecked(bar->Visible());
}

void TvlxDesignerForm::DeleteGuidesCmd()
{
  auto* page = dynamic_cast<TvlxReportPage*>(Page());
  if (!page) return;
  page->ClearGuides();
  FWorkspace->Invalidate();
  SetModified(true);
}

// Keeps the rulers in step with the workspace after scrolling, resizing or a change of zoom. The
// sender is not used, so it is also called with null.
void TvlxDesignerForm::TopLeftChanged(TObject*)
{
  const TvlxRulerPlacement r = vlxRulerPlacement(FScrollBox->Left(), FWorkspace->Left(), FWorkspace->Top());
  FTopRuler->SetOffset(r.TopOffset);
  FTopRuler->SetStart(r.TopStart);
  FLeftRuler->SetOffset(r.LeftOffset);
  FLeftRuler->SetStart(r.LeftStart);
}

void TvlxDesignerForm::NotifyPosition(const TvlxRect& ARect)
{
  TvlxWorkspaceController* w = FWorkspace->Controller();
  // True while a mouse button is held or an object is being inserted; the texts then describe that
  // action and not just the position.
  const bool working = w->IsMouseDown() || w->Insertion().ComponentClass;
  const bool scaling = working && w->Mode() == TvlxWorkspaceController::dmScale;
  const bool pageSelected = SelectedObjects()->Count() > 0 && SelectedObjects()->Items(0) == Page();
  FCoordinates = vlxCoordinateTexts(FUnits, ARect, working, scaling, pageSelected);
  // The pattern matches a text with at least one character, so empty entries drop out and leave no
  // gap between the others.
  FStatusBar->Panels(1)->SetText(
      FCoordinates.filter(QRegularExpression(QStringLiteral("."))).join(QStringLiteral("   ")));
  static_cast<TvlxDesignerStatusBar*>(FStatusBar)->SetCoordinates(FCoordinates);
  FTopRuler->SetPosition(ARect.Left);
  FLeftRuler->SetPosition(ARect.Top);
}

// ---- settings ----------------------------------------------------------------------------

void TvlxDesignerForm::WriteDefaultLayout(TCustomIniFile* Ini) const
{
  // Writes the layout of a first start in the same form as stored settings, so that RestoreState
  // needs one way of reading only. A setting not written here gets the default given where it is
  // read.
  const QString inspector = QStringLiteral("Form4.TvlxObjectInspector");
  // The inspector and the left dock site are as wide as the inspector's
  // names need in its font (at least the sizes of the classic layout).
  const TvlxInspectorFit fit = FInspector ? FInspector->DefaultFit() : TvlxInspectorFit{};
  Ini->WriteInteger(inspector, QStringLiteral("Width"), fit.Width);
  Ini->WriteInteger(inspector, QStringLiteral("SplitPos"), fit.SplitPos);
  Ini->WriteInteger(inspector, QStringLiteral("Split1Pos"), 65);
  Ini->WriteString(inspector, QStringLiteral("Dock4"), QStringLiteral("LeftDockSite2"));
  Ini->WriteBool(SettingsSection(), QStringLiteral("EditAfterInsert"), true);
  Ini->WriteBool(SettingsSection(), QStringLiteral("Maximized"), true);
  Ini->WriteInteger(QStringLiteral("Form4.TvlxDataTreeForm"), QStringLiteral("Width"), 143);
  Ini->WriteString(QStringLiteral("Form4.TvlxDataTreeForm"), QStringLiteral("Dock4"),
                   QStringLiteral("RightDockSite"));
  Ini->WriteInteger(QStringLiteral("Form4.TvlxReportTreeForm"), QStringLiteral("Width"), 159);
  Ini->WriteString(QStringLiteral("Form4.TvlxReportTreeForm"), QStringLiteral("Dock4"),
                   QStringLiteral("LeftDockSite2"));
  Ini->WriteInteger(QStringLiteral("Form4.TvlxWatchForm"), QStringLiteral("Height"), 100);
  Ini->WriteString(QStringLiteral("Form4.TvlxWatchForm"), QStringLiteral("Dock4"),
                   QStringLiteral("CodeDockSite"));
  struct TBar {
    const char* Name;
    bool Visible;
    int Left, Top, Width;
  };
  // The standard bar fills the first row. In the second row, at 27, the text bar ends at 651 and
  // the frame bar begins there.
  for (const TBar& bar : {TBar{"StandardTB", true, 0, 0, 576}, TBar{"TextTB", true, 0, 27, 651},
                          TBar{"FrameTB", true, 651, 27, 305}, TBar{"AlignTB", false, 0, 0, 0},
                          TBar{"ExtraToolsTB", false, 0, 0, 0}}) {
    const QString section = QStringLiteral("ToolBar4.") + QString::fromLatin1(bar.Name);
    Ini->WriteBool(section, QStringLiteral("Visible"), bar.Visible);
    // A hidden bar needs no place; only the fact that it is hidden is written.
    if (!bar.Visible) continue;
    Ini->WriteBool(section, QStringLiteral("Float"), false);
    Ini->WriteInteger(section, QStringLiteral("Left"), bar.Left);
    Ini->WriteInteger(section, QStringLiteral("Top"), bar.Top);
    Ini->WriteInteger(section, QStringLiteral("Width"), bar.Width);
    Ini->WriteInteger(section, QStringLiteral("Height"), 27);
    Ini->WriteString(section, QStringLiteral("Dock4"), QStringLiteral("DockTop"));
  }
  // One pixel wider than the inspector that stands in it.
  Ini->WriteInteger(QStringLiteral("Dock4.LeftDockSite2"), QStringLiteral("Width"), fit.Width + 1);
  Ini->WriteInteger(QStringLiteral("Dock4.RightDockSite"), QStringLiteral("Width"), 160);
}

// RestoreDefault ignores the stored settings. RestoreMainForm selects one of two separate parts:
// the window's own layout alone, or everything else.
void TvlxDesignerForm::RestoreState(bool RestoreDefault, bool RestoreMainForm)
{
  std::unique_ptr<TCustomIniFile> stored(Report()->GetIniFile());
  TCustomIniFile* ini = stored.get();
  std::unique_ptr<TMemIniFile> defaults;
  // Points ini at a store in memory that holds the default layout. The reading code below gets its
  // values through that pointer and so does not change.
  auto useDefaults = [&] {
    defaults.reset(new TMemIniFile(QString()));
    WriteDefaultLayout(defaults.get());
    ini = defaults.get();
  };
  const QString s = SettingsSection();
  // Settings written with the marker hold any colour; older stores without
  // it counted a black workspace as none stored.
  const bool marked = ini->ValueExists(s, SettingsMarker());
  if (RestoreDefault || (!marked && (!ini->ValueExists(s, QStringLiteral("Scale")) ||
                                     ini->ReadInteger(s, QStringLiteral("WorkspaceColor"), 1) == 0)))
    useDefaults();

  auto read = [&] {
    if (RestoreMainForm) {
      if (!IsPreviewDesigner()) vlxRestoreFormLayout(ini, this);
      return;
    }
    SetScale(ini->ReadFloat(s, QStringLiteral("Scale"), 1));
    SetShowGrid(ini->ReadBool(s, QStringLiteral("ShowGrid"), true));
    SetGridAlign(ini->ReadBool(s, QStringLiteral("GridAlign"), true));
    SetShowRulers(ini->ReadBool(s, QStringLiteral("ShowRulers"), true));
    SetShowGuides(ini->ReadBool(s, QStringLiteral("ShowGuides"), true));
    const Extended gridDefaults[] = {0.1, 0.1, 4, 4};
    // A stored size that is zero or negative is replaced by the default, because SetGridSize would
    // ignore it and leave the previous one.
    for (int i = 1; i <= 4; ++i) {
      const Extended value = ini->ReadFloat(s, QStringLiteral("Grid%1").arg(i), gridDefaults[i - 1]);
      SetGridSize(i, value > 0 ? value : gridDefaults[i - 1]);
    }
    const int units = ini->ReadInteger(s, QStringLiteral("Units"), 0);
    // A number outside the enumeration falls back to 0, so the cast cannot make a unit that does
    // not exist.
    FChosenUnits = TvlxDesignerUnits(units >= 0 && units <= 3 ? units : 0);
    SetUnits(FChosenUnits);
    FScriptFontName = ini->ReadString(s, QStringLiteral("ScriptFontName"), QStringLiteral("Courier New"));
    FScriptFontSize = ini->ReadInteger(s, QStringLiteral("ScriptFontSize"), 10);
    FCodeWindow->Font()->SetName(FScriptFontName);
    FCodeWindow->Font()->SetSize(FScriptFontSize);
    MemoFontName = ini->ReadString(s, QStringLiteral("MemoFontName"), QStringLiteral("Arial"));
    MemoFontSize = ini->ReadInteger(s, QStringLiteral("MemoFontSize"), 10);
    UseObjectFont = ini->ReadBool(s, QStringLiteral("UseObjectFont"), true);
    SetWorkspaceColor(TColor(ini->ReadInteger(s, QStringLiteral("WorkspaceColor"), clWindow)));
    SetToolsColor(TColor(ini->ReadInteger(s, QStringLiteral("ToolsColor"), clWindow)));
    FGridLCD = ini->ReadBool(s, QStringLiteral("GridLCD"), false);
    FWorkspace->Controller()->SetGridLCD(FGridLCD);
    EditAfterInsert = ini->ReadBool(s, QStringLiteral("EditAfterInsert"), false);
    QString recent = ini->ReadString(s, QStringLiteral("RecentFiles"), QString());
    // Takes off the outer quotes that SaveState puts around the list when it writes to a file. A
    // list without them is used as it is.
    if (recent.size() >= 2 && recent.startsWith(QLatin1Char('"')) && recent.endsWith(QLatin1Char('"')))
      recent = recent.mid(1, recent.size() - 2);
    FRecentFiles->SetCommaText(recent);
    UpdateRecentFilesMenu();
    FFreeBands = ini->ReadBool(s, QStringLiteral("FreeBands"), false);
    FBandsGap = ini->ReadInteger(s, QStringLiteral("BandsGap"), 4);
    FShowBandCaptions = ini->ReadBool(s, QStringLiteral("ShowBandCaptions"), true);
    FWorkspace->Controller()->SetFreeBandsPlacement(FFreeBands);
    FWorkspace->Controller()->SetGapBetweenBands(FBandsGap);
    FWorkspace->Controller()->SetShowBandCaptions(FShowBandCaptions);
    FDropFields = ini->ReadBool(s, QStringLiteral("DropFields"), true);
    ShowStartup = ini->ReadBool(s, QStringLiteral("ShowStartup"), true);
    // The docked bars keep their places in rows of the control bars, which
    // grow to hold them; a bar without buttons stays hidden.
    for (TToolBar* tb : {FStandardTB, FTextTB, FFrameTB, FAlignTB, FExtraToolsTB}) {
      // The alignment would pull the bar to the left and undo the stored position.
      tb->SetAlign(alNone);
      vlxRestoreToolbarLayout(ini, tb);
      if (tb->ButtonCount() == 0) tb->SetVisible(false);
    }
    for (TControlBar* dock : {FDockTop, FDockBottom}) {
      int bottom = 0;
      for (TToolBar* tb : {FStandardTB, FTextTB, FFrameTB, FAlignTB, FExtraToolsTB})
        if (tb->Parent() == dock && tb->Visible()) bottom = std::max(bottom, tb->Top() + tb->Height());
      dock->SetHeight(bottom);
    }
    if (FInspector) FInspector->RestoreLayout(ini);
    FCodePage->RestoreWatchList(ini, s);
    if (!IsPreviewDesigner()) FToolWindows->RestoreLayout(ini);
    if (!IsPreviewDesigner())
      for (TvlxDockSite* site : {FLeftDockSite1, FLeftDockSite2, FRightDockSite, FCodeDockSite})
        vlxRestoreDockSiteLayout(ini, site);
  };
  // Settings that cannot be read must not keep the designer from opening. The same reading is done
  // again from the defaults and sets over what the first attempt had already changed.
  try {
    read();
  } catch (const Exception&) {
    useDefaults();
    read();
  }
}

void TvlxDesignerForm::SaveState()
{
  // The preview designer shows a borrowed page in a smaller set-up, which must not replace the
  // settings of the real designer.
  if (IsPreviewDesigner()) return;
  TvlxReport* report = Report();
  // A name that begins this way is a registry key. Otherwise it is a file, and its folder has to
  // exist; when it cannot be made, the settings are not stored.
  if (!report->IniFile().startsWith(QStringLiteral("\\Software\\"))) {
    const QString folder = QFileInfo(report->IniFile()).absolutePath();
    if (!QDir().mkpath(folder)) return;
  }
  std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
  const QString s = SettingsSection();
  // Tells RestoreState that these settings may be trusted as they stand, including a black
  // workspace.
  ini->WriteBool(s, SettingsMarker(), true);
  ini->WriteFloat(s, QStringLiteral("Scale"), FScale);
  ini->WriteBool(s, QStringLiteral("ShowGrid"), FShowGrid);
  ini->WriteBool(s, QStringLiteral("GridAlign"), FGridAlign);
  ini->WriteBool(s, QStringLiteral("ShowRulers"), FShowRulers);
  ini->WriteBool(s, QStringLiteral("ShowGuides"), FShowGuides);
  for (int i = 1; i <= 4; ++i)
    ini->WriteFloat(s, QStringLiteral("Grid%1").arg(i), FGridSize[size_t(i - 1)]);
  ini->WriteInteger(s, QStringLiteral("Units"), int(FChosenUnits));
  FUnits = FChosenUnits;
  ini->WriteString(s, QStringLiteral("ScriptFontName"), FScriptFontName);
  ini->WriteInteger(s, QStringLiteral("ScriptFontSize"), FScriptFontSize);
  ini->WriteString(s, QStringLiteral("MemoFontName"), MemoFontName);
  ini->WriteInteger(s, QStringLiteral("MemoFontSize"), MemoFontSize);
  ini->WriteBool(s, QStringLiteral("UseObjectFont"), UseObjectFont);
  ini->WriteInteger(s, QStringLiteral("WorkspaceColor"), FWorkspaceColor);
  ini->WriteInteger(s, QStringLiteral("ToolsColor"), FToolsColor);
  ini->WriteBool(s, QStringLiteral("GridLCD"), FGridLCD);
  ini->WriteBool(s, QStringLiteral("EditAfterInsert"), EditAfterInsert);
  ini->WriteBool(s, QStringLiteral("LocalizedOI"), false);
  const bool iniFile = !report->IniFile().startsWith(QStringLiteral("\\Software\\"));
  const QString recent = FRecentFiles->CommaText();
  // In a file the whole list is put in quotes, which RestoreState removes again. The two places
  // have to stay in agreement.
  ini->WriteString(s, QStringLiteral("RecentFiles"),
                   iniFile ? QLatin1Char('"') + recent + QLatin1Char('"') : recent);
  ini->WriteBool(s, QStringLiteral("FreeBands"), FFreeBands);
  ini->WriteInteger(s, QStringLiteral("BandsGap"), FBandsGap);
  ini->WriteBool(s, QStringLiteral("ShowBandCaptions"), FShowBandCaptions);
  ini->WriteBool(s, QStringLiteral("DropFields"), FDropFields);
  ini->WriteBool(s, QStringLiteral("ShowStartup"), ShowStartup);
  vlxSaveFormLayout(ini.get(), this);
  if (FInspector) FInspector->SaveLayout(ini.get());
  FToolWindows->SaveLayout(ini.get());
  FCodePage->SaveWatchList(ini.get(), s);
  for (TToolBar* tb : {FStandardTB, FTextTB, FFrameTB, FAlignTB, FExtraToolsTB})
    vlxSaveToolbarLayout(ini.get(), tb);
  if (FToolWindows->KeepTheirNames())
    for (TvlxDockSite* site : {FLeftDockSite1, FLeftDockSite2, FRightDockSite, FCodeDockSite})
      vlxSaveDockSiteLayout(ini.get(), site);
  // A store that collects its values in memory writes them out only with this call.
  ini->UpdateFile();
}

// ---- start-up ------------------------------------------------------------------------------

void vlxDesignerStartup()
{
  // The report code opens its designer through this factory and needs no knowledge of the window's
  // class. Until it is set, there is no designer to open.
  vlxSetDesignerFactory(
      [](TComponent* AOwner, TvlxReport* Report, bool PreviewDesigner) -> TvlxCustomDesigner* {
        return new TvlxDesignerForm(AOwner, Report, PreviewDesigner);
      });
  // The designer window owns its inspector.
  vlxSetInspectorFactory(
      [](TvlxDesignerForm* Designer) -> TvlxDesignerInspector* { return new TvlxObjectInspector(Designer); });
}

void vlxDesignerShutdown()
{
  // Empty factories take the place of the two set at start-up. A window created after this would
  // have no inspector.
  vlxSetDesignerFactory({});
  vlxSetInspectorFactory({});
}

}  // namespace velmora
