// Scripts that use the library's bindings: system functions with var
// parameters and exceptions, string lists, and ini files that python3's
// configparser reads.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ScriptTestSupport.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TypInfo.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_designators.h"
#include "script/zs_ievents.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// A native object with a key-press event.
class TKeyTarget : public TComponent {
  VELMORA_CLASS(TKeyTarget, TComponent)

 public:
  explicit TKeyTarget(TComponent* AOwner) : TComponent(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(OnKeyPress); }
  TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent v) { FOnKeyPress = v; }

 private:
  TKeyPressEvent FOnKeyPress;
};

// Collects the lines scripts print.
class TPrintModule : public TzsRTTIModule {
  VELMORA_CLASS(TPrintModule, TzsRTTIModule)

 public:
  explicit TPrintModule(TzsScript* AScript) : TzsRTTIModule(AScript)
  {
    // Makes Print callable from scripts, with Call as its native body. Expected strings in the
    // tests are built from what passes through here.
    AScript->AddMethod("procedure Print(V: Variant)", TzsCallMethodNewEvent(this, &TPrintModule::Call));
    // AddClass gives null when the script already has the class, so the event is added just the
    // first time. TzsKeyPressEvent::Make is the link that lets a script procedure serve the native
    // OnKeyPress.
    if (TzsClassVariable* c = AScript->AddClass(TKeyTarget::StaticClass(), "TComponent"))
      c->AddEvent("OnKeyPress", &TzsKeyPressEvent::Make);
  }
  // One list for the whole process, not one per module instance, so a test can read it without
  // reaching the module its script created. Lines stay until they are cleared, which SetUp and Run
  // do.
  static QStringList& Output()
  {
    static QStringList lines;
    return lines;
  }

 private:
  Variant Call(TObject*, TClass, const QString&, TzsMethodHelper* Caller)
  {
    // The argument is stored as text, so a printed number and its string form leave the same line.
    // Print is a procedure, hence the Null result.
    Output() << VarToStr(Caller->ArgValue(0));
    return Variant::Null();
  }
};

// Gives each test a fresh script with the library bindings and the Print module. The registrations
// are global, so TearDown has to undo what SetUp installed or later tests would see it.
class ScriptLibrary : public ::testing::Test {
 protected:
  void SetUp() override
  {
    test::RegisterDialects();
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    zsRegisterBindingModule<TPrintModule>();
    TPrintModule::Output().clear();
    // The script is created after the dialects, the builder and both sets of bindings are
    // registered, because AddRTTI fills it from the binding modules registered by then.
    FScript = new TzsScript(nullptr);
    FScript->AddRTTI();
  }
  void TearDown() override
  {
    // The script goes first, while the modules and the builder it was made with are still
    // registered; the registrations are then undone in reverse order.
    FreeAndNil(FScript);
    zsUnregisterBindingModule(zsModuleClassOf<TPrintModule>());
    zsUnregisterLibraryBindings();
    zsSetProgramBuilder(nullptr);
  }
  // Compiles and runs the text, then joins the printed lines with '|'. A compile failure comes
  // back as "error: message @position" instead, so a broken script shows its reason in the failed
  // comparison. An exception the script does not catch leaves through Execute.
  std::string Run(const QString& language, const QString& text)
  {
    FScript->SetSyntaxType(language);
    FScript->SetLines(text.split('\n'));
    if (!FScript->Compile())
      return ("error: " + FScript->ErrorMsg() + " @" + FScript->ErrorPos()).toStdString();
    // Cleared after compiling, so the result holds the lines of this run alone.
    TPrintModule::Output().clear();
    FScript->Execute();
    return TPrintModule::Output().join('|').toStdString();
  }

  // Owned by the fixture: created in SetUp and freed in TearDown.
  TzsScript* FScript = nullptr;
};

}  // namespace

TEST_F(ScriptLibrary, SystemFunctionsInPascalScript)
{
  // Delete(S, 2, 2) takes "el" out of "hello", and Insert then writes through the same var
  // parameter. The integer goes 5, 6, 16. BoolToStr(True) gives -1. Round takes halves to the even
  // neighbour, so 2.5 gives 2 and 3.5 gives 4. Copy yields "bcd" and Pos yields 3, printed
  // together as "bcd3".
  EXPECT_EQ(
      Run("PascalScript",
          "var S: String; Y, M, D: Word; i: Integer;\n"
          "begin\n"
          "  S := 'hello';\n"
          "  Delete(S, 2, 2);\n"
          "  Print(S);\n"
          "  Insert('XY', S, 1);\n"
          "  Print(S);\n"
          "  DecodeDate(EncodeDate(2026, 12, 16), Y, M, D);\n"
          "  Print(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(D));\n"
          "  i := 5;\n"
          "  Inc(i);\n"
          "  Inc(i, 10);\n"
          "  Print(i);\n"
          "  Print(BoolToStr(True));\n"
          "  Print(Format('%d-%s', [7, 'x']));\n"
          "  Print(FormatFloat('0.00', 2.5) + ' ' + IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)));\n"
          "  Print(Copy('abcdef', 2, 3) + IntToStr(Pos('cd', 'abcdef')));\n"
          "  try\n"
          "    StrToInt('12a');\n"
          "  except\n"
          "    Print(ExceptionMessage);\n"
          "  end;\n"
          "end."),
      "hlo|XYhlo|2026-12-16|16|-1|7-x|2.50 2 4|bcd3|'12a' is not a valid integer value");
}

// The first value is taken as 32 bits: 2^32 - 2147483648 = 2147483648. The second no longer fits
// an Integer and is taken as 64 bits: 2^64 - 2147483649 = 18446744071562067967. For Chr, 65535 is
// the last value that fits one code unit.
TEST_F(ScriptLibrary, NumberEdgesAgreeWithFreePascal)
{
  // Free Pascal (fpc, delphiunicode mode) prints 2147483648, 18446744071562067967
  // and 80000000 for the three formats: a negated literal that fits an
  // Integer is an Integer. Chr beyond one code unit is a range error there
  // under range checking; unchecked it silently drops the high bits.
  EXPECT_EQ(Run("PascalScript",
                "begin\n"
                "  Print(Format('%u', [-2147483648]));\n"
                "  Print(Format('%u', [-2147483649]));\n"
                "  Print(Format('%x', [-2147483648]));\n"
                "  Print(Ord(Chr(65535)));\n"
                "  try\n"
                "    Chr(1114112);\n"
                "  except\n"
                "    Print(ExceptionMessage);\n"
                "  end;\n"
                "end."),
            "2147483648|18446744071562067967|80000000|65535|Range check error: Chr(1114112)");
}

TEST_F(ScriptLibrary, StringListsAndIniFiles)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("out.ini");
  // The path reaches the script as a variable, so it needs no quoting inside the script text. It
  // must be added before Run, which compiles and executes at once.
  FScript->AddVariable("IniName", "String", path);
  // The list travels from L to the ini file, through the stream into a second ini object, and back
  // into L. The stream is rewound before loading because saving leaves it at its end. L is cleared
  // first so that its text can come only from Mem. The last 0 is the result of a second
  // ReadTStrings, made while L already holds both items.
  EXPECT_EQ(Run("PascalScript",
                "var L: TStringList; Ini: TIniFile; Mem: TMemIniFile; Stream: TMemoryStream;\n"
                "begin\n"
                "  L := TStringList.Create;\n"
                "  L.Add('pear');\n"
                "  L.Add('apple');\n"
                "  L.Sort;\n"
                "  Print(L.ClassName + ' ' + L.CommaText + ' ' + L[1]);\n"
                "  Ini := TIniFile.Create(IniName);\n"
                "  Ini.WriteTStrings('Fruit', L);\n"
                "  Ini.WriteString('Main', 'Title', 'Sales');\n"
                "  Stream := TMemoryStream.Create;\n"
                "  Ini.SaveIniFileToStream(Stream);\n"
                "  Stream.Position := 0;\n"
                "  Mem := TMemIniFile.Create('');\n"
                "  Mem.LoadIniFileFromStream(Stream);\n"
                "  L.Clear;\n"
                "  Mem.ReadTStrings('Fruit', L);\n"
                "  Print(L.Text);\n"
                "  Print(Mem.ReadTStrings('Fruit', L));\n"
                "  Mem.Free;\n"
                "  Stream.Free;\n"
                "  Ini.Free;\n"
                "  L.Free;\n"
                "end."),
            "TStringList apple,pear pear|apple\r\npear\r\n|0");
  // Reads the file left on disk, so dir must still be alive here. Setting optionxform to str keeps
  // the case of keys, which configparser would otherwise lower, and interpolation=None leaves
  // percent signs alone.
  const auto check = test::runTool(
      "python3",
      {"-c",
       "import configparser, sys\n"
       "c = configparser.ConfigParser(interpolation=None); c.optionxform = str; c.read(sys.argv[1])\n"
       "print(c['Main']['Title'], c['Fruit']['Count'], c['Fruit']['Items0'], c['Fruit']['Items1'])",
       path});
  EXPECT_EQ(check.out.trimmed().toStdString(), "Sales 2 apple pear");
}

TEST_F(ScriptLibrary, StreamsXmlListsAndErrors)
{
  // Stream counts are in bytes: the two UTF-16 characters of 'ab' take 4. Find needs the sorted
  // list; 'c' is absent, so it gives False and sets Idx to 1, the place between 'b' and 'd'.
  // VarArrayCreate bounds are inclusive, so [0, 4] makes 5 elements, which SetLength cuts to 3.
  EXPECT_EQ(
      Run("PascalScript",
          "var St: TMemoryStream; S: String; Doc: TzsXMLDocument; Item: TzsXMLItem;\n"
          "    L: TStringList; Idx: Integer; A: Variant;\n"
          "begin\n"
          "  St := TMemoryStream.Create;\n"
          "  Print(St.Write('ab', 4));\n"
          "  Print(IntToStr(St.Size) + ' ' + IntToStr(St.Position));\n"
          "  St.Seek(0, soFromBeginning);\n"
          "  Print(St.Read(S, 4));\n"
          "  Print(S);\n"
          "  St.Free;\n"
          "  Doc := TzsXMLDocument.Create;\n"
          "  Doc.Root.Name := 'report';\n"
          "  Item := Doc.Root.Add;\n"
          "  Item.Name := 'page';\n"
          "  Item.Prop['title'] := 'First';\n"
          "  Print(Doc.Root.Items[0].Prop['title'] + ' ' + IntToStr(Doc.Root.Count));\n"
          "  Doc.Free;\n"
          "  L := TStringList.Create;\n"
          "  L.Sorted := True;\n"
          "  L.Add('b');\n"
          "  L.Add('d');\n"
          "  Print(L.Find('c', Idx));\n"
          "  Print(Idx);\n"
          "  L.Free;\n"
          "  A := VarArrayCreate([0, 4], varVariant);\n"
          "  Print(Length(A));\n"
          "  SetLength(A, 3);\n"
          "  Print(Length(A));\n"
          "  try\n"
          "    A := CreateOleObject('Word.Application');\n"
          "  except\n"
          "    Print(ExceptionClassName + ': ' + ExceptionMessage);\n"
          "  end;\n"
          "end."),
      "4|4 4|4|ab|First 1|False|1|5|3|EOleError: OLE error 800401F3: Word.Application: Invalid class string");
}

TEST_F(ScriptLibrary, OtherDialects)
{
  // The expected "1-1" is the count 1 followed by BoolToStr's "-1", not a subtraction.
  EXPECT_EQ(Run("C++Script",
                "{\n"
                "  TStringList l = new TStringList;\n"
                "  l.Add(\"x\");\n"
                "  Print(IntToStr(l.Count) + BoolToStr(true));\n"
                "  l.Free;\n"
                "}"),
            "1-1");
}

TEST_F(ScriptLibrary, BasicScript)
{
  // DeleteStr changes s through its parameter, leaving "ello". The & operator turns the rounded
  // number into text, and Round(2.5) gives 2 as in PascalScript.
  EXPECT_EQ(Run("BasicScript",
                "dim s, l\n"
                "s = \"hello\"\n"
                "DeleteStr(s, 1, 1)\n"
                "l = new TStringList\n"
                "l.CommaText = \"b,a\"\n"
                "l.Sort\n"
                "Print(s & \" \" & l.CommaText & \" \" & Round(2.5))\n"
                "l.Free"),
            "ello a,b 2");
}

TEST_F(ScriptLibrary, JScript)
{
  // DayOfWeek counts from Sunday as 1, so Thursday, 29 February 2024, is 5.
  EXPECT_EQ(Run("JScript",
                "var d = EncodeDate(2024, 2, 29);\n"
                "Print(FormatDateTime(\"yyyy-mm-dd\", d) + \" \" + IntToStr(DayOfWeek(d)) + \" \" + "
                "IntToStr(DaysInMonth(2024, 2)));"),
            "2024-02-29 5 29");
}

TEST_F(ScriptLibrary, ProcedureServesANativeEvent)
{
  // The target lives on the stack and dies before TearDown frees the script, so the script must
  // let go of it within this test.
  TKeyTarget target(nullptr);
  FScript->AddObject("Target", &target);
  // The main block just connects the handler by its name. Nothing is printed until the event
  // fires, hence the empty result.
  EXPECT_EQ(Run("PascalScript",
                "procedure KeyPress(Sender: TObject; var Key: Char);\n"
                "begin\n"
                "  Print(Key);\n"
                "  if Key = 'a' then Key := 'b';\n"
                "end;\n"
                "begin\n"
                "  Target.OnKeyPress := 'KeyPress';\n"
                "end."),
            "");
  QChar key = u'a';
  // Fires the event from native code after Run has returned. The key is passed by reference, so
  // the script's assignment to its var parameter turns 'a' into 'b' here.
  target.OnKeyPress()(&target, key);
  EXPECT_EQ(key, u'b');
  EXPECT_EQ(TPrintModule::Output().join('|'), "a");
  // Clearing the script disconnects the event.
  FScript->Clear();
  EXPECT_FALSE(target.OnKeyPress().Assigned());
}
