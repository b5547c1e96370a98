// The JSON form of VValueBag, through the toolbox's JSON values, writer and importer.
#include <cmath>

#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

VJSONValue ValueToJson(const VValueSingle& value) {
  if (value.IsNull()) return VJSONValue(JSON_null);
  switch (value.GetValueKind()) {
    case VK_BOOLEAN:
      return VJSONValue(value.GetBoolean());
    case VK_BYTE:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
    case VK_SUBTABLE_KEY:
      return VJSONValue(value.GetLong8());
    case VK_REAL:
    case VK_FLOAT:
      return VJSONValue(value.GetReal());
    case VK_TIME:
      return VJSONValue(static_cast<const VTime&>(value));
    default: {
      VString text;
      value.GetString(text);
      return VJSONValue(text);
    }
  }
}

VError BagToJson(const VValueBag& bag, VJSONObject& out, sLONG depth) {
  if (depth > VValueBag::kMaxDepth) return VE_INVALID_PARAMETER;
  VString name;
  for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
    const VValueSingle* value = bag.GetNthAttribute(i, &name);
    out.SetProperty(name, ValueToJson(*value));
  }
  for (VIndex i = 1; i <= bag.GetElementNamesCount(); ++i) {
    const VString& elementName = *bag.GetNthElementName(i);
    if (out.HasProperty(elementName)) return VE_INVALID_PARAMETER;
    auto list = VRefPtr<VJSONArray>::Adopt(new VJSONArray);
    const VBagArray& bags = *bag.GetElements(elementName);
    for (VIndex k = 1; k <= bags.GetCount(); ++k) {
      auto child = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
      if (VError err = BagToJson(*bags.GetNth(k), *child, depth + 1); err != VE_OK) return err;
      list->Push(VJSONValue(child.Get()));
    }
    out.SetProperty(elementName, VJSONValue(list.Get()));
  }
  return VE_OK;
}

// JSON numbers are doubles: whole ones become longs (64-bit beyond 32), the others reals.
void SetNumber(VValueBag& bag, const VString& name, Real number) {
  constexpr Real kExactLimit = 9007199254740992.0;  // 2^53
  if (number != std::trunc(number) || std::fabs(number) > kExactLimit) {
    bag.SetReal(name, number);
  } else if (number >= INT32_MIN && number <= INT32_MAX) {
    bag.SetLong(name, sLONG(number));
  } else {
    bag.SetLong8(name, sLONG8(number));
  }
}

VError JsonToBag(const VJSONObject& object, VValueBag& bag, sLONG depth) {
  if (depth > VValueBag::kMaxDepth) return VE_JSON_PARSE;
  for (sLONG i = 0; i < object.GetPropertyCount(); ++i) {
    const VString& name = object.GetNthName(i);
    const VJSONValue& value = object.GetNthValue(i);
    switch (value.GetType()) {
      case JSON_object:
        if (VError err = JsonToBag(*value.GetObject(), *bag.AddElement(name), depth + 1); err != VE_OK) return err;
        break;
      case JSON_array: {
        const VJSONArray& list = *value.GetArray();
        for (sLONG k = 0; k < list.GetCount(); ++k) {
          const VJSONValue& item = list.GetNth(k);
          if (!item.IsObject()) return VE_JSON_PARSE;
          if (VError err = JsonToBag(*item.GetObject(), *bag.AddElement(name), depth + 1); err != VE_OK) return err;
        }
        break;
      }
      case JSON_true:
      case JSON_false:
        bag.SetBool(name, value.GetBool());
        break;
      case JSON_number:
        SetNumber(bag, name, value.GetNumber());
        break;
      case JSON_string:
        bag.SetString(name, value.GetString());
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
  auto object = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
  if (VError err = BagToJson(*this, *object, 0); err != VE_OK) return err;
  VJSONWriter writer(options);
  return writer.StringifyObject(object.Get(), outJSON);
}

VError VValueBag::FromJSONString(const VString& json, VString* outErrorText) {
  Destroy();
  if (outErrorText) outErrorText->Clear();
  VJSONValue parsed;
  if (VError err = VJSONImporter::ParseString(json, parsed, kJSONImport_Strict, outErrorText); err != VE_OK) {
    return VE_JSON_PARSE;
  }
  VError err = parsed.IsObject() ? JsonToBag(*parsed.GetObject(), *this, 0) : VE_JSON_PARSE;
  if (err != VE_OK) {
    Destroy();
    if (outErrorText && outErrorText->IsEmpty()) *outErrorText = "not the JSON form of a bag";
  }
  return err;
}

}  // namespace nexa
