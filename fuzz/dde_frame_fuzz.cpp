// Any bytes as one packet of a DDE conversation: the decoder takes them as exactly one
// frame within its bounds or refuses them with a reason, and a frame it takes encodes back
// to the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dde/frame.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq::dde;
  const std::span<const std::uint8_t> packet(data, size);
  std::string error;
  const std::optional<Frame> frame = decodeFrame(packet, error);
  if (!frame) {
    require(!error.empty());
    return 0;
  }
  require(error.empty());
  require(size <= kMaxFrameSize && frame->name.size() <= kMaxNameSize);
  require(sentByClient(frame->type) || sentByServer(frame->type));
  require((frame->flags & ~kAdviseFlagMask) == 0 && static_cast<std::uint8_t>(frame->status) <= 2);
  const std::vector<std::uint8_t> again = encodeFrame(*frame);
  require(again.size() == size && std::equal(again.begin(), again.end(), packet.begin()));
  return 0;
}
