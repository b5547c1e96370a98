#pragma once
/* What a plug-in area's command receives: a 16-byte event record in the legacy layout, the area's
 * rectangle, the area variable's name, the area reference it keeps, a second value and the object
 * name (both names length-prefixed, at most 255 characters), and, for the drawing event, the
 * offscreen it draws into. Plain C: plug-ins include it. */
#include <stdint.h>

#define QZ_AREA_CMD_EDIT_UNTOUCHED 0x80000000u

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

/* What a drag carries, for the drag and drop events: its text (UTF-8, not terminated; null when it
 * has none), the drag's position in window coordinates and the reference of the drag context the
 * host handles meanwhile (0: none), which names the drag to the host's drag services. It comes as
 * the seventh parameter. */
typedef struct QzAreaCommandDrag {
  const char* text;
  int32_t length;
  int16_t v, h;
  int32_t dragReference;
} QzAreaCommandDrag;

/* An input method's composition in the focused area, for QZ_AREA_CMD_COMPOSITION: the text being
 * composed (UTF-8, not terminated) and the caret, in characters within it. A length of 0 ends the
 * composition; what it composed then comes as keys. It comes as the seventh parameter. */
typedef struct QzAreaCommandComposition {
  const char* text;
  int32_t length;
  int32_t caret;
} QzAreaCommandComposition;

/* The form editor's block for the design-mode events, in the 56-byte legacy layout but for its two
 * addresses, widened to 64 bits: the area's own data (its advanced properties) and the drawing
 * device, the offscreen (QzAreaCommandOffscreen) the area draws into. The block comes as the
 * seventh parameter. After QZ_AREA_CMD_DESIGN_EDIT_PLAIN (600) answered QZ_AREA_CMD_ANSWER_DATA_CHANGED
 * (1536), or QZ_AREA_CMD_DESIGN_EDIT (609) answered 609, the data fields give the new data (size 0:
 * none), which the host copies. */
#pragma pack(push, 1)
typedef struct QzAreaDesignBlock {
  uint16_t signature; /* 1632 */
  int16_t fontNumber;
  int16_t fontAttribute;
  uint8_t fontSize;
  uint8_t fontStyle;
  uint32_t lineColour; /* legacy colour values */
  uint32_t fillColour;
  uint64_t data; /* address of the area's data, or 0 */
  uint32_t dataSize;
  int16_t reserved;
  int16_t page;
  int16_t table;
  uint32_t renderer;
  uint8_t draggable, droppable;
  int16_t rendererKind;
  uint32_t port; /* 0: drawing offscreen */
  uint64_t device; /* the offscreen drawn into, or 0 */
  uint32_t window;
  uint32_t deviceContext; /* 1: the offscreen is the area's own opaque bitmap; 0: a port whose pixels
                          * left at the key colour show the form */
  uint8_t interprocess;
  uint8_t zero;
} QzAreaDesignBlock;
#pragma pack(pop)

enum {
  /* The form editor's events: setting the area up for design mode, drawing it (design mode
   * accepted, or not), asking whether it has advanced properties, editing them, telling it of new
   * data, releasing it. */
  QZ_AREA_CMD_DESIGN_SETUP = 605, QZ_AREA_CMD_DESIGN_DRAW = 607, QZ_AREA_CMD_DESIGN_DRAW_PLAIN = 26,
  QZ_AREA_CMD_DESIGN_HAS_PROPERTIES = 608, QZ_AREA_CMD_DESIGN_HAS_PROPERTIES_PLAIN = 603,
  QZ_AREA_CMD_DESIGN_EDIT = 609, QZ_AREA_CMD_DESIGN_EDIT_PLAIN = 600, QZ_AREA_CMD_DESIGN_CHANGED = 610,
  QZ_AREA_CMD_DESIGN_CHANGED_PLAIN = 601, QZ_AREA_CMD_DESIGN_RELEASE = 606,
  /* Answers in the message: the area has drawn; its data changed (after 600; 609 after 609). */
  QZ_AREA_CMD_ANSWER_DRAWN = 102, QZ_AREA_CMD_ANSWER_DATA_CHANGED = 1536
};

enum {
  QZ_AREA_CMD_IDLE = 0, QZ_AREA_CMD_MOUSE_DOWN = 1, QZ_AREA_CMD_MOUSE_UP = 2, QZ_AREA_CMD_KEY_DOWN = 3, QZ_AREA_CMD_DRAW = 6,
  /* The mouse over the area (or just out of it), at v, h. */
  QZ_AREA_CMD_CURSOR = 18,
  QZ_AREA_CMD_INIT = 16, QZ_AREA_CMD_DEINIT = 17, QZ_AREA_CMD_AFTER_INIT = 20, QZ_AREA_CMD_PAGE = 71,
  /* Printing: the height the area needs (the message, left as sent: no limit), then the area
   * printed into the offscreen of the rectangle given. */
  QZ_AREA_CMD_PRINT_HEIGHT = 28, QZ_AREA_CMD_PRINT = 29,
  /* Edit commands, and their states: the area answers in "when" bits 0 undo, 1 redo, 2 cut, 3 copy,
   * 4 paste, 5 clear, 6 select all (left at QZ_AREA_CMD_EDIT_UNTOUCHED: the menu's own states). */
  QZ_AREA_CMD_UNDO = 30, QZ_AREA_CMD_CUT = 31, QZ_AREA_CMD_COPY = 32, QZ_AREA_CMD_PASTE = 33, QZ_AREA_CMD_CLEAR = 34,
  QZ_AREA_CMD_SELECT_ALL = 35, QZ_AREA_CMD_REDO = 36, QZ_AREA_CMD_EDIT_STATES = 43,
  /* Drag and drop: whether the area takes a drag, the phases of one passing (when: 0 enter,
   * 2 over, 1 leave), whether the form shows its drop highlight (modifiers 0: yes), the drop. */
  QZ_AREA_CMD_DRAG_ACCEPT = 80, QZ_AREA_CMD_DRAG_FEEDBACK = 81, QZ_AREA_CMD_DROP = 82, QZ_AREA_CMD_DRAG_PHASE = 83,
  QZ_AREA_CMD_DRAG_ACCEPTED = 20299, QZ_AREA_CMD_DRAG_REFUSED = 20047,
  /* The input method's composition (QzAreaCommandComposition); an area that shows none answers
   * QZ_AREA_CMD_ANSWER_NOT_HANDLED. */
  QZ_AREA_CMD_COMPOSITION = 90, QZ_AREA_CMD_ANSWER_NOT_HANDLED = 112,
  /* The key's modifiers: Control, which plays the command key's part for shortcuts, comes as both. */
  QZ_AREA_CMD_MOD_COMMAND = 0x100, QZ_AREA_CMD_MOD_SHIFT = 0x200, QZ_AREA_CMD_MOD_CONTROL = 0x1000,
  /* A press of the right button (a bit the legacy record leaves unused). */
  QZ_AREA_CMD_MOD_RIGHT_BUTTON = 0x2,
  /* Answers in the message. */
  QZ_AREA_CMD_ANSWER_HANDLES_CLICKS = 101, QZ_AREA_CMD_ANSWER_RAISE_EVENT = 301, QZ_AREA_CMD_NOT_CALLED = 4444
};
