#include "language/interpreter/TokenCodeChecks.h"

#include <algorithm>

#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxCheckedLevels = 5;

sWORD Read16(const uint8_t* p) { return sWORD(uint16_t(p[0] | p[1] << 8)); }

bool IsKnownConstantType(uint8_t type) {
  return type == kTokenString || type == kTokenReal || type == kTokenDate ||
         type == kTokenLongint || type == kTokenTime || type == kTokenDeclaredString ||
         type == kTokenLong8;
}

}  // namespace

sLONG CheckTokenLine(const uint8_t* line, size_t size, sLONG commandCount,
                     const FieldReferenceCheck& fieldExists) {
  const sLONG length = GetTokenDataLength(line, size);
  if (length < 0 || size_t(kTokenLineHeaderSize + length) > size) return kTokenCheckPositionOverflow;
  const uint8_t* data = line + kTokenLineHeaderSize;
  sLONG position = 0;
  while (position < length) {
    const uint8_t* token = data + position;
    const uint8_t kind = token[0];
    if (kind > kTokenMemberName) return kTokenCheckUnknownKind;
    if (kind == kTokenReadAsEnd10 || kind == kTokenReadAsEnd40) return kTokenCheckOK;
    if (kind == kTokenConstant) {
      if (position + 4 > length) return kTokenCheckPositionOverflow;
      if (!IsKnownConstantType(token[2])) return kTokenCheckUnknownConstantType;
      // A string of declared length has no size rule: nothing after it can be read.
      if (token[2] == kTokenDeclaredString) return kTokenCheckOK;
    }
    // A path of more than 5 levels ends the check: it is accepted as it is.
    if (kind == kTokenField && position + 8 <= length &&
        uint16_t(Read16(token + 6)) > kMaxCheckedLevels)
      return kTokenCheckOK;
    const sLONG tokenSize = TokenSizeWithin(token, length - position);
    if (tokenSize == 0) return kTokenCheckPositionOverflow;
    switch (kind) {
      case kTokenCommand:
        if (uint16_t(Read16(token + 2)) > commandCount) return kTokenCheckUnknownCommand;
        break;
      case kTokenOperator:
        if (token[2] >= 25) return kTokenCheckUnknownOperator;
        break;
      case kTokenField: {
        const sLONG count = uint16_t(Read16(token + 6));
        sWORD levels[kMaxCheckedLevels];
        for (sLONG i = 0; i < count; ++i) levels[i] = Read16(token + 8 + 2 * i);
        if (fieldExists && !fieldExists(Read16(token + 4), Read16(token + 2), levels, count))
          return kTokenCheckUnknownField;
        break;
      }
      case kTokenParameter:
        if (Read16(token + 2) < -1) return kTokenCheckBadParameter;
        break;
      default:
        break;
    }
    position += tokenSize;
  }
  return kTokenCheckOK;
}

bool UsesCodedPluginReference(sLONG plugin) { return plugin >= 10000 && plugin <= 14999; }

void MakeCodedPluginReference(sLONG plugin, sLONG command, uint8_t* out) {
  MakeNumberedReference(plugin, command, out);
}

bool ReadCodedPluginReference(const uint8_t* name, sLONG* plugin, sLONG* command) {
  if (!ReadNumberedReference(name, plugin, command)) return false;
  *plugin = uint16_t(*plugin);
  *command = uint16_t(*command);
  return true;
}

bool ParsePluginReferenceText(uint8_t* outReference, const VString& text) {
  std::u16string_view view = text.View();
  const size_t k = view.find_first_of(u"kK");
  const bool hasK = k != std::u16string_view::npos;
  if (hasK) view.remove_prefix(k + 1);
  const size_t semicolon = view.find(u';');
  const VString pluginText(view.substr(0, semicolon));
  const VString commandText(semicolon == std::u16string_view::npos ? std::u16string_view()
                                                                     : view.substr(semicolon + 1));
  MakeCodedPluginReference(pluginText.GetLong(), commandText.IsEmpty() ? 0 : commandText.GetLong(),
                           outReference);
  return hasK;
}
