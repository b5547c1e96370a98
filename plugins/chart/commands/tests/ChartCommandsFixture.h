#pragma once
// The host's side of command calls in tests: a fake host, parameter areas in the interface's
// layouts, language arrays, and a fixture with the plug-in initialised.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugins/chart/commands/ChartCommands.h"
#include "plugins/chart/commands/ChartGlobals.h"
#include "plugins/chart/document/ChartTexts.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/render/ChartGraphs.h"

using namespace qzchart;


// The host's side: the environment, the current process and a record of what was asked.
struct FakeHost {
  int32_t version = 0x1900;
  int32_t process = 1;
  std::map<int, int> asked;
  // The host's other services, when a test gives them.
  std::function<void(int16_t, QzHostCallBlock*)> services;
};
inline FakeHost* gHost = nullptr;

inline void HostCallback(int16_t selector, QzHostCallBlock* block) {
  gHost->asked[selector]++;
  switch (-selector) {
    case 56:
      block->long2 = gHost->version;
      block->long1 = 0;
      return;
    case 91: block->long1 = gHost->process; return;
    default:
      if (gHost->services) gHost->services(int16_t(-selector), block);
      else block->error = -1;
      return;
  }
}

// The host's formatting of a number with a format (selector 47), as [format value].
inline void AnswerFormattedNumber(QzHostCallBlock* b) {
  double v = 0;
  std::memcpy(&v, b->real, sizeof v);
  char text[80];
  const int n = std::snprintf(text, sizeof text, "[%.*s %g]", int(b->name[0]), reinterpret_cast<char*>(b->name + 1), v);
  b->string[0] = uint8_t(std::min(n, 80));
  std::memcpy(b->string + 1, text, b->string[0]);
}

// The host's print session: its print record (first page, last page and copies at 62, 64 and
// 66), its printable page, and the pages handed over. Answers the printing selectors, false for
// the others.
struct FakePrinter {
  std::array<uint8_t, 120> record{};
  uint8_t* recordData = record.data();  // the record's handle points here
  int32_t width = 576, height = 756;
  bool jobRunning = false, refused = false;
  int16_t pageError = 0;
  int opened = 0, closed = 0;
  std::vector<vuzorere::QDPicture> pages;
  void Choose(int16_t first, int16_t last, int16_t copies) {
    std::memcpy(record.data() + 62, &first, 2);
    std::memcpy(record.data() + 64, &last, 2);
    std::memcpy(record.data() + 66, &copies, 2);
  }
  bool Answer(int16_t selector, QzHostCallBlock* b) {
    switch (selector) {
      case 556:
        if (refused) {
          b->error = -1;
        } else {
          b->long2 = jobRunning ? 0 : 1;
          b->long4 = jobRunning ? 0x504A4F42 : 0;
          opened += !jobRunning;
        }
        return true;
      case 130:
        b->handle = &recordData;
        b->long1 = width;
        b->long2 = height;
        return true;
      case 580: {
        vuzorere::QDPicture page;
        if (!b->handle || !page.Parse(static_cast<const uint8_t*>(b->handle), size_t(b->long1))) {
          b->error = -50;
          return true;
        }
        pages.push_back(std::move(page));
        b->error = pageError;
        return true;
      }
      case 557: ++closed; return true;
      default: return false;
    }
  }
  // The texts a page draws, one after the other.
  static std::string Texts(const vuzorere::QDPicture& page) {
    std::string texts;
    for (const auto& op : page.ops)
      if (op.shape == vuzorere::QDShape::kText) texts += op.text + "|";
    return texts;
  }
};

// Parameter areas owned by the test, in the layouts of the interface.
class Call {
 public:
  Call& L(int32_t v) { return Add(&fLongs.emplace_back(v)); }
  Call& I(int16_t v) { return Add(&fWords.emplace_back(v)); }
  Call& R(double v) { return Add(&fReals.emplace_back(v)); }
  // A text parameter from UTF-8, as the host passes it (UTF-16 it owns, malloc'ed).
  Call& S(const std::string& s) {
    QzUniText& t = fStrings.emplace_back();
    const std::u16string units = UTF16OfText(s);
    if (!units.empty()) {
      t.units = static_cast<uint16_t*>(std::malloc((units.size() + 1) * 2));
      std::memcpy(t.units, units.data(), units.size() * 2);
      t.units[units.size()] = 0;
      t.length = t.capacity = int32_t(units.size());
    }
    return Add(&t);
  }
  Call& Y(QzArray* a) { return Add(a); }
  Call& P(QzBlock* b) { return Add(b); }
  Call& D(QzDate d) { return Add(&fDates.emplace_back(d)); }
  Call& ResultL() { return L(-1); }
  Call& ResultS() { return S(""); }
  Call& ResultP() { return P(&fBlocks.emplace_back()); }
  int32_t Long(size_t i) const { return *static_cast<int32_t*>(fPointers[i]); }
  int16_t Word(size_t i) const { return *static_cast<int16_t*>(fPointers[i]); }
  double Real(size_t i) const { return *static_cast<double*>(fPointers[i]); }
  std::string Str(size_t i) const {
    const auto* t = static_cast<const QzUniText*>(fPointers[i]);
    return TextOfUTF16(t->units, size_t(std::max(t->length, 0)));
  }
  QzDate Date(size_t i) const { return *static_cast<QzDate*>(fPointers[i]); }
  QzBlock& Block(size_t i) { return *static_cast<QzBlock*>(fPointers[i]); }
  void** Pointers() { return fPointers.data(); }
  ~Call() {
    for (QzBlock& b : fBlocks) std::free(b.data);
    for (QzUniText& t : fStrings) std::free(t.units);
  }

 private:
  Call& Add(void* p) {
    fPointers.push_back(p);
    return *this;
  }
  std::deque<int32_t> fLongs;
  std::deque<int16_t> fWords;
  std::deque<double> fReals;
  std::deque<QzDate> fDates;
  std::deque<QzUniText> fStrings;
  std::deque<QzBlock> fBlocks;
  std::vector<void*> fPointers;
};

// A language array of reals or texts.
struct Array {
  QzArray a{};
  explicit Array(std::vector<double> values) {
    a.type = QZ_ARRAY_REAL;
    a.count = int32_t(values.size());
    a.elements = std::calloc(std::max<size_t>(values.size(), 1), 8);
    if (!values.empty()) std::memcpy(a.elements, values.data(), values.size() * 8);
  }
  // Numbers as an array of another kind (integers, long integers).
  Array(const std::vector<double>& values, int32_t type) {
    a.type = type;
    a.count = int32_t(values.size());
    const size_t width = type == QZ_ARRAY_INTEGER ? 2 : type == QZ_ARRAY_LONGINT ? 4 : 8;
    a.elements = std::calloc(std::max<size_t>(values.size(), 1), width);
    for (size_t i = 0; i < values.size(); ++i) {
      if (type == QZ_ARRAY_INTEGER) static_cast<int16_t*>(a.elements)[i] = int16_t(values[i]);
      else if (type == QZ_ARRAY_LONGINT) static_cast<int32_t*>(a.elements)[i] = int32_t(values[i]);
      else static_cast<double*>(a.elements)[i] = values[i];
    }
  }
  explicit Array(const std::vector<std::string>& texts) {
    a.type = QZ_ARRAY_TEXT;
    a.count = int32_t(texts.size());
    a.elements = std::calloc(std::max<size_t>(texts.size(), 1), sizeof(QzUniText));
    for (size_t i = 0; i < texts.size(); ++i) {
      QzUniText& t = static_cast<QzUniText*>(a.elements)[i];
      const std::u16string units = UTF16OfText(texts[i]);
      t.length = int32_t(units.size());
      t.units = static_cast<uint16_t*>(std::calloc(std::max<size_t>(units.size(), 1), 2));
      if (!units.empty()) std::memcpy(t.units, units.data(), units.size() * 2);
    }
  }
  ~Array() {
    if (a.type == QZ_ARRAY_TEXT)
      for (int32_t i = 0; i < a.count; ++i) std::free(static_cast<QzUniText*>(a.elements)[i].units);
    std::free(a.elements);
  }
  Array(const Array&) = delete;
};

class ChartCommands : public ::testing::Test {
 public:
  void SetUp() override {
    gHost = &fHost;
    QzInitBlock init{};
    init.hostVersion = 0x1900;
    init.size = sizeof init;
    init.three = 3;
    init.hostCallback = HostCallback;
    ChartEntry(-1, &init, &fData, &fResult);
    ASSERT_NE(fData, nullptr);
  }
  void TearDown() override {
    ChartEntry(-2, nullptr, &fData, &fResult);
    EXPECT_EQ(fData, nullptr);
    gHost = nullptr;
  }
  void Run(int number, Call& call) { ChartEntry(number, call.Pointers(), &fData, &fResult); }
  int32_t LastError() {
    Call c;
    c.S("").ResultL();
    Run(13, c);
    return c.Long(1);
  }
  int32_t NewArea() {
    Call c;
    c.ResultL();
    Run(10, c);
    return c.Long(0);
  }
  // A column chart of 4 categories and 3 series; answers its id.
  int32_t ColumnChart(int32_t area, int type = 2) {
    Array categories(std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"});
    Array names(std::vector<std::string>{"N", "S", "W"});
    Array values(std::vector<double>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 5, 50});
    Call c;
    c.L(area).I(int16_t(type)).I(2).Y(&categories.a).Y(&names.a).Y(&values.a).ResultL();
    Run(27, c);
    return c.Long(6);
  }
  // Runs a command and answers the code it left.
  int32_t Code(int number, Call& call) {
    Run(number, call);
    return LastError();
  }
  ChartDocument& Document(int32_t area) { return *FindArea(area)->document; }
  // The area's document saved at the path and opened in a new area: that area, 0 when either
  // failed.
  int32_t SavedAndReopened(int32_t area, const std::string& path) {
    Call save;
    save.L(area).S(path).S("CTDC").I(0);
    if (Code(3, save) != 0) return 0;
    const int32_t opened = NewArea();
    Call open;
    open.L(opened).S(path).I(0);
    return Code(2, open) == 0 ? opened : 0;
  }
  GraphRecord* Graph(int32_t area, int32_t id) {
    ChartArea* a = FindArea(area);
    ChartObject* o = a ? a->document->FindObject(id, true) : nullptr;
    return o ? o->graph.get() : nullptr;
  }

  FakeHost fHost;
  QzHandle fData = nullptr;
  int32_t fResult = -1;
};

// One area on a form as the host drives it.
struct FormArea {
  ChartCommands& t;
  std::array<int16_t, 4> rect{40, 20, 440, 620};
  std::array<uint8_t, 256> name{6, 'v', 'C', 'h', 'a', 'r', 't'};
  QzHandle slot = nullptr;
  uint32_t ticks = 0;  // the host's clock, in every event

  QzAreaEvent Send(uint16_t what, int16_t v = 0, int16_t h = 0, uint16_t modifiers = 0, int64_t message = 0) {
    QzAreaEvent e{};
    e.what = what;
    e.whereV = v;
    e.whereH = h;
    e.modifiers = modifiers;
    e.message = message;
    e.when = ticks;
    QzAreaEventBlock block{&e, rect.data(), name.data(), &slot};
    ChartEntry(1, &block, &t.fData, &t.fResult);
    return e;
  }
  int32_t Reference() const { return int32_t(reinterpret_cast<intptr_t>(slot)); }
};
