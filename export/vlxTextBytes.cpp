/*
 * Converts text between code pages and between strings and display columns. vlxDisplayCells makes
 * one cell per column, and vlxCellsText turns cells back into text; both must be given the same
 * Clusters, because a cell for a character of several code points holds only a position in it.
 */
#include "export/vlxTextBytes.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <iterator>

#include "core/vlxWideStrings.h"
#include "platform/base/CodePages.h"

namespace velmora {

QByteArray vlxAnsiToOEM(const QByteArray& Ansi)
{
  return vlxWideToAnsiCP(vlxAnsiToWideCP(Ansi, DEFAULT_CHARSET), OEM_CHARSET);
}

QByteArray vlxPrintableBytes(QByteArray Bytes)
{
  // The cast matters where char is signed: bytes from 128 up would be negative and be blanked too.
  for (char& c : Bytes)
    if (uint8_t(c) < 32) c = ' ';
  return Bytes;
}

namespace {

// East Asian wide and fullwidth characters, which take two columns.
bool IsWide(char32_t c)
{
  static constexpr std::pair<char32_t, char32_t> ranges[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [c](const auto& r) { return c >= r.first && c <= r.second; });
}

}  // namespace

TvlxTextCells vlxDisplayCells(const QString& Text, std::vector<QString>& Clusters)
{
  TvlxTextCells cells;
  cells.reserve(std::size_t(Text.size()));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, Text);
  qsizetype start = 0;
  // At the end of the text the finder returns -1, which is not above start and ends the loop.
  for (qsizetype end = graphemes.toNextBoundary(); end > start;
       start = end, end = graphemes.toNextBoundary()) {
    const QStringView cluster = QStringView(Text).mid(start, end - start);
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty()) continue;
    const char32_t first = points.front();
    // A carriage return with its line feed is one cluster, so the pair becomes a single blank.
    if (first < 32) {
      cells.push_back(' ');
    } else if (points.size() == 1) {
      cells.push_back(first);
    } else {
      // The position is taken before the text is added. Clusters may already hold entries from
      // earlier calls.
      cells.push_back(vlxCellCluster + char32_t(Clusters.size()));
      Clusters.push_back(cluster.toString());
    }
    if (IsWide(first)) cells.push_back(vlxCellContinued);
  }
  return cells;
}

QString vlxCellsText(const TvlxTextCells& Cells, std::size_t Count, const std::vector<QString>& Clusters)
{
  QString text;
  text.reserve(qsizetype(Count));
  // Count is in columns. If it ends between the two cells of a wide character, the whole character
  // is still returned.
  for (std::size_t i = 0; i < Count && i < Cells.size(); ++i) {
    const char32_t cell = Cells[i];
    if (cell == vlxCellContinued) continue;
    if (cell >= vlxCellCluster)
      text += Clusters.at(cell - vlxCellCluster);
    else
      text += QStringView(QChar::fromUcs4(cell));
  }
  return text;
}

}  // namespace velmora
