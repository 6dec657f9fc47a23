// The character-level scanner shared by the four script dialects. It holds one
// source text and a current position and answers single requests of the
// grammar-driven parser ("is there an identifier here?"); the caller saves and
// restores `Position` to backtrack. Every dialect difference at this level is
// a setting filled from the grammar's <parser> section.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace velmora {

// Set of the 256 8-bit codes allowed in identifiers.
class TzsIdentifierCharset {
 public:
  void Clear() { FBits.fill(0); }
  void Include(int code) { FBits[(code & 0xFF) >> 5] |= 1u << (code & 31); }
  bool Contains(int code) const { return (FBits[(code & 0xFF) >> 5] >> (code & 31)) & 1u; }
  bool operator==(const TzsIdentifierCharset&) const = default;

 private:
  std::array<uint32_t, 8> FBits{};
};

// A line and a column, both 1-based (X = column, Y = line).
struct TzsPoint {
  int X = 0;
  int Y = 0;
};

class TzsParser {
 public:
  TzsParser();

  // Restores every setting to its default and empties the keyword list; the
  // text stays.
  void Clear();

  // The source text (without the terminator the scanner appends).
  QString Text() const { return FText.left(FSize); }
  // The same without a copy.
  QStringView TextView() const { return QStringView(FText).left(FSize); }
  void SetText(const QString& text);

  int Position() const { return FPosition; }
  // Sets the current position and the token start.
  void SetPosition(int value);
  // Start of the current token: where the last blank skipping ended.
  int LastPosition() const { return FLastPosition; }
  int Size() const { return FSize; }

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }
  QString CommentBlock1() const { return FCommentBlock1; }
  void SetCommentBlock1(const QString& value);
  QString CommentBlock2() const { return FCommentBlock2; }
  void SetCommentBlock2(const QString& value);
  QString CommentLine1() const { return FCommentLine1; }
  void SetCommentLine1(const QString& value) { FCommentLine1 = value; }
  QString CommentLine2() const { return FCommentLine2; }
  void SetCommentLine2(const QString& value) { FCommentLine2 = value; }
  QString HexSequence() const { return FHexSequence; }
  void SetHexSequence(const QString& value) { FHexSequence = value; }
  const TzsIdentifierCharset& IdentifierCharset() const { return FIdentifierCharset; }
  void SetIdentifierCharset(const TzsIdentifierCharset& value) { FIdentifierCharset = value; }
  QString SkiPChar() const { return FSkiPChar; }
  void SetSkiPChar(const QString& value) { FSkiPChar = value; }
  bool SkipEOL() const { return FSkipEOL; }
  void SetSkipEOL(bool value) { FSkipEOL = value; }
  bool SkipSpace() const { return FSkipSpace; }
  void SetSkipSpace(bool value) { FSkipSpace = value; }
  QString StringQuotes() const { return FStringQuotes; }
  void SetStringQuotes(const QString& value) { FStringQuotes = value; }
  bool SpecStrChar() const { return FSpecStrChar; }
  void SetSpecStrChar(bool value) { FSpecStrChar = value; }
  bool UseY() const { return FUseY; }
  // Switching the line index on rebuilds it for the current text.
  void SetUseY(bool value);

  // The dialect's keywords, sorted without regard to case, no duplicates.
  const std::vector<QString>& Keywords() const { return FKeywords; }
  void AddKeyword(const QString& keyword);
  bool IsKeyWord(QStringView s) const;

  // Empties the identifier set, then adds each character of `s` by its code
  // modulo 256.
  void ConstructCharset(const QString& s);
  // Adds the codes 128 to 255 to the identifier set.
  void IncludeExtendedCharset();

  // Reading operations: an empty result means the item is not at the
  // position, which is then unchanged (GetIdent on a keyword leaves it after
  // the keyword).
  QString GetIdent();
  QString GetWord();
  QString GetNumber();
  QString GetString();
  QString GetChar();
  QString GetVLString();
  bool GetEOL();
  // The same reads as views into the text (valid until the text changes),
  // for callers that compare tokens without keeping them.
  QStringView IdentView();
  QStringView WordView();
  QStringView CharView();

  void SkipSpaces();

  // The current position as "line:column".
  QString GetXYPosition() const;
  // The position of a line and column, -1 when the line does not exist.
  int GetPlainPosition(TzsPoint pt) const;
  // Line and column of a 1-based position.
  TzsPoint PositionToPoint(int position) const;

 private:
  char16_t At(int position) const { return FData[position - 1]; }
  bool IsIdentChar(char16_t c) const { return c >= 127 || FIdentifierCharset.Contains(c); }
  bool IsLineEnd(int position) const;
  bool StartsWith(int position, const QString& marker) const;
  void SkipLineComment();
  QStringView ScanIdentifier();
  bool ScanUnsignedInteger();
  bool ScanUnsignedReal();
  bool ReadQuotedPart(QString& value);
  bool ReadCodePart(QString& value);
  void BuildLineIndex();

  bool FCaseSensitive = false;
  QString FCommentBlock1;
  QString FCommentBlock11;
  QString FCommentBlock12;
  QString FCommentBlock2;
  QString FCommentBlock21;
  QString FCommentBlock22;
  QString FCommentLine1;
  QString FCommentLine2;
  QString FHexSequence;
  TzsIdentifierCharset FIdentifierCharset;
  std::vector<QString> FKeywords;
  int FLastPosition = 1;
  int FPosition = 1;
  int FSize = 0;
  QString FSkiPChar;
  bool FSkipEOL = true;
  bool FSkipSpace = true;
  QString FStringQuotes;
  QString FText;  // the source plus one terminating code 0
  const char16_t* FData = nullptr;
  bool FUseY = true;
  // Entry 0 is 0; entry k is the position of the character that ends line k
  // (a line feed, or a carriage return not followed by one).
  std::vector<int> FYList;
  bool FSpecStrChar = false;
};

}  // namespace velmora
