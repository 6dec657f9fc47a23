/*
 * Keeps the interface texts and serves the image lists and help paths that go with them. Each text
 * sits in FValues and FNames maps its key to the position there, so the two change together.
 * Loading a language table overlays the texts already held, then passes the script messages on to
 * the script engine. Image strips are unpacked when a list is asked for while still empty. The
 * free functions find language tables, built-in before supplied, and share one TvlxResources that
 * starts with the English table.
 */
#include "core/vlxResources.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "core/vlxGZip.h"
#include "core/vlxUtils.h"
#include "core/vlxXML.h"
#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_languages.h"

namespace velmora {

namespace {

// HelpPath compares the whole class name, ignoring case, so a class derived from a listed one
// needs a row of its own.
struct TvlxHelpTopic {
  const char16_t* ClassName;
  const char16_t* Page;
};

// Window classes with a page of their own in the help file.
constexpr TvlxHelpTopic vlxHelpTopics[] = {
    {u"TvlxDesignerForm", u"Designer.htm"},
    {u"TvlxOptionsEditor", u"Designer_options.htm"},
    {u"TvlxReportEditorForm", u"Report_options.htm"},
    {u"TvlxPageEditorForm", u"Page_options.htm"},
    {u"TvlxCrossEditorForm", u"Cross_tab_reports.htm"},
    {u"TvlxChartEditorForm", u"Diagrams.htm"},
    {u"TvlxSyntaxMemo", u"Script.htm"},
    {u"TvlxDialogPage", u"Dialogue_forms.htm"},
    {u"TvlxDialogComponent", u"Data_access_components.htm"},
    {u"TvlxVarEditorForm", u"Variables.htm"},
    {u"TvlxHighlightEditorForm", u"Conditional_highlighting.htm"},
    {u"TvlxSysMemoEditorForm", u"Inserting_aggregate_function.htm"},
    {u"TvlxFormatEditorForm", u"Values_formatting.htm"},
    {u"TvlxGroupEditorForm", u"Report_with_groups.htm"},
    {u"TvlxPictureEditorForm", u"Picture_object.htm"},
    {u"TvlxMemoEditorForm", u"Text_object.htm"},
    {u"TvlxSQLEditorForm", u"TvlxADOQuery.htm"},
};

// Raises EFOpenError for a path that cannot be opened, so callers go on to parse or unpack the
// bytes without a test of their own.
QByteArray readResource(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Cannot open resource \"%1\"").arg(path));
  return file.readAll();
}

}  // namespace

TvlxResources::TvlxResources()
{
  ScanLanguageFiles();
}

TvlxResources::~TvlxResources() = default;

QString TvlxResources::Get(const QString& StrName) const
{
  const int index = FNames.Value(StrName, -1);
  QString result = index >= 0 ? FValues[index] : StrName;
  // Only one mark is removed: "!!A" comes back as "!A". A missing key passes through here too and
  // loses its own leading "!".
  if (result.startsWith(u'!')) result.remove(0, 1);
  return result;
}

void TvlxResources::Add(const QString& Ref, const QString& Str)
{
  const int index = FNames.Value(Ref, -1);
  if (index >= 0) {
    FValues[index] = Str;
    return;
  }
  // The append comes first: the first text makes the size 1 and its key gets position 0. Positions
  // stay valid because texts are replaced in place and removed only all together, by Clear.
  FValues.append(Str);
  FNames.Insert(Ref, int(FValues.size()) - 1);
}

void TvlxResources::AddStrings(const QString& Str)
{
  QString text = Str;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  for (const QString& line : text.split(u'\n')) {
    const qsizetype equals = line.indexOf(u'=');
    // -1 means no "=", 0 an empty key, and an "=" at the end an empty text; blank lines drop out
    // here as well. "a=b=c" splits at 1 into "a" and "b=c".
    if (equals <= 0 || equals == line.size() - 1) continue;
    Add(line.left(equals), line.mid(equals + 1));
  }
}

void TvlxResources::AddXML(const QByteArray& Str)
{
  TBytesStream stream(Str);
  LoadFromStream(stream);
}

void TvlxResources::LoadFromFile(const QString& FileName)
{
  if (!FileExists(FileName)) return;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TvlxResources::LoadFromStream(TStream& Stream)
{
  {
    TvlxXMLDocument document;
    document.LoadFromStream(Stream);
    TvlxXMLItem* root = document.Root();
    if (root->Name() == QLatin1String("Resources")) {
      const QString codePage = root->GetProp(QStringLiteral("CodePage"));
      bool ok = false;
      const quint32 cp = codePage.toUInt(&ok, 10);
      // The digit test turns away a sign or blank in front of the number. "1252" gives 1252, while
      // "4294967296" does not fit 32 bits and fails. This comes before FCP or any text changes, so
      // a rejected table leaves both as they were.
      if (!ok || codePage.isEmpty() || !codePage.front().isDigit())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(codePage));
      FCP = cp;
      for (int i = 0; i < root->Count(); ++i) {
        TvlxXMLItem* item = root->GetItem(i);
        if (item->Name() != QLatin1String("StrRes")) continue;
        QString text = vlxUnescapeXMLText(item->GetProp(QStringLiteral("Text")));
        // In an old-version document the characters stand for ANSI bytes that hold UTF-8, so they
        // are turned back into bytes and decoded again. Where ANSI is Windows-1252, "Ã¼" becomes
        // the bytes C3 BC and then "ü".
        if (document.OldVersion()) text = QString::fromUtf8(TEncoding::ANSI().GetBytes(text));
        AddW(item->GetProp(QStringLiteral("Name")), text);
      }
    }
  }
  // Any TvlxResources object that loads a table replaces the engine's messages, not just the
  // shared one. A document with another root adds no texts but still gets here.
  UpdateZSResources();
}

void TvlxResources::Clear()
{
  // Both go together, since a position left in FNames would point past the end of the emptied
  // FValues. FCP and the messages already handed to the script engine stay.
  FNames.Clear();
  FValues.clear();
}

const QStringList& TvlxResources::ZSMessageKeys()
{
  static const QStringList keys = {
      QStringLiteral("SLangNotFound"),      QStringLiteral("SInvalidLanguage"),
      QStringLiteral("SIdRedeclared"),      QStringLiteral("SUnknownType"),
      QStringLiteral("SIncompatibleTypes"), QStringLiteral("SIdUndeclared"),
      QStringLiteral("SClassRequired"),     QStringLiteral("SIndexRequired"),
      QStringLiteral("SStringError"),       QStringLiteral("SClassError"),
      QStringLiteral("SArrayRequired"),     QStringLiteral("SVarRequired"),
      QStringLiteral("SNotEnoughParams"),   QStringLiteral("STooManyParams"),
      QStringLiteral("SLeftCantAssigned"),  QStringLiteral("SForError"),
      QStringLiteral("SEventError"),
  };
  return keys;
}

void TvlxResources::UpdateZSResources()
{
  // Get returns the key when there is no text, so the engine then receives the bare key as its
  // message.
  for (const QString& key : ZSMessageKeys())
    zsSetMessage(key, Get(key));
}

QString TvlxResources::HelpPath(const QString& SenderClassName) const
{
  QString topic;
  // An empty class name matches no row and leaves the plain help file path; "TvlxChartEditorForm"
  // adds "::/Diagrams.htm" to it.
  for (const TvlxHelpTopic& row : vlxHelpTopics)
    if (!SenderClassName.isEmpty() &&
        SenderClassName.compare(QStringView(row.ClassName), Qt::CaseInsensitive) == 0)
      topic = QStringLiteral("::/") + QStringView(row.Page).toString();
  return ExecutableFolder() + FHelpFile + topic;
}

void TvlxResources::Help(const TObject* Sender)
{
  Help(Sender ? Sender->ClassName() : QString());
}

void TvlxResources::Help(const QString& SenderClassName)
{
  vlxShowHtmlHelp(HelpPath(SenderClassName));
}

void vlxShowHtmlHelp(const QString& Path)
{
  GetUIServices().ShellOpen(Path);
}

void TvlxResources::LoadStrip(const char* Name, void (TvlxResources::*Setter)(TBitmap&, bool))
{
  TBytesStream packed(
      readResource(QStringLiteral(":/images/") + QLatin1String(Name) + QStringLiteral(".gz")));
  TMemoryStream unpacked;
  vlxUnpackGzipStream(packed, unpacked);
  // The bitmap is read from the current position, so the stream goes back to its start once the
  // unpacked bytes are written.
  unpacked.SetPosition(0);
  TBitmap strip;
  strip.LoadFromStream(unpacked);
  (this->*Setter)(strip, false);
}

TvlxImageList& TvlxResources::MainButtonImages()
{
  // A count of 0 means not loaded yet, so images put in earlier through SetButtonImages keep the
  // built-in strip out. The disabled images arrive in the same step; DisabledButtonImages itself
  // loads nothing.
  if (FMainButtonImages.Count() == 0) LoadStrip("DesgnButtons", &TvlxResources::SetButtonImages);
  return FMainButtonImages;
}

TvlxImageList& TvlxResources::PreviewButtonImages()
{
  if (FPreviewButtonImages.Count() == 0) LoadStrip("PreviewButtons", &TvlxResources::SetPreviewButtonImages);
  return FPreviewButtonImages;
}

TvlxImageList& TvlxResources::ObjectImages()
{
  if (FObjectImages.Count() == 0) LoadStrip("ObjectButtons", &TvlxResources::SetObjectImages);
  return FObjectImages;
}

TvlxImageList& TvlxResources::WizardImages()
{
  if (FWizardImages.Count() == 0) LoadStrip("WizardButtons", &TvlxResources::SetWizardImages);
  return FWizardImages;
}

void TvlxResources::SetButtonImages(TBitmap& Images, bool Clear)
{
  if (Clear) {
    FMainButtonImages.Clear();
    FDisabledButtonImages.Clear();
  }
  vlxSliceImageStrip(Images, 16, 16, FMainButtonImages, &FDisabledButtonImages);
}

void TvlxResources::SetObjectImages(TBitmap& Images, bool Clear)
{
  if (Clear) FObjectImages.Clear();
  vlxSliceImageStrip(Images, 16, 16, FObjectImages, nullptr);
}

void TvlxResources::SetPreviewButtonImages(TBitmap& Images, bool Clear)
{
  if (Clear) FPreviewButtonImages.Clear();
  vlxSliceImageStrip(Images, 16, 16, FPreviewButtonImages, nullptr);
}

void TvlxResources::SetWizardImages(TBitmap& Images, bool Clear)
{
  if (Clear) FWizardImages.Clear();
  vlxSliceImageStrip(Images, 32, 32, FWizardImages, nullptr);
}

void TvlxResources::ScanLanguageFiles()
{
  FLanguages.Clear();
  // The tables held among the library's resources, then the language
  // files supplied beside it; a name once.
  const auto add = [this](const QString& File, QLatin1String Extension) {
    if (!File.endsWith(Extension, Qt::CaseInsensitive)) return;
    QString name = File.left(File.size() - Extension.size()).toLower();
    // A file called just ".vlc" leaves no name, and name[0] below needs a character.
    if (name.isEmpty()) return;
    name[0] = name[0].toUpper();
    // "FRENCH.xml" and "french.vlc" have both become "French" by now, so the second is dropped.
    if (FLanguages.IndexOf(name) < 0) FLanguages.Add(name);
  };
  for (const QString& file : QDir(QStringLiteral(":/lang/tables")).entryList(QDir::Files))
    add(file, QLatin1String(".xml"));
  for (const QString& file : QDir(vlxLanguageFolder()).entryList(QDir::Files | QDir::Hidden))
    add(file, QLatin1String(".vlc"));
  FLanguages.Sort();
}

QByteArray vlxBuiltInEnglishTable()
{
  return readResource(QStringLiteral(":/lang/English.xml"));
}

QByteArray vlxLanguageTable(const QString& Name)
{
  // Table names are plain words; anything else could reach other resources.
  const bool plain = !Name.isEmpty() && std::all_of(Name.begin(), Name.end(), [](QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
  if (!plain) throw EFOpenError(QStringLiteral("No language table \"%1\"").arg(Name));
  // Resource paths are case-sensitive: "german" looks for ":/lang/tables/GERMAN.xml". A built-in
  // table hides a supplied file of the same name.
  const QString builtIn = QStringLiteral(":/lang/tables/") + Name.toUpper() + QStringLiteral(".xml");
  if (QFile::exists(builtIn)) return readResource(builtIn);
  const QString supplied = vlxSuppliedLanguageFile(Name);
  if (supplied.isEmpty()) throw EFOpenError(QStringLiteral("No language table \"%1\"").arg(Name));
  // A language table is a few hundred kilobytes; anything far larger is no table.
  constexpr qint64 maxTableSize = 16 * 1024 * 1024;
  TFileStream file(supplied, fmOpenRead | fmShareDenyWrite);
  // Tested before reading, so an oversized file is not brought into memory; exactly 16,777,216
  // bytes still passes.
  if (file.Size() > maxTableSize)
    throw EFOpenError(QStringLiteral("Cannot open language table \"%1\"").arg(supplied));
  return file.ReadBytes(file.Size());
}

QString vlxLanguageFolder()
{
  const QByteArray env = qgetenv("VELMORA_LANG_DIR");
  if (env.isEmpty()) return vlxModuleFolder();
  QString folder = QFile::decodeName(env);
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString vlxSuppliedLanguageFile(const QString& Name)
{
  if (Name.isEmpty()) return QString();
  const QString wanted = Name + QStringLiteral(".vlc");
  const QDir dir(vlxLanguageFolder());
  // The folder is listed because a file system may tell upper from lower case, and "German" has to
  // find "GERMAN.VLC". The first match listed is taken.
  for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden))
    if (file.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(file);
  return QString();
}

TvlxResources& vlxGlobalResources()
{
  // Built once, even when several threads make the first call together. If loading the English
  // table throws, nothing is kept and the next call tries again.
  static const std::unique_ptr<TvlxResources> resources = [] {
    auto table = std::make_unique<TvlxResources>();
    table->AddXML(vlxBuiltInEnglishTable());
    return table;
  }();
  return *resources;
}

QString vlxResourceText(const QString& Key, const QString& English)
{
  const QString text = vlxGlobalResources().Get(Key);
  // Get reports a missing key by returning it, so a text equal to its key also yields English.
  return text == Key ? English : text;
}

QString vlxTextById(int Id)
{
  return vlxGlobalResources().Get(QString::number(Id));
}

}  // namespace velmora
