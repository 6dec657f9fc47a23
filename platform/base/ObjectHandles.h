// Process-wide table of weak object handles.
//
// Scripts, report expressions and the host's cargo never see an object's
// address. An object that crosses into a Variant is registered here and is
// represented by a handle number; turning the number back into an object looks
// it up, so a stale or forged number can never reach memory. Handles come from
// a monotonic counter and are never reused within a process, so a handle of a
// freed object cannot alias a newer object. `TObject`'s destructor removes the
// object from the table.
//
// The table is guarded by a mutex: objects may be destroyed on worker threads.
#pragma once

#include <QtGlobal>

namespace velmora {

class TObject;

// The handle of `obj`: 0 for nullptr; registers the object on first use; the
// same live object always gives the same handle.
qint64 ObjectToHandle(TObject* obj);

// The live object of `handle`: nullptr for 0; raises EInvalidPointer for a
// handle whose object was freed or that was never given out.
TObject* HandleToObject(qint64 handle);

// As HandleToObject, but nullptr for 0, a freed object or an unknown handle.
TObject* TryHandleToObject(qint64 handle) noexcept;

// Removes `obj` from the table (nothing when it was never registered). Called
// from TObject's destructor.
void ReleaseObjectHandle(const TObject* obj) noexcept;

}  // namespace velmora
