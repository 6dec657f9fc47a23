// The UTF-16 line list of memo text and text layout, with a tag word per
// line, and the conversions between UTF-16 and byte text by font charset or
// code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/base/StringList.h"

namespace velmora {

class TFiler;
class TReader;
class TWriter;

// A list of lines, each with a tag word (0 for a new line). The text layout
// keeps paragraph marks in the tags.
//
// The tag is the line's object slot: through the string-list interface
// (Objects, AddObject, AddStrings, assignment) it travels as a TObject*
// carrying the number, never an object to use; code of ours reads and writes
// it through Tag() and SetTag(). The platform's byte-string list is our
// TStringList, whose lines are already UTF-16: assignment between the two
// copies the text unchanged.
//
// Differences from an ordinary string list, kept because callers rely on
// them: `Get` and `Objects` answer "" and 0 outside the range; `Insert` (and
// so `Put`) below Count replaces the text of that line instead of inserting.
class TvlxWideStrings : public TWideStrings {
  VELMORA_CLASS(TvlxWideStrings, TWideStrings)

 public:
  TvlxWideStrings();
  ~TvlxWideStrings() override;

  uint32_t Tag(int index) const;
  // Ignored outside the range.
  void SetTag(int index, uint32_t tag);
  // Appends a line with its tag and returns its index.
  int AddTagged(const QString& s, uint32_t tag);

  int Add(const QString& s) override;
  int AddObject(const QString& s, TObject* object) override;
  void AddStrings(const TStrings& strings) override;
  // The lines and tags of Source, as they are.
  void CopyLines(const TvlxWideStrings& Source);
  // The lines SetText(Source.Text()) gives, without joining and splitting
  // the text when no line of Source holds a line break: the same lines,
  // with tag 0.
  void SetTextOf(const TvlxWideStrings& Source);
  // Raises EStringListError "Wide String Out of Bounds" when index is below
  // 0 or above Count; below Count the text of that line is replaced (the tag
  // stays); at Count the line is appended.
  void Insert(int index, const QString& s) override;
  // Raises EListError for an invalid index.
  void Delete(int index) override;
  void Clear() override;
  // The first line equal to s, case counting, or -1.
  int IndexOf(const QString& s) const override;

  // From any string list (lines and objects; a wide list's tags), else the
  // platform's assignment.
  void Assign(TPersistent* Source) override;

  // Without an encoding: UTF-16 LE after a byte-order mark FF FE, else bytes
  // in the ANSI code page. A given encoding decodes the rest (its byte-order
  // mark skipped).
  void LoadFromStream(TStream& stream, const std::optional<TEncoding>& encoding = std::nullopt) override;
  void LoadFromFile(const QString& fileName,
                    const std::optional<TEncoding>& encoding = std::nullopt) override;
  // Without an encoding: the text as UTF-16 LE, without byte-order mark. A
  // given encoding writes its bytes, preceded by its byte-order mark when
  // WriteBOM is set.
  void SaveToStream(TStream& stream, const std::optional<TEncoding>& encoding = std::nullopt) const override;
  // Saved atomically (a temporary file renamed over the target). Without an
  // encoding the UTF-16 LE text is preceded by its byte-order mark FF FE, so
  // that LoadFromFile reads the file back.
  void SaveToFile(const QString& fileName,
                  const std::optional<TEncoding>& encoding = std::nullopt) const override;
  // The rest of the stream as UTF-16 LE code units (an odd last byte is
  // ignored).
  void LoadFromWStream(TStream& stream);

  // The component-stream form: "Strings" and "UTF8" are read only, "UTF8W"
  // is read and written (when there are lines).
  void DefineProperties(TFiler* Filer) override;

 protected:
  QString Get(int index) const override;
  int GetCount() const override { return static_cast<int>(FWideStringList.size()); }
  TObject* GetObject(int index) const override;
  void Put(int index, const QString& s) override;
  void PutObject(int index, TObject* object) override;
  QString GetTextStr() const override;
  // Lines end at CR, LF or U+2028; after a line one CR, then one LF, then
  // one U+2028 are skipped. A final line break adds no empty line; a zero
  // character is kept as part of its line.
  void SetTextStr(const QString& value) override;
  void AssignTo(TPersistent* Dest) override;

 private:
  struct TWideLine {
    QString Line;
    quintptr Tag = 0;  // wide enough for an object slot
  };

  bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }
  void ReadStrings(TReader& reader);
  void ReadUTF8(TReader& reader);
  void ReadUTF8W(TReader& reader);
  void WriteUTF8W(TWriter& writer) const;

  std::vector<TWideLine> FWideStringList;
};

// The code page of a font charset: DEFAULT_CHARSET (1) gives the ANSI code
// page's number (CP_ACP when its name has none), MAC_CHARSET (77) CP_MACCP,
// OEM_CHARSET (255) CP_OEMCP, any other the charset table's code page.
// Raises EOSError for an unknown charset.
int vlxCharsetCodePage(int charset);
// Bytes to UTF-16 in `codePage`, or, when it is 0, in the charset's code page.
QString vlxAnsiToWideCP(const QByteArray& bytes, int charset, int codePage = 0);
// UTF-16 to bytes, the code page chosen alike; characters without a mapping
// become "?".
QByteArray vlxWideToAnsiCP(const QString& text, int charset, int codePage = 0);
// OEM bytes to the ANSI code page: each character of the OEM code page
// becomes its ANSI form, "?" where there is none. With a single-byte ANSI
// code page the length stays; with UTF-8 a character may take several bytes.
QByteArray vlxOemToAnsiStr(const QByteArray& bytes);
// The locale id under which text of a charset is read (1049 for 204 ...), the
// calling thread's locale for any other charset.
int vlxLocaleOfCharset(int charset);

}  // namespace velmora
