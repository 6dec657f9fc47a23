// Helpers shared by the test folders: fixture paths, scratch folders and
// running the external tools that check our output.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora::test {

// Path of a fixture file below tests/.
QString fixturePath(const QString& relative);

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

}  // namespace velmora::test
