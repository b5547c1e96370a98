#pragma once
// Small types shared by the drawing layer. Coordinates are reals in units of 1/72 inch: on a
// window or bitmap (72 dpi) a unit is a pixel; on a print page a unit is a point.
#include "platform/fundus/Kernel.h"

namespace nexa {

using GReal = double;

// Horizontal and vertical alignment of text in a box.
enum AlignStyle : sLONG {
  AL_DEFAULT = 0,
  AL_LEFT = 1,
  AL_CENTER = 2,
  AL_RIGHT = 3,
  AL_JUST = 4,
  AL_TOP = AL_LEFT,
  AL_BOTTOM = AL_RIGHT,
};

// Options of text drawn in a box (bit set).
enum TextLayoutMode : uLONG {
  TLM_NORMAL = 0,
  TLM_DONT_WRAP = 1,          // one line per paragraph, cut at the box
  TLM_TRUNCATE_END = 2,       // an ellipsis ends what does not fit
  TLM_TRUNCATE_MIDDLE = 4,    // the ellipsis stands in the middle
  TLM_VERTICAL = 8,           // not supported: drawn horizontally
  TLM_RIGHT_TO_LEFT = 16,
  TLM_LEGACY_MULTILINE = 4096,  // the form objects' wrapping: breaks at words, then anywhere
  TLM_WORDS_ONLY = 8192,        // breaks between words only; a longer word runs past the edge, as GDI's boxes break
};

// How text is rendered (bit set). The legacy pair selects whole-pixel glyph advances, as the
// old text engine measured, so that measurements made for it keep matching.
enum TextRenderingMode : uLONG {
  TRM_NORMAL = 0,
  TRM_WITHOUT_ANTIALIASING = 1,
  TRM_CONSTANT_SPACING = 2,
  TRM_WITH_HINTING = 4,
  TRM_WITHOUT_HINTING = 8,
  TRM_LEGACY_ON = 0x10,
  TRM_LEGACY_OFF = 0x20,
};

// Font face bits. Strike-out has no place among the legacy bits and stands above them.
enum VFontFace : uLONG {
  KFS_NORMAL = 0,
  KFS_ITALIC = 1,
  KFS_BOLD = 2,
  KFS_UNDERLINE = 4,
  KFS_EXTENDED = 8,
  KFS_CONDENSED = 16,
  KFS_SHADOW = 32,
  KFS_OUTLINE = 64,
  KFS_STRIKEOUT = 0x100,
};

enum CapStyle : sLONG { CS_BUTT = 0, CS_ROUND = 1, CS_SQUARE = 2, CS_DEFAULT = CS_BUTT };
enum JoinStyle : sLONG { JS_MITER = 0, JS_ROUND = 1, JS_BEVEL = 2, JS_DEFAULT = JS_MITER };
enum FillRuleType : sLONG { FILLRULE_NONZERO = 0, FILLRULE_EVENODD = 1 };

// How a picture fills the rectangle it is drawn in (the draw settings' scale mode).
enum PictureMosaic : sWORD {
  PM_TOPLEFT = 1,            // natural size at the top-left corner
  PM_CENTER = 2,             // natural size, centred
  PM_TILE = 3,               // repeated from the top-left corner
  PM_SHRINK_CENTER = 4,      // natural size centred, shrunk proportionally when it does not fit
  PM_SCALE_TO_FIT = 5,       // stretched to the rectangle
  PM_SHRINK_TOPLEFT = 6,     // natural size at the top left, shrunk proportionally when too big
  PM_SCALE_EVEN = 7,         // scaled proportionally to fit, at the top left
  PM_SCALE_EVEN_CENTER = 8,  // scaled proportionally to fit, centred
  PM_MATRIX = 9,             // natural size through the picture's matrix only, no fitting
};

// Standard patterns. Fill patterns 1..36 are the 8 x 8 one-bit patterns of old form
// definitions; line patterns are dash sequences. A line pattern number below 1000 is taken as
// 1000 plus that number.
enum PatternStyle : sLONG {
  PAT_FILL_PLAIN = 0,
  PAT_FILL_EMPTY = 1,
  PAT_FILL_STD_FIRST = 101,  // PAT_FILL_STD_FIRST + n - 1 is legacy pattern n (1..36)
  PAT_FILL_STD_LAST = 136,
  PAT_LINE_PLAIN = 1000,
  PAT_LINE_DOT_MINI = 1001,    // 1 on, 1 off
  PAT_LINE_DOT_SMALL = 1002,   // 2 on, 2 off
  PAT_LINE_DOT_MEDIUM = 1003,  // 3 on, 3 off
  PAT_LINE_DOT_LARGE = 1004,   // 4 on, 4 off
  PAT_LINE_DASH_SMALL = 1005,  // 6 on, 2 off
  PAT_LINE_DASH_MEDIUM = 1006, // 9 on, 3 off
  PAT_LINE_DASH_LARGE = 1007,  // 12 on, 4 off
  PAT_LINE_DASH_DOT = 1008,    // 6 on, 2 off, 2 on, 2 off
  PAT_LINE_DASH_DOT_DOT = 1009,
  PAT_LINE_LAST = 1015,
};

// Pixel transfer of copies between contexts.
enum TransferMode : sLONG { TM_COPY = 0, TM_OR = 1, TM_XOR = 2, TM_BLEND = 3, TM_TRANSPARENT = 36 };

}  // namespace nexa
