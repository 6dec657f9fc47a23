#include <gtest/gtest.h>

#include <QFile>

#include "ScriptTestSupport.h"

namespace velmora::test {
namespace {

TEST(ILParser, Dump)
{
  const char* env = getenv("ZS_DUMP_LANG");
  if (!env) GTEST_SKIP();
  QFile f(QString::fromLocal8Bit(getenv("ZS_DUMP_FILE")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ILResult r = CompileIL(QString::fromLocal8Bit(env), QString::fromUtf8(f.readAll()));
  printf("ok=%d msg=%s pos=%s\n%s\n", r.Ok, qPrintable(r.ErrorMsg), qPrintable(r.ErrorPos), qPrintable(Outline(r.Document->Root())));
}

}  // namespace
}  // namespace velmora::test
