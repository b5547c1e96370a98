#pragma once
// A language pointer inside the toolbox's JSON model, and the language's writer and cloner,
// which resolve it in a language context to the value it designates. Written by a plain toolbox
// writer a pointer is its text form ("->name"); cloned by a plain cloner it stays a pointer.
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONCloner.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"

class VDBLanguageContext;

class VJSONWriterQz : public nexa::VJSONWriter {
 public:
  VJSONWriterQz(VDBLanguageContext* context, nexa::sLONG options);
  ~VJSONWriterQz() override;
  VDBLanguageContext* GetLanguageContext() const { return fContext; }

 private:
  VDBLanguageContext* fContext;
};

class VJSONClonerQz : public nexa::VJSONCloner {
 public:
  VJSONClonerQz(VDBLanguageContext* context, bool resolvePointers);
  ~VJSONClonerQz() override;
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  bool ResolvesPointers() const { return fResolvePointers; }

 private:
  VDBLanguageContext* fContext;
  bool fResolvePointers;
};

// Has no properties of its own. Created with one reference.
class VJSONObject_pointer : public nexa::VJSONObject {
 public:
  explicit VJSONObject_pointer(const VariableReference& reference);
  const VariableReference& GetReference() const { return fReference; }

  // With a resolving VJSONClonerQz: a deep copy of the designated value (undefined when nothing
  // is designated), the data source's result turned into a language error. Otherwise another
  // pointer object with the same reference.
  nexa::VError Clone(nexa::VJSONValue& outValue, nexa::VJSONCloner& cloner) const override;
  // With a VJSONWriterQz the designated value; inside an object or array a value that cannot be
  // resolved writes null. With another writer the pointer's text form as a JSON string.
  bool DoStringify(nexa::VString& outText, nexa::VJSONWriter& writer, nexa::VError& outError) const override;

 protected:
  ~VJSONObject_pointer() override;

 private:
  VariableReference fReference;
};

// The reference of a JSON value holding a pointer object; false for any other value.
bool GetJSONPointerReference(const nexa::VJSONValue& value, VariableReference* out);
