// What a server answers the client's file transfers: the list of a folder (file descriptions
// until an empty name), a download (its announced size, then data frames until an empty one) and
// an upload (each chunk answered). The first byte chooses the transfer.
#include <vector>

#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "platform/fundus/VTask.h"

QZ_FUZZ_TARGET(cs_file_transfer) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const int transfer = data[0] % 3;
  QzFuzzLoopbackPeer peer(data + 1, size - 1);
  {
    QzFuzzRequestDatabase database;
    VRefPtr<VQzConnection> connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(peer.GetEndPoint()));
    if (transfer == 0) {
      std::vector<VRemoteFileInfo> files;
      RequestServerFileList(&database, connection.Get(), 1, files);
    } else if (transfer == 1) {
      std::vector<char> file;
      DownloadServerFile(&database, connection.Get(), 1, VString("Resources/a.txt"), file);
    } else {
      // Small chunks, so that the answers between them count.
      const char bytes[40] = "the data of an uploaded file, in chunks";
      UploadServerFile(&database, connection.Get(), 1, VString("Resources/b.txt"), bytes, sizeof bytes, 8);
    }
    connection->Close();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
