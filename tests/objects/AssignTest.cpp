// Assign between report objects of one class: the copy is the object that
// reading the source's saved template text gives, for every registered
// object class with every published value changed from its default.
#include <gtest/gtest.h>

#include "ObjectPicture.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class AssignCopy : public ObjectFixture {};

// Sets every writable published value of Obj (sub-objects too) to one that
// is not its default; values a setter refuses are left.
void ChangeValues(TObject* Obj, int Depth = 0)
{
  for (const auto& prop : GetPropList(Obj)) {
    if (SameName(prop->Name(), u"Name")) continue;
    try {
      switch (prop->Kind()) {
        case tkInteger:
        case tkInt64:
          if (prop->IsWritable()) SetOrdProp(Obj, prop.get(), 7);
          break;
        case tkEnumeration:
          if (prop->IsWritable()) SetOrdProp(Obj, prop.get(), prop->PropType()->MaxValue());
          break;
        case tkSet:
          if (prop->IsWritable()) SetOrdProp(Obj, prop.get(), 1);
          break;
        case tkFloat:
          if (prop->IsWritable()) SetFloatProp(Obj, prop.get(), 12.375);
          break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
          // Text that writing escapes, with a reference written as text.
          if (prop->IsWritable()) SetStrProp(Obj, prop.get(), QStringLiteral("a&quot;<b>\r\n\t&c \u00e9"));
          break;
        case tkVariant:
          if (prop->IsWritable()) SetVariantProp(Obj, prop.get(), Variant(QStringLiteral("v<1>")));
          break;
        case tkClass:
          if (prop->IsComponentRef()) break;
          if (auto* list = dynamic_cast<TStrings*>(GetObjectProp(Obj, prop.get())))
            list->SetText(QStringLiteral("first &amp;\r\nsecond"));
          else if (TObject* sub = GetObjectProp(Obj, prop.get()); sub && Depth < 3)
            ChangeValues(sub, Depth + 1);
          break;
        default:
          break;
      }
    } catch (const Exception&) {
    }
  }
}

// The template text of one object alone, default values included.
QByteArray SavedText(TvlxComponent* Obj)
{
  TMemoryStream stream;
  Obj->SaveToStream(stream, false, true, false);
  return stream.Bytes();
}

}  // namespace

TEST_F(AssignCopy, EqualsReadingTheSourceText)
{
  std::vector<TvlxComponentClass> classes{TvlxMasterData::StaticClass(), TvlxReportPage::StaticClass()};
  TvlxObjectCollection* registry = vlxObjectRegistry();
  for (int i = 0; i < registry->Count(); ++i)
    if (TvlxComponentClass c = registry->GetItem(i)->ClassRef) classes.push_back(c);
  ASSERT_GT(classes.size(), 10u);

  for (TvlxComponentClass c : classes) {
    SCOPED_TRACE(c->ClassName().toStdString());
    auto* source = static_cast<TvlxComponent*>(c->Create(band));
    ChangeValues(source);
    std::unique_ptr<TvlxComponent> fresh(static_cast<TvlxComponent*>(c->Create(nullptr)));
    std::unique_ptr<TvlxComponent> copied(static_cast<TvlxComponent*>(c->Create(nullptr)));
    // Each text as soon as its object is made: setting a radio button or a
    // speed button down releases the others of its group.
    TMemoryStream text;
    source->SaveToStream(text, false, true, false);
    ASSERT_TRUE(TvlxXMLSerializer::CanCopy(source, copied.get()));
    copied->Assign(source);
    const QByteArray copiedText = SavedText(copied.get());
    std::unique_ptr<TvlxComponent> read(static_cast<TvlxComponent*>(c->Create(nullptr)));
    text.SetPosition(0);
    read->LoadFromStream(text);

    EXPECT_EQ(copiedText.toStdString(), SavedText(read.get()).toStdString());
    EXPECT_NE(copiedText, SavedText(fresh.get()));
    source->Free();
  }
}
