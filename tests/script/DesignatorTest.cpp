// Designators and member access: variables, published and bound members,
// index and default properties, constructors and class references, strings
// and arrays by index, sets, recursion, var arguments, validated objects.
#include <gtest/gtest.h>

#include "ScriptRtSupport.h"
#include "platform/base/Exceptions.h"

namespace zstest {
namespace {

// The members are built in the order of declaration and destroyed in reverse, so the registration
// exists before the script and outlives it.
class DesignatorTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The log is shared between tests; without clearing it, the entries checked could stem from an
    // earlier one.
    CallLog().Clear();
    script.AddRTTI();
    widget = new TZsWidget(nullptr);
    widget->SetName("W1");
    // The script knows the widget as "w", whatever its component name is.
    script.AddObject("w", widget);
    widgetClass = script.FindClass("TZsWidget");
  }
  // A test that deletes the widget itself sets the pointer to null, which makes this delete
  // harmless.
  void TearDown() override { delete widget; }

  // Looks in the class TZsWidget, while Var looks in the script; a designator is a chain made of
  // both, such as w followed by Caption.
  TzsCustomHelper* Member(const char* name) { return widgetClass->Find(QString::fromUtf8(name)); }
  TzsCustomVariable* Var(const char* name) { return script.Find(QString::fromUtf8(name)); }

  TModuleRegistration registration;
  TzsScript script{nullptr};
  TZsWidget* widget = nullptr;
  TzsClassVariable* widgetClass = nullptr;
};

TEST_F(DesignatorTest, PublishedPropertiesReadAndWriteByKind)
{
  // What is assigned and what is read back differ where the property converts: "12" becomes 12, 1
  // becomes true, 2 becomes 2.0, and "xyz" is cut to its first character. The value of 2 to the
  // power of 40 shows that Big is not narrowed to 32 bits.
  struct Case {
    const char* prop;
    Variant assigned;
    Variant read;
  };
  const Case cases[] = {
      {"Caption", Variant("abc"), Variant("abc")},
      {"Count", Variant("12"), Variant(12)},
      {"Visible", Variant(false), Variant(false)},
      {"Visible", Variant(1), Variant(true)},
      {"Ratio", Variant(2), Variant(2.0)},
      {"Letter", Variant("xyz"), Variant("x")},
      {"Big", Variant(qint64(1) << 40), Variant(qint64(1) << 40)},
      {"Data", Variant(2.5), Variant(2.5)},
      {"Shade", Variant(2), Variant(2)},
      {"Shades", Variant(5), Variant(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    auto d = Designator(&script, {Var("w"), Member(c.prop)});
    d->SetValue(c.assigned);
    EXPECT_TRUE(d->Value().IsIdentical(c.read)) << VarToStr(d->Value()).toStdString();
  }
  // Enumerations travel as their ordinal: the 2 assigned above is shDeep.
  EXPECT_EQ(widget->Shade(), shDeep);
  EXPECT_EQ(widget->Letter(), u'x');

  // Object-typed properties travel as validated references.
  TZsWidget buddy(nullptr);
  auto d = Designator(&script, {Var("w"), Member("Buddy")});
  d->SetValue(Variant(&buddy));
  EXPECT_EQ(widget->Buddy(), &buddy);
  EXPECT_EQ(d->Value().AsObject(), &buddy);
  // The script is a live object but not a TZsWidget, so being a valid reference is not enough for
  // Buddy.
  EXPECT_THROW(d->SetValue(Variant(static_cast<TObject*>(&script))), EPropertyError);

  // A read-only published property ignores assignments.
  auto serial = Designator(&script, {Var("w"), Member("Serial")});
  EXPECT_TRUE(serial->IsReadOnly());
  serial->SetValue(Variant(5));
  // The 5 was dropped without an error, and the property still gives its own value.
  EXPECT_TRUE(serial->Value().IsIdentical(Variant(77)));
}

TEST_F(DesignatorTest, MembersAreFoundByNameInRegistrationOrderAndThroughAncestors)
{
  // Published properties come first, sorted by name, and win over a bound member of the same name.
  EXPECT_EQ(widgetClass->Members(0)->Name(), "Big");
  EXPECT_EQ(widgetClass->Members(1)->Name(), "Buddy");
  // The lower-case name shows that the lookup ignores case, and IsPublished that the published
  // property was found instead of a bound one.
  auto* caption = dynamic_cast<TzsPropertyHelper*>(Member("caption"));
  ASSERT_TRUE(caption);
  EXPECT_TRUE(caption->IsPublished());
  EXPECT_EQ(caption->Typ(), fvtString);
  EXPECT_EQ(Member("Visible")->Typ(), fvtBool);
  EXPECT_EQ(Member("Shade")->Typ(), fvtEnum);
  EXPECT_EQ(Member("Shade")->TypeName(), "TZsShade");
  EXPECT_EQ(Member("Shades")->TypeName(), "TZsShades");
  EXPECT_EQ(Member("Buddy")->Typ(), fvtClass);
  EXPECT_EQ(Member("Buddy")->TypeName(), "TZsWidget");
  EXPECT_EQ(Member("Big")->Typ(), fvtInt64);
  EXPECT_EQ(Member("Letter")->Typ(), fvtChar);
  // Event properties are bound through AddEvent, not as published values.
  EXPECT_TRUE(dynamic_cast<TzsEventHelper*>(Member("OnChange")));

  TzsClassVariable* gadget = script.FindClass("tzsgadget");
  ASSERT_TRUE(gadget);
  // Inherited members are found through the ancestors and not copied, so both classes give the
  // same helper. Create comes from as far up as TObject.
  EXPECT_EQ(gadget->Find("SUM"), widgetClass->Find("Sum"));
  EXPECT_EQ(gadget->DefProperty(), widgetClass->DefProperty());
  EXPECT_EQ(gadget->Find("Create"), script.FindClass("TObject")->Find("Create"));
  // An unknown name gives null and raises nothing, so a caller has to test the result.
  EXPECT_EQ(gadget->Find("NoSuchMember"), nullptr);
}

TEST_F(DesignatorTest, BoundMethodsGetUpperCaseNamesAndWriteVarArgumentsBack)
{
  auto sum = Designator(&script, {Var("w"), Member("Sum")});
  // Arguments belong to the element that is called. Element 0 is the variable w and element 1 the
  // method; a global function such as Twice takes them on element 0.
  sum->Elements(1)->AddArg(new TConstExpr(Variant(2)));
  sum->Elements(1)->AddArg(new TConstExpr(Variant(40)));
  EXPECT_TRUE(sum->Value().IsIdentical(Variant(42)));
  EXPECT_EQ(CallLog().Names.last(), "SUM");

  script.AddVariable("x", "Integer", Variant(1));
  script.AddVariable("y", "Integer", Variant(2));
  auto swap = Designator(&script, {Var("w"), Member("Swap")});
  // The arguments are designators, not constants, so there is something to write back to: x and y
  // go in as 1 and 2 and come out as 2 and 1.
  swap->Elements(1)->AddArg(new TDesignatorExpr(MakeDesignator(&script, {Var("x")})));
  swap->Elements(1)->AddArg(new TDesignatorExpr(MakeDesignator(&script, {Var("y")})));
  swap->Value();
  EXPECT_TRUE(script.GetVariableValue("x").IsIdentical(Variant(2)));
  EXPECT_TRUE(script.GetVariableValue("y").IsIdentical(Variant(1)));

  auto bump = Designator(&script, {Var("w"), Member("Bump")});
  bump->Elements(1)->AddArg(new TDesignatorExpr(MakeDesignator(&script, {Var("x")})));
  bump->Value();
  // The swap left 2 in x, and Bump adds one to it.
  EXPECT_TRUE(script.GetVariableValue("x").IsIdentical(Variant(3)));

  // Without declared parameters the Params argument is not an array.
  auto ping = Designator(&script, {Var("w"), Member("Ping")});
  ping->Value();
  EXPECT_FALSE(CallLog().Params.back().IsArray());

  // A method without any callback yields 0.
  auto silent = Designator(&script, {Var("w"), Member("Silent")});
  EXPECT_TRUE(silent->Value().IsIdentical(Variant(0)));

  // A global function and a macro function (which receives source text).
  auto twice = Designator(&script, {Var("Twice")});
  twice->Elements(0)->AddArg(new TConstExpr(Variant(21)));
  EXPECT_TRUE(twice->Value().IsIdentical(Variant(42)));
  auto quote = Designator(&script, {Var("Quote")});
  // The second constructor argument is the source text of the expression. The macro function gets
  // this text, "1 + 2", and not the value 3.
  quote->Elements(0)->AddArg(new TConstExpr(Variant(3), "1 + 2"));
  EXPECT_TRUE(quote->Value().IsIdentical(Variant("<1 + 2>")));
}

TEST_F(DesignatorTest, IndexPropertiesReachCallbacksAsGetAndSet)
{
  auto items = Designator(&script, {Var("w"), Member("Items")});
  items->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  EXPECT_TRUE(items->Value().IsIdentical(Variant("one")));
  // An indexed member reaches the callback under its upper-case name with a suffix for the
  // direction.
  EXPECT_EQ(CallLog().Names.last(), "ITEMS.GET");
  items->SetValue(Variant("uno"));
  EXPECT_EQ(CallLog().Names.last(), "ITEMS.SET");
  const Variant& params = CallLog().Params.back();
  // The setter gets one array with the index first and the new value last, here 1 and "uno".
  ASSERT_EQ(params.HighBound(1), 1);
  EXPECT_TRUE(params.GetElement({0}).IsIdentical(Variant(1)));
  EXPECT_TRUE(params.GetElement({1}).IsIdentical(Variant("uno")));
  EXPECT_EQ(widget->FItems[1], "uno");
  EXPECT_EQ(widgetClass->DefProperty(), Member("Items"));

  auto cells = Designator(&script, {Var("w"), Member("Cells")});
  cells->Elements(1)->AddArg(new TConstExpr(Variant(3)));
  cells->Elements(1)->AddArg(new TConstExpr(Variant(4)));
  // Both indexes reach the getter in order: 3 and 4 give 34.
  EXPECT_TRUE(cells->Value().IsIdentical(Variant(34)));
  EXPECT_EQ(CallLog().Names.last(), "CELLS.GET");
  cells->SetValue(Variant("v"));
  EXPECT_EQ(CallLog().Names.last(), "CELLS.SET");
  // For Cells the value logged last is the bare "v", not an array of indexes and value as for
  // Items.
  EXPECT_TRUE(CallLog().Params.back().IsIdentical(Variant("v")));

  // A read-only index property takes no assignment.
  auto fixed = Designator(&script, {Var("w"), Member("Fixed")});
  fixed->Elements(1)->AddArg(new TConstExpr(Variant(0)));
  // The number of calls is compared because the assignment raises no error; an unchanged count
  // shows that no callback ran.
  const int calls = CallLog().Names.size();
  fixed->SetValue(Variant(1));
  EXPECT_EQ(CallLog().Names.size(), calls);
}

TEST_F(DesignatorTest, BoundPropertiesAndBooleanNormalisation)
{
  auto flag = Designator(&script, {Var("w"), Member("Flag")});
  EXPECT_TRUE(flag->Value().IsIdentical(Variant(true)));
  // A property without indexes is read under its bare name, with no suffix.
  EXPECT_EQ(CallLog().Names.last(), "FLAG");
  EXPECT_TRUE(flag->IsReadOnly());

  auto note = Designator(&script, {Var("w"), Member("Note")});
  note->SetValue(Variant("hi"));
  EXPECT_EQ(widget->Caption(), "hi");
  // The getter adds the exclamation mark, so this shows that reading runs the getter instead of
  // returning the text just assigned.
  EXPECT_TRUE(note->Value().IsIdentical(Variant("hi!")));
}

TEST_F(DesignatorTest, NeedResultIsClearedOnTheLastElementOnly)
{
  auto probe = Designator(&script, {Var("w"), Member("Probe")});
  probe->SetNeedResult(false);
  probe->Value();
  // Calling back() on an empty log would be undefined behaviour, so this check has to stop the
  // test.
  ASSERT_FALSE(CallLog().NeedResult.empty());
  EXPECT_FALSE(CallLog().NeedResult.back());
  // The same designator is used again, so the setting must not stick from the first call.
  probe->SetNeedResult(true);
  probe->Value();
  EXPECT_TRUE(CallLog().NeedResult.back());
}

TEST_F(DesignatorTest, ObjectReferencesAreValidatedHandles)
{
  auto caption = Designator(&script, {Var("w"), Member("Caption")});
  caption->SetValue(Variant("x"));

  // An integer that no object was given out as is not an object.
  script.AddVariable("n", "Variant", Variant(qint64(1) << 50));
  auto forged = Designator(&script, {Var("n"), Member("Caption")});
  EXPECT_THROW(forged->Value(), EInvalidPointer);
  EXPECT_THROW(forged->SetValue(Variant("y")), EInvalidPointer);
  // Reading, writing and calling are checked separately, as each of them has to validate the
  // object before using it.
  auto forgedCall = Designator(&script, {Var("n"), Member("Sum")});
  forgedCall->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  forgedCall->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  EXPECT_THROW(forgedCall->Value(), EInvalidPointer);

  // A member of a freed object is a script error, not a crash.
  delete widget;
  // Keeps TearDown from deleting the widget a second time.
  widget = nullptr;
  // This designator was built and used while the widget lived, so the object must be checked on
  // each use and not once when the chain is built.
  EXPECT_THROW(caption->Value(), EInvalidPointer);
  auto sum = Designator(&script, {Var("w"), Member("Sum")});
  sum->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  sum->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  EXPECT_THROW(sum->Value(), EInvalidPointer);
}

TEST_F(DesignatorTest, ClassNamesGiveClassReferencesAndConstructorsTheNamedClass)
{
  TzsClassVariable* gadgetClass = script.FindClass("TZsGadget");
  auto bare = Designator(&script, {gadgetClass});
  const Variant reference = bare->Value();
  // A class name alone yields an object that stands for the class, from which the class itself is
  // taken here.
  EXPECT_EQ(zsConstructedClass(reference.AsObject()), TZsGadget::StaticClass());
  EXPECT_EQ(bare->Typ(), fvtClass);

  // TZsGadget.Create runs the constructor declared on TObject for the named class.
  auto create = Designator(&script, {gadgetClass, gadgetClass->Find("Create")});
  EXPECT_EQ(create->Typ(), fvtClass);
  // The type is the class named in front of the constructor, although Create is declared on
  // TObject.
  EXPECT_EQ(create->TypeName(), "TZsGadget");
  const Variant made = create->Value();
  TObject* object = made.AsObject();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->ClassName(), "TZsGadget");
  script.AddVariable("g", "TZsGadget", made);
  auto freeIt = Designator(&script, {Var("g"), gadgetClass->Find("Free")});
  freeIt->Value();
  // The variant made was copied into g before the object was freed there. It refers to the same
  // object, so it is invalid as well.
  EXPECT_THROW(made.AsObject(), EInvalidPointer);

  // Other members used on a class reference are errors, not calls on a wrong object.
  auto sumOnClass = Designator(&script, {gadgetClass, gadgetClass->Find("Sum")}, {Variant(1), Variant(2)});
  EXPECT_THROW(sumOnClass->Value(), EInvalidOperation);
  auto noteOnClass = Designator(&script, {gadgetClass, gadgetClass->Find("Note")});
  EXPECT_THROW(noteOnClass->Value(), EInvalidOperation);
  EXPECT_THROW(noteOnClass->SetValue(Variant("x")), EInvalidOperation);
  auto freeOnClass = Designator(&script, {gadgetClass, gadgetClass->Find("Free")});
  EXPECT_THROW(freeOnClass->Value(), EInvalidOperation);

  // The type-cast form returns its value unchanged, once.
  auto cast = Designator(&script, {gadgetClass});
  // An argument on the class name itself, with no member behind it, turns the chain into a cast.
  cast->Elements(0)->AddArg(new TConstExpr(Variant(7)));
  EXPECT_TRUE(cast->Value().IsIdentical(Variant(7)));
  EXPECT_EQ(zsConstructedClass(bare->Value().AsObject()), TZsGadget::StaticClass());
}

TEST_F(DesignatorTest, StringCharactersByIndex)
{
  auto* s = new TzsStringVariable("s", fvtString, QString());
  s->SetValue(Variant("hello"));
  script.Add("s", s);
  auto* helper = new TzsStringHelper("__StringHelper");
  script.Add(helper->Name(), helper);

  // Characters count from 1, so index 2 of "hello" is "e".
  auto ch = Designator(&script, {s, helper}, {Variant(2)});
  // Indexing a string variable directly gets its own designator kind, unlike the Variant further
  // down.
  EXPECT_EQ(ch->Kind(), dkStringArray);
  EXPECT_TRUE(dynamic_cast<TzsStringDesignator*>(ch.get()));
  EXPECT_TRUE(ch->Value().IsIdentical(Variant("e")));
  // The first character of the assigned text is used, so "ax" turns "hello" into "hallo".
  ch->SetValue(Variant("ax"));
  EXPECT_EQ(s->Str(), "hallo");
  auto outside = Designator(&script, {s, helper});
  // One past the length of 5.
  outside->Elements(1)->AddArg(new TConstExpr(Variant(6)));
  EXPECT_THROW(outside->Value(), ERangeError);
  auto empty = Designator(&script, {s, helper});
  empty->Elements(1)->AddArg(new TConstExpr(Variant(1)));
  // An empty text has no first character to store.
  EXPECT_THROW(empty->SetValue(Variant("")), EConvertError);

  // The string helper on a Variant variable writes the whole changed string back.
  script.AddVariable("v", "Variant", Variant("abc"));
  auto viaHelper = Designator(&script, {Var("v"), helper});
  viaHelper->Elements(1)->AddArg(new TConstExpr(Variant(3)));
  // The variable is a Variant that happens to hold a string, so the general kind is used and the
  // helper does the work: it changes "abc" at index 3 and stores "abZ".
  EXPECT_EQ(viaHelper->Kind(), dkOther);
  EXPECT_TRUE(viaHelper->Value().IsIdentical(Variant("c")));
  viaHelper->SetValue(Variant("Z"));
  EXPECT_TRUE(script.GetVariableValue("v").IsIdentical(Variant("abZ")));
}

TEST_F(DesignatorTest, ArraysUpToThreeDimensions)
{
  // The -1 stands for an undeclared number of dimensions, so one index is the least that is
  // required and up to three are served.
  auto* helper = new TzsArrayHelper("__ArrayHelper", -1, fvtVariant, QString());
  script.Add(helper->Name(), helper);
  EXPECT_EQ(helper->GetNumberOfRequiredParams(), 1);
  // The bounds come in pairs, 0 to 1, 0 to 2 and 1 to 3. The third dimension starts at 1, and the
  // indexes 1, 2, 3 used below are the last element.
  script.AddVariable("a3", "Variant", VarArrayCreate({0, 1, 0, 2, 1, 3}, varVariant));
  auto element = Designator(&script, {Var("a3"), helper});
  for (int v : {1, 2, 3})
    element->Elements(1)->AddArg(new TConstExpr(Variant(v)));
  element->SetValue(Variant("set"));
  EXPECT_TRUE(script.GetVariableValue("a3").GetElement({1, 2, 3}).IsIdentical(Variant("set")));
  EXPECT_TRUE(element->Value().IsIdentical(Variant("set")));

  const int bounds4[] = {0, 1, 0, 1, 0, 1, 0, 1};
  // The pairs in bounds4 make four dimensions. Reading with three indexes yields Null instead of
  // raising an error.
  script.AddVariable("a4", "Variant", VarArrayCreate(std::span<const int>(bounds4), varVariant));
  auto four = Designator(&script, {Var("a4"), helper});
  for (int v : {0, 0, 0})
    four->Elements(1)->AddArg(new TConstExpr(Variant(v)));
  EXPECT_TRUE(four->Value().IsNull());

  // A declared array variable with its own helper.
  auto* declared = new TzsArrayHelper(QString(), 2, fvtInt, QString());
  script.Add(QString(), declared);
  auto* grid = new TzsVariable("grid", fvtArray, QString());
  grid->SetValue(VarArrayCreate({0, 2, 0, 2}, varVariant));
  // This ties the helper with its two declared dimensions to the variable, and the designator
  // below then has the kind dkArray.
  grid->SetRefItem(declared);
  script.Add("grid", grid);
  auto cell = Designator(&script, {grid, declared});
  cell->Elements(1)->AddArg(new TConstExpr(Variant(2)));
  // An index given as text is converted, so "1" addresses column 1.
  cell->Elements(1)->AddArg(new TConstExpr(Variant("1")));
  EXPECT_EQ(cell->Kind(), dkArray);
  cell->SetValue(Variant(9));
  // Read from the variable's own storage, to show that the assignment changed the array in place
  // and not a copy.
  EXPECT_TRUE(grid->PValue()->GetElement({2, 1}).IsIdentical(Variant(9)));
  EXPECT_TRUE(cell->Value().IsIdentical(Variant(9)));
  auto beyond = Designator(&script, {grid, declared});
  // The first dimension runs from 0 to 2, so 3 lies just outside it.
  beyond->Elements(1)->AddArg(new TConstExpr(Variant(3)));
  beyond->Elements(1)->AddArg(new TConstExpr(Variant(0)));
  EXPECT_THROW(beyond->Value(), EVariantBadIndexError);
}

TEST_F(DesignatorTest, SetsWithRanges)
{
  TzsSetExpression set;
  set.AddEntry(new TConstExpr(Variant(1)));
  set.AddEntry(new TConstExpr(Variant(3)));
  // A null entry joins its neighbours into a range, so the set holds 1 and 3 to 5. That is why 4
  // is found without having been added, while 2 is not.
  set.AddEntry(nullptr);
  set.AddEntry(new TConstExpr(Variant(5)));
  for (int v : {1, 3, 4, 5})
    EXPECT_TRUE(set.Check(Variant(v))) << v;
  for (int v : {0, 2, 6})
    EXPECT_FALSE(set.Check(Variant(v))) << v;
  const Variant values = set.Value();
  // As a value the set keeps its entries as they were added: four elements, with Null at index 2
  // marking the range.
  EXPECT_EQ(values.HighBound(1), 3);
  EXPECT_TRUE(values.GetElement({2}).IsNull());

  TzsSetExpression empty;
  EXPECT_FALSE(empty.Check(Variant(0)));
}

TEST_F(DesignatorTest, RecursiveCallsRestoreLocalsAndEvaluateArgumentsFirst)
{
  // F(n, m): L := n; if n > 0 then F(n - 1, n); Result := L * 100 + m
  // Every level must see its own L and m after the inner call returns; the
  // inner call's second argument reads the caller's n.
  TzsProcVariable* f = nullptr;
  // One designator serves all levels of the recursion. It is declared ahead of the body, which
  // captures it by reference and runs after it has been set.
  std::unique_ptr<TzsDesignator, TObjectFree> inner;
  TzsVariable* local = nullptr;
  QStringList trace;
  f = AddProc(&script, "F", {"n", "m"}, true, [&](TzsProcVariable* self) {
    local->SetValue(self->Params(0)->Value());
    if (self->Params(0)->Value().AsInteger() > 0) inner->Value();
    // Computed after the inner call has returned, so a local or parameter left over from the
    // deeper level would show in the sum.
    const Variant r = local->Value() * Variant(100) + self->Params(1)->Value();
    trace << VarToStr(r);
    // The function's result is stored through RefItem.
    self->RefItem()->SetValue(r);
  });
  local = new TzsVariable("L", fvtVariant, QString());
  // The local belongs to the procedure's own program, next to its parameters, so that it is saved
  // and restored with each call.
  f->Prog()->Add("L", local);
  inner.reset(MakeDesignator(f->Prog(), {f}));
  inner->Elements(0)->AddArg(new TFuncExpr([&] { return f->Params(0)->Value() - Variant(1); }));
  // Both arguments must be evaluated before the first is stored in n. Otherwise m would get the
  // lowered n, and the trace would read 0, 101, 202, 309.
  inner->Elements(0)->AddArg(new TFuncExpr([&] { return f->Params(0)->Value(); }));

  const Variant result = script.CallFunction("F", VarArrayOf({Variant(3), Variant(9)}));
  // The deepest level finishes first. F(3, 9) calls F(2, 3), F(1, 2) and F(0, 1), which give 0 *
  // 100 + 1 = 1, then 102, 203 and 309.
  EXPECT_EQ(trace, QStringList({"1", "102", "203", "309"}));
  EXPECT_TRUE(result.IsIdentical(Variant(309)));
}

TEST_F(DesignatorTest, EndlessRecursionRaisesInsteadOfExhaustingTheStack)
{
  // Down(n): if n > 0 then Down(n - 1); the deepest level counts the calls.
  std::unique_ptr<TzsDesignator, TObjectFree> inner;
  int deepest = 0;
  TzsProcVariable* down = AddProc(&script, "Down", {"n"}, false, [&](TzsProcVariable* self) {
    const int n = self->Params(0)->Value().AsInteger();
    deepest = std::max(deepest, n);
    if (n > 0) inner->Value();
  });
  inner.reset(MakeDesignator(down->Prog(), {down}));
  inner->Elements(0)->AddArg(new TFuncExpr([&] { return down->Params(0)->Value() - Variant(1); }));

  // Down(n) nests n + 1 calls, so this one reaches exactly the permitted depth, and the next line
  // goes one level beyond it.
  EXPECT_NO_THROW(script.CallFunction("Down", VarArrayOf({TzsProcVariable::kMaxCallDepth - 1})));
  EXPECT_THROW(script.CallFunction("Down", VarArrayOf({TzsProcVariable::kMaxCallDepth})), EzsStackOverflow);
  // The exception passed through all the open calls; the procedure must not be left marked as
  // running, or later calls would suffer.
  EXPECT_FALSE(down->Executing());
  // The script stays usable.
  EXPECT_NO_THROW(script.CallFunction("Down", VarArrayOf({3})));
}

TEST_F(DesignatorTest, EventPropertiesBindProceduresThroughAdapters)
{
  int runs = 0;
  Variant sender;
  AddProc(&script, "Changed", {"Sender"}, false, [&](TzsProcVariable* self) {
    ++runs;
    sender = self->Params(0)->Value();
    widget->OnChange()(widget);  // firing again from inside the handler is dropped
  });
  auto onChange = Designator(&script, {Var("w"), Member("OnChange")});
  // An event without a handler reads as an empty string.
  EXPECT_TRUE(onChange->Value().IsIdentical(Variant("")));
  // Assigning a procedure's name creates the handler. The lower-case spelling shows that the name
  // is found regardless of case.
  onChange->SetValue(Variant("changed"));
  ASSERT_TRUE(widget->OnChange().Assigned());
  widget->OnChange()(widget);
  // The handler fired the event again, so a count of 1 shows that the nested firing was dropped;
  // otherwise it would go on calling itself.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(sender.AsObject(), widget);

  // The text "0" removes the handler.
  onChange->SetValue(Variant("0"));
  EXPECT_FALSE(widget->OnChange().Assigned());

  script.AddVariable("notAProc", "Integer", Variant(1));
  // Caught by hand, since EXPECT_THROW would check the type but not the message.
  try {
    onChange->SetValue(Variant("notAProc"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Event handler must be a procedure");
  }

  // Clearing the script frees its adapters, and the object no longer calls them.
  onChange->SetValue(Variant("Changed"));
  ASSERT_TRUE(widget->OnChange().Assigned());
  // The designator refers to items of the script, so it goes before Clear frees them.
  onChange.reset();
  script.Clear();
  EXPECT_FALSE(widget->OnChange().Assigned());

  // A handler that declares more parameters than the event passes is an error.
  AddProc(&script, "TooMany", {"Sender", "Extra"}, false, [](TzsProcVariable*) {});
  // Clear removed the variable w along with the rest, so the widget is registered anew.
  script.AddObject("w", widget);
  auto again = Designator(&script, {Var("w"), Member("OnChange")});
  // The assignment itself is accepted. The mismatch shows when the event fires and passes one
  // argument to a procedure with two parameters.
  again->SetValue(Variant("TooMany"));
  EXPECT_THROW(widget->OnChange()(widget), EInvalidOperation);
}

TEST_F(DesignatorTest, AddComponentMakesOwnedComponentsMembersOfTheFormClass)
{
  TZsForm form(nullptr);
  form.SetName("Form1");
  // The form owns the button, which is what makes it a member of the form's class after AddForm.
  auto* button = new TZsWidget(&form);
  button->SetName("Button1");
  TComponent plain(nullptr);
  plain.SetName("Plain");
  script.AddComponent(&plain);
  // A component that is not a form of its own class gives the script no variable.
  EXPECT_EQ(script.Find("Plain"), nullptr);

  script.AddForm(&form);
  TzsClassVariable* formClass = script.FindClass("TZsForm");
  ASSERT_TRUE(formClass);
  EXPECT_EQ(formClass->Ancestor(), "TForm");
  // A chain of three: the variable for the form, the button as a member of the class TZsForm, and
  // the button's property. The write reaches the real button.
  auto caption = Designator(&script, {Var("Form1"), formClass->Find("Button1"), Member("Caption")});
  caption->SetValue(Variant("OK"));
  EXPECT_EQ(button->Caption(), "OK");
  EXPECT_EQ(formClass->Find("Button1")->TypeName(), "TZsWidget");
}

}  // namespace
}  // namespace zstest
