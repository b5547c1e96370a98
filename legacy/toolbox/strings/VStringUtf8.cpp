#include "legacy/toolbox/strings/VStringUtf8.h"

#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

std::string ToUtf8String(const VString& text) {
  // A UTF-16 unit takes at most three bytes.
  std::vector<char> buffer(size_t(text.GetLength()) * 3 + 1, 0);
  const sLONG length = text.ToBlock(buffer.data(), 0, sLONG(buffer.size()), kCharSetUTF8);
  return std::string(buffer.data(), size_t(length > 0 ? length : 0));
}

std::string AnsiToUtf8String(const std::string& ansi) {
  VText text;
  text.FromCString(reinterpret_cast<const uBYTE*>(ansi.c_str()), kCharSetAnsi);
  return ToUtf8String(text);
}

}  // namespace oldbox
