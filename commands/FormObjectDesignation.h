#pragma once
// The form objects a command designates by its first parameters: `*` and an object name (at most
// 31 characters, wildcards allowed), or a variable or field (the objects that show it). They are
// looked for in the form the method runs for, else in the innermost form its process shows.
// Setters act on every match, page after page; getters on the first. `*` and an empty name (or no
// name) designate the form itself.
#include <functional>
#include <vector>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"

class VFormContext;
class VFormObject;
class VFormObjectRef;
class VObjectRecord;

class saisierec;

class FormObjectDesignation {
 public:
  explicit FormObjectDesignation(const CommandCall& call);
  ~FormObjectDesignation();
  FormObjectDesignation(const FormObjectDesignation&) = delete;
  FormObjectDesignation& operator=(const FormObjectDesignation&) = delete;

  // The number of the parameter after the designation.
  nexa::sLONG Next() const { return fNext; }
  VFormContext* GetForm() const { return fForm; }
  bool IsByName() const { return fByName; }
  VFormObjectRef* GetReference() const { return fReference; }
  // `*` and an empty name.
  bool IsForm() const;

  bool Matches(const VObjectRecord& record) const;
  // Every matching record with its object (null for the kinds that have none yet).
  void ForEachRecord(const std::function<void(VObjectRecord&, VFormObject*)>& apply) const;
  // Every matching object.
  void ForEach(const std::function<void(VFormObject&)>& apply) const;
  VFormObject* First() const;
  VObjectRecord* FirstRecord() const;

 private:
  VFormContext* fForm = nullptr;
  VFormObjectRef* fReference = nullptr;  // retained; null when nothing can match
  nexa::sLONG fNext = 2;
  bool fByName = false;
};

// The form a method's object commands act on: the one it runs for, else the innermost form its
// process shows; null outside forms.
VFormContext* GetCommandFormContext(const CommandCall& call);
// The input controller of that form; null when none shows it for entry.
saisierec* GetCommandFormController(const CommandCall& call);

// The objects of every page that match, in the form's order.
std::vector<VFormObject*> FindMatchingFormObjects(const VFormContext* form, const VFormObjectRef& reference);
