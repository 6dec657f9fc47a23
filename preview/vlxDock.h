// Tool-bar docking and window settings: the dock site panel with its
// splitter, the tool-bar panel, and the functions that save and restore
// tool bars, dock sites and windows in the report's settings store.
#pragma once

#include <QString>

#include "platform/base/IniFiles.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TvlxDockSite;

// The grip between a dock site and the rest of its parent: dragging it
// (also from its middle) resizes the site, a click on its middle collapses
// or expands the site.
class TDockSplitter : public TGraphicControl {
  VELMORA_CLASS(TDockSplitter, TGraphicControl)

 public:
  explicit TDockSplitter(TComponent* AOwner);
  TvlxDockSite* DockSite() const { return FDockSite; }
  void SetDockSite(TvlxDockSite* Value) { FDockSite = Value; }
  // Whether (X, Y) is on the grip in the middle.
  bool OnGrip(int X, int Y) const;

  // The mouse as the user moves it.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint() override;

 private:
  // Collapses the site, or gives a collapsed one its size back.
  void ToggleSite();

  TvlxDockSite* FDockSite = nullptr;
  bool FDown = false;
  // The press was on the grip and the pointer has not left the spot.
  bool FGripPress = false;
  TPoint FPressAt;
};

// A panel tool windows dock into.
class TvlxDockSite : public TPanel {
  VELMORA_CLASS(TvlxDockSite, TPanel)

 public:
  explicit TvlxDockSite(TComponent* AOwner);
  ~TvlxDockSite() override;

  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  int SavedSize() const { return FSavedSize; }
  void SetSavedSize(int Value) { FSavedSize = Value; }
  TWinControl* TopParentWin() const { return FTopParentWin; }
  void SetTopParentWin(TWinControl* Value) { FTopParentWin = Value; }
  TDockSplitter* Splitter() const { return FSplitter; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  // Whether a control may dock here: only controls of this site's window.
  bool AcceptsFrom(TControl* Control) const;
  // Docks a control (refused for controls of other windows).
  bool DockDrop(TControl* Control);
  // Takes a docked control out again; refused when the target belongs to
  // another owner than the site.
  bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  int DockClientCount() const;
  // The docking layout as bytes (the names and sizes of the docked controls).
  QByteArray SaveDockLayout() const;
  void LoadDockLayout(const QByteArray& Data);
  // The first component of TopParentWin whose name contains Name; else the
  // global component of that name (nullptr when none).
  TComponent* ReloadDockedControl(const QString& Name) const;

 private:
  int FPanelSize = 0;
  int FSavedSize = 100;
  TDockSplitter* FSplitter;
  TWinControl* FTopParentWin = nullptr;
  bool FAutoSize = true;
};

// A panel placed on a tool bar (the zoom box and the page number sit in one).
class TvlxTBPanel : public TPanel {
  VELMORA_CLASS(TvlxTBPanel, TPanel)

 public:
  explicit TvlxTBPanel(TComponent* AOwner);
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
};

void vlxSaveToolbarLayout(TCustomIniFile* Ini, TToolBar* ToolBar);
void vlxRestoreToolbarLayout(TCustomIniFile* Ini, TToolBar* ToolBar);
void vlxSaveDockSiteLayout(TCustomIniFile* Ini, TvlxDockSite* DockSite);
void vlxRestoreDockSiteLayout(TCustomIniFile* Ini, TvlxDockSite* DockSite);
void vlxSaveFormLayout(TCustomIniFile* Ini, TCustomForm* Form);
void vlxRestoreFormLayout(TCustomIniFile* Ini, TCustomForm* Form);
// The part of vlxRestoreFormLayout a dialog takes back while it shows: the
// maximized state or the bounds (not the docking host, not the visibility).
void vlxRestoreFormBounds(TCustomIniFile* Ini, TCustomForm* Form);

}  // namespace velmora
