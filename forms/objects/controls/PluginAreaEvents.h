#pragma once
/* What a plug-in area's command receives: a 16-byte event record in the legacy layout, the area's
 * rectangle, the area variable's name, the area reference it keeps, a second value and the object
 * name (both names length-prefixed, at most 255 characters), and, for the drawing event, the
 * offscreen it draws into. Plain C: plug-ins include it. */
#include <stdint.h>

#pragma pack(push, 1)
typedef struct QzAreaCommandEvent {
  uint16_t what;
  uint32_t message;
  uint32_t when;
  int16_t v, h;
  uint16_t modifiers;
} QzAreaCommandEvent;
#pragma pack(pop)

/* The rectangle: top, left, bottom, right in window coordinates. */
typedef struct QzAreaCommandRect {
  int16_t top, left, bottom, right;
} QzAreaCommandRect;

/* A 32-bit offscreen in window coordinates: pixel (x, y) of the window is
 * pixels[(y - top) * rowPixels + (x - left)], 0x00RRGGBB. Pixels left at the key colour
 * (QZ_AREA_CMD_KEY_COLOUR) are not drawn: what lies under the area shows. A pointer does not fit the
 * event's 32-bit message: the offscreen comes as the seventh parameter. */
typedef struct QzAreaCommandOffscreen {
  uint32_t* pixels;
  int32_t rowPixels;
  int16_t top, left, bottom, right;
} QzAreaCommandOffscreen;

#define QZ_AREA_CMD_KEY_COLOUR 0x00010203u

enum {
  QZ_AREA_CMD_IDLE = 0, QZ_AREA_CMD_MOUSE_DOWN = 1, QZ_AREA_CMD_MOUSE_UP = 2, QZ_AREA_CMD_KEY_DOWN = 3, QZ_AREA_CMD_DRAW = 6,
  QZ_AREA_CMD_INIT = 16, QZ_AREA_CMD_DEINIT = 17, QZ_AREA_CMD_AFTER_INIT = 20, QZ_AREA_CMD_PAGE = 71,
  /* Answers in the message. */
  QZ_AREA_CMD_ANSWER_HANDLES_CLICKS = 101, QZ_AREA_CMD_ANSWER_RAISE_EVENT = 301, QZ_AREA_CMD_NOT_CALLED = 4444
};
