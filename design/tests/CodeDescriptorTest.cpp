// Code descriptors: their kinds and class codes, their stream form read back, the method paths
// they give.
#include <gtest/gtest.h>

#include <string>

#include "design/VCodeDescriptor.h"
#include "design/VMethodPath.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {

template <class T>
VRefPtr<VCodeDescriptor> Own(T* d) {
  return VRefPtr<VCodeDescriptor>::Adopt(d);
}

std::string Written(const VCodeDescriptor* d) {
  VPtrStream stream;
  stream.OpenWriting();
  EXPECT_EQ(WriteCodeDescriptor(&stream, d), VE_OK);
  stream.CloseWriting();
  return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

VRefPtr<VCodeDescriptor> ReadBack(const std::string& bytes, VError* outError = nullptr) {
  VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
  stream.OpenReading();
  VError error = VE_OK;
  VRefPtr<VCodeDescriptor> d = VRefPtr<VCodeDescriptor>::Adopt(ReadCodeDescriptor(&stream, &error));
  if (outError) *outError = error;
  return d;
}

std::string PathOf(VCodeDescriptor* d) {
  VMethodPath path;
  if (!FillMethodPath(d, path)) return "(none)";
  VString text;
  path.ToText(text);
  return text.ToUTF8();
}

}  // namespace

TEST(CodeDescriptors, KindsAndClassCodes) {
  struct Case {
    VRefPtr<VCodeDescriptor> d;
    sWORD kind;
    sLONG classCode;
  } cases[] = {
      {Own(new VProjectMethodDesc(nullptr, sLONG(3))), 1, 871},
      {Own(new VFormObjectMethodDesc(nullptr, 0, 5, 9, VString("Entry"), VString("bOK"))), 2, 869},
      {Own(new VFormMethodDesc(nullptr, 9)), 3, 870},
      {Own(new VDatabaseMethodDesc(nullptr, 4, VString(), 1)), 5, 871},
      {Own(new VExecuteOnServerDesc()), 6, 693},
      {Own(new VTriggerMethodDesc(nullptr, 2, 8)), 7, 871},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.d->GetKind(), c.kind);
    EXPECT_EQ(c.d->GetClassCode(), c.classCode) << c.kind;
    VRefPtr<VCodeDescriptor> empty = VRefPtr<VCodeDescriptor>::Adopt(NewCodeDescriptorOfKind(c.kind));
    EXPECT_EQ(empty.Get() != nullptr, c.kind != 6) << c.kind;
  }
  EXPECT_EQ(NewCodeDescriptorOfKind(4), nullptr);
}

TEST(CodeDescriptors, WrittenAndReadBackTheyAreTheSameCode) {
  VRefPtr<VCodeDescriptor> project = Own(new VProjectMethodDesc(nullptr, sLONG(0x01020304)));
  const std::string bytes = Written(project.Get());
  // kind, code id, kind, an empty reference name (the application).
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x04\x03\x02\x01\x01\x00", 8));
  VRefPtr<VCodeDescriptor> back = ReadBack(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(IsSameCode(project.Get(), back.Get()));
  VRefPtr<VCodeDescriptor> other = Own(new VProjectMethodDesc(nullptr, sLONG(7)));
  EXPECT_FALSE(IsSameCode(project.Get(), other.Get()));

  // A form object method keeps its table, form id, object and code id; the form's name is found
  // again when it resolves.
  VRefPtr<VCodeDescriptor> object =
      Own(new VFormObjectMethodDesc(nullptr, 3, 12, 44, VString("Input"), VString("bSave"), VString("Save it")));
  VRefPtr<VCodeDescriptor> objectBack = ReadBack(Written(object.Get()));
  ASSERT_TRUE(objectBack);
  auto* read = dynamic_cast<VFormObjectMethodDesc*>(objectBack.Get());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetTableNumber(), 3);
  EXPECT_EQ(read->GetFormID(), 12);
  EXPECT_EQ(read->GetIdentifier(), 44);
  EXPECT_EQ(read->GetObjectName().ToUTF8(), "bSave");
  EXPECT_TRUE(read->GetFormName().IsEmpty());
  EXPECT_TRUE(read->GetScriptName().IsEmpty());
  EXPECT_TRUE(IsSameCode(object.Get(), objectBack.Get()));

  VRefPtr<VCodeDescriptor> method = Own(new VDatabaseMethodDesc(nullptr, 4, VString("onStartup")));
  VRefPtr<VCodeDescriptor> methodBack = ReadBack(Written(method.Get()));
  ASSERT_TRUE(methodBack);
  EXPECT_TRUE(IsSame(method.Get(), methodBack.Get())) << "the number comes from the name";
}

TEST(CodeDescriptors, ServerCodeWritesItsKindAloneAndUnknownKindsReadAsNothing) {
  VRefPtr<VCodeDescriptor> server = Own(new VExecuteOnServerDesc());
  EXPECT_EQ(Written(server.Get()), std::string("\x06\x00", 2));
  for (const std::string& bytes : {std::string("\x06\x00", 2), std::string("\x04\x00", 2)}) {
    VError error = 1;
    EXPECT_FALSE(ReadBack(bytes, &error));
    EXPECT_EQ(error, VE_OK);
  }
  // A cut stream is an error and gives nothing.
  std::string cut = Written(Own(new VTriggerMethodDesc(nullptr, 2, 8)).Get());
  cut.resize(cut.size() - 1);
  VError error = VE_OK;
  EXPECT_FALSE(ReadBack(cut, &error));
  EXPECT_NE(error, VE_OK);
}

TEST(CodeDescriptors, MethodPathsOfEachKind) {
  EXPECT_EQ(PathOf(Own(new VProjectMethodDesc(nullptr, VString("Compute"))).Get()), "Compute");
  EXPECT_EQ(PathOf(Own(new VProjectMethodDesc(nullptr, sLONG(9))).Get()), "(none)") << "no name to find";
  EXPECT_EQ(PathOf(Own(new VDatabaseMethodDesc(nullptr, 4, VString(), 1)).Get()), "[databaseMethod]/onStartup");
  EXPECT_EQ(PathOf(Own(new VDatabaseMethodDesc(nullptr, 4, VString(), 17)).Get()), "(none)");
  EXPECT_EQ(PathOf(Own(new VFormObjectMethodDesc(nullptr, 0, 5, 9, VString("In/Out"), VString("bOK"))).Get()),
            "[projectForm]/In%2FOut/bOK");
  EXPECT_EQ(PathOf(Own(new VExecuteOnServerDesc()).Get()), "(none)");
}
