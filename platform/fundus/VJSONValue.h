#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {

class VJSONArray;
class VJSONCloner;
class VJSONObject;
class VJSONWriter;
class VTime;

// Kinds of JSON values. Null and undefined are the two values without content: null is the JSON
// literal, undefined a value never set (a missing property).
enum JSONType : sWORD {
  JSON_null = 0,
  JSON_true = 1,
  JSON_false = 2,
  JSON_string = 3,
  JSON_number = 4,
  JSON_object = 5,
  JSON_array = 6,
  JSON_undefined = 7,
};

// Errors of the JSON classes beyond VE_JSON_PARSE.
constexpr VError VE_JSON_CYCLE = MakeVError(kCOMPONENT_NEXA, 32);     // an object or array holds itself
constexpr VError VE_JSON_TOO_DEEP = MakeVError(kCOMPONENT_NEXA, 33);  // nesting beyond kJSONMaxDepth

// Deepest nesting of objects and arrays that the importer, writer and cloner accept; it keeps
// their recursion well inside a fiber's stack.
constexpr sLONG kJSONMaxDepth = 512;

// One JSON value. Objects and arrays are shared by reference count: copying a value shares them.
class VJSONValue {
 public:
  VJSONValue();  // undefined
  // Null, true, false and undefined; the other kinds give their empty value (a new object or
  // array, "", 0).
  explicit VJSONValue(JSONType type);
  explicit VJSONValue(bool value);
  explicit VJSONValue(sLONG value);
  explicit VJSONValue(sLONG8 value);
  explicit VJSONValue(Real value);
  explicit VJSONValue(const char* utf8);
  explicit VJSONValue(const VString& value);
  explicit VJSONValue(VJSONObject* object);  // retained; null gives the null value
  explicit VJSONValue(VJSONArray* array);    // retained; null gives the null value
  explicit VJSONValue(const VTime& time);    // the time's JSON date string
  VJSONValue(const VJSONValue& other);
  VJSONValue(VJSONValue&& other) noexcept;
  VJSONValue& operator=(const VJSONValue& other);
  VJSONValue& operator=(VJSONValue&& other) noexcept;
  ~VJSONValue();

  JSONType GetType() const { return fType; }
  bool IsUndefined() const { return fType == JSON_undefined; }
  bool IsNull() const { return fType == JSON_null; }
  bool IsBool() const { return fType == JSON_true || fType == JSON_false; }
  bool IsString() const { return fType == JSON_string; }
  bool IsNumber() const { return fType == JSON_number; }
  bool IsObject() const { return fType == JSON_object; }
  bool IsArray() const { return fType == JSON_array; }

  bool GetBool() const { return fType == JSON_true; }
  Real GetNumber() const;                 // 0 for other kinds
  // The number truncated and held to the type's range (NaN and other kinds 0): stored sources
  // may hold any number, and converting one out of range is undefined.
  sLONG GetLongInRange() const;
  sWORD GetWordInRange() const;
  void GetString(VString& out) const;     // empty for other kinds
  const VString& GetString() const;       // empty for other kinds
  VJSONObject* GetObject() const;         // not retained; null for other kinds
  VJSONArray* GetArray() const;           // not retained; null for other kinds
  bool GetTime(VTime& out) const;         // a string read as a JSON date

  void SetUndefined();
  void SetNull();
  void SetBool(bool value);
  void SetNumber(Real value);
  void SetString(const VString& value);
  void SetObject(VJSONObject* object);
  void SetArray(VJSONArray* array);
  void SetTime(const VTime& time);

  // The JSON text, through a VJSONWriter with these options.
  VError Stringify(VString& out, sLONG options = 1) const;

 private:
  void Reset(JSONType type);

  JSONType fType = JSON_undefined;
  Real fNumber = 0;
  VString fString;
  VRefPtr<VJSONObject> fObject;
  VRefPtr<VJSONArray> fArray;
};

// A JSON object: named values in the order they were first set. Created with one reference.
class VJSONObject : public VRefCountable {
 public:
  VJSONObject();

  sLONG GetPropertyCount() const { return sLONG(fProperties.size()); }
  bool IsEmpty() const { return fProperties.empty(); }
  bool HasProperty(const VString& name) const;
  // Undefined when there is no such property.
  VJSONValue GetProperty(const VString& name) const;
  // The property's value where the object holds it, null when there is no such property; valid
  // until the object next changes.
  const VJSONValue* FindProperty(std::u16string_view name) const;
  // The same, to be changed where it stands (the order and the name staying as they are).
  VJSONValue* FindPropertyToChange(std::u16string_view name);
  // Replaces the value in place, or appends the property.
  void SetProperty(const VString& name, const VJSONValue& value);
  // Replaces the value of a property the object has, in place; false, with nothing done, when
  // it has none of that name.
  bool ReplaceProperty(std::u16string_view name, const VJSONValue& value);
  bool RemoveProperty(const VString& name);
  void RemoveAllProperties();
  // Position from 0 in property order; out of range the empty name and the undefined value.
  const VString& GetNthName(sLONG index) const;
  const VJSONValue& GetNthValue(sLONG index) const;
  void GetPropertyNames(std::vector<VString>& out) const;

  // A deep copy into `outValue`; nested values go through the cloner.
  virtual VError Clone(VJSONValue& outValue, VJSONCloner& cloner) const;
  // A subclass that writes its own text sets `outText` (and `outError`) and answers true; the
  // base answers false and the writer writes the properties.
  virtual bool DoStringify(VString& outText, VJSONWriter& writer, VError& outError) const;

 protected:
  ~VJSONObject() override;

 private:
  struct Property {
    VString name;
    VJSONValue value;
  };
  static constexpr size_t kNotFound = ~size_t(0);
  // Objects up to this many properties are searched in order: a table costs more than it saves.
  static constexpr size_t kIndexedFrom = 9;
  size_t Find(std::u16string_view name) const;
  void Append(const VString& name, const VJSONValue& value);
  void IndexAll();
  void Index(size_t position, uint32_t hash);

  std::vector<Property> fProperties;
  // Open table of positions by name (linear probing, a power of two slots, at most half full),
  // each slot the name's hash in its high half and the position plus one in its low half; empty
  // while the object is small. Names are looked up as they stand in the text asked with.
  std::vector<uint64_t> fSlots;
  // Where the last lookup found its name: a read then a write of one property hashes once.
  mutable std::atomic<uint32_t> fLastFound{0};
};

// A JSON array of values, positions from 0. Created with one reference.
class VJSONArray : public VRefCountable {
 public:
  VJSONArray();

  sLONG GetCount() const { return sLONG(fValues.size()); }
  bool IsEmpty() const { return fValues.empty(); }
  // Undefined out of range.
  const VJSONValue& GetNth(sLONG index) const;
  // Grows with undefined values up to the index; false for a negative index or when memory
  // runs out.
  bool SetNth(sLONG index, const VJSONValue& value);
  void Push(const VJSONValue& value);
  bool InsertNth(sLONG index, const VJSONValue& value);  // 0 to the count
  bool RemoveNth(sLONG index);
  void Clear();

  virtual VError Clone(VJSONValue& outValue, VJSONCloner& cloner) const;

 protected:
  ~VJSONArray() override;

 private:
  std::vector<VJSONValue> fValues;
};

}  // namespace nexa
