// A picture view showing one colour, for reports that tests build.
#pragma once

#include <QColor>
#include <QImage>

#include "core/vlxView.h"
#include "platform/graphics/Pictures.h"

namespace velmora::test {

// A picture view named Name on Parent at the bounds given, showing a bitmap
// of its own size filled with Color.
inline TvlxPictureView* addSolidPicture(TvlxComponent* Parent, const QString& Name, int Left, int Top,
                                        int Width, int Height, const QColor& Color)
{
  auto* picture = new TvlxPictureView(Parent);
  picture->SetName(Name);
  picture->SetBounds(Left, Top, Width, Height);
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Color);
  TBitmap bitmap;
  bitmap.SetImage(image);
  picture->Picture()->Assign(&bitmap);
  return picture;
}

}  // namespace velmora::test
