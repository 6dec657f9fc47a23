// The script's name table, registration, owner marks, binding modules,
// procedures called from outside, termination, the line hook, executable
// lines, and compiling and Evaluate through an installed program builder.
#include <gtest/gtest.h>

#include "ScriptRtSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "script/zs_languages.h"
#include "script/zs_xml.h"

namespace zstest {
namespace {

TEST(ZsScriptModel, NameTableLookups)
{
  TzsScript parent(nullptr);
  TzsScript script(nullptr);
  script.SetParent(&parent);

  auto* first = new TzsVariable("Total", fvtInt, QString());
  auto* second = new TzsVariable("TOTAL", fvtInt, QString());
  script.Add("Total", first);
  script.Add("TOTAL", second);
  // Names that differ only in case share one lookup key. Both entries stay in the table, and the
  // one added last wins.
  EXPECT_EQ(script.Find("total"), second);
  EXPECT_EQ(script.Count(), 2);
  // Remove takes the entry out without freeing it, so the older variable becomes visible again and
  // the test has to free the removed one itself.
  script.Remove(second);
  EXPECT_EQ(script.FindLocal("total"), first);
  second->Free();

  parent.AddVariable("Shared", "Variant", Variant(1));
  // The parent already has this name, so nothing is added to the child and the value 2 is dropped.
  // Reads and writes through the child then reach the parent's variable.
  script.AddVariable("shared", "Variant", Variant(2));
  EXPECT_EQ(script.FindLocal("Shared"), nullptr);
  EXPECT_TRUE(script.GetVariableValue("SHARED").IsIdentical(Variant(1)));
  script.SetVariableValue("Shared", Variant(3));
  EXPECT_TRUE(parent.GetVariableValue("Shared").IsIdentical(Variant(3)));
  // Writing to a name that neither script knows creates it in the script itself, while reading an
  // unknown name gives Null and does not raise.
  script.SetVariableValue("Fresh", Variant("new"));
  EXPECT_TRUE(script.FindLocal("Fresh"));
  EXPECT_TRUE(script.GetVariableValue("nothing").IsNull());

  // Entries under the empty name and non-items are not found by name.
  script.Add(QString(), new TzsClassReference());
  EXPECT_EQ(script.FindLocal(QString()), nullptr);

  // SortedItems still lists the entry with the empty name, and it sorts first. With the second
  // variable removed, three entries remain.
  const auto sorted = script.SortedItems();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].first, "");
  EXPECT_EQ(sorted[1].first, "Fresh");
  EXPECT_EQ(sorted[2].first, "Total");
}

TEST(ZsScriptModel, RegistrationOperations)
{
  TzsScript script(nullptr);
  // The type names are registered first, so that the constants and variables below can be
  // converted to them.
  script.AddType("Integer", fvtInt);
  script.AddType("String", fvtString);
  // Values are numbered from 0 in list order and the blanks around names are trimmed, so alRight
  // is 1 and alTop is 2.
  script.AddEnum("TAlign", "alLeft, alRight , alTop");
  // Set elements get bit values instead of ordinals: akLeft is 1, akRight 2 and akTop 4, so they
  // can be combined.
  script.AddEnumSet("TAligns", "akLeft,akRight,akTop");
  EXPECT_TRUE(script.GetVariableValue("alTop").IsIdentical(Variant(2)));
  EXPECT_TRUE(script.GetVariableValue("alRight").IsIdentical(Variant(1)));
  EXPECT_TRUE(script.GetVariableValue("akLeft").IsIdentical(Variant(1)));
  EXPECT_TRUE(script.GetVariableValue("akTop").IsIdentical(Variant(4)));
  EXPECT_EQ(script.Find("alTop")->TypeName(), "TAlign");
  EXPECT_EQ(script.Find("TAlign")->Typ(), fvtEnum);

  // The text "12" is converted to the declared type when it is added, so the constant holds the
  // integer 12.
  script.AddConst("Limit", "Integer", Variant("12"));
  TzsCustomVariable* limit = script.Find("Limit");
  EXPECT_TRUE(limit->Value().IsIdentical(Variant(12)));
  limit->SetValue(Variant(13));  // constants ignore assignments
  EXPECT_TRUE(limit->Value().IsIdentical(Variant(12)));
  // Adding a name a second time neither raises nor replaces: the first value stays.
  script.AddConst("Limit", "Integer", Variant(99));
  EXPECT_TRUE(script.GetVariableValue("Limit").IsIdentical(Variant(12)));

  script.AddVariable("Name", "String", Variant(5));
  EXPECT_TRUE(script.GetVariableValue("Name").IsIdentical(Variant("5")));
  EXPECT_EQ(script.Find("Name")->GetFullTypeName(), "String");
  // A value that cannot be converted raises, and no half-made entry is left under the name.
  EXPECT_THROW(script.AddVariable("Bad", "Integer", Variant("x")), EVariantTypeCastError);
  EXPECT_EQ(script.Find("Bad"), nullptr);

  TZsWidget widget(nullptr);
  // The type name comes from the object's own class, as the call gives none. The widget is a local
  // of this test, so the script merely refers to it.
  script.AddObject("Obj", &widget);
  EXPECT_EQ(script.Find("Obj")->Typ(), fvtClass);
  EXPECT_EQ(script.Find("Obj")->GetFullTypeName(), "TZsWidget");
  EXPECT_EQ(script.GetVariableValue("Obj").AsObject(), &widget);

  // A class is added once.
  EXPECT_TRUE(script.AddClass(TZsWidget::StaticClass(), "TObject"));
  EXPECT_EQ(script.AddClass(TZsWidget::StaticClass(), "TObject"), nullptr);

  // The value hook of AddVariable answers unless it gives Null.
  struct Hook {
    // Covers both outcomes. "Hooked" gets the text in place of the 1 passed in, while "Passed"
    // answers Null and so keeps its 2. Other names return the old value unchanged.
    Variant Get(const QString& name, TzsVarType, const Variant& old)
    {
      return name == "Hooked" ? Variant("from hook") : (name == "Passed" ? Variant::Null() : old);
    }
  } hook;
  script.SetOnGetVarValue(TzsGetVariableValueEvent(&hook, &Hook::Get));
  script.AddVariable("Hooked", "Variant", Variant(1));
  script.AddVariable("Passed", "Variant", Variant(2));
  EXPECT_TRUE(script.GetVariableValue("Hooked").IsIdentical(Variant("from hook")));
  EXPECT_TRUE(script.GetVariableValue("Passed").IsIdentical(Variant(2)));
}

TEST(ZsScriptModel, BindingModulesSurviveClearAndLeaveWithClearRTTI)
{
  // Declared before the script, so the modules stay registered until the script has been
  // destroyed.
  TModuleRegistration registration;
  TzsScript script(nullptr);
  script.AddRTTI();
  script.AddRTTI();  // once per script
  EXPECT_TRUE(script.HasRTTI());
  EXPECT_TRUE(script.Find("Twice"));
  // Items from binding modules carry this mark as their owner. It tells them apart from items
  // added by hand, such as "Mine" below, which Clear removes.
  EXPECT_EQ(script.Find("Twice")->AddedBy(), zsBindingsMark());
  auto* twice = dynamic_cast<TzsMethodHelper*>(script.Find("Twice"));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->Category(), "Math");
  EXPECT_EQ(twice->Description(), "Twice");
  EXPECT_EQ(twice->Syntax(), "function Twice(x: Integer): Integer");
  EXPECT_EQ(dynamic_cast<TzsMethodHelper*>(script.Find("Quote"))->Description(), "Quotes its argument");

  script.AddVariable("Mine", "Integer", Variant(1));
  script.Clear();
  EXPECT_TRUE(script.Find("Twice"));
  EXPECT_EQ(script.Find("Mine"), nullptr);
  // A Clear with nothing to free leaves the table whole for the next one.
  script.Clear();
  script.AddVariable("Mine", "Integer", Variant(1));
  script.Clear();
  EXPECT_TRUE(script.Find("Twice"));

  // Removes the bindings that Clear leaves in place, and the table ends up empty. AddRTTI can then
  // fill the script again, so its once-per-script rule starts afresh.
  script.ClearRTTI();
  EXPECT_EQ(script.Find("Twice"), nullptr);
  EXPECT_EQ(script.Count(), 0);
  script.AddRTTI();
  EXPECT_TRUE(script.Find("Twice"));

  // A child of a script with bindings sees them without instantiating modules.
  TzsScript child(nullptr);
  child.SetParent(&script);
  // The class is found through the parent, while the child's own table stays empty.
  EXPECT_TRUE(child.FindClass("TZsWidget"));
  EXPECT_EQ(child.Count(), 0);
}

TEST(ZsScriptModel, ClearItemsRemovesOnlyTheOwnersItems)
{
  TzsScript script(nullptr);
  // The two integers matter only by address, as distinct owner marks; their values are not used.
  int report = 0;
  int other = 0;
  // The mark applies to items added after this call, until the next SetAddedBy. A and B therefore
  // belong to report, C to other, and D to nobody.
  script.SetAddedBy(&report);
  script.AddVariable("A", "Variant", Variant(1));
  script.AddVariable("B", "Variant", Variant(2));
  script.SetAddedBy(&other);
  script.AddVariable("C", "Variant", Variant(3));
  script.SetAddedBy(nullptr);
  script.AddVariable("D", "Variant", Variant(4));
  script.AddCodeLine(QString(), "3:1");

  // Removes A and B and leaves the items with another mark or none. The executable lines are
  // forgotten too, although this one was recorded while no owner was set.
  script.ClearItems(&report);
  EXPECT_EQ(script.Find("A"), nullptr);
  EXPECT_EQ(script.Find("B"), nullptr);
  EXPECT_TRUE(script.Find("C"));
  EXPECT_TRUE(script.Find("D"));
  EXPECT_FALSE(script.IsExecutableLine(3));
}

TEST(ZsScriptModel, CallFunctionAssignsParametersFromTheArray)
{
  TzsScript script(nullptr);
  // The body reads its parameters by position and leaves the function's result in RefItem, from
  // which CallFunction returns it.
  AddProc(&script, "Join", {"a", "b", "c"}, true, [](TzsProcVariable* self) {
    self->RefItem()->SetValue(VarToStr(self->Params(0)->Value()) + VarToStr(self->Params(1)->Value()) +
                              VarToStr(self->Params(2)->Value()));
  });
  EXPECT_TRUE(script.CallFunction("Join", VarArrayOf({"x", "y", "z"})).IsIdentical(Variant("xyz")));
  // The third parameter keeps its previous value.
  EXPECT_TRUE(script.CallFunction("join", VarArrayOf({"p", "q"})).IsIdentical(Variant("pqz")));
  // Fewer arguments than parameters are accepted, but more raise an error. An unknown name, an
  // item that is not a procedure and a null item all give Null below.
  EXPECT_THROW(script.CallFunction("Join", VarArrayOf({1, 2, 3, 4})), EListError);
  EXPECT_TRUE(script.CallFunction("NoSuch", Variant::Null()).IsNull());
  script.AddVariable("NotAProc", "Variant", Variant(1));
  EXPECT_TRUE(script.CallFunction("NotAProc", Variant::Null()).IsNull());
  EXPECT_TRUE(script.CallFunction2(nullptr, Variant::Null()).IsNull());

  // CallFunction1 writes every parameter's final value back.
  AddProc(&script, "Inc2", {"var a", "var b"}, false, [](TzsProcVariable* self) {
    self->Params(0)->SetValue(self->Params(0)->Value() + Variant(1));
    self->Params(1)->SetValue(self->Params(1)->Value() + Variant(2));
  });
  // CallFunction1 changes the array in place, so it needs a variable rather than a temporary: 10 +
  // 1 gives 11 and 20 + 2 gives 22.
  Variant args = VarArrayOf({10, 20});
  EXPECT_TRUE(script.CallFunction1("Inc2", args).IsNull());
  EXPECT_TRUE(args.GetElement({0}).IsIdentical(Variant(11)));
  EXPECT_TRUE(args.GetElement({1}).IsIdentical(Variant(22)));

  // Procedures are not called from a parent's table.
  TzsScript child(nullptr);
  // Calls differ from variable lookups here: a parent's variable is visible to a child, but a
  // parent's procedure gives Null.
  child.SetParent(&script);
  EXPECT_TRUE(child.CallFunction("Join", VarArrayOf({"a", "b", "c"})).IsNull());
}

TEST(ZsScriptModel, TerminateEndsTheProgramAtTheNextStatement)
{
  TzsScript script(nullptr);
  script.SetMainProg(true);
  int inner = 0;
  int after = 0;
  // Terminate has to travel outwards through two levels: from the block inside the procedure to
  // the main program that called it.
  TzsProcVariable* loop = AddProc(&script, "Loop", {}, false, [&](TzsProcVariable* self) {
    // A "loop" of statements inside the procedure: the third one stops the script.
    TzsStatement block(self->Prog(), QString(), QString());
    // The statements run in block.Execute, after this loop has ended, so i is captured by value.
    // Those for 0, 1 and 2 run, and the last one terminates; those for 3 and 4 are skipped, which
    // leaves inner at 3.
    for (int i = 0; i < 5; ++i)
      block.Add(new TLambdaStmt(self->Prog(), [&, i] {
        ++inner;
        if (i == 2) script.Terminate();
      }));
    block.Execute();
  });
  TzsStatement* main = script.Statement();
  main->Add(new TLambdaStmt(&script, [&] { loop->Value(); }));
  // Stands after the call in the main program and must not run, which shows that the stop is not
  // confined to the procedure.
  main->Add(new TLambdaStmt(&script, [&] { ++after; }));
  script.Execute();
  EXPECT_EQ(inner, 3);
  EXPECT_EQ(after, 0);
  // The request is used up by the run it ended. Were the flag left set, the next Execute would
  // stop at once.
  EXPECT_FALSE(script.Terminated());
  EXPECT_FALSE(script.IsRunning());

  // The next Execute runs normally (the procedure's flags were cleared).
  inner = 0;
  // Drops the two earlier statements, so the new run does nothing but raise after from 0 to 1.
  script.Statement()->Clear();
  script.Statement()->Add(new TLambdaStmt(&script, [&] { ++after; }));
  script.Execute();
  EXPECT_EQ(after, 1);
}

TEST(ZsScriptModel, ExceptionsPassAndFlagsAreRestored)
{
  TzsScript script(nullptr);
  TzsProcVariable* failing =
      AddProc(&script, "Fail", {}, false, [](TzsProcVariable*) { throw EConvertError("bad value"); });
  script.Statement()->Add(new TLambdaStmt(&script, [&] { failing->Value(); }));
  // The exception reaches the caller with its own type. The checks below cover the state at each
  // level it passed: the script, the procedure, the procedure's own program and the record of what
  // is running.
  EXPECT_THROW(script.Execute(), EConvertError);
  EXPECT_FALSE(script.IsRunning());
  EXPECT_FALSE(failing->Executing());
  EXPECT_FALSE(failing->Prog()->IsRunning());
  EXPECT_EQ(script.ProgRunning(), nullptr);
}

TEST(ZsScriptModel, RunLineReachesTheFirstHookUpTheParentChain)
{
  struct Hook {
    QStringList Seen;
    void Run(TzsScript* sender, const QString& unit, const QString& pos)
    {
      // The sender is the script that reported the line, not the one that owns the hook, so the
      // record starts with "Child".
      Seen << sender->Name() + "|" + unit + "|" + pos;
    }
  } hook;
  TzsScript main(nullptr);
  main.SetName("Main");
  TzsScript child(nullptr);
  child.SetName("Child");
  child.SetParent(&main);
  child.RunLine("U", "1:1");  // no hook anywhere: nothing
  main.SetOnRunLine(TzsRunLineEvent(&hook, &Hook::Run));
  // The child has no hook of its own, so the call goes up to the hook on main. The earlier call,
  // made before any hook was set, left no record.
  child.RunLine("U", "4:2");
  EXPECT_EQ(hook.Seen, QStringList{"Child|U|4:2"});
}

TEST(ZsScriptModel, ExecutableLines)
{
  TzsScript script(nullptr);
  script.AddCodeLine(QString(), "12:5");
  script.AddCodeLine("Unit1", "3:1");
  EXPECT_TRUE(script.IsExecutableLine(12));
  EXPECT_FALSE(script.IsExecutableLine(5));
  EXPECT_TRUE(script.IsExecutableLine(3, "Unit1"));
  EXPECT_FALSE(script.IsExecutableLine(3, "Other"));
  script.Clear();
  EXPECT_FALSE(script.IsExecutableLine(12));
}

// A builder for the evaluation wrappers only: it finds the first expression
// of the intermediate form and makes zsEvaluateFUNC compute it from numbers,
// "*" and names (looked up when the function runs).
class TWrapperBuilder : public TzsProgramBuilder {
 public:
  // Adds zsEvaluateFUNC to the script being built, which is the function Evaluate's wrapper and
  // the round-trip test call. When there is no expression it sets the error message and does not
  // throw.
  void BuildProgram(TzsScript& script, TzsILParser& parser) override
  {
    ++Builds;
    const TzsXMLItem* expr = FindExpr(parser.ILScript()->Root());
    if (!expr) {
      script.SetErrorMsg("no expression");
      return;
    }
    std::vector<std::pair<QString, QString>> tokens;  // (element, text)
    CollectTokens(expr, tokens);
    // The tokens are copied into the function because it runs after this method has returned and
    // its local list is gone.
    AddProc(&script, "zsEvaluateFUNC", {}, true, [tokens](TzsProcVariable* self) {
      Variant v = Variant(1);
      for (const auto& [kind, text] : tokens) {
        if (kind == "number")
          v = v * zsLiteralToVariant(text);
        else if (kind == "dsgn")
          v = v.IsIdentical(Variant(1)) ? self->Prog()->GetVariableValue(text)
                                        : v * self->Prog()->GetVariableValue(text);
      }
      self->RefItem()->SetValue(v);
    });
  }
  // The kept element's first node names a variable of the designator's script chain.
  std::unique_ptr<TzsDesignator> BuildLateDesignator(TzsDesignator& waiting) override
  {
    ++LateBuilds;
    auto built = std::make_unique<TzsDesignator>(waiting.Prog());
    // Find searches the script and its parents at the time of first use, so the variable may be
    // added after the waiting designator was made. The element is in place before Finalize is
    // called.
    built->AddElement(waiting.Prog()->Find(waiting.LateBindingXmlSource()->Items(0)->Prop("text")));
    built->Finalize();
    return built;
  }

  int Builds = 0;
  int LateBuilds = 0;

 private:
  // Operands of an expression and of the expressions in its parentheses.
  static void CollectTokens(const TzsXMLItem* expr, std::vector<std::pair<QString, QString>>& tokens)
  {
    // Parentheses are flattened into one list, which is harmless for a pure product: (2 * 3) * 4
    // gives 2, 3 and 4. A name's text sits on the first child of its element, a number's on the
    // element itself.
    for (int i = 0; i < expr->Count(); ++i) {
      const TzsXMLItem* e = expr->Items(i);
      if (e->Name() == "expr")
        CollectTokens(e, tokens);
      else
        tokens.emplace_back(e->Name(), e->Name() == "dsgn" ? e->Items(0)->Prop("text") : e->Prop("text"));
    }
  }
  // Searches depth first and checks an item before its children, so it returns the outermost
  // element of the first expression, or null when there is none.
  static const TzsXMLItem* FindExpr(const TzsXMLItem* item)
  {
    if (item->Name() == "expr") return item;
    for (int i = 0; i < item->Count(); ++i)
      if (const TzsXMLItem* found = FindExpr(item->Items(i))) return found;
    return nullptr;
  }
};

class ZsEvaluate : public ::testing::Test {
 protected:
  void SetUp() override
  {
    zsRegisterStandardLanguages();
    auto owned = std::make_unique<TWrapperBuilder>();
    // The plain pointer is taken before ownership moves to the engine. It serves the counter
    // checks and is valid until TearDown replaces the builder.
    builder = owned.get();
    zsSetProgramBuilder(std::move(owned));
  }
  void TearDown() override { zsSetProgramBuilder(nullptr); }
  TWrapperBuilder* builder = nullptr;
};

TEST_F(ZsEvaluate, CompileErrorsGiveTheirTextAndSetTheFlag)
{
  TzsScript script(nullptr);
  EXPECT_TRUE(script.Evaluate("2 * 3").IsIdentical(Variant(6)));
  EXPECT_FALSE(script.EvaluteRiseError());
  // An unfinished expression does not raise. Evaluate returns the error text as a string, and the
  // flag is what separates that from a string result. The next good call clears the flag.
  const Variant error = script.Evaluate("2 *");
  EXPECT_TRUE(script.EvaluteRiseError());
  EXPECT_EQ(error.VarType(), varUString);
  EXPECT_FALSE(error.AsString().isEmpty());
  EXPECT_TRUE(script.Evaluate("2 * 3").IsIdentical(Variant(6)));
  EXPECT_FALSE(script.EvaluteRiseError());
  // The temporary script's items are gone with it.
  EXPECT_EQ(script.Find("zsEvaluateFUNC"), nullptr);

  for (const char* dialect : {"c++script", "BasicScript", "JScript"}) {
    script.SetSyntaxType(dialect);
    EXPECT_TRUE(script.Evaluate("4 * 5").IsIdentical(Variant(20))) << dialect;
    EXPECT_FALSE(script.EvaluteRiseError()) << dialect;
  }

  // Compile reports through the error fields and keeps the position on failure only.
  script.SetSyntaxType("PascalScript");
  script.SetLines({"begin", "  x := 1 +", "end."});
  EXPECT_FALSE(script.Compile());
  EXPECT_FALSE(script.ErrorMsg().isEmpty());
  EXPECT_FALSE(script.ErrorPos().isEmpty());
  // Two good Pascal evaluations and one in each of the three other dialects make 5. The unfinished
  // "2 *" and the failed Compile add nothing.
  EXPECT_EQ(builder->Builds, 5);  // syntax errors never reach the builder
  script.Clear();
  EXPECT_TRUE(script.ErrorPos().isEmpty());

  script.SetSyntaxType("NoSuchDialect");
  // An unknown dialect raises, unlike a syntax error, which Compile reports by returning false.
  EXPECT_THROW(script.Compile(), Exception);
}

TEST_F(ZsEvaluate, LateBoundDesignatorsAreBuiltOnFirstUse)
{
  TzsScript script(nullptr);
  TzsDesignator late(&script);
  std::unique_ptr<TzsXMLItem, TObjectFree> element(new TzsXMLItem);
  // Builds by hand the shape that BuildLateDesignator reads: an element whose first child carries
  // the name in "text".
  element->SetName("dsgn");
  TzsXMLItem* node = element->Add();
  node->SetName("node");
  node->SetProp("text", "Later");
  late.SetLateBindingXmlSource(std::move(element));
  script.AddVariable("Later", "Variant", Variant(5));

  // The first use builds the real designator, and the kept element is then dropped. The later
  // SetValue goes through what was already built, so LateBuilds stays at 1.
  EXPECT_TRUE(late.Value().IsIdentical(Variant(5)));
  EXPECT_EQ(late.LateBindingXmlSource(), nullptr);
  late.SetValue(Variant(6));
  EXPECT_TRUE(script.GetVariableValue("Later").IsIdentical(Variant(6)));
  EXPECT_EQ(builder->LateBuilds, 1);
}

TEST_F(ZsEvaluate, IntermediateFormRoundTrip)
{
  TzsScript script(nullptr);
  script.SetLines({"begin", "  x := 6 * 7;", "end."});
  TMemoryStream il;
  ASSERT_TRUE(script.GetILCode(il));
  // Writing leaves the stream at its end, so it is rewound before the other script reads it.
  il.SetPosition(0);
  TzsScript other(nullptr);
  EXPECT_TRUE(other.SetILCode(il));
  // The second script never had source text; its function was built from the loaded form. The
  // builder picks out just the expression 6 * 7, so the assignment to x is not carried out.
  EXPECT_TRUE(other.CallFunction("zsEvaluateFUNC", Variant::Null()).IsIdentical(Variant(42)));

  TStringStream broken(QByteArray("no intermediate form"));
  // Unreadable input is reported through the return value and ErrorMsg, not by an exception.
  EXPECT_FALSE(other.SetILCode(broken));
  EXPECT_FALSE(other.ErrorMsg().isEmpty());
}

TEST_F(ZsEvaluate, SeesTheLocalsOfTheRunningProcedure)
{
  TzsScript script(nullptr);
  script.SetMainProg(true);
  script.AddVariable("Global", "Variant", Variant("g"));
  Variant seen;
  Variant seenGlobal;
  struct Hook {
    int Count = 0;
    void Run(TzsScript*, const QString&, const QString&) { ++Count; }
  } hook;
  script.SetOnRunLine(TzsRunLineEvent(&hook, &Hook::Run));
  AddProc(&script, "P", {"Arg"}, false, [&](TzsProcVariable*) {
    const int before = hook.Count;
    // Evaluate is called while P is running, so it finds P's parameter Arg, which is not in the
    // script's own table. The results are kept in outer variables and checked after the call.
    seen = script.Evaluate("Arg");
    seenGlobal = script.Evaluate("Global");
    EXPECT_EQ(hook.Count, before);  // the line hook is off during Evaluate
  });
  script.CallFunction("P", VarArrayOf({"local"}));
  EXPECT_TRUE(seen.IsIdentical(Variant("local")));
  EXPECT_TRUE(seenGlobal.IsIdentical(Variant("g")));
  // The hook is back in place once Evaluate has finished, not lost.
  EXPECT_TRUE(script.OnRunLine().Assigned());
}

TEST(ZsScriptModel, CompileWithoutABuilderRaises)
{
  zsRegisterStandardLanguages();
  TzsScript script(nullptr);
  script.SetLines({"begin end."});
  // Relies on no builder being installed, which the other fixture ensures by resetting it in
  // TearDown. The missing builder raises and is not reported as a compile error.
  EXPECT_THROW(script.Compile(), EInvalidOperation);
}

TEST(ZsScriptModel, ContentsTreeListsFunctionsClassesTypesVariablesAndConstants)
{
  TModuleRegistration registration;
  TzsScript script(nullptr);
  script.AddRTTI();
  script.AddVariable("Counter", "Integer", Variant(0));
  script.AddConst("Limit", "Integer", Variant(12));

  TzsXMLItem tree;
  zsBuildContentsTree(&script, &tree, false);
  // The five branches have a fixed order, and the checks below use their indexes: functions,
  // classes, types, variables, constants.
  ASSERT_EQ(tree.Count(), 5);
  EXPECT_EQ(tree.Items(0)->Name(), "Functions");
  // Find gives the index of the category, so the check does not depend on where "Math" stands
  // among the categories.
  TzsXMLItem* math = tree.Items(0)->Items(tree.Items(0)->Find("Math"));
  EXPECT_EQ(math->Prop("text"), "Math");
  EXPECT_EQ(math->Items(0)->Prop("text"), "function Twice(x: Integer): Integer");
  EXPECT_EQ(math->Items(0)->Prop("description"), "Twice");

  QStringList classes;
  for (int i = 0; i < tree.Items(1)->Count(); ++i)
    classes << tree.Items(1)->Items(i)->Prop("text");
  // Classes come sorted by name, and a class without a base has empty parentheses. The index 2
  // used below for TZsWidget depends on this order.
  EXPECT_EQ(classes,
            QStringList({"TObject = class()", "TZsGadget = class(TZsWidget)", "TZsWidget = class(TObject)"}));
  QStringList members;
  const TzsXMLItem* widgetItem = tree.Items(1)->Items(2);
  for (int i = 0; i < widgetItem->Count(); ++i)
    members << widgetItem->Items(i)->Prop("text");
  EXPECT_TRUE(members.contains("property Caption: String"));
  EXPECT_TRUE(members.contains("property Buddy: TZsWidget"));
  EXPECT_TRUE(members.contains("function Sum(a, b: Integer): Integer"));
  // An index property shows its parameter under the generated name p0.
  EXPECT_TRUE(members.contains("index property Items(p0: Integer): String"));
  EXPECT_TRUE(members.contains("event OnChange"));

  ASSERT_EQ(tree.Items(2)->Count(), 1);
  EXPECT_EQ(tree.Items(2)->Items(0)->Name(), "item");
  EXPECT_EQ(tree.Items(2)->Items(0)->Prop("text"), "TZsShade: (shDark,shDeep,shLight)");
  EXPECT_EQ(tree.Items(3)->Items(0)->Prop("text"), "Counter: Integer");
  QStringList constants;
  for (int i = 0; i < tree.Items(4)->Count(); ++i)
    constants << tree.Items(4)->Items(i)->Prop("text");
  // "True" is not added by this test; it comes with AddRTTI and is listed beside the script's own
  // constant.
  EXPECT_EQ(constants, QStringList({"Limit: Integer = 12", "True: Boolean = True"}));

  TzsXMLItem onlyFunctions;
  // With the last argument true the classes branch is still there but empty, so the indexes stay
  // the same.
  zsBuildContentsTree(&script, &onlyFunctions, true);
  EXPECT_EQ(onlyFunctions.Items(1)->Count(), 0);
  EXPECT_EQ(onlyFunctions.Items(0)->Count(), 2);

  TzsXMLItem gadgetMembers;
  // Lists inherited members as well: Sum, seen above under TZsWidget, also appears for its
  // descendant TZsGadget.
  zsBuildClassMembersTree(&script, TZsGadget::StaticClass(), &gadgetMembers);
  QStringList seen;
  for (int i = 0; i < gadgetMembers.Count(); ++i)
    seen << gadgetMembers.Items(i)->Prop("text");
  EXPECT_TRUE(seen.contains("procedure Free"));
  EXPECT_TRUE(seen.contains("function Sum(a, b: Integer): Integer"));
}

TEST(ZsScriptModel, GlobalBindingsScriptServesAsParent)
{
  TModuleRegistration registration;
  TzsScript* global = zsGlobalBindingsScript();
  ASSERT_TRUE(global);
  // Repeated calls return the same script, so the bindings are shared and not built again for each
  // caller.
  EXPECT_EQ(global, zsGlobalBindingsScript());
  EXPECT_TRUE(global->HasRTTI());
  ASSERT_TRUE(zsBindingModuleClasses());
  // Counted after registration has listed the test module, so registering that module again must
  // leave the number unchanged.
  const int count = zsBindingModuleClasses()->Count();
  zsRegisterBindingModule<TZsTestModule>();  // listed once
  EXPECT_EQ(zsBindingModuleClasses()->Count(), count);
}

}  // namespace
}  // namespace zstest
