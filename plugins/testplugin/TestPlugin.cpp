// The plug-in the host's tests load: one source built in several variants (entry kind, API
// version, name and id come from compile definitions). It logs every call it receives to the
// file named by QZ_TEST_PLUGIN_LOG, echoes its parameters back and calls the host.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/sdk/QzPluginInterface.h"

#ifndef QZ_TEST_NAME
#define QZ_TEST_NAME "QzTest"
#endif

namespace {

struct Globals {
  QzHostCallbackProc host = nullptr;
  QzHostEntryPointProc hostUni = nullptr;
  int32_t index = 0;
  int32_t calls = 0;
  char received[64] = {};  // the last block a server client gave (-206), cut to fit
};

// The block of the server's plug-in data selectors (-205 give, -206 take, -207 free).
#pragma pack(push, 1)
struct ServerDataBlock {
  int32_t value;
  int16_t word;
  int32_t length;
  int32_t client;
  int32_t process;
  void* data;
};
#pragma pack(pop)

QzHostCallbackProc gHost = nullptr;
QzHostEntryPointProc gHostUni = nullptr;

// What the procedure of a process the plug-in started saw: the host's table count, -1 before.
int32_t gProcessSaw = -1;

[[maybe_unused]] void ProcessProcedure() {
  QzHostCallBlock block{};
  if (gHost) gHost(-9, &block);
  gProcessSaw = block.long1;
}

[[maybe_unused]] void Log(const char* format, long a, long b) {
  const char* path = std::getenv("QZ_TEST_PLUGIN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s ", QZ_TEST_NAME);
    std::fprintf(f, format, a, b);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// A block as it goes to the host and comes back: the selector, the table, field and 32-bit
// parameters, the first long, the flag and the error.
[[maybe_unused]] void LogBlock(const char* way, int16_t selector, const QzHostCallBlock& b) {
  const char* path = std::getenv("QZ_TEST_PLUGIN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s %d: table %d field %d param %d long %d flag %d error %d\n", QZ_TEST_NAME, way, int(selector),
                 int(b.param1), int(b.param2), int(b.param3), int(b.long1), int(b.flag), int(b.error));
    std::fclose(f);
  }
}

[[maybe_unused]] void CopyText(const QzUniText& from, QzUniText& to) {
  std::free(to.units);
  to = QzUniText{};
  if (from.length <= 0 || !from.units) return;
  to.units = static_cast<uint16_t*>(std::malloc(size_t(from.length) * 2));
  if (!to.units) return;
  std::memcpy(to.units, from.units, size_t(from.length) * 2);
  to.length = from.length;
  to.capacity = from.length;
}

[[maybe_unused]] size_t Width(int32_t type) {
  switch (type) {
    case QZ_ARRAY_REAL: return 8;
    case QZ_ARRAY_INTEGER: return 2;
    case QZ_ARRAY_LONGINT: return 4;
    case QZ_ARRAY_DATE: return sizeof(QzDate);
    case QZ_ARRAY_TEXT: return sizeof(QzUniText);
    case QZ_ARRAY_BOOLEAN: return 1;
    default: return 0;
  }
}

[[maybe_unused]] void FreeArray(QzArray& a) {
  if (a.type == QZ_ARRAY_TEXT)
    for (int32_t i = 0; i < a.count; ++i) std::free(static_cast<QzUniText*>(a.elements)[i].units);
  std::free(a.elements);
  a = QzArray{};
}

[[maybe_unused]] void CopyArray(const QzArray& from, QzArray& to) {
  FreeArray(to);
  to.type = from.type;
  const size_t width = Width(from.type);
  if (!width || from.count <= 0) return;
  to.elements = std::calloc(size_t(from.count), width);
  if (!to.elements) return;
  to.count = from.count;
  if (from.type != QZ_ARRAY_TEXT) {
    std::memcpy(to.elements, from.elements, size_t(from.count) * width);
    return;
  }
  for (int32_t i = 0; i < from.count; ++i)
    CopyText(static_cast<const QzUniText*>(from.elements)[i], static_cast<QzUniText*>(to.elements)[i]);
}

[[maybe_unused]] void CopyBlock(const QzBlock& from, QzBlock& to) {
  std::free(to.data);
  to = QzBlock{};
  if (!from.data || from.size <= 0) return;
  to.data = std::malloc(size_t(from.size));
  if (!to.data) return;
  std::memcpy(to.data, from.data, size_t(from.size));
  to.size = from.size;
}

// A host call through the Unicode entry with a formula text.
[[maybe_unused]] int16_t ExecuteFormula(const QzUniText& formula) {
  if (!gHostUni) return -32000;
  auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
  block->text = formula;
  gHostUni(-30, block);
  int16_t error = block->legacy.error;
  std::free(block);
  return error;
}

[[maybe_unused]] int32_t HostLong(int16_t selector, int32_t QzHostCallBlock::*field) {
  QzHostCallBlock block{};
  block.error = 12345;
  if (gHost) gHost(selector, &block);
  return selector == -258 || selector == -999 || selector == -681 ? block.error : block.*field;
}

// A dialog call through the legacy callback, logged in and out: the dialog record and a counted
// name (the object, variable or form).
[[maybe_unused]] QzHostCallBlock DialogCall(int16_t selector, int32_t dialog, const char* name,
                                            void (*fill)(QzHostCallBlock&) = nullptr) {
  QzHostCallBlock b{};
  b.long1 = dialog;
  b.name[0] = uint8_t(std::strlen(name));
  std::memcpy(b.name + 1, name, b.name[0]);
  if (fill) fill(b);
  LogBlock("in", selector, b);
  if (gHost) gHost(int16_t(-selector), &b);
  LogBlock("out", selector, b);
  return b;
}

// The plug-in's text as a counted text (ASCII kept, the rest '?'), and back.
[[maybe_unused]] void PutCounted(uint8_t* to, const QzUniText& text) {
  const int32_t n = std::min<int32_t>(text.length, 255);
  to[0] = uint8_t(n);
  for (int32_t i = 0; i < n; ++i) to[1 + i] = text.units[i] < 128 ? uint8_t(text.units[i]) : uint8_t('?');
}

[[maybe_unused]] void TakeCounted(const uint8_t* from, QzUniText& text) {
  std::free(text.units);
  text = QzUniText{};
  if (!from[0]) return;
  text.units = static_cast<uint16_t*>(std::malloc(size_t(from[0]) * 2));
  if (!text.units) return;
  for (int i = 0; i < from[0]; ++i) text.units[i] = from[1 + i];
  text.length = text.capacity = from[0];
}

thread_local const QzUniText* tAskName = nullptr;
thread_local int32_t tAskCount = 0;

// Ask(&T;&L):L, the plug-in's own form QzTest_Ask on a record of its own: the name and count
// shown, steps run until it ends; accepted, the entered values come back. 1 accepted, 0
// cancelled, -1 when the form does not open.
[[maybe_unused]] int32_t Ask(QzUniText& name, int32_t& count) {
  const int32_t record = DialogCall(200, 0, "").long1;
  tAskName = &name;
  tAskCount = count;
  DialogCall(212, record, "vName", [](QzHostCallBlock& b) { PutCounted(b.variableArea, *tAskName); });
  DialogCall(208, record, "vCount", [](QzHostCallBlock& b) { b.longValue = tAskCount; });
  const int32_t dialog = DialogCall(201, record, "QzTest_Ask", [](QzHostCallBlock& b) {
                           b.variableArea[0] = 3;
                           std::memcpy(b.variableArea + 1, "Ask", 3);
                           b.param1 = 5;
                         }).long1;
  if (!dialog) {
    DialogCall(202, record, "");
    return -1;
  }
  bool accepted = false;
  for (int steps = 0; steps < 100; ++steps) {
    const QzHostCallBlock step = DialogCall(203, dialog, "");
    if (step.flag2) {
      accepted = step.flag != 0;
      break;
    }
  }
  if (accepted) {
    TakeCounted(DialogCall(211, dialog, "vName").variableArea, name);
    count = DialogCall(207, dialog, "vCount").longValue;
  }
  DialogCall(202, dialog, "");
  return accepted ? 1 : 0;
}

[[maybe_unused]] void Command(int32_t selector, void** p, int32_t* result) {
  switch (selector) {
#if QZ_TEST_EXTENDED
    case 1: {  // Echo(&T;&R;&Y;&P;&T;&R;&Y;&P)
      CopyText(*static_cast<QzUniText*>(p[0]), *static_cast<QzUniText*>(p[4]));
      *static_cast<double*>(p[5]) = *static_cast<double*>(p[1]);
      CopyArray(*static_cast<QzArray*>(p[2]), *static_cast<QzArray*>(p[6]));
      CopyBlock(*static_cast<QzBlock*>(p[3]), *static_cast<QzBlock*>(p[7]));
      break;
    }
    case 2:  // Nested(&T):L
      *static_cast<int32_t*>(p[1]) = ExecuteFormula(*static_cast<QzUniText*>(p[0]));
      break;
#endif
    case 3:  // Process:L
      *static_cast<int32_t*>(p[0]) = HostLong(-91, &QzHostCallBlock::long1);
      break;
    case 4:  // Version:L
      *static_cast<int32_t*>(p[0]) = HostLong(56, &QzHostCallBlock::long2);
      break;
    case 5:  // Refused:L, the errors of an address-taking and of an unknown selector
      *static_cast<int32_t*>(p[0]) = HostLong(-258, nullptr) * 1000 + HostLong(-999, nullptr);
      break;
    case 6:  // Twice(&L):L
      *static_cast<int32_t*>(p[1]) = 2 * *static_cast<int32_t*>(p[0]);
      break;
    case 7:  // Throw
      throw std::runtime_error("thrown inside the plug-in");
    case 8: {  // Make picture(&P): a 1x1 PNG
      static const uint8_t png[] = {
          0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
          0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05,
          0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
          0x60, 0x82};
      QzBlock source{const_cast<uint8_t*>(png), int64_t(sizeof(png))};
      CopyBlock(source, *static_cast<QzBlock*>(p[0]));
      break;
    }
    case 9:  // Picture size(&P):L, the size of the picture in its stored form
      *static_cast<int32_t*>(p[1]) = int32_t(static_cast<QzBlock*>(p[0])->size);
      break;
    case 10: {  // Same(&P;&P):L
      const QzBlock& a = *static_cast<QzBlock*>(p[0]);
      const QzBlock& b = *static_cast<QzBlock*>(p[1]);
      *static_cast<int32_t*>(p[2]) = a.size == b.size && a.size > 0 && std::memcmp(a.data, b.data, size_t(a.size)) == 0;
      break;
    }
#if QZ_TEST_EXTENDED
    case 11: {  // Field(&L;&L;&T):L, what the host reads of a field of the current record
      QzHostCallBlock block{};
      block.param1 = int16_t(*static_cast<int32_t*>(p[0]));
      block.param2 = int16_t(*static_cast<int32_t*>(p[1]));
      if (gHost) gHost(-17, &block);
      char seen[300] = {0};
      if (block.error == 0 && block.long1 == 0) {
        std::memcpy(seen, block.string + 1, block.string[0]);
      } else if (block.error == 0 && block.textHandle) {
        const QzBlock* lent = static_cast<const QzBlock*>(block.textHandle);
        if (block.long1 == 3) std::snprintf(seen, sizeof seen, "picture %ld bytes", long(lent->size));
        else std::memcpy(seen, lent->data, size_t(lent->size < 255 ? lent->size : 255));
      }
      QzUniText& out = *static_cast<QzUniText*>(p[2]);
      QzUniText text{};
      uint16_t units[300];
      for (text.length = 0; seen[text.length]; ++text.length) {
        const unsigned char c = static_cast<unsigned char>(seen[text.length]);
        units[text.length] = c < 0x80 ? c : '?';  // the Mac set beyond ASCII is not needed here
      }
      text.units = units;
      CopyText(text, out);
      *static_cast<int32_t*>(p[3]) = block.error;
      break;
    }
    case 12: {  // Set picture(&L;&L;&P):L, a picture field of the current record
      QzHostCallBlock block{};
      block.param1 = int16_t(*static_cast<int32_t*>(p[0]));
      block.param2 = int16_t(*static_cast<int32_t*>(p[1]));
      block.textHandle = p[2];
      if (gHost) gHost(-18, &block);
      *static_cast<int32_t*>(p[3]) = block.error;
      break;
    }
    case 13: {  // Call(&L;&L;&L;&L;&L;&T):L, a host selector through the Unicode entry
      // selector (flag byte A in bits 16-23, the second long in bits 24-30), table, field, 32-bit
      // parameter and first long in; the table, the 32-bit parameter, the first long and the name
      // out; the error as result.
      const int32_t selector = *static_cast<int32_t*>(p[0]);
      auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
      QzHostCallBlock& b = block->legacy;
      b.param1 = int16_t(*static_cast<int32_t*>(p[1]));
      b.param2 = int16_t(*static_cast<int32_t*>(p[2]));
      b.param3 = *static_cast<int32_t*>(p[3]);
      b.long1 = *static_cast<int32_t*>(p[4]);
      b.flag = uint8_t(selector >> 16);
      b.long2 = (selector >> 24) & 0x7F;
      QzUniText& name = *static_cast<QzUniText*>(p[5]);
      for (int32_t i = 0; i < name.length && i < 255; ++i) block->name[i] = name.units[i];
      LogBlock("in", int16_t(selector), b);
      if (gHostUni) gHostUni(int16_t(-(selector & 0xFFFF)), block);
      LogBlock("out", int16_t(selector), b);
      *static_cast<int32_t*>(p[1]) = b.param1;
      *static_cast<int32_t*>(p[3]) = b.param3;
      *static_cast<int32_t*>(p[4]) = b.long1;
      QzUniText answer{};
      for (answer.length = 0; answer.length < 255 && block->name[answer.length];) ++answer.length;
      answer.units = block->name;
      CopyText(answer, name);
      *static_cast<int32_t*>(p[6]) = b.error;
      std::free(block);
      break;
    }
    case 14: {  // Run tokens(&T;&L):L, a formula tokenised by the host, kept, and run by it
      // With a version, the block's header is rewritten to it first; the error as result.
      auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
      block->text = *static_cast<QzUniText*>(p[0]);
      gHostUni(-82, block);
      auto* tokens = static_cast<QzBlock*>(block->legacy.textHandle);
      int16_t error = -32000;
      if (tokens && tokens->size >= 32) {
        const uint8_t* bytes = static_cast<const uint8_t*>(tokens->data);
        uint32_t tag = 0, version = 0, code = 0;
        std::memcpy(&tag, bytes, 4);
        std::memcpy(&version, bytes + 4, 4);
        std::memcpy(&code, bytes + 8, 4);
        int zeros = 0;
        for (int i = 12; i < 32; ++i) zeros += bytes[i] == 0;
        Log("tokens %08lx version %ld", long(tag), long(version));
        Log("code %08lx zeros %ld", long(code), long(zeros));
        const int32_t given = *static_cast<int32_t*>(p[1]);
        if (given) std::memcpy(static_cast<uint8_t*>(tokens->data) + 4, &given, 4);
        std::memset(block, 0, sizeof(QzHostCallBlockUni));
        block->legacy.handle = tokens;
        gHostUni(-83, block);
        error = block->legacy.error;
        std::free(tokens->data);
        std::free(tokens);
      }
      *static_cast<int32_t*>(p[2]) = error;
      std::free(block);
      break;
    }
    case 15: {  // Digest(&T;&T):L, the MD5 digest of a file as the host reads it
      auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
      block->text = *static_cast<QzUniText*>(p[0]);
      gHostUni(-606, block);
      QzUniText digest{};
      uint16_t units[32];
      if (block->legacy.error == 0) {
        for (int i = 0; i < 32; ++i) units[i] = block->legacy.name[i];
        digest.units = units;
        digest.length = 32;
      }
      CopyText(digest, *static_cast<QzUniText*>(p[1]));
      *static_cast<int32_t*>(p[2]) = block->legacy.error;
      std::free(block);
      break;
    }
    case 16: {  // Add resource(&L;&L;&T;&L):L, the bytes "plug-in" as a resource of the structure
      // type, id and name in, with a non-zero last parameter the store's unique id asked for
      // (answered in the id); the error as result.
      auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
      static char bytes[] = "plug-in";
      QzBlock data{bytes, 7};
      block->legacy.handle = &data;
      block->legacy.long1 = *static_cast<int32_t*>(p[0]);
      block->legacy.long2 = *static_cast<int32_t*>(p[1]);
      block->legacy.flag = *static_cast<int32_t*>(p[3]) != 0;
      const QzUniText& name = *static_cast<QzUniText*>(p[2]);
      for (int32_t i = 0; i < name.length && i < 255; ++i) block->name[i] = name.units[i];
      gHostUni(-310, block);
      *static_cast<int32_t*>(p[1]) = block->legacy.long2;
      *static_cast<int32_t*>(p[4]) = block->legacy.error;
      std::free(block);
      break;
    }
    case 17: {  // %QzTest, the area command: events of an area as the interface's event block
      auto* block = static_cast<QzAreaEventBlock*>(static_cast<void*>(p));
      QzAreaEvent& e = *block->event;
      if (e.what == QZ_AREA_CREATE) {
        static intptr_t next = 0x5100;
        *block->areaSlot = reinterpret_cast<QzHandle>(++next);
        Log("area %ld created", long(next), 0);
      } else if (e.what == QZ_AREA_CHANGES) {
        char text[256] = "";
        const auto* cookies = static_cast<const int32_t*>(e.picture);
        for (int64_t i = 0; i < e.message && i < 20; ++i)
          std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " %d", int(cookies[i]));
        const char* path = std::getenv("QZ_TEST_PLUGIN_LOG");
        if (FILE* f = path ? std::fopen(path, "a") : nullptr) {
          std::fprintf(f, "%s area %ld changes%s\n", QZ_TEST_NAME, long(reinterpret_cast<intptr_t>(*block->areaSlot)),
                       text);
          std::fclose(f);
        }
      } else if (e.what == QZ_AREA_MOUSE_DOWN && block->name && block->name[0] >= 5 &&
                 std::memcmp(block->name + 1, "vDrag", 5) == 0) {
        // An area named vDrag... drags a text of its own from the press (180), with content 1.
        QzHostCallBlock drag{};
        const int n = std::snprintf(reinterpret_cast<char*>(drag.variableArea + 1), 200, "from area %ld",
                                    long(reinterpret_cast<intptr_t>(*block->areaSlot)));
        drag.variableArea[0] = uint8_t(n);
        drag.longValue = 1;
        LogBlock("in", 180, drag);
        if (gHost) gHost(-180, &drag);
        LogBlock("out", 180, drag);
      } else if (e.what == QZ_AREA_KEY) {
        Log("area key %ld modifiers %ld", long(e.message), long(e.modifiers));
      } else if (e.what == QZ_AREA_UPDATE) {
        Log("area %ld update", long(reinterpret_cast<intptr_t>(*block->areaSlot)), 0);
      } else if (e.what == QZ_AREA_CLOSE) {
        *block->areaSlot = nullptr;
      }
      break;
    }
    case 18:  // Ask(&T;&L):L
      *static_cast<int32_t*>(p[2]) = Ask(*static_cast<QzUniText*>(p[0]), *static_cast<int32_t*>(p[1]));
      break;
    case 20: {  // Start process(&T;&L):L, a process running the plug-in's own procedure
      // The name, and 1 to name code outside the plug-in instead; the process number, or the
      // error when none started.
      QzHostCallBlock block{};
      const QzUniText& name = *static_cast<QzUniText*>(p[0]);
      block.string[0] = uint8_t(name.length < 80 ? name.length : 80);
      for (int i = 0; i < block.string[0]; ++i) block.string[1 + i] = uint8_t(name.units[i]);
      block.handle = *static_cast<int32_t*>(p[1]) ? reinterpret_cast<void*>(&std::abort)
                                                  : reinterpret_cast<void*>(&ProcessProcedure);
      block.long1 = 7;
      block.long3 = -32768;
      if (gHost) gHost(-85, &block);
      *static_cast<int32_t*>(p[2]) = block.error ? block.error : block.long1;
      break;
    }
    case 21:  // Process saw:L
      *static_cast<int32_t*>(p[0]) = gProcessSaw;
      break;
    case 22: {  // Quick report(&L;&T):L, a builder's report over table 1's fields 1 and 2
      // The builder of table 1 with two columns, each of its settings tried, then its text for
      // the table asked (0: the default table). The text receives the report, or the errors of
      // the settings that failed and of the text; the 522 error as result.
      QzHostCallBlock block{};
      block.param1 = 1;
      gHost(-526, &block);
      void* builder = block.handle;
      for (int16_t field = 1; field <= 2; ++field) {
        std::memset(&block, 0, sizeof block);
        block.handle = builder;
        block.param1 = 1;
        block.param2 = field;
        block.flag = 1;
        gHost(-527, &block);
      }
      // HIDE and SHOW column 1, REPT column 2, STAT sum of the detail row's column 2, TITL of column 1.
      const int32_t settings[][4] = {{0x48494445, 1, 0, 0}, {0x53484F57, 1, 0, 0}, {0x52455054, 2, 1, 0},
                                     {0x53544154, -2, 2, 1}, {0x5449544C, 1, -1, 0}};
      std::string failed;
      for (const auto& setting : settings) {
        std::memset(&block, 0, sizeof block);
        block.handle = builder;
        block.long1 = setting[0];
        block.long2 = setting[1];
        block.long3 = setting[2];
        block.long4 = setting[3];
        std::memcpy(block.name, "\x05Notes", 6);
        gHost(-530, &block);
        if (block.error) failed += "setting " + std::to_string(&setting - settings) + ": " + std::to_string(block.error) + " ";
      }
      std::memset(&block, 0, sizeof block);
      block.handle = builder;
      block.param1 = int16_t(*static_cast<int32_t*>(p[0]));
      gHost(-522, &block);
      std::string text = failed;
      if (const auto* report = static_cast<QzBlock*>(block.textHandle)) {
        text.append(static_cast<const char*>(report->data), size_t(report->size));
        std::free(report->data);
        std::free(block.textHandle);
      }
      *static_cast<int32_t*>(p[2]) = block.error;
      std::memset(&block, 0, sizeof block);
      block.handle = builder;
      gHost(-521, &block);
      std::replace(text.begin(), text.end(), '\r', '|');
      std::replace(text.begin(), text.end(), '\t', '/');
      QzUniText answer{};
      std::vector<uint16_t> units(text.begin(), text.end());
      answer.units = units.data();
      answer.length = int32_t(units.size());
      CopyText(answer, *static_cast<QzUniText*>(p[1]));
      break;
    }
    case 23: {  // Not a builder(&L):L, the builder selectors given a reference the host never made
      // 1: a number, 2: the plug-in's own memory, 3: a builder already disposed; the errors of
      // 522 and 530, as 4001 and -1 expected, as the decimal digits of one number.
      const int32_t kind = *static_cast<int32_t*>(p[0]);
      uint32_t own[4] = {0, 0x44415A20, 1, 0};
      QzHostCallBlock block{};
      void* reference = reinterpret_cast<void*>(intptr_t(12345));
      if (kind == 2) {
        reference = own;
      } else if (kind == 3) {
        block.param1 = 1;
        gHost(-526, &block);
        reference = block.handle;
        gHost(-521, &block);
      }
      std::memset(&block, 0, sizeof block);
      block.handle = reference;
      block.param1 = 1;
      gHost(-522, &block);
      const int32_t text = block.error;
      std::memset(&block, 0, sizeof block);
      block.handle = reference;
      block.long1 = 0x48494445;
      block.long2 = 1;
      gHost(-530, &block);
      *static_cast<int32_t*>(p[1]) = text * 10 + (block.error == -1);
      break;
    }
    case 19: {  // Read field(&L;&L;&L):L, a field of the current record read count times
      // through the host; the reads that answered without error as result.
      QzHostCallBlock block{};
      const int32_t count = *static_cast<int32_t*>(p[2]);
      int32_t answered = 0;
      for (int32_t i = 0; i < count && gHost; ++i) {
        std::memset(&block, 0, sizeof block);
        block.param1 = int16_t(*static_cast<int32_t*>(p[0]));
        block.param2 = int16_t(*static_cast<int32_t*>(p[1]));
        gHost(-17, &block);
        answered += block.error == 0;
      }
      *static_cast<int32_t*>(p[3]) = answered;
      break;
    }
#endif
    default:
      break;
  }
  (void)result;
}

}  // namespace

#if QZ_TEST_ENTRY
extern "C" __attribute__((visibility("default"))) void QZ_TEST_ENTRY_NAME(int32_t selector, void* params,
                                                                            QzHandle* data, int32_t* result) {
  Log("%ld", selector, 0);
  if (selector == -1) {
    auto* init = static_cast<QzInitBlock*>(params);
    gHost = init->hostCallback;
    gHostUni = init->entryPoint;
    init->apiVersion = QZ_TEST_API_VERSION;
    auto* globals = static_cast<Globals*>(std::calloc(1, sizeof(Globals)));
    globals->index = init->index;
    *data = globals;
    Log("index %ld size %ld", init->index, init->size);
    return;
  }
  if (selector == -2) {
    std::free(*data);
    *data = nullptr;
    return;
  }
  if (selector == -205 || selector == -206 || selector == -207) {
    auto* block = static_cast<ServerDataBlock*>(params);
    auto* globals = static_cast<Globals*>(*data);
    if (selector == -206 && globals) {
      const size_t n = std::min(size_t(block->length), sizeof globals->received - 1);
      std::memcpy(globals->received, block->data, n);
      globals->received[n] = 0;
    } else if (selector == -205) {
      // The value, the word, whether a client and a process were named, then what it was given.
      char* text = static_cast<char*>(std::malloc(128));
      block->length = std::snprintf(text, 128, "%d/%d/%d/%d/%s", int(block->value), int(block->word),
                                    block->client != 0, block->process > 0, globals ? globals->received : "");
      block->data = text;
    } else if (selector == -207) {
      std::free(block->data);
      block->data = nullptr;
    }
    return;
  }
#if QZ_TEST_EXTENDED
  if (selector == QZ_AREA_TEXT) {  // a viewer's text: its area and size logged, its bytes kept beside the log
    const auto* block = static_cast<const QzAreaTextBlock*>(params);
    const QzBlock& text = *block->text;
    Log("area %ld text %ld bytes", long(reinterpret_cast<intptr_t>(*block->areaSlot)), long(text.size));
    if (const char* path = std::getenv("QZ_TEST_PLUGIN_LOG")) {
      const std::string kept = std::string(path) + ".text";
      if (FILE* f = std::fopen(kept.c_str(), "wb")) {
        if (text.size > 0) std::fwrite(text.data, 1, size_t(text.size), f);
        std::fclose(f);
      }
    }
    return;
  }
#endif
  if (selector < 0) {
    Log("process %ld%ld", long(reinterpret_cast<intptr_t>(params)), 0);
    return;
  }
  if (*data) static_cast<Globals*>(*data)->calls++;
  Command(selector, static_cast<void**>(params), result);
}

// Its own resource type 'QzSw' holds 32-bit numbers: turned between big-endian and the machine's
// order in place, whichever the direction.
extern "C" __attribute__((visibility("default"))) bool SwapRsrcProc(int32_t, uint32_t type, int32_t size, void* data) {
  if (type != 0x517A5377 || !data) return false;  // 'QzSw'
  auto* bytes = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i + 4 <= size; i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return true;
}
#else
// A library without an entry point.
extern "C" __attribute__((visibility("default"))) int QzTestNotAnEntry() { return 1; }
#endif
