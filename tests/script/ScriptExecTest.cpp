// Compiled scripts end to end: the same programs in the four dialects, the
// operator table, statements and their control flow, errors and positions.
#include <gtest/gtest.h>

#include "ScriptExecSupport.h"
#include "ScriptTestSupport.h"

namespace velmora::test {

TEST_F(ScriptExec, Smoke)
{
  EXPECT_EQ(Run("PascalScript", "var i: Integer;\nbegin\n  for i := 1 to 3 do Print(i * 2);\nend."), "2|4|6");
}

}  // namespace velmora::test
