#pragma once
#include <atomic>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VValue.h"

namespace nexa {

class VString;

// The attribute dictionary of one bag element. Names are packed one after the other in a key
// buffer; simple values (numbers, booleans, times, strings) are packed in a buffer of 16-bit
// words as a kind word followed by their bytes, and become value objects only when somebody asks
// for one. Lookups compare names in insertion order up to five entries and go through a hash
// index from the sixth on, so small bags stay cheap and large ones stay fast. Positions are
// insertion order, 0-based; Count() is the end position.
class VPackedValueDictionary {
 public:
  VPackedValueDictionary();
  VPackedValueDictionary(const VPackedValueDictionary& other);
  VPackedValueDictionary& operator=(const VPackedValueDictionary& other);
  // Exchanges the contents without copying a value.
  void swap(VPackedValueDictionary& other) noexcept;
  ~VPackedValueDictionary();

  VIndex Count() const { return VIndex(fEntries.size()); }
  bool IsEmpty() const { return fEntries.empty(); }
  void Clear();

  VIndex Find(const VString& name) const;  // Count() when absent
  VString GetNameAt(VIndex position) const;
  // The value at a position converted into out's kind; false (out unchanged) at the end position.
  bool GetValueAt(VIndex position, VValueSingle& out) const;
  // The value object at a position, made from the packed bytes on first need and kept.
  const VValueSingle* GetValueObjectAt(VIndex position) const;
  ValueKind GetKindAt(VIndex position) const;
  // True while the value at a position lives only as packed bytes.
  bool IsPackedAt(VIndex position) const;

  bool Replace(const VString& name, const VValueSingle& value);  // false when the name is absent
  void Append(const VString& name, const VValueSingle& value);
  void SetValue(const VString& name, const VValueSingle& value);
  // Takes ownership of the value object as is (it is never packed).
  void SetValueObject(const VString& name, VValueSingle* adopted);
  void RemoveAt(VIndex position);

  bool UseHashIndex() const;
  bool IsChanged() const { return fChanged; }
  void SetChanged(bool changed) { fChanged = changed; }

  // The packed size in bytes of a value, kind word included (2 for kinds kept as objects).
  static VSize GetPackedSize(const VValueSingle& value);

 private:
  struct Entry {
    uLONG keyOffset = 0;
    uLONG valueIndex = 0;  // in 16-bit words
    mutable std::atomic<VValueSingle*> object{nullptr};
    Entry() = default;
    Entry(uLONG key, uLONG value) : keyOffset(key), valueIndex(value) {}
    Entry(const Entry& other);  // clones the value object
    Entry(Entry&& other) noexcept;
    Entry& operator=(const Entry& other) = delete;
    ~Entry();
  };

  void AppendKey(const VString& name, uLONG valueIndex);
  void BuildHashIndex() const;
  bool KeyEquals(uLONG keyOffset, const std::string& name) const;
  uLONG ReserveValue(VSize size);
  void WritePacked(uLONG valueIndex, const VValueSingle& value);
  VValueSingle* MakeObject(uLONG valueIndex) const;
  const uBYTE* ValueBytes(uLONG valueIndex) const;
  void CopyFrom(const VPackedValueDictionary& other);

  std::vector<uBYTE> fKeys;
  std::vector<Entry> fEntries;
  mutable std::unordered_multimap<uLONG, uLONG> fHashIndex;  // hash of a name -> entry index
  std::vector<uWORD> fValues;
  bool fChanged = false;
};

}  // namespace nexa
