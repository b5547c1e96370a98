#pragma once
// The items of one kind of one part, by id and by name. Names are unique (adding an item under a
// used name drops the item that had it); new ids go one way from the start id (up for a positive
// start, down for a negative one) and reuse the gaps that removals leave. The index keeps the
// array of the items' bags that the stored part holds, so the part always mirrors the index.
#include <map>
#include <set>
#include <vector>

#include "security/VSecurityItem.h"

// Names compare as the login compares them: case and accents aside.
struct VSecurityNameLess {
  bool operator()(const nexa::VString& a, const nexa::VString& b) const {
    return a.CompareToString(b, false) == nexa::CR_SMALLER;
  }
};

template <class T>
class VItemsIndex : public nexa::VRefCountable {
 public:
  explicit VItemsIndex(nexa::sLONG startID) : fStartID(startID) {}

  nexa::sLONG GetStartID() const { return fStartID; }
  bool IsIncreasing() const { return fStartID > 0; }

  // Adopts the array as the index's bag array and indexes its bags (not appended again).
  void Load(nexa::VBagArray* array) {
    fBags.Set(array);
    for (nexa::VIndex i = 1; array && i <= array->GetCount(); ++i) {
      if (nexa::VValueBag* bag = array->GetNth(i)) {
        auto item = nexa::VRefPtr<T>::Adopt(new T(bag));
        Add(item.Get());
      }
    }
  }

  bool Add(T* item) {
    const nexa::sLONG id = item->GetID();
    if (IsIncreasing() ? id <= 0 : id >= 0) return false;
    const nexa::VString name = item->GetName();
    if (name.IsEmpty()) return false;
    if (auto it = fByID.find(id); it != fByID.end()) {
      if (it->second.Get() == item) return true;
      Remove(id);
    }
    fFreeIDs.erase(id);
    if (auto it = fByName.find(name); it != fByName.end() && it->second->GetID() != id) Remove(it->second->GetID());
    fByID[id].Set(item);
    fByName[name] = item;
    fModified = true;
    return true;
  }

  bool AddAndAppend(T* item) {
    if (!Add(item)) return false;
    if (GetBagArray().Find(item->GetBag()) == 0) item->AppendBagTo(GetBagArray());
    return true;
  }

  void Remove(nexa::sLONG id) {
    auto it = fByID.find(id);
    if (it == fByID.end()) return;
    nexa::VRefPtr<T> item = it->second;
    if (fBags) item->RemoveBagFrom(*fBags);
    fByID.erase(it);
    if (auto named = fByName.find(item->GetName()); named != fByName.end() && named->second == item.Get())
      fByName.erase(named);
    fFreeIDs.insert(id);
    fModified = true;
  }

  T* FindByID(nexa::sLONG id) const {
    auto it = fByID.find(id);
    return it == fByID.end() ? nullptr : it->second.Get();
  }
  T* FindByName(const nexa::VString& name) const {
    auto it = fByName.find(name);
    return it == fByName.end() ? nullptr : it->second;
  }
  nexa::VRefPtr<T> RetainByID(nexa::sLONG id) const { return nexa::VRefPtr<T>(FindByID(id)); }
  nexa::VRefPtr<T> RetainByName(const nexa::VString& name) const { return nexa::VRefPtr<T>(FindByName(name)); }
  nexa::sLONG GetIDByName(const nexa::VString& name) const {
    T* item = FindByName(name);
    return item ? item->GetID() : 0;
  }
  bool GetNameByID(nexa::sLONG id, nexa::VString& out) const {
    T* item = FindByID(id);
    out = item ? item->GetName() : nexa::VString();
    return item != nullptr;
  }
  bool Exists(nexa::sLONG id) const { return fByID.count(id) != 0; }
  size_t GetCount() const { return fByID.size(); }

  // Increasing ids for an increasing index, from the one nearest to 0 down for a decreasing one.
  template <class F>
  void ForEach(F&& f) const {
    if (IsIncreasing()) {
      for (const auto& [id, item] : fByID) f(item.Get());
    } else {
      for (auto it = fByID.rbegin(); it != fByID.rend(); ++it) f(it->second.Get());
    }
  }
  std::vector<nexa::VRefPtr<T>> Items() const {
    std::vector<nexa::VRefPtr<T>> out;
    ForEach([&](T* item) { out.emplace_back(item); });
    return out;
  }
  nexa::sLONG ListIDs(std::vector<VSecurityID>& out) const {
    ForEach([&](T* item) { out.push_back({item->GetID(), item->GetName()}); });
    return nexa::sLONG(out.size());
  }
  void AddAllToBag(nexa::VValueBag& bag, const nexa::VString& key) const {
    for (const auto& [id, item] : fByID) bag.AddElement(key, item->GetBag());
  }
  nexa::sLONG CollectNames(std::set<nexa::VString>& out) const {
    for (const auto& [id, item] : fByID) out.insert(item->GetName());
    return nexa::sLONG(out.size());
  }

  nexa::sLONG GetNextFreeID() {
    if (fByID.empty()) return fStartID;
    if (!fFreeIDs.empty()) {
      auto it = IsIncreasing() ? fFreeIDs.begin() : std::prev(fFreeIDs.end());
      nexa::sLONG id = *it;
      fFreeIDs.erase(it);
      return id;
    }
    return IsIncreasing() ? fByID.rbegin()->first + 1 : fByID.begin()->first - 1;
  }

  // Null for an empty name or when the index refused the item; the index holds the item.
  T* CreateItem(const nexa::VString& name) {
    if (name.IsEmpty()) return nullptr;
    auto item = nexa::VRefPtr<T>::Adopt(new T(GetNextFreeID(), name));
    return AddAndAppend(item.Get()) ? item.Get() : nullptr;
  }

  void RebuildFreeIDs() {
    fFreeIDs.clear();
    const nexa::sLONG step = IsIncreasing() ? 1 : -1;
    nexa::sLONG expected = fStartID;
    ForEach([&](T* item) {
      const nexa::sLONG id = item->GetID();
      // An id before the start (which verification removes) leaves no gap behind it.
      if (IsIncreasing() ? id < expected : id > expected) return;
      for (nexa::sLONG free = expected; free != id; free += step) fFreeIDs.insert(free);
      expected = id + step;
    });
  }
  const std::set<nexa::sLONG>& GetFreeIDs() const { return fFreeIDs; }

  // Granters: renames an indexed item to a name no other item has.
  bool Rename(nexa::sLONG id, const nexa::VString& name) {
    T* item = FindByID(id);
    if (!item || name.IsEmpty() || FindByName(name)) return false;
    fByName.erase(item->GetName());
    item->SetName(name);
    fByName[name] = item;
    return true;
  }

  nexa::VBagArray& GetBagArray() {
    if (!fBags) fBags = nexa::VRefPtr<nexa::VBagArray>::Adopt(new nexa::VBagArray);
    return *fBags;
  }

  bool IsModified() const { return fModified; }
  void SetModified() { fModified = true; }
  void ClearModified() { fModified = false; }

 protected:
  ~VItemsIndex() override = default;

 private:
  nexa::sLONG fStartID;
  std::set<nexa::sLONG> fFreeIDs;
  std::map<nexa::sLONG, nexa::VRefPtr<T>> fByID;
  std::map<nexa::VString, T*, VSecurityNameLess> fByName;
  nexa::VRefPtr<nexa::VBagArray> fBags;
  bool fModified = false;
};
