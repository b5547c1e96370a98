#include "legacy/toolbox/system/VWindowUtilities.h"

#include <map>

#include "platform/win32/Menus.h"

namespace oldbox {

namespace {

struct WindowWords {
  sLONG id = 0;
  intptr_t userData = 0;
  intptr_t procedure = 0;
};

std::map<const void*, WindowWords>& Words() {
  static std::map<const void*, WindowWords> words;
  return words;
}

const WindowWords* FindWords(const void* window) {
  auto it = Words().find(window);
  return it == Words().end() ? nullptr : &it->second;
}

template <class T>
T Exchange(T& field, T value) {
  T previous = field;
  field = value;
  return previous;
}

}  // namespace

sLONG GetMenuBarHeight(const void* window) {
  win32::HMENU bar = window ? win32::GetMenu(window) : nullptr;
  if (!bar || win32::GetMenuItemCount(bar) <= 0) return 0;
  return win32::GetSystemMetrics(win32::SM_CYMENU);
}

sLONG GetWindowId(const void* window) {
  const WindowWords* w = FindWords(window);
  return w ? w->id : 0;
}

sLONG SetWindowId(const void* window, sLONG value) { return window ? Exchange(Words()[window].id, value) : 0; }

intptr_t GetWindowUserData(const void* window) {
  const WindowWords* w = FindWords(window);
  return w ? w->userData : 0;
}

intptr_t SetWindowUserData(const void* window, intptr_t value) {
  return window ? Exchange(Words()[window].userData, value) : 0;
}

intptr_t GetWindowProc(const void* window) {
  const WindowWords* w = FindWords(window);
  return w ? w->procedure : 0;
}

intptr_t SetWindowProc(const void* window, intptr_t procedure) {
  return window ? Exchange(Words()[window].procedure, procedure) : 0;
}

void ForgetWindowWords(const void* window) { Words().erase(window); }

sLONG VirtualKeyToKeyCode(sLONG vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= 96 && vk <= 105) return 128 + vk - 96;
  if (vk >= 112 && vk <= 123) return 158 + vk - 112;
  switch (vk) {
    case 3: return 156;
    case 8: return 149;
    case 9: return 9;
    case 12:
    case 46: return 150;
    case 13: return 13;
    case 16:
    case 160:
    case 161: return 148;
    case 17:
    case 162:
    case 163: return 146;
    case 19: return 157;
    case 27: return 153;
    case 32: return 32;
    case 33: return 140;
    case 34: return 141;
    case 35: return 139;
    case 36: return 138;
    case 37: return 142;
    case 38: return 144;
    case 39: return 143;
    case 40: return 145;
    case 42: return 155;
    case 43: return 152;
    case 45: return 151;
    case 47: return 154;
    case 106: return 42;
    case 107: return 43;
    case 109: return 45;
    case 110: return 46;
    case 111: return 47;
    default: return 0;
  }
}

void SetColorFromRGB(uBYTE red, uBYTE green, uBYTE blue, VLegacyColor& out) {
  out.red = uWORD(red * 257);
  out.green = uWORD(green * 257);
  out.blue = uWORD(blue * 257);
}

}  // namespace oldbox
