/*
 * Binds the general data-access classes for scripts: fields, field definitions, data sets,
 * parameters and their events. The module's constructor declares types and members; script calls
 * come back through CallMethod, GetProp and SetProp, which pick the class by identity and the
 * member by its upper-case name. Declaration and dispatch are separate lists, so a member has to
 * stand in both, under the same class. Events run the other way: an adapter turns a data set's or
 * field's callback into a call of the script handler and, where the event has a changeable
 * argument, copies it back.
 */
#include "data/zs_idbrtti.h"

#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

// ---- event adapters -------------------------------------------------------------

TzsCustomEvent* TzsDatasetNotifyEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  // AddEvent receives the address of this function, so the engine can create an adapter for
  // whichever object and handler a script joins.
  return new TzsDatasetNotifyEvent(AObject, AHandler);
}
TMethod TzsDatasetNotifyEvent::GetMethod()
{
  // The typed event checks that DoEvent has the right parameters before Method reduces it to an
  // untyped TMethod. The type named here must be the one the event property expects.
  return TDataSetNotifyEvent(this, &TzsDatasetNotifyEvent::DoEvent).Method();
}
// Serves all the data set events that pass just the data set, from BeforeOpen to OnNewRecord.
// Nothing is read back from the handler.
void TzsDatasetNotifyEvent::DoEvent(TDataSet* DataSet)
{
  const TzsConst args[] = {TzsConst::ObjectRef(DataSet)};
  InvokeHandler(args);
}

TzsCustomEvent* TzsFilterRecordEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsFilterRecordEvent(AObject, AHandler);
}
TMethod TzsFilterRecordEvent::GetMethod()
{
  return TFilterRecordEvent(this, &TzsFilterRecordEvent::DoEvent).Method();
}
// Accept goes in with the caller's value and may come back changed. A handler that sets it to
// False drops the record from the filtered view.
void TzsFilterRecordEvent::DoEvent(TDataSet* DataSet, bool& Accept)
{
  const TzsConst args[] = {TzsConst::ObjectRef(DataSet), TzsConst::Boolean(Accept)};
  // Index 1 is Accept, after the data set at index 0. If InvokeHandler returns false, the value
  // the caller passed in stands.
  if (InvokeHandler(args, 2)) Accept = ParamValue(1).AsBoolean();
}

TzsCustomEvent* TzsFieldGetTextEvent::Make(TObject* AObject, TzsProcVariable* AHandler)
{
  return new TzsFieldGetTextEvent(AObject, AHandler);
}
TMethod TzsFieldGetTextEvent::GetMethod()
{
  return TFieldGetTextEvent(this, &TzsFieldGetTextEvent::DoEvent).Method();
}
// Of the three arguments only Text is copied back; what a handler assigns to Sender or DisplayText
// has no effect on the caller.
void TzsFieldGetTextEvent::DoEvent(TField* Sender, QString& Text, bool DisplayText)
{
  // Built field by field: Kind tells that the value is a Unicode string and Text carries it.
  TzsConst text;
  text.Kind = TzsConst::vtUnicodeString;
  text.Text = Text;
  const TzsConst args[] = {TzsConst::ObjectRef(Sender), text, TzsConst::Boolean(DisplayText)};
  // Read from index 1, the place of Text in the argument list. A failed call leaves the field's
  // text as it was.
  if (InvokeHandler(args, 2)) Text = VarToStr(ParamValue(1));
}

// ---- the module ---------------------------------------------------------------------

namespace {

// Wraps an object for the script. A null pointer, such as a search without a match may give,
// becomes the integer 0 rather than an object variant holding null.
Variant ObjectValue(TObject* Obj)
{
  return Obj ? Variant(Obj) : Variant(0);
}

// Sets of two members (locate and filter options) keep their two bits.
TLocateOptions LocateOptions(const Variant& Value)
{
  // The mask drops bits beyond the two options: 2 stays 2, while 7 becomes 3.
  return TLocateOptions::FromInt(quint32(Value.AsInteger()) & 3u);
}

// Bookmarks reach scripts as opaque texts.
Variant BookmarkValue(const TBookmark& Bookmark)
{
  // Hex keeps arbitrary bytes intact inside a script string: the bytes 01 and FF become "01ff". An
  // empty bookmark becomes an empty text.
  return Variant(QString::fromLatin1(Bookmark.toHex()));
}

TBookmark BookmarkOf(const Variant& Value)
{
  // The inverse of BookmarkValue: "01ff" gives the bytes 01 and FF again. QByteArray::fromHex
  // skips characters that are not hex digits, so a foreign text raises no error at this point.
  return QByteArray::fromHex(VarToStr(Value).toLatin1());
}

// One script enumeration or set with its member names in a comma-separated list.
struct TDecl {
  const char* Type;
  const char* Names;
  // True declares the type with AddEnumSet, so that members can be combined; false declares a
  // plain enumeration with AddEnum.
  bool IsSet;
};

// Dispatch exchanges these values as bare integers, so the place of a name in its list has to
// agree with the platform's enumerator. In TFieldType, ftInteger is the fourth name and stands for
// 3. Inserting a name in the middle would shift the ones after it.
const TDecl Enumerations[] = {
    {"TFieldType",
     "ftUnknown, ftString, ftSmallint, ftInteger, ftWord,ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, "
     "ftTime, "
     "ftDateTime,ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,ftParadoxOle, "
     "ftDBaseOle, "
     "ftTypedBinary, ftCursor, ftFixedChar, ftWideString,ftLargeint, ftADT, ftArray, ftReference, ftDataSet, "
     "ftOraBlob, ftOraClob,ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd",
     false},
    {"TBlobStreamMode", "bmRead, bmWrite, bmReadWrite", false},
    {"TLocateOptions", "loCaseInsensitive, loPartialKey", true},
    {"TFilterOptions", "foCaseInsensitive, foNoPartialCompare", true},
    {"TParamType", "ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult", false},
};

// Pairs a field class with its script ancestor, given by name.
struct TClassDecl {
  TClass Class;
  const char* Ancestor;
};

}  // namespace

// Declares everything in one pass, with types ahead of the members that use them and ancestors
// ahead of their descendants. The three handlers are bound to this module object and shared by all
// its classes, which is why dispatch has to look at ClassType first.
TzsDBModule::TzsDBModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsDBModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsDBModule::GetProp);
  const TzsSetValueEvent set(this, &TzsDBModule::SetProp);
  auto str = [](const char* text) { return QString::fromLatin1(text); };
  // A read-only property gets an empty setter event, so the writable flag decides whether SetProp
  // can be reached through it.
  auto prop = [&](TzsClassVariable* c, const char* name, const char* type, bool writable) {
    c->AddProperty(str(name), str(type), get, writable ? set : TzsSetValueEvent());
  };

  for (const TDecl& e : Enumerations) {
    if (e.IsSet)
      s->AddEnumSet(str(e.Type), str(e.Names));
    else
      s->AddEnum(str(e.Type), str(e.Names));
  }
  // Declared as a variant because a bookmark travels as hex text, not as a number or an object.
  s->AddType(QStringLiteral("TBookmark"), fvtVariant);

  TzsClassVariable* c = nullptr;
  if ((c = s->AddClass(TField::StaticClass(), QStringLiteral("TComponent")))) {
    // The writable rows need a branch in both GetProp and SetProp, the read-only ones in GetProp
    // alone.
    static const struct {
      const char* Name;
      const char* Type;
      bool Writable;
    } props[] = {
        {"AsBoolean", "Boolean", true},    {"AsCurrency", "Currency", true},
        {"AsDateTime", "TDateTime", true}, {"AsFloat", "Double", true},
        {"AsInteger", "Integer", true},    {"AsString", "String", true},
        {"AsVariant", "Variant", true},    {"Size", "Integer", true},
        {"Value", "Variant", true},        {"DataType", "TFieldType", false},
        {"DisplayName", "String", false},  {"DisplayText", "String", false},
        {"IsNull", "Boolean", false},      {"OldValue", "Variant", false},
    };
    for (const auto& p : props)
      prop(c, p.Name, p.Type, p.Writable);
    c->AddEvent(QStringLiteral("OnGetText"), &TzsFieldGetTextEvent::Make);
  }
  // Fields is the default property, so a script may index the object directly. It is bound to the
  // call handler: reading element 3 reaches CallMethod as FIELDS.GET with 3 as argument 0.
  if ((c = s->AddClass(TFields::StaticClass(), QStringLiteral("TObject"))))
    c->AddDefaultProperty(QStringLiteral("Fields"), QStringLiteral("Integer"), QStringLiteral("TField"), call,
                          true);
  // Each ancestor that is itself in this table stands before its descendants: TNumericField, then
  // TIntegerField, then TSmallintField. Keep that order when adding a class.
  static const TClassDecl fieldClasses[] = {
      {TStringField::StaticClass(), "TField"},         {TWideStringField::StaticClass(), "TStringField"},
      {TNumericField::StaticClass(), "TField"},        {TBooleanField::StaticClass(), "TField"},
      {TDateTimeField::StaticClass(), "TField"},       {TBinaryField::StaticClass(), "TField"},
      {TIntegerField::StaticClass(), "TNumericField"}, {TLargeintField::StaticClass(), "TNumericField"},
      {TFloatField::StaticClass(), "TNumericField"},   {TBCDField::StaticClass(), "TNumericField"},
      {TFMTBCDField::StaticClass(), "TNumericField"},  {TSmallintField::StaticClass(), "TIntegerField"},
      {TWordField::StaticClass(), "TIntegerField"},    {TAutoIncField::StaticClass(), "TIntegerField"},
      {TCurrencyField::StaticClass(), "TFloatField"},  {TDateField::StaticClass(), "TDateTimeField"},
      {TTimeField::StaticClass(), "TDateTimeField"},   {TSQLTimeStampField::StaticClass(), "TDateTimeField"},
      {TBytesField::StaticClass(), "TBinaryField"},    {TVarBytesField::StaticClass(), "TBinaryField"},
  };
  // No members are added here. These classes have what TField declares, and dispatch finds it
  // under TField.
  for (const TClassDecl& d : fieldClasses)
    s->AddClass(d.Class, str(d.Ancestor));
  // Kept out of the table because it has methods of its own. The memo and graphic classes below
  // build on it and follow it for that reason.
  if ((c = s->AddClass(TBlobField::StaticClass(), QStringLiteral("TField")))) {
    for (const char* m :
         {"procedure LoadFromFile(const FileName: String)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: String)", "procedure SaveToStream(Stream: TStream)"})
      c->AddMethod(str(m), call);
  }
  s->AddClass(TMemoField::StaticClass(), QStringLiteral("TBlobField"));
  s->AddClass(TWideMemoField::StaticClass(), QStringLiteral("TMemoField"));
  s->AddClass(TGraphicField::StaticClass(), QStringLiteral("TBlobField"));

  s->AddClass(TFieldDef::StaticClass(), QStringLiteral("TPersistent"));
  // The signatures are parsed as script declarations, while CallMethod compares the bare name, so
  // Find is tested there as FIND.
  if ((c = s->AddClass(TFieldDefs::StaticClass(), QStringLiteral("TObject")))) {
    for (const char* m :
         {"function AddFieldDef: TFieldDef", "function Find(const Name: string): TFieldDef",
          "procedure Add(const Name: string; DataType: TFieldType; Size: Word; Required: Boolean)",
          "procedure Clear", "procedure Update"})
      c->AddMethod(str(m), call);
    // Another indexed read through the call handler, arriving as ITEMS.GET. TParams uses the same
    // name, and the class test keeps the two apart.
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TFieldDef"),
                          call, true);
  }
  s->AddClass(TDataSource::StaticClass(), QStringLiteral("TComponent"));

  // Specific data sets, such as the ADO and BDE ones, are declared by other modules with this
  // class as an ancestor and so share its members.
  if ((c = s->AddClass(TDataSet::StaticClass(), QStringLiteral("TComponent")))) {
    // Apart from FreeBookmark, each entry has its branch in CallMethod. Argument positions there
    // follow these signatures, counted from 0.
    static const char* const methods[] = {
        "procedure Open",
        "procedure Close",
        "procedure First",
        "procedure Last",
        "procedure Next",
        "procedure Prior",
        "procedure Cancel",
        "procedure Delete",
        "procedure Post",
        "procedure Append",
        "procedure Insert",
        "procedure Edit",
        "function FieldByName(const FieldName: string): TField",
        "procedure GetFieldNames(List: TStrings)",
        "function FindFirst: Boolean",
        "function FindLast: Boolean",
        "function FindNext: Boolean",
        "function FindPrior: Boolean",
        "procedure FreeBookmark(Bookmark: TBookmark)",
        "function GetBookmark: TBookmark",
        "procedure GotoBookmark(Bookmark: TBookmark)",
        "function Locate(const KeyFields: string; const KeyValues: Variant;Options: TLocateOptions): Boolean",
        "function IsEmpty: Boolean",
        "procedure EnableControls",
        "procedure DisableControls",
    };
    for (const char* m : methods)
      c->AddMethod(str(m), call);
    prop(c, "Bof", "Boolean", false);
    prop(c, "Eof", "Boolean", false);
    prop(c, "FieldCount", "Integer", false);
    // Hands out the data set's own collection object; the property cannot be assigned, but the
    // collection's methods can change its content.
    prop(c, "FieldDefs", "TFieldDefs", false);
    prop(c, "Fields", "TFields", false);
    // The one writable property declared on TDataSet here, and the one SetProp handles for that
    // class.
    prop(c, "FilterOptions", "TFilterOptions", true);
    // These events share one signature and therefore one adapter. An event with more parameters
    // needs an adapter of its own, as OnFilterRecord below has.
    for (const char* e :
         {"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose", "BeforeInsert", "AfterInsert", "BeforeEdit",
          "AfterEdit", "BeforePost", "AfterPost", "BeforeCancel", "AfterCancel", "BeforeDelete",
          "AfterDelete", "BeforeScroll", "AfterScroll", "OnCalcFields", "OnNewRecord"})
      c->AddEvent(str(e), &TzsDatasetNotifyEvent::Make);
    c->AddEvent(QStringLiteral("OnFilterRecord"), &TzsFilterRecordEvent::Make);
  }

  if ((c = s->AddClass(TParam::StaticClass(), QStringLiteral("TPersistent")))) {
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    // The rows carry no writable flag because all of them can be set; IsNull, the exception, is
    // declared apart.
    static const struct {
      const char* Name;
      const char* Type;
    } props[] = {{"AsBoolean", "Boolean"}, {"AsCurrency", "Currency"}, {"AsDateTime", "TDateTime"},
                 {"AsFloat", "Double"},    {"AsInteger", "Integer"},   {"AsDate", "TDate"},
                 {"AsTime", "TTime"},      {"AsString", "String"},     {"Bound", "Boolean"},
                 {"Text", "String"}};
    for (const auto& p : props)
      prop(c, p.Name, p.Type, true);
    prop(c, "IsNull", "Boolean", false);
  }
  // ParamByName and FindParam are kept as two methods and forwarded to the platform's own pair, so
  // how each treats an unknown name is decided there.
  if ((c = s->AddClass(TParams::StaticClass(), QStringLiteral("TPersistent")))) {
    c->AddMethod(QStringLiteral("function ParamByName(const Value: string): TParam"), call);
    c->AddMethod(QStringLiteral("function FindParam(const Value: string): TParam"), call);
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TParam"), call,
                          true);
  }
}

// Runs one script call. ClassType is compared for identity, not ancestry: it has to be the class
// the method was declared on, even when Instance belongs to a descendant. Method names are
// compared in upper case, so a branch written in mixed case would not match like its neighbours.
Variant TzsDBModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                TzsMethodHelper* Caller)
{
  // The result for procedures and for names no branch knows, such as FreeBookmark.
  Variant result = Variant(0);
  const QString& m = MethodName;
  // Both helpers read an argument at the moment it is needed, so a method without parameters never
  // touches the argument list.
  auto arg = [Caller](int n) { return Caller->ArgValue(n); };
  auto text = [Caller](int n) { return VarToStr(Caller->ArgValue(n)); };

  if (ClassType == TFields::StaticClass()) {
    if (m == u"FIELDS.GET") result = ObjectValue(zsSelf<TFields>(Instance).Fields(arg(0).AsInteger()));
  } else if (ClassType == TBlobField::StaticClass()) {
    // One reference serves the four methods; the file versions take a name, the stream versions an
    // object argument.
    auto& field = zsSelf<TBlobField>(Instance);
    if (m == u"LOADFROMFILE")
      field.LoadFromFile(text(0));
    else if (m == u"LOADFROMSTREAM")
      field.LoadFromStream(*zsArgAs<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      field.SaveToFile(text(0));
    else if (m == u"SAVETOSTREAM")
      field.SaveToStream(*zsArgAs<TStream>(Caller, 0));
  } else if (ClassType == TFieldDefs::StaticClass()) {
    // In Add, the arguments follow the declared signature: name, type as an integer, size,
    // required flag. A type argument of 3 is cast to the enumerator with that value, ftInteger.
    auto& defs = zsSelf<TFieldDefs>(Instance);
    if (m == u"ADDFIELDDEF")
      result = ObjectValue(defs.AddFieldDef());
    else if (m == u"FIND")
      result = ObjectValue(defs.Find(text(0)));
    else if (m == u"ADD")
      defs.Add(text(0), TFieldType(arg(1).AsInteger()), arg(2).AsInteger(), arg(3).AsBoolean());
    else if (m == u"CLEAR")
      defs.Clear();
    else if (m == u"UPDATE")
      defs.Update();
    else if (m == u"ITEMS.GET")
      result = ObjectValue(defs.Items(arg(0).AsInteger()));
  } else if (ClassType == TDataSet::StaticClass()) {
    // Methods that move or edit leave the result at 0; searches and tests such as FindNext, Locate
    // and IsEmpty return a Boolean. In Locate, argument 1 is passed on as a variant, so a script
    // can give one key value or several.
    auto& ds = zsSelf<TDataSet>(Instance);
    if (m == u"OPEN")
      ds.Open();
    else if (m == u"CLOSE")
      ds.Close();
    else if (m == u"FIRST")
      ds.First();
    else if (m == u"LAST")
      ds.Last();
    else if (m == u"NEXT")
      ds.Next();
    else if (m == u"PRIOR")
      ds.Prior();
    else if (m == u"CANCEL")
      ds.Cancel();
    else if (m == u"DELETE")
      ds.Delete();
    else if (m == u"POST")
      ds.Post();
    else if (m == u"APPEND")
      ds.Append();
    else if (m == u"INSERT")
      ds.Insert();
    else if (m == u"EDIT")
      ds.Edit();
    else if (m == u"FIELDBYNAME")
      result = ObjectValue(ds.FieldByName(text(0)));
    else if (m == u"GETFIELDNAMES")
      ds.GetFieldNames(*zsArgAs<TStrings>(Caller, 0));
    else if (m == u"FINDFIRST")
      result = Variant(ds.FindFirst());
    else if (m == u"FINDLAST")
      result = Variant(ds.FindLast());
    else if (m == u"FINDNEXT")
      result = Variant(ds.FindNext());
    else if (m == u"FINDPRIOR")
      result = Variant(ds.FindPrior());
    else if (m == u"GETBOOKMARK")
      result = BookmarkValue(ds.GetBookmark());
    else if (m == u"GOTOBOOKMARK")
      ds.GotoBookmark(BookmarkOf(arg(0)));
    else if (m == u"LOCATE")
      result = Variant(ds.Locate(text(0), arg(1), LocateOptions(arg(2))));
    else if (m == u"ISEMPTY")
      result = Variant(ds.IsEmpty());
    else if (m == u"ENABLECONTROLS")
      ds.EnableControls();
    else if (m == u"DISABLECONTROLS")
      ds.DisableControls();
    // FreeBookmark: a bookmark is a value; nothing to free.
  } else if (ClassType == TParam::StaticClass()) {
    if (m == u"CLEAR") zsSelf<TParam>(Instance).Clear();
  } else if (ClassType == TParams::StaticClass()) {
    // The object results go through ObjectValue, so a parameter that is not found reaches the
    // script as 0.
    auto& params = zsSelf<TParams>(Instance);
    if (m == u"PARAMBYNAME")
      result = ObjectValue(params.ParamByName(text(0)));
    else if (m == u"FINDPARAM")
      result = ObjectValue(params.FindParam(text(0)));
    else if (m == u"ITEMS.GET")
      result = ObjectValue(params.Items(arg(0).AsInteger()));
  }
  return result;
}

// Reads one property under the class it was declared on. Because a name with no branch quietly
// yields 0, a property that is declared but not handled here would look like a real value to a
// script.
Variant TzsDBModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == TField::StaticClass()) {
    const auto& field = zsSelf<TField>(Instance);
    if (p == u"ASBOOLEAN") return Variant(field.AsBoolean());
    if (p == u"ASCURRENCY") return Variant(field.AsCurrency());
    // FromDate marks the variant as a date; a plain number would lose that meaning for the script.
    if (p == u"ASDATETIME") return Variant::FromDate(field.AsDateTime());
    if (p == u"ASFLOAT") return Variant(field.AsFloat());
    if (p == u"ASINTEGER") return Variant(field.AsInteger());
    if (p == u"ASSTRING") return Variant(field.AsString());
    // Two names for one value, passed on as the variant the field holds, without conversion.
    if (p == u"ASVARIANT" || p == u"VALUE") return field.Value();
    if (p == u"SIZE") return Variant(field.Size());
    if (p == u"DATATYPE") return Variant(qint32(field.DataType()));
    if (p == u"DISPLAYNAME") return Variant(field.DisplayName());
    if (p == u"DISPLAYTEXT") return Variant(field.DisplayText());
    if (p == u"ISNULL") return Variant(field.IsNull());
    if (p == u"OLDVALUE") return field.OldValue();
  } else if (ClassType == TDataSet::StaticClass()) {
    // Not const like the field and parameter references, since FieldDefs and Fields are handed out
    // as changeable objects.
    auto& ds = zsSelf<TDataSet>(Instance);
    if (p == u"BOF") return Variant(ds.Bof());
    if (p == u"EOF") return Variant(ds.Eof());
    if (p == u"FIELDCOUNT") return Variant(ds.FieldCount());
    // Takes the address of the collection the data set returns by reference, so the script works
    // on that object.
    if (p == u"FIELDDEFS") return ObjectValue(&ds.FieldDefs());
    if (p == u"FIELDS") return ObjectValue(&ds.Fields());
    // The set is given as its integer bits, the same form SetProp takes back.
    if (p == u"FILTEROPTIONS") return Variant(qint32(ds.FilterOptions().ToInt()));
  } else if (ClassType == TParam::StaticClass()) {
    const auto& param = zsSelf<TParam>(Instance);
    if (p == u"ASBOOLEAN") return Variant(param.AsBoolean());
    if (p == u"ASCURRENCY") return Variant(param.AsCurrency());
    // All three read the full date and time, so AsDate can carry a time part and AsTime a date
    // part. The difference between them is made when writing.
    if (p == u"ASDATETIME" || p == u"ASDATE" || p == u"ASTIME") return Variant::FromDate(param.AsDateTime());
    if (p == u"ASFLOAT") return Variant(param.AsFloat());
    if (p == u"ASINTEGER") return Variant(param.AsInteger());
    // Text is a second name for AsString, here and in SetProp.
    if (p == u"ASSTRING" || p == u"TEXT") return Variant(param.AsString());
    if (p == u"BOUND") return Variant(param.Bound());
    if (p == u"ISNULL") return Variant(param.IsNull());
  }
  return Variant(0);
}

// Writes one property, converting the script's variant to the type the setter takes. A name
// without a branch is ignored without an error, which also covers the properties declared
// read-only.
void TzsDBModule::SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == TField::StaticClass()) {
    // The named forms convert the value first; AsVariant and Value pass the variant through and
    // leave conversion to the field.
    auto& field = zsSelf<TField>(Instance);
    if (p == u"ASBOOLEAN")
      field.SetAsBoolean(Value.AsBoolean());
    else if (p == u"ASCURRENCY")
      field.SetAsCurrency(Value.AsCurrency());
    else if (p == u"ASDATETIME")
      field.SetAsDateTime(Value.AsDate());
    else if (p == u"ASFLOAT")
      field.SetAsFloat(Value.AsDouble());
    else if (p == u"ASINTEGER")
      field.SetAsInteger(Value.AsInteger());
    else if (p == u"ASSTRING")
      field.SetAsString(VarToStr(Value));
    else if (p == u"ASVARIANT" || p == u"VALUE")
      field.SetValue(Value);
    else if (p == u"SIZE")
      field.SetSize(Value.AsInteger());
  } else if (ClassType == TDataSet::StaticClass()) {
    // Masked to the two filter options, like the locate options: 5 becomes 1.
    if (p == u"FILTEROPTIONS")
      zsSelf<TDataSet>(Instance).SetFilterOptions(TFilterOptions::FromInt(quint32(Value.AsInteger()) & 3u));
  } else if (ClassType == TParam::StaticClass()) {
    // The three date forms take the same date value but call different setters, so the parameter
    // can tell a date, a time and a full timestamp apart.
    auto& param = zsSelf<TParam>(Instance);
    if (p == u"ASBOOLEAN")
      param.SetAsBoolean(Value.AsBoolean());
    else if (p == u"ASCURRENCY")
      param.SetAsCurrency(Value.AsCurrency());
    else if (p == u"ASDATETIME")
      param.SetAsDateTime(Value.AsDate());
    else if (p == u"ASDATE")
      param.SetAsDate(Value.AsDate());
    else if (p == u"ASTIME")
      param.SetAsTime(Value.AsDate());
    else if (p == u"ASFLOAT")
      param.SetAsFloat(Value.AsDouble());
    else if (p == u"ASINTEGER")
      param.SetAsInteger(Value.AsInteger());
    else if (p == u"ASSTRING" || p == u"TEXT")
      param.SetAsString(VarToStr(Value));
    else if (p == u"BOUND")
      param.SetBound(Value.AsBoolean());
  }
}

void zsRegisterDBBindings()
{
  zsRegisterBindingModule<TzsDBModule>();
}

void zsUnregisterDBBindings()
{
  // Finds the module by its class, so it needs no pointer kept from registration.
  zsUnregisterBindingModule(zsModuleClassOf<TzsDBModule>());
}

}  // namespace velmora
