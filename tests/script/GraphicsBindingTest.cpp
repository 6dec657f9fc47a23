// The graphics binding reached through designators, as compiled scripts
// reach it: colour constants, style enumerations, constructors (the virtual
// graphic constructor among them), canvas drawing, pixels, sizes, files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ScriptRtSupport.h"
#include "ScriptTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_igraphicsrtti.h"
#include "support/TestSupport.h"

namespace zstest {
namespace {

using Object = std::unique_ptr<TObject, TObjectFree>;

// Gives each test a fresh script with the library and graphics bindings registered. The helpers
// build designators by hand from a held object or a class plus one member, so most tests need
// neither a compiler nor script text.
class GraphicsBindingTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The library bindings come first because the graphics classes descend from TPersistent, and a
    // test below checks that order. AddRTTI comes last, when there is something registered for the
    // script to take in.
    zsRegisterLibraryBindings();
    zsRegisterGraphicsBindings();
    script.reset(new TzsScript(nullptr));
    script->AddRTTI();
  }
  void TearDown() override
  {
    // The script goes first, while the bindings its items came from are still registered; the
    // bindings are then removed in the reverse order of SetUp.
    script.reset();
    zsUnregisterGraphicsBindings();
    zsUnregisterLibraryBindings();
  }

  TzsClassVariable* Class(const char* name) { return script->FindClass(QString::fromLatin1(name)); }
  TzsCustomHelper* Member(const char* cls, const char* name)
  {
    // The class must be registered, since the result of the lookup is used directly. Find also
    // reaches members declared on an ancestor.
    return Class(cls)->Find(QString::fromLatin1(name));
  }

  // A script variable holding the value.
  TzsCustomVariable* Hold(const Variant& value)
  {
    // The counter is raised before use, giving v1, v2 and so on, so repeated calls never reuse a
    // name within one script. The variables stay until the script is freed.
    const QString name = QStringLiteral("v%1").arg(++held);
    script->AddVariable(name, "Variant", value);
    return script->Find(name);
  }
  // Reads `member` of the object (or calls it with the arguments).
  Variant Get(TObject* object, const char* cls, const char* member, std::initializer_list<Variant> args = {})
  {
    // Builds the chain of variable and member, then evaluates it. Get(canvas, "TCanvas", "Pixels",
    // {3, 4}) stands for v1.Pixels[3, 4] when v1 is the variable just made; for a method,
    // evaluating the chain makes the call.
    return Designator(script.get(), {Hold(Variant(object)), Member(cls, member)}, args)->Value();
  }
  void Set(TObject* object, const char* cls, const char* member, const Variant& value,
           std::initializer_list<Variant> args = {})
  {
    // The arguments are the indexes and the value goes to SetValue, so an indexed property is
    // written as in v1.Pixels[3, 4] := value.
    Designator(script.get(), {Hold(Variant(object)), Member(cls, member)}, args)->SetValue(value);
  }
  // ClassName.Create through the class reference, as a script writes it.
  Object Create(const char* cls, std::initializer_list<Variant> args = {})
  {
    // The chain starts with the class entry itself instead of a variable holding an object, which
    // is what makes this a constructor call. The new object is owned by the returned pointer and
    // freed with it.
    TzsClassVariable* c = Class(cls);
    return Object(Designator(script.get(), {c, c->Find("Create")}, args)->Value().AsObject());
  }

  std::unique_ptr<TzsScript, TObjectFree> script;
  int held = 0;
};

TEST_F(GraphicsBindingTest, ColourConstantsAndStyleEnumerations)
{
  EXPECT_TRUE(Designator(script.get(), {script->Find("clRed")})->Value().IsIdentical(Variant(255)));
  // System colours have the top byte set, so they are negative as 32-bit integers: 0xFF00000F is
  // -16777201.
  EXPECT_TRUE(Designator(script.get(), {script->Find("clBtnFace")})->Value().IsIdentical(Variant(-16777201)));

  // Every identifier of the colour table, in table order, read-only.
  QStringList order;
  for (int i = 0; i < script->Count(); ++i)
    if (script->NameAt(i).startsWith("cl")) order << script->NameAt(i);
  // This must be an assertion, because the loop below uses positions of the colour table as
  // indexes into this list.
  ASSERT_EQ(order.size(), 52);
  for (size_t i = 0; i < ColorIdents().size(); ++i) {
    const TColorIdent& ident = ColorIdents()[i];
    EXPECT_EQ(order[int(i)], QLatin1String(ident.Name));
    TzsCustomVariable* constant = script->Find(QLatin1String(ident.Name));
    EXPECT_TRUE(constant->IsReadOnly());
    // The cast to a signed 32-bit integer gives the form a script sees, negative for values from
    // 0x80000000 up.
    EXPECT_TRUE(constant->Value().IsIdentical(Variant(qint32(ident.Value)))) << ident.Name;
  }
  // These two are checked against literal numbers, so a wrong value in the table itself would show
  // up here.
  EXPECT_TRUE(script->Find("clNone")->Value().IsIdentical(Variant(0x1FFFFFFF)));
  EXPECT_TRUE(script->Find("clDefault")->Value().IsIdentical(Variant(0x20000000)));

  struct Member {
    const char* name;
    const char* type;
    int value;
  };
  // The TFontStyles members are powers of two, so fsBold + fsItalic is 3 and names both styles.
  // The pitch, pen and brush members are ordinals.
  const Member members[] = {
      {"fsBold", "TFontStyles", 1}, {"fsItalic", "TFontStyles", 2},    {"fsStrikeout", "TFontStyles", 8},
      {"fpFixed", "TFontPitch", 2}, {"psInsideFrame", "TPenStyle", 6}, {"pmCopy", "TPenMode", 4},
      {"pmNotXor", "TPenMode", 15}, {"bsClear", "TBrushStyle", 1},     {"bsDiagCross", "TBrushStyle", 7},
  };
  for (const Member& m : members) {
    TzsCustomVariable* item = script->Find(QLatin1String(m.name));
    ASSERT_TRUE(item) << m.name;
    EXPECT_EQ(item->TypeName(), QLatin1String(m.type));
    EXPECT_TRUE(item->Value().IsIdentical(Variant(m.value))) << m.name;
  }
}

TEST_F(GraphicsBindingTest, ClassesInRegistrationOrderWithTheirAncestorsAndPublishedProperties)
{
  // Row order is the expected registration order, and the comparison below runs from TFont to the
  // end of the list, so a class added after TBitmap needs a row here too.
  const std::pair<const char*, const char*> classes[] = {
      {"TFont", "TPersistent"},   {"TPen", "TPersistent"},        {"TBrush", "TPersistent"},
      {"TCanvas", "TPersistent"}, {"TGraphic", "TPersistent"},    {"TPicture", "TPersistent"},
      {"TMetafile", "TGraphic"},  {"TMetafileCanvas", "TCanvas"}, {"TBitmap", "TGraphic"},
  };
  QStringList order;
  for (int i = 0; i < script->Count(); ++i)
    if (auto* c = dynamic_cast<TzsClassVariable*>(script->ItemAt(i))) order << c->Name();
  QStringList expected;
  for (const auto& [name, ancestor] : classes) {
    expected << name;
    EXPECT_EQ(Class(name)->Ancestor(), QLatin1String(ancestor));
  }
  // The classes of this module follow those of the platform classes module.
  EXPECT_EQ(order.mid(order.indexOf("TFont")), expected);
  EXPECT_LT(order.indexOf("TPersistent"), order.indexOf("TFont"));

  // Members inherited by name; published properties of the drawing tools.
  EXPECT_EQ(Member("TBitmap", "LoadFromFile"), Member("TGraphic", "LoadFromFile"));
  EXPECT_EQ(Member("TMetafileCanvas", "Ellipse"), Member("TCanvas", "Ellipse"));
  // TMetafileCanvas has a constructor of its own, which takes the metafile to record into, so the
  // lookup must stop there and not go on to the one of TCanvas.
  EXPECT_NE(Member("TMetafileCanvas", "Create"), Member("TCanvas", "Create"));
  for (const char* prop : {"Color", "Width", "Style", "Mode"})
    EXPECT_TRUE(Member("TPen", prop)) << prop;
  EXPECT_EQ(Member("TFont", "Style")->TypeName(), "TFontStyles");
  EXPECT_EQ(Member("TBrush", "Style")->TypeName(), "TBrushStyle");
  EXPECT_EQ(Member("TBitmap", "Canvas")->TypeName(), "TCanvas");
  // A picture takes its size from the graphic it holds, so its Width can only be read; a graphic
  // is resized by writing to it, as the tests below do.
  EXPECT_TRUE(Member("TPicture", "Width")->IsReadOnly());
  EXPECT_FALSE(Member("TGraphic", "Width")->IsReadOnly());
}

TEST_F(GraphicsBindingTest, ConstructorsMakeTheClassTheScriptNamed)
{
  // The constructor is declared on TGraphic; the graphic is of the named class.
  Object bitmap = Create("TBitmap");
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(Get(bitmap.get(), "TObject", "ClassName").IsIdentical(Variant("TBitmap")));
  // What a script creates, it may free.
  TObject* freed = Create("TPen").release();
  // The Variant is made while the pen still exists, so after Free it refers to an object that is
  // gone. AsObject has to notice this and raise. The pen was released from its smart pointer
  // beforehand, so it is not freed twice.
  const Variant handle(freed);
  Get(freed, "TObject", "Free");
  EXPECT_THROW(handle.AsObject(), EInvalidPointer);
  EXPECT_EQ(Create("TMetafile")->ClassName(), "TMetafile");
  for (const char* cls : {"TFont", "TPen", "TBrush", "TCanvas"})
    EXPECT_EQ(Create(cls)->ClassName(), QLatin1String(cls));
  // TGraphic itself is abstract: the error reaches the script.
  EXPECT_THROW(Create("TGraphic"), EInvalidOperation);
  // A constructor applied to an object rather than a class is refused.
  EXPECT_THROW(Get(bitmap.get(), "TGraphic", "Create"), EInvalidOperation);
}

TEST_F(GraphicsBindingTest, SizesCanvasPixelsAndTools)
{
  Object object = Create("TBitmap");
  // Only a typed view for direct checks; object remains the owner.
  auto* bitmap = static_cast<TBitmap*>(object.get());
  // The first side is kept while the other is still 0.
  Set(bitmap, "TGraphic", "Width", Variant("30"));
  // The width was written as the string 30 and must read back as an integer.
  EXPECT_TRUE(Get(bitmap, "TGraphic", "Width").IsIdentical(Variant(30)));
  EXPECT_TRUE(Get(bitmap, "TGraphic", "Height").IsIdentical(Variant(0)));
  // With a width of 30 already kept, this second side completes the size, giving a bitmap of 30 by
  // 20.
  Set(bitmap, "TGraphic", "Height", Variant(20));
  EXPECT_TRUE(Get(bitmap, "TGraphic", "Width").IsIdentical(Variant(30)));
  EXPECT_TRUE(Get(bitmap, "TGraphic", "Height").IsIdentical(Variant(20)));
  EXPECT_EQ(bitmap->Width(), 30);

  TObject* canvas = Get(bitmap, "TBitmap", "Canvas").AsObject();
  // Both routes must lead to one canvas, since the checks below draw through the script and read
  // the pixels directly.
  ASSERT_EQ(canvas, bitmap->Canvas());
  // The bitmap owns its canvas: a script cannot free it.
  EXPECT_THROW(Get(canvas, "TObject", "Free"), EInvalidOperation);
  Set(canvas, "TCanvas", "Pixels", Variant(0x123456), {Variant(3), Variant(4)});
  EXPECT_TRUE(Get(canvas, "TCanvas", "Pixels", {Variant(3), Variant(4)}).IsIdentical(Variant(0x123456)));
  // A pixel nobody has drawn on reads as white. In the next check x is 30, one past the last
  // column 29, and the result is clNone, not an error.
  EXPECT_TRUE(Get(canvas, "TCanvas", "Pixels", {Variant(0), Variant(0)}).IsIdentical(Variant(clWhite)));
  EXPECT_TRUE(Get(canvas, "TCanvas", "Pixels", {Variant(30), Variant(0)}).IsIdentical(Variant(clNone)));

  // Canvas.Pen.Color := clRed; Canvas.Brush := another brush (copied).
  TObject* pen = Get(canvas, "TCanvas", "Pen").AsObject();
  // The property hands out the canvas's own pen, so changing its colour changes what the canvas
  // draws with.
  Set(pen, "TPen", "Color", Variant(clRed));
  EXPECT_EQ(bitmap->Canvas()->Pen()->Color(), clRed);
  Object brush = Create("TBrush");
  Set(brush.get(), "TBrush", "Color", Variant(clBlue));
  Set(canvas, "TCanvas", "Brush", Variant(brush.get()));
  EXPECT_EQ(bitmap->Canvas()->Brush()->Color(), clBlue);
  // Assigning the brush copies its settings into the one the canvas already has, so the script's
  // brush remains a separate object with its own lifetime.
  EXPECT_NE(bitmap->Canvas()->Brush(), brush.get());

  // The corner (10, 10) lies on the outline and takes the pen's red; (15, 12) lies inside and
  // takes the brush's blue.
  Get(canvas, "TCanvas", "Rectangle", {Variant(10), Variant(10), Variant(20), Variant(15)});
  EXPECT_EQ(bitmap->Canvas()->Pixels(10, 10), clRed);
  EXPECT_EQ(bitmap->Canvas()->Pixels(15, 12), clBlue);
  // The line runs along the bottom row, 19, from 0 to 5 and leaves out its end point, so column 4
  // is red and column 5 is still white.
  Get(canvas, "TCanvas", "MoveTo", {Variant(0), Variant(19)});
  Get(canvas, "TCanvas", "LineTo", {Variant(5), Variant(19)});
  EXPECT_EQ(bitmap->Canvas()->Pixels(4, 19), clRed);
  EXPECT_EQ(bitmap->Canvas()->Pixels(5, 19), clWhite);

  // The expected width is measured on the same canvas, not written as a number, because it depends
  // on the fonts of the machine.
  EXPECT_TRUE(Get(canvas, "TCanvas", "TextWidth", {Variant("Wide")})
                  .IsIdentical(Variant(bitmap->Canvas()->TextWidth("Wide"))));
  EXPECT_GT(Get(canvas, "TCanvas", "TextHeight", {Variant("Wide")}).AsInteger(), 0);

  // Members on nil and on an object of another class raise instead of drawing.
  EXPECT_THROW(Get(nullptr, "TCanvas", "MoveTo", {Variant(0), Variant(0)}), EInvalidPointer);
  EXPECT_THROW(Get(pen, "TCanvas", "MoveTo", {Variant(0), Variant(0)}), EInvalidCast);
}

TEST_F(GraphicsBindingTest, StretchDrawFillsTheRectangleAndDrawPlacesAtTheCorner)
{
  // A 2x1 graphic, red on the left, blue on the right, on a white 200x100 bitmap.
  TBitmap source;
  source.SetSize(2, 1);
  source.Canvas()->SetPixels(0, 0, clRed);
  source.Canvas()->SetPixels(1, 0, clBlue);
  TBitmap target;
  target.SetSize(200, 100);

  // The arguments are left, top, right and bottom, then the graphic. Stretching 2 pixels over 100
  // columns gives each 50, so red should meet blue at column 50.
  Get(target.Canvas(), "TCanvas", "StretchDraw",
      {Variant(0), Variant(0), Variant(100), Variant(50), Variant(static_cast<TObject*>(&source))});
  TBitmapCanvas* c = target.Canvas();
  EXPECT_EQ(c->Pixels(0, 0), clRed);
  // Columns 48 and 52 keep a small distance from the meeting point at 50, so the test does not
  // depend on how scaling treats the edge itself.
  EXPECT_EQ(c->Pixels(48, 49), clRed);
  EXPECT_EQ(c->Pixels(52, 0), clBlue);
  EXPECT_EQ(c->Pixels(99, 49), clBlue);
  // Right and bottom are exclusive: column 100 and row 50 are the first ones left untouched.
  EXPECT_EQ(c->Pixels(100, 0), clWhite);
  EXPECT_EQ(c->Pixels(0, 50), clWhite);

  // Draw takes only the corner and keeps the graphic's own size, so just (150, 80) and (151, 80)
  // are coloured and their neighbours remain white.
  Get(target.Canvas(), "TCanvas", "Draw",
      {Variant(150), Variant(80), Variant(static_cast<TObject*>(&source))});
  EXPECT_EQ(c->Pixels(150, 80), clRed);
  EXPECT_EQ(c->Pixels(151, 80), clBlue);
  EXPECT_EQ(c->Pixels(152, 80), clWhite);
  EXPECT_EQ(c->Pixels(150, 81), clWhite);

  // A bitmap drawn onto its own canvas is drawn from a copy.
  Get(target.Canvas(), "TCanvas", "Draw",
      {Variant(100), Variant(0), Variant(static_cast<TObject*>(&target))});
  // The copy is shifted 100 columns to the right: the red at column 0 lands on 100, and the blue
  // at column 52 lands on 152.
  EXPECT_EQ(c->Pixels(100, 0), clRed);
  EXPECT_EQ(c->Pixels(152, 0), clBlue);
  // A graphic argument of another class is refused; nil draws nothing.
  TFont font;
  EXPECT_THROW(Get(target.Canvas(), "TCanvas", "Draw", {Variant(0), Variant(0), Variant(&font)}),
               EInvalidCast);
  // The 0 stands for nil here; the call only has to return without raising.
  Get(target.Canvas(), "TCanvas", "Draw", {Variant(0), Variant(0), Variant(0)});
}

TEST_F(GraphicsBindingTest, MetafileCanvasRecordsIntoItsMetafile)
{
  Object metafile = Create("TMetafile");
  // The size is set before the canvas is created, and the checks below expect the finished
  // recording to keep it.
  Set(metafile.get(), "TGraphic", "Width", Variant(40));
  Set(metafile.get(), "TGraphic", "Height", Variant(30));
  Object canvas = Create("TMetafileCanvas", {Variant(metafile.get()), Variant(0)});
  EXPECT_EQ(canvas->ClassName(), "TMetafileCanvas");
  Set(Get(canvas.get(), "TCanvas", "Brush").AsObject(), "TBrush", "Color", Variant(clLime));
  Get(canvas.get(), "TCanvas", "Rectangle", {Variant(0), Variant(0), Variant(40), Variant(30)});
  // A metafile receives the recording when its canvas is freed, so the canvas has to go before the
  // metafile is examined or drawn.
  canvas.reset();
  auto* recorded = static_cast<TMetafile*>(metafile.get());
  ASSERT_FALSE(recorded->Empty());
  EXPECT_EQ(recorded->Width(), 40);
  EXPECT_EQ(recorded->Height(), 30);

  TBitmap target;
  target.SetSize(40, 30);
  Get(target.Canvas(), "TCanvas", "Draw", {Variant(0), Variant(0), Variant(metafile.get())});
  // The point is the middle of the recorded rectangle, so lime shows that the fill was played back
  // and not just the outline.
  EXPECT_EQ(target.Canvas()->Pixels(20, 15), clLime);

  // Freeing the metafile before its canvas loses the drawing, nothing more.
  Object doomed = Create("TMetafileCanvas", {Variant(metafile.get()), Variant(0)});
  // Something is drawn first so that there is a recording to lose. The metafile is then freed
  // ahead of the canvas, which must cope with having nowhere to deliver it.
  Get(doomed.get(), "TCanvas", "LineTo", {Variant(5), Variant(5)});
  metafile.reset();
  doomed.reset();
}

TEST_F(GraphicsBindingTest, FilesThroughTheGraphicAndThePicture)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("drawn.bmp");

  Object object = Create("TBitmap");
  Set(object.get(), "TGraphic", "Width", Variant(120));
  Set(object.get(), "TGraphic", "Height", Variant(80));
  TObject* canvas = Get(object.get(), "TBitmap", "Canvas").AsObject();
  Get(canvas, "TCanvas", "Ellipse", {Variant(10), Variant(10), Variant(110), Variant(70)});
  Get(canvas, "TCanvas", "RoundRect",
      {Variant(0), Variant(0), Variant(20), Variant(20), Variant(5), Variant(5)});
  Get(canvas, "TCanvas", "TextOut", {Variant(30), Variant(30), Variant("Hi")});
  Get(object.get(), "TGraphic", "SaveToFile", {Variant(path)});

  // An independent reader checks the file where the tool is installed; elsewhere the test goes on
  // with its own loading below.
  if (velmora::test::haveTool("identify")) {
    const auto r = velmora::test::runTool("identify", {"-format", "%m %w %h", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> fields = r.out.trimmed().split(' ');
    ASSERT_EQ(fields.size(), 3) << r.out.toStdString();
    // Only the beginning is compared, so a longer format name starting with BMP passes as well.
    EXPECT_TRUE(fields[0].startsWith("BMP")) << r.out.toStdString();
    EXPECT_EQ(fields[1], "120");
    EXPECT_EQ(fields[2], "80");
  }

  // A graphic loads in its own format; a picture by the file's extension.
  TBitmap loaded;
  Get(&loaded, "TGraphic", "LoadFromFile", {Variant(path)});
  EXPECT_EQ(loaded.Width(), 120);
  // The centre pixel is compared with the drawn original, which shows that the contents survived
  // the file and not only the size.
  EXPECT_EQ(loaded.Canvas()->Pixels(60, 40), static_cast<TBitmap*>(object.get())->Canvas()->Pixels(60, 40));
  TPicture picture;
  Get(&picture, "TPicture", "LoadFromFile", {Variant(path)});
  EXPECT_TRUE(Get(&picture, "TPicture", "Width").IsIdentical(Variant(120)));
  EXPECT_TRUE(Get(&picture, "TPicture", "Height").IsIdentical(Variant(80)));
  const QString copy = dir.filePath("copy.bmp");
  Get(&picture, "TPicture", "SaveToFile", {Variant(copy)});
  TBitmap reread;
  // Loaded directly instead of through a designator, so this checks the file that the picture's
  // SaveToFile wrote.
  reread.LoadFromFile(copy);
  EXPECT_EQ(reread.Height(), 80);

  // Errors of the forwarded operations reach the script unchanged.
  try {
    // No file of this name was written, yet the error is about the extension, so the extension is
    // judged before the file is opened.
    Get(&picture, "TPicture", "LoadFromFile", {Variant(dir.filePath("x.xyz"))});
    // Reached only when the load returns normally, so a missing exception counts as a failure.
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
  }
  EXPECT_THROW(Get(&loaded, "TGraphic", "LoadFromFile", {Variant(dir.filePath("missing.bmp"))}), Exception);
  // Nothing has been recorded into this metafile, and saving it has to raise.
  TMetafile metafile;
  EXPECT_THROW(Get(&metafile, "TGraphic", "SaveToFile", {Variant(dir.filePath("m.emf"))}),
               EInvalidGraphicOperation);
}

TEST_F(GraphicsBindingTest, APascalScriptDrawsOnABitmapAndSavesIt)
{
  velmora::test::RegisterDialects();
  // Compile needs both the dialects and a program builder; the other tests here do without them
  // because they build their designators directly.
  zsInstallProgramBuilder();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("script.bmp");
  // The variable must be in place before Compile, so that the name FileName in the script can be
  // resolved.
  script->AddVariable("FileName", "String", path);
  // The font style sum is 1 + 2. The text written at the end is empty, so it exercises the call
  // without touching the pixels checked below, and the script frees its own bitmap.
  script->SetLines(QStringList{
      "var",
      "  b: TBitmap;",
      "  w: Integer;",
      "begin",
      "  b := TBitmap.Create;",
      "  b.Width := 64;",
      "  b.Height := 32;",
      "  b.Canvas.Pen.Color := clBlue;",
      "  b.Canvas.Brush.Color := clRed;",
      "  b.Canvas.Font.Style := fsBold + fsItalic;",
      "  b.Canvas.Rectangle(0, 0, 40, 32);",
      "  b.Canvas.Pixels[50, 10] := clLime;",
      "  w := b.Canvas.TextWidth('Wide');",
      "  if b.Canvas.Pixels[50, 10] = clLime then",
      "    b.Canvas.TextOut(w, 0, '');",
      "  b.SaveToFile(FileName);",
      "  b.Free;",
      "end.",
  });
  const bool compiled = script->Compile();
  // The builder is removed before the assertion, which would leave the test at once on failure and
  // keep it installed for later tests. Running the compiled script does not need it.
  zsSetProgramBuilder(nullptr);
  ASSERT_TRUE(compiled) << script->ErrorMsg().toStdString() << " @" << script->ErrorPos().toStdString();
  script->Execute();

  if (velmora::test::haveTool("identify")) {
    const auto r = velmora::test::runTool("identify", {"-format", "%w %h", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "64 32");
  }
  TBitmap saved;
  saved.LoadFromFile(path);
  // The rectangle covers columns 0 to 39: its corner shows the blue pen and (20, 16) the red
  // brush. The single pixel at (50, 10) is lime, and (60, 20) was never drawn on.
  EXPECT_EQ(saved.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(saved.Canvas()->Pixels(20, 16), clRed);
  EXPECT_EQ(saved.Canvas()->Pixels(50, 10), clLime);
  EXPECT_EQ(saved.Canvas()->Pixels(60, 20), clWhite);
}

}  // namespace
}  // namespace zstest
