// The interface texts by key (the language tables), the image lists of the
// tool buttons, object icons and wizards, cut lazily from bitmap strips
// stored gzip-packed among the embedded resources, and the help lookup.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/vlxImageList.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"

namespace velmora {

class TBitmap;
class TObject;
class TStream;

class TvlxResources {
 public:
  TvlxResources();
  ~TvlxResources();
  TvlxResources(const TvlxResources&) = delete;
  TvlxResources& operator=(const TvlxResources&) = delete;

  // The text of the key (the key itself when missing), without a leading "!".
  QString Get(const QString& StrName) const;
  // A new key is appended; an existing key's text is replaced in place.
  void Add(const QString& Ref, const QString& Str);
  void AddW(const QString& Ref, const QString& Str) { Add(Ref, Str); }
  // Lines "key=text" (split at the first "=") with both parts non-empty.
  void AddStrings(const QString& Str);
  // A language table as UTF-8 XML bytes.
  void AddXML(const QByteArray& Str);
  // A language table file; a missing file changes nothing.
  void LoadFromFile(const QString& FileName);
  // A language table: root "Resources" with "CodePage", children "StrRes"
  // with "Name" and "Text" (decoded twice). Refreshes the script messages.
  // A "CodePage" that is not a decimal number raises EConvertError and adds
  // nothing.
  void LoadFromStream(TStream& Stream);
  void Clear();
  // Hands the script engine's 17 message texts their current translations.
  void UpdateZSResources();
  // The keys of those messages, in their fixed order.
  static const QStringList& ZSMessageKeys();

  // Opens the help file at the topic of the sender's window class.
  void Help(const TObject* Sender);
  void Help(const QString& SenderClassName);
  // The path (with "::/" and the page for a listed window class) Help opens.
  QString HelpPath(const QString& SenderClassName) const;

  // Filled from their strips on first use.
  TvlxImageList& MainButtonImages();
  TvlxImageList& DisabledButtonImages() { return FDisabledButtonImages; }
  TvlxImageList& PreviewButtonImages();
  TvlxImageList& ObjectImages();
  TvlxImageList& WizardImages();
  // Slices Images into the list(s); with Clear the list(s) are emptied first.
  void SetButtonImages(TBitmap& Images, bool Clear);
  void SetObjectImages(TBitmap& Images, bool Clear);
  void SetPreviewButtonImages(TBitmap& Images, bool Clear);
  void SetWizardImages(TBitmap& Images, bool Clear);

  // The built-in tables and the "*.vlc" files of the language folder
  // ("German" for GERMAN.VLC), sorted; scanned when the table is created.
  const TStringList& Languages() const { return FLanguages; }
  void ScanLanguageFiles();
  const QString& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const QString& Value) { FHelpFile = Value; }
  // The code page named by the last table loaded.
  quint32 CP() const { return FCP; }
  int Count() const { return int(FValues.size()); }

 private:
  void LoadStrip(const char* Name, void (TvlxResources::*Setter)(TBitmap&, bool));

  TvlxImageList FDisabledButtonImages{16, 16};
  TvlxImageList FMainButtonImages{16, 16};
  TNameMap<int> FNames;
  TvlxImageList FObjectImages{16, 16};
  TvlxImageList FPreviewButtonImages{16, 16};
  QStringList FValues;
  TvlxImageList FWizardImages{32, 32};
  TStringList FLanguages;
  QString FHelpFile = QStringLiteral("VEZizo.did");
  quint32 FCP = 0;
};

// The process-wide table, created on first use with the built-in English
// texts loaded; freed when the library unloads.
TvlxResources& vlxGlobalResources();
// The text of Key, or English while the table has no text for it (the
// built-in table holds only part of the keys).
QString vlxResourceText(const QString& Key, const QString& English);
// The text of the decimal key Id.
QString vlxTextById(int Id);
// Shows the help file at Path ("file::/page.htm" for a topic). No viewer of
// the compiled help format exists here: the desktop's "open" gets the path.
void vlxShowHtmlHelp(const QString& Path);
// The built-in English table (":/lang/English.xml").
QByteArray vlxBuiltInEnglishTable();
// A full language table by its name ("ENGLISH", any case) as XML bytes for
// AddXML: one held among the library's resources, else a language file
// supplied beside it (vlxSuppliedLanguageFile); EFOpenError when there is
// no table of that name.
QByteArray vlxLanguageTable(const QString& Name);
// The folder of the language files (*.vlc): the one VELMORA_LANG_DIR names,
// else the library's own folder; with a trailing "/".
QString vlxLanguageFolder();
// The language file supplied for a table name: "<name>.vlc", the name in
// any case, in the language folder. Empty when there is none.
QString vlxSuppliedLanguageFile(const QString& Name);

}  // namespace velmora
