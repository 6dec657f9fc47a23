// The barcode object: sizing to the content, margins, zoom and font cap,
// the red error text, the real bounds, QR symbols (minimum versions, UTF-8,
// rotation) read back by zbarimg, data from fields and expressions, the
// template format, the registration and the script binding.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>

#include "BarcodeTestSupport.h"
#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxUtils.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxReportRTTI.h"
#include "objects/barcode/Qr_pascal.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_bindings.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Gives each test a fresh report with one page and one master data band. The tests create their
// views under the band and never delete them; they rely on the report to take them down.
class BarcodeView : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // This runs before each test, so the startups that TearDown does not undo are called
    // repeatedly in one process and must tolerate it.
    zsStartScriptEngine();
    zsRegisterLibraryBindings();
    vlxRegisterReportBindings();
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    vlxBarcodeStartup();
    report = std::make_unique<TvlxReport>(nullptr);
    page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 100, 700, 200);
  }
  void TearDown() override
  {
    // The report goes first, while the registrations its objects came from still stand. The three
    // calls after it then undo their counterparts in SetUp in reverse order.
    report.reset();
    vlxBarcodeShutdown();
    vlxUnregisterReportBindings();
    zsUnregisterLibraryBindings();
  }

  // Adds a view to the band. The unique name allows several views in one test, and the first is
  // BarCode1, which the script test relies on. The width of 100 is only a starting value that
  // FitToContent replaces when the text can be encoded.
  TvlxBarCodeView* AddBarcode(TvlxBarcodeType Typ, const QString& Text, Extended Left = 20,
                              Extended Height = 80)
  {
    auto* view = new TvlxBarCodeView(band);
    view->CreateUniqueName();
    view->SetBarType(Typ);
    view->SetText(Text);
    view->SetBounds(Left, 10, 100, Height);
    return view;
  }

  // Pixels of a colour in a rectangle of the picture.
  static int Count(const QImage& Image, QRgb Color, const QRect& Area)
  {
    // qRgb sets alpha to 255, so a colour made with it matches opaque pixels of exactly that
    // colour and no smoothed ones.
    return Count(Image, Area, [Color](QRgb Pixel) { return Pixel == Color; });
  }
  template <class Test>
  static int Count(const QImage& Image, const QRect& Area, Test Matches)
  {
    int n = 0;
    // bottom() and right() of a QRect are its last row and column, hence "<=": a rectangle of
    // height 1 covers one line. The area must lie inside the picture.
    for (int y = Area.top(); y <= Area.bottom(); ++y)
      for (int x = Area.left(); x <= Area.right(); ++x)
        if (Matches(Image.pixel(x, y))) ++n;
    return n;
  }

  std::unique_ptr<TvlxReport> report;
  // Page and band are plain pointers into the report and are invalid once TearDown has reset it.
  TvlxReportPage* page = nullptr;
  TvlxMasterData* band = nullptr;
};

}  // namespace

TEST_F(BarcodeView, DefaultsAndDescription)
{
  // Has no parent and nothing set on it, so the values read here are the ones its construction
  // gives.
  TvlxBarCodeView view(nullptr);
  EXPECT_EQ(view.BarType(), bcCode39);
  EXPECT_EQ(view.Text(), QStringLiteral("12345678"));
  EXPECT_TRUE(view.ShowText());
  EXPECT_FALSE(view.CalcCheckSum());
  EXPECT_EQ(view.Rotation(), 0);
  EXPECT_EQ(view.Zoom(), 1.0);
  EXPECT_EQ(view.WideBarRatio(), 2.0);
  EXPECT_EQ(view.HAlign(), haLeft);
  EXPECT_EQ(view.Color(), clTransparent);
  EXPECT_EQ(view.Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(view.Font()->Size(), 9);
  EXPECT_EQ(view.GetDescription(), QStringLiteral("Barcode object"));
}

TEST_F(BarcodeView, WidthFollowsTheDataMarginsAndZoom)
{
  // EAN-13 is 95 modules, with 8 on the left and 9 on the right for digits.
  TvlxBarCodeView* view = AddBarcode(bcCodeEAN13, QStringLiteral("123456789012"));
  view->SetCalcCheckSum(true);
  view->FitToContent();
  // EAN-13 prints a digit outside its bars on the left only, so the width is 95 + 8 = 103. The 9
  // on the right enters with UPC-A below.
  EXPECT_EQ(view->Width(), 95 + 8);
  EXPECT_EQ(view->Height(), 80);
  view->SetBarType(bcCodeUPC_A);
  view->SetText(QStringLiteral("12345678901"));
  view->SetZoom(2);
  view->FitToContent();
  // The zoom multiplies the digit margins as well as the bars: 112 * 2 = 224.
  EXPECT_EQ(view->Width(), (95 + 8 + 9) * 2);
  // Turned, the barcode's length is the height.
  view->SetRotation(90);
  view->SetZoom(1);
  view->FitToContent();
  EXPECT_EQ(view->Height(), 95 + 8 + 9);
  // Fitting sets only the length. The width is still the 224 left by the unturned fit at zoom 2,
  // although the zoom is now 1.
  EXPECT_EQ(view->Width(), 224);
  // A zoom of 0 (from a template) counts as 1.
  view->SetZoom(0);
  view->FitToContent();
  // The property itself reads 1 afterwards, so the zero is replaced and not merely ignored in the
  // calculation.
  EXPECT_EQ(view->Zoom(), 1.0);
}

TEST_F(BarcodeView, FontLargerThanNinePointsBecomesNine)
{
  TvlxBarCodeView* view = AddBarcode(bcCode39, QStringLiteral("ABC"));
  // The size is changed on the font object, not through a setter of the view, so the cap has to
  // notice changes made behind the view's back.
  view->Font()->SetSize(12);
  EXPECT_EQ(view->Font()->Size(), 9);
  view->Font()->SetSize(7);
  // The limit works downwards only: a size below nine is kept.
  EXPECT_EQ(view->Font()->Size(), 7);
}

TEST_F(BarcodeView, RightAlignedKeepsItsRightEdge)
{
  TvlxBarCodeView* view = AddBarcode(bcCode128B, QStringLiteral("A much longer text"));
  view->SetHAlign(haRight);
  view->FitToContent();
  // The edge is taken after the first fit, when the width already matches the long text. Taken
  // earlier, it would belong to the starting width of 100.
  const Extended right = view->Left() + view->Width();
  view->SetText(QStringLiteral("Short"));
  view->FitToContent();
  EXPECT_DOUBLE_EQ(view->Left() + view->Width(), right);
  // Shows that the view really shrank. Code 128 needs 11 modules a character plus 35 for start,
  // check and stop: 18 characters make 233 modules, "Short" makes 90.
  EXPECT_LT(view->Width(), 150);
  view->SetHAlign(haCenter);
  const Extended centre = view->Left() + view->Width() / 2;
  view->SetText(QStringLiteral("Somewhat longer"));
  view->FitToContent();
  // Growing from 90 to 200 modules has to move the left edge by half the difference, 55, to keep
  // the centre in place.
  EXPECT_DOUBLE_EQ(view->Left() + view->Width() / 2, centre);
}

TEST_F(BarcodeView, TextItCannotEncodeShowsTheReasonInRedAndKeepsItsSize)
{
  const struct {
    TvlxBarcodeType Typ;
    const char* Text;
    const char* Reason;
  } cases[] = {
      {bcCodeEAN13, "12345678901234", "Invalid Text len (EAN13)"},
      {bcCodeEAN13, "1234567890123", "Invalid check digit (EAN13)"},
      {bcCode39, "lower", "TvlxBarcode:Code39 bad Data <lower>"},
      {bcCode_2_5_interleaved, "123", "Invalid Text len (2_5_interleaved)"},
      {bcCodeQR_4, nullptr, "Error en la codificación QR"},
  };
  for (const auto& c : cases) {
    // A null Text stands for 8000 letters, well above the 2953 bytes the largest QR symbol can
    // hold, so no version fits.
    TvlxBarCodeView* view = AddBarcode(c.Typ, c.Text ? QString::fromLatin1(c.Text) : QString(8000, u'x'));
    view->SetBounds(20, 10, 160, 60);
    // RenderView calls FitToContent before drawing, so the size checks below prove that a failed
    // fit leaves 160 by 60 alone.
    const QImage image = RenderView(*view, 1, 0);
    EXPECT_EQ(view->ErrorText(), QString::fromUtf8(c.Reason));
    EXPECT_EQ(view->Width(), 160);
    EXPECT_EQ(view->Height(), 60);
    // Red text (smoothed at its edges), no black bars.
    const int red =
        Count(image, image.rect(), [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 120 && qBlue(p) < 120; });
    EXPECT_GT(red, 50) << c.Reason;
    // Bars are drawn in pure black, so a single exact black pixel would mean that part of a symbol
    // was painted beside the message.
    EXPECT_EQ(Count(image, qRgb(0, 0, 0), image.rect()), 0) << c.Reason;
    // The number of the type names the picture, so the second EAN-13 case replaces the picture of
    // the first.
    SavePng(image, QStringLiteral("error-%1").arg(int(c.Typ)));
  }
}

// A symbol wider than any page holds is refused with its reason, before
// anything is drawn; a long one below the bound is drawn.
TEST_F(BarcodeView, ASymbolTooWideForAPageIsRefusedWithItsReason)
{
  TvlxBarCodeView* view = AddBarcode(bcCode128B, QString(100000, u'A'));
  view->SetBounds(20, 10, 160, 60);
  RenderView(*view, 1, 0);
  // At 11 modules a character plus 35, the symbol has 1100035 modules. The pattern leaves the last
  // three digits open, so it does not depend on the fixed part.
  EXPECT_TRUE(view->ErrorText().contains(QRegularExpression(
      QStringLiteral("100000 characters make a symbol 1100\\d\\d\\d modules wide, more than the %1 a page "
                     "can hold")
          .arg(vlxBarcodeMaxModules))))
      << view->ErrorText().toStdString();
  EXPECT_EQ(view->Width(), 160);
  // 800 characters make 8835 modules, which is long but still accepted, so the limit must lie
  // above that.
  TvlxBarCodeView* below = AddBarcode(bcCode128B, QString(800, u'A'));
  below->FitToContent();
  EXPECT_EQ(below->ErrorText(), QString());
  EXPECT_GT(below->Width(), 8000);
}

TEST_F(BarcodeView, EAN13ZeroFillsItsDataAndDecodes)
{
  if (!haveTool(QStringLiteral("zbarimg"))) GTEST_SKIP() << "zbarimg is not installed";
  // Five digits are filled with zeros to twelve, then the check digit is added: 5*3 + 4 + 3*3 + 2
  // + 1*3 = 33, and 7 more reach 40.
  TvlxBarCodeView* view = AddBarcode(bcCodeEAN13, QStringLiteral("12345"));
  view->SetCalcCheckSum(true);
  view->SetZoom(3);
  // Rendering comes first because it fits and encodes the barcode; the error text and the
  // completed text below are results of that.
  const QString path = SavePng(RenderView(*view), QStringLiteral("view-ean13"));
  EXPECT_EQ(view->ErrorText(), QString());
  EXPECT_EQ(view->BarCode()->Text(), QStringLiteral("0000000123457"));
  EXPECT_EQ(ZbarDecode(path), QStringLiteral("0000000123457"));
}

TEST_F(BarcodeView, TransparentObjectDrawsItsSpacesWhite)
{
  TvlxBarCodeView* view = AddBarcode(bcCode128B, QStringLiteral("Gaps"));
  view->SetZoom(2);
  view->FitToContent();
  TBitmap bitmap;
  bitmap.SetSize(400, 200);
  // Grey is neither bar nor space colour, so a gap left unpainted shows up in the count. Its three
  // components are equal, so the byte order of the colour does not matter.
  bitmap.Canvas()->Brush()->SetColor(0x808080);
  bitmap.Canvas()->FillRect(TRect{0, 0, 400, 200});
  // The negative offsets move the view's top left corner to pixel (0, 0), so columns 0 to w - 1
  // below are exactly the view.
  view->Draw(bitmap.Canvas(), 1, 1, -view->AbsLeft(), -view->AbsTop());
  const QImage image = bitmap.Image();
  const int w = int(view->Width());
  // Along a line through the bars only black and white, no background grey.
  const int y = 20;
  EXPECT_EQ(Count(image, qRgb(0x80, 0x80, 0x80), QRect(0, y, w, 1)), 0);
  // Asking for more than a quarter of each colour rules out a strip that is free of grey only
  // because it is one solid colour.
  EXPECT_GT(Count(image, qRgb(255, 255, 255), QRect(0, y, w, 1)), w / 4);
  EXPECT_GT(Count(image, qRgb(0, 0, 0), QRect(0, y, w, 1)), w / 4);
}

TEST_F(BarcodeView, RealBoundsReachTheTextBesideTheBars)
{
  // A text wider than its bars reaches half its excess plus 2 each side.
  // Code 128 C packs two digits in 11 modules: their text is wider.
  const QString digits(40, u'1');
  TvlxBarCodeView* view = AddBarcode(bcCode128C, digits, 100);
  const TvlxRect r = view->GetRealBounds();
  TBitmap scratch;
  scratch.SetSize(1, 1);
  // The canvas serves only to measure, so one pixel is enough, but it must carry the view's font
  // to give the same text width.
  scratch.Canvas()->Font()->Assign(view->Font());
  const int textWidth = scratch.Canvas()->TextWidth(digits);
  ASSERT_GT(textWidth, view->Width());
  // For example, a text of 281 over bars of 255 has an excess of 26, which gives 13 + 2 = 15 on
  // each side.
  const Extended excess = vlxRound((textWidth - view->Width()) / 2) + 2;
  EXPECT_DOUBLE_EQ(r.Left, view->AbsLeft() - excess);
  EXPECT_DOUBLE_EQ(r.Right, view->AbsLeft() + view->Width() + excess);
  EXPECT_DOUBLE_EQ(r.Top, view->AbsTop());
  // Without the text, and for QR symbols, the bounds are the object's.
  view->SetShowText(false);
  EXPECT_DOUBLE_EQ(view->GetRealBounds().Left, view->AbsLeft());
  view->SetShowText(true);
  view->SetBarType(bcCodeQR_4);
  // As a printed line, 200 wide letters would reach far past the symbol, so equal bounds show that
  // a QR symbol's text is left out of them.
  view->SetText(QString(200, u'W'));
  const TvlxRect symbol = view->GetRealBounds();
  EXPECT_DOUBLE_EQ(symbol.Left, view->AbsLeft());
  EXPECT_DOUBLE_EQ(symbol.Right, view->AbsLeft() + view->Width());
  // UPC-A prints digits on both sides, and turned they are above and below.
  view->SetBarType(bcCodeUPC_A);
  view->SetText(QStringLiteral("12345678901"));
  view->SetCalcCheckSum(true);
  view->SetRotation(90);
  const TvlxRect turned = view->GetRealBounds();
  EXPECT_DOUBLE_EQ(turned.Top, view->AbsTop() - 8);
  EXPECT_DOUBLE_EQ(turned.Bottom, view->AbsTop() + view->Height() + 8);
  EXPECT_DOUBLE_EQ(turned.Left, view->AbsLeft());
}

TEST_F(BarcodeView, QRSymbolsHaveTheirMinimumVersionAndDecode)
{
  // "Hello" would fit version 1 with its 21 modules, so the sizes here come from the minimum each
  // type sets: version 4 gives 17 + 16 = 33, version 32 gives 17 + 128 = 145.
  const struct {
    TvlxBarcodeType Typ;
    int Modules;  // 17 + 4 x version
  } cases[] = {{bcCodeQR_4, 33}, {bcCodeQR_8, 49}, {bcCodeQR_16, 81}, {bcCodeQR_32, 145}};
  for (const auto& c : cases) {
    for (int rotation : {0, 90}) {
      TvlxBarCodeView* view = AddBarcode(c.Typ, QStringLiteral("Hello"));
      view->SetRotation(rotation);
      view->SetZoom(4);
      // At zoom 4 a margin of 16 pixels is four modules, the quiet zone a QR symbol needs around
      // it.
      const QImage image = RenderView(*view, 1, 16);
      EXPECT_EQ(view->BarCode()->GetWidth(), c.Modules);
      EXPECT_EQ(view->Width(), c.Modules * 4);
      // AddBarcode set a height of 80, so the fit must have replaced both sides to make the view
      // square, turned or not.
      EXPECT_EQ(view->Height(), view->Width());
      if (haveTool(QStringLiteral("zbarimg"))) {
        EXPECT_EQ(ZbarDecode(SavePng(image, QStringLiteral("qr-%1-%2").arg(c.Modules).arg(rotation))),
                  QStringLiteral("Hello"));
      }
    }
  }
}

TEST_F(BarcodeView, QRTurnsAQuarterCounterClockwiseAndEncodesUTF8)
{
  TBitmap upright, turned;
  // The euro sign, the dash and the smiley do not exist in Latin-1, so the text survives only if
  // it is encoded as UTF-8.
  const QString text = QStringLiteral("Größe 10 € – ☺");
  ImagenQR(text, bcCodeQR_4, 1, 0, upright);
  ImagenQR(text, bcCodeQR_4, 1, 90, turned);
  const QImage a = upright.Image(), b = turned.Image();
  const int n = a.width();
  ASSERT_EQ(b.width(), n);
  // The pixel at (x, y) moves to (y, n - 1 - x).
  int same = 0;
  // With 33 pixels a side, the top left corner (0, 0) is expected at (0, 32), the bottom left.
  // Matches are summed so that a wrong turn gives one failure and not one per pixel.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      same += a.pixel(x, y) == b.pixel(y, n - 1 - x);
  EXPECT_EQ(same, n * n);
  // Angles from 1 to 89 turn once too; 360 not at all.
  TBitmap once, full;
  ImagenQR(text, bcCodeQR_4, 1, 45, once);
  ImagenQR(text, bcCodeQR_4, 1, 360, full);
  EXPECT_EQ(once.Image(), b);
  EXPECT_EQ(full.Image(), a);
  // The skip comes this late so that the pixel comparisons above run even where the decoder is
  // missing.
  if (!haveTool(QStringLiteral("zbarimg"))) GTEST_SKIP() << "zbarimg is not installed";
  TvlxBarCodeView* view = AddBarcode(bcCodeQR_4, text);
  view->SetZoom(4);
  view->SetRotation(270);
  EXPECT_EQ(ZbarDecode(SavePng(RenderView(*view, 1, 16), QStringLiteral("qr-utf8"))), text);
}

TEST_F(BarcodeView, DataComesFromTheFieldOrTheExpression)
{
  TClientDataSet data;
  data.FieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
  data.CreateDataSet();
  data.Append();
  data.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("FROM-FIELD"));
  data.Post();
  data.First();
  auto* ds = new TvlxDBDataset(report.get());
  ds->SetName(QStringLiteral("DataSet1"));
  // The view refers to the dataset by this user name, "Data", and not by its component name,
  // "DataSet1".
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report->DataSets()->Add(ds);

  TvlxBarCodeView* bound = AddBarcode(bcCode39, QStringLiteral("OLD"));
  bound->SetDataSetName(QStringLiteral("Data"));
  bound->SetDataField(QStringLiteral("CODE"));
  // Set on purpose beside the field: when both are present the field must win, and the expression
  // must leave no trace in the text.
  bound->SetExpression(QStringLiteral("'IGNORED'"));
  TvlxBarCodeView* computed = AddBarcode(bcCode39, QStringLiteral("OLD"));
  // The expression is evaluated as script code: 6 * 7 is 42, which is joined to the X.
  computed->SetExpression(QStringLiteral("'X' + IntToStr(6 * 7)"));
  TvlxBarCodeView* fixed = AddBarcode(bcCode39, QStringLiteral("FIXED"));
  for (TvlxBarCodeView* view : {bound, computed, fixed})
    view->GetData();
  EXPECT_EQ(bound->Text(), QStringLiteral("FROM-FIELD"));
  EXPECT_EQ(computed->Text(), QStringLiteral("X42"));
  // With neither a field nor an expression, GetData leaves the text as it was set.
  EXPECT_EQ(fixed->Text(), QStringLiteral("FIXED"));
}

TEST_F(BarcodeView, SurvivesTheTemplateFormat)
{
  // The values set here differ from the defaults checked in the first test, so a property lost on
  // the way would come back as its default and fail.
  TvlxBarCodeView* view = AddBarcode(bcCodeUPC_E1, QStringLiteral("123456"));
  view->SetName(QStringLiteral("Code1"));
  view->SetCalcCheckSum(true);
  // Quotes and angle brackets have a meaning in XML, so this value also tests the escaping in both
  // directions.
  view->SetExpression(QStringLiteral("<Data.\"CODE\">"));
  view->SetHAlign(haCenter);
  view->SetRotation(270);
  view->SetShowText(false);
  view->SetWideBarRatio(2.5);
  view->SetZoom(1.5);
  view->SetColor(clYellow);
  view->SetURL(QStringLiteral("https://example.org/[1]"));
  view->Font()->SetName(QStringLiteral("Courier New"));
  TMemoryStream stream;
  report->SaveToStream(stream);
  TvlxReport copy;
  // Saving leaves the position at the end of the stream; without going back, the load would find
  // nothing to read.
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxBarCodeView*>(copy.FindObject(QStringLiteral("Code1")));
  // The cast gives null both for a missing object and for one of another class, and the assertion
  // stops before it is used.
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->BarType(), bcCodeUPC_E1);
  EXPECT_EQ(loaded->Text(), QStringLiteral("123456"));
  EXPECT_TRUE(loaded->CalcCheckSum());
  EXPECT_EQ(loaded->Expression(), QStringLiteral("<Data.\"CODE\">"));
  EXPECT_EQ(loaded->HAlign(), haCenter);
  EXPECT_EQ(loaded->Rotation(), 270);
  EXPECT_FALSE(loaded->ShowText());
  EXPECT_EQ(loaded->WideBarRatio(), 2.5);
  EXPECT_EQ(loaded->Zoom(), 1.5);
  EXPECT_EQ(loaded->Color(), clYellow);
  EXPECT_EQ(loaded->URL(), QStringLiteral("https://example.org/[1]"));
  EXPECT_EQ(loaded->Font()->Name(), QStringLiteral("Courier New"));
  // The defaults that are always stored: type, rotation, ratio and zoom.
  TvlxBarCodeView plain(nullptr);
  // A separate report holds a barcode with nothing but a name set, so the attributes found in its
  // XML are defaults written out, not changed values.
  const QByteArray xml = [&] {
    TMemoryStream s;
    TvlxReport r;
    auto* p = new TvlxReportPage(&r);
    p->SetName(QStringLiteral("Page1"));
    auto* b = new TvlxBarCodeView(p);
    b->SetName(QStringLiteral("Plain"));
    r.SaveToStream(s);
    return s.Bytes();
  }();
  for (const char* attribute : {"BarType=\"bcCode39\"", "Rotation=\"0\"", "WideBarRatio=\"2\"", "Zoom=\"1\""})
    EXPECT_TRUE(xml.contains(attribute)) << attribute << "\n" << xml.constData();
}

TEST_F(BarcodeView, RegisteredForTemplatesAndTheObjectBar)
{
  EXPECT_EQ(GetClass(QStringLiteral("TvlxBarCodeView")), TvlxBarCodeView::StaticClass());
  // FindExact and the lookups around it read global registries, so they depend on the startups run
  // in SetUp.
  const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(TvlxBarCodeView::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ButtonImageIndex, 23);
  EXPECT_EQ(item->Flags, 0);
  EXPECT_TRUE(item->Category.Contains(ctReport));
  bool listed = false;
  for (int i = 0; i < zsBindingModuleClasses()->Count(); ++i)
    listed = listed || zsBindingModuleClasses()->Items(i).Name == QLatin1String("TvlxBarcodeRTTI");
  EXPECT_TRUE(listed);
}

TEST_F(BarcodeView, ScriptsSetTypesByNameAndQRTypesByNumber)
{
  // Named after its class: BarCode1.
  TvlxBarCodeView* view = AddBarcode(bcCode39, QStringLiteral("A"));
  report->SetScriptLanguage(QStringLiteral("PascalScript"));
  // Pascal ignores case in identifiers, so Barcode1 finds the view named BarCode1. The condition
  // sets the text only if the type just assigned compares as different from another named type.
  report->ScriptText()->SetText(
      QStringLiteral("begin\n"
                     "  Barcode1.BarType := bcCodeEAN128C;\n"
                     "  if Barcode1.BarType <> bcCode_2_5_interleaved then Barcode1.Text := '013';\n"
                     "  Barcode1.Zoom := 2.5;\n"
                     "  Barcode1.CalcCheckSum := True;\n"
                     "  Barcode1.Expression := Barcode1.Name;\n"
                     "end."));
  ASSERT_TRUE(report->PrepareScript()) << report->Errors()->Text().toStdString();
  report->Script()->Execute();
  EXPECT_EQ(view->BarType(), bcCodeEAN128C);
  EXPECT_EQ(view->Text(), QStringLiteral("013"));
  EXPECT_EQ(view->Zoom(), 2.5);
  EXPECT_TRUE(view->CalcCheckSum());
  // The assignment stores the value of Name, not the source text, and keeps the capitals of the
  // real name.
  EXPECT_EQ(view->Expression(), QStringLiteral("BarCode1"));

  // The QR names are not declared: scripts use their numbers.
  report->ScriptText()->SetText(QStringLiteral("begin Barcode1.BarType := 24; end."));
  // A changed script text has to be prepared again before Execute can run it.
  ASSERT_TRUE(report->PrepareScript()) << report->Errors()->Text().toStdString();
  report->Script()->Execute();
  EXPECT_EQ(view->BarType(), bcCodeQR_8);
  report->ScriptText()->SetText(QStringLiteral("begin Barcode1.BarType := bcCodeQR_8; end."));
  // An undeclared name already fails in PrepareScript, so this script is never executed.
  EXPECT_FALSE(report->PrepareScript());
}
