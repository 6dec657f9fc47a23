// The fixture of the engine tests: a report with one A4 page (10 mm margins),
// the script bindings, in-memory datasets, and a dump of the prepared pages.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxSubreport.h"
#include "engine/vlxEngine.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "platform/data/DBClient.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"
#include "support/TestSupport.h"

namespace velmora::test {

template <class T>
using Owned = std::unique_ptr<T, TObjectFree>;

// One row of the test data: N, NAME, GRP, AMOUNT (empty text: Null).
struct Row {
  int N;
  const char* Name;
  const char* Group;
  const char* Amount;
};

class Engine : public ::testing::Test {
 public:
  static void SetUpTestSuite()
  {
    static const bool once = [] {
      zsRegisterStandardLanguages();
      return true;
    }();
    (void)once;
  }

  void SetUp() override
  {
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    report.reset(new TvlxReport());
    report->EngineOptions()->SetNewSilentMode(simSilent);
    page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
  }

  void TearDown() override
  {
    report.reset();
    data.clear();
    zsUnregisterLibraryBindings();
  }

  // A dataset "Data" of the given rows.
  TvlxDBDataset* AddData(const std::vector<Row>& rows, const QString& name = QStringLiteral("Data"))
  {
    Owned<TClientDataSet> ds(new TClientDataSet());
    ds->FieldDefs().Add(QStringLiteral("N"), ftInteger);
    ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds->FieldDefs().Add(QStringLiteral("GRP"), ftString, 20);
    ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    ds->CreateDataSet();
    for (const Row& r : rows) {
      ds->Append();
      ds->FieldByName(QStringLiteral("N"))->SetAsInteger(r.N);
      ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(r.Name));
      ds->FieldByName(QStringLiteral("GRP"))->SetAsString(QString::fromUtf8(r.Group));
      if (*r.Amount)
        ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(QString::fromUtf8(r.Amount).toDouble());
      ds->Post();
    }
    ds->First();
    auto* rds = new TvlxDBDataset(report.get());
    rds->SetName(name + QStringLiteral("Set"));
    rds->SetUserName(name);
    rds->SetDataSet(ds.get());
    report->DataSets()->Add(rds);
    data.push_back(std::move(ds));
    return rds;
  }

  static std::vector<Row> Numbered(int count)
  {
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i)
      rows.push_back({i, "x", "g", "1"});
    return rows;
  }

  template <class B>
  B* AddBand(const QString& name, Extended top, Extended height, TvlxReportPage* on = nullptr)
  {
    auto* band = new B(on ? on : page);
    band->SetName(name);
    band->SetTop(top);
    band->SetHeight(height);
    return band;
  }

  // A subreport on `band` at `left` showing a new report page of that name.
  TvlxReportPage* AddSubreport(TvlxBand* band, const QString& name, const QString& pageName, Extended left,
                               bool onParent)
  {
    auto* inner = new TvlxReportPage(report.get());
    inner->SetName(pageName);
    auto* sub = new TvlxSubreport(band);
    sub->SetName(name);
    sub->SetBounds(left, 0, 100, 20);
    sub->SetPage(inner);
    sub->SetPrintOnParent(onParent);
    return inner;
  }

  TvlxMemoView* AddMemo(TvlxBand* band, const QString& name, const QString& text, Extended top = 0,
                        Extended height = 18, Extended left = 0, Extended width = 200)
  {
    auto* memo = new TvlxMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    return memo;
  }

  // A group header breaking on Data's `field`, with a memo showing it.
  TvlxGroupHeader* AddFieldGroup(const QString& name, Extended top, const QString& field,
                                 const QString& memoName)
  {
    auto* group = AddBand<TvlxGroupHeader>(name, top, 20);
    group->SetCondition(QStringLiteral("<Data.\"%1\">").arg(field));
    AddMemo(group, memoName, QStringLiteral("[Data.\"%1\"]").arg(field));
    return group;
  }

  // A master data band over Data, with a memo showing its `field`.
  TvlxMasterData* AddFieldMaster(const QString& name, Extended top, const QString& field,
                                 const QString& memoName)
  {
    auto* master = AddBand<TvlxMasterData>(name, top, 20);
    master->SetDataSetName(QStringLiteral("Data"));
    AddMemo(master, memoName, QStringLiteral("[Data.\"%1\"]").arg(field));
    return master;
  }

  TvlxPreviewPages* Pages() const { return static_cast<TvlxPreviewPages*>(report->PreviewPages()); }
  int PageCount() const { return Pages()->Count(); }

  // The bands of a prepared page: "Name@top:text|text".
  QStringList Dump(int index) const
  {
    QStringList result;
    TvlxComponent* p = Pages()->GetPage(index);
    if (!p) return result;
    for (TvlxComponent* band : p->Objects()) {
      QStringList texts;
      for (TvlxComponent* obj : band->Objects())
        if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj)) {
          // The page-total marker is filled when a page is drawn.
          memo->SetTotalPages(Pages()->Count());
          memo->ExtractMacros();
          texts << memo->Text().trimmed();
        }
      result << QStringLiteral("%1@%2:%3").arg(band->Name()).arg(band->Top()).arg(texts.join(u'|'));
    }
    return result;
  }
  // Where the bands of a prepared page stand: "Name@left,top".
  QStringList Places(int index) const
  {
    QStringList cells;
    for (TvlxComponent* band : Pages()->GetPage(index)->Objects())
      cells << QStringLiteral("%1@%2,%3").arg(band->Name()).arg(band->Left()).arg(band->Top());
    return cells;
  }
  // How many bands of a page have a name starting with prefix.
  int CountBands(int index, const QString& prefix) const
  {
    int n = 0;
    for (const QString& s : Dump(index))
      if (s.startsWith(prefix + u'@')) ++n;
    return n;
  }
  // The first band entry of a page with that name; empty when none.
  QString Band(int index, const QString& name) const
  {
    for (const QString& s : Dump(index))
      if (s.startsWith(name + u'@')) return s;
    return QString();
  }

  Owned<TvlxReport> report;
  TvlxReportPage* page = nullptr;
  std::vector<Owned<TClientDataSet>> data;
};

// The printable height of an A4 page with 10 mm margins.
const Extended kA4Printable = 277 * vl01mm;

}  // namespace velmora::test
