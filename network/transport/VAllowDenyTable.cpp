#include "network/transport/VAllowDenyTable.h"

VAllowDenyTable& VAllowDenyTable::Get() {
  static VAllowDenyTable table;
  return table;
}

void VAllowDenyTable::SetRules(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  std::lock_guard<std::mutex> lock(fLock);
  fRules.clear();
  for (const std::string& text : texts) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) continue;
    fRules.emplace_back(text.substr(1), text[0] == '+');
  }
}

std::vector<std::string> VAllowDenyTable::GetRuleTexts() const {
  std::lock_guard<std::mutex> lock(fLock);
  std::vector<std::string> texts;
  for (const auto& [pattern, allow] : fRules) texts.push_back((allow ? "+" : "-") + pattern);
  return texts;
}

bool VAllowDenyTable::MatchPattern(const char* pattern, const char* text) {
  // Iterative wildcard match with one back-tracking point: linear in practice, never recursive
  // on hostile input.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

bool VAllowDenyTable::IsPeerAllowed(std::string address) const {
  if (address.rfind("::ffff:", 0) == 0) address.erase(0, 7);
  std::lock_guard<std::mutex> lock(fLock);
  if (fRules.empty()) return true;
  for (const auto& [pattern, allow] : fRules)
    if (MatchPattern(pattern.c_str(), address.c_str())) return allow;
  return false;
}

bool IsPeerAllowed(const std::string& address) { return VAllowDenyTable::Get().IsPeerAllowed(address); }
