// A streaming writer of the XML parts of an OpenDocument package: elements
// with attributes (escaped here) and markup text, written as they come, so
// that a large part never sits in memory. Indented parts put every element
// on a line of its own (two spaces a level, CR LF); others have nothing
// between tags.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmora {

class TStream;

class TvlxODFXMLWriter {
 public:
  TvlxODFXMLWriter(TStream& Out, bool Indent);
  // Writes what waits; the elements still open stay open.
  ~TvlxODFXMLWriter();

  // The XML declaration (version 1.0, utf-8, standalone "no").
  void Declaration();
  void Start(const char* Name);
  void Attr(const char* Name, const QString& Value);
  // Markup written as it is inside the open element (escape text first).
  void Markup(const QString& Text);
  // An element with only markup text.
  void TextElement(const char* Name, const QString& Text);
  void End();
  void Flush();

  // Text as element content or attribute value: "&", "<", ">" and the
  // quotation mark as entities; tab, line feed and carriage return as
  // references; other controls, which XML 1.0 cannot hold, left out.
  static QString Escape(const QString& Text);

 private:
  void CloseStartTag();
  void NewLine(int Depth);

  struct TOpen {
    QByteArray Name;
    bool HasChildren = false;
    bool HasText = false;
  };
  TStream& FOut;
  bool FIndent;
  bool FTagOpen = false;
  std::vector<TOpen> FStack;
  QByteArray FBuffer;
};

}  // namespace velmora
