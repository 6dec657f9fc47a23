// Automation late binding over an automation object of the test, and
// CreateOleObject with registered and unknown program identifiers.
#include <QStringList>

#include "LibraryTestSupport.h"
#include "platform/base/Exceptions.h"
#include "script/zs_idisp.h"

using namespace velmora;
using zslib::LibraryTest;

namespace {

// Records every invocation; member "Fail" fails with exception information.
class TRecorder : public TzsDispatch {
 public:
  // A member's identifier is its index in FNames, so Answer is 0 and Cells is 1. The comparison is
  // case-sensitive.
  int GetIDOfName(const QString& Name) override
  {
    const int id = int(FNames.indexOf(Name));
    return id < 0 ? DISPID_UNKNOWN : id;
  }
  TzsResult Invoke(int DispId, int Flags, std::span<const Variant> Args, bool NamedPut, Variant* Result,
                   TzsExcepInfo& ExcepInfo) override
  {
    // Has to come before the log entry, which uses DispId as an index into FNames.
    if (DispId == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    QStringList args;
    for (const Variant& a : Args)
      args << VarToStr(a);
    // Logged before the check for Fail, so failing calls leave an entry too. Arguments appear in
    // the order in which they arrive.
    FLog << QStringLiteral("%1 flags=%2 put=%3 result=%4 args=%5")
                .arg(FNames[DispId])
                .arg(Flags)
                .arg(NamedPut)
                .arg(Result != nullptr)
                .arg(args.join(','));
    if (FNames[DispId] == u"Fail") {
      ExcepInfo.Source = "Recorder";
      ExcepInfo.Description = "It failed";
      return DISP_E_EXCEPTION;
    }
    // Result is null when the caller wants no value, as in a call made as a statement.
    if (Result) *Result = 42;
    return S_OK_RESULT;
  }

  QStringList FNames{"Answer", "Cells", "Fail"};
  QStringList FLog;
};

}  // namespace

// Drives TzsOLEHelper directly: each argument becomes a nameless variant parameter, the object is
// set as parent, and reading or assigning the value then makes the call.
class Ole : public LibraryTest {
 protected:
  // Reads or assigns member `name` with `args` on `object`, as a designator does.
  Variant Read(const Variant& object, const QString& name, std::initializer_list<Variant> args,
               bool needResult = true)
  {
    TzsOLEHelper helper(name);
    for (const Variant& a : args) {
      auto* p = new TzsParamItem(QString(), fvtVariant, QString(), false, false);
      p->SetValue(a);
      helper.AddParam(p);
    }
    // Decides whether the recorder is given a place for a result, and with it the flags of the
    // call.
    helper.SetNeedResult(needResult);
    helper.SetParentValue(object);
    return helper.Value();
  }
  void Assign(const Variant& object, const QString& name, std::initializer_list<Variant> args,
              const Variant& value)
  {
    TzsOLEHelper helper(name);
    for (const Variant& a : args) {
      auto* p = new TzsParamItem(QString(), fvtVariant, QString(), false, false);
      p->SetValue(a);
      helper.AddParam(p);
    }
    helper.SetParentValue(object);
    helper.SetValue(value);
  }
};

TEST_F(Ole, CreateOleObjectKnowsOnlyRegisteredIdentifiers)
{
  try {
    Call("CreateOleObject", {"Excel.Application"});
    ADD_FAILURE() << "no exception";
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), "OLE error 800401F3: Excel.Application: Invalid class string");
  }
  auto recorder = std::make_shared<TRecorder>();
  // The factory shares ownership of the recorder and returns this same object each time it is
  // asked.
  zsRegisterOleClass("Test.Recorder", [recorder] { return recorder; });
  // Spelled in lower case to show that program identifiers are matched in any case.
  const Variant object = Call("CreateOleObject", {"test.recorder"});
  // Removed at once so that the registration does not reach later tests; the object already
  // created stays usable.
  zsUnregisterOleClass("Test.Recorder");
  EXPECT_EQ(object.VarType(), varDispatch);
  EXPECT_EQ(Call("VarType", {object}).AsInteger(), varDispatch);
}

TEST_F(Ole, MembersAreCalledByName)
{
  auto recorder = std::make_shared<TRecorder>();
  const Variant object = Variant::FromInterface(recorder);
  EXPECT_EQ(Read(object, "Answer", {1, "two"}).AsInteger(), 42);
  EXPECT_TRUE(Read(object, "Answer", {}, false).IsEmpty());
  Assign(object, "Cells", {1, 2}, "value");
  // Automation passes arguments last to first, so 1 and "two" arrive as two,1, and an assignment
  // puts the new value ahead of the indices. Flags 3 join method call (1) and property read (2),
  // since a read could mean either; without a wanted result only 1 is left, and 4 is a property
  // assignment. The log is compared before the read of Fail below, which would add an entry.
  EXPECT_EQ(recorder->FLog,
            QStringList({"Answer flags=3 put=0 result=1 args=two,1", "Answer flags=1 put=0 result=0 args=",
                         "Cells flags=4 put=1 result=0 args=value,2,1"}));
  try {
    Read(object, "Fail", {});
    ADD_FAILURE() << "no exception";
  } catch (const EOleError& e) {
    // The recorder's Source and Description have to reach the message along with the error code
    // and member name.
    EXPECT_EQ(e.Message(),
              "OLE error 80020009: Fail: Exception occurred.\r\nSource        ::  Recorder\r\n"
              "Description ::  It failed");
  }
  try {
    Read(object, "Missing", {});
    ADD_FAILURE() << "no exception";
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), "OLE error 80020006: Missing: Unknown name.");
  }
  // An integer has no members to call, so this must raise an error as well.
  EXPECT_THROW(Read(Variant(5), "Answer", {}), Exception);
}
