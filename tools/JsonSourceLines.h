#pragma once
// Where the values and keys of a parsed JSON source stand in its text, for the build's messages:
// the reader keeps no positions, so the text is walked again beside the parsed values.
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

class JsonSourceLines {
 public:
  using Json = nlohmann::ordered_json;

  JsonSourceLines() = default;
  // The text the root was parsed from.
  JsonSourceLines(const std::string& text, const Json& root);

  // The line (from 1) where the value starts; 0 when unknown.
  int LineOf(const Json& value) const;
  // The line of what a message names within the value: the first word in double quotes that is
  // a key of it, or a text in it, nearest the value first; else the value's own line.
  int LineOfNamed(const Json& value, const std::string& message) const;

 private:
  std::map<const Json*, int> fValues;
  std::map<std::pair<const Json*, std::string>, int> fKeys;
};
