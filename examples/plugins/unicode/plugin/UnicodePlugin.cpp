// The plug-in of the Unicode sample: it asks the host only through its Unicode entry, as legacy
// plug-ins do, for pictures kept by the host, localized strings, the clipboard scrap, the colour
// picker, the variables of a dialog record and its own resource files; a picture goes to the
// clipboard and comes back.
#include <cstdlib>
#include <cstring>

#include "plugins/sdk/QzPluginInterface.h"

namespace {

QzHostCallbackProc gHost = nullptr;
QzHostEntryPointProc gHostUni = nullptr;
int32_t gIndex = 0;  // the plug-in's position in the host's list

// A 3 x 2 PNG, red.
const uint8_t kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x86, 0x19, 0x90, 0x39, 0x00, 0x9B, 0x7E, 0x0B,
    0xF5, 0x72, 0xB0, 0xB9, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A fresh block for each call; freed by the caller with std::free.
QzHostCallBlockUni* NewBlock() { return static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni))); }

int16_t Call(int16_t selector, QzHostCallBlockUni* block) {
  block->legacy.error = 0;
  if (!gHostUni) return -32000;
  gHostUni(int16_t(-selector), block);
  return block->legacy.error;
}

void PutUnits(uint16_t* to, const QzUniText& text) {
  int32_t n = 0;
  for (; n < text.length && n < 255; ++n) to[n] = text.units[n];
  to[n] = 0;
}

void SetText(QzUniText& to, const uint16_t* units, int32_t length) {
  std::free(to.units);
  to = QzUniText{};
  if (length <= 0) return;
  to.units = static_cast<uint16_t*>(std::malloc(size_t(length) * 2));
  if (!to.units) return;
  std::memcpy(to.units, units, size_t(length) * 2);
  to.length = to.capacity = length;
}

int32_t UnitsLength(const uint16_t* units) {
  int32_t n = 0;
  while (n < 256 && units[n]) ++n;
  return n;
}

// The text the host left in the block's payload becomes the result; the payload is freed here.
void TakePayload(QzHostCallBlockUni* block, QzUniText& result) {
  SetText(result, block->text.units, block->text.length);
  std::free(block->text.units);
  block->text = QzUniText{};
}

// A picture the host keeps for the plug-in, made from the language's picture (its stored form).
bool HostPicture(QzHostCallBlockUni* block, const QzBlock& picture) {
  if (Call(645, block) != 0 || !block->objects[0]) return false;  // a new, empty picture
  block->objects[1] = picture.data;
  block->legacy.long1 = int32_t(picture.size);
  return Call(640, block) == 0;
}

void Command(int32_t selector, void** p) {
  QzHostCallBlockUni* block = NewBlock();
  if (!block) return;
  switch (selector) {
    case 1: {  // Localized(&T;&L):T, a text of the host's localized texts by its key
      PutUnits(block->name, *static_cast<QzUniText*>(p[0]));
      *static_cast<int32_t*>(p[1]) = Call(637, block);
      TakePayload(block, *static_cast<QzUniText*>(p[2]));
      break;
    }
    case 2: {  // Make picture(&P), a 3 x 2 PNG
      auto& out = *static_cast<QzBlock*>(p[0]);
      std::free(out.data);
      out.data = std::malloc(sizeof kPng);
      out.size = out.data ? int64_t(sizeof kPng) : 0;
      if (out.data) std::memcpy(out.data, kPng, sizeof kPng);
      break;
    }
    case 3: {  // Picture size(&P;&L;&L):L, its width and height as the host measures it, and its flat size
      int32_t flat = 0;
      if (HostPicture(block, *static_cast<QzBlock*>(p[0])) && Call(641, block) == 0) {
        *static_cast<int32_t*>(p[1]) = block->legacy.long1;
        *static_cast<int32_t*>(p[2]) = block->legacy.long2;
        if (Call(639, block) == 0 && block->legacy.handle) {
          auto* copy = static_cast<QzBlock*>(block->legacy.handle);
          flat = int32_t(copy->size);
          std::free(copy->data);
          std::free(copy);
        }
      }
      Call(620, block);
      *static_cast<int32_t*>(p[3]) = flat;
      break;
    }
    case 4: {  // Save picture(&P;&T):L, the picture written as PNG to the file; the host's error
      int32_t error = -1;
      if (HostPicture(block, *static_cast<QzBlock*>(p[0]))) {
        const QzUniText& path = *static_cast<QzUniText*>(p[1]);
        const uint16_t png[] = {'.', 'p', 'n', 'g', 0};
        std::memcpy(block->string, png, sizeof png);
        block->text = path;  // lent for the call
        Call(668, block);
        block->text = QzUniText{};
        error = block->legacy.long1;
      }
      Call(620, block);
      *static_cast<int32_t*>(p[2]) = error;
      break;
    }
    case 5:  // Scrap:L, 1 when the host has a clipboard scrap
      *static_cast<int32_t*>(p[0]) = Call(664, block) == 0 && block->objects[1] ? 1 : 0;
      break;
    case 6: {  // Colour(&T;&L):L, the colour picker from the colour given (0x00BBGGRR); 1 confirmed
      block->text = *static_cast<QzUniText*>(p[0]);
      block->legacy.longValue = *static_cast<int32_t*>(p[1]);
      const int16_t error = Call(699, block);
      block->text = QzUniText{};
      *static_cast<int32_t*>(p[1]) = block->legacy.longValue;
      *static_cast<int32_t*>(p[2]) = error == 0 ? 1 : 0;
      break;
    }
    case 7: {  // Dialog text(&T):T, a text put into a variable of a dialog record and read back
      QzHostCallBlock record{};
      if (gHost) gHost(-200, &record);
      const int32_t dialog = record.long1;
      static const uint16_t kName[] = {'v', 'T', 'e', 'x', 't', 0};
      std::memcpy(block->string, kName, sizeof kName);
      block->legacy.long1 = dialog;
      PutUnits(block->name, *static_cast<QzUniText*>(p[0]));
      Call(212, block);
      block->name[0] = 0;
      block->legacy.long1 = dialog;
      Call(211, block);
      SetText(*static_cast<QzUniText*>(p[1]), block->name, UnitsLength(block->name));
      QzHostCallBlock close{};
      close.long1 = dialog;
      if (gHost && dialog) gHost(-202, &close);
      break;
    }
    case 8: {  // Resource files:T, the names of the plug-in's resource files as the host lists them
      QzUniText& out = *static_cast<QzUniText*>(p[0]);
      uint16_t names[256];
      int32_t length = 0;
      block->legacy.long1 = gIndex;
      if (Call(667, block) == 0 && block->objects[1]) {
        auto* paths = static_cast<QzUniText*>(block->objects[1]);
        for (int32_t i = 0; i < block->legacy.long2; ++i) {
          int32_t start = paths[i].length;
          while (start > 0 && paths[i].units[start - 1] != '/') --start;
          if (length > 0 && length < 254) names[length++] = ',', names[length++] = ' ';
          for (int32_t k = start; k < paths[i].length && length < 255; ++k) names[length++] = paths[i].units[k];
          std::free(paths[i].units);  // each path is the plug-in's, as every text the host answers
        }
        block->legacy.long1 = 3;  // and the array
        Call(666, block);
      }
      SetText(out, names, length);
      break;
    }
    case 9: {  // Scrap picture(&P;&L;&L):L, the picture handed to the clipboard and taken back as a new one
      int32_t error = -1;
      if (HostPicture(block, *static_cast<QzBlock*>(p[0])) && Call(664, block) == 0) {
        void* clipboard = block->objects[1];
        error = Call(646, block);
        Call(620, block);
        block->objects[1] = clipboard;
        if (error == 0 && Call(638, block) == 0 && block->objects[0] && Call(641, block) == 0) {
          *static_cast<int32_t*>(p[1]) = block->legacy.long1;
          *static_cast<int32_t*>(p[2]) = block->legacy.long2;
        }
      }
      Call(620, block);
      *static_cast<int32_t*>(p[3]) = error;
      break;
    }
    default: break;
  }
  std::free(block);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void QuazPackex(int32_t selector, void* params, QzHandle* data,
                                                                    int32_t* result) {
  (void)result;
  if (selector == -1) {
    auto* init = static_cast<QzInitBlock*>(params);
    gHost = init->hostCallback;
    gHostUni = init->entryPoint;
    gIndex = init->index;
    init->apiVersion = 0x11170;
    *data = nullptr;
    return;
  }
  if (selector > 0) Command(selector, static_cast<void**>(params));
}
