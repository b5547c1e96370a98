// Small commands of no family: the legacy byte-text conversions and the command kept without
// effect; and the preparation of a URL before the system opens it.
#include <cctype>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/URLPreparation.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Percent-encoding of the UTF-8 bytes that are not letters, digits or "-._~", nor, unless
// strict, the reserved characters of URLs.
std::string EncodeURLPart(const std::string& text, bool strict) {
  static const char kHex[] = "0123456789ABCDEF";
  static const std::string kReserved = "!#$&'()*+,/:;=?@[]%";
  std::string out;
  for (unsigned char c : text) {
    bool keep = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
                (!strict && kReserved.find(char(c)) != std::string::npos);
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The legacy conversions between the Mac set and ISO Latin translate bytes only for a web server
// that speaks ISO Latin; until the web settings say so the text comes back as it was.
void ConvertLegacyText(CommandCall& call) {
  VString text;
  if (!GetTextParameter(call, 1, text)) {
    SetTextResult(call, VString());
    return;
  }
  SetTextResult(call, text);
}

}  // namespace

std::string PrepareURLText(const VString& text, bool encode, bool strict) {
  std::string utf8 = text.ToUTF8();
  const std::string mail = "mailto:";
  std::string head = utf8.substr(0, mail.size());
  for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
  bool isMail = head == mail;
  // A Windows drive path ("C:\...") is always encoded.
  if (utf8.size() > 3 && utf8[1] == ':' && utf8[2] == '\\') encode = true;
  bool encodeRest = encode && !isMail;
  std::string separator = isMail ? mail : "://";
  std::string lowered = utf8;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lowered.find(separator);
  if (at == std::string::npos) return encodeRest ? EncodeURLPart(utf8, strict) : utf8;
  size_t tail = at + separator.size();
  std::string rest = utf8.substr(tail);
  return lowered.substr(0, tail) + (encodeRest ? EncodeURLPart(rest, strict) : rest);
}

void Command_519(CommandCall& call, sLONG) { ConvertLegacyText(call); }
void Command_520(CommandCall& call, sLONG) { ConvertLegacyText(call); }
void Command_715(CommandCall&, sLONG) {}
