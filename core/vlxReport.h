// The report as the component tree and the template serializer see it: the
// root of a template, the owner of every component in it, with the error
// list that loading fills, the slot of the serializer reading it, the
// ancestor lookup of inherited saves and the script entry points of dialog
// controls.
//
// This is the part of the report that the tree relies on; the report
// facade (options, datasets, variables, styles, script, engine, preview)
// builds on it.
#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/StringList.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxXMLSerializer;

class TvlxReport : public TvlxComponent {
  VELMORA_CLASS(TvlxReport, TvlxComponent)

 public:
  explicit TvlxReport(TComponent* AOwner = nullptr);
  ~TvlxReport() override;

  // Loading errors (and later preparation and export errors): sorted,
  // duplicates ignored.
  TStringList* Errors() const { return FErrors.get(); }
  // The serializer reading the report right now (collection items read from
  // PropData queue their references in its list); nullptr otherwise.
  TvlxXMLSerializer* XMLSerializer() const { return FXMLSerializer; }
  void SetXMLSerializer(TvlxXMLSerializer* Value) { FXMLSerializer = Value; }
  // Template reading holds the process-wide template lock when set.
  bool EnableThreadSafe() const { return FEnableThreadSafe; }
  void SetEnableThreadSafe(bool Value) { FEnableThreadSafe = Value; }

  // The object an inherited save compares the component named `Name` with:
  // the same-named object of the parent template, or none. No parent
  // template here.
  virtual TPersistent* GetAncestor(const QString& Name);

  // Runs the script procedure `Handler` for `Sender` (nothing without a
  // script here).
  virtual void DoNotifyEvent(TObject* Sender, const QString& Handler, bool Force);
  // Runs the script procedure `Handler` with the values of `Params`, which
  // the procedure may change.
  virtual void DoParamEvent(const QString& Handler, std::vector<Variant>& Params, bool Force);
  // The message shown while the report runs.
  virtual void SetProgressMessage(const QString& Value, bool Ext);

 private:
  std::unique_ptr<TStringList> FErrors;
  TvlxXMLSerializer* FXMLSerializer = nullptr;
  bool FEnableThreadSafe = false;
};

// The one lock around template reading when EnableThreadSafe is set (and
// around the destruction of dialog pages).
std::recursive_mutex& vlxTemplateLock();

}  // namespace velmora
