#pragma once
// The chart document stream: tag 'CTDC' in the writer's byte order, version 9, the document
// record, the print record, the objects and the links, then the Unicode block (tag 'QUNI': the
// UTF-8 forms of the texts Mac Roman does not hold; absent when there are none) and a check
// block (tag 'QCRC' and the CRC-32 of the bytes before it) that streams of older writers lack. A stream of the other byte order is
// read by swapping; every length and count is checked against the bytes left before anything
// is made. The directory form (a 64-byte directory, then the sections: document, objects, links
// and the objects' Unicode texts) is what pictures and host fields carry after their own data.
#include <memory>
#include <string>
#include <vector>

#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

enum ChartFileError : int16_t {
  kErrNoTag = 17,         // no tag in either byte order, or too short for a directory
  kErrTooOld = 18,        // version below 7
  kErrTooNew = 19,        // version above 9
  kErrZeroRead = 1000,    // a read of zero or negative length
  kErrPastEnd = 1001,     // a read past the end of the bytes
  kErrZeroWrite = 1002,   // a write of zero or negative length
  kErrCheckSum = 1003,    // the check block does not match the bytes before it
  kErrGraphLayout = 1004, // a graph whose record has the layout of the other dimension's types
  kErrMissingObject = -36,  // a link names an object the stream does not hold
  kErrNoBlock = -50
};

constexpr uint32_t kChartTag = 0x43544443;  // 'CTDC'
constexpr uint32_t kChartVersion = 9;
constexpr uint32_t kCheckTag = 0x51435243;    // 'QCRC', after the links
constexpr uint32_t kUnicodeTag = 0x51554E49;  // 'QUNI', between the links and the check block
constexpr size_t kDirectorySize = 64;

Bytes WriteChartStream(const ChartDocument& document);
// Reads a whole stream; on failure the document's objects, links and print record are gone
// (its record keeps what was read).
int16_t ReadChartStream(const uint8_t* data, size_t size, ChartDocument& document);

// Offset of the directory's tag in the block (either byte order), or -1.
int64_t FindChartBlock(const uint8_t* data, size_t size, bool* swapped = nullptr);
// Whether the bytes hold a directory whose sections run past their end (chart data cut short).
bool HoldsCutChartBlock(const uint8_t* data, size_t size);
// Appends the directory form: the document section when `settings` is given (with the links
// when `withLinks`), the object section when `objects` is given.
int16_t AppendChartBlock(Bytes& block, const ChartDocument* settings,
                         const std::vector<const ChartObject*>* objects, bool withLinks);
// Reads the directory form found in the block; no tag gives 0 with both outputs empty.
int16_t ReadChartBlock(const uint8_t* data, size_t size, std::unique_ptr<ChartDocument>* document,
                       std::vector<std::unique_ptr<ChartObject>>* objects);
// Removes a directory form (and its sections) from the block; false when there is none.
bool RemoveChartBlock(Bytes& block);

// Files: saving writes a temporary file beside the target and renames it over the target, so
// that a failure leaves the old file or none. Errors are the stream's or -36 (input/output),
// -43 (no such file), -48 (cannot replace).
int16_t SaveChartFile(const ChartDocument& document, const std::string& path);
int16_t OpenChartFile(const std::string& path, ChartDocument& document);
// Picture files: 512 zero bytes, then the picture with its size word and frame big-endian.
int16_t WritePictFile(const Bytes& picture, const std::string& path);
int16_t ReadPictFile(const std::string& path, Bytes& picture);
// The file's bytes, all of them; the file system's code when it cannot be read.
int16_t ReadWholeFile(const std::string& path, Bytes& out);
// Writes bytes to a file through a temporary name.
int16_t WriteFileAtomically(const std::string& path, const Bytes& bytes);

}  // namespace qzchart
