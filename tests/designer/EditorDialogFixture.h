// The editor dialogs without a designer window: a report with a page and a
// data band, a user dataset, and a designer whose expression editor answers
// what the test scripted. Dialogs run modally and are driven through their
// controls; message boxes and standard dialogs through scripted UI services.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include "EditorFixture.h"
#include "core/vlxDataSet.h"
#include "core/vlxReportOptions.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

namespace velmora::test {

class ExpressionDesigner : public TestDesigner {
  VELMORA_CLASS(ExpressionDesigner, TestDesigner)

 public:
  using TestDesigner::TestDesigner;
  QString InsertExpression(const QString& Expr) override
  {
    Asked << Expr;
    return Answer;
  }
  QStringList Asked;
  QString Answer;
};

class EditorDialogFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxDesignerStringsStartup();
  }
  void SetUp() override
  {
    Page = new TvlxReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    Band = new TvlxMasterData(Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Customers = new TvlxUserDataSet(&Report);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    for (const char* field : {"Name", "City", "Amount"})
      Customers->Fields()->Add(QString::fromLatin1(field));
    Report.DataSets()->Add(Customers);
    Designer = new ExpressionDesigner(&Report);
    Designer->SetPage(Page);
    Designer->Objects()->Add(Band);
  }
  void TearDown() override { Designer->Free(); }

  TvlxReport Report;
  TvlxReportPage* Page = nullptr;
  TvlxMasterData* Band = nullptr;
  TvlxUserDataSet* Customers = nullptr;
  ExpressionDesigner* Designer = nullptr;
  ScriptedUI UI;
};

// Shows the dialog modally, runs Work once it shows and presses OK or
// Cancel; the dialog's result.
template <class D>
int RunDialog(D& Dialog, const std::function<void(D&)>& Work, int Result = mrOk)
{
  bool shown = false;
  WhenDialogShows<D>(Work, Result, shown);
  const int result = Dialog.ShowModal();
  EXPECT_TRUE(shown);
  return result;
}

// OK pressed on a dialog whose close query checks its values: true when
// the dialog refused to close (it then stays open for the test's next step).
template <class D>
bool OkRefused(D& Dialog)
{
  Dialog.SetModalResult(mrOk);
  bool canClose = true;
  Dialog.FormCloseQuery(&Dialog, canClose);
  Dialog.SetModalResult(mrNone);
  return !canClose;
}

}  // namespace velmora::test
