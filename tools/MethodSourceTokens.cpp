#include "tools/MethodSourceTokens.h"

#include "language/interpreter/TokenLine.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

// A token line holding the text in text tokens of at most 255 bytes each.
VQzTokens::Line TextLine(const std::string& bytes) {
  VQzTokens::Line line(size_t(kTokenLineHeaderSize), 0);
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(255, bytes.size() - at);
    const size_t size = ((n + 2) / 2) * 2 + 4;  // kind, attribute, two bytes, the length-prefixed text, even
    size_t start = line.size();
    line.resize(start + size, 0);
    line[start] = kTokenUnrecognisedText;
    line[start + 4] = uint8_t(n);
    std::copy(bytes.begin() + long(at), bytes.begin() + long(at + n), line.begin() + long(start + 5));
    at += n;
  } while (at < bytes.size());
  WriteTokenLineHeader(line.data(), sWORD(line.size() - size_t(kTokenLineHeaderSize)));
  return line;
}

}  // namespace

bool TokeniseMethodSource(const VString& source, VRefPtr<VQzTokens>& out, std::vector<MethodSourceError>& errors) {
  std::vector<VString> lines;
  std::u16string text = source.ToU16();
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
    lines.emplace_back(std::u16string_view(text).substr(start, i - start));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // A final line break does not open one more line.
  if (!lines.empty() && lines.back().IsEmpty() && !text.empty()) lines.pop_back();
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  bool ok = true;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string bytes;
    if (!VStringToMacBytes(lines[n], bytes)) {
      errors.push_back({sLONG(n + 1), "the line cannot be written in the method character set"});
      ok = false;
      continue;
    }
    if (bytes.size() > 30000) {
      errors.push_back({sLONG(n + 1), "the line is too long (at most 30000 characters)"});
      ok = false;
      continue;
    }
    tokens->AppendLine(TextLine(bytes));
  }
  if (lines.size() > 32767) {
    errors.push_back({0, "the method has too many lines (at most 32767)"});
    ok = false;
  }
  if (ok) out = tokens;
  return ok;
}
