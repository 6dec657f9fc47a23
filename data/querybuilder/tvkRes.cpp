/*
 * A string table that maps names to texts, with one lazily created process-wide instance for the
 * builder's captions. FNames holds positions in FValues, so the two are changed together. Loading
 * replaces the whole table, defaults included, and a name without a text is then shown as itself.
 */
#include "data/querybuilder/tvkRes.h"

#include <memory>

#include "platform/base/StringList.h"

namespace velmora {

namespace {

const char* const DefaultTexts =
    "1=Ok\n2=Cancel\n1803=Clear\n1804=Save to file\n1805=Load from file\n1806=Model\n1807=SQL\n"
    "1808=Result\n-------TtvkGrid-------\n1820=Collumn\n1821=Visible\n1822=Where\n1823=Sort\n"
    "1824=Function\n1825=Group\n1826=Move up\n1827=Move down\n1828=Visible\n1829=Not Visible\n"
    "1830=No\n1831=Ascending\n1832=Descending\n1833=Grouping\n";

std::unique_ptr<TtvkResources>& GlobalResources()
{
  static std::unique_ptr<TtvkResources> instance;
  return instance;
}

}  // namespace

TtvkResources::TtvkResources() = default;
TtvkResources::~TtvkResources() = default;

void TtvkResources::Add(const QString& Ref, const QString& Str)
{
  auto it = FNames.find(Ref);
  if (it != FNames.end()) {
    // Replacing in place keeps the positions held by the other names valid.
    FValues[it.value()] = Str;
    return;
  }
  FNames.insert(Ref, int(FValues.size()));
  FValues.append(Str);
}

void TtvkResources::AddStrings(const QString& Str)
{
  for (const QString& line : Str.split(u'\n')) {
    QString text = line;
    if (text.endsWith(u'\r')) text.chop(1);
    const qsizetype eq = text.indexOf(u'=');
    // "1803=Clear" is split at position 4, and "a=b=c" gives "a" the text "b=c". The dashed
    // heading in the defaults has no "=" and drops out here.
    if (eq <= 0 || eq == text.size() - 1) continue;
    Add(text.left(eq), text.mid(eq + 1));
  }
}

void TtvkResources::Clear()
{
  FNames.clear();
  FValues.clear();
}

QString TtvkResources::Get(const QString& StrName) const
{
  auto it = FNames.constFind(StrName);
  return it == FNames.constEnd() ? StrName : FValues.at(it.value());
}

void TtvkResources::LoadFromFile(const QString& FileName)
{
  TStringList lines;
  lines.LoadFromFile(FileName);
  // Cleared after reading, so a load that throws leaves the old texts in place.
  Clear();
  AddStrings(lines.Text());
}

void TtvkResources::LoadFromStream(TStream& Stream)
{
  TStringList lines;
  lines.LoadFromStream(Stream);
  Clear();
  AddStrings(lines.Text());
}

TtvkResources& tvkGlobalResources()
{
  auto& instance = GlobalResources();
  if (!instance) {
    instance = std::make_unique<TtvkResources>();
    instance->AddStrings(QString::fromLatin1(DefaultTexts));
  }
  return *instance;
}

QString tvkTextById(int Id)
{
  return tvkGlobalResources().Get(QString::number(Id));
}

void tvkFreeGlobalResources()
{
  // References obtained from tvkGlobalResources end here; a later call builds a new table from the
  // defaults.
  GlobalResources().reset();
}

}  // namespace velmora
