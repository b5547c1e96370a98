#pragma once
// What the windowless styled-text host needs besides the text services: unit conversions, the
// system metrics it draws with, and the default character and paragraph formats of a font.
#include <cstdint>

#include "legacy/toolbox/core/OldTypes.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace oldbox {

// The text services' extended character format (116 bytes).
struct VTextCharFormat {
  uint32_t size;
  uint32_t mask;
  uint32_t effects;
  int32_t height;  // twips
  int32_t offset;
  uint32_t textColor;  // 0x00BBGGRR
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint16_t faceName[32];
  uint16_t weight;
  int16_t spacing;
  uint32_t backColor;
  uint32_t locale;
  uint32_t reserved;
  int16_t style;
  uint16_t kerning;
  uint8_t underlineType;
  uint8_t animation;
  uint8_t revisionAuthor;
  uint8_t reserved1;
};
static_assert(sizeof(VTextCharFormat) == 116);

// The text services' paragraph format (156 bytes).
struct VTextParaFormat {
  uint32_t size;
  uint32_t mask;
  uint16_t numbering;
  uint16_t effects;
  int32_t startIndent;
  int32_t rightIndent;
  int32_t offset;
  uint16_t alignment;
  int16_t tabCount;
  int32_t tabs[32];
};
static_assert(sizeof(VTextParaFormat) == 156);

// The metrics the text host draws with, as RefreshTextHostMetrics left them.
struct VTextHostMetrics {
  uint32_t windowTextColor = 0;  // 0x00BBGGRR
  sLONG borderWidth = 0, borderHeight = 0;
  sLONG verticalScrollWidth = 0, horizontalScrollArrowWidth = 0;
  sLONG horizontalScrollHeight = 0, verticalScrollArrowHeight = 0;
  sLONG doubleClickWidth = 0, doubleClickHeight = 0;
  sLONG doubleClickTime = 0;  // milliseconds
  sLONG scrollInset = 0;
};

sLONG HimetricToPixelsX(sLONG himetric, sLONG pixelsPerInch);
sLONG HimetricToPixelsY(sLONG himetric, sLONG pixelsPerInch);
sLONG PixelsToHimetricX(sLONG pixels, sLONG pixelsPerInch);
sLONG PixelsToHimetricY(sLONG pixels, sLONG pixelsPerInch);

// Refills the metrics from the looks' system tables; the scroll inset from QZ_SCROLL_INSET, 11
// without it.
void RefreshTextHostMetrics();
const VTextHostMetrics& GetTextHostMetrics();

// The font's format (null: the system font "Sans 10"); 0, or E_FAIL (0x80004005) for a
// description without a family. The screen's pixels per inch make the twips.
sLONG FillDefaultCharFormat(VTextCharFormat& out, const PangoFontDescription* font, sLONG screenPixelsPerInch = 96);
sLONG FillDefaultParaFormat(VTextParaFormat& out);

}  // namespace oldbox
