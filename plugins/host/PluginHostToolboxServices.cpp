#include "plugins/host/PluginHostToolboxServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/compat/VDragDropSettings.h"
#include "legacy/compat/VSpellCheckerBridge.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDataProvider.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/win32/gdi/Gdi.h"
#include "plugins/host/PluginBundles.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginHostToolboxObjects.h"
#include "plugins/host/PluginHostToolboxScraps.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VPicture;
using nexa::VString;

namespace {

constexpr int16_t kTbRefused = -1, kTbParamErr = -50, kTbNoMemory = -108;
constexpr int32_t kTbPluginDatabase = 0x504C5547;  // 'PLUG'
constexpr int32_t kTbStringList = 0x53545223;      // 'STR#'

// What the host handed out and may take back: a slot or a block a caller gives that the host
// did not make is never followed.
struct TbHandedOut {
  std::mutex mutex;
  std::set<const void*> pictures;
  std::set<const void*> blocks;
  std::set<const void*> dropLocators;
  // The caller's extra data of a picture handed out (647), kept with it until it is deleted.
  std::map<const void*, std::vector<uint8_t>> extras;
};
TbHandedOut& TbRegistry() {
  static TbHandedOut registry;
  return registry;
}

VPicture* TbHandOut(VPicture* picture) {
  std::lock_guard lock(TbRegistry().mutex);
  TbRegistry().pictures.insert(picture);
  return picture;
}

VPicture* TbSlotPicture(const QzHostCallBlockUni& u) {
  return IsHandedOutPicture(u.objects[0]) ? static_cast<VPicture*>(u.objects[0]) : nullptr;
}

void TbDeletePicture(QzHostCallBlockUni& u) {
  VPicture* picture = TbSlotPicture(u);
  if (!picture) return;
  {
    std::lock_guard lock(TbRegistry().mutex);
    TbRegistry().pictures.erase(picture);
    TbRegistry().extras.erase(picture);
  }
  delete picture;
  u.objects[0] = nullptr;
}

// A caller's data pointer and byte count: a count below 0, or bytes without a pointer, is refused.
bool TbValidBytes(const void* data, int32_t size) { return size >= 0 && (size == 0 || data); }

// The text replaces the payload's, in a buffer of its own that 614 gives back.
void TbAnswerText(QzHostCallBlockUni& u, const VString& text) {
  if (!AnswerUniText(u.text, text)) u.legacy.error = kTbNoMemory;
}

VQzDatabase* TbCallingDatabase(calcblock* calc) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetDatabase() : nullptr;
}

// 637: by list and index, else by key; a string not found answers the key (or nothing) with -3.
void TbLocalizedString(QzHostCallBlockUni& u, calcblock* calc) {
  QzHostCallBlock& b = u.legacy;
  VQzDatabase* db = TbCallingDatabase(calc);
  if (!db) db = VQzDatabase::GetCurrentDatabase();
  if (db && b.long1 != kTbPluginDatabase && db->GetHostDatabase()) db = db->GetHostDatabase();
  VString key;
  UnitsToText(u.name, 256, key);
  if (!db) {
    b.error = kTbRefused;
    return;
  }
  VQzLocalizationManager* manager = db->GetLocalizationManager();
  if (!manager) {
    b.error = -2;
    return;
  }
  VString text;
  const bool found = b.long2 == kTbStringList ? manager->GetIndexedString(b.long3, b.long4, text)
                                            : manager->LocalizeKey(key, text);
  if (!found) {
    text = b.long2 == kTbStringList ? VString() : key;
    b.error = -3;
  }
  const int16_t error = b.error;
  TbAnswerText(u, text);
  if (b.error == 0) b.error = error;
}

// 663 from a task other than the main one: the call runs there while the caller waits.
class VMessage_RunInMainProcess : public nexa::VMessage {
 public:
  using Function = int32_t (*)(int32_t);
  VMessage_RunInMainProcess(Function function, int32_t argument) : fFunction(function), fArgument(argument) {}
  int32_t GetResult() const { return fResult; }

 protected:
  void DoExecute() override { fResult = fFunction(fArgument); }

 private:
  Function fFunction;
  int32_t fArgument;
  int32_t fResult = 0;
};

void TbRunInMainTask(QzHostCallBlockUni& u) {
  auto function = reinterpret_cast<VMessage_RunInMainProcess::Function>(u.objects[1]);
  const auto argument = int32_t(reinterpret_cast<intptr_t>(u.objects[2]));
  if (!function) {
    u.legacy.error = kTbRefused;
    return;
  }
  nexa::VTask* main = nexa::VTask::GetMain();
  if (!main || main == nexa::VTask::GetCurrent()) {
    function(argument);
    return;
  }
  auto message = nexa::VRefPtr<VMessage_RunInMainProcess>::Adopt(new VMessage_RunInMainProcess(function, argument));
  if (!message->SendTo(main)) {
    // Never run later behind the caller's back: withdrawn, or waited for to the end.
    if (!message->Cancel()) message->WaitExecuted(-1);
    else u.legacy.error = kTbRefused;
  }
}

// 666: blocks of the C allocator, freed only when the host made them.
void TbMemoryBlock(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  switch (b.long1) {
    case 1:
    case 2: {
      if (b.long2 < 0) {
        b.error = kTbParamErr;
        return;
      }
      void* block = b.long1 == 2 ? std::calloc(1, size_t(b.long2) + 1) : std::malloc(size_t(b.long2) + 1);
      if (!block) {
        b.error = kTbNoMemory;
        return;
      }
      std::lock_guard lock(TbRegistry().mutex);
      TbRegistry().blocks.insert(block);
      u.objects[1] = block;
      return;
    }
    case 3: {
      void* block = u.objects[1];
      {
        std::lock_guard lock(TbRegistry().mutex);
        if (!block || TbRegistry().blocks.erase(block) == 0) {
          b.error = kTbRefused;
          return;
        }
      }
      std::free(block);
      u.objects[1] = nullptr;
      return;
    }
    default: b.error = kTbParamErr; return;
  }
}

// 668: the picture is encoded before anything is written, then replaces the file in one step,
// so a codec that fails, or a write that fails, leaves the old file as it was.
void TbWritePictureFile(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  VPicture* picture = TbSlotPicture(u);
  if (!picture) {
    b.long1 = kTbParamErr;
    return;
  }
  VString codec, path;
  UnitsToText(u.string, 256, codec);
  UniToText(u.text, path);
  if (codec.IsEmpty() || path.IsEmpty()) {
    b.long1 = kTbParamErr;
    return;
  }
  std::vector<nexa::uBYTE> bytes;
  nexa::VError error = nexa::VPictureCodecFactoryRef()->Encode(*picture, codec, bytes);
  if (error == nexa::VE_OK) error = nexa::VFile(path).SetContent(bytes.data(), bytes.size());
  b.long1 = int16_t(uint16_t(uint64_t(error) & 0xFFFF));
}

// 642: the picture drawn with the caller's scale mode into a device context of the program's
// that draws on pixels, in the rectangle (left, top, width, height); for the printer it draws as
// for printing. Any other context is none.
void TbDrawPicture(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  VPicture* picture = TbSlotPicture(u);
  if (!picture) return;
  nexa::VDrawSurface* surface = u.objects[1] ? win32::GetSurfaceOfDC(static_cast<win32::HDC>(u.objects[1])) : nullptr;
  if (!surface || b.long3 < 0 || b.long4 < 0) {
    b.error = kTbRefused;
    return;
  }
  nexa::VPictureDrawSettings_Base settings = picture->GetSettings();
  settings.SetScaleMode(nexa::sWORD(b.longValue));
  settings.SetDevicePrinter(b.flag != 0);
  auto context = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface));
  if (context) picture->Draw(context.Get(), nexa::VRect(b.long1, b.long2, b.long3, b.long4), &settings);
}

// 676: a picture of one of the program's enhanced metafiles: its bytes are the picture's chosen
// data, and a rendering at the metafile's frame (72 per inch) beside them is what draws, as
// nothing here draws a metafile's own data (PNG: this system has no TIFF encoder).
void TbPictureFromMetafile(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  constexpr nexa::sLONG kLargestSide = 8192;
  auto metafile = static_cast<win32::HENHMETAFILE>(u.objects[1]);
  win32::ENHMETAHEADER header;
  const win32::UINT size = metafile ? win32::GetEnhMetaFileBits(metafile, 0, nullptr) : 0;
  if (size == 0 || win32::GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0) {
    b.error = kTbRefused;
    return;
  }
  std::vector<nexa::uBYTE> bytes(size);
  win32::GetEnhMetaFileBits(metafile, size, bytes.data());
  const win32::RECT& frame = header.rclFrame;
  auto points = [](win32::LONG hundredths) { return nexa::sLONG(std::lround(double(hundredths) * 72.0 / 2540.0)); };
  nexa::sLONG width = points(frame.right - frame.left), height = points(frame.bottom - frame.top);
  if (width <= 0 || height <= 0) {
    width = header.rclBounds.right - header.rclBounds.left + 1;
    height = header.rclBounds.bottom - header.rclBounds.top + 1;
  }
  width = std::clamp<nexa::sLONG>(width, 1, kLargestSide);
  height = std::clamp<nexa::sLONG>(height, 1, kLargestSide);
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height, 72, true));
  win32::HDC dc = surface ? win32::CreateSurfaceDC(surface.Get(), 72) : nullptr;
  if (!dc) {
    b.error = kTbNoMemory;
    return;
  }
  const win32::RECT into{0, 0, width, height};
  win32::PlayEnhMetaFile(dc, metafile, &into);
  win32::DeleteDC(dc);
  nexa::VPictureCodecFactoryRef factory;
  std::vector<nexa::uBYTE> png;
  {
    auto rendered = nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(surface.Get()));
    const VPicture rendering(rendered.Get());
    if (!rendered || factory->Encode(rendering, VString(".png"), png) != nexa::VE_OK) png.clear();
  }
  auto emf = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainUnknownDataCodec(VString(".emf")));
  auto vector = nexa::VRefPtr<nexa::VPictureData>::Adopt(emf ? emf->CreatePictDataFromBytes(std::move(bytes)) : nullptr);
  auto drawn = nexa::VRefPtr<nexa::VPictureData>::Adopt(png.empty() ? nullptr : factory->CreatePictureData(std::move(png)));
  if (!vector || !drawn) {
    b.error = kTbNoMemory;
    return;
  }
  auto* picture = new VPicture;
  picture->AppendPictData(vector.Get());
  picture->AppendPictData(drawn.Get());
  picture->SelectPictureDataByExtension(VString(".emf"));
  u.objects[0] = TbHandOut(picture);
}

// 649: the picture for an RTF text: the group that opens it in the block's name
// ("{\pict\pngblip\picw..." up to the data: pixels, then twips) and its data in a new handle, a
// JPEG's own bytes or else the picture as PNG; the caller writes the data as hexadecimal and
// closes the group.
void TbPictureAsRtf(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  VPicture* picture = TbSlotPicture(u);
  if (!picture) return;
  b.handle = nullptr;
  u.name[0] = 0;
  std::vector<nexa::uBYTE> bytes;
  bool jpeg = false;
  {
    auto shown = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture->RetainPictDataForDisplay());
    if (shown && shown->GetDataProvider() && shown->MatchesIdentifier(VString(".jpg")) &&
        picture->GetSettings().GetPictureMatrix().IsIdentity()) {
      bytes = shown->GetDataProvider()->GetData();
      jpeg = true;
    } else if (nexa::VPictureCodecFactoryRef()->Encode(*picture, VString(".png"), bytes) != nexa::VE_OK) {
      bytes.clear();
    }
  }
  if (bytes.empty()) {
    b.error = 255;
    return;
  }
  if (!AnswerBytesHandle(b.handle, bytes.data(), bytes.size())) {
    b.error = kTbNoMemory;
    return;
  }
  const nexa::sLONG width = picture->GetWidth(), height = picture->GetHeight();
  const VString group = VString::Printf("{\\pict\\%s\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d ",
                                        jpeg ? "jpegblip" : "pngblip", width, height, width * 20, height * 20);
  const nexa::sLONG n = std::min<nexa::sLONG>(group.GetLength(), 255);
  for (nexa::sLONG i = 0; i < n; ++i) u.name[i] = group[i];
  u.name[n] = 0;
}

// 671: one data of the picture for export into the caller's handle: its own bytes where they are
// the picture as shown (no transform, or nothing to draw them with), else the picture of that
// data encoded; drawing lists, pixels and vectors of memory are written as PNG. The payload
// lists what the codec writes (".png;image/png;PNGf"). A handle that cannot take the bytes keeps
// its former size.
void TbExportPictureData(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  VPicture* picture = TbSlotPicture(u);
  auto handle = static_cast<vuzorere::Handle>(b.handle);
  const vuzorere::Size before = handle ? vuzorere::GetHandleSize(handle) : 0;
  if (!handle || vuzorere::MemError() != vuzorere::noErr) {
    b.error = kTbParamErr;
    return;
  }
  auto data = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture ? picture->RetainNthPictData(b.long1) : nullptr);
  if (!data) {
    b.error = kTbRefused;
    return;
  }
  const nexa::VPictureData::Kind kind = data->GetKind();
  const bool inMemory = !data->GetDataProvider() &&
                        (kind == nexa::VPictureData::kBitmap || kind == nexa::VPictureData::kVector);
  // A combination of pictures is stored in a form of this program's only: it goes out as PNG.
  const bool reencode = kind == nexa::VPictureData::kMeta || inMemory;
  nexa::VPictureCodecFactoryRef factory;
  nexa::VRefPtr<nexa::VPictureCodec> codec;
  if (reencode)
    codec = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(VString(".png")));
  else if (const nexa::VPictureCodec* decoder = data->GetDecoder())
    codec = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(decoder->GetDefaultIdentifier()));
  if (!codec) {
    b.error = kTbRefused;
    return;
  }
  std::vector<nexa::uBYTE> bytes;
  if (!reencode && (picture->GetSettings().GetPictureMatrix().IsIdentity() || !data->IsRenderable()) &&
      data->GetDataProvider()) {
    bytes = data->GetDataProvider()->GetData();
  } else {
    VPicture single(data.Get());
    single.GetSettings() = picture->GetSettings();
    if (codec->Encode(single, nullptr, bytes) != nexa::VE_OK) bytes.clear();
  }
  if (bytes.empty()) {
    b.error = 255;
    return;
  }
  vuzorere::SetHandleSize(handle, vuzorere::Size(bytes.size()));
  if (vuzorere::MemError() != vuzorere::noErr) {
    vuzorere::SetHandleSize(handle, before);
    b.error = 148;
    return;
  }
  std::memcpy(*handle, bytes.data(), bytes.size());
  VString kinds;
  auto add = [&](const VString& item) {
    if (!kinds.IsEmpty()) kinds.AppendUniChar(';');
    kinds.AppendString(item);
  };
  for (const VString& extension : codec->GetExtensions()) {
    VString dotted(".");
    dotted += extension;
    add(dotted);
  }
  for (const VString& mime : codec->GetMimeTypes()) add(mime);
  for (nexa::OsType type : codec->GetMacTypes()) {
    VString code;
    for (int shift = 24; shift >= 0; shift -= 8) code.AppendUniChar(nexa::UniChar((type >> shift) & 0xFF));
    add(code);
  }
  TbAnswerText(u, kinds);
}

// 699: the record's first word is 0x00BBGGRR; the prompt is the payload.
void TbColourPicker(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate();
  VString prompt;
  UniToText(u.text, prompt);
  // Held in place: no toolbox memory is needed for it.
  oldbox::VStr<255> title;
  VStringToOldString(prompt, title);
  sLONG colour = b.longValue;
  const bool confirmed = delegate && delegate->PickColor(&colour, &title);
  if (confirmed) b.longValue = colour;
  b.error = confirmed ? 0 : 1;
}

// 675: the source bytes read in one character set, written in another into the caller's buffer;
// a text that does not fit whole is refused and nothing is written.
void TbConvertText(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  const auto from = nexa::CharSet(b.long2), to = nexa::CharSet(b.long4);
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  if (!TbValidBytes(u.objects[1], b.long1) || !TbValidBytes(u.objects[2], b.long3) || !converters ||
      !converters->IsKnownCharSet(from) || !converters->IsKnownCharSet(to)) {
    b.error = kTbRefused;
    return;
  }
  VString text;
  std::vector<char> bytes;
  if (!converters->ConvertToVString(u.objects[1], size_t(b.long1), from, text) ||
      !converters->ConvertFromVString(text, to, bytes) || bytes.size() > size_t(b.long3)) {
    b.error = kTbRefused;
    return;
  }
  if (!bytes.empty()) std::memcpy(u.objects[2], bytes.data(), bytes.size());
  b.long3 = int32_t(bytes.size());
}

// 669, as the engine delegate's cursor operations: 1 the handle of a built-in cursor, 2 that
// cursor (or, without a handle, the arrow) made current, 3 shown or hidden, 4 hidden until the
// mouse moves.
void TbCursor(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate();
  if (!delegate || b.long1 < 1 || b.long1 > 4) {
    b.error = kTbRefused;
    return;
  }
  switch (b.long1) {
    case 1: b.handle = delegate->GetSystemCursor(int16_t(b.long2)); return;
    case 2: {
      // The delegate only compares the handle with its own: one it did not make is the arrow.
      auto cursor = static_cast<oldbox::VHandle>(b.handle);
      delegate->SetCursor(cursor ? &cursor : nullptr);
      return;
    }
    case 3: delegate->ShowCursor(b.long3 != 0 ? 1 : 0); return;
    default: delegate->CursorNotify(); return;
  }
}

// One bridge for the program's life, made on first use.
oldbox::VSpellCheckerBridge* TbSpellCheckerBridge() {
  static oldbox::VSpellCheckerBridge* bridge = new oldbox::VSpellCheckerBridge;
  return bridge;
}

// 632: the guesses the bridge made last, into the caller's array cell as a text array (what the
// cell held before is released); only the bridge that 700 hands out is a checker.
void TbSpellingSuggestions(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  oldbox::VSpellCheckerBridge* bridge = TbSpellCheckerBridge();
  auto* cell = static_cast<ValueCell*>(b.handle);
  if (!u.objects[1] || u.objects[1] != static_cast<oldbox::ISpellCheckerBridge*>(bridge) || !cell) {
    b.error = kTbRefused;
    return;
  }
  const std::vector<std::u16string>& guesses = bridge->GetGuesses();
  ClearValueCell(cell);
  if (NewUnicodeTextArrayCell(cell, 0) != 0) {
    b.error = kTbNoMemory;
    return;
  }
  for (const std::u16string& guess : guesses)
    if (AppendTextElement(cell, VString(std::u16string_view(guess))) != 0) {
      b.error = kTbNoMemory;
      break;
    }
  b.long2 = int32_t(guesses.size());
}

// 658, 659: a plug-in area of the calling form takes drops while the locator the host hands out
// lives; revoked, it is as it was before. The window is the area's form's.
struct TbDropLocator {
  int32_t reference;
  void* form;
  bool wasDroppable;
};

void TbDropTarget(int16_t selector, QzHostCallBlockUni& u, calcblock* calc) {
  QzHostCallBlock& b = u.legacy;
  const auto& settingsOf = GetPluginAreaObjectActions().dragSettings;
  if (selector == 658) {
    const auto reference = int32_t(reinterpret_cast<intptr_t>(u.objects[1]));
    void* form = calc ? calc->GetFormContext() : nullptr;
    VDragDropSettings* settings = settingsOf && form ? settingsOf(reference, form, true) : nullptr;
    if (!settings) {
      b.error = kTbRefused;
      return;
    }
    auto* locator = new TbDropLocator{reference, form, settings->droppable};
    settings->droppable = true;
    std::lock_guard lock(TbRegistry().mutex);
    TbRegistry().dropLocators.insert(locator);
    u.objects[3] = locator;
    return;
  }
  auto* locator = static_cast<TbDropLocator*>(u.objects[1]);
  {
    std::lock_guard lock(TbRegistry().mutex);
    if (!locator || TbRegistry().dropLocators.erase(locator) == 0) {
      b.error = kTbRefused;
      return;
    }
  }
  // The area may have gone with its form: then nothing takes drops any more anyway.
  if (VDragDropSettings* settings = settingsOf ? settingsOf(locator->reference, locator->form, false) : nullptr)
    settings->droppable = locator->wasDroppable;
  delete locator;
}

// 636: a language command run on the caller's cells as the interpreter would run it, the cells
// not marked counting as computed values for the call. The language's error is answered and the
// caller's pending one put back.
void TbRunCommand(QzHostCallBlockUni& u, calcblock* calc) {
  QzHostCallBlock& b = u.legacy;
  auto* cells = static_cast<ValueCell*>(u.objects[1]);
  if (!calc || b.long2 < 0 || b.long2 > kMaxCommandParameters || (b.long2 > 0 && !cells)) {
    b.error = kTbRefused;
    return;
  }
  std::vector<void*> parameters(size_t(b.long2));
  std::vector<bool> marked(size_t(b.long2));
  for (int32_t i = 0; i < b.long2; ++i) {
    parameters[size_t(i)] = &cells[i];
    marked[size_t(i)] = cells[i].marker == 0;
    if (marked[size_t(i)]) cells[i].marker = kCommandValueMarker;
  }
  ValueCell scratch{};
  scratch.type = VT_UNDEFINED;
  CommandCall call;
  call.command = b.long1;
  call.block = calc;
  call.parameters = parameters.empty() ? nullptr : parameters.data();
  call.parameterCount = b.long2;
  call.result = u.objects[2] ? static_cast<ValueCell*>(u.objects[2]) : &scratch;
  const nexa::sWORD saved = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  const nexa::sWORD code = ExecuteCommand(call);
  SetPendingLanguageErrorCode(saved);
  ClearValueCell(&scratch);
  for (int32_t i = 0; i < b.long2; ++i)
    if (marked[size_t(i)]) cells[i].marker = 0;
  b.error = code;
}

// 667: the resource files of a plug-in of the host list, full paths, the last found first: a
// bundle's two files then its localized one, a loose library's one file. The array is a block of
// 666 (freed by its 3), each path a payload of its own (freed by 614).
void TbPluginResourceFiles(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  u.objects[1] = nullptr;
  b.long2 = b.long3 = 0;
  VQzPluginList* list = GetHostPluginList();
  const VQzPlugin* plugin = list ? list->GetPlugin(b.long1) : nullptr;
  if (!plugin || plugin->fPath.empty()) {
    b.error = kTbRefused;
    return;
  }
  std::vector<std::filesystem::path> found;
  std::filesystem::path primary, secondary;
  FindPluginResourceFiles(plugin->fPath, primary, secondary);
  std::error_code ec;
  for (const auto& file : {primary, secondary})
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) found.push_back(file);
  if (IsPluginBundle(plugin->fPath)) {
    const std::filesystem::path localized = PluginLocalizedFolder(plugin->fPath);
    if (!localized.empty() && std::filesystem::is_regular_file(localized / "Localized.rsrc", ec))
      found.push_back(localized / "Localized.rsrc");
  }
  if (found.empty()) return;
  auto* paths = static_cast<QzUniText*>(std::calloc(found.size(), sizeof(QzUniText)));
  if (!paths) {
    b.error = kTbNoMemory;
    return;
  }
  size_t n = 0;
  for (auto file = found.rbegin(); file != found.rend(); ++file, ++n) {
    if (!AnswerUniText(paths[n], VString().FromUTF8(file->string()))) {
      for (size_t i = 0; i < n; ++i) ReleaseTextPayload(reinterpret_cast<TextPayload*>(&paths[i]));
      std::free(paths);
      b.error = kTbNoMemory;
      return;
    }
  }
  {
    std::lock_guard lock(TbRegistry().mutex);
    TbRegistry().blocks.insert(paths);
  }
  u.objects[1] = paths;
  b.long2 = int32_t(n);
  b.long3 = int32_t(n * sizeof(QzUniText));
}

}  // namespace

VPicture* HandOutPicture(VPicture* picture) { return TbHandOut(picture); }

bool IsHandedOutPicture(const void* picture) {
  if (!picture) return false;
  std::lock_guard lock(TbRegistry().mutex);
  return TbRegistry().pictures.count(picture) != 0;
}

bool DispatchToolboxServiceSelector(int16_t selector, QzHostCallBlockUni& u, calcblock* calc) {
  if (DispatchToolboxScrapSelector(selector, u)) return true;
  if (DispatchToolboxObjectSelector(selector, u, calc)) return true;
  QzHostCallBlock& b = u.legacy;
  switch (selector) {
    case 613: {
      VString text;
      if (const auto* units = static_cast<const uint16_t*>(b.handle))
        for (; *units; ++units) text.AppendUniChar(*units);
      TbAnswerText(u, text);
      VQzDatabase* db = TbCallingDatabase(calc);
      b.long1 = db && !db->IsUnicodeMode() ? 0x554E4930 : 0x554E4931;  // 'UNI0', 'UNI1'
      return true;
    }
    case 615: {
      // A text value cell's text (the toolbox's own cells only: plug-ins are refused this
      // address); any other kind gives an empty text.
      VString text;
      const auto* cell = static_cast<const ValueCell*>(b.handle);
      if (cell && (cell->type == 0 || cell->type == 2 || cell->type == 24 || cell->type == 33))
        TextCellToString(cell, text);
      TbAnswerText(u, text);
      return true;
    }
    case 617: {
      if (!TbValidBytes(u.objects[1], b.long1)) {
        b.error = kTbParamErr;
        return true;
      }
      auto* picture = new VPicture;
      if (b.long1 > 0) picture->FromPtr(u.objects[1], nexa::VSize(b.long1));
      u.objects[0] = TbHandOut(picture);
      return true;
    }
    case 618:
    case 619:
      // The bitmap and the metafile of a picture are objects of a Windows drawing library this
      // system does not have: there is none to hand out (the picture draws itself with 642).
      b.handle = nullptr;
      return true;
    case 620: TbDeletePicture(u); return true;
    case 631: {
      // Only the drag being handled is known to be alive: any other context is none.
      VDragContext* drag = VDragContext::GetCurrentNamed(u.objects[1]);
      if (!drag) {
        b.error = kTbRefused;
        return true;
      }
      u.objects[2] = drag->GetScrap();
      return true;
    }
    case 636: TbRunCommand(u, calc); return true;
    case 637: TbLocalizedString(u, calc); return true;
    case 639: {
      b.handle = nullptr;
      VPicture* picture = TbSlotPicture(u);
      std::vector<uint8_t> bytes;
      if (!picture || picture->SaveToBlob(bytes) != nexa::VE_OK) return true;
      auto* block = static_cast<QzBlock*>(std::malloc(sizeof(QzBlock)));
      void* data = bytes.empty() ? nullptr : std::malloc(bytes.size());
      if (!block || (!bytes.empty() && !data)) {
        std::free(block);
        std::free(data);
        b.error = kTbNoMemory;
        return true;
      }
      if (data) std::memcpy(data, bytes.data(), bytes.size());
      block->data = data;
      block->size = int64_t(bytes.size());
      b.handle = block;
      return true;
    }
    case 640: {
      VPicture* picture = TbSlotPicture(u);
      if (!picture) return true;
      if (!TbValidBytes(u.objects[1], b.long1)) {
        b.error = kTbParamErr;
        return true;
      }
      if (b.long1 == 0) picture->Clear();
      else picture->ReadFromBlob(u.objects[1], nexa::VSize(b.long1));
      return true;
    }
    case 641: {
      if (VPicture* picture = TbSlotPicture(u)) {
        b.long1 = picture->GetWidth();
        b.long2 = picture->GetHeight();
      }
      return true;
    }
    case 642: TbDrawPicture(u); return true;
    case 643: {
      // Only a picture that holds Mac picture data has a legacy picture handle.
      b.handle = nullptr;
      VPicture* picture = TbSlotPicture(u);
      std::vector<nexa::uBYTE> pict;
      if (!picture || picture->GetDataKind() != VPicture::DataKind::MacPict || !picture->GetPicHandle(pict)) return true;
      if (!AnswerBytesHandle(b.handle, pict.data(), pict.size())) b.error = kTbNoMemory;
      return true;
    }
    case 644: {
      // No handle, or an empty one, gives an empty picture.
      auto handle = static_cast<vuzorere::Handle>(b.handle);
      const vuzorere::Size size = handle ? vuzorere::GetHandleSize(handle) : 0;
      auto* picture = new VPicture;
      if (size > 0) picture->FromMacPicHandle(*handle, nexa::VSize(size));
      u.objects[0] = TbHandOut(picture);
      return true;
    }
    case 645:
    case 654: {
      VPicture* current = TbSlotPicture(u);
      auto* copy = new VPicture;
      if (current && selector == 654 && b.long1 != 0) {
        // A deep copy: its encodings are its own, not shared with the original's.
        std::vector<uint8_t> bytes;
        if (current->SaveToBlob(bytes) == nexa::VE_OK) copy->ReadFromBlob(bytes.data(), nexa::VSize(bytes.size()));
      } else if (current) {
        *copy = *current;
      }
      u.objects[0] = TbHandOut(copy);
      // The extra data goes with the picture's.
      std::lock_guard lock(TbRegistry().mutex);
      if (auto extra = TbRegistry().extras.find(current); current && extra != TbRegistry().extras.end())
        TbRegistry().extras[copy] = std::vector<uint8_t>(extra->second);
      return true;
    }
    case 647: {
      VPicture* picture = TbSlotPicture(u);
      if (!picture) return true;
      if (!TbValidBytes(u.objects[1], b.long1)) {
        b.error = kTbParamErr;
        return true;
      }
      const auto* bytes = static_cast<const uint8_t*>(u.objects[1]);
      std::lock_guard lock(TbRegistry().mutex);
      if (b.long1 == 0) TbRegistry().extras.erase(picture);
      else TbRegistry().extras[picture].assign(bytes, bytes + b.long1);
      return true;
    }
    case 648: {
      VPicture* picture = TbSlotPicture(u);
      if (!picture) return true;
      std::vector<uint8_t> extra;
      {
        std::lock_guard lock(TbRegistry().mutex);
        if (auto found = TbRegistry().extras.find(picture); found != TbRegistry().extras.end()) extra = found->second;
      }
      if (!AnswerBytesHandle(b.handle, extra.data(), extra.size())) b.error = kTbNoMemory;
      return true;
    }
    case 658:
    case 659: TbDropTarget(selector, u, calc); return true;
    case 663: TbRunInMainTask(u); return true;
    case 664: u.objects[1] = nexa::VScrap::GetPublicScrap(); return true;
    case 666: TbMemoryBlock(u); return true;
    case 667: TbPluginResourceFiles(u); return true;
    case 668: TbWritePictureFile(u); return true;
    case 649: TbPictureAsRtf(u); return true;
    case 671: TbExportPictureData(u); return true;
    case 676: TbPictureFromMetafile(u); return true;
    case 669: TbCursor(u); return true;
    case 675: TbConvertText(u); return true;
    case 699: TbColourPicker(u); return true;
    case 700: b.handle = static_cast<oldbox::ISpellCheckerBridge*>(TbSpellCheckerBridge()); return true;
    case 632: TbSpellingSuggestions(u); return true;
    default: return false;
  }
}
