// What every group of exported functions shares: the instance behind the
// host's pointer, the guard that keeps exceptions inside the library, text
// conversion at the boundary and bounded copies into host buffers.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "adapter/Clasevelmora.h"
#include "platform/base/Exceptions.h"
#include "velmora.h"

namespace velmora {

inline THarbourVL* vlxSelf(VlInstance* vl)
{
  return reinterpret_cast<THarbourVL*>(vl);
}

// Adds the message to the instance's error list, or writes it to stderr
// without an instance.
void vlxRecordError(THarbourVL* Self, const QString& Message);

// Records the exception being handled the same way; call it only inside a
// catch block.
void vlxRecordCurrentError(THarbourVL* Self);

// The instance whose exported function is running (nullptr outside one);
// the adapter's user-interface services list console messages with it.
THarbourVL* vlxCallingInstance();

// Marks Self as the calling instance for the lifetime of the object.
class TvlxCallScope {
 public:
  explicit TvlxCallScope(THarbourVL* Self);
  ~TvlxCallScope();
  TvlxCallScope(const TvlxCallScope&) = delete;
  TvlxCallScope& operator=(const TvlxCallScope&) = delete;

 private:
  THarbourVL* FPrevious;
};

// Runs Body for a live instance; FailValue for a null instance or when the
// body raises (the message then goes to the instance's error list).
template <class R, class F>
R vlxGuarded(VlInstance* vl, R FailValue, F&& Body)
{
  THarbourVL* self = vlxSelf(vl);
  if (!self) return FailValue;
  TvlxCallScope scope(self);
  try {
    return Body(self);
  } catch (...) {
    vlxRecordCurrentError(self);
  }
  return FailValue;
}

// Installs the user-interface services for the host's GUI flag: a GUI host
// on a real display gets windows, any other host (a console program, the
// offscreen platform) boxes that never wait, written to stderr and listed
// in the calling instance's errors. Services a test installed stay.
void vlxInstallHostUI(bool GUI);

// Host text (the library's ANSI code page) as a string; empty for NULL.
QString vlxHostText(const char* Text);

// A host path as text: "\" separators become "/".
QString vlxHostPath(const char* Path);

// Hands bytes back to the host: without a buffer, reports their count (and
// remembers it in Reported); with one, copies at most the count last
// reported, followed by a zero byte when Terminate is set. The count.
int32_t vlxHandBack(const QByteArray& Bytes, char* Buffer, int& Reported, bool Terminate);

}  // namespace velmora
