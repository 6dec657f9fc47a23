/*
 * Docks controls into panels that a splitter can resize or collapse, and keeps the layout of tool
 * bars, dock sites and forms in an ini file. A site creates its splitter and gives it the same
 * parent as itself; the splitter in turn changes the site's width or height. A site describes its
 * controls as text lines of name and size, and loading finds them again by name and docks them
 * through DockDrop. Saving and restoring have to agree on section and key names.
 */
#include "preview/vlxDock.h"

#include <QStringList>
#include <algorithm>

#include "core/vlxUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/TextCase.h"

namespace velmora {

// ---- dock splitter ------------------------------------------------------------------

TDockSplitter::TDockSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetBounds(0, 0, 6, 6);
}

bool TDockSplitter::OnGrip(int X, int Y) const
{
  if (!FDockSite) return false;
  const TAlign align = FDockSite->Align();
  // The grip reaches 19 pixels to either side of the middle: at height 200 it covers Y from 81 to
  // 119, more than the bar that Paint draws.
  if (align == alLeft || align == alRight) return std::abs(Y - Height() / 2) < 20;
  return std::abs(X - Width() / 2) < 20;
}

void TDockSplitter::Paint()
{
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  const bool vertical = FDockSite && (FDockSite->Align() == alLeft || FDockSite->Align() == alRight);
  const int centre = vertical ? Height() / 2 : Width() / 2;
  canvas->Brush()->SetColor(TColor(0xC0D0D0));
  if (vertical)
    canvas->FillRect(TRect{0, centre - 14, 6, centre + 15});
  else
    canvas->FillRect(TRect{centre - 14, 0, centre + 15, 6});
  // Seven dots of 2 by 2 pixels, one every 3 pixels: with the centre at 100 they start at 91, 94
  // and so on up to 109.
  for (int i = 0; i < 7; ++i) {
    const int along = centre - 9 + i * 3;
    const int x = vertical ? 2 : along, y = vertical ? along : 2;
    canvas->SetPixels(x, y, clWhite);
    canvas->SetPixels(x + 1, y, TColor(0x808080));
    canvas->SetPixels(x, y + 1, TColor(0x808080));
    canvas->SetPixels(x + 1, y + 1, TColor(0x808080));
  }
}

void TDockSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  FDown = true;
  // A press on the grip collapses or expands the site when it is released
  // where it was made (a click); moved away, it drags like any other press.
  FGripPress = FDockSite && OnGrip(X, Y);
  FPressAt = TPoint{X, Y};
}

// Needs a site; MouseUp checks for one. A size of 0 is the only mark of the collapsed state, so a
// site dragged down to 0 also reopens with a click, at the size saved last. Collapsing leaves
// AutoSize off, and expanding turns it on again.
void TDockSplitter::ToggleSite()
{
  const TAlign align = FDockSite->Align();
  const bool vertical = align == alLeft || align == alRight;
  const int size = vertical ? FDockSite->Width() : FDockSite->Height();
  if (size != 0) {
    FDockSite->SetSavedSize(size);
    FDockSite->SetAutoSize(false);
    if (vertical)
      FDockSite->SetWidth(0);
    else
      FDockSite->SetHeight(0);
    return;
  }
  if (vertical)
    FDockSite->SetWidth(FDockSite->SavedSize());
  else
    FDockSite->SetHeight(FDockSite->SavedSize());
  // The splitter is moved to the site's inner edge: a left site at 0 with width 150 puts it at
  // 150. A right site is handled by the default branch.
  switch (align) {
    case alTop:
      SetTop(FDockSite->Top() + FDockSite->Height());
      break;
    case alBottom:
      SetTop(FDockSite->Top() - Height());
      break;
    case alLeft:
      SetLeft(FDockSite->Left() + FDockSite->Width());
      break;
    default:
      SetLeft(FDockSite->Left() - Width());
      break;
  }
  FDockSite->SetAutoSize(true);
}

void TDockSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDockSite) return;
  const TAlign align = FDockSite->Align();
  const bool vertical = align == alLeft || align == alRight;
  SetCursor(OnGrip(X, Y) ? crHandPoint : vertical ? crHSplit : crVSplit);
  if (!FDown) return;
  // A press on the grip becomes a drag once the pointer has left the spot.
  if (FGripPress) {
    // The distances in X and Y are added: a shift of 2 and 1 is still a click, 3 and 1 starts a
    // drag. FGripPress then stays cleared until the next press, so returning to the spot does not
    // collapse the site.
    if (std::abs(X - FPressAt.X) + std::abs(Y - FPressAt.Y) < 4) return;
    FGripPress = false;
  }
  FDockSite->SetAutoSize(false);
  // X and Y are relative to the splitter at the site's edge, so they tell how far that edge has to
  // move: X = 12 turns a left site of 150 into 162, and X = -12 does the same for a right site.
  // Dragging past the far edge stops at 0.
  switch (align) {
    case alTop:
      FDockSite->SetHeight(std::max(0, Y + FDockSite->Height()));
      break;
    case alBottom:
      FDockSite->SetHeight(std::max(0, FDockSite->Height() - Y));
      break;
    case alLeft:
      FDockSite->SetWidth(std::max(0, X + FDockSite->Width()));
      break;
    case alRight:
      FDockSite->SetWidth(std::max(0, FDockSite->Width() - X));
      break;
    default:
      break;
  }
  FDockSite->SetAutoSize(true);
}

void TDockSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (FDown && FGripPress && FDockSite) ToggleSite();
  FDown = false;
  FGripPress = false;
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// ---- dock site -------------------------------------------------------------------------

TvlxDockSite::TvlxDockSite(TComponent* AOwner) : TPanel(AOwner)
{
  SetAlign(alLeft);
  SetCaption(QStringLiteral(" "));
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  // The base method is called directly because the override places the splitter, which is created
  // only on the next line.
  TPanel::SetBounds(Left(), Top(), 10, 10);
  FSplitter = new TDockSplitter(this);
  FSplitter->SetDockSite(this);
  FSplitter->SetVisible(false);
}

TvlxDockSite::~TvlxDockSite() = default;

void TvlxDockSite::SetParent(TWinControl* AParent)
{
  TPanel::SetParent(AParent);
  // The splitter is the site's sibling, not its child, so DockClientCount and SaveDockLayout can
  // take the site's child controls as the docked ones.
  if (FSplitter) FSplitter->SetParent(AParent);
}

void TvlxDockSite::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  TPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Equal alignments mean the splitter already follows the site, so the rest runs only when they
  // differ. The splitter is first put on the inner side, at 156 for a left site at 0 with width
  // 150, and aligned last.
  if (!FSplitter || FSplitter->Align() == Align()) return;
  switch (Align()) {
    case alTop:
      FSplitter->SetBounds(FSplitter->Left(), Top() + Height() + 6, FSplitter->Width(), 6);
      break;
    case alBottom:
      FSplitter->SetBounds(FSplitter->Left(), Top() - 6, FSplitter->Width(), 6);
      break;
    case alLeft:
      FSplitter->SetBounds(Left() + Width() + 6, FSplitter->Top(), 6, FSplitter->Height());
      break;
    case alRight:
      FSplitter->SetBounds(Left() - 6, FSplitter->Top(), 6, FSplitter->Height());
      break;
    default:
      return;
  }
  FSplitter->SetAlign(Align());
}

// With no owner or no top window to compare, the control is accepted. Otherwise the owner's name
// has to match the window's, ignoring case; names are compared, not objects.
bool TvlxDockSite::AcceptsFrom(TControl* Control) const
{
  if (!Control || !Control->Owner() || !FTopParentWin) return true;
  return AnsiSameText(Control->Owner()->Name(), FTopParentWin->Name());
}

bool TvlxDockSite::DockDrop(TControl* Control)
{
  if (!Control || !AcceptsFrom(Control)) return false;
  const bool vertical = Align() == alLeft || Align() == alRight;
  // The size across the site is taken before the new parent and alignment can change it. Controls
  // stack from the top in a left or right site and line up from the left in others.
  FPanelSize = vertical ? Control->Width() : Control->Height();
  Control->SetParent(this);
  Control->SetAlign(vertical ? alTop : alLeft);
  if (vertical && Width() < FPanelSize) Control->SetWidth(FPanelSize);
  if (!vertical && Height() < FPanelSize) Control->SetHeight(FPanelSize);
  FSplitter->SetVisible(true);
  return true;
}

bool TvlxDockSite::DoUnDock(TWinControl* NewTarget, TControl* Client)
{
  // A target with a different owner is refused; with no target the control ends up without a
  // parent.
  if (NewTarget && NewTarget->Owner() != Owner()) return false;
  if (Client) Client->SetParent(NewTarget);
  if (DockClientCount() <= 1) FSplitter->SetVisible(false);
  return true;
}

int TvlxDockSite::DockClientCount() const
{
  return ControlCount();
}

QByteArray TvlxDockSite::SaveDockLayout() const
{
  QStringList lines;
  // Writes one line per control, such as Outline=180,240, in child order; loading docks them in
  // the order of the lines.
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    lines << QStringLiteral("%1=%2,%3").arg(c->Name()).arg(c->Width()).arg(c->Height());
  }
  return lines.join(QLatin1Char('\n')).toUtf8();
}

void TvlxDockSite::LoadDockLayout(const QByteArray& Data)
{
  for (const QString& line : QString::fromUtf8(Data).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    auto* control = dynamic_cast<TControl*>(ReloadDockedControl(line.left(eq)));
    if (!control) continue;
    const QStringList size = line.mid(eq + 1).split(QLatin1Char(','));
    // Docking changes parent and alignment and may resize the control, so the stored size is
    // applied after it.
    DockDrop(control);
    if (size.size() == 2)
      control->SetBounds(control->Left(), control->Top(), size[0].toInt(), size[1].toInt());
  }
}

TComponent* TvlxDockSite::ReloadDockedControl(const QString& Name) const
{
  if (Name.isEmpty()) return nullptr;
  if (FTopParentWin) {
    for (int i = 0; i < FTopParentWin->ComponentCount(); ++i) {
      TComponent* c = FTopParentWin->Components(i);
      // A partial match is enough: Tree also finds ProjectTree, and the first hit in component
      // order wins. The search below runs only without a match here, and an Exception there counts
      // as not found.
      if (c->Name().contains(Name, Qt::CaseInsensitive)) return c;
    }
  }
  try {
    return vlxLocateComponent(nullptr, Name);
  } catch (const Exception&) {
    return nullptr;
  }
}

// ---- tool-bar panel -------------------------------------------------------------------------

TvlxTBPanel::TvlxTBPanel(TComponent* AOwner) : TPanel(AOwner)
{
  SetAlign(alLeft);
  SetBounds(0, 0, 8, 8);
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetParentBackground(false);
}

void TvlxTBPanel::SetParent(TWinControl* AParent)
{
  TPanel::SetParent(AParent);
  if (ComponentState().Contains(csDestroying) || !AParent) return;
  if (dynamic_cast<TCustomPanel*>(AParent)) {
    const TWinControl* grand = AParent->Parent();
    // Inside a panel aligned left or right the tool-bar panels stack from the top; in other panels
    // they line up from the left.
    const bool side = grand && (AParent->Align() == alLeft || AParent->Align() == alRight);
    SetAlign(side ? alTop : alLeft);
  }
}

void TvlxTBPanel::Paint()
{
  TPanel::Paint();
}

// ---- layouts ------------------------------------------------------------------------------------

void vlxSaveToolbarLayout(TCustomIniFile* Ini, TToolBar* ToolBar)
{
  const QString section = QStringLiteral("ToolBar4.") + ToolBar->Name();
  Ini->WriteBool(section, QStringLiteral("Float"), ToolBar->Floating());
  Ini->WriteBool(section, QStringLiteral("Visible"), ToolBar->Visible());
  // Both cases share the keys Left and Top, so on restoring, Float decides whether they describe
  // the floating rectangle or the place in the parent.
  if (ToolBar->Floating()) {
    Ini->WriteInteger(section, QStringLiteral("Left"), ToolBar->FloatingRect().Left);
    Ini->WriteInteger(section, QStringLiteral("Top"), ToolBar->FloatingRect().Top);
  } else {
    Ini->WriteInteger(section, QStringLiteral("Left"), ToolBar->Left());
    Ini->WriteInteger(section, QStringLiteral("Top"), ToolBar->Top());
  }
  Ini->WriteInteger(section, QStringLiteral("Width"), ToolBar->Width());
  Ini->WriteInteger(section, QStringLiteral("Height"), ToolBar->Height());
  if (dynamic_cast<TControlBar*>(ToolBar->Parent()))
    Ini->WriteString(section, QStringLiteral("Dock4"), ToolBar->Parent()->Name());
}

namespace {

// The width a tool bar's visible buttons and controls take side by side.
int ToolbarContentWidth(TToolBar* ToolBar)
{
  // A border of 2 and three visible buttons of 23 give 4 + 69 = 73; hidden controls take no room.
  int width = 2 * ToolBar->BorderWidth();
  for (int i = 0; i < ToolBar->ControlCount(); ++i)
    if (ToolBar->Controls(i)->Visible()) width += ToolBar->Controls(i)->Width();
  return width;
}

}  // namespace

void vlxRestoreToolbarLayout(TCustomIniFile* Ini, TToolBar* ToolBar)
{
  const QString section = QStringLiteral("ToolBar4.") + ToolBar->Name();
  // The bar's current bounds are the defaults, so all four values are read before anything is
  // moved.
  const int left = Ini->ReadInteger(section, QStringLiteral("Left"), ToolBar->Left());
  const int top = Ini->ReadInteger(section, QStringLiteral("Top"), ToolBar->Top());
  const int width = Ini->ReadInteger(section, QStringLiteral("Width"), ToolBar->Width());
  const int height = Ini->ReadInteger(section, QStringLiteral("Height"), ToolBar->Height());
  ToolBar->SetVisible(false);
  if (Ini->ReadBool(section, QStringLiteral("Float"), false)) {
    ToolBar->ManualFloat(TRect{left, top, left + width, top + height});
  } else {
    const QString parentName = ToolBar->Parent() ? ToolBar->Parent()->Name() : QString();
    const QString dock = Ini->ReadString(section, QStringLiteral("Dock4"), parentName);
    // An unknown name leaves the tool bar with its present parent, and the stored bounds still
    // apply. A component that is not a control bar raises EInvalidCast.
    TComponent* found = ToolBar->Owner() ? ToolBar->Owner()->FindComponent(dock) : nullptr;
    if (found) {
      auto* bar = dynamic_cast<TControlBar*>(found);
      if (!bar) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
      if (bar != ToolBar->Parent()) ToolBar->ManualDock(bar);
    }
    // A stored width narrower than the buttons (their texts are longer in
    // another language, say) would cut the last ones off.
    ToolBar->SetBounds(left, top, std::max(width, ToolbarContentWidth(ToolBar)), height);
  }
  ToolBar->SetVisible(Ini->ReadBool(section, QStringLiteral("Visible"), true));
}

void vlxSaveDockSiteLayout(TCustomIniFile* Ini, TvlxDockSite* DockSite)
{
  const QString section = QStringLiteral("Dock4.") + DockSite->Name();
  TMemoryStream stream;
  stream.WriteBytes(DockSite->SaveDockLayout());
  // The layout text can hold line breaks, so it is stored in hex form as one ini value.
  Ini->WriteString(section, QStringLiteral("Data2005"), vlxStreamToHex(stream));
  Ini->WriteInteger(section, QStringLiteral("Width"), DockSite->Width());
  Ini->WriteInteger(section, QStringLiteral("Height"), DockSite->Height());
  // Kept apart from Width and Height because a collapsed site has a size of 0 and needs this one
  // to open again.
  Ini->WriteInteger(section, QStringLiteral("Size"), DockSite->SavedSize());
}

void vlxRestoreDockSiteLayout(TCustomIniFile* Ini, TvlxDockSite* DockSite)
{
  const QString section = QStringLiteral("Dock4.") + DockSite->Name();
  TMemoryStream stream;
  vlxHexToStream(Ini->ReadString(section, QStringLiteral("Data2005"), QString()), stream);
  // Docking comes first, as it can change sizes; the stored bounds are set after it with AutoSize
  // off. Without stored data no control is docked, but the size is still restored.
  if (stream.Size() > 0) DockSite->LoadDockLayout(stream.Bytes());
  DockSite->SetAutoSize(false);
  DockSite->SetBounds(DockSite->Left(), DockSite->Top(),
                      Ini->ReadInteger(section, QStringLiteral("Width"), DockSite->Width()),
                      Ini->ReadInteger(section, QStringLiteral("Height"), DockSite->Height()));
  DockSite->SetSavedSize(Ini->ReadInteger(section, QStringLiteral("Size"), 100));
  DockSite->SetAutoSize(true);
}

void vlxSaveFormLayout(TCustomIniFile* Ini, TCustomForm* Form)
{
  // The section is named after the class, so forms of one class share a single stored layout.
  const QString section = QStringLiteral("Form4.") + Form->ClassName();
  Ini->WriteInteger(section, QStringLiteral("Left"), Form->Left());
  Ini->WriteInteger(section, QStringLiteral("Top"), Form->Top());
  Ini->WriteInteger(section, QStringLiteral("Width"), Form->Width());
  Ini->WriteInteger(section, QStringLiteral("Height"), Form->Height());
  Ini->WriteBool(section, QStringLiteral("Maximized"), Form->WindowState() == wsMaximized);
  Ini->WriteBool(section, QStringLiteral("Visible"), Form->Visible());
  Ini->WriteString(section, QStringLiteral("Dock4"), Form->Parent() ? Form->Parent()->Name() : QString());
}

void vlxRestoreFormBounds(TCustomIniFile* Ini, TCustomForm* Form)
{
  const QString section = QStringLiteral("Form4.") + Form->ClassName();
  // MDI children keep their present bounds, and a maximized form gets only its state, without the
  // stored bounds.
  if (Form->FormStyle() == fsMDIChild) return;
  if (Ini->ReadBool(section, QStringLiteral("Maximized"), false)) {
    Form->SetWindowState(wsMaximized);
  } else {
    Form->SetBounds(Ini->ReadInteger(section, QStringLiteral("Left"), Form->Left()),
                    Ini->ReadInteger(section, QStringLiteral("Top"), Form->Top()),
                    Ini->ReadInteger(section, QStringLiteral("Width"), Form->Width()),
                    Ini->ReadInteger(section, QStringLiteral("Height"), Form->Height()));
  }
}

void vlxRestoreFormLayout(TCustomIniFile* Ini, TCustomForm* Form)
{
  const QString section = QStringLiteral("Form4.") + Form->ClassName();
  vlxRestoreFormBounds(Ini, Form);
  const QString dock = Ini->ReadString(section, QStringLiteral("Dock4"), QString());
  if (!dock.isEmpty()) {
    if (TComponent* found = vlxLocateComponent(Form->Owner(), dock)) {
      auto* host = dynamic_cast<TWinControl*>(found);
      if (!host) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
      static_cast<TControl*>(Form)->SetParent(host);
    }
  }
  // The class is tested by name, so this unit needs no include of the designer. For a designer or
  // its descendants the visible state is left as it is.
  if (!Form->ClassType()->InheritsFrom(QStringLiteral("TvlxCustomDesigner")))
    Form->SetVisible(Ini->ReadBool(section, QStringLiteral("Visible"), true));
}

}  // namespace velmora
