#pragma once
// Bytes from files shown in messages and diagnostic listings: whatever would not show as
// itself (control bytes, and by default everything outside printable ASCII) as \xNN.

#include <string>
#include <string_view>

namespace zeq {

struct EscapeOptions {
  // '\' and '"' as \xNN too, so that a text shown between quotes reads back unambiguously.
  bool quoteSafe = false;
  // Bytes from 0x7F on kept, shown as their code page 437 characters in UTF-8; only the
  // control bytes below 0x20 are escaped. Otherwise only 0x20-0x7E stay as they are.
  bool cp437AsUtf8 = false;
};

// `bytes` with each byte the options do not keep written as \xNN (two upper-case digits).
std::string escapeBytes(std::string_view bytes, EscapeOptions options = {});

}  // namespace zeq
