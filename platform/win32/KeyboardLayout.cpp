#include "platform/win32/KeyboardLayout.h"

#include <unicode/uloc.h>

#include <cctype>
#include <cstdlib>

#include "platform/fundus/VIntlMgr.h"

namespace win32 {

struct InputContext {
  unsigned conversion = 0;
  unsigned sentence = 0;
  bool open = false;
};

namespace {

HKL LayoutOf(unsigned language) { return HKL(language & 0xFFFF) | (HKL(language & 0xFFFF) << 16); }

struct KeyboardState {
  HKL current = 0;
  unsigned loads = 0;
  bool focus = true;
  InputContext context;
};

KeyboardState& State() {
  static KeyboardState state = [] {
    KeyboardState s;
    nexa::DialectCode dialect = nexa::VIntlMgr::GetSystemDefaultDialectCode();
    s.current = LayoutOf(dialect > 0 ? unsigned(dialect) : 0x409u);
    return s;
  }();
  return state;
}

bool IsKnownLanguage(unsigned language) {
  char locale[64];
  UErrorCode status = U_ZERO_ERROR;
  return language != 0 && uloc_getLocaleForLCID(language, locale, sizeof locale, &status) > 0 && U_SUCCESS(status);
}

}  // namespace

HKL GetKeyboardLayout(unsigned) { return State().current; }

HKL LoadKeyboardLayoutA(const char* layoutName, unsigned flags) {
  if (!layoutName) return 0;
  unsigned value = 0;
  int digits = 0;
  for (; layoutName[digits] != 0; ++digits) {
    const char c = layoutName[digits];
    if (digits >= 8 || !std::isxdigit(static_cast<unsigned char>(c))) return 0;
    value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  if (digits != 8 || !IsKnownLanguage(value & 0xFFFF)) return 0;
  const HKL layout = LayoutOf(value);
  if (flags & KLF_ACTIVATE) {
    State().current = layout;
    ++State().loads;
  }
  return layout;
}

HKL ActivateKeyboardLayout(HKL layout, unsigned) {
  if (layout == 0) return 0;
  const HKL previous = State().current;
  State().current = layout;
  return previous;
}

unsigned CountKeyboardLayoutLoads() { return State().loads; }

HIMC ImmGetContext() { return State().focus ? &State().context : nullptr; }

void ImmReleaseContext(HIMC) {}

bool ImmSetConversionStatus(HIMC context, unsigned conversion, unsigned sentence) {
  if (!context) return false;
  context->conversion = conversion;
  context->sentence = sentence;
  return true;
}

bool ImmGetConversionStatus(HIMC context, unsigned* conversion, unsigned* sentence) {
  if (!context) return false;
  if (conversion) *conversion = context->conversion;
  if (sentence) *sentence = context->sentence;
  return true;
}

bool ImmSetOpenStatus(HIMC context, bool open) {
  if (!context) return false;
  context->open = open;
  return true;
}

bool ImmGetOpenStatus(HIMC context) { return context && context->open; }

void SetInputFocusPresent(bool present) { State().focus = present; }

}  // namespace win32
