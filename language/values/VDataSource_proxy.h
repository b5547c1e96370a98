#pragma once
// Proxies through which commands work on an array or a BLOB bound to a data source: the value
// is read into a local cell on first use, elements and bytes are read and changed there, and
// the result goes back to the data source once, when the proxy commits or is destroyed, so the
// target's change stamp advances once per command.
#include "language/values/VDataSource.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource_proxy : public nexa::VObject {
 public:
  // Retains the data source (which may be null).
  explicit VDataSource_proxy(VDataSource* source);
  // Shares the other proxy's data source, nothing else.
  explicit VDataSource_proxy(const VDataSource_proxy& other);
  ~VDataSource_proxy() override;
  VDataSource_proxy& operator=(const VDataSource_proxy&) = delete;

  nexa::sWORD Load();
  nexa::sWORD Commit();
  uint8_t GetValueType(nexa::sLONG* width);
  nexa::sWORD ReadValue(ValueCell* out);
  nexa::sWORD WriteValue(ValueCell* value, nexa::sLONG options);
  // Only a detached proxy: its cell goes to the caller (-5 otherwise).
  nexa::sWORD TakeLocalValue(ValueCell* out);
  bool CanChangeType();
  VDataSource* GetDataSource() const { return fSource; }

 protected:
  VDataSource_proxy();  // a detached proxy; the subclass fills the local cell
  bool EnsureLoaded();
  void MarkReplaced() { fReplaced = true; }
  void MarkChangedInPlace() { fChangedInPlace = true; }

  ValueCell fCell;  // its type says what it holds: the rest of the large cell is not cleared
  VDataSource* fSource = nullptr;
  bool fLoaded = false;
  bool fReplaced = false;
  bool fChangedInPlace = false;
  bool fDetached = false;
};

class VDataSource_array : public VDataSource_proxy {
 public:
  explicit VDataSource_array(VDataSource* source) : VDataSource_proxy(source) {}
  explicit VDataSource_array(const VDataSource_array& other) : VDataSource_proxy(other) {}
  // A fresh local array that never writes anywhere.
  VDataSource_array(uint8_t arrayType, nexa::sLONG count);

  virtual VDataSource_array* Clone() const;
  virtual bool IsLoadedArray();

  nexa::sLONG GetCount();
  bool IsValidIndex(nexa::sLONG n);
  nexa::sWORD GetSelectedElement();
  void SetSelectedElement(nexa::sWORD n);
  nexa::sWORD DeleteElements(nexa::sLONG position, nexa::sLONG count);
  nexa::sWORD InsertElements(nexa::sLONG position, nexa::sLONG count);
  nexa::sWORD EnsureArrayKind(uint8_t arrayType, nexa::sLONG width);
  nexa::sWORD GetLongElement(nexa::sLONG n, nexa::sLONG* out);
  nexa::sWORD SetLongElement(nexa::sLONG n, nexa::sLONG value);
  nexa::sWORD GetRealElement(nexa::sLONG n, double* out);
  nexa::sWORD SetRealElement(nexa::sLONG n, double value);
  nexa::sWORD GetBooleanElement(nexa::sLONG n, bool* out);
  nexa::sWORD FillBooleans(bool value);
  nexa::sWORD GetTextElement(nexa::sLONG n, nexa::VString& out);
  nexa::sWORD SetTextElement(nexa::sLONG n, const nexa::VString& text);
  // A borrowed element cell unless `owned` comes back set.
  nexa::sWORD GetElementCell(nexa::sLONG n, ValueCell* out, bool* owned);
  nexa::sWORD SetElementCell(nexa::sLONG n, ValueCell* value, nexa::sLONG options);
  nexa::sWORD AppendLong(nexa::sLONG value);
  nexa::sWORD AppendReal(double value);
  nexa::sWORD AppendText(const nexa::VString& text);
  nexa::sWORD AppendValueCell(const ValueCell* value);

 private:
  // 0 when loaded as an array and n in 0..count; -2 or -7 otherwise.
  nexa::sWORD CheckElementIndex(nexa::sLONG n);
  nexa::sWORD Appended(nexa::sWORD result);
};

struct CommandCall;

// An array proxy for the command call it serves: what the call changed goes back to the data
// source as with any array proxy; the call is kept for the errors and conversions of its command.
class VDataSource_array_link : public VDataSource_array {
 public:
  VDataSource_array_link(const CommandCall* call, VDataSource* source) : VDataSource_array(source), fCall(call) {}

  const CommandCall* GetCommandCall() const { return fCall; }

 private:
  const CommandCall* fCall;
};

class VDataSource_blob : public VDataSource_proxy {
 public:
  explicit VDataSource_blob(VDataSource* source) : VDataSource_proxy(source) {}

  nexa::sWORD GetHandle(Handle* out);
  nexa::sLONG GetBlobSize();
  nexa::sWORD SetBlobSize(nexa::sLONG size, bool fill, uint8_t fillByte);
  nexa::sWORD ReadBytes(nexa::sLONG offset, void* out, nexa::sLONG count);
  nexa::sWORD WriteBytes(nexa::sLONG offset, const void* bytes, nexa::sLONG count);
  nexa::sWORD FillBytes(nexa::sLONG offset, uint8_t fillByte, nexa::sLONG count);
  nexa::sWORD AppendBytes(const void* bytes, nexa::sLONG count);
  nexa::sWORD InsertBytes(nexa::sLONG offset, nexa::sLONG count);
  nexa::sWORD DeleteBytes(nexa::sLONG offset, nexa::sLONG count);
  nexa::sWORD ClearBlob();

 private:
  // 0 when loaded and a BLOB; -2 otherwise.
  nexa::sWORD CheckBlob();
  // Grows the BLOB to at least `size` bytes, zero-filling the new ones.
  nexa::sWORD GrowTo(nexa::sLONG size);
  uint8_t* Bytes() const;
};
