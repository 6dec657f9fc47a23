// The binding of ini files: TCustomIniFile with the file-backed TIniFile and
// the in-memory TMemIniFile, plus storing a string list in a section
// (keys "Items0", "Items1", ... and "Count"), reading it back, and copying
// a whole file to and from a stream.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TCustomIniFile;
class TStream;
class TStrings;

class TzsIniFilesModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsIniFilesModule, TzsRTTIModule)

 public:
  explicit TzsIniFilesModule(TzsScript* AScript);

  // The module's own operations (also usable from native code).
  static void WriteTStrings(TCustomIniFile& Ini, const QString& Section, const TStrings& Value, bool IsClear);
  static void ReadTStrings(TCustomIniFile& Ini, const QString& Section, TStrings& Value, bool IsClear);
  static void ReadSectionValuesEx(TCustomIniFile& Ini, const QString& Section, TStrings& Strings);
  // Nothing for a nil ini file or stream or an ini class other than TIniFile and TMemIniFile.
  static void SaveIniFileToStream(TCustomIniFile* Ini, TStream* Stream);
  static void LoadIniFileFromStream(TCustomIniFile* Ini, TStream* Stream);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

}  // namespace velmora
