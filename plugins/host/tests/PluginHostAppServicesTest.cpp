// The program's own services as a plug-in reaches them through the legacy block.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fundus/VExtended80.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/PluginHostAppServices.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostTips.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::VString;

namespace {

QzHostCallBlock Call(int16_t selector, const std::function<void(QzHostCallBlock&)>& fill = nullptr) {
  QzHostCallBlock b{};
  if (fill) fill(b);
  PluginHostCallback(int16_t(-selector), &b);
  return b;
}

TEST(PluginAppServices, RealsBetweenDoublesAndExtended) {
  const double values[] = {1.5, -2.25e300};
  auto doubles = vuzorere::NewHandle(sizeof values);
  std::memcpy(*doubles, values, sizeof values);
  QzHostCallBlock wide = Call(156, [&](QzHostCallBlock& b) { b.handle = doubles; });
  ASSERT_EQ(wide.error, 0);
  auto extended = static_cast<vuzorere::Handle>(wide.handle);
  ASSERT_NE(extended, doubles);
  ASSERT_EQ(vuzorere::GetHandleSize(extended), 20);
  EXPECT_EQ(nexa::Extended80ToDouble(reinterpret_cast<const nexa::uBYTE*>(*extended) + 10), values[1]);
  QzHostCallBlock narrow = Call(157, [&](QzHostCallBlock& b) { b.handle = extended; });
  auto back = static_cast<vuzorere::Handle>(narrow.handle);
  ASSERT_EQ(vuzorere::GetHandleSize(back), vuzorere::Size(sizeof values));
  EXPECT_EQ(std::memcmp(*back, values, sizeof values), 0);
  for (auto h : {doubles, extended, back}) vuzorere::DisposeHandle(h);
  // No handle: nothing; a block that is no handle: the memory manager's error, the field kept.
  EXPECT_EQ(Call(156).handle, nullptr);
  EXPECT_EQ(Call(156).error, 0);
  alignas(16) char notAHandle[64] = {};
  QzHostCallBlock wrong = Call(157, [&](QzHostCallBlock& b) { b.handle = notAHandle; });
  EXPECT_EQ(wrong.error, vuzorere::nilHandleErr);
  EXPECT_EQ(wrong.handle, notAHandle);
}

TEST(PluginAppServices, LegacyHandlesByCode) {
  auto op = [](int32_t code, void* handle, int32_t value = 0) {
    return Call(434, [&](QzHostCallBlock& b) {
      b.long1 = code;
      b.long2 = value;
      b.handle = handle;
    });
  };
  QzHostCallBlock made = op(1, nullptr, 12);
  ASSERT_EQ(made.error, 0);
  void* h = made.handle;
  EXPECT_EQ(op(4, h).long2, 12);
  EXPECT_EQ(op(3, h, 40).error, 0);
  EXPECT_EQ(op(4, h).long2, 40);
  EXPECT_EQ(op(8, h, 0x80).error, 0);
  EXPECT_EQ(op(7, h).long2, 0x80);
  EXPECT_EQ(op(6, h).error, 0);
  EXPECT_EQ(op(7, h).long2, 0);
  EXPECT_EQ(op(5, h).error, -1);  // no 32-bit address to give
  EXPECT_EQ(op(2, h).handle, nullptr);
  alignas(16) char notAHandle[64] = {};
  for (int32_t code : {2, 3, 4, 6, 7, 8}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(op(code, nullptr).error, vuzorere::nilHandleErr);
    EXPECT_EQ(op(code, notAHandle, 8).error, vuzorere::nilHandleErr);
  }
  EXPECT_EQ(op(1, nullptr, -1).error, -50);
  EXPECT_EQ(op(99, nullptr).error, -1);
}

// The opener gets the text as its one argument: what a shell would run stays text.
TEST(PluginAppServices, ADocumentOpensWithoutAShell) {
  char pattern[] = "/tmp/qzopen-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::filesystem::path script = folder / "opener", seen = folder / "seen", ran = folder / "ran";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s:%s' \"$#\" \"$1\" > '" << seen.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  SetPluginDocumentOpener(script.c_str());
  const std::string text = "/tmp/a b;touch " + ran.string() + "$(touch " + ran.string() + ")";
  auto legacy = vuzorere::NewHandle(vuzorere::Size(text.size()));
  std::memcpy(*legacy, text.data(), text.size());
  EXPECT_EQ(Call(264, [&](QzHostCallBlock& b) { b.handle = legacy; }).error, 0);
  std::ifstream in(seen);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1:" + text);
  EXPECT_FALSE(std::filesystem::exists(ran));
  vuzorere::DisposeHandle(legacy);
  // No text: refused, nothing run.
  std::filesystem::remove(seen);
  EXPECT_EQ(Call(264).error, -1);
  EXPECT_FALSE(std::filesystem::exists(seen));
  // An opener that fails is no success.
  SetPluginDocumentOpener("/bin/false");
  auto other = vuzorere::NewHandle(3);
  std::memcpy(*other, "doc", 3);
  EXPECT_EQ(Call(264, [&](QzHostCallBlock& b) { b.handle = other; }).error, -1);
  vuzorere::DisposeHandle(other);
  SetPluginDocumentOpener(nullptr);
  std::filesystem::remove_all(folder);
}

int gQuits = 0, gMethodDialogs = 0;
bool gQuitRequested = false, gUserMode = false;
const HostApplicationServices kFake = {
    [] { return gQuitRequested; },
    [] {
      ++gQuits;
      gQuitRequested = true;
    },
    [] { ++gMethodDialogs; },
    [](bool restricted) { return gUserMode && !restricted; },
};

TEST(PluginAppServices, TheApplicationsOwnServices) {
  // Without the application they are refused.
  for (int16_t selector : {136, 220}) EXPECT_EQ(Call(selector).error, -1) << selector;
  EXPECT_EQ(Call(550).long1, 0);
  SetHostApplicationServices(&kFake);
  gUserMode = true;
  EXPECT_EQ(Call(550).long1, 1);
  EXPECT_EQ(Call(220).error, 0);
  EXPECT_EQ(gMethodDialogs, 1);
  // One quit, whose asking leaves the error of a quit; a second ask changes nothing.
  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(Call(136).error, 0);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 2000);
  SetPendingLanguageErrorCode(0);
  Call(136);
  EXPECT_EQ(gQuits, 1);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
  SetHostApplicationServices(nullptr);
}

TEST(PluginAppServices, SmallHostValues) {
  ResetPluginDialogWindowFlag();
  EXPECT_EQ(Call(134).error, 0);
  EXPECT_TRUE(GetPluginDialogWindowFlag());
  ResetPluginDialogWindowFlag();
  int marker = 0;
  const QzHostCallBlock cleared = Call(433, [&](QzHostCallBlock& b) {
    b.flag = 1;
    b.handle = &marker;
    b.long1 = b.long2 = b.long3 = b.long4 = 9;
  });
  EXPECT_EQ(cleared.handle, nullptr);
  EXPECT_EQ(cleared.long1 | cleared.long2 | cleared.long3 | cleared.long4, 0);
  const QzHostCallBlock kept = Call(433, [&](QzHostCallBlock& b) { b.long1 = 9; });
  EXPECT_EQ(kept.long1, 9);
  const QzHostCallBlock toolbar = Call(178, [](QzHostCallBlock& b) { b.long1 = b.long2 = 5; });
  EXPECT_EQ(toolbar.long1 | toolbar.long2 | toolbar.error, 0);
  EXPECT_EQ(Call(179, [](QzHostCallBlock& b) { b.long1 = 2; }).long1, 2);
  // Tips off: a tip asked for is not shown.
  ClearShownPluginTips();
  Call(257, [](QzHostCallBlock& b) { b.long1 = 0; });
  EXPECT_EQ(ShowPluginTip(VString("tip"), {0, 0, 10, 10}), 0);
  EXPECT_TRUE(GetShownPluginTips().empty());
  Call(257, [](QzHostCallBlock& b) { b.long1 = 1; });
  EXPECT_EQ(ShowPluginTip(VString("tip"), {0, 0, 10, 10}), 0);
  EXPECT_EQ(GetShownPluginTips().size(), 1u);
  ClearShownPluginTips();
}

// Only a keyboard mapping the host handed out is given back; another address is refused.
TEST(PluginAppServices, KeyboardMappingsGivenBack) {
  alignas(16) char notAMapping[64] = {};
  const QzHostCallBlock refused = Call(599, [&](QzHostCallBlock& b) { b.handle = notAMapping; });
  EXPECT_EQ(refused.error, -1);
  EXPECT_EQ(refused.handle, notAMapping);
  EXPECT_EQ(Call(599).error, 0);
  const QzHostCallBlock loaded = Call(598);
  EXPECT_EQ(loaded.error, 0);
  if (loaded.handle) {
    const QzHostCallBlock back = Call(599, [&](QzHostCallBlock& b) { b.handle = loaded.handle; });
    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.handle, nullptr);
    EXPECT_EQ(Call(599, [&](QzHostCallBlock& b) { b.handle = loaded.handle; }).error, -1);
  }
}

}  // namespace

namespace {

// Outside a client of a server there is no server to ask: refused, and no handle made.
TEST(PluginServerExchange, OutsideAClientNothingIsSent) {
  for (int16_t selector : {100, 102, 103}) {
    SCOPED_TRACE(selector);
    QzHostCallBlock b{};
    b.name[0] = 1;
    b.name[1] = 'a';
    PluginHostCallback(int16_t(-selector), &b);
    EXPECT_EQ(b.error, -1);
    EXPECT_EQ(b.handle, nullptr);
  }
}

}  // namespace

namespace {

// A version 2 picture of direct bit images of one pixel, each with its 16-bit size 38 bytes
// into the opcode, after the 512 bytes of a file's header when asked.
std::vector<uint8_t> BitImagePicture(std::initializer_list<uint16_t> sizes, bool fileHeader) {
  std::vector<uint8_t> out(fileHeader ? 512 : 0, 0);
  const auto word = [&out](uint32_t w) {
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
  };
  const auto words = [&](std::initializer_list<uint32_t> list) {
    for (uint32_t w : list) word(w);
  };
  words({0, 0, 0, 1, 1});  // size, frame
  words({0x0011, 0x02FF, 0x0C00});
  for (int i = 0; i < 12; ++i) word(0);
  for (uint16_t size : sizes) {
    // Base address, row bytes, bounds, version, pack type 1, pack size, resolutions, pixel type
    // and size, components, their size; plane bytes, table, reserved; two rectangles, the mode;
    // the pixel.
    words({0x009A, 0, 0xFF, 0x8004, 0, 0, 1, 1, 0, 1, 0, 0, 0x48, 0, 0x48, 0, 16, 32, 3, size});
    words({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0});
    words({0x0011, 0x2233});
  }
  word(0x00FF);
  return out;
}

// The bit images' sizes above 8 come down to 8 in the plug-in's picture, answered 1; a picture
// already within them, no picture and bytes that are none change nothing and answer 0.
TEST(PluginAppServices, APicturesBitImageSizesAreClampedToEight) {
  const auto clamp = [](std::vector<uint8_t>& bytes) {
    QzBlock block{bytes.data(), int64_t(bytes.size())};
    return Call(562, [&](QzHostCallBlock& b) { b.handle = &block; }).error;
  };
  for (bool header : {false, true}) {
    SCOPED_TRACE(header);
    std::vector<uint8_t> picture = BitImagePicture({16, 5, 9}, header);
    EXPECT_EQ(clamp(picture), 1);
    EXPECT_EQ(picture, BitImagePicture({8, 5, 8}, header));
    EXPECT_EQ(clamp(picture), 0);
    EXPECT_EQ(picture, BitImagePicture({8, 5, 8}, header));
  }
  std::vector<uint8_t> none = {1, 2, 3};
  EXPECT_EQ(clamp(none), 0);
  EXPECT_EQ(none, std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(Call(562).error, 0);
}

}  // namespace
