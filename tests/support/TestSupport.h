// Helpers shared by the test folders: fixture paths, scratch folders and
// running the external tools that check our output.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <functional>
#include <ostream>

// Lets test failures show QString values as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
  *os << '"' << s.toStdString() << '"';
}

namespace velmora::test {

// Path of a fixture file below tests/.
QString fixturePath(const QString& relative);

// Path below the source tree, and below this test program's own folder of
// tests (tests/<folder>/). The folders come from a small unit the build
// generates for each test program (cmake/TestPaths.cpp.in), so that no other
// unit carries the checkout's path and a compiler cache serves every checkout.
QString sourcePath(const QString& relative);
QString testDirPath(const QString& relative);

// The sample host program, or an empty string where the test program is not
// given one.
QString sampleProgram();

// Result of an external program run to completion.
struct ToolResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs a program with arguments (no shell), feeding `input` on stdin.
ToolResult runTool(const QString& program, const QStringList& args, const QByteArray& input = {},
                   int timeoutMs = 120000);

// True when the program is on PATH.
bool haveTool(const QString& program);

// The system's python, which has the Debian packages' modules (xlrd...).
inline const QString SystemPython = QStringLiteral("/usr/bin/python3");

// Runs work(0) .. work(count - 1) in as many child processes at the same
// time and waits for them all. True when every child finished without an
// exception. The children share nothing but the file system with the test.
bool runInChildProcesses(int count, const std::function<void(int)>& work);

// Bytes of heap memory the process holds now (what the allocator handed out
// and was not freed), so a test can bound what one operation keeps.
std::size_t heapBytesInUse();

// LibreOffice converts the file into Format ("fods", or "csv" with its
// filter options after a colon) in Dir and returns the converted bytes
// (empty on failure, with the test failed).
QByteArray convertWithLibreOffice(const QString& Path, const QString& Format, const QTemporaryDir& Dir);

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name))
  {
    FOld = qgetenv(name);
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  ~ScopedEnv()
  {
    if (FHad) {
      qputenv(FName, FOld);
    } else {
      qunsetenv(FName);
    }
  }

 private:
  const char* FName;
  bool FHad;
  QByteArray FOld;
};

}  // namespace velmora::test
