/*
 * Makes the window classes known to a script and carries out what the script does with them. The
 * constructor fills the script with constants, enumerations and classes, and ties methods and
 * properties to three callbacks: CallMethod, GetProp and SetProp. A callback gets the object, the
 * class under which the member was registered and the member name in upper case, picks the branch
 * for that pair and calls the native object. A method or property therefore lives in two places,
 * its registration and its branch, and both must be changed together. Pairs without a branch yield
 * 0 or do nothing.
 */
#include "script/zs_iformsrtti.h"

#include "platform/base/Exceptions.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_designators.h"
#include "script/zs_ievents.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

struct TIntConst {
  const char* Name;
  int Value;
};

const TIntConst ModalResults[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3},   {"mrRetry", 4},     {"mrIgnore", 5},
    {"mrYes", 6},  {"mrNo", 7}, {"mrAll", 8},    {"mrNoToAll", 9}, {"mrYesToAll", 10},
};

// crSize and crSizeAll share -22.
const TIntConst Cursors[] = {
    {"crDefault", 0},   {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},    {"crIBeam", -4},
    {"crSize", -22},    {"crSizeNESW", -6},   {"crSizeNS", -7},   {"crSizeNWSE", -8}, {"crSizeWE", -9},
    {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},    {"crNoDrop", -13},  {"crHSplit", -14},
    {"crVSplit", -15},  {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},      {"crAppStart", -19},
    {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22},
};

const TIntConst BorderStyles[] = {
    {"bsNone", 0},   {"bsSingle", 1},     {"bsSizeable", 2},
    {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5},
};

const TIntConst KeysBeforeNumpad[] = {
    {"VK_RBUTTON", 2},  {"VK_CANCEL", 3},  {"VK_MBUTTON", 4},  {"VK_BACK", 8},   {"VK_TAB", 9},
    {"VK_RETURN", 13},  {"VK_SHIFT", 16},  {"VK_CONTROL", 17}, {"VK_MENU", 18},  {"VK_PAUSE", 19},
    {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32},   {"VK_PRIOR", 33}, {"VK_NEXT", 34},
    {"VK_END", 35},     {"VK_HOME", 36},   {"VK_LEFT", 37},    {"VK_UP", 38},    {"VK_RIGHT", 39},
    {"VK_DOWN", 40},    {"VK_INSERT", 45}, {"VK_DELETE", 46},  {"VK_HELP", 47},  {"VK_LWIN", 91},
    {"VK_RWIN", 92},    {"VK_APPS", 93},
};

const TIntConst KeysAfterNumpad[] = {
    {"VK_MULTIPLY", 106}, {"VK_ADD", 107},     {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},
};

const TIntConst TextAlignments[] = {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}};

// One enumeration or set type. Names is a single comma-separated list without numbers, so the
// position of a name is all that tells its value: in TAlign, alNone comes first and alClient
// sixth. Inserting or reordering a name shifts the ones after it.
struct TEnumDecl {
  const char* Type;
  const char* Names;
  bool IsSet;
};

const TEnumDecl Enumerations[] = {
    {"TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble", true},
    {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient", false},
    {"TMouseButton", "mbLeft, mbRight, mbMiddle", false},
    {"TAnchors", "akLeft, akTop, akRight, akBottom", true},
    {"TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace", false},
    {"TTextLayout", "tlTop, tlCenter, tlBottom", false},
    {"TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase", false},
    {"TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth", false},
    {"TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable", false},
    {"TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed", false},
    {"TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable", false},
    {"TWindowState", "wsNormal, wsMinimized, wsMaximized", false},
    {"TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop", false},
    {"TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp", true},
    {"TPosition",
     "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter", false},
    {"TCloseAction", "caNone, caHide, caFree, caMinimize", false},
};

// Wraps an object for the script. A null pointer becomes the integer 0, the same value the
// callbacks give for an unknown member, so a control without a parent reads as 0.
Variant ObjectValue(TObject* Obj)
{
  return Obj ? Variant(Obj) : Variant(0);
}

}  // namespace

// Parents are passed as bare names, so a class is added after the parent it names, for example
// TWinControl after TControl and TForm after TCustomForm. Keep that order when adding a class.
TzsFormsModule::TzsFormsModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  // The callbacks are bound to this object, so they work as long as the module lives. One
  // CallMethod serves the methods of several classes, which is why it has to sort calls by class
  // and name.
  const TzsCallMethodNewEvent call(this, &TzsFormsModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsFormsModule::GetProp);
  const TzsSetValueEvent set(this, &TzsFormsModule::SetProp);
  const QString integer = QStringLiteral("Integer");
  const auto constants = [s, &integer](std::span<const TIntConst> list) {
    for (const TIntConst& c : list)
      s->AddConst(QString::fromLatin1(c.Name), integer, Variant(c.Value));
  };
  // Events are handed an adapter maker instead of this module's callbacks, so their names need no
  // branch in GetProp or SetProp. The adapter has to fit the event's parameters: TzsNotifyEvent
  // for plain notifications, TzsKeyEvent for OnKeyDown and OnKeyUp, TzsKeyPressEvent for
  // OnKeyPress.
  const auto event = [](TzsClassVariable* c, const char* name, TzsEventClass adapter) {
    c->AddEvent(QString::fromLatin1(name), adapter);
  };

  constants(ModalResults);
  constants(Cursors);
  constants(BorderStyles);
  constants(KeysBeforeNumpad);
  // The digits are consecutive codes: VK_NUMPAD0 is 96 and VK_NUMPAD9 is 96 + 9 = 105, just below
  // VK_MULTIPLY at 106.
  for (int i = 0; i <= 9; ++i)
    s->AddConst(QStringLiteral("VK_NUMPAD%1").arg(i), integer, Variant(96 + i));
  constants(KeysAfterNumpad);
  // Counting starts at 1, so the base is one below the first code: VK_F1 is 111 + 1 = 112 and
  // VK_F12 is 123.
  for (int i = 1; i <= 12; ++i)
    s->AddConst(QStringLiteral("VK_F%1").arg(i), integer, Variant(111 + i));
  s->AddConst(QStringLiteral("VK_NUMLOCK"), integer, Variant(144));
  s->AddConst(QStringLiteral("VK_SCROLL"), integer, Variant(145));

  // These type names stand for plain integers, which matches the border style and text alignment
  // constants, themselves registered as Integer and not as enumerations.
  for (const char* alias : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"})
    s->AddType(QString::fromLatin1(alias), fvtInt);
  constants(TextAlignments);

  for (const TEnumDecl& e : Enumerations) {
    if (e.IsSet)
      s->AddEnumSet(QString::fromLatin1(e.Type), QString::fromLatin1(e.Names));
    else
      s->AddEnum(QString::fromLatin1(e.Type), QString::fromLatin1(e.Names));
  }

  const QString winControl = QStringLiteral("TWinControl");
  // The result is tested because members need a class entry; a null skips them and registration
  // goes on with the next class. The same pattern guards each class below that adds members.
  if (TzsClassVariable* c = s->AddClass(TControl::StaticClass(), QStringLiteral("TComponent"))) {
    c->AddProperty(QStringLiteral("Parent"), winControl, get, set);
    c->AddMethod(QStringLiteral("procedure Hide"), call);
    c->AddMethod(QStringLiteral("procedure Show"), call);
    c->AddMethod(QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)"), call);
    event(c, "OnCanResize", &TzsCanResizeEvent::Make);
    event(c, "OnClick", &TzsNotifyEvent::Make);
    event(c, "OnDblClick", &TzsNotifyEvent::Make);
    event(c, "OnMouseDown", &TzsMouseEvent::Make);
    event(c, "OnMouseMove", &TzsMouseMoveEvent::Make);
    event(c, "OnMouseUp", &TzsMouseEvent::Make);
    event(c, "OnResize", &TzsNotifyEvent::Make);
  }
  if (TzsClassVariable* c = s->AddClass(TWinControl::StaticClass(), QStringLiteral("TControl"))) {
    c->AddMethod(QStringLiteral("procedure SetFocus"), call);
    event(c, "OnEnter", &TzsNotifyEvent::Make);
    event(c, "OnExit", &TzsNotifyEvent::Make);
    event(c, "OnKeyDown", &TzsKeyEvent::Make);
    event(c, "OnKeyPress", &TzsKeyPressEvent::Make);
    event(c, "OnKeyUp", &TzsKeyEvent::Make);
  }
  s->AddClass(TCustomControl::StaticClass(), winControl);
  s->AddClass(TGraphicControl::StaticClass(), QStringLiteral("TControl"));
  s->AddClass(TGroupBox::StaticClass(), winControl);
  s->AddClass(TLabel::StaticClass(), QStringLiteral("TControl"));
  s->AddClass(TEdit::StaticClass(), winControl);
  s->AddClass(TMemo::StaticClass(), winControl);
  if (TzsClassVariable* c = s->AddClass(TCustomComboBox::StaticClass(), winControl)) {
    c->AddProperty(QStringLiteral("DroppedDown"), QStringLiteral("Boolean"), get, set);
    c->AddProperty(QStringLiteral("ItemIndex"), integer, get, set);
    event(c, "OnChange", &TzsNotifyEvent::Make);
    event(c, "OnDropDown", &TzsNotifyEvent::Make);
    event(c, "OnCloseUp", &TzsNotifyEvent::Make);
  }
  s->AddClass(TComboBox::StaticClass(), QStringLiteral("TCustomComboBox"));
  s->AddClass(TButton::StaticClass(), winControl);
  s->AddClass(TCheckBox::StaticClass(), winControl);
  s->AddClass(TRadioButton::StaticClass(), winControl);
  if (TzsClassVariable* c = s->AddClass(TCustomListBox::StaticClass(), winControl)) {
    c->AddProperty(QStringLiteral("ItemIndex"), integer, get, set);
    c->AddProperty(QStringLiteral("SelCount"), integer, get);
    // An indexed property goes through the method callback, not get and set. Reading Selected[2]
    // arrives as SELECTED.GET with argument 0 equal to 2; assigning it arrives as SELECTED.SET
    // with the new value as argument 1.
    c->AddIndexProperty(QStringLiteral("Selected"), integer, QStringLiteral("Boolean"), call);
  }
  s->AddClass(TListBox::StaticClass(), QStringLiteral("TCustomListBox"));
  s->AddClass(TControlScrollBar::StaticClass(), QStringLiteral("TPersistent"));
  s->AddClass(TScrollingWinControl::StaticClass(), winControl);
  s->AddClass(TScrollBox::StaticClass(), QStringLiteral("TScrollingWinControl"));
  if (TzsClassVariable* c = s->AddClass(TCustomForm::StaticClass(), QStringLiteral("TScrollingWinControl"))) {
    c->AddMethod(QStringLiteral("procedure Close"), call);
    // Hide and Show are registered again although TControl has them, so that for a form the
    // callback sees TCustomForm and calls the versions of that class.
    c->AddMethod(QStringLiteral("procedure Hide"), call);
    c->AddMethod(QStringLiteral("procedure Show"), call);
    c->AddMethod(QStringLiteral("function ShowModal: Integer"), call);
    event(c, "OnActivate", &TzsNotifyEvent::Make);
    event(c, "OnClose", &TzsCloseEvent::Make);
    event(c, "OnCloseQuery", &TzsCloseQueryEvent::Make);
    for (const char* name : {"OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint", "OnShow"})
      event(c, name, &TzsNotifyEvent::Make);
    // The type TCanvas is registered by the graphics module, which comes before this one at
    // start-up.
    c->AddProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), get);
    c->AddProperty(QStringLiteral("ModalResult"), integer, get, set);
  }
  s->AddClass(TForm::StaticClass(), QStringLiteral("TCustomForm"));
  s->AddClass(TDataModule::StaticClass(), QStringLiteral("TComponent"));
  if (TzsClassVariable* c = s->AddClass(TApplication::StaticClass(), QStringLiteral("TComponent"))) {
    c->AddMethod(QStringLiteral("procedure Minimize"), call);
    c->AddMethod(QStringLiteral("procedure ProcessMessages"), call);
    c->AddMethod(QStringLiteral("procedure Restore"), call);
    c->AddProperty(QStringLiteral("ExeName"), QStringLiteral("String"), get);
  }
  s->AddObject(QStringLiteral("Application"), Application());
}

// Runs a script's method call or indexed access. The outer branches pick the class of
// registration, the inner ones the name. A pair that matches nothing falls through and returns 0,
// as procedures do, so a misspelt branch shows up as a call without effect and not as an error.
Variant TzsFormsModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                   TzsMethodHelper* Caller)
{
  Variant result = Variant(0);
  const QString& m = MethodName;
  // Arguments are converted when a branch asks for them, so methods without parameters never touch
  // Caller.
  const auto num = [Caller](int n) { return Caller->ArgValue(n).AsInteger(); };

  // Compared for identity, not with InheritsFrom. Testing for descent would let the TControl
  // branch catch calls meant for TCustomForm, since a form is a control too.
  if (ClassType == TControl::StaticClass()) {
    if (m == u"HIDE")
      zsSelf<TControl>(Instance).Hide();
    else if (m == u"SHOW")
      zsSelf<TControl>(Instance).Show();
    else if (m == u"SETBOUNDS")
      zsSelf<TControl>(Instance).SetBounds(num(0), num(1), num(2), num(3));
  } else if (ClassType == TWinControl::StaticClass()) {
    if (m == u"SETFOCUS") zsSelf<TWinControl>(Instance).SetFocus();
  } else if (ClassType == TCustomListBox::StaticClass()) {
    if (m == u"SELECTED.GET")
      result = Variant(zsSelf<TCustomListBox>(Instance).Selected(num(0)));
    else if (m == u"SELECTED.SET")
      zsSelf<TCustomListBox>(Instance).SetSelected(num(0), Caller->ArgValue(1).AsBoolean());
  } else if (ClassType == TCustomForm::StaticClass()) {
    if (m == u"CLOSE")
      zsSelf<TCustomForm>(Instance).Close();
    else if (m == u"HIDE")
      zsSelf<TCustomForm>(Instance).Hide();
    else if (m == u"SHOW")
      zsSelf<TCustomForm>(Instance).Show();
    else if (m == u"SHOWMODAL")
      result = Variant(qint32(zsSelf<TCustomForm>(Instance).ShowModal()));
  } else if (ClassType == TApplication::StaticClass()) {
    if (m == u"MINIMIZE")
      zsSelf<TApplication>(Instance).Minimize();
    else if (m == u"PROCESSMESSAGES")
      zsSelf<TApplication>(Instance).ProcessMessages();
    else if (m == u"RESTORE")
      zsSelf<TApplication>(Instance).Restore();
  }
  return result;
}

// Reads a property. Numbers are cast to qint32 so the script gets a 32-bit integer. A name without
// a match leaves its class branch and reaches the final return of 0.
Variant TzsFormsModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == TControl::StaticClass()) {
    if (p == u"PARENT") return ObjectValue(zsSelf<TControl>(Instance).Parent());
  } else if (ClassType == TCustomComboBox::StaticClass()) {
    if (p == u"DROPPEDDOWN") return Variant(zsSelf<TCustomComboBox>(Instance).DroppedDown());
    if (p == u"ITEMINDEX") return Variant(qint32(zsSelf<TCustomComboBox>(Instance).ItemIndex()));
  } else if (ClassType == TCustomListBox::StaticClass()) {
    if (p == u"ITEMINDEX") return Variant(qint32(zsSelf<TCustomListBox>(Instance).ItemIndex()));
    if (p == u"SELCOUNT") return Variant(qint32(zsSelf<TCustomListBox>(Instance).SelCount()));
  } else if (ClassType == TCustomForm::StaticClass()) {
    if (p == u"CANVAS") return ObjectValue(zsSelf<TCustomForm>(Instance).Canvas());
    if (p == u"MODALRESULT") return Variant(qint32(zsSelf<TCustomForm>(Instance).ModalResult()));
  } else if (ClassType == TApplication::StaticClass()) {
    if (p == u"EXENAME") return Variant(zsSelf<TApplication>(Instance).ExeName());
  }
  return Variant(0);
}

// Assigns a property. Names registered without a setter, such as SelCount and Canvas, have no
// branch, and an unmatched name is ignored without an error.
void TzsFormsModule::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                             const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == TControl::StaticClass()) {
    if (p != u"PARENT") return;
    TControl& control = zsSelf<TControl>(Instance);
    // A null object is a valid value and takes the control off its parent. It is tested first
    // because zsSelf returns a reference, which cannot stand for no parent.
    TObject* parent = Value.AsObject();
    control.SetParent(parent ? &zsSelf<TWinControl>(parent) : nullptr);
  } else if (ClassType == TCustomComboBox::StaticClass()) {
    if (p == u"DROPPEDDOWN")
      zsSelf<TCustomComboBox>(Instance).SetDroppedDown(Value.AsBoolean());
    else if (p == u"ITEMINDEX")
      zsSelf<TCustomComboBox>(Instance).SetItemIndex(Value.AsInteger());
  } else if (ClassType == TCustomListBox::StaticClass()) {
    if (p == u"ITEMINDEX") zsSelf<TCustomListBox>(Instance).SetItemIndex(Value.AsInteger());
  } else if (ClassType == TCustomForm::StaticClass()) {
    // A non-zero result ends a running ShowModal of the form.
    if (p == u"MODALRESULT") zsSelf<TCustomForm>(Instance).SetModalResult(Value.AsInteger());
  }
}

void zsRegisterFormsBindings()
{
  zsRegisterBindingModule<TzsFormsModule>();
}

void zsUnregisterFormsBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsFormsModule>());
}

}  // namespace velmora
