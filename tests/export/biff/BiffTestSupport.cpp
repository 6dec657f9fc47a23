#include "BiffTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QtEndian>

namespace velmora::test {

ToolResult runBiffScript(const QString& Script, const QStringList& Args)
{
  return runTool(SystemPython, QStringList{QStringLiteral(VELMORA_TEST_DIR "/") + Script} + Args);
}

QJsonObject readJson(const QString& Script, const QStringList& Args)
{
  const ToolResult result = runBiffScript(Script, Args);
  EXPECT_EQ(result.exitCode, 0) << Script.toStdString() << ": " << result.err.constData();
  const QJsonDocument doc = QJsonDocument::fromJson(result.out);
  EXPECT_TRUE(doc.isObject()) << result.out.constData();
  return doc.object();
}

uint32_t le32(const QByteArray& Bytes, qsizetype Offset)
{
  return qFromLittleEndian<uint32_t>(Bytes.constData() + Offset);
}

uint16_t le16(const QByteArray& Bytes, qsizetype Offset)
{
  return qFromLittleEndian<uint16_t>(Bytes.constData() + Offset);
}

}  // namespace velmora::test
