/*
 * Turns names and numeric codes into the text that the builder's SQL and its lists show. Names
 * pass through tvkQuoteName, which checks them against the keyword list that the SQL memo also
 * uses for colouring. Join codes outside their tables raise EtvkError, whereas an unknown field
 * type merely gets a placeholder name.
 */
#include "data/querybuilder/tvkEngine.h"

#include <QSet>
#include <QStringList>

#include "data/querybuilder/tvkCore.h"

namespace velmora {

namespace {

// Accepts ASCII characters alone, so a name with an accented letter ends up quoted.
bool IsPlainNameChar(QChar C)
{
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_';
}

bool IsKeyword(const QString& Name)
{
  // The set is built once, on first use. The list is in lower case, so the name is lowered before
  // the lookup and "Order" matches "order".
  static const QSet<QString> keywords = [] {
    const QStringList list = tvkSQLKeywords().split(u',');
    return QSet<QString>(list.begin(), list.end());
  }();
  return keywords.contains(Name.toLower());
}

}  // namespace

const QString& tvkSQLKeywords()
{
  // The entries are separated by bare commas without blanks, because the list is split at commas
  // here and searched for ",word," by the memo. Each literal piece but the last must end in a
  // comma, or two words would fuse.
  static const QString keywords = QStringLiteral(
      "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,cast,"
      "check,column,commit,committed,computed,conditional,constraint,containing,count,create,current,cursor,"
      "database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,end,entry_point,"
      "escape,exception,execute,exists,exit,external,extract,filter,for,foreign,from,full,function,generator,"
      "grant,group,having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,left,level,like,merge,"
      "names,no,not,null,of,on,only,or,order,outer,parameter,password,plan,position,primary,privileges,"
      "procedure,protected,read,retain,returns,revoke,right,rollback,schema,select,set,shadow,shared,"
      "snapshot,"
      "some,suspend,table,then,to,transaction,trigger,uncommitted,union,unique,update,user,using,view,wait,"
      "when,where,while,with,work");
  return keywords;
}

QString tvkQuoteName(const QString& Name, bool UsingQuotes)
{
  // The empty test comes first because at(0) needs a character. With UsingQuotes off, Customer
  // stays as it is; with it on, it differs from CUSTOMER and is quoted. ORDER is quoted either
  // way, and a"b becomes "a""b".
  bool needsQuotes = Name.isEmpty() || (Name.at(0) >= u'0' && Name.at(0) <= u'9') || IsKeyword(Name);
  for (QChar c : Name)
    if (!IsPlainNameChar(c)) needsQuotes = true;
  if (!needsQuotes && UsingQuotes && Name != Name.toUpper()) needsQuotes = true;
  if (!needsQuotes) return Name;
  QString quoted = Name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QString tvkJoinTypeText(int JoinType)
{
  static const char* const texts[tvkJoinTypeCount] = {"INNER JOIN", "LEFT OUTER JOIN", "RIGHT OUTER JOIN",
                                                      "FULL OUTER JOIN"};
  if (JoinType < 0 || JoinType >= tvkJoinTypeCount)
    throw EtvkError(QStringLiteral("Invalid join type %1").arg(JoinType));
  return QString::fromLatin1(texts[JoinType]);
}

QString tvkJoinOperatorText(int JoinOperator)
{
  static const char* const texts[tvkJoinOperatorCount] = {"=", "<", ">", "<=", ">=", "<>"};
  if (JoinOperator < 0 || JoinOperator >= tvkJoinOperatorCount)
    throw EtvkError(QStringLiteral("Invalid join operator %1").arg(JoinOperator));
  return QString::fromLatin1(texts[JoinOperator]);
}

QString tvkFieldTypeName(int FieldType)
{
  static const char* const names[] = {
      "",           "String",   "Smallint", "Integer",    "Word",      "Boolean",     "Float",   "Currency",
      "BCD",        "Date",     "Time",     "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
      "Memo",       "Graphic",  "FmtMemo",  "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
      "WideString", "Largeint", "ADT",      "Array",      "Reference", "DataSet"};
  // The table covers codes 0 to 29, and code 0 gives an empty name.
  if (FieldType < 0 || FieldType >= int(std::size(names))) return QStringLiteral("Unknown");
  return QString::fromLatin1(names[FieldType]);
}

QString TtvkField::FieldName() const
{
  // The asterisk means all columns; in quotes it would name a single column called "*".
  if (FFieldName == u"*") return FFieldName;
  return tvkQuoteName(FFieldName, tvkCore()->UsingQuotes());
}

int TtvkFieldList::IndexOf(const TtvkField* Field) const
{
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == Field) return i;
  return -1;
}

}  // namespace velmora
