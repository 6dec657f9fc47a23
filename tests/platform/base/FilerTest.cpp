/*
 * Exercises the binary property stream value by value, comparing with literal bytes where the
 * exact form matters and reading the same bytes back. Above single values, a sample object defines
 * properties through paired read and write callbacks, while a second object accepts any property
 * and skips its value. The conversion between doubles and 80-bit floats is checked separately,
 * against known patterns and against the processor. The last tests feed deep, truncated and
 * randomly altered streams, where a read must either finish or raise the read error.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

QByteArray FilerHex(const char* text)
{
  return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An object with the kinds of defined values templates carry: two integers
// as dialog components store their position, a list of one-string lists as
// the report stores its datasets, and a binary block as pictures do.
class TSample : public TPersistent {
 public:
  int Left = 0;
  int Top = 0;
  QStringList Items;
  QByteArray Blob;
  bool StoreBlob = false;

  // Serves both directions: a reader picks the first callback, a writer the second. The order of
  // the calls is the order in the written stream, which the byte-for-byte test relies on. Both
  // positions are written even when they are 0.
  void DefineProperties(TFiler* Filer) override
  {
    Filer->DefineProperty(
        QStringLiteral("pLeft"), [this](TReader& R) { Left = R.ReadInteger(); },
        [this](TWriter& W) { W.WriteInteger(Left); }, true);
    Filer->DefineProperty(
        QStringLiteral("pTop"), [this](TReader& R) { Top = R.ReadInteger(); },
        [this](TWriter& W) { W.WriteInteger(Top); }, true);
    Filer->DefineProperty(
        QStringLiteral("Datasets"),
        [this](TReader& R) {
          // Reading replaces the old entries instead of adding to them. Both loops stop at an end
          // mark without consuming it, so each needs its own ReadListEnd; otherwise the inner mark
          // would also end the outer list.
          Items.clear();
          R.ReadListBegin();
          while (!R.EndOfList()) {
            R.ReadListBegin();
            while (!R.EndOfList())
              Items.append(R.ReadString());
            R.ReadListEnd();
          }
          R.ReadListEnd();
        },
        [this](TWriter& W) {
          // Each string is wrapped in a list of its own. For the items a and b the value is 01,
          // then 01 06 01 61 00, then 01 06 01 62 00, and a final 00.
          W.WriteListBegin();
          for (const QString& item : Items) {
            W.WriteListBegin();
            W.WriteString(item);
            W.WriteListEnd();
          }
          W.WriteListEnd();
        },
        !Items.isEmpty());
    // The block is stored with its length in front, so ReadToEnd stops at the end of the block and
    // not at the end of the whole stream. A separate flag decides about writing, which lets an
    // empty block be stored as well.
    Filer->DefineBinaryProperty(
        QStringLiteral("Picture"), [this](TStream& S) { Blob = S.ReadToEnd(); },
        [this](TStream& S) { S.WriteBytes(Blob); }, StoreBlob);
  }
};

// Takes any property and skips its value: reads the structure of a stream.
class TSkipAll : public TPersistent {
 public:
  int Count = 0;
  void DefineProperties(TFiler* Filer) override
  {
    auto* reader = dynamic_cast<TReader*>(Filer);
    if (!reader) return;
    // Defines whatever name the reader has just met, so the lookup succeeds for any property. A
    // writer has no such name, hence the early return above.
    Filer->DefineProperty(
        reader->PropName(),
        [this](TReader& R) {
          // The value has to be consumed completely, or the reader would take its bytes for the
          // next property name. The count rises only after that, so a value that raises is not
          // counted.
          R.SkipValue();
          ++Count;
        },
        nullptr, false);
  }
};

QByteArray WriteWith(const std::function<void(TWriter&)>& write)
{
  TMemoryStream stream;
  TWriter writer(stream);
  write(writer);
  return stream.Bytes();
}

}  // namespace

TEST(Filer, IntegersTakeTheSmallestForm)
{
  // The pairs sit at the limits of each form. 127 still fits one byte, but 128 would be 80, which
  // reads as -128, so it takes the 16-bit form 80 00. In the same way 2147483648 is one more than
  // 32 bits can hold and moves to the 64-bit tag 13.
  const struct {
    int64_t value;
    const char* bytes;
  } cases[] = {
      {0, "02 00"},
      {-128, "02 80"},
      {127, "02 7F"},
      {128, "03 80 00"},
      {-32768, "03 00 80"},
      {32768, "04 00 80 00 00"},
      {-2147483648LL, "04 00 00 00 80"},
      {2147483648LL, "13 00 00 00 80 00 00 00 00"},
      {std::numeric_limits<int64_t>::min(), "13 00 00 00 00 00 00 00 80"},
  };
  for (const auto& c : cases) {
    const QByteArray bytes = WriteWith([&](TWriter& W) { W.WriteInteger(c.value); });
    EXPECT_EQ(bytes.toHex(' ').toUpper(), QByteArray(c.bytes)) << c.value;
    TBytesStream stream(bytes);
    TReader reader(stream);
    // ReadInt64 accepts all of the integer forms, whatever their width.
    EXPECT_EQ(reader.ReadInt64(), c.value);
    // ReadInteger is tried only on values that fit 32 bits; the stream is set back because the
    // read above has used it up.
    if (c.value >= std::numeric_limits<int32_t>::min() && c.value <= std::numeric_limits<int32_t>::max()) {
      stream.SetPosition(0);
      EXPECT_EQ(reader.ReadInteger(), c.value);
    }
  }
  // ReadInteger does not take a 64-bit value.
  TBytesStream stream(FilerHex("13 00 00 00 80 00 00 00 00"));
  TReader reader(stream);
  EXPECT_THROW(reader.ReadInteger(), EReadError);
}

TEST(Filer, EveryValueTagRoundTrips)
{
  const QString wide = QString::fromUtf8("Grüße – 日本");
  // Longer than the 255 characters a one-byte length can state, so it takes the long form with a
  // four-byte length: 0C, then 2C 01 00 00 for 300.
  const QString longAscii(300, u'x');
  const QByteArray bytes = WriteWith([&](TWriter& W) {
    W.WriteListBegin();
    W.WriteInteger(-5);
    W.WriteInteger(1000);
    W.WriteInteger(100000);
    // Keeps the 64-bit form even for a small number, where WriteInteger would give 02 07.
    W.WriteInt64(7);
    W.WriteFloat(0.1);
    W.WriteString(QStringLiteral("abc"));
    W.WriteIdent(QStringLiteral("fsBold"));
    W.WriteBoolean(false);
    W.WriteBoolean(true);
    W.WriteBinary(QByteArray("\x00\x01\xff", 3));
    W.WriteSet({QStringLiteral("fsBold"), QStringLiteral("fsItalic")});
    W.WriteString(longAscii);
    W.WriteIdent(QStringLiteral("nil"));
    // A collection is a tag followed by one list per item. Of the two ends below, the first closes
    // the item and the second the collection.
    W.WriteValue(vaCollection);
    W.WriteListBegin();
    W.WritePropName(QStringLiteral("Name"));
    W.WriteString(QStringLiteral("item"));
    W.WriteListEnd();
    W.WriteListEnd();
    W.WriteSingle(1.5f);
    W.WriteCurrency(123456);
    W.WriteDate(45000.25);
    W.WriteWideString(wide);
    W.WriteString(wide);
    W.WriteDouble(-2.75);
    W.WriteListEnd();
  });
  // Covers the stream up to the length of the long string; the rest is checked by reading it back.
  // FB is -5 in one byte, E8 03 is 1000 and A0 86 01 00 is 100000, low byte first.
  const char* expected =
      "01 02 FB 03 E8 03 04 A0 86 01 00 13 07 00 00 00 00 00 00 00 "
      "05 00 D0 CC CC CC CC CC CC FB 3F "
      "06 03 61 62 63 07 06 66 73 42 6F 6C 64 08 09 0A 03 00 00 00 00 01 FF "
      "0B 06 66 73 42 6F 6C 64 08 66 73 49 74 61 6C 69 63 00 0C 2C 01 00 00";
  EXPECT_TRUE(bytes.startsWith(FilerHex(expected)));

  TBytesStream stream(bytes);
  TReader reader(stream);
  reader.ReadListBegin();
  // NextValue only looks at the tag, so the read after it still finds the complete value.
  EXPECT_EQ(reader.NextValue(), vaInt8);
  EXPECT_EQ(reader.ReadInteger(), -5);
  EXPECT_EQ(reader.ReadInteger(), 1000);
  EXPECT_EQ(reader.ReadInteger(), 100000);
  EXPECT_EQ(reader.NextValue(), vaInt64);
  EXPECT_EQ(reader.ReadInt64(), 7);
  EXPECT_EQ(reader.ReadFloat(), 0.1);
  EXPECT_EQ(reader.ReadString(), QStringLiteral("abc"));
  EXPECT_EQ(reader.ReadIdent(), QStringLiteral("fsBold"));
  EXPECT_FALSE(reader.ReadBoolean());
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_EQ(reader.ReadBinary(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(reader.ReadSet(), QStringList({QStringLiteral("fsBold"), QStringLiteral("fsItalic")}));
  EXPECT_EQ(reader.NextValue(), vaLString);
  EXPECT_EQ(reader.ReadString(), longAscii);
  EXPECT_EQ(reader.ReadIdent(), QStringLiteral("nil"));
  // Checks the tag and moves past it, leaving the reader at the first item.
  reader.CheckValue(vaCollection);
  reader.ReadListBegin();
  // A property name has a length but no tag, so it is read with ReadStr. ReadString would take the
  // length byte for a tag.
  EXPECT_EQ(reader.ReadStr(), QStringLiteral("Name"));
  EXPECT_EQ(reader.ReadString(), QStringLiteral("item"));
  reader.ReadListEnd();
  reader.ReadListEnd();
  EXPECT_EQ(reader.NextValue(), vaSingle);
  EXPECT_EQ(reader.ReadSingle(), 1.5f);
  EXPECT_EQ(reader.ReadCurrency(), 123456);
  EXPECT_EQ(reader.NextValue(), vaDate);
  EXPECT_EQ(reader.ReadDate(), 45000.25);
  EXPECT_EQ(reader.NextValue(), vaWString);
  EXPECT_EQ(reader.ReadWideString(), wide);
  EXPECT_EQ(reader.NextValue(), vaUTF8String);
  // The same text as above, but WriteString picks UTF-8 once a string leaves ASCII, while
  // WriteWideString stays with 16-bit characters.
  EXPECT_EQ(reader.ReadString(), wide);
  EXPECT_EQ(reader.NextValue(), vaDouble);
  EXPECT_EQ(reader.ReadDouble(), -2.75);
  EXPECT_TRUE(reader.EndOfList());
  reader.ReadListEnd();
  EXPECT_TRUE(reader.EndOfStream());

  // The same stream skipped as one value.
  stream.SetPosition(0);
  // Skipping a list skips everything nested in it, so one call reaches the end of the stream.
  reader.SkipValue();
  EXPECT_TRUE(reader.EndOfStream());
}

TEST(Filer, StringAndIdentForms)
{
  // Some identifiers have a tag of their own and are recognised without regard to case; no text is
  // written for them.
  EXPECT_EQ(WriteWith([](TWriter& W) { W.WriteIdent(QStringLiteral("TRUE")); }), FilerHex("09"));
  EXPECT_EQ(WriteWith([](TWriter& W) { W.WriteIdent(QStringLiteral("Null")); }), FilerHex("00"));
  // The length counts bytes, here 2 for a single character. The wide form below counts characters:
  // 2 stands for four bytes of data.
  EXPECT_EQ(WriteWith([](TWriter& W) { W.WriteString(QString::fromUtf8("é")); }),
            FilerHex("14 02 00 00 00 C3 A9"));
  EXPECT_EQ(WriteWith([](TWriter& W) { W.WriteWideString(QStringLiteral("ab")); }),
            FilerHex("12 02 00 00 00 61 00 62 00"));
  EXPECT_EQ(WriteWith([](TWriter& W) { W.WriteChar(u'Z'); }), FilerHex("06 01 5A"));
  // A name has a one-byte length, so 255 characters are the limit and 256 must raise instead of
  // being cut.
  EXPECT_THROW(WriteWith([](TWriter& W) { W.WriteStr(QString(256, u'n')); }), EWriteError);

  // Byte strings from older writers: UTF-8 when valid, else windows-1252.
  TBytesStream stream(FilerHex("06 02 C3 A9 06 01 E9 0C 01 00 00 00 E9 07 03 61 62 63 08 0D"));
  TReader reader(stream);
  EXPECT_EQ(reader.ReadString(), QString::fromUtf8("é"));
  // E9 alone is not valid UTF-8, so it is taken as a single windows-1252 character. C3 A9 before
  // it is valid and gives the same letter.
  EXPECT_EQ(reader.ReadChar(), QChar(0xE9));
  EXPECT_EQ(reader.ReadString(), QString::fromUtf8("é"));
  EXPECT_EQ(reader.ReadIdent(), QStringLiteral("abc"));
  // Tags without text come back as their names, so a caller that expects an identifier needs no
  // special case for them.
  EXPECT_EQ(reader.ReadIdent(), QStringLiteral("False"));
  EXPECT_EQ(reader.ReadIdent(), QStringLiteral("nil"));

  // Byte strings as stored; wide and UTF-8 strings in the ANSI code page.
  TBytesStream raw(FilerHex("06 02 C3 28 0C 01 00 00 00 E9 14 02 00 00 00 C3 A9 12 01 00 00 00 E9 00 02 05"));
  TReader rawReader(raw);
  // C3 28 is not valid UTF-8 and is returned untouched, with no attempt to decode it.
  EXPECT_EQ(rawReader.ReadByteString(), FilerHex("C3 28"));
  EXPECT_EQ(rawReader.ReadByteString(), FilerHex("E9"));
  EXPECT_EQ(rawReader.ReadByteString(), FilerHex("C3 A9"));
  EXPECT_EQ(rawReader.ReadByteString(), FilerHex("C3 A9"));
  // What is left is an integer, which is not a string in any form.
  EXPECT_THROW(rawReader.ReadByteString(), EReadError);
}

TEST(Filer, Extended80Conversion)
{
  // The bytes are a 64-bit mantissa, low byte first, with its leading one stored, then the sign
  // and a 15-bit exponent biased by 16383. 12.5 is 1.5625 times 2 to the 3rd: the exponent is
  // 16383 + 3 = 0x4002 and the top mantissa byte 128 * 1.5625 = 0xC8. The smallest double, 2 to
  // the -1074, is an ordinary number here with exponent 16383 - 1074 = 0x3BCD.
  const struct {
    double value;
    const char* bytes;
  } exact[] = {
      {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
      {-2.0, "00 00 00 00 00 00 00 80 00 C0"},
      {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "00 00 00 00 00 00 00 00 00 80"},
      {12.5, "00 00 00 00 00 00 00 C8 02 40"},
      {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
      {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
  };
  for (const auto& c : exact) {
    uint8_t raw[10];
    DoubleToExtended80(c.value, raw);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(raw), 10), FilerHex(c.bytes)) << c.value;
    const double back = Extended80ToDouble(raw);
    // Compared as bytes because == treats 0.0 and -0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.value;
  }
  // 0.1 as an 80-bit writer rounds it reads back as the nearest double.
  const QByteArray tenth = FilerHex("CD CC CC CC CC CC CC CC FB 3F");
  // This mantissa uses all 64 bits, so it has to be rounded to the 53 of a double, not just
  // copied.
  EXPECT_EQ(Extended80ToDouble(reinterpret_cast<const uint8_t*>(tenth.constData())), 0.1);
  // Out of the double range: infinity and zero; NaN stays NaN.
  const QByteArray huge = FilerHex("00 00 00 00 00 00 00 80 FE 7F");
  EXPECT_TRUE(std::isinf(Extended80ToDouble(reinterpret_cast<const uint8_t*>(huge.constData()))));
  const QByteArray tiny = FilerHex("00 00 00 00 00 00 00 80 01 00");
  EXPECT_EQ(Extended80ToDouble(reinterpret_cast<const uint8_t*>(tiny.constData())), 0.0);
  uint8_t raw[10];
  DoubleToExtended80(std::numeric_limits<double>::quiet_NaN(), raw);
  EXPECT_TRUE(std::isnan(Extended80ToDouble(raw)));

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
  // The x87 unit is the oracle: random normal and subnormal 80-bit values.
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    uint8_t bytes[16] = {};
    uint64_t mantissa = random();
    int exponent;
    switch (i % 4) {
      case 0:  // around the double's subnormal range
        // Goes from the smallest normal double, 2 to the -1022, down to 2 to the -1091. That
        // passes the last subnormal at -1074, so results that become zero are covered as well.
        exponent = 16383 - 1022 - int(random() % 70);
        break;
      case 1:  // around the overflow edge
        // The powers run from 1020 to 1027. A double ends at 1023, so both finite results and
        // infinities occur.
        exponent = 16383 + 1020 + int(random() % 8);
        break;
      default:
        // Stops at 0x7FFE, because 0x7FFF marks infinities and NaN, which are checked above.
        exponent = int(random() % 0x7FFF);
    }
    // The leading one is stored explicitly: it must be set for a normal number and clear when the
    // exponent is 0. Other combinations are not valid operands for the processor.
    if (exponent != 0)
      mantissa |= uint64_t(1) << 63;
    else
      mantissa &= ~(uint64_t(1) << 63);
    // For a normal result the low 11 bits are dropped, and 0x400 is exactly half of the last kept
    // place. With 0x400 the kept part is even and the tie rounds down; 0xC00 also sets the lowest
    // kept bit, so the tie rounds up to even.
    if (i % 3 == 0)  // ties and near-ties in the low bits
      mantissa = (mantissa & ~uint64_t(0xFFF)) | (random() % 2 ? 0x400 : 0xC00);
    const uint16_t signExponent = uint16_t((random() % 2 ? 0x8000 : 0) | exponent);
    std::memcpy(bytes, &mantissa, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double extended;
    // A long double takes 16 bytes in memory on some of these targets and 12 on others, though 10
    // carry the value.
    std::memcpy(&extended, bytes, sizeof extended < 16 ? sizeof extended : 16);
    const double expected = double(extended);
    const double actual = Extended80ToDouble(bytes);
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0)
        << std::hex << mantissa << " " << signExponent;
    // Every double converts exactly.
    uint64_t doubleBits = random();
    double value;
    std::memcpy(&value, &doubleBits, sizeof value);
    // NaN never equals itself, so the last comparison would fail for it.
    if (std::isnan(value)) continue;
    uint8_t converted[10];
    DoubleToExtended80(value, converted);
    const long double wide = value;
    // Compares the 10 bytes that hold the value; the rest of a long double is padding.
    ASSERT_EQ(std::memcmp(converted, &wide, 10), 0) << value;
    ASSERT_EQ(Extended80ToDouble(converted), value);
  }
#endif
}

TEST(Filer, HandWrittenDefinedProperties)
{
  // A dialog component's position and a report's dataset block, as templates
  // carry them in their PropData attribute.
  const QByteArray position = FilerHex("05 70 4C 65 66 74 02 0A 04 70 54 6F 70 03 2C 01");
  // The entries are 05 "pLeft" with 02 0A, which is 10, and 04 "pTop" with 03 2C 01, which is 300.
  // No end mark follows: the end of the data ends the properties.
  TBytesStream stream(position);
  TReader reader(stream);
  TSample sample;
  reader.ReadProperties(&sample);
  EXPECT_EQ(sample.Left, 10);
  EXPECT_EQ(sample.Top, 300);

  const QByteArray datasets = FilerHex(
      "08 44 61 74 61 73 65 74 73 01"
      " 01 06 22 44 61 74 61 53 65 74 3D 22 43 75 73 74 6F 6D 65 72 73 22 20 44 61 74 61 53 65 74 4E 61 "
      "6D 65 3D"
      " 22 22 00"
      " 01 06 0F 44 61 74 61 53 65 74 4E 61 6D 65 3D 22 4F 22 00"
      " 00"
      " 07 50 69 63 74 75 72 65 0A 02 00 00 00 AB CD");
  TBytesStream datasetStream(datasets);
  TReader datasetReader(datasetStream);
  // Reads into the same sample. Properties the stream does not name keep their values, and the
  // picture ends up as the two bytes announced by its length.
  datasetReader.ReadProperties(&sample);
  EXPECT_EQ(sample.Items, QStringList({QStringLiteral("DataSet=\"Customers\" DataSetName=\"\""),
                                       QStringLiteral("DataSetName=\"O\"")}));
  EXPECT_EQ(sample.Blob, FilerHex("AB CD"));

  // Written back byte for byte.
  TSample copy;
  copy.Left = 10;
  copy.Top = 300;
  copy.Items = sample.Items;
  copy.Blob = sample.Blob;
  copy.StoreBlob = true;
  TMemoryStream out;
  TWriter writer(out);
  writer.WriteProperties(&copy);
  // The copy holds the values of both streams, and its definition order puts the position before
  // the datasets, so the output is the two joined.
  EXPECT_EQ(out.Bytes(), position + datasets);
}

TEST(Filer, UnknownPropertiesAndBadValues)
{
  TSample sample;
  // The last three rows announce far more data than follows. 7FFFFFFF is the largest signed 32-bit
  // length, 80000000 would be negative if taken as signed, and 40000000 wide characters need twice
  // as many bytes, which no longer fits 31 bits. All of them must end as an ordinary read error.
  const struct {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"05 70 57 69 64 65 02 01", "Property pWide does not exist"},
      {"05 70 4C 65 66 74 06 01 41", "Invalid property value"},
      {"05 70 4C 65 66 74 02", "Stream read error"},
      {"05 70 4C 65 66 74 16", "Invalid value type 22 in property stream"},
      {"05 70 4C 65", "Stream read error"},
      {"08 44 61 74 61 73 65 74 73 01 01 0C FF FF FF 7F 41", "Stream read error"},
      {"08 44 61 74 61 73 65 74 73 01 01 0C 00 00 00 80", "Stream read error"},
      {"08 44 61 74 61 73 65 74 73 01 01 12 00 00 00 40 41 00", "Stream read error"},
  };
  for (const auto& c : cases) {
    TBytesStream stream(FilerHex(c.bytes));
    TReader reader(stream);
    try {
      reader.ReadProperties(&sample);
      ADD_FAILURE() << c.bytes;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.bytes;
    }
  }
  // Names match without regard to case; a vaNull where a name starts ends the properties.
  TBytesStream stream(FilerHex("05 50 4C 45 46 54 02 07 00 05 70 54 6F 70 02 01"));
  TReader reader(stream);
  reader.ReadProperties(&sample);
  EXPECT_EQ(sample.Left, 7);
  EXPECT_EQ(sample.Top, 0);
}

TEST(Filer, NestingIsBounded)
{
  // Property "n" holding 200 nested lists.
  const QByteArray deep = FilerHex("01 6E") + QByteArray(200, char(vaList)) + QByteArray(200, char(vaNull));
  TBytesStream stream(deep);
  TReader reader(stream);
  TSkipAll skipAll;
  EXPECT_THROW(reader.ReadProperties(&skipAll), EReadError);

  const QByteArray shallow = FilerHex("01 6E") + QByteArray(10, char(vaList)) + QByteArray(10, char(vaNull));
  TBytesStream shallowStream(shallow);
  TReader shallowReader(shallowStream);
  shallowReader.ReadProperties(&skipAll);
  // The ten nested lists are one value of one property. The same object was used for the deep
  // stream, but that skip raised before it could count.
  EXPECT_EQ(skipAll.Count, 1);
}

TEST(Filer, TruncatedAndMutatedStreamsRaiseCleanly)
{
  TSample source;
  source.Left = -70000;
  source.Top = 5;
  // One string each for the short, the UTF-8 and the long form, so cuts and edits hit all three.
  source.Items = {QStringLiteral("Name=\"x\""), QString::fromUtf8("Ü"), QString(400, u'y')};
  source.Blob = QByteArray(50, '\x7f');
  source.StoreBlob = true;
  const QByteArray valid = WriteWith([&](TWriter& W) {
    W.WriteProperties(&source);
    W.WritePropName(QStringLiteral("Extra"));
    W.WriteValue(vaCollection);
    // Puts an integer between the collection's tag and the item's list, so skipping meets more
    // than plain lists there.
    W.WriteInteger(3);
    W.WriteListBegin();
    W.WritePropName(QStringLiteral("Value"));
    W.WriteFloat(2.5);
    W.WritePropName(QStringLiteral("Kinds"));
    W.WriteSet({QStringLiteral("a")});
    W.WriteListEnd();
    W.WriteListEnd();
  });

  // Every proper prefix ends in an error, never past the data.
  for (qsizetype length = 1; length < valid.size(); ++length) {
    TBytesStream stream(valid.left(length));
    TReader reader(stream);
    TSkipAll skipAll;
    try {
      reader.ReadProperties(&skipAll);
      // A prefix may end exactly between two properties.
      EXPECT_TRUE(reader.EndOfStream());
    } catch (const EReadError&) {
    }
  }

  // Random mutations (fixed seed): each read ends or raises EReadError.
  std::mt19937 random(4124);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    QByteArray mutated = valid;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const qsizetype at = qsizetype(random() % mutated.size());
      switch (random() % 3) {
        case 0:
          mutated[at] = char(random());
          break;
        case 1:
          // Takes out one to eight bytes; near the end of the data fewer are left and the removal
          // stops there.
          mutated.remove(at, 1 + qsizetype(random() % 8));
          break;
        default:
          // Inserted bytes stay below 24, the range where the tags used in these tests lie, so
          // many of them turn into a plausible but misplaced value.
          mutated.insert(at, char(random() % 24));
      }
      // Keeps the size above zero for the modulo in the next edit.
      if (mutated.isEmpty()) mutated = valid;
    }
    TBytesStream stream(mutated);
    TReader reader(stream);
    TSkipAll skipAll;
    TSample sample;
    try {
      // Odd rounds skip values by structure alone; even rounds go through the typed callbacks of
      // the sample, which expect particular values. Any exception other than the read error leaves
      // the loop and fails the test.
      reader.ReadProperties(round % 2 ? static_cast<TPersistent*>(&skipAll) : &sample);
    } catch (const EReadError&) {
      ++failures;
    }
  }
  // Without a single failure the edits would not have reached the error paths, and the loop would
  // prove nothing.
  EXPECT_GT(failures, 0);
}
