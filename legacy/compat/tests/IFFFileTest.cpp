#include "legacy/compat/IFFFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "legacy/compat/CIFF_File.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

// Test data built by hand: big-endian ("canonical") or little-endian fields.
struct Builder {
  bool big;
  Bytes b;
  Builder& tag(const char* t) {
    if (big)
      b.insert(b.end(), t, t + 4);
    else
      for (int i = 3; i >= 0; --i) b.push_back(uBYTE(t[i]));
    return *this;
  }
  Builder& l(uLONG v) {
    for (int i = 0; i < 4; ++i) b.push_back(uBYTE(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  Builder& w(uWORD v) {
    for (int i = 0; i < 2; ++i) b.push_back(uBYTE(v >> (big ? 8 - 8 * i : 8 * i)));
    return *this;
  }
  Builder& raw(std::initializer_list<uBYTE> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
};

// One FORM 'TEST' with a chunk 'Nums' (a word and a long) and an odd chunk 'Odd ' of 5 bytes.
Bytes SampleFile(bool big) {
  Builder f{big, {}};
  f.tag("FORM").l(4 + 8 + 6 + 8 + 5 + 1).tag("TEST");
  f.tag("Nums").l(6).w(0x1234).l(0x89ABCDEF);
  f.tag("Odd ").l(5).raw({'a', 'b', 'c', 'd', 'e', 0});
  return f.b;
}

struct MemoryFile {
  VHandle handle;
  IFFFile* file;
  explicit MemoryFile(const Bytes& bytes, sLONG start = 0) {
    handle = VMemory::NewHandleFromData(bytes.data(), bytes.size());
    file = IFFOpenMemoryFile(handle, start);
  }
  MemoryFile() {
    handle = VMemory::NewHandle(0);
    file = IFFOpenMemoryFile(handle, 0);
  }
  ~MemoryFile() {
    if (file) IFFCloseFile(file);
    VMemory::DisposeHandle(handle);
  }
  Bytes Close() {
    IFFCloseFile(file);
    file = nullptr;
    auto* p = static_cast<uBYTE*>(VMemory::LockHandle(handle));
    Bytes out(p, p + VMemory::GetHandleSize(handle));
    VMemory::UnlockHandle(handle);
    return out;
  }
};

// A reader that records what a FORM 'TEST' holds.
struct TestFrame : IFFClientFrame {
  sLONG subtype = 0;
  sWORD word = 0;
  sLONG longValue = 0;
  std::string odd;
  sLONG stopWith = 0;
  static sLONG Form(IFFGroupContext* context) {
    auto* self = static_cast<TestFrame*>(context->frame);
    self->subtype = context->subtype;
    if (self->stopWith) return self->stopWith;
    IFFGroupContext inside;
    sLONG err = IFFOpenReadGroup(context, &inside);
    while (err == 0) {
      sLONG id = IFFGetChunkHeader(&inside);
      if (id < 0) {
        err = id == kIFFEndMark ? 0 : id;
        break;
      }
      if (id == IFFTag('N', 'u', 'm', 's')) {
        err = IFFReadWords(&inside, &self->word, 2);
        if (err == 0) err = IFFReadLongs(&inside, &self->longValue, 4);
      } else if (id == IFFTag('O', 'd', 'd', ' ')) {
        char text[5];
        err = IFFReadBytes(&inside, text, 5);
        self->odd.assign(text, 5);
      }
    }
    IFFCloseReadGroup(&inside);
    return err;
  }
  TestFrame() {
    form = Form;
    list = [](IFFGroupContext* c) { return IFFReadList(c, c->frame); };
    cat = list;
    prop = IFFIgnoreGroup;
  }
};

// The sample's group written into the file's top group, up to its end: a chunk of a word and a
// long, written a value at a time, and an odd chunk written whole.
void WriteSampleForm(IFFGroupContext& top, IFFGroupContext& form) {
  ASSERT_EQ(IFFStartWriteGroup(&top, kIFF_FORM, kIFFSizeUnknown, IFFTag('T', 'E', 'S', 'T'), &form), 0);
  ASSERT_EQ(IFFPutChunkHeader(&form, IFFTag('N', 'u', 'm', 's'), kIFFSizeUnknown), 0);
  ASSERT_EQ(IFFWriteWord(&form, 0x1234), 0);
  ASSERT_EQ(IFFWriteLong(&form, sLONG(0x89ABCDEF)), 0);
  ASSERT_EQ(IFFPutChunkEnd(&form), 0);
  ASSERT_EQ(IFFPutChunk(&form, IFFTag('O', 'd', 'd', ' '), 5, "abcde"), 0);
}

}  // namespace

TEST(IFFFile, WrittenFileMatchesItsLayoutAndReadsBothByteOrders) {
  MemoryFile out;
  IFFGroupContext top, form;
  ASSERT_EQ(IFFOpenWrite(out.file, &top, kIFFSizeUnknown), 0);
  ASSERT_NO_FATAL_FAILURE(WriteSampleForm(top, form));
  ASSERT_EQ(form.position % 2, 0) << "the next chunk starts at an even offset";
  ASSERT_EQ(IFFEndWriteGroup(&form), 0);
  Bytes written = out.Close();
  EXPECT_EQ(written, SampleFile(false)) << "native order, sizes patched, pad after the odd chunk";

  for (bool big : {false, true}) {
    MemoryFile in(SampleFile(big));
    TestFrame frame;
    EXPECT_EQ(IFFReadFile(in.file, &frame), 0);
    EXPECT_EQ(frame.subtype, IFFTag('T', 'E', 'S', 'T'));
    EXPECT_EQ(frame.word, 0x1234);
    EXPECT_EQ(uLONG(frame.longValue), 0x89ABCDEFu);
    EXPECT_EQ(frame.odd, "abcde");
  }
}

TEST(IFFFile, WriterInTheOtherOrderGivesTheCanonicalFile) {
  MemoryFile out;
  IFFGroupContext top, form;
  ASSERT_EQ(IFFOpenWrite(out.file, &top, kIFFSizeUnknown), 0);
  IFFSetOtherByteOrder(&top);
  ASSERT_NO_FATAL_FAILURE(WriteSampleForm(top, form));
  ASSERT_EQ(IFFEndWriteGroup(&form), 0);
  EXPECT_EQ(out.Close(), SampleFile(true));
}

TEST(IFFFile, NotIFF) {
  for (bool big : {false, true}) {
    Builder other{big, {}};
    other.tag("JUNK").l(4).tag("TEST");
    MemoryFile in(other.b);
    TestFrame frame;
    EXPECT_EQ(IFFReadFile(in.file, &frame), kIFFNotIFF);
  }
  MemoryFile seven(Bytes(7, 0));
  TestFrame frame;
  EXPECT_EQ(IFFReadFile(seven.file, &frame), kIFFNotIFF);
}

TEST(IFFFile, WriterChecks) {
  MemoryFile out;
  IFFGroupContext top, form;
  ASSERT_EQ(IFFOpenWrite(out.file, &top, kIFFSizeUnknown), 0);
  EXPECT_EQ(IFFPutChunk(&top, kIFF_FORM, kIFFSizeUnknown, nullptr), kIFFClientError);
  EXPECT_EQ(IFFPutChunkHeader(&top, IFFTag('D', 'a', 't', 'a'), 4), kIFFClientError) << "not a group at the top";
  ASSERT_EQ(IFFStartWriteGroup(&top, kIFF_FORM, kIFFSizeUnknown, IFFTag('T', 'E', 'S', 'T'), &form), 0);
  EXPECT_EQ(IFFPutChunk(&form, IFFTag('B', 'i', 'g', ' '), sLONG(0x80000001u), "x"), kIFFClientError);
  ASSERT_EQ(IFFPutChunkHeader(&form, IFFTag('T', 'w', 'o', ' '), 2), 0);
  EXPECT_EQ(IFFWriteBytes(&form, "abc", 3), kIFFClientError) << "3 bytes into a chunk of 2";
  ASSERT_EQ(IFFWriteBytes(&form, "ab", 2), 0);
  ASSERT_EQ(IFFPutChunkEnd(&form), 0);
  ASSERT_EQ(IFFPutChunkHeader(&form, IFFTag('F', 'o', 'u', 'r'), 4), 0);
  ASSERT_EQ(IFFWriteBytes(&form, "abc", 3), 0);
  EXPECT_EQ(IFFPutChunkEnd(&form), kIFFClientError) << "declared 4, wrote 3";
  EXPECT_EQ(IFFEndWriteGroup(&form), kIFFClientError) << "a chunk is still open";
  ASSERT_EQ(IFFWriteBytes(&form, "d", 1), 0);
  ASSERT_EQ(IFFPutChunkEnd(&form), 0);
  ASSERT_EQ(IFFEndWriteGroup(&form), 0);
  EXPECT_EQ(IFFPutChunkHeader(&top, kIFF_FORM, kIFFSizeUnknown), kIFFClientError) << "a second top-level group";

  IFFGroupContext odd;
  EXPECT_EQ(IFFOpenWrite(out.file, &odd, 11), kIFFClientError);
}

TEST(IFFFile, ReaderChecks) {
  Builder f{false, {}};
  f.tag("FORM").l(4 + 8 + 6).tag("TEST").tag("Six ").l(6).raw({1, 2, 3, 4, 5, 6});
  MemoryFile in(f.b);
  IFFGroupContext top, form;
  ASSERT_EQ(IFFOpenRead(in.file, &top, nullptr), 0);
  ASSERT_EQ(IFFGetChunkHeader(&top), kIFF_FORM);
  ASSERT_EQ(IFFOpenReadGroup(&top, &form), 0);
  ASSERT_EQ(IFFGetChunkHeader(&form), IFFTag('S', 'i', 'x', ' '));
  uBYTE buffer[10];
  IFFGroupContext before = form;
  EXPECT_EQ(IFFReadBytes(&form, buffer, 10), kIFFShortChunk);
  EXPECT_EQ(std::memcmp(&before, &form, sizeof form), 0) << "a refused read changes nothing";
  EXPECT_EQ(IFFReadBytes(&form, buffer, -1), kIFFClientError);
  EXPECT_EQ(IFFGetChunkHeader(&form), kIFFEndMark);

  // A chunk larger than what is left of its group.
  Builder g{false, {}};
  g.tag("FORM").l(4 + 8 + 2).tag("TEST").tag("Big ").l(100).raw({1, 2});
  MemoryFile big(g.b);
  ASSERT_EQ(IFFOpenRead(big.file, &top, nullptr), 0);
  ASSERT_EQ(IFFGetChunkHeader(&top), kIFF_FORM);
  ASSERT_EQ(IFFOpenReadGroup(&top, &form), 0);
  EXPECT_EQ(IFFGetChunkHeader(&form), kIFFBadIFF);
}

TEST(IFFFile, ListRules) {
  struct Case {
    const char* what;
    Bytes body;  // the contents after "LIST" size type
    sLONG expected;
  };
  auto group = [](const char* id, const char* type) {
    Builder b{false, {}};
    b.tag(id).l(4).tag(type);
    return b.b;
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Bytes data;
  {
    Builder b{false, {}};
    b.tag("Data").l(2).raw({1, 2});
    data = b.b;
  }
  std::vector<Case> cases = {
      {"empty list", {}, 0},
      {"PROP then FORM", join({group("PROP", "TEST"), group("FORM", "TEST")}), 0},
      {"PROP after FORM", join({group("FORM", "TEST"), group("PROP", "TEST")}), kIFFBadIFF},
      {"data chunk in a list", data, kIFFBadIFF},
  };
  for (const Case& c : cases) {
    Builder f{false, {}};
    f.tag("LIST").l(uLONG(4 + c.body.size())).tag("TEST");
    f.b.insert(f.b.end(), c.body.begin(), c.body.end());
    MemoryFile in(f.b);
    TestFrame frame;
    EXPECT_EQ(IFFReadFile(in.file, &frame), c.expected) << c.what;
  }
  Builder cat{false, {}};
  Bytes prop = group("PROP", "TEST");
  cat.tag("CAT ").l(uLONG(4 + prop.size())).tag("TEST");
  cat.b.insert(cat.b.end(), prop.begin(), prop.end());
  MemoryFile in(cat.b);
  TestFrame frame;
  EXPECT_EQ(IFFReadFile(in.file, &frame), kIFFBadIFF) << "no PROP in a CAT";
}

TEST(IFFFile, ClientStopsTheTraversal) {
  MemoryFile in(SampleFile(false));
  TestFrame frame;
  frame.stopWith = kIFFDone;
  EXPECT_EQ(IFFReadFile(in.file, &frame), kIFFDone);
}

TEST(IFFFile, PascalStrings) {
  Builder f{false, {}};
  f.tag("FORM").l(4 + 8 + 12).tag("TEST").tag("Strs").l(12);
  f.raw({0, 4, 'a', 'b', 'c', 'd', 0, 3, 'x', 'y', 'z', 0});
  MemoryFile in(f.b);
  IFFGroupContext top, form;
  ASSERT_EQ(IFFOpenRead(in.file, &top, nullptr), 0);
  ASSERT_EQ(IFFGetChunkHeader(&top), kIFF_FORM);
  ASSERT_EQ(IFFOpenReadGroup(&top, &form), 0);
  ASSERT_EQ(IFFGetChunkHeader(&form), IFFTag('S', 't', 'r', 's'));
  VString s("x");
  ASSERT_EQ(IFFReadPString(&form, s, 31), 0);
  EXPECT_TRUE(s.IsEmpty());
  uBYTE p[256];
  ASSERT_EQ(IFFReadPaddedPString(&form, p), 0);
  EXPECT_EQ(form.bytesSoFar, 1 + 6);
  ASSERT_EQ(IFFReadPaddedPString(&form, p), 0);
  EXPECT_EQ(form.bytesSoFar, 1 + 6 + 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "xyz");
  EXPECT_EQ(IFFReadPString(&form, s, 31), 0);
  EXPECT_EQ(IFFReadPString(&form, s, 31), kIFFShortChunk);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(IFFFile, SwapDouble) {
  double v = 1.5, swapped;
  uBYTE bytes[8];
  std::memcpy(bytes, &v, 8);
  std::reverse(bytes, bytes + 8);
  swapped = SwapDouble(bytes);
  EXPECT_EQ(swapped, 1.5);
}

// --- the stream class ------------------------------------------------------------------------------

namespace {

class SampleReader : public CIFF_File {
 public:
  using CIFF_File::CIFF_File;
  sLONG forms = 0;
  sLONG props = 0;
  VString text;
  sLONG GetForm(IFFGroupContext*) override {
    ++forms;
    IFFGroupContext inside;
    sLONG err = OpenReadGroup(&inside);
    while (err == 0) {
      sLONG id = GetChunkHeader();
      if (id < 0) {
        err = id == kIFFEndMark ? 0 : id;
        break;
      }
      if (id == IFFTag('S', 't', 'r', ' ')) err = ReadString(text);
    }
    CloseReadGroup();
    return err;
  }
  sLONG GetList(IFFGroupContext*) override { return ReadList(); }
  sLONG GetProp(IFFGroupContext*) override {
    ++props;
    return 0;
  }
};

}  // namespace

TEST(CIFF_File, PrefixKeptAndSizePatchedInPlace) {
  VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  stream.PutData("PRE!", 4);
  CIFF_File writer(&stream);
  writer.SetStartPosition(4);
  IFFGroupContext top, form;
  ASSERT_EQ(writer.OpenWrite(&top, kIFFSizeUnknown), 0);
  ASSERT_EQ(writer.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, IFFTag('T', 'E', 'S', 'T'), &form), 0);
  ASSERT_EQ(writer.PutChunkHeader(IFFTag('S', 't', 'r', ' '), kIFFSizeUnknown), 0);
  ASSERT_EQ(writer.WriteString(VString("h\u00E9")), 0);
  ASSERT_EQ(writer.PutChunkEnd(), 0);
  ASSERT_EQ(writer.EndWriteGroup(), 0);
  stream.CloseWriting();
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  Bytes bytes(p, p + stream.GetDataSize());
  Builder expected{false, {'P', 'R', 'E', '!'}};
  expected.tag("FORM").l(4 + 8 + 12).tag("TEST").tag("Str ").l(12).l(4).l(2).w('h').w(0xE9);
  EXPECT_EQ(bytes, expected.b);

  VConstPtrStream in(bytes.data(), bytes.size());
  in.OpenReading();
  SampleReader reader(&in);
  reader.SetStartPosition(4);
  EXPECT_EQ(reader.ReadFile(), 0);
  EXPECT_EQ(reader.text.ToU16(), u"h\u00E9");
  EXPECT_FALSE(reader.IsOpen());
}

TEST(CIFF_File, BigEndianStringAndEmptyString) {
  Builder f{true, {}};
  f.tag("FORM").l(4 + 8 + 8 + 600).tag("TEST").tag("Str ").l(8 + 600).l(600).l(2);
  for (int i = 0; i < 300; ++i) f.w(uWORD('A' + i % 26));
  VConstPtrStream in(f.b.data(), f.b.size());
  in.OpenReading();
  SampleReader reader(&in);
  EXPECT_EQ(reader.ReadFile(), 0);
  ASSERT_EQ(reader.text.GetLength(), 300);
  EXPECT_EQ(reader.text[27], u'B');

  VPtrStream out;
  out.OpenWriting();
  CIFF_File writer(&out);
  IFFGroupContext top, form;
  writer.OpenWrite(&top, kIFFSizeUnknown);
  writer.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, IFFTag('T', 'E', 'S', 'T'), &form);
  writer.PutChunkHeader(IFFTag('S', 't', 'r', ' '), kIFFSizeUnknown);
  writer.WriteString(VString());
  EXPECT_EQ(form.bytesSoFar, 8);
}

TEST(CIFF_File, ReaderRules) {
  // The top-level FORM claims more than the stream holds.
  Builder past{false, {}};
  past.tag("FORM").l(100).tag("TEST");
  {
    VConstPtrStream in(past.b.data(), past.b.size());
    in.OpenReading();
    CIFF_File reader(&in);
    IFFGroupContext top;
    ASSERT_EQ(reader.OpenRead(&top), 0);
    EXPECT_EQ(reader.GetChunkHeader(), kIFFBadIFF);
  }
  // A LIST read by a subclass that only overrides GetForm: nothing read, success.
  Builder list{false, {}};
  list.tag("LIST").l(4 + 12 + 12).tag("TEST").tag("PROP").l(4).tag("TEST").tag("FORM").l(4).tag("TEST");
  {
    struct FormOnly : CIFF_File {
      using CIFF_File::CIFF_File;
      sLONG GetForm(IFFGroupContext*) override { return 1; }
    };
    VConstPtrStream in(list.b.data(), list.b.size());
    in.OpenReading();
    FormOnly reader(&in);
    EXPECT_EQ(reader.ReadFile(), 0);
  }
  {
    VConstPtrStream in(list.b.data(), list.b.size());
    in.OpenReading();
    SampleReader reader(&in);
    EXPECT_EQ(reader.ReadFile(), 0);
    EXPECT_EQ(reader.props, 1);
    EXPECT_EQ(reader.forms, 1);
  }
  Builder late{false, {}};
  late.tag("LIST").l(4 + 12 + 12).tag("TEST").tag("FORM").l(4).tag("TEST").tag("PROP").l(4).tag("TEST");
  {
    VConstPtrStream in(late.b.data(), late.b.size());
    in.OpenReading();
    SampleReader reader(&in);
    EXPECT_EQ(reader.ReadFile(), kIFFBadIFF);
  }
  Builder cat{false, {}};
  cat.tag("CAT ").l(4 + 12).tag("TEST").tag("PROP").l(4).tag("TEST");
  {
    struct CatReader : SampleReader {
      using SampleReader::SampleReader;
      sLONG GetCat(IFFGroupContext*) override { return ReadList(); }
    };
    VConstPtrStream in(cat.b.data(), cat.b.size());
    in.OpenReading();
    CatReader reader(&in);
    EXPECT_EQ(reader.ReadFile(), kIFFBadIFF);
  }
}
