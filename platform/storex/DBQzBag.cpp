#include "platform/storex/DBQzBag.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace nexa {

VRefPtr<DBQzBag> DBQzBag::New() { return VRefPtr<DBQzBag>::Adopt(new DBQzBag); }

VRefPtr<DBQzBag> DBQzBag::Clone() const {
  VRefPtr<DBQzBag> copy = New();
  copy->fAttributes = fAttributes;
  copy->fCData = fCData;
  copy->fElements.reserve(fElements.size());
  for (const auto& [name, element] : fElements) copy->fElements.emplace_back(name, element->Clone());
  return copy;
}

void DBQzBag::Clear() {
  fAttributes.clear();
  fElements.clear();
  fCData.Clear();
}

void DBQzBag::CopyFrom(const DBQzBag& other) {
  if (&other == this) return;
  VRefPtr<DBQzBag> copy = other.Clone();
  fAttributes = std::move(copy->fAttributes);
  fElements = std::move(copy->fElements);
  fCData = copy->fCData;
}

bool DBQzBag::Equals(const DBQzBag& other) const {
  if (fAttributes != other.fAttributes || fCData != other.fCData ||
      fElements.size() != other.fElements.size())
    return false;
  for (size_t i = 0; i < fElements.size(); ++i) {
    if (fElements[i].first != other.fElements[i].first) return false;
    if (!fElements[i].second->Equals(*other.fElements[i].second)) return false;
  }
  return true;
}

bool DBQzBag::IsEmpty() const { return fAttributes.empty() && fElements.empty() && fCData.IsEmpty(); }

bool DBQzBag::HasAttribute(std::string_view name) const { return FindAttribute(name) != nullptr; }

const VString* DBQzBag::FindAttribute(std::string_view name) const {
  for (const auto& a : fAttributes)
    if (a.first == name) return &a.second;
  return nullptr;
}

bool DBQzBag::GetString(std::string_view name, VString& out) const {
  const VString* v = FindAttribute(name);
  if (!v) return false;
  out = *v;
  return true;
}

bool DBQzBag::GetBool(std::string_view name, bool& out) const {
  const VString* v = FindAttribute(name);
  if (!v) return false;
  std::string s = v->ToUTF8();
  if (s == "true" || s == "1") out = true;
  else if (s == "false" || s == "0") out = false;
  else return false;
  return true;
}

bool DBQzBag::GetLong8(std::string_view name, sLONG8& out) const {
  const VString* v = FindAttribute(name);
  if (!v) return false;
  std::string s = v->ToUTF8();
  sLONG8 n = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = n;
  return true;
}

bool DBQzBag::GetLong(std::string_view name, sLONG& out) const {
  sLONG8 n;
  if (!GetLong8(name, n) || n < INT32_MIN || n > INT32_MAX) return false;
  out = sLONG(n);
  return true;
}

bool DBQzBag::GetReal(std::string_view name, Real& out) const {
  const VString* v = FindAttribute(name);
  if (!v) return false;
  std::string s = v->ToUTF8();
  Real r = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), r);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  out = r;
  return true;
}

void DBQzBag::SetString(std::string_view name, const VString& value) {
  for (auto& a : fAttributes)
    if (a.first == name) {
      a.second = value;
      return;
    }
  fAttributes.emplace_back(std::string(name), value);
}

void DBQzBag::SetBool(std::string_view name, bool value) { SetString(name, VString(value ? "true" : "false")); }

void DBQzBag::SetLong(std::string_view name, sLONG value) { SetLong8(name, value); }

void DBQzBag::SetLong8(std::string_view name, sLONG8 value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  SetString(name, VString(std::string_view(buf, size_t(r.ptr - buf))));
}

void DBQzBag::SetReal(std::string_view name, Real value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  SetString(name, VString(std::string_view(buf, size_t(r.ptr - buf))));
}

bool DBQzBag::RemoveAttribute(std::string_view name) {
  for (auto it = fAttributes.begin(); it != fAttributes.end(); ++it)
    if (it->first == name) {
      fAttributes.erase(it);
      return true;
    }
  return false;
}

sLONG DBQzBag::CountElements(std::string_view name) const {
  sLONG n = 0;
  for (const auto& e : fElements)
    if (e.first == name) ++n;
  return n;
}

DBQzBag* DBQzBag::FindElement(std::string_view name, sLONG nth) const {
  for (const auto& e : fElements)
    if (e.first == name && nth-- == 0) return e.second.Get();
  return nullptr;
}

std::vector<DBQzBag*> DBQzBag::GetElements(std::string_view name) const {
  std::vector<DBQzBag*> out;
  for (const auto& e : fElements)
    if (e.first == name) out.push_back(e.second.Get());
  return out;
}

DBQzBag* DBQzBag::AddElement(std::string_view name) {
  fElements.emplace_back(std::string(name), New());
  return fElements.back().second.Get();
}

void DBQzBag::AddElement(std::string_view name, const VRefPtr<DBQzBag>& element) {
  if (element) fElements.emplace_back(std::string(name), element);
}

void DBQzBag::RemoveElements(std::string_view name) {
  std::erase_if(fElements, [&](const auto& e) { return e.first == name; });
}

void DBQzBag::RemoveElementAt(sLONG index) {
  if (index >= 0 && size_t(index) < fElements.size()) fElements.erase(fElements.begin() + index);
}

}  // namespace nexa
