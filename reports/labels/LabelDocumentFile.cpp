#include "reports/labels/LabelDocumentFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <cstring>

#include "legacy/compat/CIFF_File.h"
#include "platform/fundus/VPtrStream.h"
#include "reports/labels/LabelDocument.h"

using namespace nexa;

namespace {

constexpr sLONG kLdfDesc = IFFTag('D', 'e', 's', 'c');
constexpr sLONG kLdfBloc = IFFTag('B', 'l', 'o', 'c');
constexpr sLONG kLdfPrnt = IFFTag('P', 'R', 'N', 'T');
constexpr sLONG kLdfPict = IFFTag('P', 'I', 'C', 'T');
constexpr sLONG kLdfFfts = IFFTag('F', 'F', 'T', 'S');
constexpr sLONG kLdfText = IFFTag('T', 'E', 'X', 'T');
constexpr sLONG kLdfElem = IFFTag('E', 'l', 'e', 'm');
constexpr sLONG kLdfOldBlocSize = 610;
constexpr sLONG kLdfVersion6ElemSize = 423;
// No chunk of a label file comes near this; a larger one is not loaded.
constexpr sLONG kLdfMaxChunk = 16 * 1024 * 1024;

// Bytes in the machine's order, and the swaps of a file in the other order.
template <typename T>
void LdfPut(std::vector<uBYTE>& b, size_t at, T value) {
  std::memcpy(b.data() + at, &value, sizeof value);
}

template <typename T>
T LdfGet(const std::vector<uBYTE>& b, size_t at) {
  T value{};
  if (at + sizeof value <= b.size()) std::memcpy(&value, b.data() + at, sizeof value);
  return value;
}

void LdfSwapUnits(std::vector<uBYTE>& b, size_t from, size_t count, size_t unit) {
  for (size_t at = from; at + unit <= from + count && at + unit <= b.size(); at += unit)
    std::reverse(b.begin() + long(at), b.begin() + long(at + unit));
}

void LdfPutRect(std::vector<uBYTE>& b, size_t at, const QzLabelRect& r) {
  for (int i = 0; i < 4; ++i) LdfPut<sWORD>(b, at + 2 * size_t(i), r[size_t(i)]);
}

QzLabelRect LdfGetRect(const std::vector<uBYTE>& b, size_t at) {
  return {LdfGet<sWORD>(b, at), LdfGet<sWORD>(b, at + 2), LdfGet<sWORD>(b, at + 4), LdfGet<sWORD>(b, at + 6)};
}

template <size_t N>
void LdfPutBytes(std::vector<uBYTE>& b, size_t at, const std::array<uBYTE, N>& bytes) {
  std::memcpy(b.data() + at, bytes.data(), N);
}

// A name field as it is, its length byte kept within the field (width - 1).
template <size_t N>
std::array<uBYTE, N> LdfGetName(const std::vector<uBYTE>& b, size_t at) {
  std::array<uBYTE, N> name{};
  if (at + N <= b.size()) std::memcpy(name.data(), b.data() + at, N);
  name[0] = uBYTE(std::min<size_t>(name[0], N - 1));
  return name;
}

sLONG LdfPutChunk(CIFF_File& file, sLONG id, const std::vector<uBYTE>& bytes) {
  return file.PutChunk(id, sLONG(bytes.size()), bytes.data());
}

std::vector<uBYTE> LdfBloc(const LabelDocument& d) {
  std::vector<uBYTE> b(kLabelBlocSize, 0);
  const QzLabelRect rects[7] = {d.previewArea1, d.previewArea2, d.paper, d.page, d.previewMargins, d.labelFrame, d.editingArea};
  for (size_t i = 0; i < 7; ++i) LdfPutRect(b, 8 * i, rects[i]);
  b[56] = d.sizeMode, b[57] = d.horizontalSheet, b[58] = d.fillDown, b[59] = d.methodPerLabel;
  const sWORD words[16] = {d.currentTool,  d.dropTarget,  d.lastHit,       d.labelWidth,    d.labelHeight, d.firstLabel,
                           d.rows,         d.columns,     d.topMargin,     d.bottomMargin,  d.leftMargin,  d.rightMargin,
                           d.horizontalGap, d.verticalGap, d.labelsPerRecord, d.layoutForm};
  for (size_t i = 0; i < 16; ++i) LdfPut<sWORD>(b, 60 + 2 * i, words[i]);
  LdfPutBytes(b, 92, d.layoutFormName);
  LdfPutBytes(b, 134, d.reservedName);
  LdfPutBytes(b, 176, d.methodName);
  for (size_t i = 0; i < 3; ++i) LdfPut<sLONG>(b, 218 + 4 * i, d.reserved[i]);
  // Stored 3 up; any stored value reads and writes back (wrapping, never overflowing).
  LdfPut<sLONG>(b, 230, sLONG(uLONG(d.unit) + 3u));
  LdfPutBytes(b, 234, d.documentName);
  return b;
}

std::vector<uBYTE> LdfElem(const LabelElement& e) {
  std::vector<uBYTE> b(kLabelElemSize, 0);
  const QzLabelRect shifted = {sWORD(e.bounds[0] - kLabelBoundsShiftV), sWORD(e.bounds[1] - kLabelBoundsShiftH),
                               sWORD(e.bounds[2] - kLabelBoundsShiftV), sWORD(e.bounds[3] - kLabelBoundsShiftH)};
  LdfPutRect(b, 0, shifted);
  LdfPutBytes(b, 8, e.framePattern);
  LdfPutBytes(b, 16, e.fillPattern);
  b[24] = e.style;
  LdfPut<sWORD>(b, 25, e.textLength);
  LdfPutBytes(b, 27, e.format);
  LdfPutBytes(b, 69, e.fontName);
  const sWORD words[12] = {e.font,    e.lineWidth,     e.frameBackColor, e.frameColor, e.reservedWord, e.size,
                           e.justification, e.kind, e.fillBackColor,  e.fillColor,  e.fieldType,    sWORD(e.fields.size())};
  for (size_t i = 0; i < 12; ++i) LdfPut<sWORD>(b, 111 + 2 * i, words[i]);
  for (size_t i = 0; i < 4; ++i) LdfPut<sLONG>(b, 135 + 4 * i, e.reserved[i]);
  return b;
}

// The FORM 'ETIQ' reader: the document is filled in place as the chunks come.
class LabelDocumentReader : public CIFF_File {
 public:
  LabelDocumentReader(VStream* stream, LabelDocument& document) : CIFF_File(stream), fDocument(document) {}
  sLONG GetForm(IFFGroupContext* context) override;
  sLONG GetList(IFFGroupContext*) override { return ReadList(); }
  bool BroughtPrintSettings() const { return fPrintSettings; }

 private:
  sLONG ReadLabelDocumentChunks();
  sLONG ReadChunk(std::vector<uBYTE>& out);
  void ReadBloc(std::vector<uBYTE>& b, bool swap);
  void ReadElem(std::vector<uBYTE>& b, bool swap);

  LabelDocument& fDocument;
  sWORD fVersion = 0;
  sLONG fAnnounced = -1;  // -1 until 'Desc'
  bool fStop = false;
  bool fPrintSettings = false;
  bool fHasPicture = false, fHasFields = false, fHasText = false;
  std::vector<uBYTE> fPicture, fFields, fText;
};

sLONG LabelDocumentReader::GetForm(IFFGroupContext* context) {
  if (context->subtype != kLabelFormType) return 0;
  IFFGroupContext inside;
  sLONG err = OpenReadGroup(&inside);
  if (err == 0) err = ReadLabelDocumentChunks();
  CloseReadGroup();
  return err;
}

sLONG LabelDocumentReader::ReadChunk(std::vector<uBYTE>& out) {
  const sLONG size = IFFChunkBytesLeft(GetCurrentContext());
  if (size < 0 || size > kLdfMaxChunk) return kIFFBadForm;
  out.assign(size_t(size), 0);
  return size ? ReadBytes(out.data(), size) : 0;
}

void LabelDocumentReader::ReadBloc(std::vector<uBYTE>& b, bool swap) {
  LabelDocument& d = fDocument;
  const bool old = fVersion < 67;
  const size_t tail = old ? 338 : 218;  // the old layout keeps a print record before the values
  if (swap) {
    LdfSwapUnits(b, 0, 56, 2);
    LdfSwapUnits(b, 60, 32, 2);
    LdfSwapUnits(b, tail, 16, 4);
  }
  QzLabelRect* rects[7] = {&d.previewArea1, &d.previewArea2, &d.paper, &d.page, &d.previewMargins, &d.labelFrame, &d.editingArea};
  for (size_t i = 0; i < 7; ++i) *rects[i] = LdfGetRect(b, 8 * i);
  d.sizeMode = b[56], d.horizontalSheet = b[57], d.fillDown = b[58], d.methodPerLabel = b[59];
  sWORD* words[16] = {&d.currentTool,  &d.dropTarget,  &d.lastHit,      &d.labelWidth,      &d.labelHeight, &d.firstLabel,
                      &d.rows,         &d.columns,     &d.topMargin,    &d.bottomMargin,    &d.leftMargin,  &d.rightMargin,
                      &d.horizontalGap, &d.verticalGap, &d.labelsPerRecord, &d.layoutForm};
  for (size_t i = 0; i < 16; ++i) *words[i] = LdfGet<sWORD>(b, 60 + 2 * i);
  d.layoutFormName = LdfGetName<42>(b, 92);
  d.reservedName = LdfGetName<42>(b, 134);
  d.methodName = LdfGetName<42>(b, 176);
  for (size_t i = 0; i < 3; ++i) d.reserved[i] = LdfGet<sLONG>(b, tail + 4 * i);
  d.unit = sLONG(uLONG(LdfGet<sLONG>(b, tail + 12)) - 3u);
  d.documentName = LdfGetName<256>(b, tail + 16);
  d.ResetTransient();
}

void LabelDocumentReader::ReadElem(std::vector<uBYTE>& b, bool swap) {
  LabelElement e;
  size_t at = 0;
  if (swap) LdfSwapUnits(b, 0, 8, 2);
  e.bounds = LdfGetRect(b, 0);
  std::memcpy(e.framePattern.data(), b.data() + 8, 8);
  std::memcpy(e.fillPattern.data(), b.data() + 16, 8);
  e.style = b[24];
  if (fVersion == 6) {
    const sLONG length = std::min<sLONG>(b[25], 255);
    e.text.assign(b.begin() + 26, b.begin() + 26 + length);
    e.textLength = sWORD(length);
    at = 25 + 256;
  } else {
    e.textLength = LdfGet<sWORD>(b, 25);  // as written: taken raw in either order
    at = 27;
  }
  e.format = LdfGetName<42>(b, at);
  e.fontName = LdfGetName<42>(b, at + 42);
  at += 84;
  const size_t wordCount = fVersion == 6 ? 11 + 10 : 12;
  if (swap) LdfSwapUnits(b, at, 2 * wordCount, 2);
  sWORD* words[12] = {&e.font, &e.lineWidth,     &e.frameBackColor, &e.frameColor, &e.reservedWord, &e.size,
                      &e.justification, &e.kind, &e.fillBackColor,  &e.fillColor,  &e.fieldType,    &e.fieldCount};
  for (size_t i = 0; i < 11; ++i) *words[i] = LdfGet<sWORD>(b, at + 2 * i);
  if (fVersion == 6) {
    for (size_t pair = 0; pair < 5; ++pair) {
      const sWORD table = LdfGet<sWORD>(b, at + 22 + 4 * pair), field = LdfGet<sWORD>(b, at + 24 + 4 * pair);
      if (table != 0) e.fields.emplace_back(table, field);
    }
  } else {
    e.fieldCount = LdfGet<sWORD>(b, at + 22);
  }
  at += 2 * wordCount;
  if (swap) LdfSwapUnits(b, at, 16, 4);
  for (size_t i = 0; i < 4; ++i) e.reserved[i] = LdfGet<sLONG>(b, at + 4 * i);

  if (e.kind == kLabelPicture && fHasPicture) e.picture = fPicture;
  if (fVersion > 64 && fHasFields) {
    if (e.kind == kLabelFieldList)
      for (size_t i = 0; i + 4 <= fFields.size(); i += 4)
        e.fields.emplace_back(LdfGet<sWORD>(fFields, i), LdfGet<sWORD>(fFields, i + 2));
  }
  if (fHasText && (e.kind == kLabelText || e.kind == kLabelFieldList)) {
    e.text = fText;
    e.textLength = sWORD(std::min<size_t>(fText.size(), 32767));
  }
  // The list the element holds is the one counted.
  e.fieldCount = sWORD(e.fields.size());
  e.selected = e.inside = 0;
  if (fVersion == 67) {
    e.bounds[0] = sWORD(e.bounds[0] + kLabelBoundsShiftV), e.bounds[2] = sWORD(e.bounds[2] + kLabelBoundsShiftV);
    e.bounds[1] = sWORD(e.bounds[1] + kLabelBoundsShiftH), e.bounds[3] = sWORD(e.bounds[3] + kLabelBoundsShiftH);
  } else if (fVersion == 6) {
    e.bounds[1] = sWORD(e.bounds[1] + kLabelVersion6ShiftH), e.bounds[3] = sWORD(e.bounds[3] + kLabelVersion6ShiftH);
  }
  fDocument.AddElement(e);
  fHasPicture = fHasFields = fHasText = false;
  fPicture.clear(), fFields.clear(), fText.clear();
  if (fDocument.GetElementCount() >= fAnnounced) fStop = true;
}

sLONG LabelDocumentReader::ReadLabelDocumentChunks() {
  const bool swap = GetCurrentContext()->swap != 0;
  while (!fStop) {
    const sLONG id = GetChunkHeader();
    if (id < 0) return id == kIFFEndMark ? 0 : id;
    std::vector<uBYTE> bytes;
    if (id == kLdfDesc) {
      sWORD desc[2] = {0, 0};
      if (IFFChunkBytesLeft(GetCurrentContext()) < 4) return 0;
      const sLONG err = ReadWords(desc, 4);
      if (err < 0) return err;
      if ((desc[0] != 67 && desc[0] != 65 && desc[0] != 6) || desc[1] < 0 || desc[1] > kLabelMaxElements) return 0;
      fVersion = desc[0];
      fAnnounced = desc[1];
      fDocument.DeleteElements();
      fDocument.elements.reserve(size_t(fAnnounced) + 1);
    } else if (id == kLdfBloc) {
      // Before 'Desc' the layout's version is unknown: nothing to read it by.
      if (fAnnounced < 0) continue;
      const sLONG expected = fVersion < 67 ? kLdfOldBlocSize : kLabelBlocSize;
      if (IFFChunkBytesLeft(GetCurrentContext()) < expected) return kIFFBadForm;
      bytes.assign(size_t(expected), 0);
      const sLONG err = ReadBytes(bytes.data(), expected);
      if (err < 0) return err;
      ReadBloc(bytes, swap);
      if (fDocument.GetElementCount() == 0 && fAnnounced == 0) fStop = true;
    } else if (id == kLdfPrnt) {
      if (!fDocument.printSettings.empty()) continue;
      const sLONG err = ReadChunk(bytes);
      if (err < 0) return err;
      if (bytes.size() >= 120) {
        bytes.resize(120);
        fDocument.printSettings = bytes;
        fPrintSettings = true;
      }
    } else if (id == kLdfPict || id == kLdfText || (id == kLdfFfts && fVersion > 64)) {
      const sLONG err = ReadChunk(bytes);
      if (err < 0) return err;
      if (id == kLdfPict) {
        if (swap) LdfSwapUnits(bytes, 0, std::min<size_t>(10, bytes.size()), 2);
        fPicture = std::move(bytes), fHasPicture = true;
      } else if (id == kLdfText) {
        fText = std::move(bytes), fHasText = true;
      } else {
        if (swap) LdfSwapUnits(bytes, 0, bytes.size(), 2);
        fFields = std::move(bytes), fHasFields = true;
      }
    } else if (id == kLdfElem) {
      // Never stored before 'Desc' nor past the count it announced.
      if (fAnnounced < 0 || fDocument.GetElementCount() >= fAnnounced) continue;
      const sLONG expected = fVersion == 6 ? kLdfVersion6ElemSize : kLabelElemSize;
      if (IFFChunkBytesLeft(GetCurrentContext()) < expected) return kIFFBadForm;
      bytes.assign(size_t(expected), 0);
      const sLONG err = ReadBytes(bytes.data(), expected);
      if (err < 0) return err;
      ReadElem(bytes, swap);
    }
  }
  return 0;
}

}  // namespace

sLONG WriteLabelDocument(const LabelDocument& document, CIFF_File& file) {
  IFFGroupContext form;
  sLONG err = file.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, kLabelFormType, &form);
  if (err != 0) return 0;  // nothing begun: nothing to report but the beep the caller sounds
  std::vector<uBYTE> desc(4);
  LdfPut<sWORD>(desc, 0, kLabelFileVersion);
  LdfPut<sWORD>(desc, 2, document.GetElementCount());
  err = LdfPutChunk(file, kLdfDesc, desc);
  if (err == 0) err = LdfPutChunk(file, kLdfBloc, LdfBloc(document));
  if (err == 0) err = LdfPutChunk(file, kLdfPrnt, document.printSettings);
  for (sWORD n = 1; err == 0 && n <= document.GetElementCount(); ++n) {
    const LabelElement& e = document.Element(n);
    if (e.kind == kLabelPicture && !e.picture.empty()) err = LdfPutChunk(file, kLdfPict, e.picture);
    if (err == 0 && !e.fields.empty()) {
      std::vector<uBYTE> fields(e.fields.size() * 4);
      for (size_t i = 0; i < e.fields.size(); ++i) {
        LdfPut<sWORD>(fields, 4 * i, e.fields[i].first);
        LdfPut<sWORD>(fields, 4 * i + 2, e.fields[i].second);
      }
      err = LdfPutChunk(file, kLdfFfts, fields);
    }
    if (err == 0 && !e.text.empty()) err = LdfPutChunk(file, kLdfText, e.text);
    if (err == 0) err = LdfPutChunk(file, kLdfElem, LdfElem(e));
  }
  const sLONG closed = file.EndWriteGroup();
  return err != 0 ? err : closed;
}

sLONG WriteLabelDocumentBytes(const LabelDocument& document, std::vector<uBYTE>& out) {
  out.clear();
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK) return kIFFIOError;
  CIFF_File file(&stream);
  IFFGroupContext top;
  sLONG err = file.OpenWrite(&top, kIFFSizeUnknown);
  if (err == 0) err = WriteLabelDocument(document, file);
  stream.CloseWriting();
  if (err == 0) {
    const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
    out.assign(p, p + stream.GetDataSize());
  }
  return err;
}

sLONG ReadLabelDocumentBytes(LabelDocument& document, const std::vector<uBYTE>& bytes) {
  VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
  stream.OpenReading();
  // The document's print settings are set aside: the file's replace them, or they come back.
  std::vector<uBYTE> kept = std::move(document.printSettings);
  document.printSettings.clear();
  LabelDocumentReader reader(&stream, document);
  sLONG err = reader.ReadFile();
  if (err == kIFFDone) err = 0;
  if (!reader.BroughtPrintSettings()) document.printSettings = std::move(kept);
  document.elements[0].kind = -9999;
  stream.CloseReading();
  return err;
}

sLONG SnapshotLabelDocument(const LabelDocument& document, std::vector<uBYTE>& slot) {
  return WriteLabelDocumentBytes(document, slot);
}

sLONG UndoLabelEdit(LabelDocument& document, std::vector<uBYTE>& slot) {
  std::vector<uBYTE> now;
  sLONG err = WriteLabelDocumentBytes(document, now);
  if (err != 0) return err;
  err = ReadLabelDocumentBytes(document, slot);
  slot = std::move(now);
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) document.Element(n).selected = 0;
  document.labelDrawn = 0;
  return err;
}

int SaveLabelDocumentFile(const LabelDocument& document, const std::string& path) {
  std::vector<uBYTE> bytes;
  if (WriteLabelDocumentBytes(document, bytes) != 0) return EIO;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  // The file gets the mode a newly made one would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += size_t(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}
