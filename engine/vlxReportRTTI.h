// The binding of the report object model for report scripts: the unit
// constants, the enumerations and sets that published properties use, the
// classes of the component tree with the members their published
// properties do not cover, the engine and outline of a running report, the
// process-wide variables and a few global functions.
//
// A script cannot free or reload the report that runs it: clearing or
// loading the report (Clear, LoadFromStream, LoadFromFile) and ShowReport
// raise while the report's engine or its script runs, and clearing or
// loading any of its components raises while the engine runs.
#pragma once

#include <map>
#include <memory>

#include "script/zs_iinterpreter.h"

namespace velmora {

class TList;
class TvlxComponent;
class TvlxReport;

class TvlxReportRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxReportRTTI, TzsRTTIModule)

 public:
  explicit TvlxReportRTTI(TzsScript* AScript);
  ~TvlxReportRTTI() override;

  // The class under which scripts see string lists as TWideStrings (the
  // platform's wide list is its string list).
  static TClass WideStringsClass();

  // True while the report runs its engine or its script, so that a script
  // must not free or reload it.
  static bool ReportBusy(const TvlxReport* Report);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
  // A list of the components, kept by the module for the script to read.
  TList* ListOf(const void* Key, const std::vector<TvlxComponent*>& Items);

  std::map<const void*, std::unique_ptr<TList>> FLists;
};

// Start-up and shutdown: adds the module to the script engine's module list
// (after the forms module) and removes it again.
void vlxRegisterReportBindings();
void vlxUnregisterReportBindings();

}  // namespace velmora
