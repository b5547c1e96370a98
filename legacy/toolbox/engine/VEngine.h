#pragma once
// The legacy toolbox's one road to its host: the delegate the host gave, else the host's two
// service entries called with negated selectors.
#include <functional>

#include "legacy/toolbox/core/OldTypes.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace win32 {
struct DeviceContext;
using HDC = DeviceContext*;
struct RECT;
}  // namespace win32

namespace oldbox {

class IEngineDelegate;
class VKeyboardSettingsV2;
class VDesignResFile;
class VResourceFile;
class VString;
class VValue;

// The host's Unicode text record (owned by the host): the length in UTF-16 units, the
// characters, and two words only the host reads.
struct VHostTextRecord {
  sLONG length = 0;
  UniChar* chars = nullptr;
  sLONG capacity = 0;
  uLONG tag = 0;
};

// An element of a legacy text array (18): the length in Mac-set bytes (-1: the handle's size
// counts), then the handle of the characters.
struct VHostTextElement {
  sWORD length;
  VHandle handle;
};

// A value as the host hands it across, in the layout of the host's own value cells (the host
// reads and writes it in place): a type code, a byte the holder keeps, then the payload of that
// type. Texts, BLOBs and arrays keep their bytes in a handle of the toolbox's memory manager;
// an array's handle holds element 0 first, then elements 1 to count.
struct VHostValueRecord {
  VHostValueRecord() : string{} {}
  int8_t type = 5;  // 5: undefined
  uBYTE marker = 0;
  union {
    uBYTE string[256];  // 0: length-prefixed, Mac set
    double real;             // 1, 28
    struct {
      union {
        sWORD textLength;  // 2: Mac-set characters in the handle (-1: the handle's size)
        sLONG count;       // arrays: elements; 30: bytes
      };
      VHandle handle;
      sWORD current;  // arrays: the current element
    };
    VDateRecord date;  // 4
    uBYTE boolean;     // 6
    sWORD word;        // 8
    sLONG longint;     // 9 integer, 11 seconds
    void* picture;     // 10: the host's picture
    VHandle pointer;   // 23: a handle of the 42-byte variable reference
    struct {
      sWORD declaredLength;
      uBYTE fixedString[256];  // 24: length-prefixed, Mac set
    };
    sLONG8 long8;          // 25
    VHostTextRecord text;  // 33
  };
};

// The host's two service entries: a selector and a call block; the answer is the block's error.
// The classic one: selector 61 takes a time text (length-prefixed, Mac set) in the block's
// string and answers its seconds in its first long; 531 answers the pivot year (0: none) and
// the century of two-digit years in its first two longs; 347 the design resource references.
using EngineCallbackEntryProc = int32_t (*)(int16_t selector, QzHostCallBlock* block);
using EngineEntryPointProc = int32_t (*)(int16_t selector, QzHostCallBlockUni* block);

// What the host hands the toolbox at start-up, laid out as the plug-in init block.
struct VToolboxInitRecord {
  int32_t hostVersion = 0;
  int32_t size = 0;
  int32_t three = 3;
  EngineCallbackEntryProc callbackEntry = nullptr;
  int32_t apiVersion = 0;
  EngineEntryPointProc entryPoint = nullptr;
  int32_t index = -1;  // -1: not a plug-in
};

// What the host leaves in a print job request's longValue when it grants the job.
constexpr uint32_t kPrintJobMark = 0x504A4F42;  // 'PJOB'

class VEngine {
 public:
  // Keeps the entry points and the delegate, then reads the host's settings.
  VEngine(const VToolboxInitRecord& init, IEngineDelegate* delegate);
  ~VEngine();
  VEngine(const VEngine&) = delete;
  VEngine& operator=(const VEngine&) = delete;

  // The one bridge of the started toolbox, or null.
  static VEngine* Get();

  // Follows the open database: flags, names, version, the host resource file (made the
  // toolbox's current one) and the design resource references.
  void ReadHostSettings();
  IEngineDelegate* GetDelegate() const { return fDelegate; }
  VResourceFile* GetHostResourceFile() const { return fHostResourceFile; }
  sLONG GetHostVersion() const { return fHostVersion; }
  sLONG GetPluginIndex() const { return fPluginIndex; }
  bool IsNoDatabaseOpen() const { return fNoDatabase != 0; }
  bool IsClientOfServer() const { return fClientOfServer != 0; }
  void GetDesignResourceRefs(sLONG* outFirst, sLONG* outSecond) const;
  // The open database's design resources, made again by each ReadHostSettings from the two
  // references (closed when there is no store).
  VDesignResFile* GetDesignResourceFile() const { return fDesignResFile; }

  // Count 1 or more: that many yield checks; less: one yield now. Nothing without a delegate.
  void YieldToHost(sLONG count);
  // Yields to the host until the condition holds (true) or the ticks have passed (false, with
  // the text, length-prefixed, logged when given). The condition is asked first, and again
  // after every yield.
  static constexpr uLONG kNoTimeLimit = 0xFFFFFFFF;
  bool YieldUntil(const std::function<bool()>& condition, uLONG ticks, const uBYTE* gaveUpText = nullptr);
  // One service of the host's classic entry on the block; false, with the block's error -1
  // when there is no host, or the host's error.
  static bool CallClassicService(sWORD selector, QzHostCallBlock& block);
  // The same on the host's Unicode entry: false without one (the block's error -1) or on the
  // host's error.
  static bool CallUnicodeService(sWORD selector, QzHostCallBlockUni& block);
  // The current process (0 main task, -1 none).
  sLONG GetCurrentProcess();
  void ActivateWindow(void* legacyWindow);
  // ---- host processes (service numbers of the plug-in interface)
  // 158 on the Unicode entry: a language process that calls the entry routine: the name (with
  // "$" in front when local) in the block's name, the routine in objects[0], the stack size
  // negated in legacy.long1, the local flag in legacy.flag. The process number the host
  // answers in legacy.longValue, or 0 when it makes none (its error -1, or no host).
  using ProcessEntryProc = void (*)();
  static sLONG CreateProcess(ProcessEntryProc entry, const VString& name, sLONG stackSize, bool local);
  // 89, 87, 88: long1 the process (0 or less: the current one), long2 the ticks.
  sLONG DelayHostProcess(sLONG ticks, sLONG process = 0);
  static void PauseHostProcess(sLONG process);
  void ResumeHostProcess(sLONG process = 0);
  // 86: the host's error word (this host answers -1).
  static sWORD NotifyProcessEnd();
  // 414: whether the current process must stop (flag).
  static bool ShouldCurrentProcessStop();
  // 361: the next event of the current process, waited for at most the ticks (handle: the
  // record; flag: one came). 360: offers it to the dialog event filter (flag: handled).
  static bool WaitNextHostEvent(sLONG ticks, void* eventRecord);
  static bool OfferEventToDialogs(void* eventRecord);

  // ---- structure and formulas
  // 12: the field's type as a language value type code (0 alpha, 1 real, 2 text, 4 date, 6
  // boolean, 8 integer, 9 long integer, 11 time...), -1 when the host reports an error; the
  // name comes with it.
  static sLONG GetFieldType(sLONG table, sLONG field, bool virtualStructure);
  static void GetHostFieldName(VString& out, sLONG table, sLONG field);
  // 17 / 18: the bytes of a picture or BLOB field of the table's current record, as a new
  // handle (the caller's), null for another kind or a host error; and the handle's bytes
  // written into such a field (the handle stays the caller's). The flag asks for the old
  // record (911).
  static VHandle ReadFieldIntoHandle(sLONG table, sLONG field, bool oldRecord);
  static bool WriteHandleIntoField(sLONG table, sLONG field, VHandle data, bool oldRecord);
  // Whether users may run the text as a formula (what it calls is allowed to them): the
  // delegate's check; without a delegate nothing is.
  static bool IsFormulaTextAllowed(const VString& text);
  // The text as the length-prefixed Mac bytes the host is given (256 bytes), when users may run
  // what those bytes say: false, with out empty, for a text the bytes would change (longer than
  // 255 characters, or with characters outside the Mac set), so that what runs is what was
  // checked.
  static bool FormulaTextToHostBytes(const VString& text, uBYTE* out);
  // 31 on the Unicode entry: the value of an expression users may type, as a new legacy value
  // (the caller's); null for a text refused, failing or longer than the host reads.
  static constexpr sLONG kLongestExpressionText = 32000;
  static VValue* EvaluateExpressionText(const VString& text);
  // 248: the host's formula editor on the text; true, with the text changed, when validated.
  static bool EditFormulaText(VString& text);

  // Through the delegate only: false without one.
  bool GetIndexedString(sLONG listId, sLONG index, VString& out);
  bool LocalizeKey(const VString& key, VString& out);

  // A new legacy value of the record's type, owned by the caller; null for a type without a
  // counterpart, an array whose count does not fit its handle, or memory running out. With
  // consume, the text and BLOB handles the record holds are disposed and cleared. A picture the
  // host lends (type 10) becomes a host picture of the value's own, holding a copy.
  static VValue* ToLegacyValue(VHostValueRecord& record, bool consume);
  // The record takes the value's type and payload; a kind without a counterpart leaves it as
  // it was.
  static void ToHostValue(const VValue& value, VHostValueRecord& out);
  // Gives back what ToHostValue made for the record (a text record, a pointer's handle); the
  // record becomes undefined.
  static void ReleaseHostValue(VHostValueRecord& record);

  // Variables by name: mode 10 reads the kind from the name (0xD7 or "<>" first: interprocess,
  // stripped; "$" first: local, stripped; else process), any other mode is the kind. Locals
  // fail without asking the host. The record read borrows the variable's contents: it stays
  // valid until the variable changes and is not released. The word goes with the request.
  static bool ReadVariable(VHostValueRecord& out, const uBYTE* name, sLONG mode);
  static VValue* ReadVariableValue(const uBYTE* name, sLONG mode);
  static bool WriteVariable(const VValue& value, const uBYTE* name, sLONG mode, sLONG word);

  // Unicode text records, made and freed by the host: an empty string gives an empty record,
  // so does a host that cannot make one.
  static void MakeTextRecord(const VString& text, VHostTextRecord& out);
  static void TextRecordToValue(const VHostTextRecord& record, VValue& value);
  static void ReleaseTextRecord(VHostTextRecord& record);
  static void TextRecordAt(VValue& value, const VHostTextRecord* records, sLONG index);
  // Whether the record is a boolean array of at least that many elements with that one set.
  static bool IsBooleanElementSet(const VHostValueRecord& record, sLONG element);

  // The delegate the host gave at start-up, or null.
  static IEngineDelegate* GetEngineDelegate();
  static void SetEngineDelegate(IEngineDelegate* delegate);
  // The host's entries registered at start-up, or null.
  static EngineCallbackEntryProc GetCallbackEntry();
  static void SetCallbackEntry(EngineCallbackEntryProc entry);
  static EngineEntryPointProc GetEntryPoint();
  static void SetEntryPoint(EngineEntryPointProc entry);
  // The host's keyboard settings record: the delegate's, else what the entry point leaves in
  // its block for selector -598; a null record and 0 without either. The record goes back
  // through ReleaseKeyboardSettings (-599).
  static sWORD GetKeyboardSettings(VHandle* outRecord);
  static sWORD ReleaseKeyboardSettings(VHandle record);
  // Offers the settings to the host's entry point (-592); its answer, 0 without one.
  static sWORD SaveKeyboardSettings(const VKeyboardSettingsV2& settings);
  // The seconds the host reads in the text; 0 when it recognises nothing or there is no host.
  static sLONG StringToTime(const VString& text);
  // The look the host chooses: -1, the toolbox's default.
  static sLONG GetHostLook() { return -1; }
  // The host's pivot year (0: none) and century.
  static void GetCenturySettings(sLONG* outPivot, sLONG* outCentury);
  // The host's block compressors (method 1 LZ3A, any other AR), through classic service 441:
  // flag 1 compresses, 0 expands; param1 the method, handle the source and textHandle the
  // destination, long1 the source size and long2 the destination's; longValue the answer.
  // Compressing: the compressed size (the destination holds 65,536 bytes for at most 32,768),
  // 0 when the block does not shrink or there is no host. Expanding: the bytes produced, 0 on
  // failure.
  static sLONG CompressBlock(sLONG method, const void* source, sLONG size, void* destination);
  static sLONG ExpandBlock(sLONG method, const void* source, sLONG size, void* destination, sLONG destinationSize);

  // The host's pictures (IEngineDelegate), through the delegate: nothing without one. A null
  // block with size 0 makes an empty picture.
  static uLONG NewPicture(const void* data, sLONG size);
  static void DisposePicture(uLONG picture);
  // A new memory handle (the caller's) of the picture as a QuickDraw picture, or null.
  static VHandle FlattenPicture(uLONG picture);
  static void SetPictureData(uLONG picture, const void* data, sLONG size);
  // One question to the host answers both.
  static void GetPictureSize(uLONG picture, sLONG* outWidth, sLONG* outHeight);
  static sLONG GetPictureWidth(uLONG picture);
  static sLONG GetPictureHeight(uLONG picture);
  // The rectangle is in device pixels; the host's answer (-1 without a host).
  static sLONG DrawPicture(uLONG picture, win32::HDC dc, const win32::RECT& rect, sWORD mode, sWORD flags,
                           bool printing);
  // The host's conversion of a QuickDraw picture handle (left the caller's) into a new enhanced
  // metafile ('EMF ') or Windows metafile ('WMF '), null when it makes none.
  static void* PictToEmf(VHandle pict);
  static void* PictToWmf(VHandle pict);
  // A picture value as a QuickDraw picture handle (the caller's): a QuickDraw picture's own
  // handle, a copy with `copy` else detached from the value; an enhanced metafile played over
  // white into an off-screen bitmap of its size (with or without `render`: this platform records
  // no QuickDraw pictures); null for other kinds, without data, or past 32767 pixels a side.
  static VHandle PictureValueToPictHandle(VValue& value, bool copy, bool render);

  // The host's print job, through its entry point. Request 556 (exclusive) or 558 (shared): the
  // host grants by leaving 'PJOB' in the block's longValue, or reports the process that holds
  // the job in long1 (flag set when it is the calling process). Exclusive: granted on 'PJOB'
  // (outFlag set) or a holder other than the caller (outFlag clear); refused when the caller
  // holds it (outFlag set). Shared: granted only when no holder is reported; outFlag tells
  // whether the holder is the caller. Refused without a host.
  static bool AcquirePrintJob(bool exclusive, bool* outFlag);
  static void ReleasePrintJob();  // 557
  // True while the host's print manager prints (608), with the device context of its page.
  static bool GetPrintJobDC(win32::HDC* outDC);
  // Request 554 with value -seconds: the calling process's connection time-out to its server
  // becomes seconds; the answer is not used.
  static void SetProcessConnectionTimeout(sLONG seconds);

 private:
  uBYTE fNoDatabase = 0;
  uBYTE fSecondHostByte = 0;
  uBYTE fOpeningMode = 0;
  uBYTE fClientOfServer = 0;
  uBYTE fReservedFlag = 0;
  sLONG fHostVersion = 0;
  VString* fDatabaseName = nullptr;
  VString* fStructureName = nullptr;
  VResourceFile* fHostResourceFile = nullptr;
  sLONG fDesignRefFirst = -1;
  sLONG fDesignRefSecond = 0;
  VDesignResFile* fDesignResFile = nullptr;
  sLONG fPluginIndex = -1;
  IEngineDelegate* fDelegate = nullptr;
};

}  // namespace oldbox
