/* The plug-in interface, 64-bit edition: the one header shared by the host, the plug-ins built
 * in the tree and outside plug-ins. Plain C: nothing but these structures and functions crosses
 * the boundary, nothing thrown may cross it.
 *
 * A plug-in is a shared library exporting one entry, QuazPackex (strings as UTF-16) or QuazPack
 * (strings as Mac-charset Pascal strings). The host calls it with a selector:
 *   -1 initialise (params: QzInitBlock*), -2 deinitialise, -3 / -4 start / end of a language
 *   process other than the main one (params: the process number), N >= 1 the plug-in's command N
 *   (params: void** array of pointers to the parameter areas below).
 * The plug-in calls the host back through the two routines of the init block with a host API
 * selector (negated or not) and a call block.
 *
 * The 32-bit edition of these blocks had 32-bit handles and addresses; here they are pointer
 * sized and aligned, in the same order. Offsets, 32-bit edition -> this one:
 *
 *   QzInitBlock            hostVersion 0->0, size 4->4, three 8->8, hostCallback 12->16,
 *                          apiVersion 16->24, entryPoint 20->32, index 24->40; size 28->48
 *   QzHostCallBlock        param1 0, param2 2, param3 4, flag 8, flag2 9, name 10 (unchanged);
 *                          handle 266->272, error 270->280, longs 272/276/280/284->284/288/292/296,
 *                          real 288->300, date 298->310, longValue 304->316, shortValue 308->320,
 *                          string 310->322, textSize 392->404, textHandle 394->408,
 *                          variableFlag 398->416, nativeReal 399->417; fixed part 400->418;
 *                          itemCount 400->418, variableArea 402->420; size 1412->1432
 *   QzHostCallBlockUni     name 0, string 512, text 1024 (16->24 bytes), unused 1040->1048,
 *                          objects 1056->1064 (4 x 4 -> 4 x 8 bytes), legacy block 1072->1096;
 *                          size 2484->2528
 *
 * Values that the language sees or that are stored (area references, window references, dialog
 * records passed as numbers) stay 32-bit ids: the host maps them to its objects and refuses ids
 * it does not know. Host API selectors that would take raw memory addresses from a plug-in
 * (258, 259, 300, 681-693) answer -1.
 *
 * Memory: every buffer a parameter area points to is allocated with the C library's malloc. A
 * plug-in that changes a parameter may free the buffer and store a new malloc'ed one; the host
 * frees what the area holds after the call.
 *
 * Data in call blocks: a block of bytes the plug-in hands the host (a record, a formula text in
 * the Mac character set, a token block, a resource's data) is a QzBlock at the handle field; the
 * host only reads it. A block the host makes for the plug-in (selector 26's record, 82's token
 * block in textHandle, 116's text, 112's users) is a malloc'ed QzBlock with malloc'ed data: the
 * plug-in frees both. Resource handles (312, 313) stay their store's: read, never freed. The
 * value a field read lends (selector 17, textHandle) stays valid until the next host call of the
 * thread. A plug-in area is named by its 32-bit reference in the handle field (500-503, 539,
 * 546, 597, 714-716), or in long1 (540-543), and only an area of the calling form is found.
 *
 * Drags of areas: 180, called while the area handles a press, waits for the mouse to move 4
 * pixels (a release first: error -1, and the area still gets its mouse-up), then drags the text
 * in variableArea (Pascal, Mac character set) with the content bits in longValue; error 0 and
 * param3 the drop's effect & 3 when it ran. The area's drag settings: 540 takes the types of a
 * QzArray of QZ_ARRAY_TEXT at the handle into list long2 (1 offered, 2 accepted), 541 fills the
 * QzArray at the handle with a new text array of that list (the plug-in frees its elements and
 * their units), 542 sets and 543 answers in long2 the content bits the area takes (a drop whose
 * bits share none is refused; 0 takes any), 546 answers long1-long4 draggable, automatic drag,
 * droppable and automatic drop, 597 sets the area's option to the flag. Errors: -1 for no such
 * area (or settings), a list other than 1 or 2, or an array that is not of texts.
 */
#ifndef QZ_PLUGIN_INTERFACE_H
#define QZ_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* QzHandle;

typedef struct QzHostCallBlock QzHostCallBlock;
typedef struct QzHostCallBlockUni QzHostCallBlockUni;

/* The host's two routines. */
typedef void (*QzHostCallbackProc)(int16_t selector, QzHostCallBlock* block);
typedef int32_t (*QzHostEntryPointProc)(int16_t selector, QzHostCallBlockUni* block);

/* The plug-in's entry: QuazPackex or QuazPack. */
typedef void (*QzPluginEntryProc)(int32_t selector, void* params, QzHandle* data, int32_t* result);

/* Parameters of selector -1. The plug-in writes its API version into apiVersion. */
typedef struct QzInitBlock {
  int32_t hostVersion;
  int32_t size; /* sizeof(QzInitBlock) */
  int32_t three;
  QzHostCallbackProc hostCallback;
  int32_t apiVersion;
  QzHostEntryPointProc entryPoint;
  int32_t index; /* the plug-in's position in the plug-in list, from 1 */
} QzInitBlock;

#define QZ_HOST_NAME_SIZE 256
#define QZ_HOST_STRING_SIZE 82
#define QZ_HOST_VARIABLE_AREA_SIZE 1010

/* The legacy call block: little-endian numbers, Pascal strings in the Mac character set. */
struct QzHostCallBlock {
  int16_t param1;
  int16_t param2;
  int32_t param3;
  uint8_t flag;
  uint8_t flag2;
  uint8_t name[QZ_HOST_NAME_SIZE];
  QzHandle handle;
  int16_t error; /* 0: no error */
  int32_t long1;
  int32_t long2;
  int32_t long3;
  int32_t long4;
  uint8_t real[10]; /* a double in its first 8 bytes when nativeReal is 1 */
  uint8_t date[6];
  int32_t longValue;
  int16_t shortValue;
  uint8_t string[QZ_HOST_STRING_SIZE];
  int16_t textSize;
  QzHandle textHandle;
  uint8_t variableFlag;
  uint8_t nativeReal;
  int16_t itemCount;
  uint8_t variableArea[QZ_HOST_VARIABLE_AREA_SIZE];
};

/* A Unicode text travelling in a call block or a parameter area. */
typedef struct QzUniText {
  int32_t length; /* UTF-16 units */
  uint16_t* units; /* malloc'ed; null when empty */
  int32_t capacity;
  int32_t tag;
} QzUniText;

/* The Unicode call block; it embeds a complete legacy block, whose error, longs and handle are
 * the Unicode selectors' too. */
struct QzHostCallBlockUni {
  uint16_t name[256];   /* zero-terminated UTF-16 */
  uint16_t string[256]; /* zero-terminated UTF-16 */
  QzUniText text;
  uint8_t unused[16];
  QzHandle objects[4];
  QzHostCallBlock legacy;
};

#define QZ_HOST_FIXED_PART_SIZE ((int32_t)offsetof(QzHostCallBlock, itemCount))

/* --- command parameter areas, by the type code of the command's syntax --------------------- */
/* 1 (I, B): int16_t   2 (L): int32_t   6 (D): QzDate   11 (Z): int32_t seconds
 * 13 (N): 10-byte big-endian extended real   14 (8, R): double
 * 4 (S), 5 (T), 21 (U): QzUniText for QuazPackex; for QuazPack a 256-byte Pascal string in the
 *   Mac character set (texts cut to 255 bytes)
 * 9 (P): QzBlock holding the picture in its stored form
 * 15 (Y, X): QzArray
 * A command with a result finds its result area after its parameters' (params[count]), in the
 * layout of its result code: 1 int16_t, 2 int32_t, 4/5/21 as the strings above, 6 QzDate,
 * 9 QzBlock, 13 10-byte extended real, 14 double. */

typedef struct QzDate {
  int16_t day;
  int16_t month;
  int16_t year;
} QzDate;

typedef struct QzBlock {
  void* data; /* malloc'ed; null when empty */
  int64_t size;
} QzBlock;

/* Element kinds of QzArray (the language's array types). */
enum {
  QZ_ARRAY_REAL = 14,    /* double */
  QZ_ARRAY_INTEGER = 15, /* int16_t */
  QZ_ARRAY_LONGINT = 16, /* int32_t */
  QZ_ARRAY_DATE = 17,    /* QzDate */
  QZ_ARRAY_TEXT = 18,    /* QzUniText */
  QZ_ARRAY_BOOLEAN = 22  /* uint8_t */
};

typedef struct QzArray {
  int32_t type;  /* QZ_ARRAY_... ; 0 for an array kind the interface does not carry */
  int32_t count; /* elements 1..count, stored from elements[0] */
  void* elements; /* malloc'ed; for QZ_ARRAY_TEXT each QzUniText owns its units */
} QzArray;

/* --- plug-in areas --------------------------------------------------------------------------
 * Selector 1 delivers an event of an area that a form shows; params points to a QzAreaEventBlock.
 * The 32-bit edition's event was 16 packed bytes and the block four 32-bit pointers; here the
 * answer field `message` is 64-bit (it carries a picture's address for event 129) and a
 * pointer-sized `picture` follows. Offsets, 32-bit edition -> this one:
 *   QzAreaEvent       what 0->0, message 2->8, when 6->16, where 10->20 (v, h), modifiers 14->24,
 *                     picture (new) 32; size 16->40
 *   QzAreaEventBlock  event 0->0, rect 4->8, name 8->16, areaSlot 12->24; size 16->32
 * The area slot holds what the plug-in keeps for the area: the chart plug-in stores its 32-bit
 * area reference there (the number the language uses for the area), never an address the host
 * would follow.
 * Events: 0 idle, 1 mouse-down, 2 mouse-up (the end of a press the form tracked), 3 key, 5 auto-key, 6 update, 16 create
 * (when: the form's table, whereH: the area's page), 17 close, 18 mouse over,
 * 20 capability question, 21 selected, 22 deselected, 25 moved, 26 drawing in the form editor (of an
 * area never created: modifiers the form's table, picture the QzAreaOffscreen to draw into, filled
 * white; answer 102 when drawn), 30..35 undo, cut, copy, paste, clear,
 * select all, 40 the wheel turned over an area of a window of its own (where: the pointer,
 * message: the notches, positive towards the user; answer 112 when the area does not scroll),
 * 50 minimum size, 90 changes seen by the area's notifiers (picture: the const int32_t
 * cookies, message: their count; a cookie comes once for each notifier that saw a change), 70 keep the content in its field (sent before close), 80 and 82 a drag
 * and its drop (QzAreaDrop), 129 picture of the content (message: the data's address, when:
 * its size, picture: the block to give back), 130 picture done. Answers in message: 112 not
 * handled, 122 refuses to close, 301 an area action to report, 357 the capability answer.
 * Idle and mouse-over events carry the tick count in `when`. An update (6) from a form brings in
 * `picture` the QzAreaOffscreen the plug-in draws the area into (null: nothing to draw into).
 * A plug-in whose area command speaks this block says so in its manifest ("area events":
 * "block"); the area command is its command whose name starts with "%". */
typedef struct QzAreaEvent {
  uint16_t what;
  int64_t message;
  uint32_t when;
  int16_t whereV;
  int16_t whereH;
  uint16_t modifiers;
  void* picture;
} QzAreaEvent;

typedef struct QzAreaEventBlock {
  QzAreaEvent* event;
  int16_t* rect; /* top, left, bottom, right in window pixels */
  uint8_t* name; /* Pascal string in the Mac character set */
  QzHandle* areaSlot;
} QzAreaEventBlock;

/* A drag over an area (event 80: may the area take it? it answers QZ_AREA_DRAG_TAKEN in message)
 * and its drop (82): picture points to this, where is the drag's position in the window. */
typedef struct QzAreaDrop {
  const char* path; /* the first file the drag carries, UTF-8, not terminated; null for none */
  int32_t pathLength;
} QzAreaDrop;

/* The area's pixels, 0x00RRGGBB, rowPixels apart; pixel (x, y) of the area (from its top-left)
 * is pixels[y * rowPixels + x]. The host owns them and fills them before the event. */
typedef struct QzAreaOffscreen {
  uint32_t* pixels;
  int32_t rowPixels;
  int32_t width;
  int32_t height;
} QzAreaOffscreen;

enum {
  QZ_AREA_IDLE = 0, QZ_AREA_MOUSE_DOWN = 1, QZ_AREA_MOUSE_UP = 2, QZ_AREA_KEY = 3, QZ_AREA_UPDATE = 6, QZ_AREA_CREATE = 16,
  QZ_AREA_CLOSE = 17, QZ_AREA_MOUSE_OVER = 18, QZ_AREA_CAPABILITIES = 20, QZ_AREA_SELECTED = 21,
  QZ_AREA_DESELECTED = 22, QZ_AREA_UNDO = 30, QZ_AREA_CUT = 31, QZ_AREA_COPY = 32, QZ_AREA_PASTE = 33,
  QZ_AREA_CLEAR = 34, QZ_AREA_SELECT_ALL = 35, QZ_AREA_WHEEL = 40, QZ_AREA_MINIMUM_SIZE = 50, QZ_AREA_PICTURE = 129,
  QZ_AREA_PICTURE_DONE = 130, QZ_AREA_DRAG = 80, QZ_AREA_DROP = 82, QZ_AREA_CHANGES = 90, QZ_AREA_DESIGN_DRAW = 26
};
/* A key's message (events 3 and 5): the UTF-16 unit typed, or one of the control characters
 * (Home 1, Enter 3, End 4, backspace 8, Return 13, Escape 27, the arrows 28-31, delete 127). A
 * function key comes as the function-key character 16 with its key code (F1 122, F2 120, F3 99,
 * F4 118, F5 96 ...) in the byte above it and QZ_AREA_KEY_FUNCTION set: no character has that
 * bit, so a character whose low byte is 16 (U+6310) is never taken for a function key. */
enum { QZ_AREA_KEY_FUNCTION = 0x10000, QZ_AREA_KEY_FUNCTION_CHAR = 16 };
#define QZ_AREA_FUNCTION_KEY_MESSAGE(code) ((int32_t)(QZ_AREA_KEY_FUNCTION | ((code) & 0xFF) << 8 | QZ_AREA_KEY_FUNCTION_CHAR))
/* Modifiers of a mouse-down: command 0x100, shift 0x200, option 0x800, control 0x1000 as ever; a
 * second click and the right button in bits of this edition. */
enum { QZ_AREA_MOD_DOUBLE_CLICK = 0x1, QZ_AREA_MOD_RIGHT_BUTTON = 0x2, QZ_AREA_MOD_COMMAND = 0x100, QZ_AREA_MOD_SHIFT = 0x200,
       QZ_AREA_MOD_OPTION = 0x800, QZ_AREA_MOD_CONTROL = 0x1000 };
enum {
  QZ_AREA_DESIGN_DRAWN = 102, QZ_AREA_NOT_HANDLED = 112, QZ_AREA_REFUSES_CLOSE = 122, QZ_AREA_ACTION = 301, QZ_AREA_CAPABLE = 357,
  QZ_AREA_DRAG_TAKEN = 20299
};

/* --- a text for a viewer's area -------------------------------------------------------------
 * Entry selector QZ_AREA_TEXT hands an area of a window of its own a text to show (a quick
 * report as SYLK text, in the Mac character set, for the viewer plug-in 13000): params points
 * to a QzAreaTextBlock. The host owns the block's text and frees it after the call. */
enum { QZ_AREA_TEXT = 2000 };
typedef struct QzAreaTextBlock {
  QzHandle* areaSlot; /* the area's slot, as in QzAreaEventBlock */
  QzBlock* text;
} QzAreaTextBlock;

/* --- the system clipboard --------------------------------------------------------------------
 * Host selector QZ_HOST_CLIPBOARD reaches the program's clipboard, the one other programs share.
 * param1 the operation; long1 the kind as four characters ('TEXT' UTF-8 text, 'styl' style
 * runs, 'PICT' a picture in its stored form, 'PNGf' a PNG image, 'RTF ' RTF text, the
 * clipboard's text/rtf); the handle a QzBlock*:
 *   QZ_CLIPBOARD_CLEAR  empties it; the plug-in's data goes in by the PUTs that follow.
 *   QZ_CLIPBOARD_PUT    adds the bytes of the block (the host only reads them). A 'PICT' whose
 *                       bytes start with a PNG image also offers that image to other programs.
 *   QZ_CLIPBOARD_GET    fills the block with a malloc'ed copy of the kind's bytes (the plug-in
 *                       frees it); error 1 when the clipboard holds no such kind.
 * Any other operation, and a host without a clipboard, answer error -1. */
enum { QZ_HOST_CLIPBOARD = 1950 };
enum { QZ_CLIPBOARD_CLEAR = 0, QZ_CLIPBOARD_PUT = 1, QZ_CLIPBOARD_GET = 2 };
#define QZ_CLIPBOARD_KIND(a, b, c, d) ((int32_t)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

/* --- the program's dialogs -------------------------------------------------------------------
 * Host selectors 200 to 252 run a form of the program's dialogs for a plug-in. A dialog record
 * (200 answers its id in long1) holds the variables set before its form opens; 201 opens the
 * form on it and answers the same id, which every later call names in long1. Blocks:
 *   name          the variable or object name (Pascal, Mac character set, at most 31 bytes)
 *   variableArea  a text value (Pascal, Mac character set, at most 255 bytes) both ways
 *   longValue     a longint value; real: a double; date: day, month, year (QzDate)
 *   long2         an element index (1000 appends), or a position; long3 a count
 *   flag          an on/off value; a missing value where one is optional (252: no minimum)
 *   201           name: the form, variableArea: the title, long2..long4 and longValue: the
 *                 window rectangle (all 0: sized and placed from the form), param1: the kind
 *   203           handle: a QzDialogEventProc or null, long4: QZ_DIALOG_PROC_TAG beside it;
 *                 answers flag (accepted), flag2 (finished) and the acted object in name;
 *                 both are set when the process is dying (ask 414 before applying a result)
 *   221           handle: a QzDialogAreaProc for the plug-in area object named in name
 *   237           answers flag (dragged within the dialog), name (target), variableArea (source)
 *   249/250       variableArea: the message; 250 answers longValue 1 (accepted) or 2
 *   248           variableArea: the formula in and out; flag: validated
 *   232/337       show (flag 1) or hide the objects whose name is alike name ("@" any run) / the
 *                 object named exactly so; objects showing a variable of that name too
 *   241           handle: a QzBlock of Mac text; long2: the mode (0 lines, 1 first fields,
 *                 2 columns, 3 the first line's fields); the text array name is emptied first
 *   206           handle: a QzArray; the variable name becomes that array whole (its kind and
 *                 elements); a kind the interface does not carry is refused
 *   213           handle: a QzBlock of a picture (its stored form or an encoded image) that
 *                 the picture variable name takes
 *   223           long2: 'MENU' (the items of a menu) or 'STR#'/'TXT#' (a string list) and
 *                 long3: the id of a resource of the calling plug-in; the text array name gets
 *                 its texts (emptied and refused when the plug-in has no such resource)
 *   224/225       the text array name gets the names of the tables / of the fields of table
 *                 param1: every table that is not deleted / every field of the table; long4
 *                 911 or 912: the tables the application shows / their visible fields, by its
 *                 names; 225's handle: a QzBlock of 16-bit field type codes ending in 0, the
 *                 types left out
 * Made inside a command of a plug-in whose bundle holds Contents/Resources/dialQz.QZB, a record
 * opens the forms of that dialog database; otherwise the program's.
 * Procedures are the plug-in's own code, called only inside the plug-in's call of 203. */
#define QZ_DIALOG_PROC_TAG ((int32_t)0x4D414348) /* 'MACH' */
typedef void (*QzDialogEventProc)(int32_t dialog, int32_t unused, const uint8_t* objectName, int16_t formEvent,
                                  int32_t unused2);
/* rect: top, left, bottom, right in the window; event->what 1 mouse-down, 18 a move with the
 * button still down and 2 its release (whereV, whereH: the point in the window; on a form, only
 * for an area object whose click event is on), 6 update (picture: the QzAreaOffscreen to draw
 * into). An event the procedure does not handle gets 102 in message. */
typedef void (*QzDialogAreaProc)(int32_t unused, int32_t unused2, const int16_t* rect, QzAreaEvent* event);
enum { QZ_DIALOG_NOT_HANDLED = 102 };

/* --- windows ---------------------------------------------------------------------------------
 * A window is the number the window server knows it by (as 262 answers it), never an address:
 * in handle (as an integer) for 420 (answer: the front window), 421 (bring to the front), 380
 * (hide, then close as its close box would) and 66 (title: name; empty becomes a space; else the
 * window numbered in longValue); in long1 for 684 (to the front), 688 (show), 689 (hide), 690
 * (close), 691 (size: param1 width, param2 height) and 692 (move: param1 h, param2 v). A number
 * of no open window does nothing.
 *   379  handle: the address of a rectangle (top, left, bottom, right, 16-bit) in, the new
 *        window out (shown in front); long2: 0 a document window, else a dialog's; name: title
 *   67   string: the plug-in area command's name; long1 and long2: the rectangle as four
 *        16-bit values (top, left, bottom, right); name: the title; answers the area's reference
 *        in handle (0 when the area or the window could not be made)
 *   418  handle: the window; flag: its state's second flag, kept for the toolbox (600 sets a third
 *        from long1); 419 and 422 answer the second and the first in flag, error -1 (flag kept)
 *        for a window none was set for. A window's flags go with it.
 *   90   long1 0 and long2 1 in: the front-most visible document or dialog window (menus, lists
 *        and tips above it passed over) in long1, 0 for none; other values are left unanswered. */

/* --- character sets ----------------------------------------------------------------------------
 *   673  text to the bytes of a character set; 674 bytes to text (composed, normal form C).
 *        handle: a QzBlock of the source; long3 'UT16': the text side is UTF-16, else Mac
 *        characters; shortValue: the character set (the program's converter numbers: 7 UTF-8,
 *        1000 Mac Roman, 1002 Windows-1252, 1005 ISO-8859-1...); longValue: the most bytes taken,
 *        answered with the bytes written. The result: a new QzBlock in textHandle, freed by the
 *        plug-in. Error -1 for an unknown set, a failed conversion or a result too large.
 *   424  handle: a QzBlock of the source; long1 the kind: 0 UTF-16 to Mac characters, 1 Mac
 *        characters to UTF-16, 2 Mac characters to Windows-1252, 3 Windows-1252 to Mac characters
 *        (at most 32000 bytes), 4 and 5 the bytes unchanged. long2 0: raw bytes; else for kinds
 *        2-4 1 counted to counted, 2 counted to zero-terminated, 3 zero-terminated to counted,
 *        4 zero-terminated to zero-terminated, and for kind 0 a 16-bit byte count and UTF-16 in,
 *        a counted Mac string out, for kind 1 the reverse (at most 127 characters). The result:
 *        a new QzBlock in textHandle. Error -1 for another kind or form or a failed conversion.
 *   657  handle: a QzBlock of a stored value bag; textHandle: a new QzBlock of its XML text
 *        (root "bag", indented), UTF-16 with a closing zero; null when the bytes are no bag. */

/* --- methods and structure ------------------------------------------------------------------
 *   442  the project methods a plug-in may call: handle a QzBlock of the names (element 0 empty;
 *        legacy: a 16-bit element size of 32, then 32-byte Pascal names; Unicode entry: QzUniText
 *        elements), textHandle a QzBlock of their 16-bit numbers, long2 the count (element 0 not
 *        counted). The plug-in frees the blocks (and the Unicode names' units).
 *   351  a relation from field long2 of table long1 to field long4 of table long3; error -50
 *        for a table or field there is not.
 *   131  field param2 of table param1: long1 and long2 the table and field its relation leads
 *        to (0: none), long4 its attribute flags (bit 8 invisible, 10 enterable, 11
 *        modifiable, 12 a choice list, 13 mandatory, 14 unique, 15 indexed), name its choice
 *        list's name (empty: none); error 4003 for a field there is not.
 *   670  (Unicode entry) a project method by its name (name), its parameters as for 118.
 *   48   a menu of the fields of table param1 at the screen point (long1 h, long2 v); 49 one of
 *        every table with its fields. long4 911: the virtual structure's names and order. The
 *        choice: param1 (49) and param2 the table and field (0: none), string its name (48) or
 *        "[Table]field" (49), Pascal; on the Unicode entry the Unicode string too.
 *   166  records long1 to long2 (from 1) of the selection of the first entry's table into the
 *        caller's arrays: handle a QzBlock of 42-byte entries (Pascal variable name of 32 bytes,
 *        32-bit owner, scope byte 0 local / 1 process / 2 interprocess, spare byte, 16-bit table
 *        and field; field 0 gives record numbers); error -1 when an entry names no table.
 *   504  records of the selection of a table into new arrays: handle a QzBlock describing them
 *        (int32 first record from 1, 0 for the whole selection; int32 number of records; int16
 *        table; int16 number of columns; then int16 table and int16 field per column). The host
 *        clears the handle (the description stays the plug-in's) and answers there a QzBlock
 *        of one QzArray per column, one after another; the block and the arrays' elements are
 *        the plug-in's to free. Error 4001 a bad table, 4003 a field there is not, -1 a column
 *        of another table than the first or a copy that fails (no block then). */

/* --- processes -----------------------------------------------------------------------------
 *   85, 158  a new process running a procedure of the plug-in's own library: handle the
 *        procedure (void (*)(void), called without arguments, in a plug-in context of its own so
 *        that it may call the host), long1 a value kept with it, long3 the stack size (its
 *        absolute value), string the process's name (Pascal; on the Unicode entry the Unicode
 *        string). long1 answers the new process's number. Error -1, and long1 0, when no process
 *        starts: an address outside the calling plug-in's library starts none. */

/* --- files in the application's folder -------------------------------------------------------
 * Host selector 101 writes the bytes of a QzBlock (handle) as the file named in name (Pascal, Mac
 * character set, a bare name: no folder part) in the folder of the application's structure file;
 * 127 answers flag 1 when such a file exists. Any other name is refused with error -37. */

/* --- file dialogs and pop-up menus for plug-ins --------------------------------------------
 * QZ_HOST_FILE_DIALOG: param1 0 open, 1 save; name: the proposed name (save), string: the prompt
 * (Pascal, Mac character set); variableArea: the file types (Pascal; extensions separated by ";",
 * empty for any); handle: a QzBlock the host fills with a malloc'ed copy of the chosen file's
 * full path, UTF-8 (the plug-in frees the data). Answers flag 1 when confirmed.
 * QZ_HOST_POPUP_MENU: handle: a QzPopupMenu; long1, long2: the point (v, h) in the front window
 * where it opens. Answers longValue (menu << 16) | item of the item chosen (both from 1), 0 for
 * none. An item's sub-menu is a later menu of the same QzPopupMenu (an earlier one is ignored). */
enum { QZ_HOST_FILE_DIALOG = 1951, QZ_HOST_POPUP_MENU = 1952 };
typedef struct QzPopupItem {
  const char* text; /* UTF-8, zero-terminated; "-" a separator */
  uint8_t enabled;
  uint8_t mark;     /* 0 none, else checked */
  int16_t submenu;  /* 0 none, else the number (from 1) of a later menu */
} QzPopupItem;
typedef struct QzPopupMenu {
  int32_t menuCount;
  const int32_t* itemCounts;       /* per menu */
  const QzPopupItem* const* items; /* per menu, its items */
} QzPopupMenu;
/* QZ_HOST_DRAWN_POPUP_MENU: handle: a QzDrawnPopupMenu; long1, long2 and the answer as for
 * QZ_HOST_POPUP_MENU. A menu with a QzDrawnMenu shows, instead of its items, a content the
 * plug-in sizes and draws (a palette): while the menu is open the host asks cellAt for the cell
 * under the mouse and has the content drawn again with that cell hilited (0: none); choosing
 * there answers (menu << 16) | the cell, and a place that is no cell answers 0. draw gets the
 * host's pixels (white first) and the cell to hilite. Error -1 for a size out of 1..1024. */
typedef struct QzDrawnMenu {
  int32_t width, height;
  void (*draw)(void* context, const QzAreaOffscreen* pixels, int32_t hilited);
  int32_t (*cellAt)(void* context, int32_t x, int32_t y);
  void* context;
} QzDrawnMenu;
typedef struct QzDrawnPopupMenu {
  QzPopupMenu menus;
  const QzDrawnMenu* const* drawn; /* per menu: null for a menu of its items */
} QzDrawnPopupMenu;
enum { QZ_HOST_DRAWN_POPUP_MENU = 1957 };

/* --- interactive areas: cursor and tracking passes -----------------------------------------------
 * QZ_HOST_SET_CURSOR: param1 the cursor: 0 the arrow, 1 the text beam, 2 the cross, 3 the busy
 * watch, 4 and 5 the left-right and up-down resize arrows, or a plug-in's own id (a resource id of its bundle; the host shows the nearest shape
 * it has, the arrow for an id it does not know). Error -1 without a window server.
 * QZ_HOST_TRACK_PASS: handle a QzTrackPass. While a plug-in follows the mouse inside one of its
 * area's events (a drag, a rubber band), each pass shows the pixels given in the area, hands the
 * window server one turn (waiting at most waitTicks for it), and answers where the mouse is, in
 * window pixels, whether its button is still down, the modifiers, the tick count, the
 * double-click interval and the first event of eventMask that came in the turn (taken: it goes
 * nowhere else). ended tells that the window or the process is gone: the plug-in stops tracking
 * at once. A pass is answered only inside an event of the area named; otherwise error -1.
 * A negative waitTicks only answers where things stand, without a turn. With the button up a
 * pass has no turn either, unless eventMask holds QZ_TRACK_WAIT_PRESS: its turn then waits (at
 * most waitTicks) for the next press, which it takes as its event with the button down from
 * then on (a list or a menu left open by a click is chosen from by the next one).
 * QZ_HOST_AREA_SESSION: the plug-in's area command named in name (Pascal, Mac character set) in a
 * window of its own, titled by variableArea (Pascal), at long1..long4 (left, top, right, bottom
 * on the screen), never smaller than param1 x param2 pixels; the host runs the window until the user closes it and answers then (error -1 when it
 * could not open one). The area gets its events as any area of a window of its own. */
enum { QZ_HOST_SET_CURSOR = 1953, QZ_HOST_TRACK_PASS = 1954, QZ_HOST_AREA_SESSION = 1955 };
/* QZ_HOST_MENU_BAR: handle: a QzMenuBar, the calling plug-in's menu bar, shown in the application's
 * menu bar after the application's own menus (the bar's window opens with it when there is none)
 * until the plug-in hands another or a null handle (its bar goes). The first titleCount menus of
 * menus are the bar's, titled by titles (UTF-8); later ones are their sub-menus, as in a
 * QzPopupMenu. icons, when not null, gives each menu one QzMenuIcon per item (width 0: none).
 * The host keeps a copy. A choice calls choose(context, menu, item), both from 1, from the host's
 * event loop with the plug-in's context current. Error -1 for a block that describes no bar (no
 * title, more titles than menus, no choose). */
enum { QZ_HOST_MENU_BAR = 1956 };
/* QZ_HOST_DRAWN_MENU_BAR: handle: a QzDrawnMenuBar: QZ_HOST_MENU_BAR's bar whose menus may be
 * drawn by the plug-in, as in QZ_HOST_DRAWN_POPUP_MENU; choosing in a drawn menu calls choose
 * with the cell (none: no call). The host keeps the QzDrawnMenus: their functions and contexts
 * stay valid while the bar is shown. */
enum { QZ_HOST_DRAWN_MENU_BAR = 1958 };
typedef struct QzMenuIcon {
  int32_t width, height;   /* at most 64 each */
  const uint32_t* pixels;  /* width x height, rows from the top, 0xAARRGGBB not premultiplied */
} QzMenuIcon;
typedef struct QzMenuBar {
  int32_t titleCount;
  const char* const* titles;
  QzPopupMenu menus;
  void (*choose)(void* context, int32_t menu, int32_t item);
  void* context;
  const QzMenuIcon* const* icons;
} QzMenuBar;
typedef struct QzDrawnMenuBar {
  QzMenuBar bar;
  const QzDrawnMenu* const* drawn; /* per menu of bar.menus: null for a menu of its items */
} QzDrawnMenuBar;
/* QZ_HOST_SCREEN_INFO: long1 non-zero while the host's design tool bar is shown; QZ_HOST_TOOLBAR_SHOW
 * shows it (long1 non-zero) or hides it. */
enum { QZ_HOST_SCREEN_INFO = 178, QZ_HOST_TOOLBAR_SHOW = 179 };
enum { QZ_CURSOR_ARROW = 0, QZ_CURSOR_TEXT = 1, QZ_CURSOR_CROSS = 2, QZ_CURSOR_BUSY = 3, QZ_CURSOR_RESIZE_LEFT_RIGHT = 4,
       QZ_CURSOR_RESIZE_UP_DOWN = 5 };
/* Events of a pass (QzTrackPass.eventWhat) and their mask bits (1 << what). */
enum { QZ_TRACK_NONE = 0, QZ_TRACK_MOUSE_DOWN = 1, QZ_TRACK_MOUSE_UP = 2, QZ_TRACK_KEY_DOWN = 3, QZ_TRACK_KEY_UP = 4,
       QZ_TRACK_AUTO_KEY = 5 };
enum { QZ_TRACK_WAIT_PRESS = 1 << 8 };
typedef struct QzTrackPass {
  int32_t area;                   /* in: the area's 32-bit reference */
  const QzAreaOffscreen* pixels;  /* in: the area's pixels to show; null: leave them */
  int32_t eventMask;              /* in: the events to take, bits 1 << QZ_TRACK_... */
  int32_t waitTicks;              /* in: the longest wait of the turn in ticks; below 0: no turn */
  int16_t whereV, whereH;         /* out: the mouse in window pixels */
  uint8_t buttonDown;             /* out: the button is still down */
  uint8_t ended;                  /* out: the window or the process went */
  uint16_t modifiers;             /* out: QZ_AREA_MOD_... and 0x0800 the option key */
  uint32_t ticks;                 /* out: the tick count */
  uint32_t doubleClickTicks;      /* out: the double-click interval */
  uint16_t eventWhat;             /* out: the event taken, QZ_TRACK_NONE for none */
  uint16_t eventModifiers;
  int32_t eventMessage;           /* out: a key's character code */
  int16_t eventV, eventH;         /* out: a button event's point */
} QzTrackPass;

/* Entry point names. */
#define QZ_ENTRY_EXTENDED "QuazPackex"
#define QZ_ENTRY_LEGACY "QuazPack"

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(QzInitBlock) == 48, "init block");
static_assert(offsetof(QzAreaEvent, message) == 8 && offsetof(QzAreaEvent, when) == 16 &&
                  offsetof(QzAreaEvent, whereV) == 20 && offsetof(QzAreaEvent, modifiers) == 24 &&
                  offsetof(QzAreaEvent, picture) == 32 && sizeof(QzAreaEvent) == 40,
              "area event");
static_assert(offsetof(QzAreaEventBlock, rect) == 8 && offsetof(QzAreaEventBlock, areaSlot) == 24 &&
                  sizeof(QzAreaEventBlock) == 32,
              "area event block");
static_assert(offsetof(QzInitBlock, hostCallback) == 16 && offsetof(QzInitBlock, apiVersion) == 24 &&
                  offsetof(QzInitBlock, entryPoint) == 32 && offsetof(QzInitBlock, index) == 40,
              "init block fields");
static_assert(offsetof(QzHostCallBlock, name) == 10 && offsetof(QzHostCallBlock, handle) == 272 &&
                  offsetof(QzHostCallBlock, error) == 280 && offsetof(QzHostCallBlock, long1) == 284 &&
                  offsetof(QzHostCallBlock, long4) == 296 && offsetof(QzHostCallBlock, real) == 300 &&
                  offsetof(QzHostCallBlock, date) == 310 && offsetof(QzHostCallBlock, longValue) == 316 &&
                  offsetof(QzHostCallBlock, shortValue) == 320 && offsetof(QzHostCallBlock, string) == 322 &&
                  offsetof(QzHostCallBlock, textSize) == 404 && offsetof(QzHostCallBlock, textHandle) == 408 &&
                  offsetof(QzHostCallBlock, variableFlag) == 416 && offsetof(QzHostCallBlock, nativeReal) == 417 &&
                  offsetof(QzHostCallBlock, itemCount) == 418 && offsetof(QzHostCallBlock, variableArea) == 420,
              "legacy call block fields");
static_assert(sizeof(QzHostCallBlock) == 1432, "legacy call block");
static_assert(offsetof(QzHostCallBlockUni, string) == 512 && offsetof(QzHostCallBlockUni, text) == 1024 &&
                  offsetof(QzHostCallBlockUni, unused) == 1048 && offsetof(QzHostCallBlockUni, objects) == 1064 &&
                  offsetof(QzHostCallBlockUni, legacy) == 1096 && sizeof(QzHostCallBlockUni) == 2528,
              "Unicode call block");
#endif

#endif /* QZ_PLUGIN_INTERFACE_H */
