#include "export/vlxExportCSV.h"

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxWideStrings.h"
#include "export/vlxExportTextDialog.h"
#include "export/vlxTextBytes.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"

namespace velmora {

TvlxCSVExport::TvlxCSVExport(TComponent* AOwner) : TvlxMatrixLinesExport(AOwner)
{
  FSeparator = QString(FormatSettings().ListSeparator);
  FilterDesc = vlxTextById(8851);
  DefaultExt = vlxTextById(8852);
}

TvlxCSVExport::~TvlxCSVExport() = default;

QString TvlxCSVExport::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("CSVExport"));
}

std::unique_ptr<TvlxMatrixExportDialog> TvlxCSVExport::CreateDialog()
{
  return std::make_unique<TvlxCSVExportDialog>(nullptr);
}

void TvlxCSVExport::OptionsToDialog(TvlxMatrixExportDialog& Dialog)
{
  auto& d = static_cast<TvlxCSVExportDialog&>(Dialog);
  d.SeparatorE->SetText(FSeparator);
  d.OEMCB->SetChecked(FOEMCodepage);
}

void TvlxCSVExport::DialogToOptions(TvlxMatrixExportDialog& Dialog)
{
  auto& d = static_cast<TvlxCSVExportDialog&>(Dialog);
  FSeparator = d.SeparatorE->Text();
  FOEMCodepage = d.OEMCB->Checked();
}

void TvlxCSVExport::FinishPage(TvlxComponent*, int)
{
  Output(PageText());
}

QByteArray TvlxCSVExport::SeparatorBytes() const
{
  const QString separator = FSeparator.isEmpty() ? QString(FormatSettings().ListSeparator) : FSeparator;
  return vlxWideToAnsiCP(separator, DEFAULT_CHARSET);
}

QByteArray TvlxCSVExport::EncodeField(QByteArray Text) const
{
  const QByteArray separator = SeparatorBytes();
  if (FOEMCodepage) Text = vlxAnsiToOEM(Text);
  if (Text.size() > 1 && Text.endsWith("\r\n")) Text.chop(2);
  if (!Text.isEmpty() && FNoSysSymbols) {
    // A line break (CR LF, CR or LF) separates words: it becomes one blank
    // unless a blank stands beside it already.
    QByteArray kept;
    for (qsizetype i = 0; i < Text.size(); ++i) {
      const char c = Text[i];
      if (c == '\r' || c == '\n') {
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        const bool blankNext = i + 1 < Text.size() && Text[i + 1] == ' ';
        if (!kept.isEmpty() && !kept.endsWith(' ') && !blankNext) kept.append(' ');
      } else if (uint8_t(c) >= 32) {
        kept.append(c);
      }
    }
    Text = kept;
  }
  if (Text.isEmpty()) return separator;
  bool quote = Text.contains(separator) || Text.contains('"');
  for (char c : Text)
    quote = quote || uint8_t(c) < 32;
  if (quote) return '"' + Text.replace("\"", "\"\"") + '"' + separator;
  if (FForcedQuotes) return '"' + Text + '"' + separator;
  return Text + separator;
}

QByteArray TvlxCSVExport::PageText()
{
  TvlxIEMatrix& matrix = *Matrix();
  matrix.Prepare();
  const QByteArray separator = SeparatorBytes();
  QByteArray out;
  for (int y = 0; y < matrix.Height() - 1; ++y) {
    QByteArray row;
    bool any = false;
    // Every grid column (between two of the Width column edges) is a
    // field: an empty cell is an empty field, so the values after it stay
    // in their columns.
    for (int x = 0; x < matrix.Width() - 1; ++x) {
      TvlxIEMObject* obj = matrix.GetObject(x, y);
      if (!obj) {
        row += separator;
        continue;
      }
      any = true;
      if (obj->Counter != 0) {
        row += separator;
        continue;
      }
      QString text;
      for (int i = 0; i < obj->Memo().Count(); ++i)
        text += obj->Memo().Strings(i) + QStringLiteral("\r\n");
      row += EncodeField(vlxWideToAnsiCP(text, DEFAULT_CHARSET));
      obj->Counter = 1;
    }
    // The row's last field ends without its separator; a row that no
    // object reaches is an empty line.
    if (any)
      row.chop(separator.size());
    else
      row.clear();
    out += row + "\r\n";
  }
  return out;
}

}  // namespace velmora
