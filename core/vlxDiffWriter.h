// Where the difference of a prepared object from its source goes, one
// name="value" attribute at a time: a difference text (TvlxDiffText), or a
// prepared page's compact object written without a text in between.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include "platform/base/SysUtils.h"

namespace velmora {

class TvlxDiffWriter {
 public:
  virtual ~TvlxDiffWriter();
  // Value as it stands in the attribute text (escaped where it needs it).
  virtual void Add(QLatin1String Name, QStringView Value) = 0;
  // Value escaped for an attribute, as vlxEscapeXMLText does.
  void AddText(QLatin1String Name, const QString& Value);
  // Numbers as IntToStr and FloatToStr write them; truth as "1" or "0".
  void AddInt(QLatin1String Name, qint64 Value);
  void AddFloat(QLatin1String Name, Extended Value);
  void AddBool(QLatin1String Name, bool Value);
};

// The difference text: ' Name="Value"' for each attribute, in order.
class TvlxDiffText final : public TvlxDiffWriter {
 public:
  void Add(QLatin1String Name, QStringView Value) override;
  QString& Text() { return FText; }

 private:
  QString FText;
};

}  // namespace velmora
