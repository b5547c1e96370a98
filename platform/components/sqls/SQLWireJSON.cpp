#include "platform/components/sqls/SQLWireJSON.h"

namespace nexa {

bool WireText(const nlohmann::json& message, const char* name, std::string& out) {
  out.clear();
  if (!message.is_object()) return false;
  const auto it = message.find(name);
  if (it == message.end()) return true;
  if (!it->is_string()) return false;
  out = it->get_ref<const std::string&>();
  return true;
}

bool WireIsTrue(const nlohmann::json& message, const char* name) {
  if (!message.is_object()) return false;
  const auto it = message.find(name);
  return it != message.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace nexa
