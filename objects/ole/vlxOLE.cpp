/*
 * Carries an embedded document's bytes between templates, data fields and a view, which draws a
 * stock picture in their place. The bytes live in the view's container: the template's binary
 * value and GetData both fill it through LoadFromStream, and a load replaces what was there.
 * Start-up registers the view class before its script binding, and shutdown undoes the two in
 * reverse order.
 */
#include "objects/ole/vlxOLE.h"

#include "core/vlxDataSet.h"
#include "core/vlxImageList.h"
#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "objects/ole/vlxOLERTTI.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// The object image the view shows in place of its object.
constexpr int kPlaceholderImage = 22;

}  // namespace

// ---------------------------------------------------------------- TOleContainer

void TOleContainer::LoadFromStream(TStream& Stream)
{
  FData = Stream.ReadToEnd();
}

void TOleContainer::SaveToStream(TStream& Stream) const
{
  Stream.WriteBytes(FData);
}

// ---------------------------------------------------------------- TvlxOLEView

TvlxOLEView::TvlxOLEView(TComponent* AOwner) : TvlxView(AOwner), FOleContainer(new TOleContainer(nullptr))
{
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
}

TvlxOLEView::~TvlxOLEView()
{
  // The container was made without an owner, so no other component frees it.
  FOleContainer->Free();
}

void TvlxOLEView::DefineProperties(TFiler* Filer)
{
  TvlxView::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      QStringLiteral("OLE"), [this](TStream& Stream) { FOleContainer->LoadFromStream(Stream); },
      [this](TStream& Stream) { FOleContainer->SaveToStream(Stream); }, FOleContainer->HasObject());
}

QString TvlxOLEView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obOLE"), QStringLiteral("OLE object"));
}

void TvlxOLEView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  if (FDX > 0 && FDY > 0) {
    const TvlxImageList& images = vlxGlobalResources().ObjectImages();
    // Index 22 needs a list of at least 23 images; with a shorter one the view shows just its
    // background and frame.
    if (kPlaceholderImage < images.Count()) images.Draw(*FCanvas, FX + 1, FY + 2, kPlaceholderImage);
  }
  DrawFrame();
}

void TvlxOLEView::GetData()
{
  TvlxView::GetData();
  if (!IsDataField()) return;
  TMemoryStream stream;
  DataSet()->AssignBlobTo(DataField(), &stream);
  // LoadFromStream reads from the current position to the end, so without the rewind the bytes
  // just written would be missed.
  stream.SetPosition(0);
  FOleContainer->LoadFromStream(stream);
}

// ---------------------------------------------------------------- start-up

void vlxOLEStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxOLEView::StaticClass(), nullptr, QString(), QString(), 0,
                                       kPlaceholderImage, TvlxObjectCategories());
  vlxRegisterOLEBindings();
}

void vlxOLEShutdown()
{
  vlxUnregisterOLEBindings();
  vlxObjectRegistry()->Unregister(TvlxOLEView::StaticClass());
}

}  // namespace velmora
