#include "platform/win32/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace win32 {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

std::vector<std::string> ReadLines(const std::string& path, bool* exists) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  *exists = bool(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSectionLine(const std::string& t, std::string* name) {
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// Index of the key's line within the section, or nullopt; sectionEnd gets where to insert.
std::optional<size_t> FindKey(const std::vector<std::string>& lines, const std::string& section,
                              const std::string& key, std::optional<size_t>* sectionEnd) {
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    std::string name;
    if (IsSectionLine(t, &name)) {
      if (inSection && sectionEnd) break;
      inSection = EqualNoCase(name, section);
      if (inSection && sectionEnd) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!t.empty() && sectionEnd) *sectionEnd = i + 1;
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq != std::string::npos && EqualNoCase(Trim(t.substr(0, eq)), key)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path) {
  bool exists = false;
  std::vector<std::string> lines = ReadLines(path, &exists);
  if (!exists) return defaultValue;
  std::optional<size_t> at = FindKey(lines, section, key, nullptr);
  if (!at) return defaultValue;
  const std::string& line = lines[*at];
  return Trim(line.substr(line.find('=') + 1));
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
  std::string v = GetPrivateProfileString(section, key, std::string(), path);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || !std::isdigit(uint8_t(v[i]))) return defaultValue;
  long long n = 0;
  while (i < v.size() && std::isdigit(uint8_t(v[i])) && n < 0x7FFFFFFFLL) n = n * 10 + (v[i++] - '0');
  if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
  return int(negative ? -n : n);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path, bool remove) {
  bool exists = false;
  std::vector<std::string> lines = ReadLines(path, &exists);
  std::optional<size_t> sectionEnd;
  std::optional<size_t> at = FindKey(lines, section, key, &sectionEnd);
  std::string entry = key + "=" + value;
  if (remove) {
    if (!at) return true;
    lines.erase(lines.begin() + long(*at));
  } else if (at) {
    lines[*at] = entry;
  } else if (sectionEnd) {
    lines.insert(lines.begin() + long(*sectionEnd), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& l : lines) out << l << "\r\n";
    out.flush();
    if (!out) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace win32
