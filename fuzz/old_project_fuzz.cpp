// Any bytes as a previous-generation project pair: the first byte tells how much of the
// rest is the ".res" (that fraction of 255), the remainder is the ".prj". Both go through
// the decoders the import uses, with no file access. Nothing may crash or read outside
// the input, and what comes out must keep the decoders' promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "store/old_project_files.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkRes(std::span<const std::uint8_t> res) {
  using namespace zeq::oldproject;
  std::vector<ResChunk> chunks;
  const bool ok = splitResChunks(res, chunks);
  std::size_t end = 0;
  for (const ResChunk& c : chunks) {
    require(c.dataOffset == end + kResChunkHeaderSize);
    require(c.dataOffset <= res.size() && c.length <= res.size() - c.dataOffset);
    end = c.dataOffset + c.length;
    zeq::HeaderLayout layout;
    const bool derived = layoutFromPageFormat(res.subspan(c.dataOffset, c.length), layout);
    // Whatever the words say, the layout can be laid out.
    require(layout.isUsable());
    if (!derived) require(layout == zeq::HeaderLayout());
  }
  if (ok) require(end == res.size());

  zeq::HeaderLayout page;
  const int rc = readResPageFormat(res, &page);
  require(rc == (ok ? 0 : kBadChunk));
  require(page.isUsable());
}

void checkPrj(std::span<const std::uint8_t> prj) {
  using namespace zeq::oldproject;
  PrjEntries list;
  decodePrjEntries(prj, list);
  require(list.entries.size() == prj.size() / kPrjEntrySize);
  require(list.tailLength == prj.size() % kPrjEntrySize);
  for (const PrjEntry& e : list.entries) {
    require(e.fileName.size() <= 255 && e.folder.size() <= 255);
    require(e.title.size() <= kMaxEntryTitle);
    zeq::DateStamp stamp;
    const bool set = dosDateStamp(e.date, e.time, stamp);
    require(set == stamp.isSet());
    if (set) require(stamp.date().size() == 10 && stamp.time().size() == 8);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::size_t resLength = rest.size() * data[0] / 255;
  checkRes(rest.first(resLength));
  checkPrj(rest.subspan(resLength));
  return 0;
}
