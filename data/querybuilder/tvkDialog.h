// The entry point of the query builder for its callers: runs the builder
// window on the engine and hands back the SQL and the model.
#pragma once

#include <QString>

#include "platform/base/Component.h"

namespace velmora {

class TtvkEngine;

class TtvkDialog : public TComponent {
  VELMORA_CLASS(TtvkDialog, TComponent)

 public:
  // Sets the core's SchemaInsideSQL to true.
  explicit TtvkDialog(TComponent* AOwner = nullptr);

  TtvkEngine* Engine() const { return FEngine; }
  void SetEngine(TtvkEngine* Value);
  bool SchemaInsideSQL() const;
  void SetSchemaInsideSQL(bool Value);
  QString SQL() const;
  void SetSQL(const QString& Value);
  QString SQLSchema() const;
  void SetSQLSchema(const QString& Value);

  // Shows the builder with the model of the SQL; true when it was closed
  // with Ok (the SQL and model are then the builder's).
  bool Execute();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TtvkEngine* FEngine = nullptr;
};

}  // namespace velmora
