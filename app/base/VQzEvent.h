#pragma once
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VEvent;
}

class VQzCommand;

// The legacy event record.
struct QzEventRecord {
  nexa::sWORD what = 0;  // kind: 0 null, 1 mouse down, 2 mouse up, 3 key down, 5 auto-key, 6 update,
                         // 8 activate, 23 high-level (posted commands), 38, 39, 44 to 47 the program's
  nexa::uLONG message = 0;  // key code, or the window of an update or activate event
  nexa::uLONG when = 0;     // ticks
  nexa::sWORD v = 0, h = 0;
  nexa::uWORD modifiers = 0;  // activate: bit 0 set activates
};

constexpr nexa::sWORD kQzNullEvent = 0;
constexpr nexa::sWORD kQzMouseDown = 1;
constexpr nexa::sWORD kQzMouseUp = 2;
constexpr nexa::sWORD kQzKeyDown = 3;
constexpr nexa::sWORD kQzAutoKey = 5;
constexpr nexa::sWORD kQzUpdateEvent = 6;
constexpr nexa::sWORD kQzActivateEvent = 8;
constexpr nexa::sWORD kQzHighLevelEvent = 23;
constexpr nexa::sWORD kQzActivateByNumber = 38;

constexpr nexa::OsType kQzKeyTag = nexa::MakeOsType('k', 'E', 'v', 't');
constexpr nexa::OsType kQzMouseTag = nexa::MakeOsType('m', 'E', 'v', 't');
constexpr nexa::OsType kQzWheelTag = nexa::MakeOsType('w', 'E', 'v', 't');
constexpr nexa::OsType kQzCommandTag = nexa::MakeOsType('q', 'z', 'c', 'm');
constexpr nexa::OsType kQzUpdateTag = nexa::MakeOsType('d', 'E', 'v', 't');

// An event as processes receive it: the legacy record, the tag of its source and, for a
// posted command, the command.
class VQzEvent : public nexa::VRefCountable {
 public:
  explicit VQzEvent(const QzEventRecord& record);             // tag from the kind
  VQzEvent(nexa::OsType tag, const QzEventRecord& record);    // a key, mouse or wheel event
  explicit VQzEvent(VQzCommand* command);                      // a posted command (kind 23)

  const QzEventRecord& GetRecord() const { return fRecord; }
  QzEventRecord& GetRecord() { return fRecord; }
  nexa::sWORD GetKind() const { return fRecord.what; }
  nexa::OsType GetTag() const { return fTag; }
  VQzCommand* GetCommand() const { return fCommand; }
  // The toolbox event it carries to the process showing a window; null for other events.
  virtual nexa::VEvent* GetToolboxEvent() const { return nullptr; }
  // The window the event concerns and its part, once routing has found them.
  QzWindowRef GetWindow() const { return fWindow; }
  nexa::sLONG GetWindowPart() const { return fWindowPart; }
  void SetWindow(QzWindowRef window, nexa::sLONG part) {
    fWindow = window;
    fWindowPart = part;
  }

  // Executes the event's own handler once; true when that handled it (posted commands with a
  // command handler installed, update events and other self-handling events).
  bool HandleOnce();

  // The handler of posted commands (the command dispatcher); true when it handled the command.
  using CommandHandler = bool (*)(VQzCommand* command);
  static void SetCommandHandler(CommandHandler handler);
  static CommandHandler GetCommandHandler();

 protected:
  VQzEvent(nexa::OsType tag, nexa::sWORD kind);
  ~VQzEvent() override;
  virtual bool DoHandle();

 private:
  QzEventRecord fRecord;
  nexa::OsType fTag = 0;
  VQzCommand* fCommand = nullptr;
  QzWindowRef fWindow = 0;
  nexa::sLONG fWindowPart = 0;
  bool fHandled = false;
};

// Whether a 16-bit event mask selects a kind: 0xFFFF selects all; else bit k selects kind k
// for kinds 0 to 15, and bit 10 also selects kind 23.
bool EventMaskSelects(nexa::uWORD mask, nexa::sWORD kind);
