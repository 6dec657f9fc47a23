/*
 * Checks the registry replacement that keeps its keys and values in text files, called hives, one
 * per root. TRegistry opens a key and reads or writes values below it, and TRegistryIniFile
 * presents a base key as an ini file whose sections are subkeys. Writes reach the file at once,
 * and several instances or processes may share a hive, so the tests often write through one object
 * and look through another. The fixture points the configuration folder at a temporary one,
 * keeping the real user settings out of reach.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Registry.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::ScopedEnv;

namespace {

// Every test gets a configuration folder of its own.
class RegistryTest : public ::testing::Test {
 protected:
  // Declared before FEnv because FEnv's initializer uses its path. Members are destroyed in
  // reverse order, so the folder also outlives the environment setting.
  TTempFolder FConfig;
  ScopedEnv FEnv{"VELMORA_CONFIG_DIR", EncodePath(FConfig.Path())};

  QString UserHive() const { return FConfig.FilePath(QStringLiteral("registry.ini")); }
};

}  // namespace

TEST(RegistryFolders, ConfigurationFolders)
{
  {
    // The override wins over the other variables, and the machine folder becomes a subfolder of
    // it.
    ScopedEnv own("VELMORA_CONFIG_DIR", "/opt/cfg");
    EXPECT_EQ(UserConfigFolder(), QStringLiteral("/opt/cfg/"));
    EXPECT_EQ(MachineConfigFolder(), QStringLiteral("/opt/cfg/machine/"));
    EXPECT_EQ(HiveFileName(HKEY_CURRENT_USER), QStringLiteral("/opt/cfg/registry.ini"));
    EXPECT_EQ(HiveFileName(HKEY_LOCAL_MACHINE), QStringLiteral("/opt/cfg/machine/registry.ini"));
    // This root has no file behind it, which is why keys under it cannot be opened.
    EXPECT_EQ(HiveFileName(HKEY_CLASSES_ROOT), QString());
  }
  // With no usable override the lookup falls through to XDG_CONFIG_HOME and then HOME.
  ScopedEnv own("VELMORA_CONFIG_DIR", QByteArray());
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(UserConfigFolder(), QStringLiteral("/xdg/velmora/"));
  }
  {
    // A relative path is not accepted here, so the folder falls back to .config below HOME.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(UserConfigFolder(), QStringLiteral("/home/someone/.config/velmora/"));
  }
  EXPECT_EQ(MachineConfigFolder(), QStringLiteral("/etc/xdg/velmora/"));
}

TEST_F(RegistryTest, ValuesSurviveReopening)
{
  // Collects what a quoted, line-based file must escape or encode: line breaks, quotes, a tab,
  // backslashes, a control character and non-ASCII letters.
  const QString awkward = QStringLiteral("line 1\r\nline \"2\"\tC:\\path\\ \x01 \u00e9\u20ac");
  {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    // Without permission to create, opening a missing key fails and leaves nothing behind; the
    // next line creates the whole path.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin\\MRUFont"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin\\MRUFont"), true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Kavrin\\MRUFont"));
    reg.WriteString(QStringLiteral("Font0"), QStringLiteral("Arial"));
    reg.WriteInteger(QStringLiteral("FontType0"), 4);
    reg.WriteInteger(QStringLiteral("Negative"), -5);
    reg.WriteBool(QStringLiteral("Flag"), true);
    reg.WriteFloat(QStringLiteral("Float"), 2.5);
    reg.WriteDateTime(QStringLiteral("When"), 45000.75);
    // The length is given because the first byte is zero and would otherwise end the text.
    reg.WriteBinaryData(QStringLiteral("Bytes"), QByteArray("\x00\xff\x10", 3));
    reg.WriteExpandString(QStringLiteral("Path"), QStringLiteral("$HOME/x"));
    reg.WriteString(QStringLiteral("Awkward \"name\"=x"), awkward);
    // An empty name stands for the key's default value.
    reg.WriteString(QString(), QStringLiteral("default"));
    reg.CloseKey();
  }
  struct stat st;
  ASSERT_EQ(::stat(EncodePath(UserHive()).constData(), &st), 0);
  // The hive is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TRegistry reg;
  // Keys and values are found regardless of case, while the path reported is the spelling used
  // when the key was created.
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\kavrin\\mrufont")));
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Kavrin\\MRUFont"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("font0")), QStringLiteral("Arial"));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("FONTTYPE0")), 4);
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Negative")), -5);
  EXPECT_TRUE(reg.ReadBool(QStringLiteral("Flag")));
  EXPECT_EQ(reg.ReadFloat(QStringLiteral("Float")), 2.5);
  EXPECT_EQ(reg.ReadDateTime(QStringLiteral("When")), 45000.75);
  EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Bytes")), QByteArray("\x00\xff\x10", 3));
  // The text comes back as written; reading does not expand the variable.
  EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("$HOME/x"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Awkward \"name\"=x")), awkward);
  EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default"));
  EXPECT_EQ(reg.GetDataType(QStringLiteral("Path")), rdExpandString);
  EXPECT_EQ(reg.GetDataType(QStringLiteral("Font0")), rdString);
  EXPECT_EQ(reg.GetDataType(QStringLiteral("FontType0")), rdInteger);
  EXPECT_EQ(reg.GetDataType(QStringLiteral("Bytes")), rdBinary);
  EXPECT_EQ(reg.GetDataType(QStringLiteral("missing")), rdUnknown);
  // Counted as UTF-16 with the terminator: (5 + 1) * 2 = 12 bytes for Arial.
  EXPECT_EQ(reg.GetDataSize(QStringLiteral("Font0")), 12);
  EXPECT_EQ(reg.GetDataSize(QStringLiteral("FontType0")), 4);
  EXPECT_EQ(reg.GetDataSize(QStringLiteral("missing")), -1);
  // Values are listed in the order they were written, unlike key names, which come sorted.
  EXPECT_EQ(reg.GetValueNames(),
            (QStringList{QStringLiteral("Font0"), QStringLiteral("FontType0"), QStringLiteral("Negative"),
                         QStringLiteral("Flag"), QStringLiteral("Float"), QStringLiteral("When"),
                         QStringLiteral("Bytes"), QStringLiteral("Path"),
                         QStringLiteral("Awkward \"name\"=x"), QString()}));

  // Missing values and wrong types.
  EXPECT_EQ(reg.ReadString(QStringLiteral("missing")), QString());
  // A missing string reads as empty, but a missing number raises, as no integer could mark its
  // absence.
  EXPECT_THROW(reg.ReadInteger(QStringLiteral("missing")), ERegistryException);
  EXPECT_THROW(reg.ReadInteger(QStringLiteral("Font0")), ERegistryException);
  EXPECT_THROW(reg.ReadString(QStringLiteral("FontType0")), ERegistryException);
  // The value holds three bytes, which cannot be a floating-point number.
  EXPECT_THROW(reg.ReadFloat(QStringLiteral("Bytes")), ERegistryException);
  // Opened read-only: nothing can be written.
  EXPECT_THROW(reg.WriteString(QStringLiteral("Font0"), QStringLiteral("x")), ERegistryException);
  // Deleting reports the refusal by returning false, where writing raises.
  EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Font0")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Font0")), QStringLiteral("Arial"));
}

TEST_F(RegistryTest, HiveFileForm)
{
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Kavrin\\Connections"), true));
  reg.WriteString(QStringLiteral("Sales"), QStringLiteral("Provider=x;Data Source=\"C:\\db\""));
  reg.WriteInteger(QStringLiteral("Count"), 26);
  reg.WriteBinaryData(QStringLiteral("B"), QByteArray("\x01\xab", 2));
  // The key is still open here, so the text is there only because each write went to disk without
  // waiting for CloseKey.
  const QString text = QString::fromUtf8(LoadFileBytes(UserHive()));
  // Parent keys get headers of their own, even without values. Quotes and backslashes are escaped
  // inside values but not in headers, integers are eight hex digits (26 is 0000001a) and bytes are
  // two digits each.
  EXPECT_TRUE(
      text.contains(QStringLiteral("[Software]\n\n[Software\\Kavrin]\n\n[Software\\Kavrin\\Connections]\n"
                                   "\"Sales\"=\"Provider=x;Data Source=\\\"C:\\\\db\\\"\"\n"
                                   "\"Count\"=dword:0000001a\n"
                                   "\"B\"=hex:01,ab\n")))
      << text.toStdString();
}

TEST_F(RegistryTest, KeysAndPaths)
{
  TRegistry reg;
  // Creates the missing parents too, but opens nothing, as HasCurrentKey confirms below.
  EXPECT_TRUE(reg.CreateKey(QStringLiteral("\\Software\\Kavrin\\Talvex\\report\\tvkDesigner")));
  // Finds the existing parents in spite of the different case and keeps their first spelling.
  EXPECT_TRUE(reg.CreateKey(QStringLiteral("\\software\\KAVRIN\\Resources")));
  EXPECT_TRUE(reg.CreateKey(QStringLiteral("\\Software\\Kavrin\\connections")));
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("SOFTWARE\\Kavrin\\talvex")));
  EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Kavrin\\Nothing")));

  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin"), false));
  // Created as Talvex, Resources, connections; the listing sorts them without regard to case.
  EXPECT_EQ(reg.GetKeyNames(), (QStringList{QStringLiteral("connections"), QStringLiteral("Resources"),
                                            QStringLiteral("Talvex")}));
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList names;
  // An entry left from before must be gone afterwards: the list is replaced, not extended.
  names.Add(QStringLiteral("stale"));
  reg.GetKeyNames(names);
  EXPECT_EQ(names.CommaText(), QStringLiteral("connections,Resources,Talvex"));
  reg.GetValueNames(names);
  EXPECT_EQ(names.Count(), 0);
  // Relative names go below the open key.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Talvex\\Report"), false));
  // The path shows the stored spelling, report, not the one asked for.
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Kavrin\\Talvex\\report"));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("tvkDesigner")});
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("tvkDesigner"), false));
  reg.WriteInteger(QStringLiteral("Top"), 10);
  EXPECT_FALSE(reg.HasSubKeys());

  // The leading backslash starts from the root again, even though a deeper key is open.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin"), false));
  EXPECT_TRUE(reg.DeleteKey(QStringLiteral("talvex")));  // with everything below it
  EXPECT_FALSE(reg.DeleteKey(QStringLiteral("talvex")));
  EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Kavrin\\Talvex\\report\\tvkDesigner")));
  EXPECT_EQ(reg.GetKeyNames(), (QStringList{QStringLiteral("connections"), QStringLiteral("Resources")}));

  // Invalid names are refused.
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("bad\nname"), true));
  EXPECT_THROW(reg.CreateKey(QStringLiteral("bad\nname")), ERegistryException);
  // Permission to create does not lift the limits: 600 nested levels are refused, and so is a
  // single name of 300 characters below. Neither raises from OpenKey.
  EXPECT_FALSE(reg.OpenKey(QStringList(600, QStringLiteral("b")).join(QLatin1Char('\\')), true));
  EXPECT_FALSE(reg.OpenKey(QString(300, QLatin1Char('n')), true));

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), QString());
  // With no key open, values belong to the root itself.
  reg.WriteString(QStringLiteral("AtRoot"), QStringLiteral("r"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("AtRoot")), QStringLiteral("r"));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("Software")});
}

TEST_F(RegistryTest, RootsAndSharing)
{
  TRegistry user;
  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKey(QStringLiteral("\\Software\\Kavrin\\Connections"), true));
  machine.WriteString(QStringLiteral("System"), QStringLiteral("sys"));
  EXPECT_TRUE(FileExists(FConfig.FilePath(QStringLiteral("machine/registry.ini"))));
  // The two roots live in separate files, so a key made for the machine does not appear for the
  // user.
  EXPECT_FALSE(user.KeyExists(QStringLiteral("\\Software\\Kavrin\\Connections")));

  ASSERT_TRUE(user.OpenKey(QStringLiteral("\\Software\\Kavrin\\Connections"), true));
  user.WriteString(QStringLiteral("Mine"), QStringLiteral("u"));
  // A second instance on the same hive; each must see what the other has written since it opened
  // the key.
  TRegistry other;
  ASSERT_TRUE(other.OpenKey(QStringLiteral("\\Software\\Kavrin\\Connections"), false));
  EXPECT_EQ(other.ReadString(QStringLiteral("Mine")), QStringLiteral("u"));
  other.WriteString(QStringLiteral("Second"), QStringLiteral("2"));
  user.WriteString(QStringLiteral("Third"), QStringLiteral("3"));  // sees Second first
  // Second survives the write of Third, which shows that a write starts from the file's current
  // contents and not from an older copy.
  EXPECT_EQ(other.GetValueNames(),
            (QStringList{QStringLiteral("Mine"), QStringLiteral("Second"), QStringLiteral("Third")}));
  EXPECT_TRUE(other.DeleteValue(QStringLiteral("MINE")));
  EXPECT_FALSE(user.ValueExists(QStringLiteral("Mine")));

  TRegistry unbacked;
  // Nothing can be opened or created under a root without a file, and the calls answer false
  // rather than raise.
  unbacked.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(unbacked.OpenKey(QStringLiteral("\\x"), true));
  EXPECT_FALSE(unbacked.KeyExists(QStringLiteral("\\x")));
}

TEST_F(RegistryTest, DamagedOrUnwritableHive)
{
  // Mixes valid lines with damaged ones: a bad quote, a missing quote, a dword that is no number,
  // hex bytes of one digit and an unknown escape. The last section ends its lines with CR LF,
  // which must be read like plain LF.
  SaveFileAtomic(UserHive(),
                 "; written by hand\n"
                 "stray line\n"
                 "[Software\\Kavrin]\n"
                 "\"Good\"=\"yes\"\n"
                 "\"Unterminated=\"x\n"
                 "NoQuotes=1\n"
                 "\"BadDword\"=dword:xyz\n"
                 "\"BadHex\"=hex:1,2\n"
                 "\"BadEscape\"=\"\\q\"\n"
                 "\"Good\"=\"repeated\"\n"
                 "\"Num\"=dword:ffffffff\n"
                 "[Software\\Kavrin\\Sub]\r\n"
                 "@=\"default\"\r\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin"), false));
  // Out of all these lines two values are left. The first Good wins over the repeated one.
  EXPECT_EQ(reg.GetValueNames(), (QStringList{QStringLiteral("Good"), QStringLiteral("Num")}));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Good")), QStringLiteral("yes"));
  // The stored dword is unsigned, but integers are read as signed 32-bit numbers, so ffffffff
  // gives -1.
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Num")), -1);
  EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("Sub")});
  // A write keeps the lines it could not read.
  reg.WriteString(QStringLiteral("Added"), QStringLiteral("a"));
  // Read from the file itself, as the registry interface does not show the lines it could not
  // parse.
  const QString text = QString::fromUtf8(LoadFileBytes(UserHive()));
  for (const char* kept : {"; written by hand", "stray line", "NoQuotes=1", "\"BadHex\"=hex:1,2"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(kept))) << kept;
  }
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub"), false));
  EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default"));

  // A hive that cannot be read is never written over.
  const QString machineHive = FConfig.FilePath(QStringLiteral("machine/registry.ini"));
  // Makes reading the hive fail in a way that differs from a missing file, which would merely
  // count as empty.
  ASSERT_TRUE(ForceDirectories(machineHive));  // a folder where the file should be
  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.OpenKey(QStringLiteral("\\Software"), true));
  // OpenKey answers false for the same trouble, while CreateKey raises.
  EXPECT_THROW(machine.CreateKey(QStringLiteral("\\Software")), ERegistryException);
  // An empty path means the root, which opens without a readable hive, so the failure shows at the
  // write instead.
  ASSERT_TRUE(machine.OpenKey(QString(), false));  // the root always opens
  EXPECT_THROW(machine.WriteString(QStringLiteral("x"), QStringLiteral("y")), ERegistryException);
  // The failed write must not have replaced the folder with a new file.
  EXPECT_TRUE(DirectoryExists(machineHive));
}

TEST_F(RegistryTest, ReplaceStringValuesInOneWrite)
{
  TRegistry reg;
  // Puts a subkey with a value below the key about to be replaced, to see that it disappears as
  // well.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin\\Connections\\Old"), true));
  reg.WriteString(QStringLiteral("Gone"), QStringLiteral("x"));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kavrin"), false));
  reg.WriteString(QStringLiteral("Other"), QStringLiteral("kept"));
  // Replaces everything in the key, subkeys included. The repeated name A keeps its first position
  // but takes the last value, giving A=3 and B=2.
  ASSERT_TRUE(reg.ReplaceStringValues(QStringLiteral("\\Software\\Kavrin\\Connections"),
                                      {{QStringLiteral("A"), QStringLiteral("1")},
                                       {QStringLiteral("B"), QStringLiteral("2")},
                                       {QStringLiteral("A"), QStringLiteral("3")}}));
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin\\Connections")));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(reg.ReadString(QStringLiteral("A")), QStringLiteral("3"));
  EXPECT_TRUE(reg.GetKeyNames().isEmpty());
  // An empty list leaves the key, empty; the rest of the hive stays.
  TRegistry writer;
  ASSERT_TRUE(writer.ReplaceStringValues(QStringLiteral("\\Software\\Kavrin\\Connections"), {}));
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin\\Connections")));
  EXPECT_TRUE(reg.GetValueNames().isEmpty());
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Other")), QStringLiteral("kept"));
  // Through a key opened read-only, or into a hive that cannot be written: false.
  EXPECT_FALSE(reg.ReplaceStringValues(QStringLiteral("\\Software\\X"), {}));
  // A folder in place of the file again, so that the machine hive cannot be written.
  ASSERT_TRUE(ForceDirectories(FConfig.FilePath(QStringLiteral("machine/registry.ini"))));
  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.ReplaceStringValues(QStringLiteral("\\Software\\X"), {}));
}

TEST_F(RegistryTest, RegistryIniFile)
{
  // Each section name becomes a subkey of this base key, and each entry a value in it.
  TRegistryIniFile ini(QStringLiteral("\\Software\\Kavrin"));
  EXPECT_EQ(ini.FileName(), QStringLiteral("\\Software\\Kavrin"));
  EXPECT_EQ(
      ini.ReadString(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Left"), QStringLiteral("d")),
      QStringLiteral("d"));
  EXPECT_FALSE(FileExists(UserHive()));  // reading creates nothing
  EXPECT_TRUE(ini.ReadSections().isEmpty());

  // Stored as a real integer, as the value is new. The same holds for the Boolean below, which
  // becomes 1.
  ini.WriteInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), 2);
  ini.WriteBool(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Maximized"), true);
  ini.WriteString(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Dock4"),
                  QStringLiteral("DockLeft"));
  ini.WriteString(QStringLiteral("EmailExport.Properties"), QStringLiteral("Signature"),
                  QStringLiteral("Regards,\r\nAda"));
  // Written as text first, so that the integer written next finds an existing string and keeps its
  // type.
  ini.WriteString(QStringLiteral("EmailExport.Properties"), QStringLiteral("Port"), QStringLiteral("25"));
  ini.WriteInteger(QStringLiteral("EmailExport.Properties"), QStringLiteral("Port"), 587);  // stays a string

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin\\Form4.TvlxDesignerForm")));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Units")), 2);
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Maximized")), 1);
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin\\EmailExport.Properties")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Port")), QStringLiteral("587"));

  // A trailing backslash on the base key makes no difference.
  TRegistryIniFile again(QStringLiteral("\\Software\\Kavrin\\"));
  // Sections are subkeys and so come sorted, while the entries inside them keep their order of
  // writing.
  EXPECT_EQ(again.ReadSections(), (QStringList{QStringLiteral("EmailExport.Properties"),
                                               QStringLiteral("Form4.TvlxDesignerForm")}));
  EXPECT_EQ(again.ReadSection(QStringLiteral("form4.tvlxdesignerform")),
            (QStringList{QStringLiteral("Units"), QStringLiteral("Maximized"), QStringLiteral("Dock4")}));
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), 0), 2);
  EXPECT_TRUE(again.ReadBool(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Maximized"), false));
  // The value is the string 587, and reading it as a number parses the text.
  EXPECT_EQ(again.ReadInteger(QStringLiteral("EmailExport.Properties"), QStringLiteral("Port"), 0), 587);
  // DockLeft is no number, so the default comes back instead of an error.
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Dock4"), -1), -1);
  // An integer value can be read as text too, in decimal form; TRegistry itself raises on such a
  // mismatch.
  EXPECT_EQ(again.ReadString(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), QString()),
            QStringLiteral("2"));
  EXPECT_EQ(
      again.ReadString(QStringLiteral("EmailExport.Properties"), QStringLiteral("Signature"), QString()),
      QStringLiteral("Regards,\r\nAda"));
  EXPECT_EQ(again.ReadSectionValues(QStringLiteral("Form4.TvlxDesignerForm")),
            (QStringList{QStringLiteral("Units=2"), QStringLiteral("Maximized=1"),
                         QStringLiteral("Dock4=DockLeft")}));
  TStringList names;
  again.ReadSection(QStringLiteral("Form4.TvlxDesignerForm"), names);
  EXPECT_EQ(names.CommaText(), QStringLiteral("Units,Maximized,Dock4"));
  EXPECT_TRUE(again.SectionExists(QStringLiteral("EMAILEXPORT.PROPERTIES")));
  EXPECT_TRUE(again.ValueExists(QStringLiteral("EmailExport.Properties"), QStringLiteral("port")));
  EXPECT_FALSE(again.ValueExists(QStringLiteral("Nothing"), QStringLiteral("port")));

  again.DeleteKey(QStringLiteral("EmailExport.Properties"), QStringLiteral("Port"));
  // Deleting from a section that does not exist does nothing and does not create it.
  again.DeleteKey(QStringLiteral("Nothing"), QStringLiteral("Port"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("EmailExport.Properties"), QStringLiteral("Port")));
  again.EraseSection(QStringLiteral("emailexport.properties"));
  again.EraseSection(QString());  // never the store itself
  EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Form4.TvlxDesignerForm")});
}

TEST_F(RegistryTest, SettingsStoreFactory)
{
  // The leading backslash selects the registry-backed store. The caller owns the object returned.
  const std::unique_ptr<TCustomIniFile> registry = OpenSettingsStore(QStringLiteral("\\Software\\Kavrin"));
  EXPECT_NE(dynamic_cast<TRegistryIniFile*>(registry.get()), nullptr);
  EXPECT_EQ(registry->ClassName(), QStringLiteral("TRegistryIniFile"));
  registry->WriteString(QStringLiteral("DMP"), QStringLiteral("OEM"), QStringLiteral("1"));
  EXPECT_TRUE(FileExists(UserHive()));

  // Without the leading backslash the text names an ini file.
  const QString fileName = FConfig.FilePath(QStringLiteral("Software\\Kavrin"));
  // The folder has to exist before the ini file is written below.
  ASSERT_TRUE(ForceDirectories(FConfig.FilePath(QStringLiteral("Software"))));
  const std::unique_ptr<TCustomIniFile> file = OpenSettingsStore(fileName);
  EXPECT_NE(dynamic_cast<TIniFile*>(file.get()), nullptr);
  EXPECT_FALSE(
      OpenSettingsStore(QStringLiteral("Software\\Kavrin"))->ClassNameIs(QStringLiteral("TRegistryIniFile")));
  // The name is reported exactly as given, although the backslash in it acts as a folder separator
  // when the file is written.
  EXPECT_EQ(file->FileName(), fileName);
  file->WriteBool(QStringLiteral("DMP"), QStringLiteral("PageBreaks"), false);
  // Ini files end their lines with CR LF and write false as 0, unlike the hives, whose lines end
  // with LF alone.
  EXPECT_EQ(LoadFileBytes(FConfig.FilePath(QStringLiteral("Software/Kavrin"))),
            QByteArray("[DMP]\r\nPageBreaks=0\r\n"));
}

TEST_F(RegistryTest, RegistryIniFileNumbersAndBinary)
{
  TRegistryIniFile ini(QStringLiteral("\\Software\\Kavrin"));
  // There is no floating-point type in the registry, so numbers and dates are stored as binary
  // data, as the type check below shows.
  ini.WriteFloat(QStringLiteral("V"), QStringLiteral("f"), 2.75);
  ini.WriteDateTime(QStringLiteral("V"), QStringLiteral("dt"), 45000.5);
  ini.WriteString(QStringLiteral("V"), QStringLiteral("s"), QStringLiteral("1.5"));
  ini.WriteFloat(QStringLiteral("V"), QStringLiteral("s"), 4.5);  // stays text
  TMemoryStream bytes;
  bytes.WriteBytes(QByteArray("\x10\x20", 2));
  // Rewound so that both bytes lie ahead of the position when the ini file takes them from the
  // stream.
  bytes.SetPosition(0);
  ini.WriteBinaryStream(QStringLiteral("V"), QStringLiteral("b"), &bytes);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Kavrin\\V")));
  EXPECT_EQ(reg.GetDataType(QStringLiteral("f")), rdBinary);
  EXPECT_EQ(reg.ReadFloat(QStringLiteral("f")), 2.75);
  EXPECT_EQ(reg.ReadDateTime(QStringLiteral("dt")), 45000.5);
  EXPECT_EQ(reg.ReadString(QStringLiteral("s")), QStringLiteral("4.5"));
  EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("b")), QByteArray("\x10\x20", 2));

  EXPECT_EQ(ini.ReadFloat(QStringLiteral("V"), QStringLiteral("f"), 0), 2.75);
  // The stored text 4.5 is parsed, so a number reads the same whether it was kept as text or as
  // binary.
  EXPECT_EQ(ini.ReadFloat(QStringLiteral("V"), QStringLiteral("s"), 0), 4.5);
  EXPECT_EQ(ini.ReadDateTime(QStringLiteral("V"), QStringLiteral("dt"), 0), 45000.5);
  // No such entry, so the default of 3 is returned.
  EXPECT_EQ(ini.ReadDate(QStringLiteral("V"), QStringLiteral("missing"), 3), 3);
  EXPECT_EQ(ini.ReadFloat(QStringLiteral("V"), QStringLiteral("b"), -1), -1);  // 2 bytes are no number
  TMemoryStream back;
  // The result is the number of bytes copied into the stream.
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("V"), QStringLiteral("b"), &back), 2);
  EXPECT_EQ(back.Bytes(), QByteArray("\x10\x20", 2));
}

TEST_F(RegistryTest, ProcessesWritingOneHiveKeepEveryValue)
{
  // Constants known at compile time, so the lambda below can use them without capturing them.
  constexpr int kProcesses = 4, kValues = 40;
  // Four processes write 40 values each into one hive, the even ones through TRegistry and the odd
  // ones through the ini form. If a process wrote back an outdated copy, values of the others
  // would be missing from the 160.
  ASSERT_TRUE(test::runInChildProcesses(kProcesses, [](int child) {
    if (child % 2 == 0) {
      TRegistry reg;
      if (!reg.OpenKey(QStringLiteral("\\Software\\Shared"), true)) throw Exception(QStringLiteral("open"));
      for (int i = 0; i < kValues; ++i)
        reg.WriteInteger(QStringLiteral("p%1v%2").arg(child).arg(i), i);
    } else {
      TRegistryIniFile ini(QStringLiteral("\\Software\\Shared"));
      for (int i = 0; i < kValues; ++i)
        ini.WriteString(QStringLiteral("Sub%1").arg(child), QStringLiteral("v%1").arg(i), QString::number(i));
    }
  }));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Shared")));
  // Children 0 and 2 wrote integers directly into the shared key, with their number in the value
  // name.
  for (int child = 0; child < kProcesses; child += 2) {
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(reg.ReadInteger(QStringLiteral("p%1v%2").arg(child).arg(i)), i) << child << " " << i;
  }
  TRegistryIniFile ini(QStringLiteral("\\Software\\Shared"));
  // Children 1 and 3 wrote strings, each into a section of its own.
  for (int child = 1; child < kProcesses; child += 2) {
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(ini.ReadString(QStringLiteral("Sub%1").arg(child), QStringLiteral("v%1").arg(i), QString()),
                QString::number(i));
  }
}

TEST_F(RegistryTest, NamesWithLoneSurrogatesAreRefused)
{
  // A high surrogate with nothing after it is not valid Unicode text and has no UTF-8 form, so it
  // could not survive in a hive file.
  const QString lone = QStringLiteral("name") + QChar(0xDBFF);
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\") + lone, true));
  EXPECT_THROW(reg.CreateKey(QStringLiteral("\\Software\\") + lone), ERegistryException);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Names"), true));
  EXPECT_THROW(reg.WriteString(lone, QStringLiteral("v")), ERegistryException);
  // Asking for such a name is harmless: it does not exist, and nothing is raised.
  EXPECT_FALSE(reg.ValueExists(lone));
  // This character takes two UTF-16 units that form a proper pair, so the name is accepted and
  // read back unchanged.
  const QString pair = QStringLiteral("name") + QString::fromUcs4(U"\U0001F600");
  reg.WriteString(pair, QStringLiteral("v"));
  TRegistry other;
  ASSERT_TRUE(other.OpenKeyReadOnly(QStringLiteral("\\Software\\Names")));
  EXPECT_EQ(other.GetValueNames(), QStringList{pair});
  TRegistryIniFile ini(QStringLiteral("\\Software\\Names"));
  // The section name would become a key name, so the same refusal applies through the ini form.
  EXPECT_THROW(ini.WriteString(lone, QStringLiteral("k"), QStringLiteral("v")), ERegistryException);
}
