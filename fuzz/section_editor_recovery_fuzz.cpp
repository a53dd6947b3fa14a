// Any bytes as a recovery file: read into a record or refused with a reason, never
// anything else; a record read is written back as the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "store/recovery_file.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<Recovery> r = decodeRecovery(bytes, error);
  if (!r) {
    require(!error.empty());
    return 0;
  }
  require(encodeRecovery(*r) == bytes);
  return 0;
}
