/*
 * Resolves test paths from folders fixed at build time, measures heap use, and runs external
 * programs and forked children to completion. runTool and runInChildProcesses report failure
 * through their return values, leaving the verdict to the caller, while convertWithLibreOffice
 * builds on runTool and fails the current test itself.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer run-time (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velmora::test {

// Defined in the unit the build generates for each test program.
extern const char* const SourceDir;
extern const char* const TestDir;
extern const char* const SampleProgram;

std::size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer replaces malloc, so glibc's own counters would miss these allocations.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped separately and counted in hblkhd, so uordblks alone would miss them.
  return info.uordblks + info.hblkhd;
#endif
}

QString fixturePath(const QString& relative)
{
  return sourcePath(QStringLiteral("tests/") + relative);
}

QString sourcePath(const QString& relative)
{
  return QString::fromUtf8(SourceDir) + u'/' + relative;
}

QString testDirPath(const QString& relative)
{
  return QString::fromUtf8(TestDir) + u'/' + relative;
}

QString sampleProgram()
{
  return QString::fromUtf8(SampleProgram);
}

// The timeout applies to starting and to finishing separately, so a call can take up to about
// twice timeoutMs.
ToolResult runTool(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs)
{
  ToolResult result;
  QProcess process;
  process.start(program, args);
  if (!process.waitForStarted(timeoutMs)) {
    // The exit code keeps its initial -1 here and on a timeout, so a comparison with 0 also
    // catches these cases.
    result.err = "cannot start " + program.toUtf8();
    return result;
  }
  if (!input.isEmpty()) process.write(input);
  // Closed even without input, so a program that reads stdin to its end does not wait forever.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    result.err = "timed out: " + program.toUtf8();
    return result;
  }
  // A crashed program has no meaningful exit code, so it is reported as -1.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

bool haveTool(const QString& program)
{
  return !QStandardPaths::findExecutable(program).isEmpty();
}

bool runInChildProcesses(int count, const std::function<void(int)>& work)
{
  std::fflush(nullptr);  // nothing buffered is written twice
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    // The child works on a copy of the parent's memory, so nothing but its exit status comes back
    // from here.
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        work(i);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", i, e.what());
        code = 1;
      } catch (...) {
        code = 1;
      }
      ::_exit(code);  // no test-framework or leak reporting in the child
    }
    // A failed fork returns -1 and is not recorded. With 3 asked for and 2 started, the result is
    // false, yet both are still waited for.
    if (pid > 0) children.push_back(pid);
  }
  bool ok = int(children.size()) == count;
  for (const pid_t pid : children) {
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal fails WIFEXITED. The wait comes before this test, so children
    // after a failed one are still reaped.
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

QByteArray convertWithLibreOffice(const QString& Path, const QString& Format, const QTemporaryDir& Dir)
{
  // A profile of its own, so that runs at the same time do not meet.
  const QString profile = QStringLiteral("-env:UserInstallation=file://") + Dir.filePath("lo-profile");
  const QString outDir = Dir.filePath("converted");
  // Copies the input, not the converted result; QFile::copy does not overwrite an existing file.
  if (qEnvironmentVariableIsSet("VELMORA_KEEP_CONVERTED"))
    QFile::copy(Path, qEnvironmentVariable("VELMORA_KEEP_CONVERTED"));
  const ToolResult result = runTool(
      QStringLiteral("soffice"),
      {profile, "--headless", "--norestore", "--convert-to", Format, "--outdir", outDir, Path}, {}, 180000);
  // Rebuilds the output name: "report.v2.xlsx" with Format "csv:44,34" gives "report.v2.csv",
  // since only the last suffix is dropped and the filter options are cut at the colon.
  const QString converted =
      outDir + "/" + QFileInfo(Path).completeBaseName() + "." + Format.section(':', 0, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err.constData();
  QFile file(converted);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << result.out.constData() << result.err.constData();
  return file.isOpen() ? file.readAll() : QByteArray();
}

}  // namespace velmora::test
