// What a stand-in for the designer window answers the report-page
// workspace, where a person finds the workspace's page points and the
// inspector's rows on the screen, and what the inspector's tests start
// (the designer window's own start-up is in DesignerWindowFixture.h).
#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "core/vlxPropertyEditor.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxScriptSyntax.h"
#include "platform/widgets/ExtCtrls.h"
#include "support/RealWindow.h"

namespace velmora::test {

// Once per suite: the object model, the report objects, the script syntax
// and the string tables the inspector shows.
inline void StartInspectorSuite()
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxRegisterScriptSyntax();
  vlxPropertyStringsStartup();
  vlxDesignerStringsStartup();
}

// Before each test: the property and component editors the inspector and
// the workspace offer.
inline void RegisterInspectorEditors()
{
  vlxRegisterBasePropertyEditors();
  vlxRegisterDesignerPropertyEditors();
  vlxRegisterDesignerComponentEditors();
}

class StandInWorkspaceDesigner : public TvlxWorkspaceDesigner {
 public:
  bool DropFields() const override { return false; }
  void SetScale(Extended Value) override { Workspace->SetScale(Value); }
  bool CanInsertObjects() const override { return true; }
  Extended DefaultObjectHeight() const override { return 18.9; }
  void ApplySample(TvlxCustomMemoView*) override {}
  void ReloadPages(int) override {}
  void ObjectInserted(TvlxComponent*) override {}

  // The stand-in window's layout: the inspector docked in a panel at the
  // right and the page workspace in a scroll box over the rest, working on
  // the window's object lists, neither snapping to the grid nor stacking
  // bands. Returns the inspector.
  TvlxObjectInspector* DockInspectorAndWorkspace(TvlxCustomDesigner* Window)
  {
    auto* right = new TPanel(Window);
    right->SetParent(Window);
    right->SetAlign(alRight);
    right->SetWidth(280);
    auto* inspector = new TvlxObjectInspector(Window);
    inspector->DockTo(right);
    auto* box = new TvlxScrollBox(Window);
    box->SetParent(Window);
    box->SetAlign(alClient);
    Workspace = new TDesignerWorkspace(Window, this);
    Workspace->SetParent(box);
    Workspace->SetOrigin({10, 10});
    TvlxWorkspaceController* w = Workspace->Controller();
    w->SetObjects(Window->Objects());
    w->SetSelectedObjects(Window->SelectedObjects());
    w->SetGridAlign(false);
    w->SetFreeBandsPlacement(true);
    return inspector;
  }

  // A point of the page (report pixels, scale 1) on the screen.
  QPoint OnScreen(Extended X, Extended Y) const
  {
    return ScreenPoint(Workspace->Widget(), QPoint(int(X), int(Y)));
  }

  TDesignerWorkspace* Workspace = nullptr;
};

// Opens the report's designer window modally, runs Steps in it once the
// window shows on the screen, then closes it.
inline void DesignInRealWindow(TvlxReport& Report, const std::function<void(TvlxDesignerForm*)>& Steps)
{
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report.Designer());
    if (!form) return;
    if (WaitExposed(form->Widget())) Steps(form);
    form->Close();
  });
  Report.DesignReport(true, false);
}

// The middle of an inspector row's name cell, scrolled into view.
inline QPoint InspectorRowOnScreen(TvlxObjectInspector* Inspector, const QString& Name)
{
  TvlxInspectorModel* model = Inspector->Model();
  const int row = model->FindRow(Name);
  const int h = model->RowHeight();
  Inspector->Box->VertScrollBar()->SetPosition(std::max(row * h - 2 * h, 0));
  Pump(100);
  return ScreenPoint(Inspector->PB->Widget(), QPoint(30, row * h + h / 2));
}

}  // namespace velmora::test
