#include "forms/objects/controls/WebAreaURL.h"

#include <filesystem>
#include <system_error>

using namespace nexa;
namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsRFCCharacter(unsigned char c) {
  if (c <= 32 || c >= 127) return false;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}': return false;
    default: return true;
  }
}

// A URL of the standard: a scheme of letters, digits, "+", "-" and "." that starts with a letter
// when there is one, and only the characters a URL may hold (others percent-encoded).
bool IsConformRFC(const std::string& text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (!IsRFCCharacter(c)) return false;
    if (c == '%' && (i + 2 >= text.size() || !isxdigit(uint8_t(text[i + 1])) || !isxdigit(uint8_t(text[i + 2]))))
      return false;
  }
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return true;
  if (!isalpha(uint8_t(text[0]))) return text.find("://") == std::string::npos;
  for (size_t i = 1; i < colon; ++i)
    if (!isalnum(uint8_t(text[i])) && text[i] != '+' && text[i] != '-' && text[i] != '.')
      return text.find("://") == std::string::npos;
  return true;
}

std::string FileURLOf(const fs::path& path) {
  std::string out = "file://";
  const std::string p = path.generic_string();
  for (unsigned char c : p) {
    if (IsRFCCharacter(c) && c != '%') {
      out += char(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isxdigit(uint8_t(text[i + 1])) && isxdigit(uint8_t(text[i + 2]))) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Matches(const std::u16string& pattern, size_t p, const std::u16string& text, size_t t) {
  while (p < pattern.size()) {
    if (pattern[p] == u'*') {
      for (size_t k = t; k <= text.size(); ++k)
        if (Matches(pattern, p + 1, text, k)) return true;
      return false;
    }
    if (t >= text.size() || pattern[p] != text[t]) return false;
    ++p, ++t;
  }
  return t == text.size();
}

}  // namespace

bool NormalizeWebAreaURL(VString& ioText, bool, bool checkFile, bool checkRFC) {
  std::string text = ioText.ToUTF8();
  if (StartsWith(text, "\\\\")) {
    for (char& c : text)
      if (c == '\\') c = '/';
    text = "file:" + text;
  }
  if (StartsWith(text, "www.")) {
    if (text.size() < 7 || text.find('.', 5) == std::string::npos) return false;
    text = "http://" + text;
  } else if (StartsWith(text, "mail.")) {
    if (text.size() < 8 || text.find('.', 6) == std::string::npos) return false;
    text = "http://" + text;
  }
  const size_t separator = text.find("://");
  const bool hasScheme = separator != std::string::npos;
  bool isURL = false;
  if (checkFile || checkRFC) {
    const bool special = !hasScheme && (StartsWith(text, "javascript:") || StartsWith(text, "data:") ||
                                        StartsWith(text, "mailto:") || StartsWith(text, "about:"));
    if (hasScheme && text.find('/', separator + 3) == std::string::npos) text += '/';
    isURL = hasScheme || special;
  }
  if (StartsWith(text, "file:")) {
    if (text.size() < 10 || text[5] != '/' || text[6] != '/') return false;
    // A drive letter right after the two slashes gets the third.
    if (text[7] != '/' && text[8] == ':' && text[9] == '/') text.insert(7, "/");
  } else if (checkFile && !isURL) {
    std::error_code error;
    if (fs::is_regular_file(fs::u8path(text), error)) {
      ioText.FromUTF8(FileURLOf(fs::absolute(fs::u8path(text), error)));
      return true;
    }
    if (!hasScheme) {
      ioText.FromUTF8(text);
      return true;
    }
  }
  ioText.FromUTF8(text);
  return checkRFC ? IsConformRFC(text) : true;
}

std::string MapWebAreaURLToFile(const VString& url, const std::string& folder) {
  if (folder.empty()) return std::string();
  std::string text = url.ToUTF8();
  std::string relative;
  if (StartsWith(text, "file://")) {
    relative = Decode(text.substr(7));
  } else {
    // Any other scheme is not a local file of the area.
    const size_t colon = text.find(':');
    const size_t slash = text.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return std::string();
    relative = Decode(text);
  }
  const size_t query = relative.find_first_of("?#");
  if (query != std::string::npos) relative.resize(query);
  std::error_code error;
  const fs::path base = fs::weakly_canonical(fs::u8path(folder), error);
  if (error) return std::string();
  fs::path candidate = fs::u8path(relative);
  if (candidate.is_relative()) candidate = base / candidate;
  const fs::path resolved = fs::weakly_canonical(candidate, error);
  if (error) return std::string();
  // Inside the folder: the folder's path is a whole leading part of the file's.
  auto b = base.begin(), r = resolved.begin();
  for (; b != base.end(); ++b, ++r)
    if (r == resolved.end() || *b != *r) return std::string();
  if (r == resolved.end()) return std::string();
  return resolved.string();
}

std::string WebAreaFileURL(const std::string& path) { return FileURLOf(fs::u8path(path)); }

bool IsWebAreaURLAllowed(const VString& url, const std::vector<WebAreaFilter>& filters) {
  const std::u16string text = url.ToU16();
  bool allowed = true;
  for (const WebAreaFilter& filter : filters)
    if (Matches(filter.pattern.ToU16(), 0, text, 0)) allowed = filter.allow;
  return allowed;
}
