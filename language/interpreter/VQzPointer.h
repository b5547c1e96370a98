#pragma once
// A language pointer kept as an object: one variable reference, resolved by name each time it is
// used, so it survives the variable being resized, cleared or re-created and can travel between
// processes.
#include "language/interpreter/VariableToken.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"

class VDBLanguageContext;

class VQzPointer : public nexa::VObject {
 public:
  explicit VQzPointer(const VariableReference& reference);
  // A process (or interprocess) variable of the current context: owner 0. Names are cut to 31.
  VQzPointer(const uint8_t* name, bool interprocess);
  // The context makes the reference and gives the owner; without a context, the nil reference.
  VQzPointer(const uint8_t* name, bool interprocess, VDBLanguageContext* context);
  // A field of a table (the path of a subtable field follows the table and field numbers).
  VQzPointer(nexa::sWORD table, nexa::sWORD field, nexa::sWORD pathLength = 0, const nexa::sWORD* path = nullptr);
  explicit VQzPointer(const VariableToken* token);
  ~VQzPointer() override;

  const VariableReference& GetReference() const { return fReference; }

 private:
  VariableReference fReference;
};

// The reference a token designates: a field token (kind 3) its table and field, a variable token
// (kind 9) its variable, owner and scope; no token, another kind or a scope other than 0, 1 and 2
// give the nil reference.
void TokenToReference(const VariableToken* token, VariableReference* out);
