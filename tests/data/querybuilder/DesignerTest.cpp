// The builder window run through TtvkDialog as the SQL editor runs it; the
// result tab reads a real SQLite database.
#include <QTimer>

#include "QueryBuilderFixture.h"
#include "data/querybuilder/tvkDesign.h"
#include "data/querybuilder/tvkDialog.h"
#include "data/querybuilder/tvkLinkForm.h"
#include "data/querybuilder/tvkRes.h"

namespace velmora::test {
namespace {

// Runs the query builder window inside its dialog object and checks the model, the generated SQL
// and the rows it shows. The fixture joins a catalogue engine to a SQLite file filled by a script,
// and Run performs a test's actions in the open window before pressing its OK or Cancel button.
// What OK leaves in the dialog, SQL and schema, can be given to a second dialog to rebuild the
// same model. Two smaller tests cover the link form and the text resources without opening the
// builder.
class BuilderDialog : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Engine = std::make_unique<CatalogueEngine>(ShopCatalogue());
    const QString file = Dir.filePath(QStringLiteral("shop.db"));
    const ToolResult r = runTool(QStringLiteral("sqlite3"), {file}, ShopScript());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    Engine->Connection().SetDatabaseName(file);
    Engine->UseConnection();
  }
  void TearDown() override { tvkFreeCore(); }

  // Runs the dialog; While runs inside the shown window, then it is closed
  // with the tool button Ok (or Cancel).
  bool Run(TtvkDialog& Dialog, const std::function<void(TtvkDesigner&)>& While, bool Ok = true)
  {
    // Execute blocks, so the actions are queued beforehand and run once the window's event loop
    // has started. By then the window is the dialog's first component.
    QTimer::singleShot(0, [&] {
      auto* window = dynamic_cast<TtvkDesigner*>(Dialog.Components(0));
      if (!window) {
        ADD_FAILURE() << "no builder window";
        return;
      }
      While(*window);
      // Button 6 accepts and button 5 cancels. The click comes after While even if an ASSERT
      // inside it fails, because that leaves just the inner function.
      window->ToolButtons[Ok ? 6 : 5]->Click();
    });
    return Dialog.Execute();
  }

  QTemporaryDir Dir;
  std::unique_ptr<CatalogueEngine> Engine;
};

TEST_F(BuilderDialog, TheModelComesBackAndTheResultTabShowsTheRows)
{
  TtvkDialog dialog;
  dialog.SetEngine(Engine.get());
  // With the schema kept out of the SQL, the two texts come back separately and the caller has to
  // store both.
  dialog.SetSchemaInsideSQL(false);
  dialog.SetSQL(QString());
  dialog.SetSQLSchema(QString());
  QList<QStringList> shown;
  ASSERT_TRUE(Run(dialog, [&](TtvkDesigner& w) {
    EXPECT_EQ(w.Caption(), QStringLiteral("Talvex  Designer"));
    EXPECT_EQ(w.tvkTableListBox1->Items()->Count(), 5);
    EXPECT_EQ(w.TabSheet2->Caption(), QStringLiteral("SQL"));
    TtvkTable* customers = w.tvkTableArea1->InsertTable(QStringLiteral("Customers"));
    TtvkTable* orders = w.tvkTableArea1->InsertTable(QStringLiteral("Orders"));
    w.tvkTableArea1->AddLink(customers, customers->FieldList()->Items(1), orders,
                             orders->FieldList()->Items(2));
    customers->CheckListBox()->CheckField(2, true);
    orders->CheckListBox()->CheckField(3, true);
    w.tvkGrid1->Column(1)->Sort = 2;
    // Sort is assigned directly as a field, so the grid has to be told to pass the change on.
    w.tvkGrid1->UpdateColumn();
    w.PageControl1->SetActivePageIndex(1);
    EXPECT_EQ(w.tvkSyntaxMemo1->Lines()->Strings(0), QStringLiteral("SELECT C.name, O.amount"));
    w.PageControl1->SetActivePageIndex(2);
    // The rows are copied while the result tab is open; going back to the first tab closes the
    // data set, as the next check shows.
    shown = w.DBGrid1->Rows();
    w.PageControl1->SetActivePageIndex(0);
    EXPECT_FALSE(Engine->ResultDataSet()->Active());
  }));
  // The first entry holds the column titles; the rows follow.
  EXPECT_EQ(shown, (QList<QStringList>{{"name", "amount"}, {"Ann", "7"}, {"Ann", "5.5"}, {"Bob", "3"}}));
  const QString sql = dialog.SQL();
  const QString schema = dialog.SQLSchema();
  EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT C.name, O.amount\r\nFROM\r\n"))) << sql.toStdString();
  EXPECT_FALSE(schema.isEmpty());
  // The schema has to fit on a single line.
  EXPECT_FALSE(schema.contains(u'\n'));

  // Opened again with what the caller kept, the builder shows the model;
  // Cancel leaves the caller's texts.
  TtvkDialog again;
  again.SetEngine(Engine.get());
  again.SetSchemaInsideSQL(false);
  again.SetSQL(sql);
  again.SetSQLSchema(schema);
  EXPECT_FALSE(Run(
      again,
      [&](TtvkDesigner& w) {
        ASSERT_EQ(w.tvkTableArea1->TableCount(), 2);
        EXPECT_EQ(w.tvkGrid1->RowCount(), 2);
        EXPECT_EQ(w.tvkTableArea1->LinkList()->Count(), 1);
      },
      false));
  EXPECT_EQ(again.SQL(), sql);
  EXPECT_EQ(again.SQLSchema(), schema);
}

TEST_F(BuilderDialog, WithoutAnEngineTheBuilderDoesNotOpen)
{
  TtvkDialog dialog;
  try {
    dialog.Execute();
    // Reached only if Execute returns without throwing, which would mean that the missing engine
    // went unnoticed.
    ADD_FAILURE();
  } catch (const EtvkError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("tvkCore.Engine not assigned"));
  }
  // The engine going away is followed.
  auto engine = std::make_unique<CatalogueEngine>(ShopCatalogue());
  dialog.SetEngine(engine.get());
  // The engine is destroyed while the dialog still refers to it; the dialog must drop the pointer
  // instead of keeping a dangling one.
  engine.reset();
  EXPECT_EQ(dialog.Engine(), nullptr);
}

TEST_F(BuilderDialog, TheLinkFormListsTheOperatorsInTheOrderTheSqlUses)
{
  TtvkLinkForm form(nullptr);
  for (int i = 0; i < tvkJoinOperatorCount; ++i)
    EXPECT_EQ(form.Operators[size_t(i)]->Caption(), tvkJoinOperatorText(i));
  EXPECT_EQ(form.Caption(), QStringLiteral("Link Options"));
  form.SetJoinOperatorIndex(4);
  form.SetJoinTypeIndex(2);
  EXPECT_EQ(form.JoinOperatorIndex(), 4);
  EXPECT_EQ(form.JoinTypeIndex(), 2);
}

TEST(BuilderResources, DefaultTextsAndReplacements)
{
  EXPECT_EQ(tvkTextById(1820), QStringLiteral("Collumn"));
  // An unknown number comes back as its own digits.
  EXPECT_EQ(tvkTextById(9999), QStringLiteral("9999"));
  TtvkResources res;
  // A later entry replaces an earlier one, so a ends as 2, and an entry with an empty value makes
  // Get return the name itself, so b gives "b".
  res.AddStrings(QStringLiteral("a=1\r\n=skipped\r\nb=\r\n-------x-------\r\na=2"));
  EXPECT_EQ(res.Get(QStringLiteral("a")), QStringLiteral("2"));
  EXPECT_EQ(res.Get(QStringLiteral("b")), QStringLiteral("b"));
}

}  // namespace
}  // namespace velmora::test
