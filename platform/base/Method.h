// Method pointers: an event handler set from code, bound to a target object
// and one of its member functions.
//
//   TNotifyEvent OnClick(this, &THarbourVL::DoClick);
//   if (OnClick) OnClick(Sender);
//   if (report->OnProgress() == TProgressEvent(this, &THarbourVL::DoProgress)) ...
//
// Two method pointers are equal when they have the same target and the same
// member function; all empty pointers are equal. TMethod is the untyped form
// (what the published-property registry reads and writes for tkMethod
// properties); every TMethodPtr converts to it and back without loss.
#pragma once

#include <array>
#include <cstring>
#include <type_traits>

#include "platform/base/Exceptions.h"

namespace velmora {

class TObject;

struct TMethod {
  // The target object; the callee's `this`.
  void* Data = nullptr;
  // The typed call thunk, stored untyped; nullptr for an empty method.
  void (*Code)() = nullptr;
  // The member function pointer's bytes (zero padded).
  std::array<unsigned char, 2 * sizeof(void*)> Member{};

  bool Assigned() const { return Code != nullptr; }
  bool operator==(const TMethod&) const = default;
};

template <class Signature>
class TMethodPtr;

template <class R, class... Args>
class TMethodPtr<R(Args...)> {
 public:
  TMethodPtr() = default;
  TMethodPtr(std::nullptr_t) {}

  // Binds `member` of `target`. The member may be const.
  template <class C, class M>
  TMethodPtr(C* target, M C::*member)
  {
    static_assert(std::is_member_function_pointer_v<M C::*>, "bind a member function");
    static_assert(sizeof(member) <= sizeof(FMethod.Member), "member pointer too large");
    if (!target || !member) return;
    FMethod.Data = const_cast<std::remove_const_t<C>*>(target);
    FMethod.Code = reinterpret_cast<void (*)()>(&Invoke<C, M C::*>);
    std::memcpy(FMethod.Member.data(), &member, sizeof(member));
  }

  // The typed form of an untyped method (as read from a published property).
  static TMethodPtr FromMethod(const TMethod& method)
  {
    TMethodPtr result;
    result.FMethod = method;
    return result;
  }
  const TMethod& Method() const { return FMethod; }

  bool Assigned() const { return FMethod.Assigned(); }
  explicit operator bool() const { return Assigned(); }
  void* Target() const { return FMethod.Data; }

  // Calls the member on its target. Raises EInvalidOperation when empty.
  R operator()(Args... args) const
  {
    if (!FMethod.Code) throw EInvalidOperation(QStringLiteral("Call of an unassigned method pointer"));
    return reinterpret_cast<Thunk>(FMethod.Code)(FMethod, std::forward<Args>(args)...);
  }

  bool operator==(const TMethodPtr& other) const { return FMethod == other.FMethod; }

 private:
  using Thunk = R (*)(const TMethod&, Args...);

  template <class C, class MP>
  static R Invoke(const TMethod& method, Args... args)
  {
    MP member;
    std::memcpy(&member, method.Member.data(), sizeof(member));
    return (static_cast<C*>(method.Data)->*member)(std::forward<Args>(args)...);
  }

  TMethod FMethod;
};

// The platform's plain event: code events for the host, never written to templates.
using TNotifyEvent = TMethodPtr<void(TObject* Sender)>;

}  // namespace velmora
