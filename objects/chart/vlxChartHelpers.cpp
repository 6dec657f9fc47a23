/*
 * Turns one gathered entry, a list of texts, into one point of a chart series.
 * vlxCreateSeriesHelper chooses the helper from the series' class, and the caller then hands each
 * entry to its AddValues. The helpers keep no state: they read their slots by position, add a null
 * point under the label if a needed slot is null, and otherwise convert the texts and add the
 * point. Whether a text is read as a date-time or a number mostly depends on the series' own value
 * lists.
 */
#include "objects/chart/vlxChartHelpers.h"

#include "core/vlxUtils.h"
#include "objects/chart/vlxChartModel.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Colors.h"

namespace velmora {

namespace {

QString Slot(const TvlxSeriesValues& V, int Index)
{
  // An entry may be shorter than the helper's slot list: a missing slot reads as empty, hence as
  // null where a value is needed and as left out where it is optional.
  return Index < V.size() ? V[Index] : QString();
}

// A value as a date-time when its list holds date-times, else as a number.
double ReadValue(const QString& Text, const TChartValueList* List)
{
  // The list decides, not the look of the text; without a list the text is read as a number.
  if (List && List->DateTime()) return StrToDateTime(Text);
  return vlxParseFloat(Text);
}

// A colour name or number; the series' own colour for anything else.
TColor ReadColor(const QString& Text)
{
  if (Text.trimmed().isEmpty()) return clTeeColor;
  try {
    return StringToColor(Text.trimmed());
  } catch (const EConvertError&) {
    // A bad colour does not cost the point, unlike a bad date-time, whose exception leaves
    // AddValues.
    return clTeeColor;
  }
}

}  // namespace

bool vlxIsChartNull(const QString& Text)
{
  // The text is not trimmed, so "null" counts as null but " NULL " does not.
  return Text.isEmpty() || Text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0;
}

// ---- standard

QString TvlxStdSeriesHelper::GetParamNames() const
{
  return QStringLiteral("Label;Y;X (optional);Color (optional)");
}

void TvlxStdSeriesHelper::AddValues(TChartSeries& Series, const TvlxSeriesValues& V,
                                    TvlxSeriesXType XType) const
{
  const QString label = Slot(V, 0), y = Slot(V, 1);
  if (vlxIsChartNull(y)) {
    Series.AddNull(label);
    return;
  }
  // Stays 0 when the Y text is neither null nor a number, so such an entry is still plotted, at 0.
  double value = 0;
  if (Series.YValues()->DateTime())
    value = StrToDateTime(y);
  else if (vlxIsFloatText(y))
    value = vlxParseFloat(y);
  const TColor color = ReadColor(Slot(V, 3));
  // Without an X text the label serves as X: label "2020" and Y "15" under xtNumber give the point
  // (2020, 15). Under xtText neither is used as a position.
  const QString x = Slot(V, 2).isEmpty() ? label : Slot(V, 2);
  switch (XType) {
    case xtText:
      Series.Add(value, label, color);
      break;
    case xtNumber:
      Series.AddXY(vlxParseFloat(x), value, label, color);
      break;
    case xtDate:
      Series.AddXY(StrToDateTime(x), value, label, color);
      break;
  }
}

// ---- pie

QString TvlxPieSeriesHelper::GetParamNames() const
{
  return QStringLiteral("Label;Pie;Color (optional)");
}

void TvlxPieSeriesHelper::AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType) const
{
  const QString label = Slot(V, 0);
  if (vlxIsChartNull(Slot(V, 1))) {
    Series.AddNull(label);
    return;
  }
  // Slot 2 is the colour here, where the standard helper has X.
  Series.Add(ReadValue(Slot(V, 1), Series.YValues()), label, ReadColor(Slot(V, 2)));
}

// ---- Gantt

QString TvlxGanttSeriesHelper::GetParamNames() const
{
  return QStringLiteral("Label;Start;End;Y;Next task");
}

void TvlxGanttSeriesHelper::AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType) const
{
  const QString label = Slot(V, 0);
  if (vlxIsChartNull(Slot(V, 1)) || vlxIsChartNull(Slot(V, 2)) || vlxIsChartNull(Slot(V, 3))) {
    Series.AddNull(label);
    return;
  }
  auto* gantt = dynamic_cast<TGanttSeries*>(&Series);
  if (!gantt) return;
  const int index =
      gantt->AddGantt(ReadValue(Slot(V, 1), gantt->StartValues()), ReadValue(Slot(V, 2), gantt->EndValues()),
                      ReadValue(Slot(V, 3), gantt->YValues()), label);
  // The link can only be set once the point exists, through the index AddGantt returned.
  if (!Slot(V, 4).isEmpty()) gantt->Point(index).NextTask = StrToInt(Slot(V, 4));
}

// ---- arrow

QString TvlxArrowSeriesHelper::GetParamNames() const
{
  return QStringLiteral("Label;X0;Y0;X1;Y1;Color (optional)");
}

void TvlxArrowSeriesHelper::AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType) const
{
  const QString label = Slot(V, 0);
  // Both ends must be complete; the colour in slot 5 may be missing.
  for (int i = 1; i <= 4; ++i)
    if (vlxIsChartNull(Slot(V, i))) {
      Series.AddNull(label);
      return;
    }
  auto* arrow = dynamic_cast<TArrowSeries*>(&Series);
  if (!arrow) return;
  // Both ends are read by the same X and Y lists, so a date-time axis applies to start and end
  // alike.
  arrow->AddArrow(ReadValue(Slot(V, 1), arrow->XValues()), ReadValue(Slot(V, 2), arrow->YValues()),
                  ReadValue(Slot(V, 3), arrow->XValues()), ReadValue(Slot(V, 4), arrow->YValues()), label,
                  ReadColor(Slot(V, 5)));
}

// ---- bubble

QString TvlxBubbleSeriesHelper::GetParamNames() const
{
  return QStringLiteral("Label;X;Y;Radius;Color (optional)");
}

void TvlxBubbleSeriesHelper::AddValues(TChartSeries& Series, const TvlxSeriesValues& V, TvlxSeriesXType) const
{
  const QString label = Slot(V, 0);
  for (int i = 1; i <= 3; ++i)
    if (vlxIsChartNull(Slot(V, i))) {
      Series.AddNull(label);
      return;
    }
  auto* bubble = dynamic_cast<TBubbleSeries*>(&Series);
  if (!bubble) return;
  // The radius is read as a plain number even when X or Y holds date-times.
  bubble->AddBubble(ReadValue(Slot(V, 1), bubble->XValues()), ReadValue(Slot(V, 2), bubble->YValues()),
                    vlxParseFloat(Slot(V, 3)), label, ReadColor(Slot(V, 4)));
}

std::unique_ptr<TvlxSeriesHelper> vlxCreateSeriesHelper(const TChartSeries& Series)
{
  // Classes are compared for equality, so a descendant of TPieSeries gets the standard helper and
  // its slot order.
  const TClass c = Series.ClassType();
  if (c == TPieSeries::StaticClass()) return std::make_unique<TvlxPieSeriesHelper>();
  if (c == TGanttSeries::StaticClass()) return std::make_unique<TvlxGanttSeriesHelper>();
  if (c == TArrowSeries::StaticClass()) return std::make_unique<TvlxArrowSeriesHelper>();
  if (c == TBubbleSeries::StaticClass()) return std::make_unique<TvlxBubbleSeriesHelper>();
  return std::make_unique<TvlxStdSeriesHelper>();
}

}  // namespace velmora
