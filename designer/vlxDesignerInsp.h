// Where the object inspector joins the designer window: the window asks the
// registered factory for an inspector when it opens, docks the inspector's
// window into its dock site LeftDockSite2, hands it its object lists and
// events, and tells it when to refresh. Without a registered factory the
// window has no inspector.
#pragma once

#include <functional>

#include "platform/base/Method.h"

namespace velmora {

class TControl;
class TCustomIniFile;
class TList;
class TvlxDesignerForm;

// The inspector's default name column and window width.
struct TvlxInspectorFit {
  int SplitPos = 75;
  int Width = 159;
};

class TvlxDesignerInspector {
 public:
  virtual ~TvlxDesignerInspector() = default;
  // The window that docks into the designer (it belongs to the designer
  // window, which the factory was given as owner).
  virtual TControl* InspectorWindow() = 0;
  // The designer's lists: every object of the shown page (then the report
  // and the page), and the selection the inspector edits.
  virtual void SetObjects(TList* Objects, TList* SelectedObjects) = 0;
  // The inspector reports a change of the template (OnModify) or of the
  // selection (OnSelectionChanged), passing its InspectorWindow as sender.
  virtual void SetEvents(const TNotifyEvent& OnModify, const TNotifyEvent& OnSelectionChanged) = 0;
  // The property values changed elsewhere (the inspector re-reads them).
  virtual void UpdateProperties() = 0;
  // Pages are replaced: no updates until EnableUpdate.
  virtual void DisableUpdate() = 0;
  virtual void EnableUpdate() = 0;
  // A pending edit is committed (before the window closes or saves).
  virtual void CommitEdit() = 0;
  // The inspector's own layout in the settings store, written when the
  // window writes its settings and read when it reads them.
  virtual void SaveLayout(TCustomIniFile* Ini) { (void)Ini; }
  virtual void RestoreLayout(TCustomIniFile* Ini) { (void)Ini; }
  // The name column and width of the default layout: wide enough for the
  // names the inspector shows first.
  virtual TvlxInspectorFit DefaultFit() const { return {}; }
};

using TvlxInspectorFactory = std::function<TvlxDesignerInspector*(TvlxDesignerForm* Designer)>;
// Returns the factory it replaces; an empty one unregisters.
TvlxInspectorFactory vlxSetInspectorFactory(TvlxInspectorFactory Factory);
const TvlxInspectorFactory& vlxInspectorFactory();

}  // namespace velmora
