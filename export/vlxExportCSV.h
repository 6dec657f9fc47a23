// The CSV export: every grid row of a page's export matrix becomes one line
// with one field per grid column, so that objects spanning several columns
// or rows keep the columns aligned by empty fields. Text is written as 8-bit
// bytes in the ANSI or the OEM code page.
#pragma once

#include <QByteArray>
#include <QString>

#include "export/vlxMatrixExport.h"

namespace velmora {

class TvlxCSVExport : public TvlxMatrixLinesExport {
  VELMORA_CLASS(TvlxCSVExport, TvlxMatrixLinesExport)

 public:
  explicit TvlxCSVExport(TComponent* AOwner);
  ~TvlxCSVExport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Separator);
    VELMORA_PROP(OEMCodepage).Default(false);
    VELMORA_PROP(NoSysSymbols).Default(true);
    VELMORA_PROP(ForcedQuotes).Default(false);
    VELMORA_PROP(OpenAfterExport).Default(false);
  }

  QString GetDescription() override;
  void FinishPage(TvlxComponent* Page, int Index) override;

  // The page's rows as CSV lines (what FinishPage writes).
  QByteArray PageText();
  // One field: the text's bytes quoted as needed, followed by the separator.
  QByteArray EncodeField(QByteArray Text) const;

  const QString& Separator() const { return FSeparator; }
  void SetSeparator(const QString& Value) { FSeparator = Value; }
  bool OEMCodepage() const { return FOEMCodepage; }
  void SetOEMCodepage(bool Value) { FOEMCodepage = Value; }
  bool NoSysSymbols() const { return FNoSysSymbols; }
  void SetNoSysSymbols(bool Value) { FNoSysSymbols = Value; }
  bool ForcedQuotes() const { return FForcedQuotes; }
  void SetForcedQuotes(bool Value) { FForcedQuotes = Value; }

 protected:
  std::unique_ptr<TvlxMatrixExportDialog> CreateDialog() override;
  void OptionsToDialog(TvlxMatrixExportDialog& Dialog) override;
  void DialogToOptions(TvlxMatrixExportDialog& Dialog) override;

 private:
  // The separator as written after a field: all of it, in the ANSI code page.
  QByteArray SeparatorBytes() const;

  QString FSeparator;
  bool FOEMCodepage = false;
  bool FNoSysSymbols = true;
  bool FForcedQuotes = false;
};

}  // namespace velmora
