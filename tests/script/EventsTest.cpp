// Event adapters: script procedures attached by name to native events, the
// arguments they receive, the by-reference arguments written back, dropped
// re-entry, and disconnection when the adapter is freed.
#include <QStringList>

#include "LibraryTestSupport.h"
#include "ScriptRtSupport.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TypInfo.h"
#include "script/zs_ievents.h"

using namespace velmora;
using zslib::LibraryTest;

namespace {

// A native object with one event of every adapted signature.
class TEvTarget : public TComponent {
  VELMORA_CLASS(TEvTarget, TComponent)

 public:
  explicit TEvTarget(TComponent* AOwner) : TComponent(AOwner) {}
  // The events are published under the names that the fixture passes to AddEvent.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(OnClick);
    VELMORA_PROP(OnMouseDown);
    VELMORA_PROP(OnMouseMove);
    VELMORA_PROP(OnKeyDown);
    VELMORA_PROP(OnKeyPress);
    VELMORA_PROP(OnClose);
    VELMORA_PROP(OnCloseQuery);
    VELMORA_PROP(OnCanResize);
  }
  // The getters return the handler by value, so a test fires a copy. The copy in use stays valid
  // as an object even when the procedure it calls assigns a new handler to the property.
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent v) { FOnClick = v; }
  TMouseEvent OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent v) { FOnMouseDown = v; }
  TMouseMoveEvent OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent v) { FOnMouseMove = v; }
  TKeyEvent OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(TKeyEvent v) { FOnKeyDown = v; }
  TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent v) { FOnKeyPress = v; }
  TCloseEvent OnClose() const { return FOnClose; }
  void SetOnClose(TCloseEvent v) { FOnClose = v; }
  TCloseQueryEvent OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(TCloseQueryEvent v) { FOnCloseQuery = v; }
  TCanResizeEvent OnCanResize() const { return FOnCanResize; }
  void SetOnCanResize(TCanResizeEvent v) { FOnCanResize = v; }
  // A handler that belongs to no adapter, used to take an event over from the script.
  void Noop(TObject*) {}

 private:
  TNotifyEvent FOnClick;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TKeyEvent FOnKeyDown;
  TKeyPressEvent FOnKeyPress;
  TCloseEvent FOnClose;
  TCloseQueryEvent FOnCloseQuery;
  TCanResizeEvent FOnCanResize;
};

// Joins the parameter values as text. The sender comes first, so callers cut it off with
// section(',', 1) and compare the rest.
QString Args(TzsProcVariable* proc)
{
  QStringList parts;
  for (int i = 0; i < proc->ParamCount(); ++i)
    parts << VarToStr(proc->Params(i)->Value());
  return parts.join(',');
}

}  // namespace

class Events : public LibraryTest {
 protected:
  void SetUp() override
  {
    // The base class goes first because everything below works on FScript.
    LibraryTest::SetUp();
    // Registered as a binding module would, so that Clear keeps the class.
    FScript->SetAddedBy(zsBindingsMark());
    TzsClassVariable* cls = FScript->AddClass(TEvTarget::StaticClass(), "TComponent");
    // The Make function is what builds the adapter when a procedure is assigned, so its type has
    // to match the signature of the event it is registered for.
    cls->AddEvent("OnClick", &TzsNotifyEvent::Make);
    cls->AddEvent("OnMouseDown", &TzsMouseEvent::Make);
    cls->AddEvent("OnMouseMove", &TzsMouseMoveEvent::Make);
    cls->AddEvent("OnKeyDown", &TzsKeyEvent::Make);
    cls->AddEvent("OnKeyPress", &TzsKeyPressEvent::Make);
    cls->AddEvent("OnClose", &TzsCloseEvent::Make);
    cls->AddEvent("OnCloseQuery", &TzsCloseQueryEvent::Make);
    cls->AddEvent("OnCanResize", &TzsCanResizeEvent::Make);
    // Ends the marking, so that the procedures a test adds later do not count as bindings and
    // Clear removes them.
    FScript->SetAddedBy(nullptr);
    FTarget = new TEvTarget(nullptr);
  }
  void TearDown() override
  {
    // The target has no owner and is deleted here, before the base teardown. Adapters may still be
    // attached at that point, which is the last case ClearDisconnectsTheAdapters covers.
    delete FTarget;
    LibraryTest::TearDown();
  }
  // Attaches a script procedure, as a script assigns it to the event.
  void Attach(const QString& event, const QString& proc)
  {
    // The procedure is passed by name. Text "0" detaches the event instead, and an unknown name
    // raises.
    Set("TEvTarget", event, Variant(static_cast<TObject*>(FTarget)), proc);
  }

  TEvTarget* FTarget = nullptr;
  QStringList FLog;
};

TEST_F(Events, ArgumentsReachTheProcedure)
{
  // Logs 1 when the sender arrives as the very object that fired the event, not merely as some
  // object.
  zstest::AddProc(FScript, "Clicked", {"Sender"}, false, [this](TzsProcVariable* p) {
    FLog << QString::number(p->Params(0)->Value().AsObject() == FTarget);
  });
  zstest::AddProc(FScript, "Down", {"Sender", "Button", "Shift", "X", "Y"}, false,
                  [this](TzsProcVariable* p) { FLog << Args(p).section(',', 1); });
  zstest::AddProc(FScript, "Move", {"Sender", "Shift", "X", "Y"}, false,
                  [this](TzsProcVariable* p) { FLog << Args(p).section(',', 1); });
  Attach("OnClick", "Clicked");
  // Written in lower case on purpose: the procedure is found whatever the case of its name.
  Attach("OnMouseDown", "down");
  Attach("OnMouseMove", "Move");
  FTarget->OnClick()(FTarget);
  FTarget->OnMouseDown()(FTarget, mbRight, TShiftState{ssShift, ssCtrl}, 10, 20);
  FTarget->OnMouseMove()(FTarget, TShiftState{ssAlt}, -1, 2);
  // Sets arrive as masks and enumerations as ordinals. Shift with Ctrl is 1 + 4 = 5, Alt alone is
  // 2, and mbRight is 1.
  EXPECT_EQ(FLog, QStringList({"1", "1,5,10,20", "2,-1,2"}));
}

// A "var " prefix declares a by-reference parameter. After the procedure returns, the adapter
// converts the parameter's value to the native type and stores it in the caller's variable.
TEST_F(Events, VarArgumentsAreWrittenBack)
{
  zstest::AddProc(FScript, "KeyDown", {"Sender", "var Key", "Shift"}, false,
                  [](TzsProcVariable* p) { p->Params(1)->SetValue(p->Params(1)->Value().AsInteger() + 1); });
  zstest::AddProc(FScript, "KeyPress", {"Sender", "var Key"}, false, [](TzsProcVariable* p) {
    // Answers 'a' with "b" and anything else with an empty text, so two presses in a row cover
    // both conversions.
    p->Params(1)->SetValue(VarToStr(p->Params(1)->Value()) == "a" ? "b" : "");
  });
  zstest::AddProc(FScript, "Close", {"Sender", "var Action"}, false,
                  [](TzsProcVariable* p) { p->Params(1)->SetValue(int(caFree)); });
  // Assigning a Boolean has to veto the close through the caller's own variable.
  zstest::AddProc(FScript, "CloseQuery", {"Sender", "var CanClose"}, false,
                  [](TzsProcVariable* p) { p->Params(1)->SetValue(false); });
  // Each of the three results depends on a different rule (doubled, fixed, negated), so arguments
  // written back in the wrong order would show: 10, 20, true becomes 20, 7, false.
  zstest::AddProc(FScript, "CanResize", {"Sender", "var W", "var H", "var R"}, false, [](TzsProcVariable* p) {
    p->Params(1)->SetValue(p->Params(1)->Value().AsInteger() * 2);
    p->Params(2)->SetValue(7);
    p->Params(3)->SetValue(!p->Params(3)->Value().AsBoolean());
  });
  Attach("OnKeyDown", "KeyDown");
  Attach("OnKeyPress", "KeyPress");
  Attach("OnClose", "Close");
  Attach("OnCloseQuery", "CloseQuery");
  Attach("OnCanResize", "CanResize");

  quint16 key = 65;
  FTarget->OnKeyDown()(FTarget, key, TShiftState());
  EXPECT_EQ(key, 66);
  QChar ch = u'a';
  FTarget->OnKeyPress()(FTarget, ch);
  EXPECT_EQ(ch, u'b');
  // ch is still 'b' from the first press, so this time the procedure answers with an empty text.
  FTarget->OnKeyPress()(FTarget, ch);
  EXPECT_EQ(ch, QChar());  // an empty text is no key
  TCloseAction action = caHide;
  FTarget->OnClose()(FTarget, action);
  EXPECT_EQ(action, caFree);
  bool canClose = true;
  FTarget->OnCloseQuery()(FTarget, canClose);
  EXPECT_FALSE(canClose);
  int w = 10, h = 20;
  bool resize = true;
  FTarget->OnCanResize()(FTarget, w, h, resize);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 7);
  EXPECT_FALSE(resize);
}

TEST_F(Events, ReentryIsDroppedAndCountsAreChecked)
{
  int runs = 0;
  zstest::AddProc(FScript, "Again", {"Sender"}, false, [this, &runs](TzsProcVariable*) {
    ++runs;
    // This inner call has to return without running the procedure. Otherwise it would recurse
    // without end.
    FTarget->OnClick()(FTarget);  // fires the same event from inside its handler
  });
  Attach("OnClick", "Again");
  FTarget->OnClick()(FTarget);
  EXPECT_EQ(runs, 1);

  zstest::AddProc(FScript, "TooMany", {"Sender", "Extra"}, false, [](TzsProcVariable*) {});
  zstest::AddProc(FScript, "TooFew", {"Sender"}, false, [](TzsProcVariable*) {});
  Attach("OnClick", "TooMany");
  // Attaching a procedure with the wrong number of parameters succeeds; the mismatch is raised
  // when the event fires. OnClick passes one argument and TooMany declares two.
  EXPECT_THROW(FTarget->OnClick()(FTarget), EInvalidOperation);
  Attach("OnCloseQuery", "TooFew");
  bool canClose = true;
  // The opposite mismatch: two arguments are passed and TooFew declares one.
  EXPECT_THROW(FTarget->OnCloseQuery()(FTarget, canClose), EInvalidOperation);
  // A name that does not exist is refused at once, on assignment.
  EXPECT_THROW(Attach("OnClick", "NoSuchProc"), Exception);
}

TEST_F(Events, ClearDisconnectsTheAdapters)
{
  zstest::AddProc(FScript, "Clicked", {"Sender"}, false, [](TzsProcVariable*) {});
  Attach("OnClick", "Clicked");
  // Confirms the event was connected, as the check after Clear would otherwise pass without
  // proving anything.
  ASSERT_TRUE(FTarget->OnClick().Assigned());
  FScript->Clear();
  EXPECT_FALSE(FTarget->OnClick().Assigned());

  // An event that another handler took over keeps that handler.
  zstest::AddProc(FScript, "Clicked", {"Sender"}, false, [](TzsProcVariable*) {});
  Attach("OnClick", "Clicked");
  TEvTarget other(nullptr);
  // The event now holds another object's method while the adapter still exists in the script. On
  // Clear the adapter must therefore reset the event only if it still points to itself.
  FTarget->SetOnClick(TNotifyEvent(&other, &TEvTarget::Noop));
  FScript->Clear();
  EXPECT_TRUE(FTarget->OnClick().Assigned());

  // An adapter whose procedure was removed does nothing.
  TzsProcVariable* proc = zstest::AddProc(FScript, "Clicked", {"Sender"}, false, [](TzsProcVariable*) {});
  Attach("OnClick", "Clicked");
  // Remove only takes the procedure out of the script, so the test frees it afterwards. The
  // adapter stays attached with its procedure gone.
  FScript->Remove(proc);
  proc->Free();
  // There is no expectation here: the call passes by returning without a crash or an exception.
  FTarget->OnClick()(FTarget);
  FScript->Clear();

  // Freeing the object first leaves nothing to disconnect.
  auto* gone = new TEvTarget(nullptr);
  zstest::AddProc(FScript, "Clicked", {"Sender"}, false, [](TzsProcVariable*) {});
  // Calls Set directly because Attach is tied to FTarget.
  Set("TEvTarget", "OnClick", Variant(static_cast<TObject*>(gone)), "Clicked");
  delete gone;
  // The adapter must have noticed that its object is gone, as resetting the event now would write
  // to freed memory.
  FScript->Clear();
}

namespace {

// Adapters are items of the script like its procedures, so they are counted by their base type;
// each match adds 1.
int AdapterCount(TzsScript* script)
{
  int n = 0;
  for (int i = 0; i < script->Count(); ++i)
    n += dynamic_cast<TzsCustomEvent*>(script->ItemAt(i)) != nullptr;
  return n;
}

}  // namespace

TEST_F(Events, ReassigningAnEventReplacesItsAdapter)
{
  int first = 0, second = 0;
  zstest::AddProc(FScript, "First", {"Sender"}, false, [&first](TzsProcVariable*) { ++first; });
  zstest::AddProc(FScript, "Second", {"Sender"}, false, [&second](TzsProcVariable*) { ++second; });
  // The loop ends at i = 49, which is odd, so Second is the procedure left attached.
  for (int i = 0; i < 50; ++i)
    Attach("OnClick", i % 2 ? "Second" : "First");
  // First has too few parameters for a key event, but this event is never fired, so only the
  // adapter's existence matters.
  Attach("OnKeyDown", "First");
  EXPECT_EQ(AdapterCount(FScript), 2);  // one per event
  FTarget->OnClick()(FTarget);
  // One firing runs one procedure. A sum above 1 would mean replaced adapters were still
  // connected.
  EXPECT_EQ(first + second, 1);
  EXPECT_EQ(second, 1);

  // Clearing the event frees its adapter.
  Attach("OnClick", "0");
  EXPECT_FALSE(FTarget->OnClick().Assigned());
  // The one left belongs to OnKeyDown, which clearing OnClick must not touch.
  EXPECT_EQ(AdapterCount(FScript), 1);

  // A handler that assigns its own event while it runs: the running adapter
  // survives the call, and the next assignment frees it.
  int runs = 0;
  zstest::AddProc(FScript, "Reassign", {"Sender"}, false, [this, &runs](TzsProcVariable*) {
    ++runs;
    // Replaces the adapter that is running at this moment. Freeing it here would destroy the
    // object whose call is still on the stack.
    Attach("OnClick", "Reassign");
  });
  Attach("OnClick", "Reassign");
  for (int i = 0; i < 10; ++i)
    FTarget->OnClick()(FTarget);
  // Each firing runs the procedure once, so the newly attached adapter is not blocked by the
  // re-entry guard of the one it replaced.
  EXPECT_EQ(runs, 10);
  // At most three remain: the one for OnKeyDown, the current one for OnClick, and one replaced
  // adapter still waiting to be freed. Without the delayed freeing they would grow with each
  // firing.
  EXPECT_LE(AdapterCount(FScript), 3);
  Attach("OnClick", "First");
  // This assignment happens outside any handler, so the waiting adapter is freed and one per event
  // is left.
  EXPECT_EQ(AdapterCount(FScript), 2);
}
