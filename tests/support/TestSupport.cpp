#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>

namespace velmora::test {

QString fixturePath(const QString& relative)
{
  return QStringLiteral(VELMORA_SOURCE_DIR "/tests/") + relative;
}

ToolResult runTool(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs)
{
  ToolResult result;
  QProcess process;
  process.start(program, args);
  if (!process.waitForStarted(timeoutMs)) {
    result.err = "cannot start " + program.toUtf8();
    return result;
  }
  if (!input.isEmpty())
    process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    result.err = "timed out: " + program.toUtf8();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

bool haveTool(const QString& program)
{
  return !QStandardPaths::findExecutable(program).isEmpty();
}

}  // namespace velmora::test
