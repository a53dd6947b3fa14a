#pragma once
// Where a service listens: one socket per service, `<socket folder>/<service>`, the
// socket folder being the "dde" folder inside the private per-user folder
// (files::privateTempFolder: $XDG_RUNTIME_DIR/vantorq-<uid>, else below $TMPDIR). Client
// and server find it the same way, so a test points both at one XDG_RUNTIME_DIR.

#include <cstddef>
#include <string>
#include <string_view>

namespace zeq::dde {

inline constexpr std::size_t kMaxServiceName = 32;

// 1-32 ASCII letters, digits, "_", "-" or "."; "." and ".." are no names.
bool isValidServiceName(std::string_view service);

// The socket folder, made when missing (mode 0700) and accepted only as a folder of ours
// that is not a link and that no one else may enter: 0 or kFolderRefused.
int socketFolder(std::string& outPath);

// The path of a service's socket: 0, kBadServiceName, kFolderRefused, or kPathTooLong when
// it does not fit sun_path with its terminating NUL.
int serviceSocketPath(const std::string& service, std::string& outPath);

}  // namespace zeq::dde
