#pragma once
// The peer-address rules of the server: "+pattern" allows, "-pattern" refuses; the first rule
// whose pattern matches the whole address decides; no rule matching refuses; no rules allow.
// Patterns: '*' any run of characters, '?' one character, the rest compared exactly.
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"

class VAllowDenyTable : public nexa::VObject {
 public:
  static VAllowDenyTable& Get();
  // Replaces the rules; texts without a leading '+' or '-' are skipped. Nothing given changes nothing.
  void SetRules(const std::vector<std::string>& texts);
  bool IsPeerAllowed(std::string address) const;
  // The rules as they were given: "+pattern" or "-pattern", in order.
  std::vector<std::string> GetRuleTexts() const;
  static bool MatchPattern(const char* pattern, const char* text);

 private:
  mutable std::mutex fLock;
  std::vector<std::pair<std::string, bool>> fRules;
};

bool IsPeerAllowed(const std::string& address);
