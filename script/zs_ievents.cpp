/*
 * Connects events of platform objects to handlers written in a script. Make creates an adapter for
 * an object and a handler, and GetMethod supplies the method pointer to store in the object's
 * event property. When the event fires, DoEvent packs its arguments into an array and
 * InvokeHandler copies them into the handler's parameters and runs it. Events with reference
 * arguments then read the parameters back, but only if the handler ran. Handles kept beside the
 * raw pointers reveal whether the object or the handler has been freed.
 */
#include "script/zs_ievents.h"

#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/TypInfo.h"

namespace velmora {

// The handles are taken now, while both objects are alive, because a raw pointer alone cannot show
// later that its object is gone.
TzsAdapterBase::TzsAdapterBase(TObject* AObject, TzsProcVariable* AHandler)
    : TzsCustomEvent(AObject, AHandler),
      FInstanceHandle(ObjectToHandle(AObject)),
      FHandlerHandle(ObjectToHandle(AHandler))
{
}

TzsAdapterBase::~TzsAdapterBase()
{
  // The object may have been freed first; only a live object is touched.
  TObject* instance = TryHandleToObject(FInstanceHandle);
  if (!instance || instance != FInstance) return;
  // Only event properties that still point to this adapter are cleared; one reassigned since then
  // keeps its new handler. Without this step the object would call into a destroyed adapter at its
  // next event.
  for (const auto& prop : GetPropList(instance))
    if (prop->Kind() == tkMethod && GetMethodProp(instance, prop.get()).Data == this)
      SetMethodProp(instance, prop.get(), TMethod());
}

// Needed is the smallest number of parameters the handler may declare. A true result means the
// handler ran and its parameters can be read back.
bool TzsAdapterBase::InvokeHandler(std::span<const TzsConst> Args, int Needed)
{
  // The event is dropped when the handler is gone or already running. The second case matters
  // because a nested call would overwrite the parameters of the outer one, which live in the
  // handler itself.
  if (TryHandleToObject(FHandlerHandle) != FHandler || FHandler->Executing()) return false;
  const int count = FHandler->ParamCount();
  // A handler may leave out trailing parameters down to Needed. The key event passes 3 arguments
  // with Needed 2, so handlers with 2 or 3 parameters run, while 1 or 4 raise an error.
  if (count > int(Args.size()) || count < Needed)
    throw EInvalidOperation(QStringLiteral("Event handler %1 must declare %2 parameters, not %3")
                                .arg(FHandler->Name())
                                .arg(Args.size())
                                .arg(count));
  for (int i = 0; i < count; ++i)
    FHandler->Params(i)->SetValue(zsConstToVariant(Args[size_t(i)]));
  RunHandler();
  return true;
}

// Reads a parameter as the handler left it. N must lie below the Needed value passed to
// InvokeHandler, since parameters beyond that may not exist.
Variant TzsAdapterBase::ParamValue(int N) const
{
  return FHandler->Params(N)->Value();
}

namespace {

TzsConst Obj(TObject* o)
{
  return TzsConst::ObjectRef(o);
}

}  // namespace

TzsCustomEvent* TzsNotifyEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsNotifyEvent(AObject, AHandler);
}
TMethod TzsNotifyEvent::GetMethod()
{
  // The method is bound to this adapter, and the base destructor recognises its own event
  // properties by that binding.
  return TNotifyEvent(this, &TzsNotifyEvent::DoEvent).Method();
}
void TzsNotifyEvent::DoEvent(TObject* Sender)
{
  const TzsConst args[] = {Obj(Sender)};
  InvokeHandler(args);
}

TzsCustomEvent* TzsMouseEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsMouseEvent(AObject, AHandler);
}
TMethod TzsMouseEvent::GetMethod()
{
  return TMouseEvent(this, &TzsMouseEvent::DoEvent).Method();
}
void TzsMouseEvent::DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // The order must match the parameters a script handler declares, since they are filled by
  // position. The shift state travels as the integer form of its set.
  const TzsConst args[] = {Obj(Sender), TzsConst::Integer(Button), TzsConst::Integer(qint32(Shift.ToInt())),
                           TzsConst::Integer(X), TzsConst::Integer(Y)};
  InvokeHandler(args);
}

TzsCustomEvent* TzsMouseMoveEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsMouseMoveEvent(AObject, AHandler);
}
TMethod TzsMouseMoveEvent::GetMethod()
{
  return TMouseMoveEvent(this, &TzsMouseMoveEvent::DoEvent).Method();
}
void TzsMouseMoveEvent::DoEvent(TObject* Sender, TShiftState Shift, int X, int Y)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::Integer(qint32(Shift.ToInt())), TzsConst::Integer(X),
                           TzsConst::Integer(Y)};
  InvokeHandler(args);
}

TzsCustomEvent* TzsKeyEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsKeyEvent(AObject, AHandler);
}
TMethod TzsKeyEvent::GetMethod()
{
  return TKeyEvent(this, &TzsKeyEvent::DoEvent).Method();
}
void TzsKeyEvent::DoEvent(TObject* Sender, quint16& Key, TShiftState Shift)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::Integer(Key), TzsConst::Integer(qint32(Shift.ToInt()))};
  // Needed is 2 because parameter 1 is read back; Shift may be left out. The result is cut to 16
  // bits, so a script value of 65537 becomes key 1.
  if (InvokeHandler(args, 2)) Key = quint16(ParamValue(1).AsInteger());
}

TzsCustomEvent* TzsKeyPressEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsKeyPressEvent(AObject, AHandler);
}
TMethod TzsKeyPressEvent::GetMethod()
{
  return TKeyPressEvent(this, &TzsKeyPressEvent::DoEvent).Method();
}
void TzsKeyPressEvent::DoEvent(TObject* Sender, QChar& Key)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::WideChar(Key)};
  if (!InvokeHandler(args, 2)) return;
  // An empty text means no key (the character 0), which the control ignores.
  const QString text = VarToStr(ParamValue(1));
  // Only the first character counts: a handler that sets "ab" passes on "a".
  Key = text.isEmpty() ? QChar() : text[0];
}

TzsCustomEvent* TzsCloseEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsCloseEvent(AObject, AHandler);
}
TMethod TzsCloseEvent::GetMethod()
{
  return TCloseEvent(this, &TzsCloseEvent::DoEvent).Method();
}
void TzsCloseEvent::DoEvent(TObject* Sender, TCloseAction& Action)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::Integer(Action)};
  // If the handler did not run, Action keeps the value the caller set.
  if (InvokeHandler(args, 2)) Action = TCloseAction(ParamValue(1).AsInteger());
}

TzsCustomEvent* TzsCloseQueryEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsCloseQueryEvent(AObject, AHandler);
}
TMethod TzsCloseQueryEvent::GetMethod()
{
  return TCloseQueryEvent(this, &TzsCloseQueryEvent::DoEvent).Method();
}
void TzsCloseQueryEvent::DoEvent(TObject* Sender, bool& CanClose)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::Boolean(CanClose)};
  // The handler starts with the caller's answer in its parameter, so one that never assigns it
  // leaves the decision as it was.
  if (InvokeHandler(args, 2)) CanClose = ParamValue(1).AsBoolean();
}

TzsCustomEvent* TzsCanResizeEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsCanResizeEvent(AObject, AHandler);
}
TMethod TzsCanResizeEvent::GetMethod()
{
  return TCanResizeEvent(this, &TzsCanResizeEvent::DoEvent).Method();
}
void TzsCanResizeEvent::DoEvent(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)
{
  const TzsConst args[] = {Obj(Sender), TzsConst::Integer(NewWidth), TzsConst::Integer(NewHeight),
                           TzsConst::Boolean(Resize)};
  // Parameters 1 to 3 are all read back, so the handler must declare all four; one with only three
  // raises an error in InvokeHandler.
  if (!InvokeHandler(args, 4)) return;
  NewWidth = ParamValue(1).AsInteger();
  NewHeight = ParamValue(2).AsInteger();
  Resize = ParamValue(3).AsBoolean();
}

}  // namespace velmora
