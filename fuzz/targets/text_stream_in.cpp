// What the legacy text engine takes in from outside: a stream of RTF or plain text (a styled
// field, a document, the whole text or into a selection), and the data of a drop (RTF, UTF-16 or
// 8-bit text). The first byte chooses the way in and where the selection lies; the rest is the
// bytes. Whatever went in must go out as RTF that reads again to the same text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "legacy/toolbox/text/NativeTextEdit.h"
#include "legacy/toolbox/text/TextDropTarget.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorSetup.h"

namespace {

oldbox::VMemoryMgr_Mac gTextStreamMemory;

constexpr oldbox::uLONG kRichMultiLine = 0x200000 | 0x40000 | 0x2 | 0x80000;

std::u16string TextOf(oldbox::NativeTextEdit& e) {
  oldbox::NativeTextBlock block;
  block.bytes.resize(size_t(e.GetLength(2) + 2));
  e.GetText(block, 0, -1);
  return std::u16string(reinterpret_cast<const char16_t*>(block.bytes.data()), size_t(block.count / 2));
}

std::string RTFOf(oldbox::NativeTextEdit& e) {
  oldbox::NativeTextBlock block;
  block.bytes.resize(size_t(e.GetLength(1)));
  e.StreamOutStyledText(block);
  if (block.count != oldbox::sLONG(block.bytes.size())) std::abort();
  return std::string(block.bytes.begin(), block.bytes.end());
}

}  // namespace

QZ_FUZZ_SETUP(text_stream_in) {
  oldbox::VMemoryMgr::Install(&gTextStreamMemory);
  PictorSetup(nexa::VString((std::string(QZ_SOURCE_DIR) + "/platform/pictor/fonts/fonts.conf").c_str()));
  oldbox::InstallLayerResourceFiles();
}

QZ_FUZZ_TARGET(text_stream_in) {
  using namespace oldbox;
  if (size < 1 || size > 1 << 16) return 0;
  VMemoryMgr::Install(&gTextStreamMemory);
  const uint8_t how = data[0];
  const uint8_t* bytes = data + 1;
  const auto count = sLONG(size - 1);
  std::string rtf;
  std::u16string text;
  {
    NativeTextEdit e(win32::RECT{0, 0, 200, 100}, nullptr, nullptr, kRichMultiLine, 0, 0);
    // A text already there, and a selection inside it or past its end.
    e.SetText(reinterpret_cast<const UniChar*>(u"Ada\rLovelace"), false);
    e.SetSelection((how >> 3) & 7, (how >> 3 & 7) + (how >> 6));
    switch (how & 7) {
      case 0: e.StreamInStyledText(count, bytes); break;
      case 1: e.StreamInText(bytes, count); break;
      case 2: e.SetStyledText(bytes, count, true); break;
      case 3: e.SetTextBlock(count, bytes, (how & 8) != 0); break;
      default: {
        IDropTarget* target = nullptr;
        if (e.GetHost()->GetServices()->TxGetDropTarget(&target) != win32::S_OK || !target) break;
        auto* offered = new VTextDataObject;
        const std::string given(reinterpret_cast<const char*>(bytes), size_t(count));
        if ((how & 7) == 4) offered->SetRTF(given);
        else if ((how & 7) == 5) offered->SetAnsiText(given);
        else if ((how & 7) == 6) {
          std::u16string units(size_t(count) / 2, u'\0');
          std::memcpy(units.data(), bytes, units.size() * 2);
          offered->SetUnicodeText(units);
        }
        else {
          // The toolkit's drag: UTF-8 text beside the RTF of the first half.
          const std::vector<uint8_t> half(bytes, bytes + count / 2), rest(bytes + count / 2, bytes + count);
          offered->SetFromScrapData(&half, &rest);
        }
        win32::DWORD effect = win32::DROPEFFECT_COPY | win32::DROPEFFECT_MOVE;
        target->DragEnter(offered, 0, win32::POINT{5, 5}, &effect);
        effect = win32::DROPEFFECT_COPY;
        target->Drop(offered, 0, win32::POINT{5, 5}, &effect);
        offered->Release();
        target->Release();
        break;
      }
    }
    text = TextOf(e);
    rtf = RTFOf(e);
  }
  NativeTextEdit again(win32::RECT{0, 0, 200, 100}, nullptr, nullptr, kRichMultiLine, 0, 0);
  again.StreamInStyledText(sLONG(rtf.size()), rtf.data());
  if (TextOf(again) != text) std::abort();
  return 0;
}
