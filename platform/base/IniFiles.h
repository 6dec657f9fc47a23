// Settings files in the ini format: sections in square brackets holding
// lines "name=value". Section and key names compare without regard to
// letter case and keep the case they were first written with.
//
// `TIniFile` reads the file on each call and writes every change through at
// once; `TMemIniFile` loads the file once and writes it back on UpdateFile
// only. Both save atomically, under a lock shared by the processes of ours
// (TFileUpdateLock): the file is read again under the lock and only this
// object's changes are applied to it, so no other writer's keys are lost.
// Files are read line by line as UTF-8 (a byte-order mark is honoured; a line
// that is not UTF-8 is read as windows-1252); lines that were not changed are
// written back byte for byte, changed and new lines as UTF-8, with CR LF line
// ends.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Object.h"

namespace velmora {

class TStream;
class TStrings;

// The parsed lines of an ini file. Lines that are no key (comments, blank
// lines, lines without "=", lines before the first section) are kept so that
// saving changes nothing but what was written; reading skips them.
class TIniContents {
 public:
  // Replaces the contents by the given lines (CR LF, LF and CR all end a line
  // in `text`).
  void SetText(const QString& text);
  void SetLines(const QStringList& lines);
  // Replaces the contents by the lines of a file's bytes (see DecodeBytes);
  // each line keeps its bytes for saving until it is changed.
  void SetBytes(const QByteArray& bytes);
  // The contents as lines, as they would be saved.
  QStringList Lines() const;
  // The file form: UTF-8 with CR LF after each line.
  QByteArray ToBytes() const;
  void Clear();

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // The value of the first line of the key, or nothing. A value enclosed in
  // a pair of double or single quotes is read without them.
  std::optional<QString> Value(const QString& section, const QString& key) const;
  // Stores a value. The section and the key are added when missing; an
  // existing key keeps its place and spelling. A value with blanks at either
  // end, or one that is itself enclosed in quotes, is written in double
  // quotes so that it reads back unchanged. Raises EIniFileException for
  // what the format cannot hold: a line break anywhere, an empty key, a key
  // with "=" or starting with "[" or ";", a section or key name with a lone
  // surrogate (it could not be found again once saved).
  void SetValue(const QString& section, const QString& key, const QString& value);
  // Removes every line of the key; true when there was one.
  bool DeleteKey(const QString& section, const QString& key);
  // Removes the section (every section of that name); true when there was one.
  bool EraseSection(const QString& section);

  // Section names in file order, each once.
  QStringList SectionNames() const;
  // Key names of a section in file order, each once.
  QStringList KeyNames(const QString& section) const;

  // Text bytes of an ini file as a string: byte-order marks for UTF-8 and
  // UTF-16 are honoured; otherwise each line is UTF-8, or windows-1252 when
  // that line's bytes are not valid UTF-8.
  static QString DecodeBytes(const QByteArray& bytes);

 private:
  struct Line {
    QString key;    // the key name as written; empty for lines that are no key
    QString value;  // trimmed value text
    QString raw;    // the whole line, for lines that are no key
    bool isKey = false;
    bool hasBytes = false;  // `bytes` are the line as read and still hold
    QByteArray bytes;
  };
  struct Section {
    QString name;
    QByteArray headerBytes;  // the "[name]" line as read; empty when new
    QList<Line> lines;
    QList<Line> tail;                    // the blank lines after the last line, kept apart so new keys append
    QHash<QString, qsizetype> keyIndex;  // folded key -> first line of that key
    void Reindex();
    // Moves trailing blank lines from `lines` to `tail`.
    void SplitTail();
  };

  const Section* FindSection(const QString& name) const;
  Section* FindSection(const QString& name);
  void ReindexSections();
  // Adds one line of text (with its bytes as read, when it was read).
  void AddLine(const QString& source, const QByteArray* bytes);
  void FinishLines();

  bool FByteOrderMark = false;  // the file began with a UTF-8 byte-order mark
  QList<Line> FPreamble;        // lines before the first section
  QList<Section> FSections;
  QHash<QString, qsizetype> FSectionIndex;  // folded name -> first section
};

// The settings-store interface shared by ini files and registry keys.
class TCustomIniFile : public TObject {
  VELMORA_CLASS(TCustomIniFile, TObject)

 public:
  explicit TCustomIniFile(const QString& fileName);
  ~TCustomIniFile() override;

  // The file name given to the constructor.
  const QString& FileName() const { return FFileName; }

  virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) = 0;
  virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
  // Decimal, or hexadecimal with "$" or "0x"; the default for anything else.
  virtual int ReadInteger(const QString& section, const QString& ident, int defaultValue);
  virtual void WriteInteger(const QString& section, const QString& ident, int value);
  // An integer value other than 0 is true; written as "1" or "0".
  virtual bool ReadBool(const QString& section, const QString& ident, bool defaultValue);
  virtual void WriteBool(const QString& section, const QString& ident, bool value);
  // Numbers, dates and times as text in the process-wide format settings
  // (FloatToStr, DateToStr, TimeToStr, DateTimeToStr); text that does not
  // convert reads as the default.
  virtual double ReadFloat(const QString& section, const QString& name, double defaultValue);
  virtual void WriteFloat(const QString& section, const QString& name, double value);
  virtual TDateTime ReadDate(const QString& section, const QString& name, TDateTime defaultValue);
  virtual void WriteDate(const QString& section, const QString& name, TDateTime value);
  virtual TDateTime ReadTime(const QString& section, const QString& name, TDateTime defaultValue);
  virtual void WriteTime(const QString& section, const QString& name, TDateTime value);
  virtual TDateTime ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue);
  virtual void WriteDateTime(const QString& section, const QString& name, TDateTime value);
  // Bytes as upper-case hexadecimal text. Reading writes the bytes (up to
  // the first pair that is no hexadecimal number) at the stream's position,
  // leaves the position at their start and returns their count; writing
  // takes the stream from its position to its end. A null stream reads 0
  // bytes and writes nothing.
  virtual int ReadBinaryStream(const QString& section, const QString& name, TStream* value);
  virtual void WriteBinaryStream(const QString& section, const QString& name, TStream* value);

  // Key names of a section, all section names, and "name=value" lines of a
  // section, in file order.
  virtual QStringList ReadSection(const QString& section) = 0;
  virtual QStringList ReadSections() = 0;
  virtual QStringList ReadSectionValues(const QString& section);
  // The same into a string list, which is cleared first.
  void ReadSection(const QString& section, TStrings& strings);
  void ReadSections(TStrings& strings);
  void ReadSectionValues(const QString& section, TStrings& strings);
  virtual void EraseSection(const QString& section) = 0;
  virtual void DeleteKey(const QString& section, const QString& ident) = 0;
  // Makes sure everything written has reached the storage.
  virtual void UpdateFile() = 0;
  virtual bool SectionExists(const QString& section);
  virtual bool ValueExists(const QString& section, const QString& ident);

 protected:
  QString FFileName;
};

// One change made through an ini file object; saving applies the changes
// anew to the file as it is then.
struct TIniChange {
  enum TKind { ckSetValue, ckDeleteKey, ckEraseSection } Kind;
  QString Section, Key, Value;
  // Applies the change; true when the contents changed.
  bool ApplyTo(TIniContents& contents) const;
};

// Ini semantics over a TIniContents, shared by the two file classes. The
// derived class decides when the contents are loaded and saved.
class TIniContentsFile : public TCustomIniFile {
  VELMORA_CLASS(TIniContentsFile, TCustomIniFile)

 public:
  using TCustomIniFile::ReadSection;
  using TCustomIniFile::ReadSections;
  using TCustomIniFile::TCustomIniFile;

  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) override;
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  QStringList ReadSection(const QString& section) override;
  QStringList ReadSections() override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  bool SectionExists(const QString& section) override;
  bool ValueExists(const QString& section, const QString& ident) override;

 protected:
  // Called before every read.
  virtual void BeforeAccess() {}
  // Makes a change: applied to the contents (raising for what the format
  // cannot hold) and, in the derived class, saved or remembered for saving.
  virtual void MakeChange(const TIniChange& change) = 0;

  TIniContents FContents;
};

// An ini file held in memory: loaded when created, written by UpdateFile.
// Destroying it without UpdateFile drops unsaved changes.
class TMemIniFile : public TIniContentsFile {
  VELMORA_CLASS(TMemIniFile, TIniContentsFile)

 public:
  // Loads the file when it exists; raises EFOpenError when it exists but
  // cannot be read.
  explicit TMemIniFile(const QString& fileName);

  // Writes the contents to the file (atomically). Raises EFCreateError or
  // EWriteError when that fails.
  void UpdateFile() override;

  void Clear();
  // The whole contents as lines ("[section]", "name=value", ...); the
  // string-list form appends them.
  QStringList GetStrings() const;
  void GetStrings(TStrings& list) const;
  // Replaces the whole contents by lines.
  void SetStrings(const QStringList& lines);
  void SetStrings(const TStrings& list);
  // Takes another file name; with `reload` the contents are read from it.
  void Rename(const QString& fileName, bool reload);

 protected:
  void MakeChange(const TIniChange& change) override;

 private:
  void Load();

  // Changes since the contents were loaded or saved, to apply to the file
  // as it is when UpdateFile runs.
  QList<TIniChange> FChanges;
  // The whole contents were set (Clear, SetStrings, Rename without reload):
  // UpdateFile writes them as they are.
  bool FReplaced = false;
};

// An ini file read on every call and written through on every change.
class TIniFile : public TIniContentsFile {
  VELMORA_CLASS(TIniFile, TIniContentsFile)

 public:
  explicit TIniFile(const QString& fileName);

  // Every change is written at once; nothing is pending.
  void UpdateFile() override {}

 protected:
  void BeforeAccess() override;
  void MakeChange(const TIniChange& change) override;

 private:
  QString FPath;
  std::optional<TFileStamp> FLoaded;
};

}  // namespace velmora
