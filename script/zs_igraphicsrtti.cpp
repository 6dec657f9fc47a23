/*
 * Gives scripts the drawing classes and runs their calls. The constructor registers colours,
 * enumerations and classes with this module's callbacks, and the class passed back to a callback
 * is the one a member was registered on, so a bitmap's Width is handled under TGraphic.
 * Constructors arrive through CallMethod as CREATE, with Instance standing for a class; NamedClass
 * checks that class and Created records the new object. Other calls treat Instance as a live
 * object, so CREATE has to be settled first.
 */
#include "script/zs_igraphicsrtti.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_designators.h"
#include "script/zs_iclassesrtti.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// The class a constructor creates: the one the script named, which is the
// registering class or one of its descendants.
TClass NamedClass(TObject* Instance, TClass ClassType)
{
  // Null here means that Instance is an ordinary object, as when a script calls Create on a
  // variable instead of a class name.
  const TClass named = zsConstructedClass(Instance);
  if (!named) throw EInvalidOperation(QStringLiteral("A constructor needs a class, not an object"));
  // TBitmap passes for TGraphic, whereas TFont would raise EInvalidCast with the text "TFont is
  // not a TGraphic".
  if (!named->InheritsFrom(ClassType))
    throw EInvalidCast(QStringLiteral("%1 is not a %2").arg(named->ClassName(), ClassType->ClassName()));
  return named;
}

// A constructed object: the script created it, so the script may free it.
Variant Created(TObject* Obj)
{
  zsRecordScriptObject(Obj);
  return Variant(Obj);
}

}  // namespace

TzsGraphicsModule::TzsGraphicsModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsGraphicsModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsGraphicsModule::GetProp);
  const TzsSetValueEvent set(this, &TzsGraphicsModule::SetProp);
  const QString integer = QStringLiteral("Integer");

  // Colours are Integer constants, and Pixels is read back through the same qint32 cast, so a
  // script can compare a pixel with a colour name directly.
  for (const TColorIdent& color : ColorIdents())
    s->AddConst(QString::fromLatin1(color.Name), integer, Variant(qint32(color.Value)));

  s->AddEnumSet(QStringLiteral("TFontStyles"), QStringLiteral("fsBold, fsItalic, fsUnderline, fsStrikeout"));
  s->AddEnum(QStringLiteral("TFontPitch"), QStringLiteral("fpDefault, fpVariable, fpFixed"));
  s->AddEnum(QStringLiteral("TPenStyle"),
             QStringLiteral("psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"));
  // The names carry no numbers, so their order alone sets them apart by value: pmBlack is first
  // and pmCopy fifth. Keep the order when editing the list.
  s->AddEnum(
      QStringLiteral("TPenMode"),
      QStringLiteral("pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                     "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"));
  s->AddEnum(QStringLiteral("TBrushStyle"), QStringLiteral("bsSolid, bsClear, bsHorizontal, bsVertical, "
                                                           "bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"));

  const QString persistent = QStringLiteral("TPersistent");
  // Create is registered on each of the three classes and not on TPersistent, so CallMethod sees
  // the concrete class and can check the named one against it.
  for (TClass cls : {TFont::StaticClass(), TPen::StaticClass(), TBrush::StaticClass()})
    if (TzsClassVariable* c = s->AddClass(cls, persistent))
      c->AddConstructor(QStringLiteral("constructor Create"), call);

  if (TzsClassVariable* c = s->AddClass(TCanvas::StaticClass(), persistent)) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    // The parameter order here fixes the argument numbers in CallMethod. X1, Y1, X2, Y2 of
    // StretchDraw are 0 to 3, so Graphic is 4; in Draw it is 2.
    static const char* const methods[] = {
        "procedure Draw(X, Y: Integer; Graphic: TGraphic)",
        "procedure Ellipse(X1, Y1, X2, Y2: Integer)",
        "procedure LineTo(X, Y: Integer)",
        "procedure MoveTo(X, Y: Integer)",
        "procedure Rectangle(X1, Y1, X2, Y2: Integer)",
        "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
        "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
        "function TextHeight(const Text: string): Integer",
        "procedure TextOut(X, Y: Integer; const Text: string)",
        "function TextWidth(const Text: string): Integer",
    };
    for (const char* method : methods)
      c->AddMethod(QString::fromLatin1(method), call);
    // Two indices, handled by the method callback as PIXELS.GET and PIXELS.SET instead of by get
    // and set.
    c->AddIndexProperty(QStringLiteral("Pixels"), QStringLiteral("Integer, Integer"),
                        QStringLiteral("TColor"), call);
  }
  if (TzsClassVariable* c = s->AddClass(TGraphic::StaticClass(), persistent)) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromFile(const Filename: string)"), call);
    c->AddMethod(QStringLiteral("procedure SaveToFile(const Filename: string)"), call);
    c->AddProperty(QStringLiteral("Height"), integer, get, set);
    c->AddProperty(QStringLiteral("Width"), integer, get, set);
  }
  if (TzsClassVariable* c = s->AddClass(TPicture::StaticClass(), persistent)) {
    c->AddMethod(QStringLiteral("procedure LoadFromFile(const Filename: string)"), call);
    c->AddMethod(QStringLiteral("procedure SaveToFile(const Filename: string)"), call);
    c->AddProperty(QStringLiteral("Height"), integer, get);
    c->AddProperty(QStringLiteral("Width"), integer, get);
  }
  s->AddClass(TMetafile::StaticClass(), QStringLiteral("TGraphic"));
  // This class needs its own Create because it takes arguments; the one registered on TCanvas
  // takes none.
  if (TzsClassVariable* c = s->AddClass(TMetafileCanvas::StaticClass(), QStringLiteral("TCanvas")))
    c->AddConstructor(QStringLiteral("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)"),
                      call);
  if (TzsClassVariable* c = s->AddClass(TBitmap::StaticClass(), QStringLiteral("TGraphic")))
    c->AddProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), get);
}

// Sorts calls by class and then by upper-case name. Procedures and names without a branch return
// 0.
Variant TzsGraphicsModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                      TzsMethodHelper* Caller)
{
  Variant result = Variant(0);
  const QString& m = MethodName;
  const auto num = [Caller](int n) { return Caller->ArgValue(n).AsInteger(); };

  if (ClassType == TFont::StaticClass() || ClassType == TPen::StaticClass() ||
      ClassType == TBrush::StaticClass() || ClassType == TGraphic::StaticClass()) {
    // TGraphic's constructor is virtual: TBitmap.Create makes a bitmap.
    if (m == u"CREATE") {
      // Creating through the class object yields the class the script named, not the registering
      // one.
      result = Created(NamedClass(Instance, ClassType)->Create());
    } else if (ClassType == TGraphic::StaticClass()) {
      if (m == u"LOADFROMFILE")
        zsSelf<TGraphic>(Instance).LoadFromFile(zsScriptFileName(Caller->ArgValue(0)));
      else if (m == u"SAVETOFILE")
        zsSelf<TGraphic>(Instance).SaveToFile(zsScriptFileName(Caller->ArgValue(0)));
    }
  } else if (ClassType == TCanvas::StaticClass()) {
    // Has to return before the next line: for a constructor Instance stands for a class, and
    // zsSelf would be asked to treat it as a canvas.
    if (m == u"CREATE") return Created(NamedClass(Instance, ClassType)->Create());
    TCanvas& canvas = zsSelf<TCanvas>(Instance);
    if (m == u"DRAW") {
      if (TGraphic* graphic = zsObjectAs<TGraphic>(Caller->ArgValue(2))) canvas.Draw(num(0), num(1), graphic);
    } else if (m == u"ELLIPSE") {
      canvas.Ellipse(num(0), num(1), num(2), num(3));
    } else if (m == u"LINETO") {
      canvas.LineTo(num(0), num(1));
    } else if (m == u"MOVETO") {
      canvas.MoveTo(num(0), num(1));
    } else if (m == u"RECTANGLE") {
      canvas.Rectangle(num(0), num(1), num(2), num(3));
    } else if (m == u"ROUNDRECT") {
      canvas.RoundRect(num(0), num(1), num(2), num(3), num(4), num(5));
    } else if (m == u"STRETCHDRAW") {
      canvas.StretchDraw(Rect(num(0), num(1), num(2), num(3)), zsObjectAs<TGraphic>(Caller->ArgValue(4)));
    } else if (m == u"TEXTHEIGHT") {
      result = Variant(qint32(canvas.TextHeight(VarToStr(Caller->ArgValue(0)))));
    } else if (m == u"TEXTOUT") {
      canvas.TextOut(num(0), num(1), VarToStr(Caller->ArgValue(2)));
    } else if (m == u"TEXTWIDTH") {
      result = Variant(qint32(canvas.TextWidth(VarToStr(Caller->ArgValue(0)))));
    } else if (m == u"PIXELS.GET") {
      result = Variant(qint32(canvas.Pixels(num(0), num(1))));
    } else if (m == u"PIXELS.SET") {
      // The colour follows both indices: Pixels[3, 5] := 255 becomes SetPixels(3, 5, TColor(255)).
      canvas.SetPixels(num(0), num(1), TColor(num(2)));
    }
  } else if (ClassType == TPicture::StaticClass()) {
    if (m == u"LOADFROMFILE")
      zsSelf<TPicture>(Instance).LoadFromFile(zsScriptFileName(Caller->ArgValue(0)));
    else if (m == u"SAVETOFILE")
      zsSelf<TPicture>(Instance).SaveToFile(zsScriptFileName(Caller->ArgValue(0)));
  } else if (ClassType == TMetafileCanvas::StaticClass()) {
    if (m == u"CREATE") {
      // Called for its checks alone. The result is not used because the object is made with new,
      // which can pass the metafile and device that the plain Create has no room for.
      NamedClass(Instance, ClassType);
      TMetafile* metafile = zsObjectAs<TMetafile>(Caller->ArgValue(0));
      // Read as 64 bits and not through num, which would narrow the value to int.
      const qint64 referenceDevice = Caller->ArgValue(1).AsInt64();
      result = Created(new TMetafileCanvas(metafile, referenceDevice));
    }
  }
  return result;
}

Variant TzsGraphicsModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == TGraphic::StaticClass()) {
    TGraphic& graphic = zsSelf<TGraphic>(Instance);
    const bool width = p == u"WIDTH";
    // The flag alone decides between the two sides, so a name that is neither WIDTH nor HEIGHT has
    // to leave here; otherwise it would be answered with the height.
    if (!width && p != u"HEIGHT") return Variant(0);
    return Variant(qint32(width ? graphic.Width() : graphic.Height()));
  } else if (ClassType == TPicture::StaticClass()) {
    if (p == u"HEIGHT") return Variant(qint32(zsSelf<TPicture>(Instance).Height()));
    if (p == u"WIDTH") return Variant(qint32(zsSelf<TPicture>(Instance).Width()));
  } else if (ClassType == TBitmap::StaticClass()) {
    // The cast stores the canvas as a TObject. It is not passed to Created, because the script did
    // not construct it.
    if (p == u"CANVAS") return Variant(static_cast<TObject*>(zsSelf<TBitmap>(Instance).Canvas()));
  }
  return Variant(0);
}

void TzsGraphicsModule::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == TGraphic::StaticClass()) {
    TGraphic& graphic = zsSelf<TGraphic>(Instance);
    const bool width = p == u"WIDTH";
    // Without this exit an unknown name would change the height.
    if (!width && p != u"HEIGHT") return;
    const int value = Value.AsInteger();
    if (width)
      graphic.SetWidth(value);
    else
      graphic.SetHeight(value);
  }
}

void zsRegisterGraphicsBindings()
{
  zsRegisterBindingModule<TzsGraphicsModule>();
}

void zsUnregisterGraphicsBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsGraphicsModule>());
}

}  // namespace velmora
