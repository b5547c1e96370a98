// A plug-in with one area command ("%QzArea Square"): it keeps a count of clicks as its area
// reference, draws a square whose colour follows the count into the offscreen it is given (blue
// when printed, in 40 pixels), answers that it handles its clicks, asks the form for event 19 after
// each click, gives the area up on the key "x", copies and selects all, takes drops of text, and
// logs the events it receives to the file named by QZ_AREA_PLUGIN_LOG (with the start's flags). In the form editor it draws
// its square in grey (not for an area whose variable is vHidden), has advanced properties, and
// editing them gives it the data "square", or none when it had some; it answers the events of
// design mode taken part in as the plain ones (a second bundle's manifest says it takes part).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace {

void Log(const QzAreaCommandEvent& event) {
  const char* path = std::getenv("QZ_AREA_PLUGIN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    // The start also tells how the area is shown (1 alone or outside a form, 2 in a form).
    if (event.what == QZ_AREA_CMD_INIT)
      std::fprintf(f, "%d %d,%d flags %d\n", int(event.what), int(event.h), int(event.v), int(event.modifiers));
    else
      std::fprintf(f, "%d %d,%d\n", int(event.what), int(event.h), int(event.v));
    std::fclose(f);
  }
}

// The form editor's events: the block as the seventh parameter.
void DesignEvent(QzAreaCommandEvent* event, const uint8_t* variable, QzAreaDesignBlock* block) {
  static const char kSquare[] = "square";
  if (!block || block->signature != 1632) return;
  switch (event->what) {
    case QZ_AREA_CMD_DESIGN_DRAW:
    case QZ_AREA_CMD_DESIGN_DRAW_PLAIN: {
      auto* offscreen = reinterpret_cast<QzAreaCommandOffscreen*>(uintptr_t(block->device));
      if (!offscreen || (variable[0] == 7 && std::memcmp(variable + 1, "vHidden", 7) == 0)) break;
      for (int y = 10; y < 30 && offscreen->top + y < offscreen->bottom; ++y)
        for (int x = 10; x < 30 && offscreen->left + x < offscreen->right; ++x)
          offscreen->pixels[y * offscreen->rowPixels + x] = 0x00808080u;
      event->message = QZ_AREA_CMD_ANSWER_DRAWN;
      break;
    }
    case QZ_AREA_CMD_DESIGN_HAS_PROPERTIES:
    case QZ_AREA_CMD_DESIGN_HAS_PROPERTIES_PLAIN: event->message = 1; break;
    case QZ_AREA_CMD_DESIGN_EDIT:
    case QZ_AREA_CMD_DESIGN_EDIT_PLAIN:
      if (block->dataSize > 0) {
        block->data = 0;
        block->dataSize = 0;
      } else {
        block->data = uint64_t(reinterpret_cast<uintptr_t>(kSquare));
        block->dataSize = uint32_t(std::strlen(kSquare));
      }
      event->message = event->what == QZ_AREA_CMD_DESIGN_EDIT ? QZ_AREA_CMD_DESIGN_EDIT : QZ_AREA_CMD_ANSWER_DATA_CHANGED;
      break;
    default: break;
  }
}

void Area(void** p) {
  auto* event = static_cast<QzAreaCommandEvent*>(p[0]);
  auto* reference = static_cast<int32_t*>(p[3]);
  if (event->what != QZ_AREA_CMD_IDLE) Log(*event);
  if (event->what >= QZ_AREA_CMD_DESIGN_EDIT_PLAIN || event->what == QZ_AREA_CMD_DESIGN_DRAW_PLAIN) {
    DesignEvent(event, static_cast<const uint8_t*>(p[2]), static_cast<QzAreaDesignBlock*>(p[6]));
    return;
  }
  switch (event->what) {
    case QZ_AREA_CMD_INIT: *reference = 100; break;
    case QZ_AREA_CMD_AFTER_INIT: event->message = QZ_AREA_CMD_ANSWER_HANDLES_CLICKS; break;
    case QZ_AREA_CMD_KEY_DOWN:
      // "x" gives the area up: the host calls it no more.
      if ((event->message & 0xFF) == 'x') *reference = -2;
      break;
    case QZ_AREA_CMD_MOUSE_DOWN:
      *reference += 1;
      event->message = QZ_AREA_CMD_ANSWER_RAISE_EVENT;
      break;
    // On paper the area needs 40 pixels.
    case QZ_AREA_CMD_PRINT_HEIGHT: event->message = 40; break;
    // It can copy and select all.
    case QZ_AREA_CMD_EDIT_STATES: event->when = (1u << 3) | (1u << 6); break;
    case QZ_AREA_CMD_SELECT_ALL: *reference += 1000; break;
    // It takes drags of text, shows no feedback of its own, and counts a drop's characters.
    case QZ_AREA_CMD_DRAG_ACCEPT: {
      auto* drag = static_cast<QzAreaCommandDrag*>(p[6]);
      event->modifiers = drag && drag->text ? QZ_AREA_CMD_DRAG_ACCEPTED : QZ_AREA_CMD_DRAG_REFUSED;
      break;
    }
    case QZ_AREA_CMD_DRAG_PHASE:
    case QZ_AREA_CMD_DRAG_FEEDBACK: event->modifiers = 0; break;
    case QZ_AREA_CMD_DROP: {
      auto* drag = static_cast<QzAreaCommandDrag*>(p[6]);
      if (drag && drag->text) *reference += 10000 * drag->length;
      break;
    }
    case QZ_AREA_CMD_PRINT:
    case QZ_AREA_CMD_DRAW: {
      auto* offscreen = static_cast<QzAreaCommandOffscreen*>(p[6]);
      if (!offscreen) break;
      // A square of 20 at 10, 10 in the area: red before any click, then green; blue on paper.
      const uint32_t colour = event->what == QZ_AREA_CMD_PRINT ? 0x000000C0u : *reference > 100 ? 0x0000C000u : 0x00C00000u;
      for (int y = 10; y < 30 && offscreen->top + y < offscreen->bottom; ++y)
        for (int x = 10; x < 30 && offscreen->left + x < offscreen->right; ++x)
          offscreen->pixels[y * offscreen->rowPixels + x] = colour;
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void QuazPackex(int32_t selector, void* params, QzHandle* data,
                                                                  int32_t*) {
  if (selector == -1) {
    static_cast<QzInitBlock*>(params)->apiVersion = 0x11170;
    return;
  }
  if (selector == -2) {
    *data = nullptr;
    return;
  }
  if (selector == 1) Area(static_cast<void**>(params));
}
