// The binding of the platform's data-access layer for scripts: field kinds,
// fields, field definitions, datasets, data sources and parameters, and the
// adapters through which script procedures serve as dataset and field events.
#pragma once

#include "platform/data/DB.h"
#include "script/zs_ievents.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

// A dataset notification (BeforeOpen, AfterScroll, OnCalcFields ...): the
// procedure gets the dataset.
class TzsDatasetNotifyEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsDatasetNotifyEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TDataSet* DataSet);
};

// OnFilterRecord: the procedure gets the dataset and Accept by reference.
class TzsFilterRecordEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsFilterRecordEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TDataSet* DataSet, bool& Accept);
};

// A field's OnGetText: the procedure gets the field, the text by reference
// and whether the text is for display.
class TzsFieldGetTextEvent : public TzsAdapterBase {
  VELMORA_CLASS(TzsFieldGetTextEvent, TzsAdapterBase)

 public:
  using TzsAdapterBase::TzsAdapterBase;
  static TzsCustomEvent* Make(TObject* AObject, TzsProcVariable* AHandler);
  TMethod GetMethod() override;
  void DoEvent(TField* Sender, QString& Text, bool DisplayText);
};

class TzsDBModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsDBModule, TzsRTTIModule)

 public:
  explicit TzsDBModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void zsRegisterDBBindings();
void zsUnregisterDBBindings();

}  // namespace velmora
