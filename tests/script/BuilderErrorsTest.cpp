// Build errors that need bound classes: members and indexes applied to what
// cannot take them, each with its message and the position of the element.
#include <memory>

#include "LibraryTestSupport.h"
#include "ScriptTestSupport.h"
#include "script/zs_builder.h"

using namespace velmora;
using zslib::LibraryTest;

class BuilderErrors : public LibraryTest {};

TEST_F(BuilderErrors, MembersAndIndexesOnWhatCannotTakeThem)
{
  // Pos is line and column, both counted from 1. For a name it is the column just past it: in "
  // l.Nope" the name fills columns 5 to 8, so the error is at 9. For an index it is the first
  // column after the bracket, as in "3:5".
  struct Case {
    const char* Language;
    const char* Text;
    const char* Message;
    const char* Pos;
  };
  const Case cases[] = {
      {"PascalScript", "var o: TObject;\nbegin\n  o[1] := 1;\nend.",
       "Class TObject does not have a default property", "3:5"},
      {"PascalScript", "var l: TStringList;\nbegin\n  l.Strings.Text := '';\nend.", "Index required", "3:17"},
      {"PascalScript", "var l: TStringList;\nbegin\n  l.Nope := 1;\nend.", "Undeclared identifier: 'Nope'",
       "3:9"},
      {"PascalScript", "var i: Integer;\nbegin\n  with i do ;\nend.", "Class type required", "3:9"},
      {"C++Script", "int o;\n{\n  delete o;\n}", "Class type required", "3:11"},
      {"PascalScript", "var s: String;\nbegin\n  s.Foo := 1;\nend.",
       "Strings doesn't have properties or methods", "3:8"},
      {"PascalScript", "var i: Integer;\nbegin\n  i[1] := 1;\nend.", "Array type required", "3:5"},
  };
  // The dialects and the program builder must be in place before the first Compile.
  velmora::test::RegisterDialects();
  zsInstallProgramBuilder();
  for (const Case& c : cases) {
    // A fresh script for each case keeps declarations and errors of one from reaching the next.
    std::unique_ptr<TzsScript, TObjectFree> script(new TzsScript(nullptr));
    // The bound classes, such as TStringList, are found through this parent.
    script->SetParent(FScript);
    script->SetSyntaxType(c.Language);
    script->SetLines(QString::fromUtf8(c.Text).split(u'\n'));
    EXPECT_FALSE(script->Compile()) << c.Text;
    EXPECT_EQ(script->ErrorMsg(), c.Message) << c.Text;
    EXPECT_EQ(script->ErrorPos(), c.Pos) << c.Text;
  }
}
