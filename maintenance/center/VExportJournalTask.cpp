#include "maintenance/center/VExportJournalTask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "maintenance/archive/VFileDurability.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/CDBQzBase.h"

using namespace nexa;

namespace {

void AppendField(std::string& line, const std::string& text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string TwoDigits(int v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); }

}  // namespace

VExportJournalTask::VExportJournalTask(const std::string& journalPath, const std::string& textPath, CDBQzBase* base,
                                       VProgressIndicator* progress)
    : fBase(base), fJournalPath(journalPath), fTextPath(textPath), fProgress(progress) {
  SetName(VString("Exporting journal"));
}

VExportJournalTask::~VExportJournalTask() {
  if (fStream) std::fclose(fStream);
}

const char* VExportJournalTask::HeaderLine() { return "Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records"; }

std::string VExportJournalTask::FormatLine(const VParsedJournalOp& op, sLONG level) {
  std::string line(level > 0 ? size_t(level) : 0, '\t');
  auto field = [&line](const std::string& text, bool last = false) {
    AppendField(line, text);
    if (!last) line += ';';
  };
  field(op.operation.ToUTF8());
  field(op.action.ToUTF8());
  field(op.table.ToUTF8());
  field(op.primaryKey.ToUTF8());
  field(std::to_string(sLONG(uLONG(uLONG8(op.process) & 0xFFFFFFFFu))));
  field(std::to_string(op.size));
  // A record of the first kind has no time: its date stays empty.
  field(op.year > 0 ? TwoDigits(op.month) + "-" + TwoDigits(op.day) + "-" + std::to_string(op.year) : std::string());
  field(op.hour.ToUTF8());
  field(op.user.ToUTF8());
  field(op.value.ToUTF8());
  field(op.records.ToUTF8(), true);
  return line;
}

bool VExportJournalTask::Fail(VError err) {
  SetError(err);
  return false;
}

bool VExportJournalTask::DoInit() {
  if (VError err = fReader.Open(fJournalPath, &fCount, fProgress); err != VE_OK) return Fail(err);
  // A name of its own beside the text file: no other file is ever written over or removed.
  std::string work = fTextPath + ".XXXXXX";
  const int fd = ::mkstemp(work.data());
  if (fd < 0) return Fail(errno == ENOENT ? VE_FOLDER_NOT_FOUND : VE_FILE_CANNOT_CREATE);
  fWorkPath = work;
  // mkstemp makes the file private; the export gets the mode any new file of the user gets.
  if (::fchmod(fd, 0666 & ~GetProcessUmask()) != 0) {
    ::close(fd);
    return Fail(VE_FILE_CANNOT_CREATE);
  }
  fStream = ::fdopen(fd, "wb");
  if (!fStream) {
    ::close(fd);
    return Fail(VE_FILE_CANNOT_CREATE);
  }
  std::string header = HeaderLine();
  header += "\r\n";
  if (std::fwrite(header.data(), 1, header.size(), fStream) != header.size()) return Fail(VE_FILE_CANNOT_WRITE);
  if (fProgress) {
    fProgress->BeginSession(fCount, VString("Exporting journal"));
    fInSession = true;
  }
  return fCount > 0;
}

bool VExportJournalTask::DoRunStep() {
  if (!fStream || !fReader.IsOpen()) return Fail(VE_STREAM_NOT_OPENED);
  const sLONG8 next = fNext.load() + 1;
  DBQzJournalOperation op;
  if (VError err = fReader.GetOperation(next, op); err != VE_OK) return Fail(err);
  VRefPtr<VParsedJournalOp> parsed = MakeParsedJournalOp(op, fBase.Get());
  if (!parsed) return Fail(VE_MEMORY_FULL);
  // A closing operation is written at the level it closes to; an opening one raises the next.
  // The level may go below 0: a commit without its start leaves the lines after it unindented.
  if (JournalKindClosesTransaction(op.kind)) --fLevel;
  std::string line = FormatLine(*parsed, fLevel);
  line += "\r\n";
  if (JournalKindOpensTransaction(op.kind)) ++fLevel;
  if (std::fwrite(line.data(), 1, line.size(), fStream) != line.size()) return Fail(VE_FILE_CANNOT_WRITE);
  fNext.store(next);
  if (next % 64 == 0 && std::fflush(fStream) != 0) return Fail(VE_FILE_CANNOT_WRITE);
  if (fProgress && !fProgress->Progress(next)) return Fail(VE_USER_ABORTED);
  return next < fCount;
}

void VExportJournalTask::DoDeInit() {
  if (fProgress && fInSession) fProgress->EndSession();
  fInSession = false;
  fReader.Close();
  bool ok = GetError() == VE_OK && fStream;
  if (fStream) {
    ok = ok && std::fflush(fStream) == 0 && ::fsync(fileno(fStream)) == 0;
    ok = std::fclose(fStream) == 0 && ok;
    fStream = nullptr;
  }
  if (ok && std::rename(fWorkPath.c_str(), fTextPath.c_str()) != 0) ok = false;
  if (ok) {
    SyncParentFolder(fTextPath);  // the new name itself made durable
  } else {
    SetError(VE_FILE_CANNOT_WRITE);  // kept when an error came first
    if (!fWorkPath.empty()) std::remove(fWorkPath.c_str());
  }
  fBase = nullptr;
}
