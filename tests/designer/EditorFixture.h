// A designer for the inspector and the editors without a designer window:
// the report's own script as its code, units and dialog answers set by the
// test, the selection the test gives.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPropertyEditor.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxScriptSyntax.h"
#include "platform/base/Lists.h"

namespace velmora::test {

// Stands in for the designer window: the constructor binds OnEditorDialog to Dialog, so an editor
// that raises that event gets the test's scripted result and no real dialog opens.
class TestDesigner : public TvlxCustomDesigner, public TvlxReportEditorHost {
  VELMORA_CLASS(TestDesigner, TvlxCustomDesigner)

 public:
  explicit TestDesigner(TvlxReport* Report, bool Preview = false)
      : TvlxCustomDesigner(nullptr, Report, Preview), TvlxReportEditorHost(Report)
  {
    OnEditorDialog = TvlxEditorDialogEvent(this, &TestDesigner::Dialog);
  }

  // The kind is recorded and Answer runs even when Confirm is false, so a test can change the
  // subject and still report a cancel. Confirm starts false, so an unscripted dialog counts as
  // cancelled.
  bool Dialog(TvlxEditorDialog Kind, TPersistent* Subject)
  {
    Dialogs.push_back(Kind);
    if (Answer) Answer(Subject);
    return Confirm;
  }

  // Replaces the selection instead of adding to it; without the clear, objects from an earlier
  // call would stay selected.
  void Select(std::initializer_list<TObject*> Objects)
  {
    SelectedObjects()->Clear();
    for (TObject* o : Objects)
      SelectedObjects()->Add(o);
  }

  std::vector<TvlxEditorDialog> Dialogs;
  bool Confirm = false;
  std::function<void(TPersistent*)> Answer;
};

// A report with one page, the editors registered and a designer on it.
class EditorFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxRegisterScriptSyntax();
    vlxPropertyStringsStartup();
    vlxDesignerStringsStartup();
  }
  // The editors are registered again for each test because TearDown frees the registries; the
  // startup calls above run once per suite.
  void SetUp() override
  {
    vlxRegisterBasePropertyEditors();
    vlxRegisterDesignerPropertyEditors();
    vlxRegisterDesignerComponentEditors();
    Page = new TvlxReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    Designer = new TestDesigner(&Report);
  }
  // The designer is freed while Report still exists: Report is a member and is destroyed only with
  // the fixture, after TearDown.
  void TearDown() override
  {
    Designer->Free();
    vlxFreeRegistries();
  }

  template <class T>
  T* Add(TvlxComponent* Parent, const char* Name, Extended Left = 0, Extended Top = 0, Extended Width = 96,
         Extended Height = 20)
  {
    auto* c = new T(Parent);
    c->SetName(QString::fromLatin1(Name));
    c->SetBounds(Left, Top, Width, Height);
    return c;
  }

  TvlxReport Report;
  TvlxReportPage* Page = nullptr;
  TestDesigner* Designer = nullptr;
};

}  // namespace velmora::test
