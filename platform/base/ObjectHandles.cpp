/*
 * Maps live objects to numbers and back, so that a number can stand for an object without showing
 * its address. ObjectToHandle marks the object and registers it in one process-wide table, the two
 * lookups go from number to object, and ReleaseObjectHandle takes the object out again. Two maps
 * hold the same pairs in opposite directions and change together under one mutex.
 */
#include "platform/base/ObjectHandles.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"

namespace velmora {

namespace {

class HandleTable {
 public:
  qint64 HandleOf(TObject* obj)
  {
    std::lock_guard lock(FMutex);
    auto found = FByObject.find(obj);
    if (found != FByObject.end()) return found->second;
    // The first handle is 1, which leaves 0 free to stand for nullptr.
    const qint64 handle = ++FLastHandle;
    FByObject.emplace(obj, handle);
    FByHandle.emplace(handle, obj);
    FCount.store(FByObject.size(), std::memory_order_release);
    return handle;
  }

  TObject* ObjectOf(qint64 handle)
  {
    std::lock_guard lock(FMutex);
    auto found = FByHandle.find(handle);
    return found == FByHandle.end() ? nullptr : found->second;
  }

  bool WasIssued(qint64 handle)
  {
    std::lock_guard lock(FMutex);
    // Numbers are given out without gaps, so with FLastHandle at 5, handle 3 was issued and 6 was
    // not.
    return handle > 0 && handle <= FLastHandle;
  }

  void Release(const TObject* obj) noexcept
  {
    // Most objects never cross into a Variant: skip the lock when the table is empty.
    if (FCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(FMutex);
    auto found = FByObject.find(const_cast<TObject*>(obj));
    if (found == FByObject.end()) return;
    FByHandle.erase(found->second);
    FByObject.erase(found);
    FCount.store(FByObject.size(), std::memory_order_release);
  }

 private:
  std::mutex FMutex;
  std::unordered_map<TObject*, qint64> FByObject;
  std::unordered_map<qint64, TObject*> FByHandle;
  qint64 FLastHandle = 0;
  // Mirrors FByObject.size(), so that Release can see an empty table without taking the mutex.
  std::atomic<size_t> FCount{0};
};

HandleTable& Table()
{
  // Never destroyed: objects freed during static destruction still release their handles.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

qint64 ObjectToHandle(TObject* obj)
{
  if (!obj) return 0;
  // Set before registration, because ReleaseObjectHandle goes to the table only for objects that
  // carry this flag.
  obj->FHasHandle.store(true, std::memory_order_relaxed);
  return Table().HandleOf(obj);
}

TObject* HandleToObject(qint64 handle)
{
  if (handle == 0) return nullptr;
  if (TObject* obj = Table().ObjectOf(handle)) return obj;
  if (Table().WasIssued(handle))
    throw EInvalidPointer(
        QStringLiteral("Invalid object reference %1: the object has been freed").arg(handle));
  throw EInvalidPointer(QStringLiteral("Invalid object reference %1: no such object").arg(handle));
}

TObject* TryHandleToObject(qint64 handle) noexcept
{
  return handle == 0 ? nullptr : Table().ObjectOf(handle);
}

void ReleaseObjectHandle(const TObject* obj) noexcept
{
  if (obj && obj->FHasHandle.load(std::memory_order_relaxed)) Table().Release(obj);
}

}  // namespace velmora
