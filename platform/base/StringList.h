// String lists: the abstract TStrings (lines with an object each, text forms,
// name=value access, loading and saving in encodings) and the stored,
// optionally sorted TStringList.
#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/Encoding.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"

namespace velmora {

class TStream;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Order of the lines at two indices of a list: negative, zero or positive.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStrings : public TPersistent {
  VELMORA_CLASS(TStrings, TPersistent)

 public:
  TStrings();
  ~TStrings() override;

  int Count() const { return GetCount(); }
  QString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const QString& value) { Put(index, value); }
  TObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject* value) { PutObject(index, value); }

  // Lines of the form name, separator, value.
  QChar NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(QChar value) { FNameValueSeparator = value; }
  // The part before the first separator; empty when the line has none.
  QString Names(int index) const;
  // The value of the first line named `name`; empty when there is none.
  QString Values(const QString& name) const;
  // Replaces or appends the line `name`=`value`; an empty value deletes it.
  void SetValues(const QString& name, const QString& value);
  // The part after the first separator; empty when the line has none.
  QString ValueFromIndex(int index) const;
  // An empty value deletes the line; index -1 appends a line.
  void SetValueFromIndex(int index, const QString& value);

  // All lines, each followed by CR LF. Setting splits at CR LF, LF and CR.
  QString Text() const { return GetTextStr(); }
  void SetText(const QString& value) { SetTextStr(value); }

  // The lines joined by `Delimiter`; a line holding the delimiter, the quote
  // character or (unless `StrictDelimiter`) a character up to the blank is
  // quoted with doubled inner quotes. A single empty line gives two quotes.
  QString DelimitedText() const;
  void SetDelimitedText(const QString& value);
  // DelimitedText with "," and "\"" for delimiter and quote character.
  QString CommaText() const;
  void SetCommaText(const QString& value);
  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar value) { FDelimiter = value; }
  QChar QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(QChar value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

  virtual int Add(const QString& s);
  virtual int AddObject(const QString& s, TObject* object);
  void Append(const QString& s) { Add(s); }
  // Appends every line of `strings` with its object.
  virtual void AddStrings(const TStrings& strings);
  // `index` may be 0..Count.
  virtual void Insert(int index, const QString& s) = 0;
  virtual void InsertObject(int index, const QString& s, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(const QString& s) const;
  virtual int IndexOfName(const QString& name) const;
  virtual int IndexOfObject(TObject* object) const;
  virtual void Exchange(int index1, int index2);
  // Moves the line at `curIndex` with its object to `newIndex`; both must
  // be valid indices.
  virtual void Move(int curIndex, int newIndex);

  // Same count and the same lines (compared exactly; objects not compared).
  bool Equals(const TStrings& strings) const;

  // Brackets a series of changes: OnChanging fires at the outermost
  // BeginUpdate, OnChange at the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another string list: its lines, objects and text settings.
  void Assign(TPersistent* Source) override;
  // Declares "Strings", the lines as a list of strings, written when the list
  // has lines (or, against an ancestor list, when the lines differ).
  void DefineProperties(TFiler* Filer) override;

  // Loading reads the rest of the stream. With no encoding given, a UTF-8 or
  // UTF-16 byte-order mark chooses the encoding, else `DefaultEncoding`; a
  // given encoding skips its own byte-order mark. The encoding used is kept
  // in `Encoding` and used again by the saves without an encoding.
  virtual void LoadFromStream(TStream& stream, const std::optional<TEncoding>& encoding = std::nullopt);
  virtual void LoadFromFile(const QString& fileName, const std::optional<TEncoding>& encoding = std::nullopt);
  // Saving writes `Text` in the encoding given, or `Encoding`, or
  // `DefaultEncoding`, preceded by its byte-order mark when `WriteBOM`.
  virtual void SaveToStream(TStream& stream, const std::optional<TEncoding>& encoding = std::nullopt) const;
  virtual void SaveToFile(const QString& fileName,
                          const std::optional<TEncoding>& encoding = std::nullopt) const;
  const std::optional<TEncoding>& Encoding() const { return FEncoding; }
  const TEncoding& DefaultEncoding() const { return FDefaultEncoding; }
  void SetDefaultEncoding(const TEncoding& value) { FDefaultEncoding = value; }
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool value) { FWriteBOM = value; }

 protected:
  virtual QString Get(int index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int index) const;
  virtual void Put(int index, const QString& s);
  virtual void PutObject(int index, TObject* object);
  virtual QString GetTextStr() const;
  virtual void SetTextStr(const QString& value);
  // Called with true at the outermost BeginUpdate, false at its EndUpdate.
  virtual void SetUpdateState(bool updating);
  // The order and equality of lines; the base ignores case.
  virtual int CompareStrings(const QString& s1, const QString& s2) const;

  [[noreturn]] static void ListIndexError(int index);
  // Separator, delimiter, quote character, strict flag, BOM flag and
  // default encoding.
  void CopyTextSettings(const TStrings& source);

 private:
  QString DelimitedTextWith(QChar delimiter, QChar quoteChar) const;
  void SetDelimitedTextWith(const QString& value, QChar delimiter, QChar quoteChar);

  QChar FNameValueSeparator = QLatin1Char('=');
  QChar FDelimiter = QLatin1Char(',');
  QChar FQuoteChar = QLatin1Char('"');
  bool FStrictDelimiter = false;
  bool FWriteBOM = true;
  int FUpdateCount = 0;
  std::optional<TEncoding> FEncoding;
  TEncoding FDefaultEncoding = TEncoding::Default();
};

// The lines as the platform's wide string list sees them: our strings are
// UTF-16 already.
using TWideStrings = TStrings;

class TStringList : public TStrings {
  VELMORA_CLASS(TStringList, TStrings)

 public:
  TStringList();
  explicit TStringList(bool ownsObjects);
  // Frees the objects when the list owns them; OnChange does not fire.
  ~TStringList() override;

  // In a sorted list the line goes to its sorted place, and a line equal to
  // one present is ignored (the present index returned), accepted, or
  // refused with EStringListError, as `Duplicates` says.
  int Add(const QString& s) override;
  int AddObject(const QString& s, TObject* object) override;
  // Inserting into a sorted list raises EStringListError.
  void Insert(int index, const QString& s) override;
  void InsertObject(int index, const QString& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  // Moving within a sorted list raises EStringListError.
  void Move(int curIndex, int newIndex) override;
  int IndexOf(const QString& s) const override;
  // Copies lines, objects, text settings and Sorted, Duplicates and
  // CaseSensitive from another TStringList; other lists as TStrings does.
  void Assign(TPersistent* Source) override;

  // Binary search of a sorted list. Returns whether `s` is present and puts
  // in `index` where it is, or where it would be inserted. With `dupAccept`
  // the first of equal lines is found.
  virtual bool Find(const QString& s, int& index) const;
  // Sorts an unsorted list (a sorted one is left as it is). Stable.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  // Setting true sorts the list.
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  // Changing it re-sorts a sorted list.
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& value) { FOnChange = value; }
  TNotifyEvent OnChanging() const { return FOnChanging; }
  void SetOnChanging(const TNotifyEvent& value) { FOnChanging = value; }

 protected:
  QString Get(int index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int index) const override;
  // Setting a line of a sorted list raises EStringListError.
  void Put(int index, const QString& s) override;
  void PutObject(int index, TObject* object) override;
  void SetUpdateState(bool updating) override;
  // Ignores case unless `CaseSensitive`.
  int CompareStrings(const QString& s1, const QString& s2) const override;
  // Fire OnChange / OnChanging outside update brackets.
  virtual void Changed();
  virtual void Changing();

 private:
  struct TStringItem {
    QString FString;
    TObject* FObject = nullptr;
  };

  void CheckIndex(int index) const;
  void InsertItem(int index, const QString& s, TObject* object);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};

}  // namespace velmora
