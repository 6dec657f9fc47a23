// A registered method whose callback calls the same method again: each call
// keeps its own arguments, and the var arguments of the outer call are the
// ones its callback wrote.
#include <QStringList>
#include <functional>
#include <utility>

#include "LibraryTestSupport.h"
#include "platform/base/Finally.h"

using namespace velmora;
using zslib::LibraryTest;

namespace {

// Serves "function Twice(a: Integer; var b: Integer): Integer" in both
// callback forms. The outermost call calls the method once more with other
// arguments, then reads its own.
class TReentrant : public TObject {
  VELMORA_CLASS(TReentrant, TObject)

 public:
  TzsMethodHelper* Method = nullptr;
  // Calls the method with (7, 0); gives its result and the var argument after.
  std::function<std::pair<Variant, Variant>()> CallAgain;
  int Depth = 0;
  QStringList Seen;

  Variant CallArray(TObject*, TClass, const QString&, Variant& Params)
  {
    if (Depth++ == 0) Inner();
    TFinally leave([this] { --Depth; });
    const int a = Params.GetElement({0}).AsInteger();
    Seen << QString::number(a);
    Params.SetElement({1}, 10 + a);
    return 100 + a;
  }

  Variant CallHelper(TObject*, TClass, const QString&, TzsMethodHelper* Caller)
  {
    if (Depth++ == 0) Inner();
    TFinally leave([this] { --Depth; });
    const int a = Caller->ArgValue(0).AsInteger();
    Seen << QString::number(a);
    Caller->SetArgValue(1, 10 + a);
    return 100 + a;
  }

 private:
  void Inner()
  {
    const auto [result, var] = CallAgain();
    Seen << QStringLiteral("inner=%1,%2").arg(result.AsInteger()).arg(var.AsInteger());
  }
};

class MethodReentry : public LibraryTest {};

TEST_F(MethodReentry, EachCallHasItsOwnArguments)
{
  for (bool helperForm : {false, true}) {
    TReentrant target;
    const QString syntax = helperForm
                               ? QStringLiteral("function TwiceH(a: Integer; var b: Integer): Integer")
                               : QStringLiteral("function TwiceA(a: Integer; var b: Integer): Integer");
    target.Method = helperForm
                        ? FScript->AddMethod(syntax, TzsCallMethodNewEvent(&target, &TReentrant::CallHelper))
                        : FScript->AddMethod(syntax, TzsCallMethodEvent(&target, &TReentrant::CallArray));
    target.CallAgain = [this, &target] {
      std::vector<Variant> inner;
      const Variant value = Invoke(target.Method, FScript, Variant::Null(), {7, 0}, &inner);
      return std::make_pair(value, inner[1]);
    };
    std::vector<Variant> back;
    const Variant result = Invoke(target.Method, FScript, Variant::Null(), {1, 0}, &back);
    EXPECT_EQ(target.Seen, QStringList({"7", "inner=107,17", "1"})) << helperForm;
    EXPECT_EQ(result.AsInteger(), 101) << helperForm;
    EXPECT_EQ(back[0].AsInteger(), 1) << helperForm;
    EXPECT_EQ(back[1].AsInteger(), 11) << helperForm;
  }
}

}  // namespace
