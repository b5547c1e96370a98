// The base of form objects apart from any database: geometry and borders, redraw scheduling,
// hidden state, help tips, edit commands, event masks, references, descriptions and duplicates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/VFormObject_ContextMenu.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VJSONValue.h"

using namespace nexa;

namespace {

// An object whose edit commands note what ran.
class NotingObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  bool Copy() override {
    ran += "copy ";
    return false;
  }
  bool Clear() override {
    ran += "clear ";
    return true;
  }
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override {
    states[3] = 1;
    *outUseDefaults = useDefaults;
  }
  std::string ran;
  bool useDefaults = true;
};

// A shape record of the rectangle and its object; the record owns the object.
struct Made {
  std::unique_ptr<VObjectRecord> record;
  NotingObject* object;
};

Made Make(VFormContext* context, LegacyRect rect, nexa::uBYTE kind = kRecordRect, const char* name = "Box") {
  Made made{std::unique_ptr<VObjectRecord>(kind == kRecordActive ? static_cast<VObjectRecord*>(NewActiveObjectRecord())
                                                                   : NewShapeRecord(kind)),
            nullptr};
  made.record->name = VString(name);
  made.record->bounds = rect;
  made.object = new NotingObject(context, made.record.get(), 0);
  made.record->object = made.object;
  return made;
}

}  // namespace

TEST(FormObject, BorderStylesGrowTheDisplayBounds) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {10, 20, 30, 60});
  const sLONG outsets[] = {0, 2, 2, 3, 3, 4, 3, 2, 0};
  for (sLONG style = 0; style <= 8; ++style) EXPECT_EQ(VFormObject::GetBorderOutset(style), outsets[style]) << style;
  box.object->SetBorderStyle(5);
  VRect bounds;
  box.object->GetDisplayBounds(bounds, 0);
  EXPECT_EQ(bounds, VRect(16, 6, 48, 28));
  // 7 has an outset but cannot be set; nor can styles above it.
  box.object->SetBorderStyle(7);
  EXPECT_EQ(box.object->GetBorderStyle(), 5);
  EXPECT_FALSE(context.GetInvalidRect().IsEmpty());
}

TEST(FormObject, RedrawsAreScheduledAsAWholeOrAsADirtyBox) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {10, 20, 30, 60});
  box.object->Load(0);
  box.object->MarkForRedraw(false);
  box.object->AddDirtyRect({1, 1, 5, 5}, false);
  EXPECT_TRUE(box.object->IsUpdatePending());
  EXPECT_EQ(box.object->GetDirtyBox(), LegacyRect()) << "the whole object stays pending";
  box.object->FlushPendingUpdate();
  EXPECT_EQ(context.TakeInvalidRect(), VRect(20, 10, 40, 20));
  box.object->AddDirtyRect({1, 1, 5, 5}, false);
  box.object->AddDirtyRect({4, 2, 8, 9}, false);
  EXPECT_EQ(box.object->GetDirtyBox(), (LegacyRect{1, 1, 8, 9}));
  box.object->FlushPendingUpdate();
  EXPECT_EQ(context.TakeInvalidRect(), VRect(21, 11, 8, 7));
  EXPECT_FALSE(box.object->IsUpdatePending());
  // A hidden object schedules nothing.
  box.object->SetHidden(true, false);
  EXPECT_TRUE(box.object->IsUpdatePending()) << "the place it leaves is drawn again";
  box.object->FlushPendingUpdate();
  context.TakeInvalidRect();
  box.object->MarkForRedraw(false);
  EXPECT_FALSE(box.object->IsUpdatePending());
}

TEST(FormObject, HiddenStateHelpTipAndValueFlag) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {0, 0, 10, 10});
  EXPECT_FALSE(box.object->IsHidden());
  box.object->SetHidden(true, false);
  EXPECT_TRUE(box.object->IsHidden());
  EXPECT_EQ(box.record->flags & 2, 2);
  EXPECT_FALSE(box.object->IsValueSaved());
  box.record->flags |= 4;
  EXPECT_TRUE(box.object->IsValueSaved());
  VString tip;
  for (int i = 0; i < 600; ++i) tip.AppendUniChar(UniChar(u'a' + i % 26));
  box.object->SetHelpTip(tip, 0);
  VString kept;
  box.object->GetHelpTip(kept, 0);
  EXPECT_EQ(kept.GetLength(), 512);
  EXPECT_TRUE(kept.EqualToStringRaw(tip.GetSubString(1, 512)));
}

TEST(FormObject, EditCommandsByTheirFourCharacterCodes) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {0, 0, 10, 10});
  struct Case {
    uint32_t code;
    bool answer;
    const char* ran;
  } cases[] = {
      {0x43555420, true, "copy clear "},  // "CUT " copies, then clears
      {0x20435554, false, ""},            // " CUT" is no command
      {0x434C4552, true, "clear "},       // "CLER"
      {0x554E444F, false, ""},            // "UNDO" of the base
      {0x534C414C, false, ""},            // "SLAL"
  };
  for (const Case& c : cases) {
    box.object->ran.clear();
    EXPECT_EQ(box.object->DoEditCommand(c.code), c.answer) << std::hex << c.code;
    EXPECT_EQ(box.object->ran, c.ran) << std::hex << c.code;
  }
  uint8_t overrides[41];
  std::fill(overrides, overrides + 41, uint8_t(255));
  overrides[3] = 0;
  overrides[5] = 1;
  box.object->SetEditCommandOverrides(overrides);
  uint8_t states[41];
  std::fill(states, states + 41, uint8_t(255));
  box.object->GetEditCommandStatesWithOverrides(states);
  EXPECT_EQ(states[3], 0);
  EXPECT_EQ(states[5], 1);
  EXPECT_EQ(states[4], 255);
  // An object that decides its states itself keeps them.
  box.object->useDefaults = false;
  std::fill(states, states + 41, uint8_t(255));
  box.object->GetEditCommandStatesWithOverrides(states);
  EXPECT_EQ(states[3], 1);
  EXPECT_EQ(states[5], 255);
}

TEST(FormObject, EventMasksOfMethods) {
  VScriptRef method(nullptr, VString("m"), 7, (1u << 4) | (1u << 1), 0);
  VScriptRef none(nullptr, VString("n"), 0, 0xFFFFFFFF, 0xFFFFFFFF);
  struct Case {
    sLONG code;
    bool delivered;
    sLONG as;
  } cases[] = {{0, true, 0}, {2, true, 2}, {-5, true, -5}, {60, true, 60}, {1, true, 1},
               {59, false, 59}, {13, true, 4}, {14, false, 14}};
  for (const Case& c : cases) {
    sLONG as = -99;
    EXPECT_EQ(method.IsEventEnabled(c.code, &as), c.delivered) << c.code;
    EXPECT_EQ(as, c.as) << c.code;
    EXPECT_FALSE(none.IsEventEnabled(c.code, nullptr)) << c.code;
  }
  EXPECT_FALSE(none.SetEventMask(1, 1));
  EXPECT_TRUE(method.SetEventMask(1u << 13, 0));
  sLONG as = 0;
  EXPECT_TRUE(method.IsEventEnabled(13, &as));
  EXPECT_EQ(as, 13);
}

TEST(FormObject, ReferencesByNamePatternAndByVariable) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made entry = Make(&context, {0, 0, 10, 10}, kRecordRect, "Entry7");
  VFormObjectRef pattern(VString("Entry@"));
  VFormObjectRef other(VString("Box"));
  EXPECT_TRUE(entry.object->MatchesReference(&pattern));
  EXPECT_FALSE(entry.object->MatchesReference(&other));
  EXPECT_FALSE(entry.object->MatchesReference(nullptr));
  // A shape shows no variable: a reference by variable finds it not.
  VariableReference reference{};
  reference.isVariable = 1;
  reference.scope = 1;
  reference.u.variable.name[0] = 3;
  std::memcpy(reference.u.variable.name + 1, "vAb", 3);
  reference.u.variable.elementIndex = -1;
  VFormObjectRef byVariable(reference);
  EXPECT_FALSE(byVariable.IsByName());
  EXPECT_EQ(byVariable.GetPointerKind(), 1);
  EXPECT_FALSE(entry.object->MatchesReference(&byVariable));
  VariableReference same = reference;
  same.u.variable.name[1] = 'V';
  same.u.variable.name[3] = 'B';
  EXPECT_TRUE(SameVariableReference(reference, same)) << "names compare without case";
  same.scope = 2;
  EXPECT_FALSE(SameVariableReference(reference, same));
}

TEST(FormObject, DescriptionWritesHiddenAndBoundsAndAppliesHidden) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {1, 2, 3, 4});
  auto* parent = new VJSONObject();
  box.object->ExportJSON(parent);
  box.object->SetHidden(true, false);
  box.record->name = VString("Hidden");
  box.object->ExportJSON(parent);
  VString text;
  VJSONValue(parent).Stringify(text, 0);
  EXPECT_EQ(text.ToUTF8(),
            "{\"Box\":{\"top\":1,\"left\":2,\"bottom\":3,\"right\":4},"
            "\"Hidden\":{\"hidden\":true,\"top\":1,\"left\":2,\"bottom\":3,\"right\":4}}");
  Made again = Make(&context, {1, 2, 3, 4}, kRecordRect, "Hidden");
  Made shown = Make(&context, {1, 2, 3, 4}, kRecordRect, "Box");
  context.SetStoredObjectProperties(parent);
  parent->Release();
  again.object->ApplyJSONProperties(0);
  shown.object->ApplyJSONProperties(0);
  EXPECT_TRUE(again.object->IsHidden());
  EXPECT_FALSE(shown.object->IsHidden());
}

TEST(FormObject, ALineDuplicatedWithAnUpsideDownRectangleIsNormalised) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made line = Make(&context, {0, 0, 0, 50}, kRecordLine, "Rule");
  LegacyRect flipped{40, 60, 10, 20};  // bottom above top, right left of left
  VDuplicateFromObjectParam parameters(VString("Rule2"), nullptr, nullptr, &flipped);
  std::unique_ptr<VObjectRecord> copy(line.object->DuplicateRecord(parameters));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->bounds, (LegacyRect{10, 20, 40, 60}));
  EXPECT_EQ(copy->name.ToUTF8(), "Rule2");
  EXPECT_EQ(copy->object, nullptr);
  EXPECT_FALSE(static_cast<VShapeRecord*>(copy.get())->IsRisingLine()) << "both flipped: the same direction";
  LegacyRect widthOnly{10, 60, 40, 20};
  VDuplicateFromObjectParam rising(VString("Rule3"), nullptr, nullptr, &widthOnly);
  std::unique_ptr<VObjectRecord> other(line.object->DuplicateRecord(rising));
  EXPECT_TRUE(static_cast<VShapeRecord*>(other.get())->IsRisingLine());
}

TEST(FormObject, TheBaseContextMenuShowsNothing) {
  VFormContext context(nullptr, nullptr, nullptr, 0);
  Made box = Make(&context, {0, 0, 10, 10});
  EXPECT_FALSE(box.object->ShowContextMenu(VFormPoint{}, 0));
  ASSERT_NE(box.object->GetContextMenu(), nullptr);
  EXPECT_TRUE(box.object->GetContextMenu()->CommandTriggered(VString("kCMD_FONT")));
  EXPECT_FALSE(box.object->GetContextMenu()->CommandTriggered(VString("kCMD_OTHER")));
}
