/*
 * Builds XML in a byte buffer as the calls arrive and hands it to the stream in blocks. Start
 * leaves its tag unclosed so that Attr can add to it, and the next Start, Markup or End closes it;
 * attributes must therefore directly follow their Start. A stack of open elements supplies the
 * names of the end tags and tells End whether the closing tag goes on a line of its own.
 */
#include "export/office/vlxODFWriter.h"

#include "platform/base/Streams.h"
#include "platform/base/XmlText.h"

namespace velmora {

namespace {

// Compared only in End, so one long text can grow the buffer past these 65536 bytes before it is
// written.
constexpr qsizetype FlushSize = 1 << 16;

}  // namespace

TvlxODFXMLWriter::TvlxODFXMLWriter(TStream& Out, bool Indent) : FOut(Out), FIndent(Indent) {}

TvlxODFXMLWriter::~TvlxODFXMLWriter()
{
  try {
    Flush();
  } catch (...) {
    // Called after an error already on its way; the part is lost with it.
  }
}

void TvlxODFXMLWriter::Flush()
{
  if (FBuffer.isEmpty()) return;
  FOut.WriteBytes(FBuffer);
  FBuffer.clear();
}

QString TvlxODFXMLWriter::Escape(const QString& Text)
{
  return XmlEscapeText(Text, {.TabReference = true, .LineFeedReference = true, .ReturnReference = true});
}

void TvlxODFXMLWriter::Declaration()
{
  FBuffer.append(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)");
  if (FIndent) FBuffer.append("\r\n");
}

void TvlxODFXMLWriter::NewLine(int Depth)
{
  if (!FIndent) return;
  if (!FBuffer.isEmpty() && !FBuffer.endsWith('\n')) FBuffer.append("\r\n");
  FBuffer.append(QByteArray(Depth * 2, ' '));
}

void TvlxODFXMLWriter::CloseStartTag()
{
  if (!FTagOpen) return;
  FBuffer.append('>');
  FTagOpen = false;
}

void TvlxODFXMLWriter::Start(const char* Name)
{
  CloseStartTag();
  if (!FStack.empty()) FStack.back().HasChildren = true;
  NewLine(int(FStack.size()));
  FBuffer.append('<').append(Name);
  FStack.push_back({QByteArray(Name)});
  FTagOpen = true;
}

void TvlxODFXMLWriter::Attr(const char* Name, const QString& Value)
{
  FBuffer.append(' ').append(Name).append("=\"").append(Escape(Value).toUtf8()).append('"');
}

void TvlxODFXMLWriter::Markup(const QString& Text)
{
  CloseStartTag();
  FStack.back().HasText = true;
  FBuffer.append(Text.toUtf8());
}

void TvlxODFXMLWriter::TextElement(const char* Name, const QString& Text)
{
  Start(Name);
  if (!Text.isEmpty()) Markup(Text);
  End();
}

void TvlxODFXMLWriter::End()
{
  // A copy, because pop_back destroys the entry that the name is still needed from.
  const TOpen open = FStack.back();
  FStack.pop_back();
  // The tag is still unclosed, so neither child nor text came and the element ends as an
  // empty-element tag.
  if (FTagOpen) {
    FBuffer.append("/>");
    FTagOpen = false;
  } else {
    // Beside text a line break would become part of the content, so an element with text gets
    // none.
    if (open.HasChildren && !open.HasText) NewLine(int(FStack.size()));
    FBuffer.append("</").append(open.Name).append('>');
  }
  if (FIndent && FStack.empty()) FBuffer.append("\r\n");
  if (FBuffer.size() >= FlushSize) Flush();
}

}  // namespace velmora
