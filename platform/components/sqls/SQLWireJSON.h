#pragma once
// Members of a message from the other end of a connection, read without trusting their types:
// nlohmann's typed reads throw on a member of another type, and an exception on a connection's
// thread ends the program.
#include <nlohmann/json.hpp>

#include <string>

namespace nexa {

// The text of a member; an absent one is empty. False when the member is not a text.
bool WireText(const nlohmann::json& message, const char* name, std::string& out);
// Whether the member is the boolean true; a member of any other type or value is not.
bool WireIsTrue(const nlohmann::json& message, const char* name);

}  // namespace nexa
