// Paths in a metafile recording: one poly-polygon record of their
// subpaths, each flattened as the whole path flattens it; under a clip, the
// subpaths wholly outside it are left out, so a long text drawn as a path
// costs what of it can show.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include "platform/graphics/EmfCanvas.h"

using namespace velmora;

namespace {

struct TPolyPolygon {
  quint32 Polygons = 0;
  QList<QPoint> Points;
};

// The first EMR_POLYPOLYGON record of a metafile file.
TPolyPolygon FirstPolyPolygon(const QByteArray& File)
{
  const auto u32 = [&](qsizetype At) { return qFromLittleEndian<quint32>(File.constData() + At); };
  for (qsizetype at = 0; at + 8 <= File.size();) {
    const quint32 type = u32(at), size = u32(at + 4);
    if (size < 8) break;
    if (type == 8) {
      TPolyPolygon found;
      found.Polygons = u32(at + 24);
      const quint32 points = u32(at + 28);
      const qsizetype first = at + 32 + 4 * qsizetype(found.Polygons);
      for (quint32 i = 0; i < points; ++i)
        found.Points << QPoint(qint32(u32(first + 8 * i)), qint32(u32(first + 8 * i + 4)));
      return found;
    }
    at += size;
  }
  return {};
}

QByteArray Recorded(const QPainterPath& Path, bool Clipped)
{
  TEmfRecording recording(200, 50);
  {
    QPainter painter(&recording);
    if (Clipped) painter.setClipRect(0, 0, 200, 50);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(Path);
  }
  return recording.SaveToData();
}

}  // namespace

TEST(EmfRecording, PathSubpathsOutsideTheClipAreLeftOut)
{
  QPainterPath path;
  for (int i = 0; i < 2000; ++i)
    path.addEllipse(QRectF(i * 20 + 0.5, 10.25, 15, 15));
  QList<QPoint> flattened;
  for (const QPolygonF& polygon : path.toSubpathPolygons())
    flattened += polygon.toPolygon().toList();

  const TPolyPolygon whole = FirstPolyPolygon(Recorded(path, false));
  EXPECT_EQ(whole.Polygons, 2000u);
  EXPECT_EQ(whole.Points, flattened);

  // Ten ellipses lie in the clip, one touches its right edge.
  const TPolyPolygon clipped = FirstPolyPolygon(Recorded(path, true));
  EXPECT_GE(clipped.Polygons, 10u);
  EXPECT_LE(clipped.Polygons, 11u);
  EXPECT_EQ(clipped.Points, flattened.mid(0, clipped.Points.size()));
  EXPECT_EQ(clipped.Points.size() * 2000, flattened.size() * qsizetype(clipped.Polygons));
}
