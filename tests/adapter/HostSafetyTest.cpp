// What a host may get wrong and the library must survive: pointers that are
// no live instance, calls from another thread, calls from inside callbacks
// that would free or restart the running report, names that are no names,
// master-detail cycles, datasets without fields, hosts without a user
// interface, and an error list that tells every failure and forgets none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "adapter/HostErrors.h"
#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "velmora.h"

using namespace velmora;

namespace {

const char* const Template = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="20" DataSetName="ITEMS">
      <TvlxMemoView Name="ItemName" Width="200" Height="18" Text="[ITEMS.&#34;NAME&#34;]"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
)";

int Count(const std::string& Text, const std::string& Part)
{
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++n;
  return n;
}

// An instance with a host dataset ITEMS of three names and the template.
VlInstance* NewInstance(VlCallback Callback, int Handle)
{
  VlInstance* vl = Init(Callback, Handle, 0);
  const int32_t ds = AddVlDataSet(vl, "ITEMS");
  AddVlField(vl, ds, "NAME", 5, 20);
  for (const char* name : {"one", "two", "three"}) {
    AddVlRecord(vl, ds);
    AddDataC(vl, ds, "NAME", name);
  }
  SetDBComplete(vl, ds);
  EXPECT_EQ(LoadFromString(vl, Template), 1);
  return vl;
}

// The call a callback makes, once, on the first event of a kind.
VlInstance* Running = nullptr;
int TriggerEvent = 0;
std::function<int32_t(VlInstance*)> Reentrant;
std::vector<int32_t> Results;

int32_t CallOnce(int32_t, int32_t event, int32_t)
{
  if (event == TriggerEvent && Reentrant) {
    auto call = std::move(Reentrant);
    Reentrant = nullptr;
    Results.push_back(call(Running));
  }
  return 0;
}

}  // namespace

TEST(HostSafety, PointersThatAreNoLiveInstanceTouchNothing)
{
  VlInstance* vl = Init(nullptr, 21, 0);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(Destroy(vl), 1);
  // Freed: each call gives its failure value (the sanitizer sees no use).
  EXPECT_EQ(Destroy(vl), 0);
  EXPECT_EQ(SetCargoNI(vl, 5), 0);
  EXPECT_EQ(GetCargoNI(vl), 0);
  EXPECT_EQ(PrepareReport(vl, 0), 0);
  EXPECT_EQ(AddVlDataSet(vl, "X"), -1);
  EXPECT_EQ(GetErrors(vl, nullptr), 1);
  // Never made by Init.
  int foreign[64] = {};
  auto* fake = reinterpret_cast<VlInstance*>(foreign);
  EXPECT_EQ(LoadFromString(fake, Template), 0);
  EXPECT_EQ(SetProperty(fake, "Report", "Tag", "1"), 0);
  EXPECT_EQ(Destroy(fake), 0);
  EXPECT_EQ(Destroy(nullptr), 1);
}

TEST(HostSafety, CallsFromAnotherThreadAreRefused)
{
  VlInstance* vl = Init(nullptr, 22, 0);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(SetCargoNI(vl, 7), 1);
  int32_t read = -1, set = -1, destroyed = -1;
  VlInstance* made = reinterpret_cast<VlInstance*>(&read);
  std::thread([&] {
    read = GetCargoNI(vl);
    set = SetCargoNI(vl, 9);
    made = Init(nullptr, 23, 0);
    destroyed = Destroy(vl);
  }).join();
  EXPECT_EQ(read, 0);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(destroyed, 0);
  // Nothing changed on the library's own thread.
  EXPECT_EQ(GetCargoNI(vl), 7);
  EXPECT_EQ(Destroy(vl), 1);
}

TEST(HostSafety, ACallbackCannotFreeOrRestartTheRunningReport)
{
  QTemporaryDir dir;
  const QByteArray prepared = dir.filePath("prepared.vp3").toUtf8();
  const QByteArray templ = dir.filePath("template.vl3").toUtf8();
  const QByteArray pdf = dir.filePath("out.pdf").toUtf8();
  {
    VlInstance* vl = NewInstance(nullptr, 30);
    ASSERT_EQ(PrepareReport(vl, 0), 1);
    ASSERT_EQ(SaveToFPFile(vl, prepared.constData()), 1);
    ASSERT_EQ(SaveToFile(vl, templ.constData()), 1);
    Destroy(vl);
  }
  struct Case {
    const char* Name;
    std::function<int32_t(VlInstance*)> Call;
    int32_t Failure;
  };
  const Case cases[] = {
      {"PrepareReport", [](VlInstance* vl) { return PrepareReport(vl, 0); }, 0},
      {"ShowReport", [](VlInstance* vl) { return ShowReport(vl, 0, 0); }, 0},
      {"Destroy", [](VlInstance* vl) { return Destroy(vl); }, 0},
      {"Clear", [](VlInstance* vl) { return Clear(vl); }, 0},
      {"LoadFromString", [](VlInstance* vl) { return LoadFromString(vl, Template); }, 0},
      {"LoadFromFile", [&](VlInstance* vl) { return LoadFromFile(vl, templ.constData()); }, 0},
      {"LoadFPFile", [&](VlInstance* vl) { return LoadFPFile(vl, prepared.constData()); }, 0},
      {"ClearDB", [](VlInstance* vl) { return ClearDB(vl, -1, 0); }, 1},
      {"DoExport", [](VlInstance* vl) { return DoExport(vl, "PDFEXPORT"); }, 1},
      {"Print", [](VlInstance* vl) { return Print(vl); }, 0},
  };
  // Inside the preparation (an object about to print, event 4) and inside
  // an export (its progress, event 13).
  for (const int event : {4, 13}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " in event " + std::to_string(event));
      Running = NewInstance(CallOnce, 31);
      ASSERT_NE(Running, nullptr);
      SetProperty(Running, "PDFExport", "FileName", ("'" + pdf + "'").constData());
      SetProperty(Running, "PDFExport", "ShowDialog", "False");
      SetProperty(Running, "PDFExport", "ShowProgress", "True");
      TriggerEvent = event;
      Reentrant = c.Call;
      Results.clear();
      if (event == 4) {
        EXPECT_EQ(PrepareReport(Running, 0), 1) << Errors(Running);
      } else {
        ASSERT_EQ(PrepareReport(Running, 0), 1) << Errors(Running);
        EXPECT_EQ(DoExport(Running, "PDFEXPORT"), 1);
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(pdf)));
        QFile::remove(QString::fromUtf8(pdf));
      }
      ASSERT_EQ(Results.size(), 1u);
      EXPECT_EQ(Results[0], c.Failure);
      const std::string errors = Errors(Running);
      EXPECT_EQ(Count(errors, std::string(c.Name) + ": refused"), 1) << errors;
      // The instance is whole: it prepares again.
      EXPECT_EQ(PrepareReport(Running, 0), 1) << Errors(Running);
      EXPECT_EQ(Destroy(Running), 1);
      Running = nullptr;
    }
  }
}

TEST(HostSafety, StopReportAndTheCargoWorkInsideCallbacks)
{
  Running = NewInstance(CallOnce, 32);
  TriggerEvent = 4;
  Reentrant = [](VlInstance* vl) { return SetCargoNI(vl, 3) + StopReport(vl); };
  Results.clear();
  PrepareReport(Running, 0);
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_EQ(Results[0], 2);
  EXPECT_TRUE(reinterpret_cast<THarbourVL*>(Running)->Report()->Terminated());
  EXPECT_EQ(Errors(Running).find("refused"), std::string::npos);
  EXPECT_EQ(Destroy(Running), 1);
  Running = nullptr;
}

TEST(HostSafety, PropertyNamesAreNamesOnly)
{
  VlInstance* vl = NewInstance(nullptr, 33);
  // A statement smuggled in with a name would run.
  EXPECT_EQ(SetProperty(vl, "ItemName", "Text := 'hacked'; ItemName.Left", "5"), 0);
  EXPECT_EQ(SetProperty(vl, "ItemName; Report.Clear", "Left", "5"), 0);
  EXPECT_EQ(GetProperty(vl, "ItemName", "Text; ItemName.Text := 'x'"), 0);
  EXPECT_EQ(GetProperty(vl, "ItemName", "Left)"), 0);
  const std::string errors = Errors(vl);
  EXPECT_NE(errors.find("is no property name"), std::string::npos) << errors;
  EXPECT_NE(errors.find("is no object name"), std::string::npos) << errors;
  ASSERT_EQ(GetProperty(vl, "ItemName", "Text"), 1);
  std::string text(size_t(GetCargoC(vl, nullptr)), '\0');
  GetCargoC(vl, text.data());
  EXPECT_EQ(text, "[ITEMS.\"NAME\"]\r\n");
  // Dotted paths stay what they were.
  EXPECT_EQ(SetProperty(vl, "ItemName", "Font.Size", "14"), 1);
  EXPECT_EQ(GetProperty(vl, "ItemName", "Font.Size"), 1);
  EXPECT_EQ(GetCargoNI(vl), 14);
  EXPECT_EQ(SetProperty(vl, "", "ReportOptions.Name", "'Named'"), 1);
  Destroy(vl);
}

TEST(HostSafety, AMasterDetailCycleIsRefused)
{
  VlInstance* vl = Init(nullptr, 34, 0);
  for (const char* name : {"A", "B", "C"}) {
    const int32_t ds = AddVlDataSet(vl, name);
    AddVlField(vl, ds, "ID", 1, 0);
    AddVlRecord(vl, ds);
    AddDataI(vl, ds, "ID", 1);
    SetDBComplete(vl, ds);
  }
  EXPECT_EQ(SetMasterDetail(vl, "A", "B", "ID", "ID"), 1);
  EXPECT_EQ(SetMasterDetail(vl, "B", "C", "ID", "ID"), 1);
  // Directly and through another dataset.
  EXPECT_EQ(SetMasterDetail(vl, "B", "A", "ID", "ID"), 0);
  EXPECT_EQ(SetMasterDetail(vl, "C", "A", "ID", "ID"), 0);
  EXPECT_EQ(Count(Errors(vl), "Circular datalinks are not allowed"), 2) << Errors(vl);
  // Without the link B -> C the chain C ... A is open again; A -> C would
  // close the new one.
  EXPECT_EQ(ClearMasterDetail(vl, "B", "C"), 1);
  EXPECT_EQ(SetMasterDetail(vl, "C", "A", "ID", "ID"), 1);
  EXPECT_EQ(SetMasterDetail(vl, "A", "C", "ID", "ID"), 0);
  Destroy(vl);
}

TEST(HostSafety, ADatasetWithoutFieldsIsLeftOut)
{
  VlInstance* vl = Init(nullptr, 35, 0);
  AddVlDataSet(vl, "EMPTY");
  const int32_t ds = AddVlDataSet(vl, "ITEMS");
  AddVlField(vl, ds, "NAME", 5, 20);
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "NAME", "only");
  SetDBComplete(vl, ds);
  EXPECT_EQ(LoadFromString(vl, Template), 1);
  EXPECT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  EXPECT_EQ(GetErrors(vl, nullptr), 1) << Errors(vl);
  Destroy(vl);
}

TEST(HostSafety, AConsoleHostGetsNoWindowThatWouldWait)
{
  VlInstance* vl = NewInstance(nullptr, 38);
  // A form the template's script shows modally ends at once as cancelled
  // (before, the preparation waited for it forever).
  TvlxReport* report = reinterpret_cast<THarbourVL*>(vl)->Report();
  report->ScriptText()->SetText(
      QStringLiteral("var f: TForm;\r\nbegin\r\n  f := TForm.Create(nil);\r\n"
                     "  if f.ShowModal <> mrCancel then RaiseException('shown');\r\n  f.Free;\r\nend."));
  EXPECT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  EXPECT_EQ(GetErrors(vl, nullptr), 1) << Errors(vl);
  // The designer is refused with an entry.
  EXPECT_EQ(DesignReport(vl, 0, 0), 1);
  EXPECT_NE(Errors(vl).find("DesignReport: a console host has no designer window"), std::string::npos)
      << Errors(vl);
  Destroy(vl);
}

TEST(HostSafety, TheErrorListTellsEveryFailureAndForgetsNone)
{
  QTemporaryDir dir;
  VlInstance* vl = NewInstance(nullptr, 36);
  const QByteArray missing = dir.filePath("missing.vl3").toUtf8();
  // A load that fails, then a preparation: the preparation fails as well,
  // and the load's reason stays listed.
  EXPECT_EQ(LoadFromString(vl, "<TvlxReport><broken"), 1);
  const std::string loadErrors = Errors(vl);
  EXPECT_GT(loadErrors.size(), 0u);
  EXPECT_EQ(PrepareReport(vl, 0), 0);
  std::string errors = Errors(vl);
  EXPECT_EQ(errors.find(loadErrors), 0u) << errors;
  EXPECT_NE(errors.find("PrepareReport: nothing was prepared"), std::string::npos) << errors;
  // Exporting then writes no page-less file and says why.
  const QByteArray pdf = dir.filePath("out.pdf").toUtf8();
  SetProperty(vl, "PDFExport", "FileName", ("'" + pdf + "'").constData());
  SetProperty(vl, "PDFExport", "ShowDialog", "False");
  EXPECT_EQ(DoExport(vl, "PDFEXPORT"), 1);
  EXPECT_FALSE(QFile::exists(QString::fromUtf8(pdf)));
  errors = Errors(vl);
  EXPECT_NE(errors.find("no prepared pages"), std::string::npos) << errors;
  EXPECT_EQ(errors.find(loadErrors), 0u) << errors;

  // A load that succeeds forgets the failures of the old template.
  EXPECT_EQ(LoadFromString(vl, Template), 1);
  EXPECT_EQ(GetErrors(vl, nullptr), 1) << Errors(vl);
  EXPECT_EQ(LoadFromFile(vl, missing.constData()), 0);
  EXPECT_NE(Errors(vl).find("does not exist"), std::string::npos);
  EXPECT_EQ(LoadFromString(vl, Template), 1);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);

  // Each failing export leaves its own entry; a later success clears them.
  const QByteArray blocked = dir.filePath("no/such/folder/out.pdf").toUtf8();
  SetProperty(vl, "PDFExport", "FileName", ("'" + blocked + "'").constData());
  DoExport(vl, "PDFEXPORT");
  DoExport(vl, "PDFEXPORT");
  errors = Errors(vl);
  const int failures = Count(errors, "\r\n");
  EXPECT_GE(failures, 2) << errors;
  EXPECT_EQ(failures % 2, 0) << errors;
  SetProperty(vl, "PDFExport", "FileName", ("'" + pdf + "'").constData());
  DoExport(vl, "PDFEXPORT");
  EXPECT_TRUE(QFile::exists(QString::fromUtf8(pdf)));
  EXPECT_EQ(GetErrors(vl, nullptr), 1) << Errors(vl);

  // A value the field refuses, twice: two entries; they stay through
  // loads and runs until the data goes.
  const int32_t ds = AddVlDataSet(vl, "NUMBERS");
  AddVlField(vl, ds, "N", 2, 0);
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "N", "twelve");
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "N", "twelve");
  SetDBComplete(vl, ds);
  EXPECT_EQ(Count(Errors(vl), "NUMBERS.N"), 2) << Errors(vl);
  EXPECT_EQ(LoadFromString(vl, Template), 1);
  EXPECT_EQ(PrepareReport(vl, 0), 1);
  EXPECT_EQ(Count(Errors(vl), "NUMBERS.N"), 2) << Errors(vl);
  ClearDB(vl, -1, 0);
  EXPECT_EQ(GetErrors(vl, nullptr), 1) << Errors(vl);
  Destroy(vl);
}

TEST(HostSafety, TheTextExportsTellWhyTheyWroteNothing)
{
  QTemporaryDir dir;
  VlInstance* vl = NewInstance(nullptr, 37);
  ASSERT_EQ(PrepareReport(vl, 0), 1);
  const QByteArray blocked = dir.filePath("no/such/folder/out.txt").toUtf8();
  for (const char* filter : {"CSVExport", "SimpleTextExport"}) {
    SCOPED_TRACE(filter);
    SetProperty(vl, filter, "FileName", ("'" + blocked + "'").constData());
    SetProperty(vl, filter, "ShowDialog", "False");
    DoExport(vl, (std::string(filter) + "").c_str());
    const std::string errors = Errors(vl);
    // The file and the system's reason, not only that nothing was written.
    EXPECT_NE(errors.find("out.txt"), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
  }
  Destroy(vl);
}
