/*
 * Implements the dialogs' published properties and their Execute methods. Execute copies the
 * component's settings into a local value, hands that to a dialog function of GetUIServices, and
 * writes the answer back only after the call succeeded, so a cancelled dialog leaves the component
 * as it was. The open dialog's Execute also serves the save dialog, told apart by the virtual
 * IsSave.
 */
#include "platform/widgets/Dialogs.h"

#include <algorithm>

namespace velmora {

void TCommonDialog::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(HelpContext).Default(0);
}

// ---- TOpenDialog ----------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>())
{
}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(DefaultExt);
  VELMORA_PROP(FileName);
  VELMORA_PROP(Filter);
  VELMORA_PROP(FilterIndex).Default(1);
  VELMORA_PROP(InitialDir);
  // Repeats the initialiser of FOptions in the header; change both together.
  VELMORA_PROP(Options).Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
  VELMORA_PROP(Title);
}

bool TOpenDialog::Execute()
{
  TFileDialogParams params;
  // Virtual call: this flag is how a TSaveDialog gets a save dialog from the same code.
  params.Save = IsSave();
  params.Title = FTitle;
  params.InitialDir = FInitialDir;
  params.FileName = FFileName;
  params.Filter = FFilter;
  params.FilterIndex = FFilterIndex;
  params.DefaultExt = FDefaultExt;
  params.Options = FOptions.ToInt();
  TFileDialogResult result;
  // A confirmed answer without files counts as a cancel. That also guarantees that first() below
  // is never called on an empty list.
  if (!GetUIServices().FileDialog(params, result) || result.Files.isEmpty()) return false;
  FFiles->Clear();
  for (const QString& file : result.Files)
    FFiles->Add(file);
  // With a.txt and b.txt chosen, Files holds both and FileName becomes a.txt.
  FFileName = result.Files.first();
  FFilterIndex = result.FilterIndex;
  return true;
}

// ---- TColorDialog --------------------------------------------------------------------

void TColorDialog::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clBlack);
  VELMORA_PROP(Options).Default(TColorDialogOptions());
}

bool TColorDialog::Execute()
{
  int color = FColor;
  if (!GetUIServices().ColorDialog(color)) return false;
  FColor = color;
  return true;
}

// ---- TFontDialog ------------------------------------------------------------------------

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

void TFontDialog::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Device).Default(fdScreen);
  VELMORA_PROP(Font);
  VELMORA_PROP(MaxFontSize).Default(0);
  VELMORA_PROP(MinFontSize).Default(0);
  VELMORA_PROP(Options).Default(TFontDialogOptions{fdEffects});
}

bool TFontDialog::Execute()
{
  TFontDescription font;
  font.Name = FFont->Name();
  font.Size = FFont->Size();
  font.Color = FFont->Color();
  font.Bold = FFont->HasStyle(fsBold);
  font.Italic = FFont->HasStyle(fsItalic);
  font.Underline = FFont->HasStyle(fsUnderline);
  font.StrikeOut = FFont->HasStyle(fsStrikeOut);
  font.Charset = FFont->Charset();
  if (!GetUIServices().FontDialog(font)) return false;
  // The limits are applied to the answer, after the dialog has closed. A limit of 0 is off. With
  // limits 8 and 24, an answer of 30 becomes 24. The maximum is applied last, so it wins if the
  // minimum is larger.
  if (FOptions.Contains(fdLimitSize)) {
    if (FMinFontSize > 0) font.Size = std::max(font.Size, FMinFontSize);
    if (FMaxFontSize > 0) font.Size = std::min(font.Size, FMaxFontSize);
  }
  FFont->SetName(font.Name);
  FFont->SetSize(font.Size);
  FFont->SetColor(font.Color);
  FFont->SetCharset(font.Charset);
  // Built up from an empty set, so a style the user switched off is dropped rather than merged
  // with the old ones.
  TFontStyles style;
  if (font.Bold) style.Include(fsBold);
  if (font.Italic) style.Include(fsItalic);
  if (font.Underline) style.Include(fsUnderline);
  if (font.StrikeOut) style.Include(fsStrikeOut);
  FFont->SetStyle(style);
  return true;
}

}  // namespace velmora
