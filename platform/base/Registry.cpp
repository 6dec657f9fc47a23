/*
 * Emulates a registry with one text file per root key and offers ini-style access on top of it.
 * TRegistryHive holds a parsed file: Refresh rereads it when its stamp has changed, and Update
 * rereads it under a lock, applies a change and saves. TRegistry resolves paths against its open
 * key and reaches the file through Hive(). TRegistryIniFile turns a section into a key below
 * FKeyPath, opens it and then reads or writes there. Pointers to keys and values last only until
 * the next reread, so changing code looks them up again inside the Update callback.
 */
#include "platform/base/Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// AddKey enforces both limits; ResolvePath applies the depth limit as well, before any lookup.
constexpr int kMaxKeyDepth = 512;
constexpr int kMaxKeyNameLength = 255;

const QString& HiveBaseName()
{
  static const QString name = QStringLiteral("registry.ini");
  return name;
}

// The form in which key paths and value names are compared and indexed. The spelling as written is
// kept beside it, in Key::path and Value::name.
QString Fold(const QString& name)
{
  return NameKey(name);
}

bool IsHexDigit(QChar c)
{
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Counterpart of Unquote, which has a case for each escape made here. Control characters without a
// letter of their own become \x and two digits, so U+0001 is written as \x01, and a value with
// line breaks stays on one line of the file.
QString Quote(const QString& text)
{
  QString result = QStringLiteral("\"");
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        result += QStringLiteral("\\\\");
        break;
      case '"':
        result += QStringLiteral("\\\"");
        break;
      case '\r':
        result += QStringLiteral("\\r");
        break;
      case '\n':
        result += QStringLiteral("\\n");
        break;
      case '\t':
        result += QStringLiteral("\\t");
        break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
          result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
          result += c;
        }
    }
  }
  return result + QLatin1Char('"');
}

// Reads a quoted text starting at `pos` (at the opening quote); advances
// `pos` past the closing quote. Nothing for a malformed text.
std::optional<QString> Unquote(const QString& line, qsizetype& pos)
{
  // On any failure pos keeps its value; it moves only when a closing quote is found.
  if (pos >= line.size() || line.at(pos) != QLatin1Char('"')) return std::nullopt;
  QString result;
  for (qsizetype i = pos + 1; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (c == QLatin1Char('"')) {
      // Text after the closing quote is left alone; the caller decides whether it is allowed.
      pos = i + 1;
      return result;
    }
    if (c != QLatin1Char('\\')) {
      result += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text is malformed.
    if (++i >= line.size()) return std::nullopt;
    switch (line.at(i).unicode()) {
      case '\\':
        result += QLatin1Char('\\');
        break;
      case '"':
        result += QLatin1Char('"');
        break;
      case 'r':
        result += QLatin1Char('\r');
        break;
      case 'n':
        result += QLatin1Char('\n');
        break;
      case 't':
        result += QLatin1Char('\t');
        break;
      case 'x':
        if (i + 2 >= line.size() || !IsHexDigit(line.at(i + 1)) || !IsHexDigit(line.at(i + 2)))
          return std::nullopt;
        result += QChar(char16_t(line.mid(i + 1, 2).toUShort(nullptr, 16)));
        // Skips both digits; the loop's own ++i then moves on to the character after them.
        i += 2;
        break;
      default:
        return std::nullopt;
    }
  }
  // The line ended without a closing quote.
  return std::nullopt;
}

QString HexBytes(const QByteArray& bytes)
{
  QString result;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i) result += QLatin1Char(',');
    // Two digits for each byte: 0, 10 and 255 give 00,0a,ff. The cast keeps bytes from 0x80
    // upwards from being formatted as negative numbers.
    result += QStringLiteral("%1").arg(static_cast<uchar>(bytes[i]), 2, 16, QLatin1Char('0'));
  }
  return result;
}

std::optional<QByteArray> ParseHexBytes(const QString& text)
{
  QByteArray bytes;
  const QString trimmed = text.trimmed();
  // No text at all is a valid empty array, while an empty item, as in 01,,02, is an error. The
  // optional keeps the two results apart.
  if (trimmed.isEmpty()) return bytes;
  for (const QString& part : trimmed.split(QLatin1Char(','))) {
    const QString item = part.trimmed();
    if (item.size() != 2 || !IsHexDigit(item[0]) || !IsHexDigit(item[1])) return std::nullopt;
    bytes += char(item.toUShort(nullptr, 16));
  }
  return bytes;
}

QString ErrorText(const char* format, const QString& name)
{
  return QString::fromLatin1(format).arg(name);
}

// Asks the environment first, then the account's entry in the password database, and settles for
// the root folder when neither names one.
QString HomeFolder()
{
  const QByteArray home = qgetenv("HOME");
  if (!home.isEmpty()) return QFile::decodeName(home);
  const struct passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QStringLiteral("/");
}

}  // namespace

// ---- folders --------------------------------------------------------------

QString UserConfigFolder()
{
  // This variable moves both roots at once: the user's hive goes straight into the folder and the
  // machine's into its machine subfolder, so the two files of the same name stay apart.
  const QByteArray own = qgetenv("VELMORA_CONFIG_DIR");
  if (!own.isEmpty()) return IncludeTrailingPathDelimiter(QFile::decodeName(own));
  const QString xdg = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  // A value that is not an absolute path is passed over in favour of .config in the home folder.
  if (IsAbsolutePath(xdg)) return IncludeTrailingPathDelimiter(xdg) + QStringLiteral("velmora/");
  return IncludeTrailingPathDelimiter(HomeFolder()) + QStringLiteral(".config/velmora/");
}

QString MachineConfigFolder()
{
  const QByteArray own = qgetenv("VELMORA_CONFIG_DIR");
  if (!own.isEmpty())
    return IncludeTrailingPathDelimiter(QFile::decodeName(own)) + QStringLiteral("machine/");
  return QStringLiteral("/etc/xdg/velmora/");
}

QString HiveFileName(HKEY root)
{
  switch (root) {
    case HKEY_CURRENT_USER:
      return UserConfigFolder() + HiveBaseName();
    case HKEY_LOCAL_MACHINE:
      return MachineConfigFolder() + HiveBaseName();
    // Other roots have no file. TRegistry::Hive turns the empty name into nullptr, upon which
    // opens fail and lookups find nothing.
    default:
      return QString();
  }
}

// ---- the hive -------------------------------------------------------------

// One hive file in memory. It rereads the file whenever it changed on disk
// and writes every change back at once.
class TRegistryHive {
 public:
  // One named value; type tells which of text, number and bytes holds the data. An empty name is
  // the key's default value, written as @ in the file.
  struct Value {
    QString name;
    TRegDataType type = rdUnknown;
    QString text;        // rdString, rdExpandString
    quint32 number = 0;  // rdInteger
    QByteArray bytes;    // rdBinary
  };
  // One section of the file. The names in path are joined by single backslashes with none at
  // either end, as AddKey builds them; the root key has the empty path.
  struct Key {
    QString path;  // as first written
    QList<Value> values;
    QStringList rawLines;  // lines that could not be read, kept as they were
  };

  explicit TRegistryHive(const QString& fileName) : FFileName(fileName) {}

  const QString& FileName() const { return FFileName; }

  // Brings the contents up to date with the file.
  void Refresh();
  // Writes the contents; false when the file cannot be written.
  bool Save();
  // Reads the file again under the update lock, runs `change` on it and
  // saves when the change succeeded (returned true), so that changes other
  // processes saved meanwhile are kept. False when the change failed or the
  // hive cannot be written.
  template <typename F>
  bool Update(F change)
  {
    // The lock is given a path inside this folder, so the folder is made first.
    if (!MakeFolder()) return false;
    TFileUpdateLock lock(FFileName);
    // Without a stamp Refresh parses the file again, even if it looks unchanged.
    FLoaded.reset();
    // A reread empties FKeys, so key and value pointers obtained before Update are dead from here
    // on and change has to find its own.
    Refresh();
    return change() && Save();
  }

  // The result points into FKeys and must not be kept across a reread or the removal of that key.
  Key* FindKey(const QString& path)
  {
    const auto it = FKeys.find(Fold(path));
    return it == FKeys.end() ? nullptr : &*it;
  }
  // The root counts as existing even when the file has no [] section, so FindKey may still give
  // nullptr for it.
  bool KeyExists(const QString& path) { return path.isEmpty() || FindKey(path); }
  // Adds the key and its missing parents; true when something was added.
  bool AddKey(const QString& path);
  // Removes the key and everything below it; true when it existed.
  bool RemoveKey(const QString& path);
  QStringList SubKeyNames(const QString& path) const;

  static Value* FindValue(Key& key, const QString& name);

 private:
  void Parse(const QString& text);
  QByteArray Serialize() const;
  bool MakeFolder();

  QString FFileName;
  // Lines ahead of the first usable section, such as the header comment; a rewrite puts them first
  // again.
  QStringList FPreamble;
  QMap<QString, Key> FKeys;  // folded path -> key; sorted, parents first
  // Stamp of the file state that the contents match; when empty, the next Refresh rereads.
  std::optional<TFileStamp> FLoaded;
  // False when the file exists but could not be opened. Save then refuses, because the empty
  // contents would replace the real ones.
  bool FReadable = true;
};

void TRegistryHive::Refresh()
{
  // Taken before the file is read: if another process writes in between, the stored stamp is the
  // older one and the next call rereads.
  const TFileStamp stamp = FileStampOf(FFileName);
  if (FLoaded && *FLoaded == stamp) return;
  FPreamble.clear();
  FKeys.clear();
  FLoaded = stamp;
  FReadable = true;
  // A missing file is an empty hive that may be saved, unlike one that cannot be opened.
  if (!stamp.exists) return;
  try {
    Parse(QString::fromUtf8(LoadFileBytes(FFileName)));
  } catch (const EFOpenError&) {
    // Reads as empty; never written over.
    FReadable = false;
  }
}

void TRegistryHive::Parse(const QString& text)
{
  QString normalized = text;
  // The pair is replaced first; otherwise one line end would be counted as two.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Key* current = nullptr;
  for (const QString& source : normalized.split(QLatin1Char('\n'))) {
    const QString line = source.trimmed();
    // Blank lines are not kept; Serialize puts its own before each section.
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString path = line.mid(1, line.size() - 2);
      // The result is ignored because false may just mean that the key exists already; FindKey
      // decides. A section that appears twice therefore adds to the first one. When nothing is
      // found, current is null, and this line and those after it go to the preamble until a usable
      // section comes.
      AddKey(path);
      current = FindKey(path);
      if (current) continue;
    }
    if (!current) {
      FPreamble.append(source);
      continue;
    }
    // A value line: "name" or @, "=", then the typed data.
    Value value;
    qsizetype pos = 0;
    bool ok = true;
    // The value keeps its empty name, which marks the default value.
    if (line.startsWith(QLatin1Char('@'))) {
      pos = 1;
    } else if (auto name = Unquote(line, pos)) {
      value.name = *name;
    } else {
      ok = false;
    }
    while (ok && pos < line.size() && line.at(pos).isSpace())
      ++pos;
    ok = ok && pos < line.size() && line.at(pos) == QLatin1Char('=');
    QString data = ok ? line.mid(pos + 1).trimmed() : QString();
    if (ok && data.startsWith(QLatin1Char('"'))) {
      qsizetype at = 0;
      const auto text = Unquote(data, at);
      // Anything behind the closing quote makes the line unreadable, so it is kept as written
      // instead of being shortened by the next save.
      ok = text && at == data.size();
      value.type = rdString;
      value.text = text.value_or(QString());
    } else if (ok && data.startsWith(QLatin1String("expand:"))) {
      data.remove(0, 7);
      qsizetype at = 0;
      const auto text = Unquote(data, at);
      ok = text && at == data.size();
      value.type = rdExpandString;
      value.text = text.value_or(QString());
    } else if (ok && data.startsWith(QLatin1String("dword:"))) {
      const QString digits = data.mid(6);
      // At most eight digits, so the number fits into 32 bits: ff is 255, while 100000000 with its
      // nine digits is unreadable.
      ok = !digits.isEmpty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), IsHexDigit);
      value.type = rdInteger;
      value.number = digits.toUInt(nullptr, 16);
    } else if (ok && data.startsWith(QLatin1String("hex:"))) {
      const auto bytes = ParseHexBytes(data.mid(4));
      ok = bytes.has_value();
      value.type = rdBinary;
      value.bytes = bytes.value_or(QByteArray());
    } else {
      ok = false;
    }
    // FindValue compares folded names, so the first of several spellings is the value in effect
    // and later ones are carried along as raw lines.
    if (!ok || FindValue(*current, value.name)) {
      current->rawLines.append(source);  // unreadable, or a repeated name
    } else {
      current->values.append(value);
    }
  }
}

QByteArray TRegistryHive::Serialize() const
{
  QString text;
  // Written only when there is no preamble. The next parse takes this line into the preamble, so
  // it does not appear twice.
  if (FPreamble.isEmpty()) {
    text += QStringLiteral("; Velmora settings (registry emulation); every change rewrites this file\n");
  }
  for (const QString& line : FPreamble)
    text += line + QLatin1Char('\n');
  for (const Key& key : FKeys) {
    text += QStringLiteral("\n[") + key.path + QStringLiteral("]\n");
    for (const Value& value : key.values) {
      text += value.name.isEmpty() ? QStringLiteral("@") : Quote(value.name);
      text += QLatin1Char('=');
      switch (value.type) {
        case rdString:
          text += Quote(value.text);
          break;
        case rdExpandString:
          text += QStringLiteral("expand:") + Quote(value.text);
          break;
        case rdInteger:
          // Padded to eight digits: 255 becomes dword:000000ff.
          text += QStringLiteral("dword:%1").arg(value.number, 8, 16, QLatin1Char('0'));
          break;
        default:
          text += QStringLiteral("hex:") + HexBytes(value.bytes);
          break;
      }
      text += QLatin1Char('\n');
    }
    // Raw lines follow the readable values of their key, so they can change places within the
    // section but are not lost.
    for (const QString& line : key.rawLines)
      text += line + QLatin1Char('\n');
  }
  return text.toUtf8();
}

bool TRegistryHive::MakeFolder()
{
  const QString folder = ExtractFilePath(FFileName);
  if (!DirectoryExists(folder)) {
    // Only the parents are left to ForceDirectories; mkdir makes the last folder so that it is
    // private from the start. The result of mkdir is not needed, as another process may have made
    // the folder meanwhile and the test below settles it.
    ForceDirectories(ExtractFileDir(ExcludeTrailingPathDelimiter(folder)));
    ::mkdir(EncodePath(folder).constData(), 0700);
  }
  return DirectoryExists(folder);
}

bool TRegistryHive::Save()
{
  FLoaded.reset();  // reread on the next access, whatever happens
  if (!FReadable) return false;
  try {
    SaveFileAtomic(FFileName, Serialize(), 0600);
  } catch (const EStreamError&) {
    return false;
  }
  // The contents match what was just written, so taking the new stamp spares the next Refresh a
  // parse.
  FLoaded = FileStampOf(FFileName);
  return true;
}

// Checks the whole path before inserting anything, so a refused path leaves no parents behind.
// False means refused as well as already present; a caller that must tell these apart looks the
// key up.
bool TRegistryHive::AddKey(const QString& path)
{
  const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) {
    // The root key's own values live in the section "[]".
    if (FKeys.contains(QString())) return false;
    FKeys.insert(QString(), Key{});
    return true;
  }
  if (parts.size() > kMaxKeyDepth) return false;
  for (const QString& part : parts) {
    // The file is UTF-8, in which a lone surrogate would not come back as the same name.
    if (part.size() > kMaxKeyNameLength || !QStringView(part).isValidUtf16()) return false;
    // A path is written into its section line without escapes, so a line end in a name would tear
    // that line apart.
    if (std::any_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x20; })) return false;
  }
  bool added = false;
  QString sofar;
  for (const QString& part : parts) {
    // A parent keeps the spelling it already has.
    sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
    const QString folded = Fold(sofar);
    auto it = FKeys.find(folded);
    if (it == FKeys.end()) {
      it = FKeys.insert(folded, Key{sofar, {}, {}});
      added = true;
    }
    // Going on from the stored spelling means that, with Software present, adding software\App
    // creates Software\App.
    sofar = it->path;
  }
  return added;
}

bool TRegistryHive::RemoveKey(const QString& path)
{
  const QString folded = Fold(path);
  // The backslash keeps siblings with a longer name out: for app, the key app\sub matches and
  // apple does not.
  const QString prefix = folded + QLatin1Char('\\');
  bool removed = false;
  for (auto it = FKeys.lowerBound(folded); it != FKeys.end();) {
    if (it.key() != folded && !it.key().startsWith(prefix)) break;
    it = FKeys.erase(it);
    removed = true;
  }
  return removed;
}

QStringList TRegistryHive::SubKeyNames(const QString& path) const
{
  // Keys that share a prefix stand next to each other in the sorted map, so the walk starts at the
  // first one and ends at the first mismatch.
  const QString prefix = path.isEmpty() ? QString() : Fold(path) + QLatin1Char('\\');
  QStringList names;
  for (auto it = FKeys.lowerBound(prefix); it != FKeys.end() && it.key().startsWith(prefix); ++it) {
    // The folded prefix is used to measure the unfolded path, so this needs both to have the same
    // length.
    const QString rest = it->path.mid(prefix.size());
    // Only direct children count: below Software, App is listed and App\Options is not. The empty
    // rest is the root's own section.
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\'))) names.append(rest);
  }
  return names;
}

// Compares folded names one by one. The pointer goes stale as soon as values are added to the key
// or removed from it.
TRegistryHive::Value* TRegistryHive::FindValue(Key& key, const QString& name)
{
  const QString folded = Fold(name);
  for (Value& value : key.values) {
    if (Fold(value.name) == folded) return &value;
  }
  return nullptr;
}

// ---- TRegistry --------------------------------------------------------------

TRegistry::TRegistry() = default;

// Defined after TRegistryHive because destroying FHive needs the complete type.
TRegistry::~TRegistry() = default;

// An open path has no meaning under another root, so the key is closed and the hive dropped; the
// next call to Hive makes the new one.
void TRegistry::SetRootKey(HKEY root)
{
  CloseKey();
  FRootKey = root;
  FHive.reset();
}

// Gives the hive of the current root, brought up to date, or nullptr for a root without a file.
// The file name is worked out on each call, so a change in the environment behind it leads to a
// new hive. The refresh may kill pointers from an earlier call.
TRegistryHive* TRegistry::Hive()
{
  const QString fileName = HiveFileName(FRootKey);
  if (fileName.isEmpty()) return nullptr;
  if (!FHive || FHive->FileName() != fileName) FHive = std::make_unique<TRegistryHive>(fileName);
  FHive->Refresh();
  return FHive.get();
}

// Gives the path from the root, without empty pieces. With A\B open, C\\D becomes A\B\C\D, \C
// becomes C, and an empty key is A\B itself. Without an open key the path starts at the root in
// any case.
std::optional<QString> TRegistry::ResolvePath(const QString& key) const
{
  const bool absolute = key.startsWith(QLatin1Char('\\'));
  QString path = absolute || !FKeyOpen ? key : FCurrentPath + QLatin1Char('\\') + key;
  QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.size() > kMaxKeyDepth) return std::nullopt;
  return parts.join(QLatin1Char('\\'));
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  if (!hive || !path) return false;
  // Runs after the reread in Update, when another process may have made the key already; that
  // counts as success.
  const auto create = [&] {
    return hive->KeyExists(*path) || (hive->AddKey(*path) && hive->KeyExists(*path));
  };
  // An existing key opens without any write; Update runs only for a missing key that may be
  // created.
  if (!hive->KeyExists(*path) && (!canCreate || !hive->Update(create))) return false;
  // Adopts the stored spelling. A path that is not empty has just been found to exist, so FindKey
  // has a result; the root may have no entry and is handled apart.
  FCurrentPath = path->isEmpty() ? QString() : hive->FindKey(*path)->path;
  FKeyOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  if (!hive || !path || !hive->KeyExists(*path)) return false;
  FCurrentPath = path->isEmpty() ? QString() : hive->FindKey(*path)->path;
  FKeyOpen = true;
  // Makes CreateKey, DeleteKey, ReplaceStringValues, DeleteValue and WriteValue refuse until
  // OpenKey or CloseKey clears it.
  FReadOnly = true;
  return true;
}

// Afterwards paths resolve from the root, and the value methods work on the root key because the
// current path is empty.
void TRegistry::CloseKey()
{
  FCurrentPath.clear();
  FKeyOpen = false;
  FReadOnly = false;
}

// Leaves the open key as it is. An existing key is success without a write, and failure raises, so
// the return value can only be true.
bool TRegistry::CreateKey(const QString& key)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  bool ok = hive && path && !path->isEmpty() && !FReadOnly;
  if (ok && !hive->KeyExists(*path))
    ok = hive->Update(
        [&] { return hive->KeyExists(*path) || (hive->AddKey(*path) && hive->KeyExists(*path)); });
  if (!ok) throw ERegistryException(ErrorText("Failed to create key %1", key));
  return true;
}

bool TRegistry::DeleteKey(const QString& key)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  if (FReadOnly || !hive || !path || path->isEmpty()) return false;
  // RemoveKey gives false for a missing key, so nothing is saved then and the caller gets false as
  // well.
  return hive->Update([&] { return hive->RemoveKey(*path); });
}

bool TRegistry::ReplaceStringValues(const QString& key, const QList<std::pair<QString, QString>>& values)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  if (FReadOnly || !hive || !path || path->isEmpty()) return false;
  // Checked before the update starts, so that a bad name cannot interrupt it after the old key is
  // gone.
  for (const auto& [name, text] : values)
    if (!QStringView(name).isValidUtf16()) return false;
  return hive->Update([&] {
    // With the key removed first, its old values are gone and a false from AddKey can only mean a
    // refused path.
    hive->RemoveKey(*path);
    if (!hive->AddKey(*path)) return false;
    TRegistryHive::Key* target = hive->FindKey(*path);
    if (!target) return false;
    for (const auto& [name, text] : values) {
      // Names that fold alike share one value, and the last text given for them wins.
      TRegistryHive::Value* value = TRegistryHive::FindValue(*target, name);
      if (!value) {
        target->values.append(TRegistryHive::Value{name, rdString, {}, 0, {}});
        value = &target->values.last();
      }
      value->text = text;
    }
    return true;
  });
}

bool TRegistry::KeyExists(const QString& key)
{
  TRegistryHive* hive = Hive();
  const std::optional<QString> path = ResolvePath(key);
  return hive && path && hive->KeyExists(*path);
}

bool TRegistry::HasSubKeys()
{
  return !GetKeyNames().isEmpty();
}

QStringList TRegistry::GetKeyNames()
{
  TRegistryHive* hive = Hive();
  return hive ? hive->SubKeyNames(FCurrentPath) : QStringList();
}

// The default value shows up as an empty name; lines that could not be read are not listed.
QStringList TRegistry::GetValueNames()
{
  QStringList names;
  TRegistryHive* hive = Hive();
  TRegistryHive::Key* key = hive ? hive->FindKey(FCurrentPath) : nullptr;
  if (key) {
    for (const TRegistryHive::Value& value : key->values)
      names.append(value.name);
  }
  return names;
}

void TRegistry::GetKeyNames(TStrings& strings)
{
  strings.Clear();
  for (const QString& name : GetKeyNames())
    strings.Add(name);
}

void TRegistry::GetValueNames(TStrings& strings)
{
  strings.Clear();
  for (const QString& name : GetValueNames())
    strings.Add(name);
}

// Parsed and written values have a real type, so rdUnknown can stand for absence.
bool TRegistry::ValueExists(const QString& name)
{
  return GetDataType(name) != rdUnknown;
}

bool TRegistry::DeleteValue(const QString& name)
{
  TRegistryHive* hive = Hive();
  if (FReadOnly || !hive || !hive->FindKey(FCurrentPath)) return false;
  const QString folded = Fold(name);
  // The key is looked up again inside, since the pointer from the check above does not outlive the
  // reread.
  return hive->Update([&] {
    TRegistryHive::Key* key = hive->FindKey(FCurrentPath);
    // removeIf gives the number removed; zero reads as failure, and the file is then not
    // rewritten.
    return key &&
           key->values.removeIf([&folded](const TRegistryHive::Value& v) { return Fold(v.name) == folded; });
  });
}

TRegDataType TRegistry::GetDataType(const QString& name)
{
  TRegistryHive* hive = Hive();
  TRegistryHive::Key* key = hive ? hive->FindKey(FCurrentPath) : nullptr;
  const TRegistryHive::Value* value = key ? TRegistryHive::FindValue(*key, name) : nullptr;
  return value ? value->type : rdUnknown;
}

int TRegistry::GetDataSize(const QString& name)
{
  TRegistryHive* hive = Hive();
  TRegistryHive::Key* key = hive ? hive->FindKey(FCurrentPath) : nullptr;
  const TRegistryHive::Value* value = key ? TRegistryHive::FindValue(*key, name) : nullptr;
  // Keeps a missing value apart from an empty binary one, whose size is 0.
  if (!value) return -1;
  switch (value->type) {
    case rdString:
    case rdExpandString:
      // Counts UTF-16 units and a terminator: abc gives (3 + 1) * 2 = 8 bytes.
      return static_cast<int>((value->text.size() + 1) * 2);
    case rdInteger:
      return 4;
    default:
      return static_cast<int>(value->bytes.size());
  }
}

QString TRegistry::ReadString(const QString& name)
{
  TRegistryHive* hive = Hive();
  TRegistryHive::Key* key = hive ? hive->FindKey(FCurrentPath) : nullptr;
  const TRegistryHive::Value* value = key ? TRegistryHive::FindValue(*key, name) : nullptr;
  // A missing value reads as empty here, whereas the readers built on ReadData raise for it.
  if (!value) return QString();
  if (value->type != rdString && value->type != rdExpandString) {
    throw ERegistryException(ErrorText("Invalid data type for '%1'", name));
  }
  return value->text;
}

// Serves the integer, float and binary readers and raises for a missing value or another type. A
// size of -1 accepts any length; for rdInteger the size is not looked at, as the result has 4
// bytes by construction.
QByteArray TRegistry::ReadData(const QString& name, TRegDataType wanted, int size)
{
  TRegistryHive* hive = Hive();
  TRegistryHive::Key* key = hive ? hive->FindKey(FCurrentPath) : nullptr;
  const TRegistryHive::Value* value = key ? TRegistryHive::FindValue(*key, name) : nullptr;
  if (!value) throw ERegistryException(ErrorText("Failed to get data for '%1'", name));
  if (value->type != wanted) throw ERegistryException(ErrorText("Invalid data type for '%1'", name));
  if (wanted == rdInteger) {
    QByteArray bytes(4, '\0');
    // A fixed byte order on every machine, matching the conversion in ReadInteger.
    qToLittleEndian(value->number, bytes.data());
    return bytes;
  }
  if (size >= 0 && value->bytes.size() != size) {
    throw ERegistryException(ErrorText("Invalid data type for '%1'", name));
  }
  return value->bytes;
}

int TRegistry::ReadInteger(const QString& name)
{
  // The hive keeps the number unsigned; taking the same 32 bits as signed restores negative
  // values, so dword:ffffffff reads as -1.
  return qFromLittleEndian<qint32>(ReadData(name, rdInteger, 4).constData());
}

bool TRegistry::ReadBool(const QString& name)
{
  return ReadInteger(name) != 0;
}

double TRegistry::ReadFloat(const QString& name)
{
  const QByteArray bytes = ReadData(name, rdBinary, 8);
  double value;
  // ReadData has made sure of 8 bytes. They are taken in the machine's own order, just as
  // WriteFloat stores them.
  std::memcpy(&value, bytes.constData(), sizeof value);
  return value;
}

double TRegistry::ReadDateTime(const QString& name)
{
  return ReadFloat(name);
}

QByteArray TRegistry::ReadBinaryData(const QString& name)
{
  return ReadData(name, rdBinary, -1);
}

// Common end of the typed writers, which hand over either text or bytes. For rdInteger, bytes must
// hold the 4 little-endian bytes of the number. Raises without a hive, for a key that is read-only
// or gone, for an unusable name and when the file cannot be saved.
void TRegistry::WriteValue(const QString& name, TRegDataType type, const QString& text,
                           const QByteArray& bytes)
{
  TRegistryHive* hive = Hive();
  // A name with a lone surrogate could not be found again once saved.
  const bool ok = hive && !FReadOnly && QStringView(name).isValidUtf16() && hive->Update([&] {
    // The root may lack its [] section and gets one here. Any other key has to exist still: if it
    // was deleted after being opened, the write fails and does not bring it back.
    if (FCurrentPath.isEmpty()) hive->AddKey(QString());
    TRegistryHive::Key* key = hive->FindKey(FCurrentPath);
    if (!key) return false;
    TRegistryHive::Value* value = TRegistryHive::FindValue(*key, name);
    if (!value) {
      key->values.append(TRegistryHive::Value{name, rdUnknown, {}, 0, {}});
      value = &key->values.last();
    }
    // Every field is set, so nothing of a former type remains when a value changes its type.
    value->type = type;
    value->text = text;
    value->bytes = bytes;
    value->number = type == rdInteger ? qFromLittleEndian<quint32>(bytes.constData()) : 0;
    // An integer lives in number alone.
    if (type == rdInteger) value->bytes.clear();
    return true;
  });
  if (!ok) throw ERegistryException(ErrorText("Failed to set data for '%1'", name));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
  WriteValue(name, rdString, value, {});
}

void TRegistry::WriteExpandString(const QString& name, const QString& value)
{
  WriteValue(name, rdExpandString, value, {});
}

void TRegistry::WriteInteger(const QString& name, int value)
{
  QByteArray bytes(4, '\0');
  // 255 becomes the bytes ff 00 00 00, from which WriteValue takes the number 255 again.
  qToLittleEndian<qint32>(value, bytes.data());
  WriteValue(name, rdInteger, {}, bytes);
}

void TRegistry::WriteBool(const QString& name, bool value)
{
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteFloat(const QString& name, double value)
{
  QByteArray bytes(sizeof value, '\0');
  // The double is stored as its raw 8 bytes under rdBinary; there is no separate type for it, so
  // readers go by the size.
  std::memcpy(bytes.data(), &value, sizeof value);
  WriteValue(name, rdBinary, {}, bytes);
}

void TRegistry::WriteDateTime(const QString& name, double value)
{
  WriteFloat(name, value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& data)
{
  WriteValue(name, rdBinary, {}, data);
}

// ---- TRegistryIniFile -------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const QString& fileName)
    : TCustomIniFile(fileName),
      FKeyPath(QLatin1Char('\\') +
               fileName.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\')))
{
}

TRegistryIniFile::~TRegistryIniFile() = default;

// Opens the key of a section: Read for reading only, Write only if it exists, Create also when it
// is missing. With FKeyPath \Software\App, the section View\Colors opens
// \Software\App\View\Colors, and an empty section opens FKeyPath itself. The leading backslash
// makes the path start at the root, whichever key was open before.
bool TRegistryIniFile::OpenSection(const QString& section, TAccess access)
{
  QString path = FKeyPath;
  const QString sub = section.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
  if (!sub.isEmpty()) path += QLatin1Char('\\') + sub;
  switch (access) {
    case TAccess::Read:
      return FRegistry.OpenKeyReadOnly(path);
    case TAccess::Write:
      return FRegistry.OpenKey(path, false);
    default:
      return FRegistry.OpenKey(path, true);
  }
}

// Gives a value of any type as text: integers in decimal, binary data as uppercase digits without
// separators, so 0a,ff reads as 0AFF. The default is for a missing section or value only; a stored
// empty text is returned as empty.
QString TRegistryIniFile::ReadString(const QString& section, const QString& ident,
                                     const QString& defaultValue)
{
  if (!OpenSection(section, TAccess::Read)) return defaultValue;
  switch (FRegistry.GetDataType(ident)) {
    case rdString:
    case rdExpandString:
      return FRegistry.ReadString(ident);
    case rdInteger:
      return QString::number(FRegistry.ReadInteger(ident));
    case rdBinary:
      return QString::fromLatin1(FRegistry.ReadBinaryData(ident).toHex().toUpper());
    default:
      return defaultValue;
  }
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
  OpenSectionForWriting(section);
  FRegistry.WriteString(ident, value);
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue)
{
  if (!OpenSection(section, TAccess::Read)) return defaultValue;
  if (FRegistry.GetDataType(ident) == rdInteger) return FRegistry.ReadInteger(ident);
  // Values of other types are left to the base class and its reading of text.
  return TCustomIniFile::ReadInteger(section, ident, defaultValue);
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
  OpenSectionForWriting(section);
  const TRegDataType type = FRegistry.GetDataType(ident);
  // A value that is text stays text, so writing 5 over a stored "4" gives "5". A new value or one
  // of another type becomes an integer.
  if (type == rdString || type == rdExpandString) {
    FRegistry.WriteString(ident, QString::number(value));
  } else {
    FRegistry.WriteInteger(ident, value);
  }
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
  WriteInteger(section, ident, value ? 1 : 0);
}

// Makes the section if needed and raises when that fails, so the writers can count on an open,
// writable key afterwards.
void TRegistryIniFile::OpenSectionForWriting(const QString& section)
{
  if (!OpenSection(section, TAccess::Create)) {
    throw ERegistryException(ErrorText("Failed to create key %1", FKeyPath + QLatin1Char('\\') + section));
  }
}

// Tests type and size beforehand, as ReadFloat would raise on a mismatch. Nothing is returned
// then, and the caller can try the text form.
std::optional<double> TRegistryIniFile::ReadBinaryDouble(const QString& section, const QString& name)
{
  if (OpenSection(section, TAccess::Read) && FRegistry.GetDataType(name) == rdBinary &&
      FRegistry.GetDataSize(name) == 8) {
    return FRegistry.ReadFloat(name);
  }
  return std::nullopt;
}

// Also false for a missing section or value, which sends the float and date readers to their
// default.
bool TRegistryIniFile::IsTextValue(const QString& section, const QString& name)
{
  if (!OpenSection(section, TAccess::Read)) return false;
  const TRegDataType type = FRegistry.GetDataType(name);
  return type == rdString || type == rdExpandString;
}

// Keeps the form of an existing value: text is replaced by the given text, anything else, or a new
// value, by the 8 bytes of the double. The caller passes both forms because the choice is made
// only here.
void TRegistryIniFile::WriteDouble(const QString& section, const QString& name, double value,
                                   const QString& text)
{
  OpenSectionForWriting(section);
  const TRegDataType type = FRegistry.GetDataType(name);
  if (type == rdString || type == rdExpandString) {
    FRegistry.WriteString(name, text);
  } else {
    FRegistry.WriteFloat(name, value);
  }
}

// Accepts two stored forms, first 8 binary bytes, then text read by the base class. Anything else,
// an integer included, gives the default. The date and time readers below work in the same way.
double TRegistryIniFile::ReadFloat(const QString& section, const QString& name, double defaultValue)
{
  if (const auto value = ReadBinaryDouble(section, name)) return *value;
  return IsTextValue(section, name) ? TCustomIniFile::ReadFloat(section, name, defaultValue) : defaultValue;
}

void TRegistryIniFile::WriteFloat(const QString& section, const QString& name, double value)
{
  WriteDouble(section, name, value, FloatToStr(value));
}

TDateTime TRegistryIniFile::ReadDate(const QString& section, const QString& name, TDateTime defaultValue)
{
  if (const auto value = ReadBinaryDouble(section, name)) return *value;
  return IsTextValue(section, name) ? TCustomIniFile::ReadDate(section, name, defaultValue) : defaultValue;
}

void TRegistryIniFile::WriteDate(const QString& section, const QString& name, TDateTime value)
{
  // In the binary form the number is stored whole, with any time part; only the text form is cut
  // down to the date.
  WriteDouble(section, name, value, DateToStr(value));
}

TDateTime TRegistryIniFile::ReadTime(const QString& section, const QString& name, TDateTime defaultValue)
{
  if (const auto value = ReadBinaryDouble(section, name)) return *value;
  return IsTextValue(section, name) ? TCustomIniFile::ReadTime(section, name, defaultValue) : defaultValue;
}

void TRegistryIniFile::WriteTime(const QString& section, const QString& name, TDateTime value)
{
  WriteDouble(section, name, value, TimeToStr(value));
}

TDateTime TRegistryIniFile::ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue)
{
  if (const auto value = ReadBinaryDouble(section, name)) return *value;
  return IsTextValue(section, name) ? TCustomIniFile::ReadDateTime(section, name, defaultValue)
                                    : defaultValue;
}

void TRegistryIniFile::WriteDateTime(const QString& section, const QString& name, TDateTime value)
{
  WriteDouble(section, name, value, DateTimeToStr(value));
}

void TRegistryIniFile::WriteBinaryStream(const QString& section, const QString& name, TStream* value)
{
  // Comes before the section is opened, so a null stream does not leave an empty key behind.
  if (!value) return;
  OpenSectionForWriting(section);
  FRegistry.WriteBinaryData(name, value->ReadToEnd());
}

QStringList TRegistryIniFile::ReadSection(const QString& section)
{
  return OpenSection(section, TAccess::Read) ? FRegistry.GetValueNames() : QStringList();
}

// Lists only the keys directly below FKeyPath, so a section View\Colors appears as View.
QStringList TRegistryIniFile::ReadSections()
{
  return OpenSection(QString(), TAccess::Read) ? FRegistry.GetKeyNames() : QStringList();
}

void TRegistryIniFile::EraseSection(const QString& section)
{
  if (section.split(QLatin1Char('\\'), Qt::SkipEmptyParts).isEmpty()) return;  // never the store itself
  // Opened without creating it: a store that does not exist has nothing to erase.
  if (!OpenSection(QString(), TAccess::Write)) return;
  // DeleteKey returns false for a missing key too, so existence is tested first to raise only when
  // a removal failed.
  if (FRegistry.KeyExists(section) && !FRegistry.DeleteKey(section)) {
    throw ERegistryException(ErrorText("Unable to delete key %1", section));
  }
}

void TRegistryIniFile::DeleteKey(const QString& section, const QString& ident)
{
  // A missing section or value is no error; only a value that is there and cannot be removed
  // raises.
  if (!OpenSection(section, TAccess::Write)) return;
  if (FRegistry.ValueExists(ident) && !FRegistry.DeleteValue(ident)) {
    throw ERegistryException(ErrorText("Failed to set data for '%1'", ident));
  }
}

bool TRegistryIniFile::SectionExists(const QString& section)
{
  return OpenSection(section, TAccess::Read);
}

bool TRegistryIniFile::ValueExists(const QString& section, const QString& ident)
{
  return OpenSection(section, TAccess::Read) && FRegistry.ValueExists(ident);
}

// ---- the report's settings store -------------------------------------------

std::unique_ptr<TCustomIniFile> OpenSettingsStore(const QString& iniFileSetting)
{
  // \Software\App names a key and gets the registry store; any other text is taken as the name of
  // an ini file. The comparison is case-sensitive and needs the backslash on both sides of
  // Software.
  if (iniFileSetting.startsWith(QLatin1String("\\Software\\"))) {
    return std::make_unique<TRegistryIniFile>(iniFileSetting);
  }
  return std::make_unique<TIniFile>(iniFileSetting);
}

}  // namespace velmora
