#pragma once
// A file URL for a local absolute path, as LibreOffice takes its profile folder:
// everything but unreserved characters and '/' is percent-encoded. Header-only, so that
// the converter module, which links nothing of the program, shares it.
#include <string>

namespace zeq::files {

inline std::string fileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 0x0F];
    }
  }
  return url;
}

}  // namespace zeq::files
