#include "language/interpreter/VariableNameText.h"

#include <cstring>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

void EmptyDesignator(VariableDesignator* d) {
  std::memset(d, 0, sizeof *d);
  d->elementIndex = -1;
  d->secondIndex = -1;
}

}  // namespace

sLONG ParseVariableNameText(const VariableNameResolver& resolver, const VString& text,
                            VariableDesignator* out) {
  EmptyDesignator(out);
  std::u16string_view view = text.View();
  uint8_t scope = 1;
  if (!view.empty() && view[0] == u'$') {
    scope = 0;
    view.remove_prefix(1);
  } else if (view.substr(0, 2) == u"<>") {
    scope = 2;
    view.remove_prefix(2);
  } else if (!view.empty() && view[0] == u'\u25CA') {
    scope = 2;
    view.remove_prefix(1);
  }
  sLONG index = -1;
  const size_t open = view.find(u'{');
  if (open != std::u16string_view::npos) {
    const size_t close = view.find(u'}', open);
    if (close == std::u16string_view::npos) return kBadVariableNameText;
    const std::u16string_view digits = view.substr(open + 1, close - open - 1);
    if (digits.empty() || digits.find_first_not_of(u"0123456789") != std::u16string_view::npos)
      return kBadVariableNameText;
    index = 0;
    for (char16_t c : digits) index = index < 100000000 ? index * 10 + (c - u'0') : index;
    view = view.substr(0, open);
  }
  if (view.empty()) return 0;
  VStringToMacString(VString(view), out->name, kMaxVariableNameLength + 1);
  out->scope = scope;
  out->elementIndex = index;
  return resolver ? resolver(scope, out->name, index, out) : 0;
}
