// The registry, emulated by two hive files, and the settings store that the
// report's `IniFile` names.
//
// Hives: the current user's in the configuration folder (see
// UserConfigFolder), the local machine's in MachineConfigFolder; each is the
// file "registry.ini" there. A hive holds one section per key, named by the
// key's path below the root, and one line per value:
//
//   [Software\Kavrin\MRUFont]
//   "Font0"="Arial"
//   "FontType0"=dword:00000004
//   "Data"=hex:0a,ff
//   "Path"=expand:"$HOME/reports"
//   @="the key's default value"
//
// String values are quoted; "\" escapes "\", '"', CR (\r), LF (\n), tab (\t)
// and other control characters (\xHH). Key paths compare without regard to
// letter case and keep their spelling. Every change is written to the hive
// at once, atomically, with mode 0600 (hives may hold connection strings);
// other TRegistry objects and processes see it on their next access.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/base/IniFiles.h"
#include "platform/base/Object.h"

namespace velmora {

class TStrings;

// Root keys. Only the current user's and the local machine's are backed by
// hives; opening a key below any other root fails.
using HKEY = quint32;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// The folder of the current user's settings, with a trailing "/":
// $VELMORA_CONFIG_DIR when set, else $XDG_CONFIG_HOME/velmora/ (an absolute
// $XDG_CONFIG_HOME only), else ~/.config/velmora/.
QString UserConfigFolder();
// The folder of the machine's settings: $VELMORA_CONFIG_DIR/machine/ when
// $VELMORA_CONFIG_DIR is set, else /etc/xdg/velmora/.
QString MachineConfigFolder();
// The hive file of a root key; empty for roots without a hive.
QString HiveFileName(HKEY root);

class TRegistryHive;

// A registry key accessor with the platform's TRegistry semantics. Key
// names starting with "\" are taken from the root; others from the open key.
// With no key open, values are those of the root key itself.
class TRegistry : public TObject {
  VELMORA_CLASS(TRegistry, TObject)

 public:
  TRegistry();
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key and selects another root.
  void SetRootKey(HKEY root);
  // The path of the open key below the root, without a leading "\"
  // (empty when no key is open).
  const QString& CurrentPath() const { return FCurrentPath; }
  bool HasCurrentKey() const { return FKeyOpen; }

  // Opens a key for reading and writing; with `canCreate` a missing key (and
  // its missing parents) is created. False when the key does not exist or
  // cannot be created.
  bool OpenKey(const QString& key, bool canCreate);
  // Opens an existing key for reading only: writing through it raises.
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  // Creates a key and its missing parents without opening it; raises
  // ERegistryException "Failed to create key X" when that fails.
  bool CreateKey(const QString& key);
  // Removes a key with all its subkeys; false when it did not exist or the
  // hive cannot be written.
  bool DeleteKey(const QString& key);
  bool KeyExists(const QString& key);
  // Makes the key (and its missing parents) hold exactly these string
  // values, name and text, in one atomic write of the hive: its subkeys and
  // every other value go, a later pair of a name replaces an earlier one.
  // False when the hive cannot be written (nothing changed then).
  bool ReplaceStringValues(const QString& key, const QList<std::pair<QString, QString>>& values);
  bool HasSubKeys();
  // Names of the open key's subkeys (sorted without regard to case) and of
  // its values (in the order they were created).
  QStringList GetKeyNames();
  QStringList GetValueNames();
  // The same into a string list, which is cleared first.
  void GetKeyNames(TStrings& strings);
  void GetValueNames(TStrings& strings);

  bool ValueExists(const QString& name);
  bool DeleteValue(const QString& name);
  // rdUnknown when the value does not exist.
  TRegDataType GetDataType(const QString& name);
  // Size of the value's data in bytes (strings as UTF-16 with their
  // terminating zero), -1 when it does not exist.
  int GetDataSize(const QString& name);

  // Values of the wrong type raise ERegistryException "Invalid data type for
  // 'X'"; a missing value reads as empty text in ReadString and raises
  // "Failed to get data for 'X'" in the other readers.
  QString ReadString(const QString& name);
  int ReadInteger(const QString& name);
  bool ReadBool(const QString& name);
  // Floating-point and date-time values are 8-byte binary values.
  double ReadFloat(const QString& name);
  double ReadDateTime(const QString& name);
  double ReadDate(const QString& name) { return ReadDateTime(name); }
  double ReadTime(const QString& name) { return ReadDateTime(name); }
  QByteArray ReadBinaryData(const QString& name);

  // Writes raise ERegistryException "Failed to set data for 'X'" when the
  // key is open read-only or the hive cannot be written.
  void WriteString(const QString& name, const QString& value);
  void WriteExpandString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);
  void WriteFloat(const QString& name, double value);
  void WriteDateTime(const QString& name, double value);
  void WriteDate(const QString& name, double value) { WriteDateTime(name, value); }
  void WriteTime(const QString& name, double value) { WriteDateTime(name, value); }
  void WriteBinaryData(const QString& name, const QByteArray& data);

 private:
  // The full path of `key` below the root, or nothing for an invalid name.
  std::optional<QString> ResolvePath(const QString& key) const;
  TRegistryHive* Hive();
  void WriteValue(const QString& name, TRegDataType type, const QString& text, const QByteArray& bytes);
  QByteArray ReadData(const QString& name, TRegDataType wanted, int size);

  HKEY FRootKey = HKEY_CURRENT_USER;
  QString FCurrentPath;
  bool FKeyOpen = false;
  bool FReadOnly = false;
  std::unique_ptr<TRegistryHive> FHive;
};

// The settings-store interface over a registry key of the current user:
// sections are subkeys, idents are value names. Every change is written at
// once. The key itself is created on the first write.
class TRegistryIniFile : public TCustomIniFile {
  VELMORA_CLASS(TRegistryIniFile, TCustomIniFile)

 public:
  // `fileName` is the key's path ("\Software\Kavrin").
  explicit TRegistryIniFile(const QString& fileName);
  ~TRegistryIniFile() override;

  // Integer and binary values read as their text.
  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) override;
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  // Integer values, or string values holding an integer.
  int ReadInteger(const QString& section, const QString& ident, int defaultValue) override;
  // An existing string value stays a string; otherwise an integer value.
  void WriteInteger(const QString& section, const QString& ident, int value) override;
  void WriteBool(const QString& section, const QString& ident, bool value) override;
  // 8-byte binary values (what TRegistry writes), or string values read as
  // text; anything else reads as the default. An existing string value is written as text, otherwise binary.
  double ReadFloat(const QString& section, const QString& name, double defaultValue) override;
  void WriteFloat(const QString& section, const QString& name, double value) override;
  TDateTime ReadDate(const QString& section, const QString& name, TDateTime defaultValue) override;
  void WriteDate(const QString& section, const QString& name, TDateTime value) override;
  TDateTime ReadTime(const QString& section, const QString& name, TDateTime defaultValue) override;
  void WriteTime(const QString& section, const QString& name, TDateTime value) override;
  TDateTime ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue) override;
  void WriteDateTime(const QString& section, const QString& name, TDateTime value) override;
  // Binary values (string values holding hexadecimal text read too).
  void WriteBinaryStream(const QString& section, const QString& name, TStream* value) override;
  using TCustomIniFile::ReadSection;
  using TCustomIniFile::ReadSections;
  QStringList ReadSection(const QString& section) override;
  QStringList ReadSections() override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  void UpdateFile() override {}
  bool SectionExists(const QString& section) override;
  bool ValueExists(const QString& section, const QString& ident) override;

  TRegistry& Registry() { return FRegistry; }

 private:
  enum class TAccess { Read, Write, Create };
  // Opens the key of a section (the store's key for an empty section):
  // read-only, for writing, or for writing and created when missing.
  bool OpenSection(const QString& section, TAccess access);
  // Opens (creating) the key of a section, or raises ERegistryException.
  void OpenSectionForWriting(const QString& section);
  // The value as an 8-byte binary number, if it is one.
  std::optional<double> ReadBinaryDouble(const QString& section, const QString& name);
  bool IsTextValue(const QString& section, const QString& name);
  // Writes an 8-byte binary number, or text when the value is a string now.
  void WriteDouble(const QString& section, const QString& name, double value, const QString& text);

  QString FKeyPath;
  TRegistry FRegistry;
};

// The settings store a report's `IniFile` names: a registry key of the
// current user when the text begins with "\Software\", otherwise an ini file
// of that name (written through at once).
std::unique_ptr<TCustomIniFile> OpenSettingsStore(const QString& iniFileSetting);

}  // namespace velmora
