#pragma once
// The parameters of one duplication of a form object.
#include <optional>

#include "language/values/VariableReference.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource;
class VObjectRecord;

class VDuplicateFromObjectParam : public nexa::VObject {
 public:
  VDuplicateFromObjectParam() = default;
  // The data source is retained (null: the copy makes the default source of its record).
  VDuplicateFromObjectParam(const nexa::VString& name, VObjectRecord* insertAfter, VDataSource* source,
                            const LegacyRect* bounds);
  ~VDuplicateFromObjectParam() override;
  VDuplicateFromObjectParam(const VDuplicateFromObjectParam&) = delete;
  VDuplicateFromObjectParam& operator=(const VDuplicateFromObjectParam&) = delete;

  VDataSource* GetDataSource() const { return fDataSource; }

  nexa::VString name;                    // empty: a name derived from the source's
  VObjectRecord* insertAfter = nullptr;  // the record the copy follows in its page; null: the page's end
  std::optional<LegacyRect> bounds;      // the copy's rectangle in form coordinates
  bool keepVariableName = false;
  bool joinsGroup = false;
  bool noLoad = false;
  bool uniqueNameRequired = false;

 private:
  VDataSource* fDataSource = nullptr;  // retained
};
