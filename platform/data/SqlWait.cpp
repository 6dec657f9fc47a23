#include "platform/data/SqlWait.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {

namespace {

thread_local TSQLWaitScope* InnermostWaitScope = nullptr;

// A function of a client library the driver has loaded; nullptr when it is
// not loaded (the driver is not in use, so there is nothing to cancel).
void* DriverLibrarySymbol(const char* Library, const char* Name)
{
  void* library = dlopen(Library, RTLD_NOLOAD | RTLD_LAZY);
  if (!library) return nullptr;
  void* symbol = dlsym(library, Name);
  // The driver keeps the library loaded.
  dlclose(library);
  return symbol;
}

// Calls `Visit(descriptor, inode)` for every stream socket of the process.
template <class TVisit>
void ForEachStreamSocket(const TVisit& Visit)
{
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    struct stat info {};
    if (fd == own || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) continue;
    Visit(fd, quint64(info.st_ino));
  }
  closedir(dir);
}

// A pointer held by a driver's handle of the type named (nullptr otherwise).
void* HandlePointer(const QVariant& Handle, const char* TypeName)
{
  if (!Handle.isValid() || qstrcmp(Handle.typeName(), TypeName) != 0 ||
      Handle.metaType().sizeOf() != int(sizeof(void*)))
    return nullptr;
  return *static_cast<void* const*>(Handle.constData());
}

// libpq's cancel request, made before the call runs (it reads the
// connection, which the worker then uses) and sent from the waiting thread.
class TPostgresCancel {
 public:
  explicit TPostgresCancel(void* Connection)
  {
    using TGet = void* (*)(void*);
    if (!Connection) return;
    if (const auto get = reinterpret_cast<TGet>(DriverLibrarySymbol("libpq.so.5", "PQgetCancel")))
      FCancel = get(Connection);
  }
  ~TPostgresCancel()
  {
    using TFree = void (*)(void*);
    if (!FCancel) return;
    if (const auto release = reinterpret_cast<TFree>(DriverLibrarySymbol("libpq.so.5", "PQfreeCancel")))
      release(FCancel);
  }
  TPostgresCancel(const TPostgresCancel&) = delete;
  TPostgresCancel& operator=(const TPostgresCancel&) = delete;

  void Send() const
  {
    using TSend = int (*)(void*, char*, int);
    if (!FCancel) return;
    char error[256];
    if (const auto send = reinterpret_cast<TSend>(DriverLibrarySymbol("libpq.so.5", "PQcancel")))
      send(FCancel, error, int(sizeof error));
  }

 private:
  void* FCancel = nullptr;
};

}  // namespace

// --- wait scopes -------------------------------------------------------------

TSQLWaitScope::TSQLWaitScope(THandler Handler) : FHandler(std::move(Handler)), FOuter(InnermostWaitScope)
{
  InnermostWaitScope = this;
}

TSQLWaitScope::~TSQLWaitScope()
{
  InnermostWaitScope = FOuter;
}

bool TSQLWaitScope::StopWanted()
{
  return InnermostWaitScope && InnermostWaitScope->FHandler && InnermostWaitScope->FHandler();
}

TSocketInodes OpenSocketInodes()
{
  TSocketInodes inodes;
  ForEachStreamSocket([&inodes](int, quint64 Inode) { inodes.push_back(Inode); });
  std::sort(inodes.begin(), inodes.end());
  return inodes;
}

// --- driver calls ------------------------------------------------------------

TSQLDriverCall::TSQLDriverCall(const QSqlDatabase& Database, int Seconds,
                               std::function<TSocketInodes()> Sockets)
    : FDatabase(Database), FSeconds(Seconds), FSockets(std::move(Sockets))
{
}

void TSQLDriverCall::SetStatement(const QSqlQuery& Query)
{
  // Qt's ODBC driver hands its statement handle (SQLHANDLE) over as a
  // plain void*.
  if (!Query.result() || !FDatabase.driverName().startsWith(QLatin1String("QODBC"))) return;
  FStatement = HandlePointer(Query.result()->handle(), "void*");
}

void TSQLDriverCall::Cancel() const
{
  const QVariant handle = FDatabase.driver() ? FDatabase.driver()->handle() : QVariant();
  if (FStatement) {
    using TCancel = short (*)(void*);
    if (const auto cancel = reinterpret_cast<TCancel>(DriverLibrarySymbol("libodbc.so.2", "SQLCancel")))
      cancel(FStatement);
  } else if (void* db = HandlePointer(handle, "sqlite3*")) {
    using TInterrupt = void (*)(void*);
    if (const auto interrupt =
            reinterpret_cast<TInterrupt>(DriverLibrarySymbol("libsqlite3.so.0", "sqlite3_interrupt")))
      interrupt(db);
  } else if (FDatabase.driverName().startsWith(QLatin1String("QIBASE")) && handle.isValid() &&
             handle.metaType().sizeOf() == int(sizeof(unsigned int))) {
    // Qt's Firebird driver hands its isc_db_handle over as a plain unsigned
    // int. fb_cancel_operation(status, &database, fb_cancel_raise)
    using TCancel = intptr_t (*)(intptr_t*, unsigned int*, unsigned short);
    unsigned int db = *static_cast<const unsigned int*>(handle.constData());
    intptr_t status[20] = {};
    if (const auto cancel =
            reinterpret_cast<TCancel>(DriverLibrarySymbol("libfbclient.so.2", "fb_cancel_operation")))
      cancel(status, &db, 3);
  }
}

void TSQLDriverCall::ShutDownSockets() const
{
  if (FSockets) ShutDown(FSockets());
}

void TSQLDriverCall::ShutDown(const TSocketInodes& Inodes)
{
  ForEachStreamSocket([&Inodes](int Fd, quint64 Inode) {
    if (std::binary_search(Inodes.begin(), Inodes.end(), Inode)) shutdown(Fd, SHUT_RDWR);
  });
}

TSQLDriverCall::TEnd TSQLDriverCall::Run(const std::function<bool()>& Work, bool& Result)
{
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  struct TShared {
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    bool Result = false;
    std::exception_ptr Thrown;
    bool Cancelled = false;  // the cancel request returned
  };
  TShared shared;
  // PostgreSQL's cancel request is read from the connection before the
  // worker uses it.
  const TPostgresCancel postgres(FDatabase.driver() ? HandlePointer(FDatabase.driver()->handle(), "pg_conn*")
                                                    : nullptr);
  std::thread worker([&shared, &Work] {
    bool result = false;
    std::exception_ptr thrown;
    try {
      result = Work();
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(shared.Lock);
    shared.Result = result;
    shared.Thrown = thrown;
    shared.Done = true;
    shared.Finished.notify_all();
  });
  // A cancel request waits for the server too (libpq's waits until the
  // server closes the request's connection): it is sent from a thread of
  // its own, and the sockets it opened are shut down with the call's when
  // the server does not answer it either.
  std::thread canceller;
  TSocketInodes beforeCancel;
  const auto cancelSockets = [&beforeCancel] {
    TSocketInodes now = OpenSocketInodes(), added;
    std::set_difference(now.begin(), now.end(), beforeCancel.begin(), beforeCancel.end(),
                        std::back_inserter(added));
    return added;
  };

  const Clock::time_point start = Clock::now();
  Clock::time_point nextAsk = start + 250ms;
  Clock::time_point cancelled;
  TEnd end = ceDone;
  bool cut = false;
  std::exception_ptr failure;
  std::unique_lock<std::mutex> lock(shared.Lock);
  while (!shared.Done) {
    shared.Finished.wait_for(lock, 50ms);
    if (shared.Done) break;
    const Clock::time_point now = Clock::now();
    lock.unlock();
    if (end == ceDone) {
      if (FSeconds > 0 && now - start >= std::chrono::seconds(FSeconds)) {
        end = ceTimedOut;
      } else if (now >= nextAsk) {
        try {
          if (TSQLWaitScope::StopWanted()) end = ceStopped;
        } catch (...) {
          failure = std::current_exception();
          end = ceStopped;
        }
        nextAsk = Clock::now() + 250ms;
      }
      if (end != ceDone) {
        beforeCancel = OpenSocketInodes();
        canceller = std::thread([this, &postgres, &shared] {
          postgres.Send();
          Cancel();
          const std::lock_guard<std::mutex> done(shared.Lock);
          shared.Cancelled = true;
          shared.Finished.notify_all();
        });
        cancelled = Clock::now();
      }
    } else if (!cut && (now - cancelled >= 1s || !FDatabase.isValid())) {
      // A call without a connection (connecting) has nothing the driver
      // could cancel: its sockets are shut down at once.
      ShutDownSockets();
      ShutDown(cancelSockets());
      cut = true;
    }
    lock.lock();
  }
  const bool result = shared.Result;
  const std::exception_ptr thrown = shared.Thrown;
  if (canceller.joinable() && !shared.Cancelled &&
      !shared.Finished.wait_for(lock, 1s, [&shared] { return shared.Cancelled; })) {
    lock.unlock();
    ShutDown(cancelSockets());
    lock.lock();
  }
  lock.unlock();
  worker.join();
  if (canceller.joinable()) canceller.join();
  if (failure) std::rethrow_exception(failure);
  // What the call raised reaches the caller, unless it was cut short.
  if (thrown && end == ceDone) std::rethrow_exception(thrown);
  Result = end == ceDone && result;
  return end;
}

}  // namespace velmora
