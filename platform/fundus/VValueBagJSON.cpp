// The JSON form of VValueBag, over nlohmann::ordered_json so that member order is the bag's.
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(const VString& s) { return s.ToUTF8(); }

Json ValueToJson(const VValueSingle& value) {
  if (value.IsNull()) return nullptr;
  switch (value.GetValueKind()) {
    case VK_BOOLEAN:
      return value.GetBoolean();
    case VK_BYTE:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
      return value.GetLong8();
    case VK_REAL:
    case VK_FLOAT: {
      Real r = value.GetReal();
      return std::isfinite(r) ? Json(r) : Json(nullptr);
    }
    default: {
      VString text;
      value.GetString(text);
      return Utf8(text);
    }
  }
}

VError BagToJson(const VValueBag& bag, Json& out, sLONG depth) {
  if (depth > VValueBag::kMaxDepth) return VE_INVALID_PARAMETER;
  out = Json::object();
  VString name;
  for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
    const VValueSingle* value = bag.GetNthAttribute(i, &name);
    out[Utf8(name)] = ValueToJson(*value);
  }
  for (VIndex i = 1; i <= bag.GetElementNamesCount(); ++i) {
    const VString& elementName = *bag.GetNthElementName(i);
    std::string key = Utf8(elementName);
    if (out.contains(key)) return VE_INVALID_PARAMETER;
    Json list = Json::array();
    const VBagArray& bags = *bag.GetElements(elementName);
    for (VIndex k = 1; k <= bags.GetCount(); ++k) {
      Json child;
      if (VError err = BagToJson(*bags.GetNth(k), child, depth + 1); err != VE_OK) return err;
      list.push_back(std::move(child));
    }
    out[key] = std::move(list);
  }
  return VE_OK;
}

VError JsonToBag(const Json& object, VValueBag& bag, sLONG depth) {
  if (depth > VValueBag::kMaxDepth) return VE_JSON_PARSE;
  for (const auto& [key, value] : object.items()) {
    VString name{std::string_view(key)};
    switch (value.type()) {
      case Json::value_t::object:
        if (VError err = JsonToBag(value, *bag.AddElement(name), depth + 1); err != VE_OK) return err;
        break;
      case Json::value_t::array:
        for (const Json& item : value) {
          if (!item.is_object()) return VE_JSON_PARSE;
          if (VError err = JsonToBag(item, *bag.AddElement(name), depth + 1); err != VE_OK) return err;
        }
        break;
      case Json::value_t::boolean:
        bag.SetBool(name, value.get<bool>());
        break;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned: {
        if (value.is_number_unsigned() && value.get<uLONG8>() > uLONG8(INT64_MAX)) {
          bag.SetReal(name, value.get<double>());
        } else if (sLONG8 n = value.get<sLONG8>(); n >= INT32_MIN && n <= INT32_MAX) {
          bag.SetLong(name, sLONG(n));
        } else {
          bag.SetLong8(name, n);
        }
        break;
      }
      case Json::value_t::number_float:
        bag.SetReal(name, value.get<double>());
        break;
      case Json::value_t::string:
        bag.SetString(name, VString(std::string_view(value.get_ref<const std::string&>())));
        break;
      default: {  // null
        auto* v = new VString;
        v->SetNull(true);
        bag.SetAttribute(name, v);
        break;
      }
    }
  }
  return VE_OK;
}

}  // namespace

VError VValueBag::GetJSONString(VString& outJSON, sLONG options) const {
  outJSON.Clear();
  Json json;
  if (VError err = BagToJson(*this, json, 0); err != VE_OK) return err;
  int indent = (options & kJSONIndent) ? 2 : -1;
  outJSON.FromUTF8(json.dump(indent, ' ', false, Json::error_handler_t::replace));
  return VE_OK;
}

VError VValueBag::FromJSONString(const VString& json) {
  Destroy();
  Json parsed = Json::parse(Utf8(json), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return VE_JSON_PARSE;
  VError err = JsonToBag(parsed, *this, 0);
  if (err != VE_OK) Destroy();
  return err;
}

}  // namespace nexa
