#pragma once
// The process's keyboard layout and input method state as the legacy text input reads them. A
// layout is named by a Windows language identifier; the display's own keyboard mapping is
// left as the desktop set it (switching it would change every other program's keyboard too).
#include <cstdint>

namespace win32 {

// The language identifier in the low word, the device (the same) in the high word.
using HKL = uintptr_t;
struct InputContext;
using HIMC = InputContext*;

constexpr unsigned KLF_ACTIVATE = 0x1;
constexpr unsigned KLF_SUBSTITUTE_OK = 0x2;
constexpr unsigned KLF_REPLACELANG = 0x10;
constexpr unsigned KLF_SETFORPROCESS = 0x100;
constexpr unsigned IME_CMODE_NATIVE = 0x1;
constexpr unsigned IME_CMODE_FULLSHAPE = 0x8;

// The current layout (the thread argument is ignored: one layout per process). At first the
// user's language from the environment.
HKL GetKeyboardLayout(unsigned thread);
// The layout of the text of eight hexadecimal digits (such as "0000040C"), made current with
// KLF_ACTIVATE; 0 when the text is not one or names no language this system knows.
HKL LoadKeyboardLayoutA(const char* layoutName, unsigned flags);
// Makes a layout current; answers the previous one, 0 (nothing changed) for a null layout.
HKL ActivateKeyboardLayout(HKL layout, unsigned flags);
// How many layouts LoadKeyboardLayoutA made current so far.
unsigned CountKeyboardLayoutLoads();

// The input method of the focused window: one per process; null while no window has the focus.
HIMC ImmGetContext();
void ImmReleaseContext(HIMC context);
bool ImmSetConversionStatus(HIMC context, unsigned conversion, unsigned sentence);
bool ImmGetConversionStatus(HIMC context, unsigned* conversion, unsigned* sentence);
bool ImmSetOpenStatus(HIMC context, bool open);
bool ImmGetOpenStatus(HIMC context);
// Whether a window has the focus (the input method has a context then); true at first.
void SetInputFocusPresent(bool present);

}  // namespace win32
