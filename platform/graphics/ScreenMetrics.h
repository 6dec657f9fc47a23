// The metrics of a paint device that records drawing at screen resolution
// (96 dpi, 32-bit colour) over an extent in pixels: the EMF recording and
// the PDF page drawing answer Qt's questions the same way.
#pragma once

#include <QPaintDevice>

namespace velmora {

inline int ScreenDeviceMetric(QPaintDevice::PaintDeviceMetric Metric, int Width, int Height)
{
  switch (Metric) {
    case QPaintDevice::PdmWidth:
      return Width;
    case QPaintDevice::PdmHeight:
      return Height;
    case QPaintDevice::PdmWidthMM:
      return int(Width * 254 / 960);
    case QPaintDevice::PdmHeightMM:
      return int(Height * 254 / 960);
    case QPaintDevice::PdmNumColors:
      return 0x7FFFFFFF;
    case QPaintDevice::PdmDepth:
      return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
      return 96;
    case QPaintDevice::PdmDevicePixelRatio:
      return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
      return int(QPaintDevice::devicePixelRatioFScale());
    default:
      return 0;
  }
}

}  // namespace velmora
