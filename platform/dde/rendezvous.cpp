/*
 * Maps a service name to the path of its socket, checking the name before the folder is touched
 * and writing the result only on success.
 */
#include "platform/dde/rendezvous.hpp"

#include <sys/un.h>

#include "platform/dde/results.hpp"
#include "platform/files/temp_folder.hpp"

namespace zeq::dde {

bool isValidServiceName(std::string_view service) {
  if (service.empty() || service.size() > kMaxServiceName || service == "." || service == "..") return false;
  // With no "/" allowed, a name cannot lead out of the socket folder.
  for (const char c : service) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

int socketFolder(std::string& outPath) {
  return files::privateTempSubfolder("dde", outPath) == 0 ? kDone : kFolderRefused;
}

int serviceSocketPath(const std::string& service, std::string& outPath) {
  if (!isValidServiceName(service)) return kBadServiceName;
  std::string folder;
  if (int rc = socketFolder(folder); rc != kDone) return rc;
  std::string path = folder + "/" + service;
  // Equality is too long as well, because the terminating NUL needs the last byte.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return kPathTooLong;
  outPath = std::move(path);
  return kDone;
}

}  // namespace zeq::dde
