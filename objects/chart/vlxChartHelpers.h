// The series helpers of the chart object: each series class has a helper
// that names its value slots and turns one gathered entry (six texts, the
// first the label) into a point of the series. A helper is chosen by the
// series' exact class; every class without one of its own gets the
// standard helper.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/base/TypInfo.h"

namespace velmora {

class TChartSeries;

// How the x text of a standard series is used: as a label, a number or a
// date-time.
VELMORA_ENUM(TvlxSeriesXType, xtText, xtNumber, xtDate)

// An empty text, or "NULL" in any letter case.
bool vlxIsChartNull(const QString& Text);

// The values of one entry: V[0] the label, V[1] .. V[5] the value slots.
using TvlxSeriesValues = QStringList;

class TvlxSeriesHelper {
 public:
  virtual ~TvlxSeriesHelper() = default;
  // The names of the value slots, ";"-separated.
  virtual QString GetParamNames() const = 0;
  // Adds the entry's point (a null point when a value it needs is null).
  // Raises EConvertError for a value that does not read as a number or
  // date-time where one is needed.
  virtual void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const = 0;
};

// Label;Y;X (optional);Color (optional)
class TvlxStdSeriesHelper : public TvlxSeriesHelper {
 public:
  QString GetParamNames() const override;
  void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const override;
};

// Label;Pie;Color (optional)
class TvlxPieSeriesHelper : public TvlxSeriesHelper {
 public:
  QString GetParamNames() const override;
  void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const override;
};

// Label;Start;End;Y;Next task
class TvlxGanttSeriesHelper : public TvlxSeriesHelper {
 public:
  QString GetParamNames() const override;
  void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const override;
};

// Label;X0;Y0;X1;Y1;Color (optional)
class TvlxArrowSeriesHelper : public TvlxSeriesHelper {
 public:
  QString GetParamNames() const override;
  void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const override;
};

// Label;X;Y;Radius;Color (optional)
class TvlxBubbleSeriesHelper : public TvlxSeriesHelper {
 public:
  QString GetParamNames() const override;
  void AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType XType) const override;
};

// The helper of a series by its exact class.
std::unique_ptr<TvlxSeriesHelper> vlxCreateSeriesHelper(const TChartSeries& Series);

}  // namespace velmora
