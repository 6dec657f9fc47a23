#include "platform/base/VarCompare.h"

#include <cmath>

#include "platform/base/Exceptions.h"
#include "platform/base/TextCase.h"

namespace velmora {

namespace {

bool IsNaN(const Variant& v)
{
  return v.IsFloat() && std::isnan(v.AsDouble());
}

}  // namespace

int VarCompareValue(const Variant& a, const Variant& b)
{
  if (a.IsString() && b.IsString()) {
    const int c = AnsiCompareStr(VarToStr(a), VarToStr(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (IsNaN(a) || IsNaN(b)) return int(IsNaN(a)) - int(IsNaN(b));
  try {
    if (a < b) return -1;
    return a == b ? 0 : 1;
  } catch (const Exception&) {
    // Kinds the operators cannot compare (a text that is no number against
    // a number) order by their texts.
    const int c = AnsiCompareStr(VarToStr(a), VarToStr(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
}

}  // namespace velmora
