#include "platform/fundus/VJSONImporter.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace nexa {

namespace {

// Builds our values from the parser's events; objects and arrays wait on a stack until closed.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  VJSONValue result;
  bool tooDeep = false;
  size_t tooDeepAt = 0;
  std::string message;
  size_t errorByte = 0;

  bool null() override { return Add(VJSONValue(JSON_null)); }
  bool boolean(bool value) override { return Add(VJSONValue(value)); }
  bool number_integer(number_integer_t value) override { return Add(VJSONValue(Real(value))); }
  bool number_unsigned(number_unsigned_t value) override { return Add(VJSONValue(Real(value))); }
  bool number_float(number_float_t value, const string_t&) override { return Add(VJSONValue(Real(value))); }
  bool string(string_t& value) override { return Add(VJSONValue(VString(std::string_view(value)))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return Open(JSON_object); }
  bool key(string_t& name) override {
    fOpen.back().key = VString(std::string_view(name));
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(JSON_array); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    errorByte = position;
    message = ex.what();
    // Keep the reason, not the library's prefix and position (we give our own).
    size_t colon = message.find(": ");
    if (message.rfind("[json.exception", 0) == 0 && colon != std::string::npos) message.erase(0, colon + 2);
    return false;
  }

 private:
  struct Level {
    VJSONValue container;
    VString key;
  };

  bool Add(const VJSONValue& value) {
    if (fOpen.empty()) {
      result = value;
    } else if (VJSONObject* object = fOpen.back().container.GetObject()) {
      object->SetProperty(fOpen.back().key, value);
    } else {
      fOpen.back().container.GetArray()->Push(value);
    }
    return true;
  }

  bool Open(JSONType type) {
    if (sLONG(fOpen.size()) >= kJSONMaxDepth) {
      tooDeep = true;
      return false;
    }
    VJSONValue container(type);
    Add(container);
    fOpen.push_back({container, VString()});
    return true;
  }

  bool Close() {
    fOpen.pop_back();
    return true;
  }

  std::vector<Level> fOpen;
};

// Line and column (from 1, in characters) of a byte offset of UTF-8 text.
void Locate(const std::string& text, size_t byte, sLONG& line, sLONG& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
}

}  // namespace

VJSONImporter::VJSONImporter(const VString& text, sLONG options) : fText(text), fOptions(options) {}
VJSONImporter::~VJSONImporter() = default;

VError VJSONImporter::Parse(VJSONValue& outValue) {
  outValue.SetUndefined();
  fErrorMessage.Clear();
  fErrorLine = fErrorColumn = 0;
  std::string utf8 = fText.ToUTF8();
  if ((fOptions & kJSONImport_EmptyIsUndefined) && utf8.find_first_not_of(" \t\r\n") == std::string::npos)
    return VE_OK;
  Builder builder;
  bool ok = nlohmann::json::sax_parse(utf8, &builder, nlohmann::json::input_format_t::json, true,
                                      (fOptions & kJSONImport_AllowComments) != 0);
  if (ok) {
    outValue = builder.result;
    return VE_OK;
  }
  // The parser reports the byte after the offending one; point at the offending one.
  size_t byte = builder.tooDeep ? 0 : (builder.errorByte > 0 ? builder.errorByte - 1 : 0);
  std::string reason = builder.tooDeep ? "objects and arrays nest deeper than " + std::to_string(kJSONMaxDepth)
                                       : builder.message;
  if (!builder.tooDeep) Locate(utf8, byte, fErrorLine, fErrorColumn);
  std::string text = builder.tooDeep ? reason
                                     : "line " + std::to_string(fErrorLine) + ", column " +
                                           std::to_string(fErrorColumn) + ": " + reason;
  fErrorMessage.FromUTF8(text);
  return builder.tooDeep ? VE_JSON_TOO_DEEP : VE_JSON_PARSE;
}

VError VJSONImporter::ParseString(const VString& text, VJSONValue& outValue, sLONG options,
                                  VString* outErrorMessage) {
  VJSONImporter importer(text, options);
  VError err = importer.Parse(outValue);
  if (outErrorMessage) *outErrorMessage = importer.GetErrorMessage();
  return err;
}

}  // namespace nexa
