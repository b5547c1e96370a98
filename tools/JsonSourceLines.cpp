#include "tools/JsonSourceLines.h"

#include <cctype>
#include <deque>
#include <vector>

namespace {

// Walks the text and the parsed values together; a value the text has where the parsed one does
// not (a key given twice) is walked without lines.
class Walker {
 public:
  Walker(const std::string& text, std::map<const JsonSourceLines::Json*, int>& values,
         std::map<std::pair<const JsonSourceLines::Json*, std::string>, int>& keys)
      : fText(text), fValues(values), fKeys(keys) {}

  void Value(const JsonSourceLines::Json* node) {
    Space();
    if (fAt >= fText.size()) return;
    if (node) fValues[node] = fLine;
    const char c = fText[fAt];
    if (c == '{') {
      ++fAt;
      while (NextMember('}')) {
        const int keyLine = fLine;
        const std::string key = Text();
        const JsonSourceLines::Json* child = nullptr;
        if (node && node->is_object())
          if (auto it = node->find(key); it != node->end()) {
            child = &*it;
            fKeys[{node, key}] = keyLine;
          }
        Space();
        if (fAt < fText.size() && fText[fAt] == ':') ++fAt;
        Value(child);
      }
      ++fAt;
    } else if (c == '[') {
      ++fAt;
      for (size_t index = 0; NextMember(']'); ++index)
        Value(node && node->is_array() && index < node->size() ? &(*node)[index] : nullptr);
      ++fAt;
    } else if (c == '"') {
      Text();
    } else {
      while (fAt < fText.size() && fText[fAt] != ',' && fText[fAt] != ']' && fText[fAt] != '}' &&
             !std::isspace(static_cast<unsigned char>(fText[fAt])))
        ++fAt;
    }
  }

 private:
  // Past the comma before the next member of an object or a list; false at its end.
  bool NextMember(char close) {
    Space();
    if (fAt < fText.size() && fText[fAt] == ',') ++fAt;
    Space();
    return fAt < fText.size() && fText[fAt] != close;
  }
  void Space() {
    while (fAt < fText.size() && std::isspace(static_cast<unsigned char>(fText[fAt]))) {
      if (fText[fAt] == '\n') ++fLine;
      ++fAt;
    }
  }
  // A text as written (escapes kept: the keys the build knows have none).
  std::string Text() {
    std::string out;
    if (fAt >= fText.size() || fText[fAt] != '"') return out;
    for (++fAt; fAt < fText.size() && fText[fAt] != '"'; ++fAt) {
      if (fText[fAt] == '\\' && fAt + 1 < fText.size()) out += fText[fAt++];
      out += fText[fAt];
    }
    ++fAt;
    return out;
  }

  const std::string& fText;
  std::map<const JsonSourceLines::Json*, int>& fValues;
  std::map<std::pair<const JsonSourceLines::Json*, std::string>, int>& fKeys;
  size_t fAt = 0;
  int fLine = 1;
};

}  // namespace

JsonSourceLines::JsonSourceLines(const std::string& text, const Json& root) {
  Walker(text, fValues, fKeys).Value(&root);
}

int JsonSourceLines::LineOf(const Json& value) const {
  const auto it = fValues.find(&value);
  return it == fValues.end() ? 0 : it->second;
}

int JsonSourceLines::LineOfNamed(const Json& value, const std::string& message) const {
  std::vector<std::string> named;
  for (size_t open = message.find('"'); open != std::string::npos; open = message.find('"', open)) {
    const size_t close = message.find('"', open + 1);
    if (close == std::string::npos) break;
    named.push_back(message.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  for (const std::string& word : named) {
    // Breadth first: a key of the value itself before one of a value within it.
    std::deque<const Json*> pending{&value};
    while (!pending.empty()) {
      const Json* at = pending.front();
      pending.pop_front();
      if (at->is_object()) {
        if (auto key = fKeys.find({at, word}); key != fKeys.end()) return key->second;
        for (const auto& item : at->items()) pending.push_back(&item.value());
      } else if (at->is_array()) {
        for (const Json& element : *at) pending.push_back(&element);
      } else if (at->is_string() && at->get_ref<const std::string&>() == word && LineOf(*at) > 0) {
        return LineOf(*at);
      }
    }
  }
  return LineOf(value);
}
