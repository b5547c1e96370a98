#pragma once
// What the host gives the legacy toolbox through the engine bridge.
#include <functional>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace nexa {
class VScrap;
}

namespace win32 {
struct DeviceContext;
struct RECT;
}  // namespace win32

namespace oldbox {

class VResourceFile;
struct VEventRecord;
class VString;

// Where the conversion tables of a script are: tables flag (1: the host's tables, 0: sorted and
// range tables), a reserved byte, then the four tables. They live as long as the process.
struct VConverterDescriptor {
  uBYTE fTablesFlag = 0;
  uBYTE fReserved = 0;
  const uBYTE* fMacToUni = nullptr;
  const uBYTE* fUniToMac = nullptr;
  const uBYTE* fUniToAnsi = nullptr;
  const uBYTE* fAnsiToUni = nullptr;
};

// A native message as the host's events carry it: window, message, first and second parameter,
// time, x, y.
struct VNativeMessage {
  int32_t fWindow = 0;
  int32_t fMessage = 0;
  int32_t fFirst = 0;
  int32_t fSecond = 0;
  int32_t fTime = 0;
  int32_t fX = 0;
  int32_t fY = 0;
};
static_assert(sizeof(VNativeMessage) == 28);

// The program's international settings as the host copies them into the toolbox's record: the
// record's size in bytes first (set by the toolbox: nothing is written past it), then the
// dialect, the date order (the program's: 0 month day year, 1 day month year, 2 year month day,
// 3 to 5 the others), whether times take AM and PM, and the separators, currency and AM and PM words as zero-terminated UTF-16
// (cut to fit).
struct VHostIntlSettings {
  int32_t fSize = sizeof(VHostIntlSettings);
  int32_t fDialect = 0;
  int32_t fDateOrder = 0;
  int32_t fUsesAmPm = 0;
  UniChar fDecimalSeparator[4] = {};
  UniChar fThousandsSeparator[4] = {};
  UniChar fDateSeparator[4] = {};
  UniChar fTimeSeparator[4] = {};
  UniChar fCurrency[8] = {};
  UniChar fAM[8] = {};
  UniChar fPM[8] = {};
};
static_assert(sizeof(VHostIntlSettings) == 96);

// The error words of the design resource operations.
constexpr sWORD kDesignNoStore = -4;
constexpr sWORD kDesignNoResource = -5;

// Disposes of a keyboard settings record and its entries (see VKeyboardSettingsRecord).
void DisposeKeyboardSettingsRecord(VHandle record);

class IEngineDelegate {
 public:
  virtual ~IEngineDelegate() = default;
  // The host's resource file.
  virtual VResourceFile* GetResourceFile() = 0;
  // Fills the descriptor for a script (0 to 16) and answers true; false when the host has no
  // tables for it.
  virtual bool GetConverterTables(sLONG script, VConverterDescriptor* outDescriptor) = 0;

  // The host's five flags: no database open, a second byte, the opening mode, client of a
  // server, reserved.
  virtual void GetHostFlags(uBYTE outFlags[5]) {
    for (int i = 0; i < 5; ++i) outFlags[i] = 0;
  }
  virtual void GetDatabaseNames(VString& /*outDatabase*/, VString& /*outStructure*/) {}
  virtual sLONG GetVersion() { return 0; }
  // The two references of the open database's design resources; false when the host has none.
  virtual bool GetDesignResourceRefs(sLONG* /*outFirst*/, sLONG* /*outSecond*/) { return false; }
  // Gives time to the other processes when the time slice is used up / now.
  virtual void YieldIfDue() {}
  virtual void Yield() {}
  // 0 the main task, -1 none.
  virtual sLONG GetCurrentProcess() { return -1; }
  // Whether users may run the text as a formula: what it calls passes the host's check of
  // formulas typed by users. Nothing passes unless the host checks.
  virtual bool IsFormulaTextAllowed(const VString& /*text*/) { return false; }
  // Whether the process still runs; a host that cannot tell answers true.
  virtual bool ProcessExists(sLONG /*process*/) { return true; }
  // The application quits (asked to, or stopped by a signal): the toolbox's modal loops
  // (a list dropped down, a held button, a drag) end at once then, as if cancelled.
  virtual bool IsQuitOrdered() { return false; }
  // The keys typed into the host's own windows wait for the process showing them while a
  // toolbox loop runs inside one of its events (a list dropped down in a plug-in area of a
  // form): each is handled now, oldest first, while `more` answers true.
  virtual void HandleQueuedKeys(const std::function<bool()>& /*more*/) {}
  virtual void ActivateWindow(void* /*legacyWindow*/) {}
  // The localized item of a string list / the text of a localization key; false, with the
  // string untouched, when there is none.
  virtual bool GetIndexedString(sLONG /*listId*/, sLONG /*index*/, VString& /*out*/) { return false; }
  virtual bool LocalizeKey(const VString& /*key*/, VString& /*out*/) { return false; }
  // The host's keyboard settings record (VKeyboardSettingsRecord), given back through
  // ReleaseKeyboardMapping; null when the host has none.
  virtual VHandle GetKeyboardMapping() { return nullptr; }
  virtual void ReleaseKeyboardMapping(VHandle record) { DisposeKeyboardSettingsRecord(record); }

  // --- the design resources: a store by number (0 the default one, only the low 16 bits
  // count); the answer 0, kDesignNoStore, kDesignNoResource or the store's own error ---
  virtual sWORD CountResources(sLONG /*store*/, uLONG /*type*/, sLONG* /*outCount*/) { return kDesignNoStore; }
  // The store is found by the handle; the outputs given are written only when it knows it.
  virtual sWORD GetResourceInfo(VHandle /*h*/, uLONG* /*outType*/, sWORD* /*outID*/, VString* /*outName*/,
                                sLONG* /*outSize*/) {
    return kDesignNoStore;
  }
  virtual sWORD GetResourceName(sLONG /*store*/, uLONG /*type*/, sWORD /*id*/, VString& /*outName*/) {
    return kDesignNoStore;
  }
  virtual sWORD GetNamedResourceID(sLONG /*store*/, uLONG /*type*/, const VString& /*name*/, sWORD* outID) {
    if (outID) *outID = 0;
    return kDesignNoStore;
  }
  // The size, also written; 0 without the store or the resource.
  virtual sLONG GetResourceSize(sLONG /*store*/, uLONG /*type*/, sWORD /*id*/, sLONG* outSize) {
    if (outSize) *outSize = 0;
    return 0;
  }
  virtual sWORD GetIndResource(sLONG /*store*/, uLONG /*type*/, sLONG /*index*/, VHandle* outHandle) {
    if (outHandle) *outHandle = nullptr;
    return kDesignNoStore;
  }
  virtual sWORD SetResourceName(sLONG /*store*/, uLONG /*type*/, sWORD /*id*/, const VString& /*name*/) {
    return kDesignNoStore;
  }
  virtual sWORD GetResource(sLONG /*store*/, uLONG /*type*/, sWORD /*id*/, VHandle* outHandle) {
    if (outHandle) *outHandle = nullptr;
    return kDesignNoStore;
  }
  virtual sWORD GetNamedResource(sLONG /*store*/, uLONG /*type*/, const VString& /*name*/, VHandle* outHandle) {
    if (outHandle) *outHandle = nullptr;
    return kDesignNoStore;
  }
  // The store marks the handle's entry released.
  virtual sWORD ReleaseResource(VHandle /*h*/) { return 0; }
  virtual sWORD RemoveResource(sLONG /*store*/, uLONG /*type*/, sWORD /*id*/) { return kDesignNoStore; }
  virtual sWORD RemoveResources(sLONG /*store*/, uLONG /*type*/) { return kDesignNoStore; }
  // Empties the list, then appends the ids in the store's order.
  virtual sWORD GetResourceIDs(sLONG /*store*/, uLONG /*type*/, std::vector<sWORD>& outIDs) {
    outIDs.clear();
    return kDesignNoStore;
  }

  // --- the system cursor ---
  // A handle of a cursor record for the built-in cursors 1 to 4 (I-beam, cross, plus, watch),
  // owned by the host; null for any other.
  virtual VHandle GetSystemCursor(sLONG /*number*/) { return nullptr; }
  // Null: the standard arrow.
  virtual void SetCursor(VHandle* /*cursor*/) {}
  virtual void ShowCursor(uBYTE /*flag*/) {}
  virtual void CursorNotify() {}

  // The host's clipboard; null without one.
  virtual nexa::VScrap* GetPublicScrap() { return nullptr; }
  virtual sLONG GetEventCaptureProcess() { return -1; }
  // In and out 0x00BBGGRR; true, with the colour written back, when the user accepts.
  virtual bool PickColor(sLONG* /*ioColor*/, const VString* /*title*/) { return false; }
  virtual void PostNativeEvent(const VNativeMessage& /*first*/, const VNativeMessage& /*second*/, uBYTE /*flag*/,
                               sLONG /*process*/) {}
  // The event the current process handles, retained for the caller (ReleaseNativeEvent); null,
  // with nothing else written, when there is none.
  virtual void GetCurrentNativeEvent(void** outEvent, VNativeMessage* /*outFirst*/, VNativeMessage* /*outSecond*/,
                                     uBYTE* /*outFlag*/) {
    if (outEvent) *outEvent = nullptr;
  }
  virtual void ReleaseNativeEvent(void* /*event*/) {}
  // The same for the event that the process of that number handles.
  virtual void GetProcessNativeEvent(sLONG /*process*/, void** outEvent, VNativeMessage* /*outFirst*/,
                                     VNativeMessage* /*outSecond*/, uBYTE* /*outFlag*/) {
    if (outEvent) *outEvent = nullptr;
  }
  // The legacy record of an event of those two; false for any other value.
  virtual bool GetNativeEventRecord(void* /*event*/, VEventRecord* /*outRecord*/) { return false; }

  // --- the host's pictures, each named by a reference (0: none); without a host there are none ---
  // A new picture of the bytes (a picture in the host's stored form, or a QuickDraw picture with
  // its header in the machine's order as FlattenHostPicture gives it); null data and size 0 make
  // an empty one.
  virtual uLONG NewHostPicture(const void* /*data*/, sLONG /*size*/) { return 0; }
  virtual void DisposeHostPicture(uLONG /*picture*/) {}
  // A new memory handle (the caller's) holding the picture as a QuickDraw picture, its header in
  // the machine's order; null when the host cannot make one.
  virtual VHandle FlattenHostPicture(uLONG /*picture*/) { return nullptr; }
  virtual void SetHostPictureData(uLONG /*picture*/, const void* /*data*/, sLONG /*size*/) {}
  virtual void GetHostPictureSize(uLONG /*picture*/, sLONG* outWidth, sLONG* outHeight) { *outWidth = *outHeight = 0; }
  // Draws the picture into the device context in the rectangle (device pixels) with the legacy
  // draw mode (1 to 6) and flags (8: white is transparent); 0 when drawn.
  virtual sLONG DrawHostPicture(uLONG /*picture*/, win32::DeviceContext* /*dc*/, const win32::RECT& /*rect*/,
                                sWORD /*mode*/, sWORD /*flags*/, bool /*printing*/) {
    return -1;
  }
  // The host's picture conversion: a QuickDraw picture handle (header in the machine's order,
  // left the caller's) as a new metafile of the target type ('EMF ' an enhanced metafile), or null.
  virtual void* ConvertPictToMetafile(VHandle /*pict*/, uLONG /*targetType*/) { return nullptr; }
};

}  // namespace oldbox

#include "legacy/toolbox/engine/VEngine.h"
