// Any bytes as a series file: the reader refuses them or returns texts that all lie
// inside the file, and the texts it returns, written again, read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/files/file.hpp"
#include "store/series_file.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq;
  const auto read = series::readSeriesFile(std::span<const std::uint8_t>(data, size));
  if (!read) return 0;
  std::size_t total = 0;
  for (const auto& text : *read) total += text ? text->size() : 0;
  require(total + 4 * (read->size() + 1) <= size);

  files::MemoryFile file;
  series::SeriesFileWriter writer(file);
  require(writer.begin(static_cast<std::uint32_t>(read->size())) == 0);
  for (std::size_t i = 0; i < read->size(); ++i) {
    const auto& text = (*read)[i];
    require(writer.add(static_cast<std::uint32_t>(i + 1), text ? *text : std::string()) == (text && !text->empty()));
  }
  const auto again = series::readSeriesFile(file.data());
  require(again.has_value() && again->size() == read->size());
  for (std::size_t i = 0; i < read->size(); ++i) {
    const auto& before = (*read)[i];
    const auto& after = (*again)[i];
    if (before && !before->empty())
      require(after && *after == *before);
    else
      require(!after);
  }
  return 0;
}
