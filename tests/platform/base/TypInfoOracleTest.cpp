// Compares the published-property registry with the reference program
// TypInfoOracle.pas, compiled with fpc at test time: both print the same
// report for the same class hierarchy.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/base/Component.h"
#include "platform/base/TypInfo.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// The order of the names fixes the ordinals, here osSolid 0 to osDot 2. In the set below, the same
// order fixes the bits: ofBold is 1 and ofStrikeOut is 8.
VELMORA_ENUM(TOrcStyle, osSolid, osDash, osDot)
VELMORA_ENUM(TOrcFontStyle, ofBold, ofItalic, ofUnderline, ofStrikeOut)
VELMORA_SET(TOrcFontStyles, TOrcFontStyle)

class TOrcFont : public TPersistent {
  VELMORA_CLASS(TOrcFont, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Size).Default(10);
    VELMORA_PROP(Style).Default(TOrcFontStyles());
  }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  TOrcFontStyles Style() const { return FStyle; }
  void SetStyle(TOrcFontStyles Value) { FStyle = Value; }

 private:
  int FSize = 0;
  TOrcFontStyles FStyle;
};

class TOrcView : public TComponent {
  VELMORA_CLASS(TOrcView, TComponent)

 public:
  explicit TOrcView(TComponent* AOwner) : TComponent(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Left);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(Caption);
    VELMORA_PROP(Style).Default(osSolid);
    // The registry asks this predicate about a given instance, so the answer can change while the
    // program runs.
    VELMORA_PROP(Font).Stored(&TOrcView::IsFontStored);
    VELMORA_PROP(ParentFont).Default(true);
  }
  double Left() const { return FLeft; }
  void SetLeft(double Value) { FLeft = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  TOrcStyle Style() const { return FStyle; }
  void SetStyle(TOrcStyle Value) { FStyle = Value; }
  TOrcFont* Font() const { return FFont.get(); }
  void SetFont(TOrcFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }

 private:
  // The font needs storing only while the view does not take its parent's font.
  bool IsFontStored() const { return !FParentFont; }

  double FLeft = 0;
  bool FVisible = true;
  QString FCaption;
  TOrcStyle FStyle = osSolid;
  // The view owns this object for its whole life. Font() lends the pointer, and SetFont() copies
  // into the object instead of replacing it.
  std::unique_ptr<TOrcFont, TObjectFree> FFont{new TOrcFont};
  bool FParentFont = true;
};

class TOrcMemo : public TOrcView {
  VELMORA_CLASS(TOrcMemo, TOrcView)

 public:
  using TOrcView::TOrcView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(WordWrap).Default(true);
    // Visible is already published by TOrcView. Declaring it again gives the memo its own default,
    // which the report prints beside the view's.
    VELMORA_PROP(Visible).Default(false);
  }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }

 private:
  // Starts as false although the published default is True, so the memo line of the report shows
  // the field's value and not the declared default.
  bool FWordWrap = false;
};

// Builds "props", the class name and a colon, then the names in registry order, so a change of
// order shows up as a different line.
QString Props(TClass AClass)
{
  QString line = QStringLiteral("props ") + AClass->ClassName() + QLatin1Char(':');
  for (const auto& prop : GetPropList(AClass))
    line += QLatin1Char(' ') + prop->Name();
  return line;
}

// The class must publish the given name, since the entry found is read straight away. A property
// without a default prints "none".
QString Default(TClass AClass, const char* name)
{
  const TPropInfo* prop = GetPropInfo(AClass, QString::fromLatin1(name));
  return QStringLiteral("default %1.%2 %3")
      .arg(AClass->ClassName(), QLatin1String(name),
           prop->HasDefault() ? QString::number(prop->Default()) : QStringLiteral("none"));
}

// Pascal writes a Boolean in capitals, and the report lines are compared character by character.
QString Upper(bool value)
{
  return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The report of TypInfoOracle.pas, produced through the registry.
QStringList Report()
{
  QStringList out;
  out << Props(TOrcView::StaticClass()) << Props(TOrcMemo::StaticClass());
  out << Default(TOrcView::StaticClass(), "Visible") << Default(TOrcMemo::StaticClass(), "Visible")
      << Default(TOrcMemo::StaticClass(), "WordWrap") << Default(TOrcView::StaticClass(), "Style");

  TOrcFont font;
  const TPropInfo* style = GetPropInfo(&font, u"Style");
  // Four flags give 16 subsets, so 0 to 15 covers them all. For example, 10 is binary 1010, which
  // is ofItalic and ofStrikeOut.
  for (int v = 0; v <= 15; ++v) {
    SetOrdProp(&font, style, v);
    // The number fills %1 first; the bracketed and the bare text then fill %2 and %3 together.
    out << QStringLiteral("set %1 %2 %3")
               .arg(v)
               .arg(GetSetProp(&font, style, true), GetSetProp(&font, style, false));
  }
  // The inputs cover brackets, a bare list, blanks around names and empty sets.
  // "ofItalic,ofStrikeOut" gives 2 + 8 = 10, and the spaced one gives 4 + 1 = 5.
  for (const char* text : {"[ofBold]", "ofItalic,ofStrikeOut", "[ ofUnderline , ofBold ]", "[]", ""}) {
    out << QStringLiteral("parse %1 = %2")
               .arg(QLatin1String(text))
               .arg(StringToSet(style->PropType(), QString::fromLatin1(text)));
  }

  TOrcView view(nullptr);
  out << QStringLiteral("stored Font ") + Upper(IsStoredProp(&view, GetPropInfo(&view, u"Font")));
  // The Font line is printed before and after this switch, so the report shows both answers of
  // IsFontStored.
  view.SetParentFont(false);
  out << QStringLiteral("stored Font ") + Upper(IsStoredProp(&view, GetPropInfo(&view, u"Font")));
  // The name is given in capitals on purpose of the check: it must still find osDot, which is then
  // reported by name and by ordinal 2.
  SetEnumProp(&view, GetPropInfo(&view, u"Style"), QStringLiteral("OSDOT"));
  out << QStringLiteral("enum %1 %2")
             .arg(GetEnumProp(&view, GetPropInfo(&view, u"Style")))
             .arg(GetOrdProp(&view, GetPropInfo(&view, u"Style")));
  SetEnumProp(&view, GetPropInfo(&view, u"Visible"), QStringLiteral("false"));
  out << QStringLiteral("bool ") + GetEnumProp(&view, GetPropInfo(&view, u"Visible"));

  TOrcMemo memo(nullptr);
  // Style is inherited from TOrcView, so looking it up through the memo must still lead to the
  // enumeration whose ordinal 1 is osDash.
  out << QStringLiteral("memo %1 %2")
             .arg(GetEnumProp(&memo, GetPropInfo(&memo, u"WordWrap")),
                  GetEnumName(GetPropInfo(&memo, u"Style")->PropType(), 1));
  return out;
}

}  // namespace

TEST(TypInfoOracle, AgreesWithReferenceProgram)
{
  // Without the Pascal compiler there is nothing to compare with, so the test is skipped and does
  // not fail.
  if (!test::haveTool(QStringLiteral("fpc"))) GTEST_SKIP() << "fpc missing";
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("oracle.pas"));
  // The source is copied so that whatever the compiler writes lands in the temporary directory,
  // which is deleted when dir goes out of scope.
  ASSERT_TRUE(QFile::copy(velmora::test::testDirPath(QStringLiteral("TypInfoOracle.pas")), source));
  const auto built = test::runTool(QStringLiteral("fpc"),
                                   {QStringLiteral("-v0"), QStringLiteral("-FE") + dir.path(), source});
  ASSERT_EQ(built.exitCode, 0) << built.out.constData() << built.err.constData();
  // The program takes its name from the copied source, oracle.pas, and -FE has placed it in the
  // same directory.
  const auto run = test::runTool(dir.filePath(QStringLiteral("oracle")), {});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  // Skipping empty parts drops the piece after the last line break, which would otherwise count as
  // an extra line.
  const QStringList expected = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QStringList actual = Report();
  // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(actual.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}
