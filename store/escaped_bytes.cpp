/*
 * Walks the bytes once, copying stretches of kept bytes and writing an escape for each byte in
 * between.
 */
#include "store/escaped_bytes.hpp"

#include <cstdio>

#include "platform/codepage/codepage.hpp"

namespace zeq {

std::string escapeBytes(std::string_view bytes, EscapeOptions options) {
  std::string out;
  out.reserve(bytes.size());
  // Kept bytes are gathered into runs, so that a code page 437 run is converted at once.
  std::size_t runStart = 0;
  auto flush = [&](std::size_t end) {
    const std::string_view run = bytes.substr(runStart, end - runStart);
    if (options.cp437AsUtf8)
      out += codepage::cp437ToUtf8(run);
    else
      out += run;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool kept = c >= 0x20 && (options.cp437AsUtf8 || c < 0x7F) && !(options.quoteSafe && (c == '\\' || c == '"'));
    if (kept) continue;
    flush(i);
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
    out += buf;
    // The next run starts just past the escaped byte: for A, 0x01, B the flushes pass A and then
    // B, so the result is A\x01B.
    runStart = i + 1;
  }
  flush(bytes.size());
  return out;
}

}  // namespace zeq
