/*
 * Keeps a query design and its SQL together in one text. Saving generates the statement from the
 * grid rows and links, writes the design as INI text that starts with a checksum of that
 * statement, and packs it into a trailing SQL comment. Loading runs the same steps backwards:
 * split the text, unpack the INI, compare checksums, then rebuild tables, grid rows and links in
 * that order, because each step looks up what the one before created. Engine, grid and table area
 * must be set on the single core object first, since their getters raise otherwise.
 */
#include "data/querybuilder/tvkCore.h"

#include <zlib.h>

#include <QList>
#include <QMap>
#include <QPair>
#include <memory>

#include "core/vlxChecksum.h"
#include "data/querybuilder/tvkClass.h"
#include "data/querybuilder/tvkEngine.h"
#include "platform/base/Base64.h"
#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

// The two markers open and close an SQL block comment, so a statement saved with its model still
// runs. Standard Base64 has neither "_" nor "*", so the end marker cannot turn up inside an
// encoded model.
const QString ModelStart = QStringLiteral("/*_TVKMODEL");
const QString ModelEnd = QStringLiteral("_TVKEND*/");
const QString CRLF = QStringLiteral("\r\n");
const QString Indent = QStringLiteral("    ");
// The most a decoded model may unpack to; a real model is a few kilobytes.
constexpr qsizetype MaxModelSize = qsizetype(16) << 20;

TtvkCore* Instance = nullptr;
// True only while tvkCore() runs the constructor, which is how the constructor tells that call
// from a direct one.
bool CreatingInstance = false;

// Standard Base64 with "=" padding; anything else raises.
QByteArray Base64Decode(const QString& Text)
{
  // Decodes four characters at a time into 24 bits. For "TQ==" the values 19 and 16 give 0x4D0000,
  // and with two paddings only the top byte, "M", is kept.
  const auto invalid = [] { return EtvkError(QStringLiteral("The model text is not valid Base64.")); };
  if (Text.size() % 4 != 0) throw invalid();
  QByteArray out;
  out.reserve(Text.size() / 4 * 3);
  for (qsizetype i = 0; i < Text.size(); i += 4) {
    const bool last = i + 4 == Text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const QChar c = Text.at(i + k);
      // Padding counts only in the third or fourth place of the last group. Once one "=" is seen,
      // the branch below rejects an ordinary character after it, so "TQ=A" raises.
      if (c == u'=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
      } else if (padding > 0 || (v[k] = vlxBase64Value(c)) < 0) {
        throw invalid();
      }
    }
    const quint32 bits = quint32(v[0]) << 18 | quint32(v[1]) << 12 | quint32(v[2]) << 6 | quint32(v[3]);
    out += char(bits >> 16);
    if (padding < 2) out += char((bits >> 8) & 0xFF);
    if (padding < 1) out += char(bits & 0xFF);
  }
  return out;
}

QByteArray Compress(const QByteArray& Bytes)
{
  // compressBound() gives the largest size the result can have, so one compress2() call is enough.
  // That call then sets size to the real length, which truncate() needs.
  uLongf size = compressBound(uLong(Bytes.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(Bytes.constData()), uLong(Bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw EtvkError(QStringLiteral("The model could not be compressed."));
  out.truncate(qsizetype(size));
  return out;
}

// Inflates in blocks of 16384 bytes, as the unpacked size is not stored with the model. A stream
// that is cut short, damaged or followed by extra bytes raises EtvkError.
QByteArray Uncompress(const QByteArray& Bytes)
{
  const auto invalid = [] {
    return EtvkError(QStringLiteral("The model text is not valid compressed data."));
  };
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw invalid();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.constData()));
  zs.avail_in = uInt(Bytes.size());
  QByteArray out;
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    // Checked after each block, so a small text that unpacks to a huge one is stopped at most one
    // block past the limit. The error status ends the loop and makes the result count as
    // incomplete.
    if (out.size() > MaxModelSize) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  const bool complete = status == Z_STREAM_END && zs.avail_in == 0;
  // Runs before the throw so that zlib's state is freed on failure too.
  inflateEnd(&zs);
  if (!complete) throw invalid();
  return out;
}

using TIniSection = QList<QPair<QString, QString>>;

// The sections of an INI text, each as its lines' keys and values in order.
QMap<QString, TIniSection> ReadIniSections(const QString& Text)
{
  QMap<QString, TIniSection> sections;
  QString current;
  for (QString line : Text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      // Section names are kept in lower case, so lookups must use "tables", not "Tables".
      current = line.mid(1, line.size() - 2).trimmed().toLower();
      // Indexing the map creates the entry, so a section without lines still exists. A section
      // name that appears twice adds to the same list.
      sections[current];
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || current.isEmpty()) continue;
    // Splits at the first "=" only and leaves the value untrimmed, so a condition such as ">= 5"
    // in a grid line comes through whole.
    sections[current].append({line.left(eq).trimmed(), line.mid(eq + 1)});
  }
  return sections;
}

int ToInt(const QString& Text)
{
  bool ok = false;
  const int value = Text.trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
  return value;
}

// Count is a minimum: a value with more commas returns more parts, which LoadGrid() relies on to
// put a condition back together.
QStringList Fields(const QString& Value, int Count)
{
  QStringList parts = Value.split(u',');
  if (parts.size() < Count)
    throw EtvkError(QStringLiteral("Model line \"%1\" has too few values").arg(Value));
  return parts;
}

// Searches depth first through the owned components. Root itself is not tested, and null means
// that no descendant matches.
TComponent* FindComponentByClass(TComponent* Root, const QString& ClassName)
{
  for (int i = 0; i < Root->ComponentCount(); ++i) {
    TComponent* child = Root->Components(i);
    if (child->ClassName().compare(ClassName, Qt::CaseInsensitive) == 0) return child;
    if (TComponent* found = FindComponentByClass(child, ClassName)) return found;
  }
  return nullptr;
}

}  // namespace

TtvkCore::TtvkCore()
{
  if (!CreatingInstance) throw EtvkError(QStringLiteral("Call tvkCore function to reference this class."));
  if (Instance) throw EtvkError(QStringLiteral("TtvkCore class already initialized."));
}

TtvkCore::~TtvkCore()
{
  // Lets tvkFreeCore() leave no dangling pointer behind: a later tvkCore() call finds null and
  // creates a new core.
  if (Instance == this) Instance = nullptr;
}

TtvkCore* tvkCore()
{
  if (!Instance) {
    CreatingInstance = true;
    try {
      Instance = new TtvkCore();
    } catch (...) {
      // The flag must drop on failure as well, or a direct construction would later be let
      // through.
      CreatingInstance = false;
      throw;
    }
    CreatingInstance = false;
  }
  return Instance;
}

void tvkFreeCore()
{
  delete Instance;
}

TtvkEngine* TtvkCore::Engine() const
{
  if (!FEngine) throw EtvkError(QStringLiteral("tvkCore.Engine not assigned"));
  return FEngine;
}

TtvkGrid* TtvkCore::Grid() const
{
  if (!FGrid) throw EtvkError(QStringLiteral("tvkCore.Grid not assigned"));
  return FGrid;
}

TtvkTableArea* TtvkCore::TableArea() const
{
  if (!FTableArea) throw EtvkError(QStringLiteral("tvkCore.TableArea not assigned"));
  return FTableArea;
}

// ---- SQL and model texts ----------------------------------------------------------

QString TtvkCore::ExtractModel(const QString& Text)
{
  // Text without the end marker is returned unchanged, so a bare model can be passed in. With an
  // end marker but no start marker, everything before the end marker counts as the model.
  const qsizetype end = Text.indexOf(ModelEnd);
  if (end < 0) return Text;
  const qsizetype start = Text.indexOf(ModelStart);
  const qsizetype from = start < 0 ? 0 : start + ModelStart.size();
  // If the end marker comes before the start marker the length is held at 0, because mid() reads a
  // length of -1 as "the rest of the text".
  return NormalForm(Text.mid(from, qMax<qsizetype>(0, end - from)));
}

QString TtvkCore::RemoveModel(const QString& Text)
{
  const qsizetype start = Text.indexOf(ModelStart);
  return start < 0 ? Text : Text.left(start);
}

QString TtvkCore::NormalForm(const QString& Text)
{
  // Line breaks vanish without leaving a blank: "a\r\nb" becomes "ab", while "a \r\n b" becomes "a
  // b". Tabs stay. This makes the checksum independent of the line breaks a string list adds when
  // the text is saved and read back.
  QString out;
  out.reserve(Text.size());
  for (QChar c : Text) {
    if (c == u'\r' || c == u'\n') continue;
    if (c == u' ' && out.endsWith(u' ')) continue;
    out += c;
  }
  return out;
}

std::uint32_t TtvkCore::SQLChecksum(const QString& SQL)
{
  // Saving and loading must both go through this normal form and code page. A change to either
  // makes models in existing files fail the comparison in RecognizeModel().
  const QByteArray bytes = TEncoding::ANSI().GetBytes(NormalForm(SQL));
  return vlxCRC32(bytes.constData(), std::size_t(bytes.size()));
}

QString TtvkCore::EncodeModel(const QString& IniText)
{
  return vlxBase64Encode(Compress(TEncoding::ANSI().GetBytes(IniText)));
}

QString TtvkCore::DecodeModel(const QString& Model)
{
  return TEncoding::ANSI().GetString(Uncompress(Base64Decode(Model)));
}

void TtvkCore::RebuildText()
{
  FText = FSQL + ModelStart + CRLF + FSQLSchema + CRLF + ModelEnd;
}

void TtvkCore::SetSQL(const QString& Value)
{
  FSQL = RemoveModel(Value);
  FSQLSchema = ExtractModel(Value);
  RebuildText();
}

void TtvkCore::SetSQLSchema(const QString& Value)
{
  FSQLSchema = ExtractModel(Value);
  RebuildText();
}

QString TtvkCore::SQL() const
{
  return FSchemaInsideSQL ? FText : RemoveModel(FText);
}

QString TtvkCore::SQLSchema() const
{
  return FSchemaInsideSQL ? QString() : ExtractModel(FText);
}

void TtvkCore::SetSchemaInsideSQL(bool Value)
{
  FSchemaInsideSQL = Value;
  if (Value) {
    // SetText() and GenerateSQL() write FText alone, so the two parts are split from it again here
    // before they are relied on.
    FSQL = RemoveModel(FText);
    FSQLSchema = ExtractModel(FText);
  }
}

// ---- the model ------------------------------------------------------------------------

void TtvkCore::Clear()
{
  Grid()->ClearRows();
  TtvkTableArea* area = TableArea();
  // Going from the last table keeps the positions of the remaining ones valid. The loop ends only
  // because deleting a table also takes it out of the area.
  while (area->TableCount() > 0)
    delete area->Tables(area->TableCount() - 1);
}

QString TtvkCore::GenerateSQL()
{
  TtvkGrid* grid = Grid();
  // An empty grid gives an empty statement even when tables are placed, and FText keeps its
  // earlier value.
  if (grid->RowCount() == 0) return QString();
  TtvkTableArea* area = TableArea();
  const auto quote = [this](const QString& Name) { return tvkQuoteName(Name, FUsingQuotes); };
  const auto column = [&](const TGridColumn& Row) { return quote(Row.Alias) + u'.' + Row.Field; };

  QStringList select;
  for (int i = 0; i < grid->RowCount(); ++i) {
    const TGridColumn& row = *grid->Column(i);
    // A hidden row is left out of the SELECT list only; its table, condition, grouping and sorting
    // still count below.
    if (!row.Visibl) continue;
    const QString func = tvkFunctionName(row.Func);
    select << (func.isEmpty() ? column(row) : func + u'(' + column(row) + u')');
  }
  QStringList lines{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")), QStringLiteral("FROM")};

  // The tables named after FROM, by table and alias.
  QList<QPair<QString, QString>> named;
  QStringList from;
  // Besides formatting, this records the table in named, which keeps the grid pass further down
  // from listing it again. Use it for each table written after FROM.
  const auto tableText = [&](const QString& Table, const QString& Alias) {
    named.append({Table, Alias});
    return quote(Table) + u' ' + quote(Alias);
  };
  TtvkLinkList* links = area->LinkList();
  QString lastDestAlias;
  for (int i = 0; i < links->Count(); ++i) {
    const TtvkLink* link = links->Items(i);
    const TtvkTable* source = link->SourceTable();
    const TtvkTable* dest = link->DestTable();
    if (i == 0) from << Indent + tableText(source->TableName(), source->AliasName());
    const QString condition = quote(source->AliasName()) + u'.' + link->SourceField()->FieldName() +
                              tvkJoinOperatorText(link->JoinOperator()) + quote(dest->AliasName()) + u'.' +
                              link->DestField()->FieldName();
    // Neighbouring links to the same destination alias become one join: the first writes "ON (c1)"
    // and the next adds " AND (c2)". The order of the link list therefore shapes the statement.
    if (i == 0 || dest->AliasName() != lastDestAlias) {
      from << Indent + tvkJoinTypeText(link->JoinType()) + u' ' +
                  tableText(dest->TableName(), dest->AliasName()) + QStringLiteral(" ON (") + condition +
                  u')';
      lastDestAlias = dest->AliasName();
    } else {
      from.last() += QStringLiteral(" AND (") + condition + QStringLiteral(") ");
    }
  }
  for (int i = 0; i < grid->RowCount(); ++i) {
    const TGridColumn& row = *grid->Column(i);
    // Tables that no join has named are added with a comma after the previous line. The comparison
    // uses table and alias together, so a second copy of a table under another alias gets its own
    // entry.
    if (named.contains(QPair<QString, QString>(row.Table, row.Alias))) continue;
    if (!from.isEmpty()) from.last() += QStringLiteral(", ");
    from << Indent + tableText(row.Table, row.Alias);
  }
  lines << from;

  QStringList where, group, order;
  for (int i = 0; i < grid->RowCount(); ++i) {
    const TGridColumn& row = *grid->Column(i);
    // The row's condition carries its own operator: "> 5" on field ID of alias A gives "A.ID > 5".
    if (!row.Where.isEmpty()) where << Indent + column(row) + u' ' + row.Where;
    if (row.Group != 0) group << column(row);
    // Sort 2 means descending; other values but 0 sort ascending and leave a blank at the end,
    // which is stripped below when it ends the clause.
    if (row.Sort != 0) order << column(row) + u' ' + (row.Sort == 2 ? QStringLiteral("DESC") : QString());
  }
  if (!where.isEmpty()) {
    lines << QStringLiteral("WHERE");
    for (int i = 0; i < where.size(); ++i)
      lines << where.at(i) + (i + 1 < where.size() ? QStringLiteral(" AND") : QString());
  }
  if (!group.isEmpty()) lines << QStringLiteral("GROUP BY ") + group.join(QStringLiteral(", "));
  if (!order.isEmpty()) {
    QString text = order.join(QStringLiteral(", "));
    while (text.endsWith(u' '))
      text.chop(1);
    lines << QStringLiteral("ORDER BY ") + text;
  }
  FText = lines.join(CRLF) + CRLF;
  return FText;
}

QString TtvkCore::ModelIniText(const QString& SQL)
{
  TtvkTableArea* area = TableArea();
  TtvkGrid* grid = Grid();
  QStringList ini;
  // The checksum covers the statement alone, without the model comment, just as LoadFromFile()
  // computes it after RemoveModel().
  ini << QStringLiteral("[DataBase]") << QStringLiteral("SQL=") + QString::number(SQLChecksum(SQL));
  ini << QStringLiteral("[Tables]");
  for (int i = 0; i < area->TableCount(); ++i) {
    const TtvkTable* table = area->Tables(i);
    ini << QStringLiteral("%1=%2,%3,%4,%5,%6")
               .arg(table->AliasName(), table->TableName())
               .arg(table->Top())
               .arg(table->Left())
               .arg(table->Height())
               .arg(table->Width());
  }
  ini << QStringLiteral("[Grid]");
  for (int i = 0; i < grid->RowCount(); ++i) {
    const TGridColumn& row = *grid->Column(i);
    // The field order here must match the indexes in LoadGrid(). The condition comes last because
    // it may hold commas, and being the last arg() call, a "%1" inside it is not taken for a place
    // marker.
    ini << QStringLiteral("%1=%2,%3,%4,%5,%6,%7,%8,%9")
               .arg(i)
               .arg(row.Field, row.Table, row.Alias)
               .arg(row.Visibl ? 1 : 0)
               .arg(row.Sort)
               .arg(row.Func)
               .arg(row.Group)
               .arg(row.Where);
  }
  ini << QStringLiteral("[Links]");
  for (int i = 0; i < area->LinkList()->Count(); ++i) {
    const TtvkLink* link = area->LinkList()->Items(i);
    // Tables and fields are stored as positions, not names, so a link only fits when the tables
    // are loaded again in the order they were saved.
    ini << QStringLiteral("%1=%2,%3,%4,%5,%6,%7")
               .arg(i)
               .arg(link->SourceTable()->FieldList()->IndexOf(link->SourceField()))
               .arg(area->IndexOfTable(link->SourceTable()))
               .arg(link->DestTable()->FieldList()->IndexOf(link->DestField()))
               .arg(area->IndexOfTable(link->DestTable()))
               .arg(link->JoinType())
               .arg(link->JoinOperator());
  }
  return ini.join(CRLF) + CRLF;
}

void TtvkCore::SaveToStr(TStringList& Str)
{
  Str.Clear();
  const QString sql = GenerateSQL();
  // For an empty model the list stays empty, and SaveToFile() then writes a file without content.
  if (NormalForm(sql).isEmpty()) return;
  const QString ini = ModelIniText(sql);
  Str.Add(sql);
  Str.Add(ModelStart);
  Str.Add(FUseCoding ? EncodeModel(ini) : ini);
  Str.Add(ModelEnd);
}

void TtvkCore::SaveToFile(const QString& FileName)
{
  TStringList list;
  SaveToStr(list);
  list.SaveToFile(FileName, TEncoding::ANSI());
}

void TtvkCore::LoadFromFile(const QString& FileName)
{
  TStringList lines;
  lines.LoadFromFile(FileName, TEncoding::ANSI());
  const QString text = lines.Text();
  const QString model = NormalForm(ExtractModel(text));
  if (model.isEmpty()) return;
  // Decoding comes before anything is changed, so a damaged model text raises while the current
  // design is still untouched.
  const QString ini = FUseCoding ? DecodeModel(model) : model;
  TTempFile temp(QString(), QStringLiteral("tvk"));
  TStringList iniLines;
  iniLines.SetText(ini);
  iniLines.SaveToFile(temp.FileName(), TEncoding::ANSI());
  RecognizeModel(SQLChecksum(RemoveModel(text)), temp.FileName());
}

void TtvkCore::LoadFromStr(const TStringList& Str)
{
  TTempFile temp(QString(), QStringLiteral("tvk"));
  Str.SaveToFile(temp.FileName(), TEncoding::ANSI());
  LoadFromFile(temp.FileName());
}

void TtvkCore::RecognizeModel(std::uint32_t crc32, const QString& FileName)
{
  TStringList lines;
  lines.LoadFromFile(FileName, TEncoding::ANSI());
  const QMap<QString, TIniSection> sections = ReadIniSections(lines.Text());
  QString stored;
  for (const auto& [key, value] : sections.value(QStringLiteral("database")))
    if (key.compare(QStringLiteral("SQL"), Qt::CaseInsensitive) == 0) stored = value;
  // Read as 64 bits because the checksum is unsigned: 4000000000 does not fit an int. A missing
  // SQL line leaves stored empty and raises here.
  bool ok = false;
  const qint64 checksum = stored.trimmed().toLongLong(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(stored));
  if (checksum != qint64(crc32)) {
    ShowMessage(QStringLiteral("The file was changed. The Model can not be loaded."));
    return;
  }
  // Tables are added to whatever the area already holds, while links count positions from its
  // first table, so callers should Clear() before loading.
  TtvkTableArea* area = TableArea();
  if (TCustomForm* form = area->ParentForm()) {
    if (auto* list =
            dynamic_cast<TtvkTableListBox*>(FindComponentByClass(form, QStringLiteral("TtvkTableListBox")))) {
      list->Items()->Clear();
      Engine()->ReadTableList(list->Items());
    }
  }
  try {
    LoadTables(sections.value(QStringLiteral("tables")));
  } catch (const Exception&) {
    // An error in any of the three steps empties the whole design, so no half-loaded model is
    // left.
    Clear();
    return;
  }
  try {
    // False means a row's table or alias was not found. Tables and rows loaded so far then stay,
    // but the links are skipped.
    if (!LoadGrid(sections.value(QStringLiteral("grid")))) {
      Grid()->UpdateColumn();
      return;
    }
  } catch (const Exception&) {
    Clear();
    return;
  }
  try {
    LoadLinks(sections.value(QStringLiteral("links")));
  } catch (const Exception&) {
    Clear();
    return;
  }
  Grid()->UpdateColumn();
}

void TtvkCore::LoadTables(const QList<QPair<QString, QString>>& Lines)
{
  TtvkTableArea* area = TableArea();
  for (const auto& line : Lines) {
    const QStringList f = Fields(line.second, 5);
    // The file holds top before left, while InsertTable() takes left first. Negative positions are
    // moved to 0, so a table saved at -15 comes back at the edge.
    const int top = qMax(0, ToInt(f.at(1)));
    const int left = qMax(0, ToInt(f.at(2)));
    const int height = ToInt(f.at(3));
    const int width = ToInt(f.at(4));
    TtvkTable* table = area->InsertTable(left, top, f.at(0));
    table->SetHeight(height);
    table->SetWidth(width);
  }
}

bool TtvkCore::LoadGrid(const QList<QPair<QString, QString>>& Lines)
{
  TtvkTableArea* area = TableArea();
  TtvkGrid* grid = Grid();
  for (const auto& line : Lines) {
    const QStringList f = Fields(line.second, 8);
    TtvkTable* table = area->FindTable(f.at(1), f.at(2));
    if (!table) return false;
    int index = -1;
    for (int i = 0; i < table->FieldList()->Count() && index < 0; ++i)
      if (table->FieldList()->Items(i)->FieldName() == f.at(0)) index = i;
    if (index < 0) throw EtvkError(QStringLiteral("Field %1 not found in table %2").arg(f.at(0), f.at(1)));
    table->CheckListBox()->CheckField(index, true);
    // Counts on CheckField() having just appended the row for this field, so the last row is the
    // one to fill in.
    TGridColumn& row = *grid->Column(grid->RowCount() - 1);
    row.Table = f.at(1);
    row.Alias = f.at(2);
    row.Field = f.at(0);
    row.Visibl = ToInt(f.at(3)) != 0;
    row.Sort = ToInt(f.at(4));
    row.Func = ToInt(f.at(5));
    row.Group = ToInt(f.at(6));
    // Puts back a condition that was split at its commas: "IN (1,2)" arrives as "IN (1" and "2)"
    // and is joined again.
    row.Where = f.mid(7).join(u',');
  }
  return true;
}

void TtvkCore::LoadLinks(const QList<QPair<QString, QString>>& Lines)
{
  TtvkTableArea* area = TableArea();
  for (const auto& line : Lines) {
    const QStringList f = Fields(line.second, 6);
    const int sourceTable = ToInt(f.at(1));
    const int destTable = ToInt(f.at(3));
    if (sourceTable < 0 || sourceTable >= area->TableCount() || destTable < 0 ||
        destTable >= area->TableCount())
      throw EtvkError(QStringLiteral("Model link \"%1\" names no table").arg(line.second));
    TtvkTable* source = area->Tables(sourceTable);
    TtvkTable* dest = area->Tables(destTable);
    TtvkLink* link = area->AddLink(source, source->FieldList()->Items(ToInt(f.at(0))), dest,
                                   dest->FieldList()->Items(ToInt(f.at(2))));
    link->SetJoinType(ToInt(f.at(4)));
    link->SetJoinOperator(ToInt(f.at(5)));
  }
}

}  // namespace velmora
