// A report page with objects in a page workspace controller, without a
// control: objects are placed in report pixels, the scale is 1 unless a test
// changes it, so screen and report pixels are the same; events are counted.
#pragma once

#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxWorkspaceController.h"

namespace velmora::test {

class WorkspaceFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxObjectModelStartup(); }

  void SetUp() override { Page = new TvlxReportPage(&Report); }

  // Hands the page to a controller with the events counted; grid steps of
  // GridStep report pixels, grid alignment on.
  void Attach(TvlxWorkspaceController& W, Extended GridStep = vl1cm)
  {
    Controller = &W;
    W.SetPage(Page);
    W.SetGridX(GridStep);
    W.SetGridY(GridStep);
    W.SetFreeBandsPlacement(true);
    // A4 with 1 cm margins.
    W.SetPageDimensions(794, 1123, TRect{38, 38, 38, 38});
    W.OnModify = TNotifyEvent(this, &WorkspaceFixture::Modify);
    W.OnSelectionChanged = TNotifyEvent(this, &WorkspaceFixture::SelectionChange);
    W.OnInsert = TNotifyEvent(this, &WorkspaceFixture::Insert);
    W.OnEdit = TNotifyEvent(this, &WorkspaceFixture::Edit);
    W.OnNotifyPosition = TvlxWorkspaceController::TvlxNotifyPositionEvent(this, &WorkspaceFixture::Position);
    Reload();
  }

  // The controller's object list becomes every object of the page (as the
  // designer window gives it); an empty selection holds the page.
  void Reload()
  {
    Controller->Objects()->Clear();
    for (TvlxComponent* c : Page->AllObjects())
      Controller->Objects()->Add(c);
    if (Controller->SelectedObjects()->Count() == 0) Controller->SelectOnly(nullptr);
  }

  template <class T>
  T* Add(TvlxComponent* Parent, Extended Left, Extended Top, Extended Width, Extended Height)
  {
    auto* c = new T(Parent);
    c->CreateUniqueName();
    c->SetBounds(Left, Top, Width, Height);
    if (Controller) Reload();
    return c;
  }

  void Select(std::initializer_list<TvlxComponent*> Objects)
  {
    Controller->SelectedObjects()->Clear();
    for (TvlxComponent* c : Objects)
      Controller->SelectedObjects()->Add(c);
  }

  std::vector<TvlxComponent*> Selection() const
  {
    std::vector<TvlxComponent*> result;
    for (int i = 0; i < Controller->SelectedObjects()->Count(); ++i)
      result.push_back(Controller->SelectedAt(i));
    return result;
  }

  // A gesture of the left button: hover at From, press, move in Steps
  // equal steps to To, release.
  void Drag(TPoint From, TPoint To, TShiftState Shift = {}, int Steps = 1)
  {
    Controller->MouseMove(Shift, From.X, From.Y);
    Controller->MouseDown(mbLeft, Shift, From.X, From.Y);
    for (int i = 1; i <= Steps; ++i)
      Controller->MouseMove(Shift, From.X + (To.X - From.X) * i / Steps,
                            From.Y + (To.Y - From.Y) * i / Steps);
    Controller->MouseUp(mbLeft, Shift, To.X, To.Y);
  }

  void Click(TPoint At, TShiftState Shift = {}) { Drag(At, At, Shift, 0); }

  void Key(quint16 Key, TShiftState Shift = {})
  {
    Controller->KeyDown(Key, Shift);
    Controller->KeyUp(Key, Shift);
  }

  void Modify(TObject*) { ++Modified; }
  void SelectionChange(TObject*) { ++SelectionChanges; }
  void Insert(TObject*) { ++Inserts; }
  void Edit(TObject*) { ++Edits; }
  void Position(const TvlxRect& R) { LastPosition = R; }

  TvlxReport Report;
  TvlxReportPage* Page = nullptr;
  TvlxWorkspaceController* Controller = nullptr;
  int Modified = 0;
  int SelectionChanges = 0;
  int Inserts = 0;
  int Edits = 0;
  TvlxRect LastPosition;
};

}  // namespace velmora::test
