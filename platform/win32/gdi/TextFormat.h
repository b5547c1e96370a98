#pragma once
// The formats of DrawText and what they ask of a text box: shared by the GDI layer's own text
// boxes and by the Windows looks, which draw theirs through the drawing layer.
#include <cstdint>

namespace win32 {

enum : uint32_t {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000, DT_END_ELLIPSIS = 0x8000,
  DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_HIDEPREFIX = 0x100000,
};

struct TextBoxFormat {
  enum Align { kStart, kCentre, kEnd };
  Align horizontal = kStart;
  Align vertical = kStart;  // only a single line is placed vertically
  bool singleLine = false;
  bool wrap = false;         // at words
  bool breakWords = false;   // a word longer than the line is broken, as an edit control does
  bool wholeLines = false;   // a last line that does not fit whole is left out
  bool ellipsis = false;     // a line cut short ends in U+2026
  bool clip = true;
  bool prefixes = true;      // '&' underlines the next character, "&&" stands for one
  bool showPrefixes = true;  // the underlines are drawn
};

constexpr TextBoxFormat DecodeTextFormat(uint32_t format) {
  TextBoxFormat f;
  f.horizontal = (format & DT_CENTER) ? TextBoxFormat::kCentre : (format & DT_RIGHT) ? TextBoxFormat::kEnd
                                                                                     : TextBoxFormat::kStart;
  f.singleLine = format & DT_SINGLELINE;
  if (f.singleLine)
    f.vertical = (format & DT_VCENTER) ? TextBoxFormat::kCentre : (format & DT_BOTTOM) ? TextBoxFormat::kEnd
                                                                                       : TextBoxFormat::kStart;
  f.wrap = !f.singleLine && (format & DT_WORDBREAK);
  f.breakWords = f.wrap && (format & DT_EDITCONTROL);
  f.wholeLines = !f.singleLine && (format & DT_EDITCONTROL);
  f.ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
  f.clip = !(format & DT_NOCLIP);
  f.prefixes = !(format & DT_NOPREFIX);
  f.showPrefixes = !(format & DT_HIDEPREFIX);
  return f;
}

}  // namespace win32
