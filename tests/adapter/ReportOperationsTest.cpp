// The exported report operations, variables, host functions, property
// access and settings, called as a host calls them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "adapter/HostErrors.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxVariables.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/vlxExportDotMatrix.h"
#include "platform/base/SysUtils.h"
#include "support/SilentPreview.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Calls the exported C functions as a host does and checks the outcome twice: in the return value,
// cargo or error list, and in the C++ report behind the handle. The HostApi tests start from a
// fresh instance without a callback. The callback tests keep their instance in the global
// OperationsHost, since a callback is not handed the instance and needs it to reach the cargo.
// Values pass through the cargo, one call leaving what the next picks up, so the order of calls
// matters. The environment variable, format settings and form factory that some tests change are
// put back at the end.
const char* const OperationsTemplate =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="200" Height="20" Text="first&#13;&#10;second"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
)";

// The first call only asks for the length, which counts no terminating zero; the second fills a
// string of just that size. Numbers in the cargo come out as text too.
std::string CargoText(VlInstance* vl)
{
  std::string text(size_t(GetCargoC(vl, nullptr)), '\0');
  GetCargoC(vl, text.data());
  return text;
}

struct HostApi : ::testing::Test {
  void SetUp() override
  {
    vl = Init(nullptr, 7, 0);
    ASSERT_NE(vl, nullptr);
    self = reinterpret_cast<THarbourVL*>(vl);
  }
  void TearDown() override { Destroy(vl); }
  VlInstance* vl = nullptr;
  THarbourVL* self = nullptr;
};

}  // namespace

TEST_F(HostApi, TemplatesThroughStringsFilesAndResources)
{
  ASSERT_EQ(LoadFromString(vl, OperationsTemplate), 1);
  ASSERT_NE(self->Report()->FindObject("Memo1"), nullptr);

  // The size first; a copy never writes past it.
  const int32_t size = SaveToString(vl, nullptr);
  ASSERT_GT(size, 100);
  // Eight spare bytes of '#' follow the text. The byte at index size must still be '#', so the
  // copy adds no terminating zero.
  std::vector<char> buffer(size_t(size) + 8, '#');
  EXPECT_EQ(SaveToString(vl, buffer.data()), size);
  EXPECT_EQ(buffer[size_t(size)], '#');
  EXPECT_NE(std::string(buffer.data(), size_t(size)).find("Memo1"), std::string::npos);

  QTemporaryDir dir;
  const QByteArray file = dir.filePath("saved.vl3").toUtf8();
  EXPECT_EQ(SaveToFile(vl, file.constData()), 1);
  // Emptying the report first proves that the Memo1 found after the load came from the file.
  EXPECT_EQ(Clear(vl), 1);
  EXPECT_EQ(self->Report()->FindObject("Memo1"), nullptr);
  EXPECT_EQ(LoadFromFile(vl, file.constData()), 1);
  EXPECT_NE(self->Report()->FindObject("Memo1"), nullptr);
  EXPECT_EQ(LoadFromFile(vl, dir.filePath("missing.vl3").toUtf8().constData()), 0);

  // Resources: files by number or name in the resource folder, nothing else.
  QDir(dir.path()).mkdir("rcdata");
  QFile::copy(dir.filePath("saved.vl3"), dir.filePath("rcdata/101"));
  QFile::copy(dir.filePath("saved.vl3"), dir.filePath("rcdata/INVOICE"));
  qputenv("VELMORA_RCDATA_DIR", dir.filePath("rcdata").toUtf8());
  // A number other than 0 decides alone: 102 with "INVOICE" fails although a file INVOICE exists.
  // The name counts only with number 0, and "../saved.vl3" is refused although that path leads to
  // a real file.
  struct Case {
    int32_t number;
    const char* name;
    int32_t result;
  } cases[] = {{101, nullptr, 1},   {0, "INVOICE", 1},      {0, nullptr, 0},
               {102, "INVOICE", 0}, {0, "../saved.vl3", 0}, {0, "", 0}};
  for (const Case& c : cases) {
    // Without this a load that fails would still find Memo1 from the case before.
    Clear(vl);
    EXPECT_EQ(LoadFromResource(vl, c.number, c.name), c.result)
        << c.number << " " << (c.name ? c.name : "NULL");
    EXPECT_EQ(self->Report()->FindObject("Memo1") != nullptr, c.result == 1);
  }
  EXPECT_EQ(SetIcon(vl, "INVOICE", 0), 1);
  EXPECT_EQ(SetIcon(vl, "NONE", 0), 0);
  qunsetenv("VELMORA_RCDATA_DIR");
}

TEST_F(HostApi, WindowsTitleBoundsAndExportNames)
{
  // A GUI host: a console host gets no window of the library's own.
  Destroy(vl);
  vl = Init(nullptr, 7, 1);
  ASSERT_NE(vl, nullptr);
  // The old pointer died with the first instance, so it has to be taken again. TearDown destroys
  // the replacement through vl.
  self = reinterpret_cast<THarbourVL*>(vl);
  // The library's own preview window opens modally; the user closes it.
  bool shown = false;
  // Queued before the call because ShowPreparedReport does not return while the window is open;
  // the timer fires inside the modal loop and closes it. If it were started afterwards, the test
  // would hang.
  QTimer::singleShot(0, [&] {
    if (TvlxCustomPreviewForm* form = self->Report()->PreviewForm()) {
      shown = form->Visible();
      form->Close();
    }
  });
  EXPECT_EQ(ShowPreparedReport(vl, 0), -1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(self->Report()->PreviewForm(), nullptr);
  EXPECT_EQ(ShowPreview(vl, 0), 0);
  EXPECT_EQ(PreviewClose(vl), 0);
  EXPECT_EQ(SetTitle(vl, "Customers"), 1);
  EXPECT_EQ(self->Report()->ReportOptions()->Name(), QStringLiteral("Customers"));
  // The arguments are left, top, width and height. Setting bounds also switches off the maximized
  // option.
  EXPECT_EQ(vlSetBounds(vl, 10, 20, 300, 200), 1);
  EXPECT_FALSE(self->Report()->PreviewOptions()->Maximized());
  EXPECT_EQ(self->PreviewWidth(), 300);

  // A name of no filter exports nothing and is listed (upper-cased, as it
  // was looked up); a filter without prepared pages lists that.
  EXPECT_EQ(DoExport(vl, "TxtExport"), 1);
  EXPECT_EQ(Errors(vl), "Unknown export name: TXTEXPORT\r\n");
  EXPECT_EQ(DoExport(vl, "xlsexport"), 1);
  EXPECT_NE(Errors(vl).find("XLSEXPORT: there are no prepared pages to export"), std::string::npos)
      << Errors(vl);
}

TEST_F(HostApi, ErrorListSizes)
{
  EXPECT_EQ(GetErrors(vl, nullptr), 1);
  self->AddError("abcde");
  // "abcde" and its line break make 7 characters and the size reports 8, one more than the text.
  EXPECT_EQ(GetErrors(vl, nullptr), 8);
  std::string text(9, '#');
  EXPECT_EQ(GetErrors(vl, text.data()), 8);
  // Only the 7 characters are written: of the 9 '#' bytes the last two remain, so the byte counted
  // in addition is not filled in.
  EXPECT_EQ(text, "abcde\r\n##");
}

TEST_F(HostApi, Variables)
{
  // No category "From user" exists yet: nothing is added, and the error
  // list names the missing category (as after a template's load).
  SetCargoNI(vl, 5);
  // The value comes from the cargo, which has to be set first. The result is 1 although nothing is
  // added.
  EXPECT_EQ(AddVariable(vl, "x"), 1);
  EXPECT_NE(Errors(vl).find("the category \"From user\" does not exist"), std::string::npos) << Errors(vl);
  EXPECT_EQ(GetVariable(vl, "x"), 0);
  // A failed lookup overwrites the cargo with this marker, so a host must check the result before
  // it uses the value.
  EXPECT_EQ(CargoText(vl), "###ERROR");

  EXPECT_EQ(AddCategory(vl, "A"), 1);
  EXPECT_EQ(AddCategory(vl, "A"), 0);
  SetCargoNI(vl, 5);
  AddVariable(vl, "x");
  EXPECT_EQ(AddCategory(vl, "B"), 1);
  SetCargoC(vl, "text");
  AddVariable(vl, "y");
  TvlxVariables* vars = self->Report()->Variables();
  ASSERT_EQ(vars->Count(), 4);
  // Categories and variables share one list, a category being marked by a leading space. A new
  // variable goes into the category added last: x under A, y under B.
  const char* order[] = {" A", "x", " B", "y"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(vars->Items(i)->Name(), QString::fromLatin1(order[i]));

  // The name is found whatever its case: "X" finds x.
  EXPECT_EQ(GetVariable(vl, "X"), 1);
  EXPECT_EQ(GetCargoNI(vl), 5);
  EXPECT_EQ(VariablesList(vl, "A"), 1);
  EXPECT_EQ(CargoText(vl), "x\r\n");
  VariablesList(vl, "none");
  EXPECT_EQ(CargoText(vl), "");
  EXPECT_EQ(CategoriesList(vl, 0), 1);
  EXPECT_EQ(CargoText(vl), "A\r\nB\r\n");
  SetCargoND(vl, 2.5);
  EXPECT_EQ(SetVariable(vl, "x"), 1);
  // SetVariable changes existing variables only; an unknown name is not added, so the count stays
  // at 4.
  EXPECT_EQ(SetVariable(vl, "nothing"), 0);
  EXPECT_EQ(vars->Count(), 4);

  // One saved set is kept and used up by the restore: nothing to restore before the save, success
  // after it, and nothing again the second time.
  EXPECT_EQ(RestoreVariables(vl), 0);
  EXPECT_EQ(SaveVariables(vl), 1);
  EXPECT_EQ(ClearVariables(vl), 1);
  EXPECT_EQ(vars->Count(), 0);
  EXPECT_EQ(RestoreVariables(vl), 1);
  EXPECT_EQ(vars->Count(), 4);
  EXPECT_EQ(RestoreVariables(vl), 0);
  // A category goes together with its variables: " A" and x leave, so 4 entries become 2. Deleting
  // y then leaves only " B".
  EXPECT_EQ(DeleteCategory(vl, "A"), 1);
  EXPECT_EQ(vars->Count(), 2);
  EXPECT_EQ(DeleteVariable(vl, "y"), 1);
  EXPECT_EQ(vars->Count(), 1);
}

TEST_F(HostApi, CalcAndProperties)
{
  ASSERT_EQ(LoadFromString(vl, OperationsTemplate), 1);
  EXPECT_EQ(Calc(vl, "2*3"), 1);
  EXPECT_EQ(GetCargoNI(vl), 6);
  SetCargoC(vl, "kept");
  // An assignment has no value, so the cargo keeps what the host put there.
  EXPECT_EQ(Calc(vl, "Report.ReportOptions.Name := 'Named'"), 1);
  EXPECT_EQ(CargoText(vl), "kept");
  EXPECT_EQ(self->Report()->ReportOptions()->Name(), QStringLiteral("Named"));
  // A faulty expression also returns 1, but leaves a text in the cargo in place of a value.
  EXPECT_EQ(Calc(vl, "2*"), 1);
  EXPECT_FALSE(CargoText(vl).empty());
  EXPECT_NE(CargoText(vl), "kept");

  EXPECT_EQ(SetProperty(vl, "PDFExport", "FileName", "'out.pdf'"), 1);
  EXPECT_EQ(self->Filter(0)->FileName(), QStringLiteral("out.pdf"));
  EXPECT_EQ(GetProperty(vl, "pdfexport", "FileName"), 1);
  EXPECT_EQ(CargoText(vl), "out.pdf");
  EXPECT_EQ(SetProperty(vl, "PDFExport", "ShowDialog", "False"), 1);
  EXPECT_FALSE(self->Filter(0)->ShowDialog());

  // Page numbers lose their quotes only when both ends are the same quote.
  struct Case {
    const char* value;
    const char* stored;
  } pages[] = {{"'1-3'", "1-3"}, {"\"2,4\"", "2,4"}, {"1-3", "1-3"},
               {"'1-3", "'1-3"}, {"'5\"", "'5\""},   {"'", "'"}};
  for (const Case& c : pages) {
    EXPECT_EQ(SetProperty(vl, "PDFEXPORT", "PageNumbers", c.value), 1);
    EXPECT_EQ(self->Filter(0)->PageNumbers, QString::fromLatin1(c.stored)) << c.value;
  }

  // A report object is reached through the report; a list property takes lines.
  EXPECT_EQ(GetProperty(vl, "Memo1", "Left"), 1);
  EXPECT_EQ(GetCargoNI(vl), 10);
  // Each line is evaluated as an expression of its own, so each has its own quotes; the list then
  // holds a and b without them.
  EXPECT_EQ(SetProperty(vl, "Memo1", "Memo", "'a'\r\n'b'"), 1);
  EXPECT_EQ(GetProperty(vl, "Memo1", "Memo"), 1);
  EXPECT_EQ(CargoText(vl), "a\r\nb\r\n");
  // A value that cannot be evaluated gives 0 and an entry in the error list.
  EXPECT_EQ(SetProperty(vl, "Memo1", "Left", "(("), 0);
  EXPECT_FALSE(Errors(vl).empty());
}

// A set property takes a set as scripts and templates write it, or its bits.
TEST_F(HostApi, SetPropertiesTakeSets)
{
  ASSERT_EQ(LoadFromString(vl, OperationsTemplate), 1);
  auto* pdf = dynamic_cast<TvlxPDFExport*>(self->Filter(0));
  ASSERT_NE(pdf, nullptr);
  // The order of names in the brackets does not matter. As a number, 5 is 1 + 4, so bits 0 and 2
  // are set, and these are ePrint and eCopy.
  const struct {
    const char* value;
    TvlxPDFEncBits flags;
  } cases[] = {
      {"[ePrint]", {ePrint}},
      {"[eCopy, ePrint]", {ePrint, eCopy}},
      {"[]", {}},  // the text form: the script has no empty set
      {"5", {ePrint, eCopy}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetProperty(vl, "PDFExport", "ProtectionFlags", c.value), 1) << c.value << Errors(vl);
    EXPECT_EQ(pdf->ProtectionFlags(), c.flags) << c.value;
  }
  EXPECT_EQ(SetProperty(vl, "Memo1", "Font.Style", "[fsBold, fsItalic]"), 1) << Errors(vl);
  auto* memo = dynamic_cast<TvlxMemoView*>(self->Report()->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(GetErrors(vl, nullptr), 1);
}

TEST_F(HostApi, FormatSettings)
{
  // These settings are shared by the whole process, so they are copied here and put back at the
  // end to keep other tests from seeing the changes.
  const TFormatSettings saved = FormatSettings();
  EXPECT_EQ(SetFormatSettings(5, ","), 1);
  EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
  // Eleven lines for twelve months: the whole list is refused and the first name stays as it was,
  // so no part of it is applied.
  EXPECT_EQ(SetFormatSettings(16, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk"), 0);
  EXPECT_EQ(FormatSettings().LongMonthNames[0], saved.LongMonthNames[0]);
  // Twelve names split by bare line feeds are accepted, and the break after the last one does not
  // count as a thirteenth.
  EXPECT_EQ(SetFormatSettings(16, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n"), 1);
  EXPECT_EQ(FormatSettings().LongMonthNames[11], QStringLiteral("l"));
  // A bare carriage return separates the seven day names just as well.
  EXPECT_EQ(SetFormatSettings(17, "S\rM\rT\rW\rT\rF\rS"), 1);
  EXPECT_EQ(SetFormatSettings(19, "x"), 1);
  EXPECT_EQ(SetFormatSettings(20, "30"), 1);
  EXPECT_EQ(FormatSettings().TwoDigitYearCenturyWindow, 30);
  EXPECT_EQ(SetFormatSettings(20, "many"), 0);
  EXPECT_EQ(SetFormatSettings(1, "EUR"), 1);
  EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("EUR"));

  // A console host: the message never waits and is listed.
  const quint8 format = FormatSettings().CurrencyFormat;
  EXPECT_EQ(SetFormatSettings(2, "3"), 1);
  // The call returned 1, yet the format is unchanged; only the error list tells the host so.
  EXPECT_EQ(FormatSettings().CurrencyFormat, format);
  EXPECT_NE(Errors(vl).find("SetFormatSettings(vlxCurrencyFormat, ?) not supported on console applications"),
            std::string::npos);

  // The next instance starts with a decimal point again.
  VlInstance* next = Init(nullptr, 8, 0);
  // The comma set at the start of this test is still in force until Init, which resets it for the
  // whole process and so for the first instance too.
  EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
  Destroy(next);
  FormatSettings() = saved;

  EXPECT_EQ(LoadLangRes(vl, "ENGLISH"), 1);
  EXPECT_EQ(LoadLangRes(vl, "KLINGON"), 0);
  EXPECT_EQ(LoadLangFile(vl, "/nonexistent/lang.xml"), 0);
  ASSERT_EQ(LoadFromString(vl, OperationsTemplate), 1);
  // Memo1 exists but is no connection, and it gives the same 0 as a name that is not found.
  EXPECT_EQ(SetADOConnectStr(vl, "Memo1", "x"), 0);
  EXPECT_EQ(SetADOConnectStr(vl, "None", "x"), 0);
}

namespace {

// The defaulted comparison lets whole call lists be checked at once, including their order and
// length.
struct Call {
  int Event, Param;
  std::string Cargo;
  bool operator==(const Call&) const = default;
};
std::vector<Call> Calls;
VlInstance* OperationsHost = nullptr;
// What the host answers in phase 0 (the function's result) and in phase 3.
int WriteBack = 0;

// Records the cargo as it arrives, before any answer replaces it. For event 16, phase 2 brings the
// function name, phase 1 one parameter at a time, phase 0 runs the function and phase 3 offers
// each parameter for writing back. Returning 1 in phase 3 tells the library to take the cargo as
// the new value.
int32_t Logger(int32_t, int32_t event, int32_t param)
{
  // The report asks for unknown names (event 8) before it runs a function.
  if (event == 8) return 0;
  Calls.push_back({event, param, CargoText(OperationsHost)});
  if (event == 16 && param == 0) SetCargoNI(OperationsHost, 42);
  if (event == 16 && param == 3 && WriteBack) {
    SetCargoC(OperationsHost, "back");
    return 1;
  }
  return 0;
}

}  // namespace

TEST(HostFunctions, EventSixteenPhases)
{
  OperationsHost = Init(Logger, 11, 0);
  ASSERT_NE(OperationsHost, nullptr);
  TvlxReport* report = reinterpret_cast<THarbourVL*>(OperationsHost)->Report();
  ASSERT_EQ(AddFunction(OperationsHost, "function NoArgs: Variant", "Host", "none"), 1);
  // For CallHBFunc('Total', 5), phase 2 sends the name and phase 1 comes twice. Phase 0 still
  // finds "5", the last parameter, in the cargo. The host then sets 42, which both phase 3 calls
  // see. NoArgs has no parameters and so neither phase 1 nor phase 3.
  struct Case {
    const char* expression;
    std::vector<Call> calls;
  } cases[] = {
      {"NoArgs", {{16, 2, "NOARGS"}, {16, 0, "NOARGS"}}},
      {"GetHbVar('abc')", {{16, 2, "GETHBVAR"}, {16, 1, "abc"}, {16, 0, "abc"}, {16, 3, "42"}}},
      {"CallHBFunc('Total', 5)",
       {{16, 2, "CALLHBFUNC"}, {16, 1, "Total"}, {16, 1, "5"}, {16, 0, "5"}, {16, 3, "42"}, {16, 3, "42"}}},
      // The declaration separates its parameters with a comma: the parser
      // reads one parameter.
      {"GetHbArrayVar('list')", {{16, 2, "GETHBARRAYVAR"}, {16, 1, "list"}, {16, 0, "list"}, {16, 3, "42"}}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    const Variant value = report->Calc(QString::fromLatin1(c.expression));
    EXPECT_EQ(Calls, c.calls) << c.expression;
    EXPECT_EQ(value.AsInteger(), 42) << c.expression;
  }

  // The array form: the name as written, then the elements; write-backs land in them.
  Calls.clear();
  Variant params =
      VarArrayOf({Variant(QStringLiteral("Total")), VarArrayOf({Variant(1), Variant(2), Variant(3)})});
  WriteBack = 1;
  report->OnUserFunction(QStringLiteral("CALLHBFUNC"), params);
  WriteBack = 0;
  // The first phase 3 call finds the result 42 in the cargo. The host replaces it with "back" and
  // nothing resets it, so the second and third calls arrive with "back".
  const std::vector<Call> arrayCalls{{16, 2, "Total"}, {16, 1, "1"},  {16, 1, "2"},    {16, 1, "3"},
                                     {16, 0, "3"},     {16, 3, "42"}, {16, 3, "back"}, {16, 3, "back"}};
  EXPECT_EQ(Calls, arrayCalls);
  // Indexes start at 0: this is the third element of the inner array, which went out as 3.
  EXPECT_EQ(params.GetElement({1}).GetElement({2}).AsString(), QStringLiteral("back"));

  // The picture functions never send the picture; the bytes the host
  // returns load into it.
  Calls.clear();
  Variant picture = VarArrayOf({Variant(0), Variant(QStringLiteral("LOGO"))});
  report->OnUserFunction(QStringLiteral("LoadImageFromHbVar"), picture);
  // Two values were passed but phases 1 and 3 come once each, for "LOGO" only; the picture in
  // element 0 is skipped.
  const std::vector<Call> pictureCalls{
      {16, 2, "LOADIMAGEFROMHBVAR"}, {16, 1, "LOGO"}, {16, 0, "LOGO"}, {16, 3, "42"}};
  EXPECT_EQ(Calls, pictureCalls);
  Destroy(OperationsHost);

  // Without a callback every host function gives 0.
  VlInstance* silent = Init(nullptr, 12, 0);
  EXPECT_EQ(reinterpret_cast<THarbourVL*>(silent)->Report()->Calc("GetHbVar('abc')").AsInteger(), 0);
  Destroy(silent);
}

TEST(HostFunctions, PreviewClicksAndMouseOverOnNamedViews)
{
  OperationsHost = Init(Logger, 13, 0);
  ASSERT_EQ(LoadFromString(OperationsHost, OperationsTemplate), 1);
  TvlxReport* report = reinterpret_cast<THarbourVL*>(OperationsHost)->Report();
  auto* memo = dynamic_cast<TvlxReportComponent*>(report->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  // Drops whatever was logged while the template loaded, so that only the clicks and mouse moves
  // below are compared.
  Calls.clear();
  bool modified = false;
  report->DoPreviewClick(memo, 1, 0, modified, false);
  report->DoPreviewClick(memo, 0, 0, modified, true);
  report->OnMouseOverObject(memo);
  // Without a name the view cannot be told to the host, so the next two calls must add nothing:
  // five calls in all, three events expected.
  memo->SetName(QString());
  report->DoPreviewClick(memo, 0, 0, modified, false);
  report->OnMouseOverObject(memo);
  // The cargo of a click is the view's name, a semicolon and the second argument. A last argument
  // of true turns event 6 into event 22; moving over a view sends the bare name as event 9.
  const std::vector<Call> expected{{6, 0, "Memo1;1"}, {22, 0, "Memo1;0"}, {9, 0, "Memo1"}};
  EXPECT_EQ(Calls, expected);
  EXPECT_FALSE(modified);
  Destroy(OperationsHost);
}

namespace {

// ShowModal returns at once, so a modal preview runs through without an event loop or a user to
// close it.
class FakePreviewForm : public TvlxCustomPreviewForm {
 public:
  explicit FakePreviewForm(TComponent* AOwner)
      : TvlxCustomPreviewForm(AOwner), FPreview(new test::SilentPreview(this))
  {
  }
  TvlxCustomPreview* Preview() override { return FPreview; }
  void Init() override {}
  int ShowModal() override { return mrOk; }

 private:
  test::SilentPreview* FPreview;
};

// What the host sees of the report's own window when event 10 arrives.
struct OwnWindow {
  bool Seen = false;
  TRect Bounds;
  bool HasIcon = false;
} Own;

// Copies the bounds and icon while the form exists, because the report's own window is gone once
// the modal call is over. What it records also shows that both were applied before event 10 was
// sent.
int32_t OnPreviewEvent(int32_t, int32_t event, int32_t)
{
  if (event != 10) return 0;
  TvlxCustomPreviewForm* form = reinterpret_cast<THarbourVL*>(OperationsHost)->Report()->PreviewForm();
  Own.Seen = form != nullptr;
  if (form) {
    Own.Bounds = Rect(form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height());
    Own.HasIcon = form->Widget() && !form->Widget()->windowIcon().isNull();
  }
  return 0;
}

}  // namespace

TEST(HostPreview, OwnWindowTakesIconAndBoundsAndTheEmbeddedFormTakesThePages)
{
  // The factory is shared by the process, so the previous one is kept for the end of the test.
  const auto previous =
      vlxSetPreviewFormFactory([](TComponent* AOwner) { return new FakePreviewForm(AOwner); });
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("rcdata");
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(Qt::red);
  // The resource name has no extension to tell the format from, so it is given explicitly.
  icon.save(dir.filePath("rcdata/APPICON"), "PNG");
  qputenv("VELMORA_RCDATA_DIR", dir.filePath("rcdata").toUtf8());

  // A GUI host (a console host gets no window of the library's own).
  OperationsHost = Init(OnPreviewEvent, 14, 1);
  THarbourVL* self = reinterpret_cast<THarbourVL*>(OperationsHost);
  self->Report()->PreviewOptions()->SetModal(true);
  EXPECT_EQ(SetIcon(OperationsHost, "APPICON", 0), 1);
  EXPECT_EQ(vlSetBounds(OperationsHost, 10, 20, 300, 200), 1);
  EXPECT_EQ(ShowPreparedReport(OperationsHost, 0), -1);
  EXPECT_TRUE(Own.Seen);
  // Bounds are set as position and size but compared as edges: 10 + 300 = 310 and 20 + 200 = 220.
  EXPECT_EQ(Own.Bounds, Rect(10, 20, 310, 220));
  EXPECT_TRUE(Own.HasIcon);

  // A host window: the embedded form shows the report's pages from now on.
  const int32_t handle = ShowPreview(OperationsHost, 0x4000001);
  ASSERT_NE(self->EmbeddedForm(), nullptr);
  EXPECT_NE(handle, 0);
  // The report now draws into the embedded form's preview, no longer into that of its own window.
  EXPECT_EQ(self->Report()->Preview(), self->EmbeddedForm()->Preview());
  EXPECT_TRUE(self->EmbeddedForm()->Visible());
  EXPECT_EQ(PreviewClose(OperationsHost), 0);
  EXPECT_EQ(Destroy(OperationsHost), 1);
  qunsetenv("VELMORA_RCDATA_DIR");
  vlxSetPreviewFormFactory(previous);
}

// Two instances live side by side, and looking up the dot-matrix export by report must give each
// its own filter 5. Destroying the first must leave the second's entry intact, which a single
// shared export would not manage.
TEST(HostInstances, EachInstancePrintsDotMatrixReportsThroughItsOwnExport)
{
  VlInstance* first = Init(nullptr, 20, 0);
  VlInstance* second = Init(nullptr, 21, 0);
  auto* a = reinterpret_cast<THarbourVL*>(first);
  auto* b = reinterpret_cast<THarbourVL*>(second);
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(a->Report()), a->Filter(5));
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(b->Report()), b->Filter(5));
  TvlxReport* secondReport = b->Report();
  Destroy(first);
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(secondReport), b->Filter(5));
  Destroy(second);
}
