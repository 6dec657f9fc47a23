/*
 * Lets scripts read and write ini files. The constructor registers a common base class and two
 * usable ones, TMemIniFile and TIniFile, and CallMethod carries out their members: first
 * constructors, then members of the base, then those of the two file classes. Plain reads and
 * writes go straight to the native object; the private helpers add string lists stored in a
 * section, values without their names, and copying a whole ini file to or from a stream. Those
 * copies work in memory for TMemIniFile and on the disk file for TIniFile.
 */
#include "script/zs_iinirtti.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "script/zs_designators.h"
#include "script/zs_iclassesrtti.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TzsIniFilesModule::TzsIniFilesModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsIniFilesModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsIniFilesModule::GetProp);

  if (TzsClassVariable* c = s->AddClass(TCustomIniFile::StaticClass(), QStringLiteral("TObject"))) {
    c->AddConstructor(QStringLiteral("constructor Create(const FileName: String)"), call);
    // CallMethod reads arguments by their position in these declarations. IsClear has a default,
    // so a script may leave it out; the code still reads it as argument 2.
    static const char* const members[] = {
        "function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
        "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
        "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
        "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
        "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
        "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
        "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
        "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
        "function ReadFloat(const Section, Name: String; Default: Double): Double",
        "procedure WriteFloat(const Section, Name: String; Value: Double)",
        "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
        "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
        "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
        "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
        "function SectionExists(const Section: String): Boolean",
        "function ValueExists(const Section, Ident: String): Boolean",
        "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
        "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;",
    };
    for (const char* member : members)
      c->AddMethod(QString::fromLatin1(member), call);
    c->AddProperty(QStringLiteral("FileName"), QStringLiteral("String"), get);
  }
  // Shared by TMemIniFile and TIniFile. The list is registered on each of them and not on the
  // base, so CallMethod receives the concrete class for these names.
  static const char* const fileMembers[] = {
      "procedure WriteString(const Section, Ident, Value: String)",
      "function ReadString(const Section, Ident, Default: String): String;",
      "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
      "procedure DeleteKey(const Section, Ident: String)",
      "procedure ReadSection(const Section: String; Strings: TStrings)",
      "procedure ReadSections(Strings: TStrings)",
      "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
      "procedure EraseSection(const Section: String)",
  };
  if (TzsClassVariable* c = s->AddClass(TMemIniFile::StaticClass(), QStringLiteral("TCustomIniFile"))) {
    c->AddConstructor(QStringLiteral("constructor Create(const FileName: String)"), call);
    for (const char* member : fileMembers)
      c->AddMethod(QString::fromLatin1(member), call);
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("procedure GetStrings(List: TStrings)"), call);
    c->AddMethod(QStringLiteral("procedure SetStrings(List: TStrings)"), call);
    c->AddMethod(QStringLiteral("procedure SaveIniFileToStream(oStream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure LoadIniFileFromStream(oStream: TStream)"), call);
  }
  // No constructor is added here; the one of TCustomIniFile serves, because CREATE goes by the
  // class the script named.
  if (TzsClassVariable* c = s->AddClass(TIniFile::StaticClass(), QStringLiteral("TCustomIniFile"))) {
    for (const char* member : fileMembers)
      c->AddMethod(QString::fromLatin1(member), call);
    c->AddMethod(QStringLiteral("procedure SaveIniFileToStream(oStream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure LoadIniFileFromStream(oStream: TStream)"), call);
  }
}

// Stores a list as numbered keys plus a count: the lines red and blue become Items0=red,
// Items1=blue and Count=2. An empty list writes Count=0.
void TzsIniFilesModule::WriteTStrings(TCustomIniFile& Ini, const QString& Section, const TStrings& Value,
                                      bool IsClear)
{
  // Erasing takes every key of the section, not just the list's. Without it, a shorter list leaves
  // old keys behind: going from three lines to two keeps Items2, but Count=2 stops ReadTStrings
  // before it.
  if (IsClear) Ini.EraseSection(Section);
  for (int i = 0; i < Value.Count(); ++i)
    Ini.WriteString(Section, QStringLiteral("Items%1").arg(i), Value.Strings(i));
  Ini.WriteInteger(Section, QStringLiteral("Count"), Value.Count());
}

// Rebuilds a list written by WriteTStrings. A missing Count reads as 0 and adds nothing, though
// IsClear still empties the list; without IsClear the lines are appended. A missing key inside the
// count adds an empty line, so the later lines keep their positions.
void TzsIniFilesModule::ReadTStrings(TCustomIniFile& Ini, const QString& Section, TStrings& Value,
                                     bool IsClear)
{
  const int count = Ini.ReadInteger(Section, QStringLiteral("Count"), 0);
  if (IsClear) Value.Clear();
  for (int i = 0; i < count; ++i)
    Value.Add(Ini.ReadString(Section, QStringLiteral("Items%1").arg(i), QString()));
}

// Fills the list with the values alone: a section line Color=Red adds Red.
void TzsIniFilesModule::ReadSectionValuesEx(TCustomIniFile& Ini, const QString& Section, TStrings& Strings)
{
  // The section is read into a local list first, so Strings is emptied after the read has
  // succeeded and keeps its contents if the read throws.
  TStringList lines;
  Ini.ReadSectionValues(Section, lines);
  Strings.Clear();
  for (int i = 0; i < lines.Count(); ++i)
    Strings.Add(lines.ValueFromIndex(i));
}

// Writes the ini file's lines to the stream. A TMemIniFile gives its lines from memory, including
// changes not yet on disk, while a TIniFile is read back from its file. A null argument or another
// class writes nothing.
void TzsIniFilesModule::SaveIniFileToStream(TCustomIniFile* Ini, TStream* Stream)
{
  if (!Ini || !Stream) return;
  TStringList lines;
  if (auto* mem = dynamic_cast<TMemIniFile*>(Ini)) {
    mem->GetStrings(lines);
  } else if (dynamic_cast<TIniFile*>(Ini)) {
    // A file that does not exist yet holds no lines.
    const QString path = NormalizePathDelimiters(Ini->FileName());
    if (FileExists(path)) lines.SetText(TIniContents::DecodeBytes(LoadFileBytes(path)));
  } else {
    return;
  }
  lines.SaveToStream(*Stream);
}

// The reverse of SaveIniFileToStream, replacing the contents as a whole and not merging them. For
// TMemIniFile this method changes the object and writes no file itself; for TIniFile it writes the
// file.
void TzsIniFilesModule::LoadIniFileFromStream(TCustomIniFile* Ini, TStream* Stream)
{
  if (!Ini || !Stream) return;
  auto* mem = dynamic_cast<TMemIniFile*>(Ini);
  // Tested before the stream is read, so an unsupported class leaves the stream position alone.
  if (!mem && !dynamic_cast<TIniFile*>(Ini)) return;
  TStringList lines;
  lines.LoadFromStream(*Stream);
  if (mem) {
    mem->SetStrings(lines);
    return;
  }
  QStringList text;
  for (int i = 0; i < lines.Count(); ++i)
    text << lines.Strings(i);
  TIniContents contents;
  contents.SetLines(text);
  // Uses the same path treatment as SaveIniFileToStream, so both methods reach the same file.
  // Lines already in that file are lost.
  SaveFileAtomic(NormalizePathDelimiters(Ini->FileName()), contents.ToBytes());
}

Variant TzsIniFilesModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                      TzsMethodHelper* Caller)
{
  const QString& m = MethodName;
  auto text = [Caller](int n) { return VarToStr(Caller->ArgValue(n)); };
  auto arg = [Caller](int n) { return Caller->ArgValue(n); };

  // Comes before the cast below because Instance stands for a class here, not for an ini file. The
  // test is by name alone, so it serves the constructors of both registrations.
  if (m == u"CREATE") {
    const TClass named = zsConstructedClass(Instance);
    if (!named) throw EInvalidOperation(QStringLiteral("A constructor is called on a class"));
    TCustomIniFile* ini = nullptr;
    // TCustomIniFile itself can be named by a script but matches neither test, so it ends in the
    // exception; a file object needs one of the two concrete kinds.
    if (named->InheritsFrom(TMemIniFile::StaticClass()))
      ini = new TMemIniFile(text(0));
    else if (named->InheritsFrom(TIniFile::StaticClass()))
      ini = new TIniFile(text(0));
    else
      throw EInvalidOperation(QStringLiteral("Cannot create an instance of %1").arg(named->ClassName()));
    zsRecordScriptObject(ini);
    return Variant(static_cast<TObject*>(ini));
  }

  // A dynamic_cast of null gives null, so a nil variable raises the same error as an object of
  // another class.
  auto* ini = dynamic_cast<TCustomIniFile*>(Instance);
  if (!ini) throw EInvalidCast(QStringLiteral("The object is not an ini file"));
  Variant result(0);

  if (ClassType == TCustomIniFile::StaticClass()) {
    if (m == u"READINTEGER")
      result = ini->ReadInteger(text(0), text(1), arg(2).AsInteger());
    else if (m == u"WRITEINTEGER")
      ini->WriteInteger(text(0), text(1), arg(2).AsInteger());
    else if (m == u"READBOOL")
      result = ini->ReadBool(text(0), text(1), arg(2).AsBoolean());
    else if (m == u"WRITEBOOL")
      ini->WriteBool(text(0), text(1), arg(2).AsBoolean());
    else if (m == u"READDATE")
      result = Variant::FromDate(ini->ReadDate(text(0), text(1), arg(2).AsDate()));
    else if (m == u"WRITEDATE")
      ini->WriteDate(text(0), text(1), arg(2).AsDate());
    else if (m == u"READDATETIME")
      result = Variant::FromDate(ini->ReadDateTime(text(0), text(1), arg(2).AsDate()));
    else if (m == u"WRITEDATETIME")
      ini->WriteDateTime(text(0), text(1), arg(2).AsDate());
    else if (m == u"READFLOAT")
      result = ini->ReadFloat(text(0), text(1), arg(2).AsDouble());
    else if (m == u"WRITEFLOAT")
      ini->WriteFloat(text(0), text(1), arg(2).AsDouble());
    else if (m == u"READTIME")
      result = Variant::FromDate(ini->ReadTime(text(0), text(1), arg(2).AsDate()));
    else if (m == u"WRITETIME")
      ini->WriteTime(text(0), text(1), arg(2).AsDate());
    else if (m == u"READBINARYSTREAM")
      result = ini->ReadBinaryStream(text(0), text(1), zsArgAs<TStream>(Caller, 2));
    else if (m == u"WRITEBINARYSTREAM")
      ini->WriteBinaryStream(text(0), text(1), zsArgAs<TStream>(Caller, 2));
    else if (m == u"SECTIONEXISTS")
      result = ini->SectionExists(text(0));
    else if (m == u"VALUEEXISTS")
      result = ini->ValueExists(text(0), text(1));
    else if (m == u"WRITETSTRINGS") {
      // A nil list is skipped, and the section stays as it was, even with IsClear set.
      if (TStrings* list = zsArgAs<TStrings>(Caller, 1))
        WriteTStrings(*ini, text(0), *list, arg(2).AsBoolean());
    } else if (m == u"READTSTRINGS") {
      if (TStrings* list = zsArgAs<TStrings>(Caller, 1))
        ReadTStrings(*ini, text(0), *list, arg(2).AsBoolean());
    }
    return result;
  }

  const bool mem = ClassType == TMemIniFile::StaticClass();
  if (!mem && ClassType != TIniFile::StaticClass()) return result;
  if (m == u"WRITESTRING")
    ini->WriteString(text(0), text(1), text(2));
  else if (m == u"READSTRING")
    result = ini->ReadString(text(0), text(1), text(2));
  else if (m == u"READSECTIONVALUESEX") {
    // The module's own operation: a nil list does nothing.
    if (TStrings* list = zsArgAs<TStrings>(Caller, 1)) ReadSectionValuesEx(*ini, text(0), *list);
  } else if (m == u"DELETEKEY")
    ini->DeleteKey(text(0), text(1));
  else if (m == u"READSECTION")
    ini->ReadSection(text(0), zsArgRef<TStrings>(Caller, 1));
  else if (m == u"READSECTIONS")
    ini->ReadSections(zsArgRef<TStrings>(Caller, 0));
  else if (m == u"READSECTIONVALUES")
    ini->ReadSectionValues(text(0), zsArgRef<TStrings>(Caller, 1));
  else if (m == u"ERASESECTION")
    ini->EraseSection(text(0));
  else if (m == u"SAVEINIFILETOSTREAM")
    SaveIniFileToStream(ini, zsArgAs<TStream>(Caller, 0));
  else if (m == u"LOADINIFILEFROMSTREAM")
    LoadIniFileFromStream(ini, zsArgAs<TStream>(Caller, 0));
  else if (mem) {
    // static_cast checks nothing; it relies on a member registered for TMemIniFile being called on
    // such an object.
    auto* memIni = static_cast<TMemIniFile*>(ini);
    if (m == u"CLEAR")
      memIni->Clear();
    else if (m == u"GETSTRINGS")
      memIni->GetStrings(zsArgRef<TStrings>(Caller, 0));
    else if (m == u"SETSTRINGS")
      memIni->SetStrings(zsArgRef<TStrings>(Caller, 0));
  }
  return result;
}

// Unlike CallMethod, a wrong or nil object gives 0 here instead of an exception.
Variant TzsIniFilesModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  if (ClassType == TCustomIniFile::StaticClass() && PropName == u"FILENAME")
    if (auto* ini = dynamic_cast<TCustomIniFile*>(Instance)) return ini->FileName();
  return 0;
}

}  // namespace velmora
