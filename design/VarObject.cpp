#include "design/VarObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {

// The program's interprocess prefix for variable names.
const VString& InterprocessPrefix() {
  static const VString prefix("<>");
  return prefix;
}

constexpr sLONG kLegacyVariableHeader = 42;

// Object types by display type 0..32.
constexpr sLONG kObjectTypes[] = {13, 13, 14, 22, 20, 28, 25, 16, 17, 24, 35, 100, 33, 34, 32, 0, 31,
                                  29, 15, 21, 23, 28, 19, 26, 30, 27, 28, 18, 14, 36, 38, 0,  40};

constexpr sLONG kGroupField[] = {12, 13, -1};
constexpr sLONG kGroupButtons[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -1};
constexpr sLONG kGroupMenus[] = {27, 28, 29, 30, -1};
constexpr sLONG kGroupGauges[] = {32, 33, 34, -1};

// The parts of a ";"-separated format.
std::vector<std::u16string> FormatParts(const VString& format) {
  std::vector<std::u16string> parts(1);
  for (UniChar c : format.View()) {
    if (c == u';')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

VString JoinParts(const std::vector<std::u16string>& parts) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u';';
    out += parts[i];
  }
  return VString(out);
}

}  // namespace

sLONG ObjectTypeForDisplayType(sLONG displayType) {
  return displayType >= 0 && displayType <= 32 ? kObjectTypes[displayType] : 0;
}

sLONG DisplayTypeForObjectType(sLONG objectType) {
  if (objectType >= 100) return 11;
  static const sLONG kMap[][2] = {{14, 2},  {15, 18}, {16, 7},  {17, 8},  {18, 27}, {19, 22}, {20, 4},
                                  {21, 19}, {22, 3},  {23, 20}, {24, 9},  {25, 6},  {26, 23}, {27, 25},
                                  {28, 26}, {29, 17}, {30, 24}, {31, 16}, {32, 14}, {33, 12}, {34, 13},
                                  {35, 10}, {36, 29}, {38, 30}, {39, 31}, {40, 32}};
  for (const auto& m : kMap)
    if (m[0] == objectType) return m[1];
  return 0;
}

VarObject::VarObject(const VarObject& s)
    : EditableObject(s),
      variableName(s.variableName),
      displayType(s.displayType),
      actionCode(s.actionCode),
      legacyShortcutChar(s.legacyShortcutChar),
      legacyShortcutKey(s.legacyShortcutKey),
      legacyShortcutModifiers(s.legacyShortcutModifiers),
      reservedFlag(s.reservedFlag),
      splitterOption(s.splitterOption),
      reservedByte(s.reservedByte),
      checkBoxOption(s.checkBoxOption),
      variableReservedWord(s.variableReservedWord),
      scrollBarSuppressed(s.scrollBarSuppressed),
      dataKind(s.dataKind),
      multiStyle(s.multiStyle),
      variablePrintFrame(s.variablePrintFrame),
      option527(s.option527),
      shortcutText(s.shortcutText),
      shortcutKeyCode(s.shortcutKeyCode),
      shortcutModifiers(s.shortcutModifiers),
      defaultValuesText(s.defaultValuesText),
      defaultValuesData(s.defaultValuesData),
      calculationTokens(s.calculationTokens) {
  if (s.entryAttributes) entryAttributes = std::make_unique<VEntryAttributes>(*s.entryAttributes);
}

sLONG VarObject::GetObjectType() const { return ObjectTypeForDisplayType(displayType); }

const sLONG* VarObject::GetTypeGroup() const {
  sLONG type = GetObjectType();
  if (type == 13) return kGroupField;
  if (type >= 14 && type <= 24) return kGroupButtons;
  if (type >= 27 && type <= 30) return kGroupMenus;
  if ((type >= 32 && type <= 34) || type == 40) return kGroupGauges;
  return nullptr;
}

bool VarObject::GetDataSourceName(VString& out) const {
  out = variableName;
  return true;
}

void VarObject::SetDataSourceName(const VString& text) {
  variableName = text;
  NoteStructureEdit();
}

void VarObject::SetDisplayType(sLONG type, bool fromLegacy) {
  if (!fromLegacy && type == displayType) return;
  ReleasePluginInstance();
  displayType = type == 15 ? 0 : type;
  sLONG objectType = GetObjectType();
  if (fromLegacy && (objectType == 13 || objectType == 25 || objectType == 26 || objectType == 27 ||
                     objectType == 28 || objectType == 30 || objectType == 31))
    GuessDataKindFromFormat();
  if (objectType >= 100) {
    dataKind = 9;
  } else if (objectType == 13 || objectType == 25 || objectType == 27 || objectType == 28 || objectType == 30) {
    if (dataKind == 5 || dataKind == 7 || dataKind == 10 || dataKind >= 13) dataKind = 0;
  } else if (objectType == 26) {
    if (dataKind != 0 && dataKind != 2) dataKind = 0;
  } else if (objectType == 29) {
    dataKind = 12;
  } else if (objectType == 31) {
    if (dataKind != 0 && dataKind != 2 && dataKind != 12) dataKind = 0;
  } else if (objectType == 35) {
    dataKind = 10;
  } else if (objectType >= 13 && objectType <= 40 && objectType != 37 && objectType != 38 && objectType != 39) {
    dataKind = 9;
  }
}

void VarObject::GuessDataKindFromFormat() {
  if (format[0] == 0) {
    dataKind = verticalScrollBar ? 2 : 0;
    return;
  }
  if (IsBuiltInFormat()) {
    dataKind = format[4];
    return;
  }
  if (format[0] == 1 && format[1] < 32) return;
  if (format[1] == '|') {
    dataKind = 0;
    return;
  }
  bool digit = false;
  for (int i = 1; i <= format[0]; ++i)
    if (format[i] >= '0' && format[i] <= '9') digit = true;
  dataKind = digit ? 1 : 0;
}

void VarObject::SetDefaultValuesFromBytes(const std::vector<uBYTE>& data, bool swapped) {
  defaultValuesText.Clear();
  if (data.size() >= 6 && (std::memcmp(data.data(), "STR#", 4) == 0 || std::memcmp(data.data(), "#RTS", 4) == 0)) {
    // The count is in the order the tag reads in.
    bool tagSwapped = std::memcmp(data.data(), "STR#", 4) == 0 ? swapped : !swapped;
    uWORD count;
    std::memcpy(&count, data.data() + 4, 2);
    if (tagSwapped) count = ByteSwapWord(count);
    size_t at = 6;
    for (sLONG i = 0; i < sWORD(count) && at < data.size(); ++i) {
      size_t length = data[at];
      if (at + 1 + length > data.size()) break;
      VString line;
      MacStringToVString(data.data() + at + 1, sLONG(length), line);
      if (i) defaultValuesText.AppendUniChar(13);
      defaultValuesText.AppendString(line);
      at += 1 + length;
    }
    return;
  }
  VConstPtrStream stream(data.data(), data.size());
  stream.OpenReading();
  stream.SetNeedSwap(swapped);
  VString text;
  if (text.ReadFromStream(&stream) == VE_OK) defaultValuesText = text;
}

// --- the chunk 'VAR ' ------------------------------------------------------------------------------

sLONG VarObject::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  if (sLONG err = WriteEditablePrefix(context, chunk, LayoutTag("VAR ")); err != 0) return err;
  uBYTE pname[256];
  VStringToMacString(variableName, pname, sizeof pname);
  uBYTE size = uBYTE(pname[0] + 1 < 8 ? 8 : pname[0] + 1);
  uBYTE field[256] = {};
  std::memcpy(field, pname, size_t(pname[0]) + 1);
  chunk.Byte(size);
  chunk.Bytes(field, size);
  chunk.Long(displayType);
  chunk.Long(actionCode);
  for (uBYTE b : {uBYTE(0), reservedByte, splitterOption, reservedFlag, uBYTE(0), uBYTE(0), uBYTE(0), uBYTE(0)})
    chunk.Byte(b);
  chunk.Word(0);
  WriteCommonHead(chunk);
  chunk.Byte(scrollBarSuppressed);
  chunk.Byte(1);
  chunk.Byte(horizontalScrollBar);
  chunk.Byte(level);
  chunk.Long(8);
  chunk.Mask(eventMask);
  for (uBYTE b : {option466, checkBoxOption, flag180, allThemesEditable, flag515, flag516, dataKind, uBYTE(option527)})
    chunk.Byte(b);
  WriteMethodAndEntryPart(chunk);
  chunk.UniString(shortcutText);
  chunk.Long(sLONG(shortcutKeyCode));
  chunk.Long(sLONG(shortcutModifiers));
  chunk.Byte(flag590);
  chunk.Word(rotation);
  chunk.UniString(text589);
  chunk.Byte(flag596);
  if (multiStyle || variablePrintFrame) chunk.Byte(multiStyle);
  if (variablePrintFrame) chunk.Byte(variablePrintFrame);
  if (sLONG err = chunk.End(); err != 0) return err;
  if (IsPluginArea() && !defaultValuesData.empty()) {
    LayoutChunkWriter data(context.group);
    data.Begin(LayoutTag("DfPr"));
    data.Bytes(defaultValuesData.data(), sLONG(defaultValuesData.size()));
    if (sLONG err = data.End(); err != 0) return err;
  } else if (!defaultValuesText.IsEmpty()) {
    VPtrStream stream;
    stream.OpenWriting();
    stream.SetNeedSwap(chunk.IsSwapped());
    defaultValuesText.WriteToStream(&stream);
    stream.CloseWriting();
    LayoutChunkWriter data(context.group);
    data.Begin(LayoutTag("DfSt"));
    data.Bytes(stream.GetDataPtr(), sLONG(stream.GetDataSize()));
    if (sLONG err = data.End(); err != 0) return err;
  }
  if (!calculationTokens.empty()) {
    LayoutChunkWriter calc(context.group);
    calc.Begin(LayoutTag("Calc"));
    calc.Bytes(calculationTokens.data(), sLONG(calculationTokens.size()));
    if (sLONG err = calc.End(); err != 0) return err;
  }
  return 0;
}

sLONG VarObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  if (sLONG err = ReadEditablePrefix(context, chunk); err != 0) return err;
  uBYTE size = 0;
  chunk.Byte(size);
  uBYTE field[256] = {};
  chunk.Bytes(field, size);
  sLONG type = 0;
  chunk.Long(type);
  chunk.Long(actionCode);
  uBYTE interprocess = 0, ignored = 0, legacyEvents = 0;
  chunk.Byte(interprocess);
  chunk.Byte(ignored);
  chunk.Byte(splitterOption);
  chunk.Byte(ignored);
  chunk.Byte(legacyEvents);
  chunk.Byte(ignored);
  chunk.Byte(legacyShortcutChar);
  chunk.Byte(legacyShortcutKey);
  sWORD modifiers = 0;
  chunk.Word(modifiers);
  if (chunk.Error() != 0) return chunk.Error();
  legacyShortcutModifiers = uWORD(modifiers);
  reservedFlag = reservedByte = 0;
  // A name that holds a binary reference keeps its 32-bit value in the file's order.
  if (chunk.IsSwapped() && field[0] == 5 && (field[1] == 1 || field[1] == 7)) ByteSwapLongs(field + 2, 1);
  sLONG length = field[0] < size ? field[0] : (size > 0 ? size - 1 : 0);
  MacStringToVString(field + 1, length, variableName);
  if (interprocess) {
    variableName.Insert(InterprocessPrefix(), 1);
  } else if (length > 0 && field[1] == 0xD7) {
    variableName.Replace(InterprocessPrefix(), 1, 1);
  }
  if (type == 5) type = 26;
  bool maskRead = ReadKindNameAndMask(chunk);
  bool layoutMark = false, dataKindRead = false, methodRead = false;
  if (chunk.More()) ReadPackedFlags(chunk);
  if (chunk.More()) chunk.Byte(resizeFlags);
  if (chunk.More()) chunk.Byte(verticalScrollBar);
  if (chunk.More()) {
    sLONG tip = 0;
    chunk.Long(tip);
    if (tip != 0 && helpTip.IsEmpty()) helpTip = VTipRef{sWORD(uLONG(tip) >> 16), VString(), sLONG(tip & 0xFFFF), 0};
  }
  if (chunk.More()) chunk.Byte(transparent);
  if (chunk.More()) chunk.Long(value283);
  if (chunk.More()) chunk.Byte(scrollBarSuppressed);
  if (chunk.More()) {
    uBYTE mark = 0;
    chunk.Byte(mark);
    layoutMark = true;
  }
  if (chunk.More()) chunk.Byte(horizontalScrollBar);
  if (chunk.More()) chunk.Byte(level);
  if (chunk.More()) {
    sLONG maskSize = 0;
    chunk.Long(maskSize);
    if (maskSize < 0 || maskSize > chunk.BytesLeft()) return kIFFShortChunk;
    if (maskSize >= 8) {
      chunk.Mask(eventMask);
      chunk.Skip(maskSize - 8);
    } else {
      chunk.Skip(maskSize);
    }
  }
  for (uBYTE* b : {&option466, &checkBoxOption, &flag180, &allThemesEditable, &flag515, &flag516})
    if (chunk.More()) chunk.Byte(*b);
  if (chunk.More()) {
    chunk.Byte(dataKind);
    dataKindRead = chunk.Error() == 0;
  }
  if (chunk.More()) {
    uBYTE low527 = 0;
    chunk.Byte(low527);
    option527 = low527;
  }
  if (chunk.More()) {
    chunk.Long(objectMethodId);
    methodRead = chunk.Error() == 0;
  }
  uBYTE reserved41 = 0;
  for (uBYTE* b : {&flag522, &flag523, &automaticDrag, &reserved41, &automaticDrop})
    if (chunk.More()) chunk.Byte(*b);
  if (chunk.More()) ReadTip(chunk, helpTip);
  ReadEntryPart(chunk);
  if (chunk.More()) chunk.UniString(shortcutText);
  if (chunk.More()) {
    sLONG code = 0;
    chunk.Long(code);
    shortcutKeyCode = uLONG(code);
  }
  if (chunk.More()) {
    sLONG mods = 0;
    chunk.Long(mods);
    shortcutModifiers = uLONG(mods);
  }
  if (chunk.More()) chunk.Byte(flag590);
  if (chunk.More()) chunk.Word(rotation);
  if (chunk.More()) chunk.UniString(text589);
  if (chunk.More()) chunk.Byte(flag596);
  if (chunk.More()) chunk.Byte(multiStyle);
  if (chunk.More()) chunk.Byte(variablePrintFrame);
  if (level > 9) level = 0;
  if (chunk.Error() != 0) return chunk.Error();

  if (!layoutMark && type == 23 && styleVariant == 0) styleVariant = 1;
  if (dataKindRead)
    displayType = type == 15 ? 0 : type;
  else
    SetDisplayType(type, true);
  if (!methodRead && displayType == 23) {
    transparent = 0;
    verticalScrollBar = 1;
  }
  // 3D buttons keep 13 format parts.
  if (displayType >= 18 && displayType <= 20 && context.IsLoadOptionSet(3)) {
    std::vector<std::u16string> parts = FormatParts(GetFormatString());
    if (format[0] == 0 || parts.size() < 2) {
      parts.resize(13);
      parts[6] = u"1";
      SetFormatString(JoinParts(parts));
    } else if (parts.size() != 13) {
      parts.resize(13);
      for (auto& p : parts)
        if (p.empty()) p = u"0";
      parts[12] = u"0";
      SetFormatString(JoinParts(parts));
    }
  }
  if (!maskRead) eventMask = legacyEvents ? kDefaultObjectEventMaskWithEvents : kDefaultObjectEventMask;
  if (!methodRead) {
    if ((displayType == 0 || displayType == 1) && (verticalScrollBar || horizontalScrollBar)) transparent = 0;
    if ((displayType == 0 || displayType == 1 || displayType == 25) && dataKind != 3 && dataKind != 10)
      automaticDrag = automaticDrop = 1;
  }
  if (!shortcutText.IsEmpty() || shortcutKeyCode != 0) {
    legacyShortcutChar = legacyShortcutKey = 0;
    legacyShortcutModifiers = 0;
  } else if (legacyShortcutChar != 0) {
    MacStringToVString(&legacyShortcutChar, 1, shortcutText);
    shortcutKeyCode = legacyShortcutKey;
    shortcutModifiers = legacyShortcutModifiers;
  }
  return 0;
}

// --- the legacy record -----------------------------------------------------------------------------

sLONG VarObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kLegacyVariableHeader) return length;
  LegacyRecord r(data, length);
  bounds = r.Rect(0);
  sLONG nameLength = r.Byte(8) > 11 ? 11 : r.Byte(8);
  MacStringToVString(data + 9, nameLength, variableName);
  sWORD number = r.Word(20);
  sWORD size = r.Word(24);
  if (size < 0) {
    variableName.Insert(VString("<>"), 1);
    size = sWORD(-size);
  }
  fontSpec = VLayoutObjectFontSpec(GetLegacyFontName(number), size, r.Byte(22), r.Byte(26), -1, false);
  fontSpec.fontNumber = number;
  sLONG fore = r.Word(28), back = r.Word(30);
  drawingSpec.lineColor.SetFromLong(fore == 1000 ? -1 : fore);
  drawingSpec.fillColor.SetFromLong(back == 1000 ? -1 : back);
  actionCode = r.Byte(33);
  objectMethodId = r.Word(34);
  notFlag260 = r.Byte(36);
  eventMask = r.Byte(37) ? kDefaultObjectEventMaskWithEvents : kDefaultObjectEventMask;
  legacyShortcutChar = r.Byte(38);
  legacyShortcutKey = r.Byte(39);
  legacyShortcutModifiers = uWORD(r.Word(40));
  sLONG at = kLegacyVariableHeader;
  uBYTE formatLength = r.Byte(at);
  if (at + 1 + formatLength > length) return -1;
  std::memcpy(format, data + at, size_t(formatLength) + 1);
  at += (formatLength + 2) & ~1;
  SetDisplayType(r.Byte(32), true);
  at = ReadLegacyTipAndEntry(data, length, at);
  if (at < 0) return -1;
  return at < length ? at : length;
}

// --- the runtime record ----------------------------------------------------------------------------

VObjectRecord* VarObject::NewObjectRecord() {
  // A scrollable area is shown at run time as a list box, unless its name says otherwise.
  if (displayType == 6 && !(name.GetLength() >= 3 && name.View().substr(size_t(name.GetLength() - 3)) == u"sa#")) {
    VLayoutGrid grid(*this);
    auto* record = static_cast<VListBoxRecord*>(grid.NewObjectRecord());
    if (record) {
      record->byte85 = 1;
      record->long86 = -1;
    }
    return record;
  }
  VString kindName = GetFormatString();
  if (IsPluginArea() && !kindName.IsEmpty() && kindName[0] == u'!') {
    VComponentAreaRecord* record = NewComponentAreaRecord();
    if (!record) return nullptr;
    FillRecordCommon(*record);
    if (document && document->fromResourceChain && rendererKind == -1) record->rendererKind = 6;
    record->variableName = variableName;
    record->value283 = value283;
    record->drawing = drawingSpec;
    record->methodID = objectMethodId;
    record->eventMask = eventMask;
    record->kindName = kindName;
    return record;
  }
  VActiveObjectRecord* record = NewActiveObjectRecord();
  if (!record) return nullptr;
  FillActiveRecord(*record);
  if (document && document->fromResourceChain && (rendererKind != 0 || styleVariant != 0)) record->rendererKind = 6;
  static const sLONG kClearing[] = {12, 13, 14, 28, 29, 30, 33};
  bool cleared = std::find(std::begin(kClearing), std::end(kClearing), actionCode) != std::end(kClearing);
  record->flag247 = cleared ? 0 : flag247;
  record->notEnterableByte = notFlag260 || (displayType != 0 && displayType != 1) ? 1 : 0;
  bool textVariable = (displayType == 0 || displayType == 1) &&
                      (dataKind == 0 || dataKind == 2 || dataKind == 3 || dataKind == 10 || dataKind == 24 || dataKind == 33);
  record->flag522 = textVariable ? flag522 : 0;
  record->flag523 = textVariable ? flag523 : 0;
  record->transparent = displayType == 23 || dataKind == 3 ? transparent
                                                           : (!verticalScrollBar && !horizontalScrollBar ? transparent : 0);
  record->option527 = uBYTE(option527);
  record->multiStyle = textVariable ? multiStyle : 0;
  record->variablePrintFrame = textVariable ? variablePrintFrame : 0;
  record->variableName = variableName;
  record->dataKind = displayType == 17 || displayType == 23 || displayType == 24 ? 12 : dataKind;
  record->controlKind = uBYTE(displayType);
  record->actionCode = uBYTE(actionCode);
  record->shortcutText = shortcutText;
  record->shortcutKeyCode = shortcutKeyCode;
  record->shortcutModifiers = uWORD(shortcutModifiers);
  record->reservedFlag = reservedFlag;
  if (displayType == 25)
    record->listOption = 1;
  else if (displayType == 21 || displayType == 23 || displayType == 26)
    record->listOption = flag247;
  record->splitterOption = displayType == 29 || (displayType == 7 && actionCode == 16) ? splitterOption : 0;
  record->checkBoxOption = displayType == 4 ? checkBoxOption : 0;
  record->defaultValuesText = defaultValuesText;
  record->defaultValuesData = defaultValuesData;
  record->calculationTokens = calculationTokens;
  return record;
}

// --- properties ------------------------------------------------------------------------------------

// Each option row of a gauge keeps only the bits of part 5 its mask gives, which leave out bit 7
// (kGaugeModeBit, a thermometer's mode: row 299).
bool VarObject::GetGaugeProperty(sLONG id, PropertyDisplayer& value) const {
  const sLONG t = GetObjectType();
  const sLONG part5 = GetFormatPartNumber(5);
  switch (id) {
    case 290: case 291: case 292: value.SetNumber(GetFormatPartNumber(id - 289)); return true;
    case 293: value.SetNumber(GetFormatPartNumber(4)); return true;
    case 294: case 295: value.SetChoice(part5 & 1 ? 1 : 2); return true;
    case 296: value.SetNumber((part5 >> 1) & 1); return true;
    case 297: value.SetNumber((part5 >> 4) & 1); return true;
    case 298:
      value.SetNumber(t == 40 ? GetFormatPartNumber(6) : (part5 >> 5) & 1);
      return true;
    case 299:
      if (t != 33) return false;
      value.SetChoice(!(part5 & kGaugeModeBit) ? 1 : GetFormatPartNumber(7) >= 1 ? 3 : 2);
      return true;
    case 557:
      if (t != 34) return false;
      value.SetChoice(GetFormatPartNumber(7) < 1 ? 1 : 2);
      return true;
    default: return false;
  }
}

bool VarObject::SetGaugeProperty(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  const sLONG t = GetObjectType();
  const sLONG n = value.GetNumber();
  const sLONG part5 = GetFormatPartNumber(5);
  // One option bit of part 5 set or cleared, the part first reduced to the bits it keeps.
  const auto setBit = [&](sLONG keep, sLONG bit, bool on) {
    SetFormatPartNumber((part5 & keep) | (on ? 1 << bit : 0), 5, 7, false);
  };
  switch (id) {
    case 290: case 291: case 292: SetFormatPartNumber(n, id - 289, 7, false); break;
    // Read and written in the same part, scroll bars too: a row that wrote elsewhere than it
    // reads would lose what was typed.
    case 293: SetFormatPartNumber(n, 4, 7, false); break;
    case 294: case 295: setBit(0x32, 0, value.GetChoice() == 1); break;
    case 296: setBit(0x31, 1, n != 0); changed = true; break;
    case 297: setBit(0x23, 4, n != 0); changed = true; break;
    case 298:
      if (t == 40)
        SetFormatPartNumber(n, 6, 7, false);
      else
        setBit(0x13, 5, n != 0);
      break;
    case 299: {
      if (t != 33) return false;
      const sLONG menu = value.GetChoice();
      const bool on = menu == 2 || menu == 3;
      SetFormatPartNumber((part5 & ~kGaugeModeBit) | (on ? kGaugeModeBit : 0), 5, 7, false);
      SetFormatPartNumber(on ? menu - 2 : 0, 7, 7, false);
      changed = true;
      break;
    }
    case 557:
      if (t != 34) return false;
      SetFormatPartNumber(std::max<sLONG>(value.GetChoice() - 1, 0), 7, 7, false);
      break;
    default: return false;
  }
  redraw = true;
  return true;
}

void VarObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  if (GetGaugeProperty(id, value)) return;
  switch (id) {
    case 241: value.SetText(variableName); return;
    case 243: value.SetNumber(actionCode); return;
    case 253: {
      // The shortcut row's text: key, key code and modifiers, its modifiers as the row reads
      // them (1 control, 16 shift, 4 alt) from the object's (0x10, 0x02, 0x08).
      const sLONG shown = (shortcutModifiers & 0x10 ? 1 : 0) | (shortcutModifiers & 0x02 ? 16 : 0) |
                          (shortcutModifiers & 0x08 ? 4 : 0);
      VString text = shortcutText;
      text.AppendCString("{{{}}}").AppendLong(sLONG(shortcutKeyCode)).AppendCString("{{{}}}").AppendLong(shown);
      value.SetText(shortcutText.IsEmpty() && shortcutKeyCode == 0 && shown == 0 ? VString() : text);
      return;
    }
    case 510: value.SetNumber(checkBoxOption); return;
    case 511: value.SetNumber(splitterOption); return;
    case 527: value.SetNumber(option527); return;
    default: EditableObject::GetPropertyValue(id, value);
  }
}

bool VarObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (SetGaugeProperty(id, value, changed, redraw)) return true;
  switch (id) {
    case 241: SetDataSourceName(value.GetText()); changed = redraw = true; return true;
    case 243: actionCode = value.GetNumber(); changed = true; return true;
    case 510: checkBoxOption = value.GetNumber() != 0; changed = redraw = true; return true;
    case 511: splitterOption = value.GetNumber() != 0; changed = true; return true;
    case 527: option527 = value.GetNumber(); return true;
    default: return EditableObject::SetPropertyValue(id, value, changed, redraw);
  }
}

void VarObject::ApplyKindDefaults(const LayoutObject* source) {
  EditableObject::ApplyKindDefaults(source);
  const auto* s = dynamic_cast<const VarObject*>(source);
  if (!s) return;
  actionCode = s->actionCode;
  legacyShortcutChar = s->legacyShortcutChar;
  legacyShortcutKey = s->legacyShortcutKey;
  legacyShortcutModifiers = s->legacyShortcutModifiers;
  shortcutText = s->shortcutText;
  shortcutKeyCode = s->shortcutKeyCode;
  shortcutModifiers = s->shortcutModifiers;
  reservedFlag = s->reservedFlag;
  splitterOption = s->splitterOption;
  reservedByte = s->reservedByte;
  variableReservedWord = s->variableReservedWord;
  defaultValuesData = s->defaultValuesData;
  defaultValuesText = s->defaultValuesText;
  scrollBarSuppressed = s->scrollBarSuppressed;
  dataKind = s->dataKind;
  if (s->variableName.IsEmpty()) variableName.Clear();
}
