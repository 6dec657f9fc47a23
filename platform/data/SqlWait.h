// Driver calls that wait for a server (connecting, running a statement)
// with a time-out and a way to stop them.
//
// The call runs on a worker thread while the calling thread waits for it:
// the innermost wait scope's handler runs there about four times a second
// (a report shows its progress and keeps its windows answering) and may ask
// to stop. At the time-out, or when asked to stop, the driver is told to
// cancel (the server's cancel request for PostgreSQL, SQLCancel over ODBC,
// the client library's cancel for Firebird and SQLite, sent from a thread
// of its own as it may wait for the server too); a call that still has not
// returned a second later (a connect: at once) has its sockets (and the
// cancel's) shut down, which ends any wait on a server that never answers. Only one thread uses the driver
// at any time: the caller does not touch the connection while it waits.
#pragma once

#include <QSqlDatabase>
#include <QtGlobal>
#include <functional>
#include <vector>

class QSqlQuery;

namespace velmora {

// What the thread does while a driver call waits. The handler returns true
// to stop the call. Scopes nest; the innermost one is asked.
class TSQLWaitScope {
 public:
  using THandler = std::function<bool()>;
  explicit TSQLWaitScope(THandler Handler);
  ~TSQLWaitScope();
  TSQLWaitScope(const TSQLWaitScope&) = delete;
  TSQLWaitScope& operator=(const TSQLWaitScope&) = delete;

  // The innermost handler's answer; false without a scope.
  static bool StopWanted();

 private:
  THandler FHandler;
  TSQLWaitScope* FOuter;
};

// The stream sockets of the process (TCP and local), by inode: a socket a
// driver opened is known by its inode even after its descriptor number is
// used again.
using TSocketInodes = std::vector<quint64>;
TSocketInodes OpenSocketInodes();

class TSQLDriverCall {
 public:
  enum TEnd { ceDone, ceTimedOut, ceStopped };

  // `Seconds` <= 0: no time-out. `Sockets` gives the sockets to shut down
  // when a cancel does not end the call.
  TSQLDriverCall(const QSqlDatabase& Database, int Seconds, std::function<TSocketInodes()> Sockets);
  // The statement that runs (ODBC cancels by the statement's handle).
  void SetStatement(const QSqlQuery& Query);
  // Runs `Work` and tells how the wait ended; `Result` is Work's result
  // (false when the wait did not end by itself). What Work raises is raised
  // again here when the wait ended by itself.
  TEnd Run(const std::function<bool()>& Work, bool& Result);

 private:
  void Cancel() const;
  void ShutDownSockets() const;
  // Shuts down the process's stream sockets of these inodes (sorted).
  static void ShutDown(const TSocketInodes& Inodes);

  QSqlDatabase FDatabase;
  int FSeconds;
  std::function<TSocketInodes()> FSockets;
  void* FStatement = nullptr;
};

}  // namespace velmora
