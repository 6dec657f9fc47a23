// The error list a host reads back after a call, as one string.
#pragma once

#include <string>

#include "velmora.h"

// The instance's errors, empty when there are none.
inline std::string Errors(VlInstance* vl)
{
  const int32_t size = GetErrors(vl, nullptr);
  if (size <= 1) return std::string();
  std::string text(size_t(size - 1), '\0');
  GetErrors(vl, text.data());
  return text;
}
