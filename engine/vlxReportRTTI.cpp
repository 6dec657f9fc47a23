/*
 * Publishes the report classes, enumerations, constants and a few global functions to a script,
 * and carries out what the script then asks of them. The constructor registers each name together
 * with one of three callbacks, and CallMethod, GetProp and SetProp later pick the work by
 * comparing the declaring class and the upper-case member name. A name in a registration string
 * therefore has to match a branch in these methods, or the access does nothing and yields 0.
 * Classes are added after their ancestors, because a registration names its ancestor by text. The
 * lists handed out for component collections are kept in the module and refilled on each read.
 */
#include "engine/vlxReportRTTI.h"

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "core/vlxWideStrings.h"
#include "engine/vlxEngine.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Lists.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Controls.h"
#include "script/zs_designators.h"
#include "script/zs_iclassesrtti.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// Pixels at 96 per inch.
constexpr Extended kOneCm = 37.7953;
// With 96 pixels to the inch, a centimetre is 96 / 2.54 = 37.7953 pixels. The script constants for
// tenths are derived from these two, so vl01in is 9.6 and vl01cm is 3.77953.
constexpr Extended kOneInch = 96;

// Ends in an exception, so callers need no return after it. What is the verb of the message, such
// as "clear", and the component is shown by its name, or by its class name when it has none:
// "Cannot clear Memo1 while the report is running".
[[noreturn]] void RaiseBusy(const TvlxComponent& Target, const char* What)
{
  // Both texts go in through a single arg call, so a percent sign and digit inside a component
  // name is not taken for a place marker.
  throw EInvalidOperation(
      QStringLiteral("Cannot %1 %2 while the report is running")
          .arg(QLatin1String(What), Target.Name().isEmpty() ? Target.ClassName() : Target.Name()));
}

// A script must not free what a running report is using: the report itself
// while its engine or script runs, any of its components while its engine runs.
void CheckMayRebuild(TvlxComponent& Target, const char* What)
{
  // A report is a TvlxComponent too, so it is picked out first. It gets the stricter test, which
  // also counts a running script, and the return keeps it away from the engine-only test below.
  if (auto* report = dynamic_cast<TvlxReport*>(&Target)) {
    if (TvlxReportRTTI::ReportBusy(report)) RaiseBusy(Target, What);
    return;
  }
  // A component that belongs to no report, or whose report has no engine, passes. A script that
  // runs while the engine is idle may rebuild a single component, though not its whole report.
  const TvlxReport* report = Target.Report();
  if (report && report->Engine() && report->Engine()->Running) RaiseBusy(Target, What);
}

}  // namespace

// The class under which string lists are known to the script. It descends from TStrings and
// publishes nothing itself, so its members are the ones the constructor adds by hand.
TClass TvlxReportRTTI::WideStringsClass()
{
  // Built once, on the first call. The address has to stay the same for the whole run, since the
  // dispatch methods recognise the class by comparing pointers.
  static const TClassInfo info(QStringLiteral("TWideStrings"), TStrings::StaticClass(), nullptr,
                               [](TPublisher&) {});
  return &info;
}

// True while the report's engine runs or its script is executing. A null report counts as idle.
// The engine is asked first, so the script matters only when the engine is absent or not running.
bool TvlxReportRTTI::ReportBusy(const TvlxReport* Report)
{
  if (!Report) return false;
  if (Report->Engine() && Report->Engine()->Running) return true;
  const TzsScript* script = Report->Script();
  // A report without a script ends here as idle, as the null test stops the two calls behind it.
  return script && (script->IsRunning() || script->ProgRunning());
}

// Fills the script in dependency order: constants, enumerations, classes from ancestor to
// descendant, then global functions. When AddClass returns null, the members of that class are
// skipped. New members go on the class that declares them, since that class is what the callbacks
// receive as ClassType, also when the script's object is of a descendant.
TvlxReportRTTI::TvlxReportRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  // The three events hold a pointer to this module, so it has to exist for as long as the script
  // can call through them.
  const TzsCallMethodNewEvent call(this, &TvlxReportRTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxReportRTTI::GetProp);
  const TzsSetValueEvent set(this, &TvlxReportRTTI::SetProp);
  auto str = [](const char* text) { return QString::fromLatin1(text); };

  // ---- constants
  static const struct {
    const char* Name;
    Extended Value;
  } floats[] = {
      {"vl01cm", kOneCm / 10}, {"vl1cm", kOneCm},      {"vl01in", kOneInch / 10},
      {"vl1in", kOneInch},     {"vl1CharX", vl1CharX}, {"vl1CharY", vl1CharY},
  };
  for (const auto& c : floats)
    s->AddConst(str(c.Name), QStringLiteral("Extended"), Variant(c.Value));
  static const struct {
    const char* Name;
    int Value;
  } ints[] = {{"clTransparent", 0x1FFFFFFF}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}};
  for (const auto& c : ints)
    s->AddConst(str(c.Name), QStringLiteral("Integer"), Variant(c.Value));

  // ---- enumerations and sets
  static const struct {
    const char* Type;
    // Chooses how the names turn into values. In a set each member is a bit of its own, so members
    // can be combined; in a plain enumeration a member is just its position.
    bool IsSet;
    // Names separated by commas, in the order of the C++ enumerators. The order counts because
    // values cross over as integers: CallMethod returns a dataset's FieldType as an int, so
    // fftString has to stand second here to mean 1. Inserting a name in the middle shifts the ones
    // after it.
    const char* Names;
  } enums[] = {
      {"TvlxStretchMode", false, "smDontStretch, smActualHeight, smMaxHeight"},
      {"TvlxShiftMode", false, "smDontShift, smAlways, smWhenOverlapped"},
      {"TvlxDuplexMode", false, "dmNone, dmVertical, dmHorizontal, dmSimplex"},
      {"TvlxAlign", false, "baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient"},
      {"TvlxFrameStyle", false, "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble"},
      {"TvlxFrameTypes", true, "ftLeft, ftRight, ftTop, ftBottom"},
      {"TvlxHAlign", false, "haLeft, haRight, haCenter, haBlock"},
      {"TvlxVAlign", false, "vaTop, vaBottom, vaCenter"},
      {"TvlxRestrictions", true, "rfDontModify, rfDontSize, rfDontMove, rfDontDelete"},
      {"TvlxShapeKind", false,
       "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2"},
      // The members and bits of the preview options' Buttons, in their order,
      // so a script and a template mean the same buttons.
      {"TvlxPreviewButtons", true,
       "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, "
       "pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail"},
      {"TvlxZoomMode", false, "zmDefault, zmWholePage, zmPageWidth, zmManyPages"},
      {"TvlxPrintPages", false, "ppAll, ppOdd, ppEven"},
      {"TvlxDMPFontStyles", true,
       "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, "
       "fsx15cpi"},
      {"TvlxRangeBegin", false, "rbFirst, rbCurrent"},
      {"TvlxRangeEnd", false, "reLast, reCurrent, reCount"},
      {"TvlxFieldType", false, "fftNumeric, fftString, fftBoolean"},
      {"TvlxFormatKind", false, "fkText, fkNumeric, fkDateTime, fkBoolean"},
  };
  for (const auto& e : enums) {
    if (e.IsSet)
      s->AddEnumSet(str(e.Type), str(e.Names));
    else
      s->AddEnum(str(e.Type), str(e.Names));
  }
  // The older name of the outline button: the same bit as pbOutline.
  auto* tree = new TzsVariable(QStringLiteral("pbTree"), fvtEnum, QStringLiteral("TvlxPreviewButtons"));
  // pbOutline is at position 6 of the button list, so its set value is 1 << 6 = 64. The variable
  // has to hold this bit, not the position, to work in a set of TvlxPreviewButtons.
  tree->SetValue(Variant(1 << pbOutline));
  // Keeps a script from assigning to the name, so that it behaves like the enumeration members it
  // stands beside.
  tree->SetIsReadOnly(true);
  s->Add(tree->Name(), tree);

  // ---- classes
  TzsClassVariable* c = nullptr;
  // Adds a class that needs no hand-written members. A null class is passed over, so one that is
  // not available does not stop the rest of the registration.
  auto plain = [s](TClass AClass, const char* Ancestor) {
    if (AClass) s->AddClass(AClass, QString::fromLatin1(Ancestor));
  };
  plain(TJPEGImage::StaticClass(), "TGraphic");
  plain(TPngImage::StaticClass(), "TGraphic");

  // Tried only if the script already knows TPersistent, the ancestor. Without it, neither this
  // class nor the memo's line list derived from it is added.
  if (s->FindClass(QStringLiteral("TPersistent")) &&
      (c = s->AddClass(WideStringsClass(), QStringLiteral("TPersistent")))) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    // Full declarations, from which the script learns the parameters and results. In CallMethod
    // only the name arrives, in upper case, so "function IndexOf" is matched there as INDEXOF.
    static const char* const members[] = {
        "function Add(const S: string): Integer",
        "function AddObject(const S: string; AObject: TObject): Integer",
        "procedure Clear",
        "procedure Delete(Index: Integer)",
        "function IndexOf(const S: string): Integer",
        "procedure Insert(Index: Integer; const S: string)",
        "procedure LoadFromFile(const FileName: string)",
        "procedure LoadFromStream(Stream: TStream)",
        "procedure SaveToFile(const FileName: string)",
        "procedure SaveToStream(Stream: TStream)",
    };
    for (const char* m : members)
      c->AddMethod(str(m), call);
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), get);
    // Indexed properties go through the method callback, not through get and set. Reading
    // Objects[2] arrives in CallMethod as OBJECTS.GET with 2 as argument 0; writing it arrives as
    // OBJECTS.SET with the new value as argument 1.
    c->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                        call);
    // As the default property it can be left out in a script: List[0] means List.Strings[0].
    c->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                          call);
    c->AddProperty(QStringLiteral("Text"), QStringLiteral("string"), get, set);
    // The memo's line list is published under its own class name.
    s->AddClass(TvlxWideStrings::StaticClass(), QStringLiteral("TWideStrings"));
  }

  if ((c = s->AddClass(TvlxDataSet::StaticClass(), QStringLiteral("TComponent")))) {
    static const char* const members[] = {
        "procedure Open",
        "procedure Close",
        "procedure First",
        "procedure Next",
        "procedure Prior",
        "function Eof: Boolean",
        "function FieldsCount: Integer",
        "function HasField(const fName: String): Boolean",
        "function IsBlobField(const fName: String): Boolean",
        "function RecordCount: Integer",
        "procedure GetFieldList(List: TStrings)",
    };
    for (const char* m : members)
      c->AddMethod(str(m), call);
    c->AddProperty(QStringLiteral("RecNo"), QStringLiteral("Integer"), get);
    // This and the three indexed properties below take a field name as the index. CallMethod has
    // only .GET branches for them, so a script reads field data here but does not write it.
    c->AddIndexProperty(QStringLiteral("DisplayText"), QStringLiteral("String"), QStringLiteral("String"),
                        call, true);
    c->AddIndexProperty(QStringLiteral("DisplayWidth"), QStringLiteral("String"), QStringLiteral("Integer"),
                        call, true);
    c->AddIndexProperty(QStringLiteral("FieldType"), QStringLiteral("String"),
                        QStringLiteral("TvlxFieldType"), call, true);
    c->AddIndexProperty(QStringLiteral("Value"), QStringLiteral("String"), QStringLiteral("Variant"), call,
                        true);
  }
  plain(TvlxUserDataSet::StaticClass(), "TvlxDataSet");
  plain(TvlxCustomDBDataSet::StaticClass(), "TvlxDataSet");

  if ((c = s->AddClass(TvlxComponent::StaticClass(), QStringLiteral("TComponent")))) {
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("function FindObject(s: String): TvlxComponent"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), call);
    // A script that leaves out SaveChildren gets True, so the children are written along with the
    // component. CallMethod relies on this default when it reads argument 1.
    c->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)"),
                 call);
    c->AddMethod(QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)"), call);
    // Objects and AllObjects are given as TList copies made by ListOf at the moment of reading.
    // Adding to or deleting from such a list leaves the component's children as they are.
    c->AddProperty(QStringLiteral("Objects"), QStringLiteral("TList"), get);
    c->AddProperty(QStringLiteral("AllObjects"), QStringLiteral("TList"), get);
    c->AddProperty(QStringLiteral("Parent"), QStringLiteral("TvlxComponent"), get, set);
    c->AddProperty(QStringLiteral("Page"), QStringLiteral("TvlxPage"), get);
    c->AddProperty(QStringLiteral("AbsLeft"), QStringLiteral("Extended"), get);
    c->AddProperty(QStringLiteral("AbsTop"), QStringLiteral("Extended"), get);
  }
  plain(TvlxReportComponent::StaticClass(), "TvlxComponent");
  plain(TvlxDialogComponent::StaticClass(), "TvlxReportComponent");
  if ((c = s->AddClass(TvlxDialogControl::StaticClass(), QStringLiteral("TvlxReportComponent"))))
    c->AddMethod(QStringLiteral("procedure SetFocus"), call);
  for (TClass persistent :
       {TvlxFrameLine::StaticClass(), TvlxFrame::StaticClass(), TvlxHighlight::StaticClass(),
        TvlxFormat::StaticClass(), TvlxPrintOptions::StaticClass(), TvlxPreviewOptions::StaticClass(),
        TvlxReportOptions::StaticClass()})
    plain(persistent, "TPersistent");
  if ((c = s->AddClass(TvlxView::StaticClass(), QStringLiteral("TvlxReportComponent"))))
    c->AddProperty(QStringLiteral("TagStr"), QStringLiteral("String"), get, set);
  plain(TvlxShapeView::StaticClass(), "TvlxView");
  plain(TvlxDMPCommand::StaticClass(), "TvlxView");
  plain(TvlxSubreport::StaticClass(), "TvlxView");
  if ((c = s->AddClass(TvlxStretcheable::StaticClass(), QStringLiteral("TvlxView"))))
    c->AddMethod(QStringLiteral("function CalcHeight: Extended"), call);
  if ((c = s->AddClass(TvlxCustomMemoView::StaticClass(), QStringLiteral("TvlxStretcheable")))) {
    c->AddMethod(QStringLiteral("function CalcWidth: Extended"), call);
    c->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), get, set);
    c->AddProperty(QStringLiteral("AnsiText"), QStringLiteral("String"), get, set);
    // Typed as TWideStrings, so the lines can be edited with the members declared above, and an
    // assignment accepts another string list. SetProp refuses nil.
    c->AddProperty(QStringLiteral("Lines"), QStringLiteral("TWideStrings"), get, set);
    c->AddProperty(QStringLiteral("Value"), QStringLiteral("Variant"), get);
  }
  plain(TvlxMemoView::StaticClass(), "TvlxCustomMemoView");
  plain(TvlxSysMemoView::StaticClass(), "TvlxCustomMemoView");
  plain(TvlxDMPMemoView::StaticClass(), "TvlxCustomMemoView");
  plain(TvlxCustomLineView::StaticClass(), "TvlxStretcheable");
  plain(TvlxLineView::StaticClass(), "TvlxCustomLineView");
  plain(TvlxDMPLineView::StaticClass(), "TvlxCustomLineView");
  if ((c = s->AddClass(TvlxPictureView::StaticClass(), QStringLiteral("TvlxView"))))
    c->AddMethod(QStringLiteral("procedure LoadFromFile(filename: String)"), call);
  if ((c = s->AddClass(TvlxBand::StaticClass(), QStringLiteral("TvlxReportComponent"))))
    c->AddProperty(QStringLiteral("Overflow"), QStringLiteral("Boolean"), get);
  for (TClass band :
       {TvlxDataBand::StaticClass(), TvlxHeader::StaticClass(), TvlxFooter::StaticClass(),
        TvlxPageHeader::StaticClass(), TvlxPageFooter::StaticClass(), TvlxColumnHeader::StaticClass(),
        TvlxColumnFooter::StaticClass(), TvlxGroupHeader::StaticClass(), TvlxGroupFooter::StaticClass(),
        TvlxReportTitle::StaticClass(), TvlxReportSummary::StaticClass(), TvlxChild::StaticClass(),
        TvlxOverlay::StaticClass()})
    plain(band, "TvlxBand");
  // These name TvlxDataBand as their ancestor, which the loop above has just added, so the two
  // loops cannot change places.
  for (TClass data :
       {TvlxMasterData::StaticClass(), TvlxDetailData::StaticClass(), TvlxSubdetailData::StaticClass(),
        TvlxDataBand4::StaticClass(), TvlxDataBand5::StaticClass(), TvlxDataBand6::StaticClass()})
    plain(data, "TvlxDataBand");
  plain(TvlxPage::StaticClass(), "TvlxComponent");
  plain(TvlxReportPage::StaticClass(), "TvlxPage");
  plain(TvlxDataPage::StaticClass(), "TvlxPage");
  plain(TvlxDMPPage::StaticClass(), "TvlxReportPage");
  if ((c = s->AddClass(TvlxDialogPage::StaticClass(), QStringLiteral("TvlxPage")))) {
    c->AddMethod(QStringLiteral("function ShowModal: Integer"), call);
    c->AddProperty(QStringLiteral("ModalResult"), QStringLiteral("Integer"), get, set);
  }
  plain(TvlxVariable::StaticClass(), "TCollectionItem");
  plain(TvlxStyleItem::StaticClass(), "TCollectionItem");
  if ((c = s->AddClass(TvlxEngineOptions::StaticClass(), QStringLiteral("TPersistent"))))
    c->AddProperty(QStringLiteral("DestroyForms"), QStringLiteral("Boolean"), get, set);
  if ((c = s->AddClass(TvlxVariables::StaticClass(), QStringLiteral("TCollection")))) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    // Indexed by variable name, so a script writes Report.Variables['Total'] without naming the
    // property. The index reaches CallMethod as argument 0 and is turned into text there.
    c->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("String"), QStringLiteral("Variant"),
                          call);
  }
  if ((c = s->AddClass(TvlxStyles::StaticClass(), QStringLiteral("TCollection")))) {
    c->AddConstructor(QStringLiteral("constructor Create(AReport: TvlxReport)"), call);
    // A write through Items does nothing (the items are not replaced).
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TvlxStyleItem"),
                          call);
    static const char* const members[] = {
        "function Add: TvlxStyleItem",
        "function Find(const Name: String): TvlxStyleItem",
        "procedure Apply",
        "procedure GetList(List: TStrings)",
        "procedure LoadFromFile(const FileName: String)",
        "procedure LoadFromStream(Stream: TStream)",
        "procedure SaveToFile(const FileName: String)",
        "procedure SaveToStream(Stream: TStream)",
    };
    for (const char* m : members)
      c->AddMethod(str(m), call);
  }
  if ((c = s->AddClass(TvlxArray::StaticClass(), QStringLiteral("TCollection")))) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    // Unlike TvlxVariables, the index stays a Variant all the way to the array, so numbers and
    // strings can both be passed as keys.
    c->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("Variant"), QStringLiteral("Variant"),
                          call);
  }
  // The script is given the address of the object itself, not a copy. Scripts that have this
  // module therefore work on the same variables, and the object has to outlive them.
  s->AddObject(QStringLiteral("vlxGlobalVariables"), &vlxGlobalVariables());
  if ((c = s->AddClass(TvlxReport::StaticClass(), QStringLiteral("TvlxComponent")))) {
    static const char* const members[] = {
        "function Calc(const Expr: String): Variant",
        "function GetDataset(const Alias: String): TvlxDataset",
        "function LoadFromFile(const FileName: String): Boolean",
        "procedure SaveToFile(const FileName: String)",
        "procedure ShowReport",
    };
    for (const char* m : members)
      c->AddMethod(str(m), call);
    c->AddProperty(QStringLiteral("Terminated"), QStringLiteral("Boolean"), get, set);
    // Variables and Styles have no setter: a script changes the contents through the returned
    // object but cannot put another collection in its place.
    c->AddProperty(QStringLiteral("Variables"), QStringLiteral("TvlxVariables"), get);
    c->AddProperty(QStringLiteral("Styles"), QStringLiteral("TvlxStyles"), get);
  }
  if ((c = s->AddClass(TvlxCustomEngine::StaticClass(), QStringLiteral("TPersistent")))) {
    static const char* const members[] = {
        "procedure AddAnchor(const Text: String)",
        "procedure NewPage",
        "procedure NewColumn",
        "procedure ShowBand(Band: TvlxBand)",
        "procedure StopReport",
        "function FreeSpace: Extended",
        "function GetAnchorPage(const Text: String): Integer",
    };
    for (const char* m : members)
      c->AddMethod(str(m), call);
  }
  if ((c = s->AddClass(TvlxCustomOutline::StaticClass(), QStringLiteral("TPersistent")))) {
    c->AddMethod(QStringLiteral("procedure AddItem(const Text: String)"), call);
    c->AddMethod(QStringLiteral("procedure LevelRoot"), call);
    c->AddMethod(QStringLiteral("procedure LevelUp"), call);
  }
  // The concrete engine and outline add no members of their own here; calls on them resolve to the
  // base classes above, which is where CallMethod handles them.
  plain(TvlxEngine::StaticClass(), "TvlxCustomEngine");
  plain(TvlxOutline::StaticClass(), "TvlxCustomOutline");

  // ---- global functions
  static const struct {
    const char* Syntax;
    // The group of the function list that the function is filed under.
    const char* Category;
  } functions[] = {
      {"function DayOf(Date: TDateTime): Integer", "ctDate"},
      {"function MonthOf(Date: TDateTime): Integer", "ctDate"},
      {"function YearOf(Date: TDateTime): Integer", "ctDate"},
      {"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", "ctOther"},
      {"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "ctAggregate"},
      {"function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "ctAggregate"},
      {"function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "ctAggregate"},
      {"function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "ctAggregate"},
      {"function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", "ctAggregate"},
  };
  // These belong to no class, so their calls reach CallMethod with a null ClassType and are
  // handled in its first branch.
  for (const auto& f : functions)
    s->AddMethod(str(f.Syntax), call, str(f.Category));
}

// Releases the lists built by ListOf. A list that a script took from Objects or AllObjects ends
// with the module.
TvlxReportRTTI::~TvlxReportRTTI() = default;

// Copies Items into a TList that the module owns, one for each Key, and returns it. Reading the
// same property of the same object again returns the same list with fresh contents, so a script
// that kept the earlier result sees it change. The caller must not free it.
TList* TvlxReportRTTI::ListOf(const void* Key, const std::vector<TvlxComponent*>& Items)
{
  // Looking up a new key creates an empty slot, which the next line fills. The reference lets the
  // new list be stored straight in the map.
  std::unique_ptr<TList>& list = FLists[Key];
  if (!list) list = std::make_unique<TList>();
  // Drops the items of the previous read, which may be gone by now, before the current ones are
  // added.
  list->Clear();
  for (TvlxComponent* item : Items)
    list->Add(static_cast<TObject*>(item));
  return list.get();
}

// Runs the method, constructor or indexed access that a script called. ClassType is the class the
// member was registered on and MethodName its upper-case name, with .GET or .SET added for indexed
// properties. Each class branch returns at its end, so equal names in different classes, such as
// CLEAR or LOADFROMFILE, do not mix.
Variant TvlxReportRTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                   TzsMethodHelper* Caller)
{
  // What a procedure gives back, and also a name without a branch.
  Variant result(0);
  const QString& m = MethodName;
  // Arguments count from 0 and are fetched only where a branch uses them, so a method with no
  // parameters does not touch the caller's list.
  auto arg = [Caller](int n) { return Caller->ArgValue(n); };
  auto text = [Caller](int n) { return VarToStr(Caller->ArgValue(n)); };

  if (!ClassType) {
    // Global functions. The aggregates and IIF only appear in the function
    // list here; the report's own script declares the working ones.
    if (m == u"DAYOF" || m == u"MONTHOF" || m == u"YEAROF") {
      // The date part is formatted as digits and read back as a number. For 7 March 2024, "d"
      // gives 7, "m" gives 3 and "yyyy" gives 2024.
      const QString pattern = m == u"DAYOF"     ? QStringLiteral("d")
                              : m == u"MONTHOF" ? QStringLiteral("m")
                                                : QStringLiteral("yyyy");
      result = FormatDateTime(pattern, arg(0).AsDate()).toInt();
    }
    return result;
  }

  if (ClassType == WideStringsClass()) {
    // Handled before zsSelf because a constructor has no instance to work on yet. The same order
    // is kept in the other classes that have a CREATE branch.
    if (m == u"CREATE") {
      // TStrings is only the common base, so what a script creates as TWideStrings is a
      // TStringList.
      auto* list = new TStringList();
      // An object made for a script is recorded before it is returned. The other constructors
      // below do the same, and a new one should too.
      zsRecordScriptObject(list);
      return Variant(static_cast<TObject*>(list));
    }
    TStrings& list = zsSelf<TStrings>(Instance);
    // File names pass through zsScriptFileName before a file is opened, here and in the picture,
    // style and report branches. Streams are fetched as object arguments instead.
    if (m == u"ADD")
      result = list.Add(text(0));
    else if (m == u"ADDOBJECT")
      result = list.AddObject(text(0), arg(1).AsObject());
    else if (m == u"CLEAR")
      list.Clear();
    else if (m == u"DELETE")
      list.Delete(arg(0).AsInteger());
    else if (m == u"INDEXOF")
      result = list.IndexOf(text(0));
    else if (m == u"INSERT")
      list.Insert(arg(0).AsInteger(), text(1));
    else if (m == u"LOADFROMFILE")
      list.LoadFromFile(zsScriptFileName(arg(0)));
    else if (m == u"LOADFROMSTREAM")
      list.LoadFromStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      list.SaveToFile(zsScriptFileName(arg(0)));
    else if (m == u"SAVETOSTREAM")
      list.SaveToStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"OBJECTS.GET")
      result = Variant(list.Objects(arg(0).AsInteger()));
    else if (m == u"OBJECTS.SET")
      list.SetObjects(arg(0).AsInteger(), arg(1).AsObject());
    else if (m == u"STRINGS.GET")
      result = list.Strings(arg(0).AsInteger());
    else if (m == u"STRINGS.SET")
      list.SetStrings(arg(0).AsInteger(), text(1));
    return result;
  }

  if (ClassType == TvlxDataSet::StaticClass()) {
    // The conversion is done once for the branch. Moving to another record through FIRST, NEXT or
    // PRIOR acts on the dataset itself, so a report that uses the same dataset sees the new
    // position.
    TvlxDataSet& ds = zsSelf<TvlxDataSet>(Instance);
    if (m == u"OPEN")
      ds.Open();
    else if (m == u"CLOSE")
      ds.Close();
    else if (m == u"FIRST")
      ds.First();
    else if (m == u"NEXT")
      ds.Next();
    else if (m == u"PRIOR")
      ds.Prior();
    else if (m == u"EOF")
      result = ds.Eof();
    else if (m == u"FIELDSCOUNT")
      result = ds.FieldsCount();
    else if (m == u"RECORDCOUNT")
      result = ds.RecordCount();
    else if (m == u"ISBLOBFIELD")
      result = ds.IsBlobField(text(0));
    else if (m == u"GETFIELDLIST")
      ds.GetFieldList(zsArgRef<TStrings>(Caller, 0));
    else if (m == u"HASFIELD")
      result = ds.HasField(text(0));
    else if (m == u"DISPLAYTEXT.GET")
      result = ds.DisplayText(text(0));
    else if (m == u"DISPLAYWIDTH.GET")
      result = ds.DisplayWidth(text(0));
    else if (m == u"FIELDTYPE.GET")
      result = int(ds.FieldType(text(0)));
    else if (m == u"VALUE.GET")
      result = ds.Value(text(0));
    return result;
  }

  if (ClassType == TvlxComponent::StaticClass()) {
    TvlxComponent& comp = zsSelf<TvlxComponent>(Instance);
    if (m == u"CLEAR") {
      // Clear and LoadFromStream are declared on TvlxComponent, so calling them on a report
      // arrives here as well; that is why CheckMayRebuild looks for a report first. The check
      // stands before the change, so a refused call leaves the component as it was.
      CheckMayRebuild(comp, "clear");
      comp.Clear();
    } else if (m == u"FINDOBJECT") {
      // An object that is not found comes back as a null object, which a script can compare with
      // nil.
      result = Variant(static_cast<TObject*>(comp.FindObject(text(0))));
    } else if (m == u"LOADFROMSTREAM") {
      CheckMayRebuild(comp, "reload");
      comp.LoadFromStream(zsArgRef<TStream>(Caller, 0));
    } else if (m == u"SAVETOSTREAM") {
      // Only the choice of saving the children is open to a script; the two remaining options are
      // fixed at false.
      comp.SaveToStream(zsArgRef<TStream>(Caller, 0), arg(1).AsBoolean(), false, false);
    } else if (m == u"SETBOUNDS") {
      comp.SetBounds(arg(0).AsDouble(), arg(1).AsDouble(), arg(2).AsDouble(), arg(3).AsDouble());
    }
    return result;
  }

  if (ClassType == TvlxDialogControl::StaticClass()) {
    // Does nothing when the dialog control has no native control yet, or has one that is not a
    // TWinControl and so cannot take the focus.
    if (m == u"SETFOCUS")
      if (auto* control = dynamic_cast<TWinControl*>(zsSelf<TvlxDialogControl>(Instance).Control()))
        control->SetFocus();
    return result;
  }
  if (ClassType == TvlxStretcheable::StaticClass()) {
    if (m == u"CALCHEIGHT") result = zsSelf<TvlxStretcheable>(Instance).CalcHeight();
    return result;
  }
  if (ClassType == TvlxCustomMemoView::StaticClass()) {
    if (m == u"CALCWIDTH") result = zsSelf<TvlxCustomMemoView>(Instance).CalcWidth();
    return result;
  }
  if (ClassType == TvlxPictureView::StaticClass()) {
    if (m == u"LOADFROMFILE")
      zsSelf<TvlxPictureView>(Instance).Picture()->LoadFromFile(zsScriptFileName(arg(0)));
    return result;
  }
  if (ClassType == TvlxDialogPage::StaticClass()) {
    if (m == u"SHOWMODAL") result = zsSelf<TvlxDialogPage>(Instance).ShowModal();
    return result;
  }

  if (ClassType == TvlxVariables::StaticClass()) {
    if (m == u"CREATE") {
      auto* list = new TvlxVariables();
      zsRecordScriptObject(list);
      return Variant(static_cast<TObject*>(list));
    }
    TvlxVariables& vars = zsSelf<TvlxVariables>(Instance);
    if (m == u"VARIABLES.GET")
      result = vars.Variables(text(0));
    else if (m == u"VARIABLES.SET")
      vars.SetVariables(text(0), arg(1));
    return result;
  }
  if (ClassType == TvlxArray::StaticClass()) {
    if (m == u"CREATE") {
      auto* list = new TvlxArray();
      zsRecordScriptObject(list);
      return Variant(static_cast<TObject*>(list));
    }
    TvlxArray& array = zsSelf<TvlxArray>(Instance);
    if (m == u"VARIABLES.GET")
      result = array.Items(arg(0));
    else if (m == u"VARIABLES.SET")
      array.SetItems(arg(0), arg(1));
    return result;
  }
  if (ClassType == TvlxStyles::StaticClass()) {
    if (m == u"CREATE") {
      // The report comes from the constructor's only argument, so the styles are tied to the
      // report the script names, not to the one that runs the script.
      auto* styles = new TvlxStyles(zsArgAs<TvlxReport>(Caller, 0));
      zsRecordScriptObject(styles);
      return Variant(static_cast<TObject*>(styles));
    }
    TvlxStyles& styles = zsSelf<TvlxStyles>(Instance);
    if (m == u"ITEMS.GET")
      result = Variant(static_cast<TObject*>(styles.GetItem(arg(0).AsInteger())));
    else if (m == u"ADD")
      result = Variant(static_cast<TObject*>(styles.Add()));
    else if (m == u"FIND")
      result = Variant(static_cast<TObject*>(styles.Find(text(0))));
    else if (m == u"APPLY")
      styles.Apply();
    else if (m == u"GETLIST")
      styles.GetList(zsArgRef<TStrings>(Caller, 0));
    else if (m == u"LOADFROMFILE")
      styles.LoadFromFile(zsScriptFileName(arg(0)));
    else if (m == u"LOADFROMSTREAM")
      styles.LoadFromStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      styles.SaveToFile(zsScriptFileName(arg(0)));
    else if (m == u"SAVETOSTREAM")
      styles.SaveToStream(zsArgRef<TStream>(Caller, 0));
    return result;
  }

  if (ClassType == TvlxReport::StaticClass()) {
    TvlxReport& report = zsSelf<TvlxReport>(Instance);
    if (m == u"CALC") {
      result = report.Calc(text(0), vlxScriptCallMarker());
    } else if (m == u"GETDATASET") {
      result = Variant(static_cast<TObject*>(report.GetDataset(text(0))));
    } else if (m == u"LOADFROMFILE") {
      // The busy test and the file name come before Clear, so an exception from either leaves the
      // report untouched. Clear comes before the test for the file: when the file does not exist,
      // the report is left empty and the script gets False.
      CheckMayRebuild(report, "reload");
      const QString name = zsScriptFileName(arg(0));
      report.Clear();
      const bool exists = FileExists(name);
      if (exists) report.LoadFromFile(name);
      result = exists;
    } else if (m == u"SAVETOFILE") {
      report.SaveToFile(zsScriptFileName(arg(0)));
    } else if (m == u"SHOWREPORT") {
      // Showing prepares the report anew, so it is refused while the report's engine or script is
      // still at work.
      CheckMayRebuild(report, "prepare");
      report.ShowReport(true);
    }
    return result;
  }

  if (ClassType == TvlxCustomEngine::StaticClass()) {
    TvlxCustomEngine& engine = zsSelf<TvlxCustomEngine>(Instance);
    // AddAnchor is called on the concrete TvlxPreviewPages, hence the cast. With no pages, or
    // pages of another class, the pointer is null and the anchor is dropped without an error.
    auto* pages = dynamic_cast<TvlxPreviewPages*>(engine.PreviewPages);
    if (m == u"ADDANCHOR") {
      if (pages) pages->AddAnchor(text(0));
    } else if (m == u"GETANCHORPAGE") {
      // Asked through the base class, so it works with other preview pages too. An engine without
      // pages answers 1.
      result = engine.PreviewPages ? engine.PreviewPages->GetAnchorPage(text(0)) : 1;
    } else if (m == u"NEWPAGE") {
      engine.NewPage();
    } else if (m == u"NEWCOLUMN") {
      engine.NewColumn();
    } else if (m == u"SHOWBAND") {
      engine.ShowBand(zsArgAs<TvlxComponent>(Caller, 0));
    } else if (m == u"STOPREPORT") {
      engine.StopReport();
    } else if (m == u"FREESPACE") {
      result = engine.FreeSpace();
    }
    return result;
  }

  if (ClassType == TvlxCustomOutline::StaticClass()) {
    TvlxCustomOutline& outline = zsSelf<TvlxCustomOutline>(Instance);
    if (m == u"ADDITEM") {
      const TvlxCustomEngine* engine = outline.Engine();
      // The item remembers the engine's current vertical position as a whole number, so 120.7 is
      // stored as 121. An outline without an engine stores 0.
      outline.AddItem(text(0), engine ? vlxRound(engine->CurY) : 0);
    } else if (m == u"LEVELROOT") {
      outline.LevelRoot();
    } else if (m == u"LEVELUP") {
      outline.LevelUp();
    }
    return result;
  }
  return result;
}

// Reads the plain properties that were registered with the get callback; indexed ones are read in
// CallMethod. A class and name without a branch give 0.
Variant TvlxReportRTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == WideStringsClass()) {
    TStrings& list = zsSelf<TStrings>(Instance);
    if (p == u"COUNT") return list.Count();
    if (p == u"TEXT") return list.Text();
  } else if (ClassType == TvlxDataSet::StaticClass()) {
    if (p == u"RECNO") return zsSelf<TvlxDataSet>(Instance).RecNo();
  } else if (ClassType == TvlxComponent::StaticClass()) {
    TvlxComponent& comp = zsSelf<TvlxComponent>(Instance);
    // The component's own address is the key of its Objects list; AllObjects needs another one.
    if (p == u"OBJECTS") return Variant(static_cast<TObject*>(ListOf(&comp, comp.Objects())));
    // One byte past the component serves as a second key, so that reading AllObjects does not
    // overwrite the list given for Objects. A component at 0x1000 uses 0x1000 and 0x1001. No other
    // component can start at the odd address, and the key is only compared, not read through.
    if (p == u"ALLOBJECTS")
      return Variant(
          static_cast<TObject*>(ListOf(reinterpret_cast<const char*>(&comp) + 1, comp.AllObjects())));
    if (p == u"PARENT") return Variant(static_cast<TObject*>(comp.Parent()));
    if (p == u"PAGE") return Variant(static_cast<TObject*>(comp.Page()));
    if (p == u"ABSLEFT") return comp.AbsLeft();
    if (p == u"ABSTOP") return comp.AbsTop();
  } else if (ClassType == TvlxView::StaticClass()) {
    if (p == u"TAGSTR") return zsSelf<TvlxView>(Instance).TagStr();
  } else if (ClassType == TvlxBand::StaticClass()) {
    if (p == u"OVERFLOW") return zsSelf<TvlxBand>(Instance).Overflow();
  } else if (ClassType == TvlxDialogPage::StaticClass()) {
    if (p == u"MODALRESULT") return zsSelf<TvlxDialogPage>(Instance).ModalResult();
  } else if (ClassType == TvlxEngineOptions::StaticClass()) {
    if (p == u"DESTROYFORMS") return zsSelf<TvlxEngineOptions>(Instance).DestroyForms();
  } else if (ClassType == TvlxCustomMemoView::StaticClass()) {
    TvlxCustomMemoView& memo = zsSelf<TvlxCustomMemoView>(Instance);
    if (p == u"TEXT") return memo.Text();
    // Each byte as one character of an 8-bit string.
    if (p == u"ANSITEXT") return Variant::FromAnsiString(QString::fromLatin1(memo.AnsiText()));
    // The pointer is passed on without a copy being made here, unlike the component lists built by
    // ListOf.
    if (p == u"LINES") return Variant(static_cast<TObject*>(memo.Lines()));
    if (p == u"VALUE") return memo.Value();
  } else if (ClassType == TvlxReport::StaticClass()) {
    TvlxReport& report = zsSelf<TvlxReport>(Instance);
    if (p == u"TERMINATED") return report.Terminated();
    if (p == u"VARIABLES") return Variant(static_cast<TObject*>(report.Variables()));
    if (p == u"STYLES") return Variant(static_cast<TObject*>(report.Styles()));
  }
  return 0;
}

// Writes the properties that were registered with the set callback. Each of those needs a branch
// here; a write that matches none is ignored without an error.
void TvlxReportRTTI::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                             const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == WideStringsClass()) {
    if (p == u"TEXT") zsSelf<TStrings>(Instance).SetText(VarToStr(Value));
  } else if (ClassType == TvlxComponent::StaticClass()) {
    if (p == u"PARENT") zsSelf<TvlxComponent>(Instance).SetParent(zsObjectAs<TvlxComponent>(Value));
  } else if (ClassType == TvlxView::StaticClass()) {
    if (p == u"TAGSTR") zsSelf<TvlxView>(Instance).SetTagStr(VarToStr(Value));
  } else if (ClassType == TvlxDialogPage::StaticClass()) {
    if (p == u"MODALRESULT") zsSelf<TvlxDialogPage>(Instance).SetModalResult(Value.AsInteger());
  } else if (ClassType == TvlxEngineOptions::StaticClass()) {
    if (p == u"DESTROYFORMS") zsSelf<TvlxEngineOptions>(Instance).SetDestroyForms(Value.AsBoolean());
  } else if (ClassType == TvlxCustomMemoView::StaticClass()) {
    TvlxCustomMemoView& memo = zsSelf<TvlxCustomMemoView>(Instance);
    if (p == u"ANSITEXT") {
      // The reverse of the reading side: each character stands for one byte, so byte 0xE9 is read
      // as character 233 and written back as 0xE9. Characters above 255 have no byte to go to.
      memo.SetAnsiText(VarToStr(Value).toLatin1());
    } else if (p == u"LINES") {
      TStrings* lines = zsObjectAs<TStrings>(Value);
      // Stops nil, or an object that is not a string list, before it reaches the memo.
      if (!lines) throw EInvalidPointer(QStringLiteral("Cannot assign nil to the memo's lines"));
      memo.SetLines(lines);
    } else if (p == u"TEXT") {
      // An 8-bit string is text in the code page of the font's character
      // set; anything else is stored as its text.
      const QString text = VarToStr(Value);
      const int charset = memo.Font()->Charset();
      // Bytes are assumed only if the value is typed as an 8-bit string and the font names a
      // definite character set. With DEFAULT_CHARSET there is no code page to decode by, so the
      // text is kept as it stands.
      bool bytes = Value.VarType() == varString && charset != DEFAULT_CHARSET;
      // One character above 255 is enough to show that the text is already Unicode, and the loop
      // stops there. Without this check, toLatin1 below would lose such characters.
      for (qsizetype i = 0; bytes && i < text.size(); ++i)
        bytes = text.at(i).unicode() < 256;
      // With the Russian character set, code page 1251, character 0xC0 becomes the Cyrillic
      // capital A, U+0410. The same value in a Unicode string is stored unchanged as U+00C0.
      memo.SetText(bytes ? vlxAnsiToWideCP(text.toLatin1(), charset) : text);
    }
  } else if (ClassType == TvlxReport::StaticClass()) {
    if (p == u"TERMINATED") zsSelf<TvlxReport>(Instance).SetTerminated(Value.AsBoolean());
  }
}

// Registers the module's class, not an object, since an instance can only be built for a
// particular script. Has to run before a script can use the report classes.
void vlxRegisterReportBindings()
{
  zsRegisterBindingModule<TvlxReportRTTI>();
}

// Undoes vlxRegisterReportBindings. The module is found by its class, so the type named here must
// be the one registered above.
void vlxUnregisterReportBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxReportRTTI>());
}

}  // namespace velmora
