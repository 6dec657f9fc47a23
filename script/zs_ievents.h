// Event adapters: a script procedure serving as the handler of a native
// event property. One adapter class per native event signature; the event
// helper creates one when a script assigns a procedure to the event, and
// the script's name table owns it. The adapter converts the native
// arguments into the procedure's parameters, runs the procedure and copies
// the by-reference arguments back.
//
// An adapter that is freed while the native object still points at it (the
// script was cleared or destroyed) takes itself out of every event property
// of that object, so the object never calls a freed adapter; an adapter
// whose procedure was removed from the script does nothing when it fires.
#pragma once

#include <span>

#include "platform/base/Method.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Forms.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_typeutils.h"

namespace velmora {

// The adapters' common part: holding the object and the procedure, running
// the procedure, and disconnecting from the object when freed.
class TzsAdapterBase : public TzsCustomEvent {
  VELMORA_CLASS(TzsAdapterBase, TzsCustomEvent)

 public:
  TzsAdapterBase(TObject* AObject, TzsProcVariable* AHandler);
  ~TzsAdapterBase() override;

  // Runs the procedure with the arguments (one per parameter it declares);
  // false, doing nothing, when it is already running or has been freed. EInvalidOperation when
  // the procedure declares more parameters than the event passes or fewer
  // than `Needed`.
  bool InvokeHandler(std::span<const TzsConst> Args, int Needed = 0);
  // The value of the procedure's parameter `N` after it ran.
  Variant ParamValue(int N) const;

 private:
  qint64 FInstanceHandle;
  qint64 FHandlerHandle;
};

// Each adapter: Make (the TzsEventClass a binding module names), the native
// handler DoEvent and GetMethod, which gives DoEvent bound to the adapter.
class TzsNotifyEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsNotifyEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender);
};

class TzsMouseEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsMouseEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

class TzsMouseMoveEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsMouseMoveEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, TShiftState Shift, int X, int Y);
};

class TzsKeyEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsKeyEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, quint16& Key, TShiftState Shift);
};

class TzsKeyPressEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsKeyPressEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, QChar& Key);
};

class TzsCloseEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsCloseEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, TCloseAction& Action);
};

class TzsCloseQueryEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsCloseQueryEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, bool& CanClose);
};

class TzsCanResizeEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsCanResizeEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
};

}  // namespace velmora
