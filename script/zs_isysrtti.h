// The system function library: the binding module every script with
// bindings gets first. It declares the basic type names, True, False, nil
// and Null, the string and array indexing helpers, the exception variables,
// the variant-kind constants and the functions for conversion, formatting,
// dates, strings, mathematics and miscellaneous tasks.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsSysFunctions : public TzsRTTIModule {
  VELMORA_CLASS(TzsSysFunctions, TzsRTTIModule)

 public:
  explicit TzsSysFunctions(TzsScript* AScript);

 private:
  Variant DoConvToStr(TObject* Instance, TClass ClassType, const QString& MethodName,
                      TzsMethodHelper* Caller);
  Variant DoConvFromStr(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TzsMethodHelper* Caller);
  Variant DoFormat(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant DoDate(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant DoString(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant DoMath(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant DoOther(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);

  // Category names shown in the designer's function list.
  QString FCatConv;
  QString FCatDate;
  QString FCatFormat;
  QString FCatMath;
  QString FCatOther;
  QString FCatStr;
};

}  // namespace velmora
