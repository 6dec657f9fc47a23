/*
 * Turns the selected objects of the shown page into marked text and rebuilds objects from such
 * text. CopyText finds the selection's top-left corner, and ObjectText writes an object from a
 * temporary copy shifted by it. PasteText reads the elements back one at a time, drops what
 * Accepts refuses and settles parent, name and selection for the rest. A pasted band takes in only
 * objects that follow it in the text. Pictures travel as an index into the picture cache, which
 * must be set for them to get their image back.
 */
#include "designer/vlxDesignerClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "designer/vlxUndoBuffer.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/TypInfo.h"

namespace velmora {

namespace {

bool IsA(const TvlxComponent* Obj, TClass Class)
{
  return Obj && Obj->ClassType()->InheritsFrom(Class);
}

bool IsDMPObject(const TvlxComponent* Obj)
{
  return IsA(Obj, TvlxDMPMemoView::StaticClass()) || IsA(Obj, TvlxDMPLineView::StaticClass()) ||
         IsA(Obj, TvlxDMPCommand::StaticClass());
}

// A band of which a page holds one at most.
bool IsSingleBand(const TvlxComponent* Obj)
{
  return IsA(Obj, TvlxReportTitle::StaticClass()) || IsA(Obj, TvlxReportSummary::StaticClass()) ||
         IsA(Obj, TvlxPageHeader::StaticClass()) || IsA(Obj, TvlxPageFooter::StaticClass()) ||
         IsA(Obj, TvlxColumnHeader::StaticClass()) || IsA(Obj, TvlxColumnFooter::StaticClass());
}

// The classes text on the clipboard may create: printable report objects,
// bands, dialog components and controls.
TClass PastableClass(const QString& Name)
{
  const TClass cls = GetClass(Name);
  if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TvlxReportComponent::StaticClass())) return nullptr;
  return cls;
}

bool IsDatabaseObject(TClass Class)
{
  return Class->InheritsFrom(TvlxDataSet::StaticClass()) ||
         Class->InheritsFrom(TvlxCustomDatabase::StaticClass());
}

// A database object pasted from text stays closed: the attributes that
// would open it are dropped before it is created, and it is closed after.
void StripOpeners(TvlxXMLItem& Item)
{
  // The inner loop runs until the name is gone, so an attribute written twice goes as well.
  for (const QString& name : {QStringLiteral("Active"), QStringLiteral("Connected")})
    while (Item.PropExists(name))
      Item.DeleteProp(name);
}

void Close(TvlxComponent* Obj)
{
  if (auto* db = dynamic_cast<TvlxCustomDatabase*>(Obj)) db->SetConnected(false);
  // Active is found by its property name, so a class without it, or with one of another kind, is
  // left alone.
  if (const TPropInfo* active = GetPropInfo(Obj, u"Active"); active && active->Kind() == tkEnumeration)
    SetOrdProp(Obj, active, 0);
}

}  // namespace

TvlxClipboard::TvlxClipboard(TvlxCustomDesigner* ADesigner) : FDesigner(ADesigner) {}

QString TvlxClipboard::ObjectText(TvlxComponent* Obj, double MinLeft, double MinTop) const
{
  TvlxComponent* copy = static_cast<TvlxComponent*>(Obj->ClassType()->Create(nullptr));
  std::unique_ptr<TvlxComponent, TObjectFree> holder(copy);
  {
    TvlxPictureIndexGuard sourceIndex(Obj);
    copy->Assign(Obj);
  }
  if (auto* p = dynamic_cast<TvlxPictureView*>(copy)) {
    // The element carries the image index instead of the image; PasteText fetches the image from
    // the cache by that index.
    p->SetIsPictureStored(false);
    p->SetIsImageIndexStored(true);
  }
  copy->SetLeft(copy->Left() - MinLeft);
  // The copy has no parent, so the absolute top comes from Obj. An object at 110 in a selection
  // that starts at 100 is written with 10, whether or not it sits in a band.
  copy->SetTop(Obj->AbsTop() - MinTop);
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  serializer.SetOwner(FDesigner->Report());
  return QLatin1Char('<') + Obj->ClassName() + QStringLiteral(" Name=\"") + Obj->Name() + QLatin1Char('"') +
         serializer.ObjToXML(copy) + QStringLiteral("/>");
}

QString TvlxClipboard::CopyText() const
{
  QString text = Marker() + QStringLiteral("\n\r");
  TList* selection = FDesigner->SelectedObjects();
  auto selected = [selection](TvlxComponent* c) { return selection->IndexOf(c) >= 0; };
  double minLeft = 100000, minTop = 100000;
  for (int i = 0; i < selection->Count(); ++i) {
    auto* c = static_cast<TvlxComponent*>(selection->Items(i));
    if (c == FDesigner->Page() || c == FDesigner->Report()) continue;
    minLeft = std::min(minLeft, double(c->AbsLeft()));
    minTop = std::min(minTop, double(c->AbsTop()));
  }
  TvlxComponent* page = FDesigner->Page();
  if (!page) return text;
  for (TvlxComponent* c : std::vector<TvlxComponent*>(page->AllObjects())) {
    if (!selected(c)) continue;
    text += ObjectText(c, minLeft, minTop);
    if (!dynamic_cast<TvlxBand*>(c)) continue;
    const auto& children = c->Objects();
    // A band selected without its children takes all of them along. Once one child is selected
    // too, the outer loop copies just the selected ones.
    if (std::none_of(children.begin(), children.end(), selected))
      for (TvlxComponent* child : children)
        text += ObjectText(child, minLeft, minTop);
  }
  return text;
}

void TvlxClipboard::Copy()
{
  QGuiApplication::clipboard()->setText(CopyText());
}

bool TvlxClipboard::PasteAvailable() const
{
  try {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->text().startsWith(Marker());
  } catch (...) {
    return false;
  }
}

std::vector<TvlxComponent*> TvlxClipboard::Paste()
{
  return PasteText(QGuiApplication::clipboard()->text());
}

bool TvlxClipboard::Accepts(TvlxComponent* Obj) const
{
  TvlxComponent* page = FDesigner->Page();
  const bool reportPage = IsA(page, TvlxReportPage::StaticClass());
  const bool dialogPage = IsA(page, TvlxDialogPage::StaticClass());
  const bool dmpPage = IsA(page, TvlxDMPPage::StaticClass());
  const bool dialogComponent = IsA(Obj, TvlxDialogComponent::StaticClass());
  const bool dialogControl = IsA(Obj, TvlxDialogControl::StaticClass());
  if (dialogControl && reportPage) return false;
  if (dialogPage && !dialogComponent && !dialogControl) return false;
  // DMP objects go on DMP pages only, and bands are the one other kind such a page takes.
  if (IsDMPObject(Obj) && !dmpPage) return false;
  if (dmpPage && !dynamic_cast<TvlxBand*>(Obj) && !IsDMPObject(Obj)) return false;
  if (IsA(page, TvlxDataPage::StaticClass()) && !IsA(Obj, TvlxCustomLineView::StaticClass()) &&
      !IsA(Obj, TvlxCustomMemoView::StaticClass()) && !IsA(Obj, TvlxShapeView::StaticClass()) &&
      !dialogComponent)
    return false;
  return true;
}

std::vector<TvlxComponent*> TvlxClipboard::PasteText(const QString& Text)
{
  std::vector<TvlxComponent*> pasted;
  TvlxComponent* page = FDesigner->Page();
  TvlxReport* report = FDesigner->Report();
  TList* selection = FDesigner->SelectedObjects();
  // The selection is emptied before the text is checked, so text without the marker leaves it
  // empty.
  selection->Clear();
  if (!page || !Text.startsWith(Marker())) return pasted;

  // The pairs stand before the single characters in the pattern, so the line feed and carriage
  // return after the marker count as one break, and removing the first line leaves just the XML.
  QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\n\r|\r|\n")));
  lines.removeFirst();
  const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8();
  TMemoryStream stream;
  stream.Write(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  TvlxXMLSerializer serializer(stream);
  serializer.SetOwner(report);

  auto atEnd = [&] {
    // Trailing white space must not be read as another element.
    for (int64_t i = stream.Position(); i < stream.Size(); ++i)
      if (!QChar(stream.Memory()[i]).isSpace()) return false;
    return true;
  };
  while (!atEnd()) {
    TvlxXMLItem item;
    {
      TvlxXMLReader reader(stream);
      reader.ReadRootItem(&item, false);
    }
    const TClass cls = PastableClass(item.Name());
    // An unusable class ends the paste and keeps what came before, while an object the page
    // refuses is only skipped.
    if (!cls) break;
    const QString name = item.GetProp(QStringLiteral("Name"));
    // The name is held back until it is known whether the report already uses it.
    item.DeleteProp(QStringLiteral("Name"));
    if (IsDatabaseObject(cls)) StripOpeners(item);
    TvlxComponent* obj = serializer.ReadComponentStr(report, cls, nullptr, item.Text(), false);
    if (!obj) break;
    obj->SetParent(nullptr);
    if (IsDatabaseObject(cls)) Close(obj);

    bool refused = !Accepts(obj);
    // A second band of the same class is refused. Its contents are still read, and go to another
    // pasted band around them or to the page.
    if (!refused && IsSingleBand(obj))
      for (TvlxComponent* c : page->Objects())
        if (c->ClassType() == obj->ClassType()) refused = true;
    if (refused) {
      obj->Free();
      continue;
    }

    if (auto* p = dynamic_cast<TvlxPictureView*>(obj); p && FPictureCache)
      FPictureCache->GetPicture(p->ImageIndex(), p->Picture());
    pasted.push_back(obj);
    if (dynamic_cast<TvlxBand*>(obj)) {
      obj->SetParent(page);
    } else {
      TvlxComponent* band = nullptr;
      // The tops in the text share one origin, so a band is matched by position, the latest pasted
      // first. With a band at 50 that is 40 high, an object at 60 goes into it with top 10, and
      // one at 90 is outside.
      for (auto it = pasted.rbegin(); it != pasted.rend() && !band; ++it)
        if (dynamic_cast<TvlxBand*>(*it) && (*it)->Top() <= obj->Top() &&
            obj->Top() < (*it)->Top() + (*it)->Height())
          band = *it;
      if (band) {
        obj->SetTop(obj->Top() - band->Top());
        obj->SetParent(band);
      } else {
        obj->SetParent(page);
      }
    }

    TvlxComponent* named = name.isEmpty() ? nullptr : report->FindObject(name);
    if (name.isEmpty() || (named && named != obj)) {
      obj->CreateUniqueName();
    } else {
      try {
        // SetName can refuse the name from the text; the object then gets a generated one, as it
        // does when the name is taken.
        obj->SetName(name);
      } catch (const Exception&) {
        obj->CreateUniqueName();
      }
    }
    obj->SetGroupIndex(0);
    FDesigner->Objects()->Add(obj);
    // A pasted band is selected without the objects inside it.
    if (obj->Parent() == page) selection->Add(obj);
    obj->OnPaste();
  }
  if (selection->Count() == 0) selection->Add(page);
  return pasted;
}

}  // namespace velmora
