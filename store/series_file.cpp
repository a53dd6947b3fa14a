/*
 * Writes and reads a file of texts found through a table of offsets. A writer needs begin before
 * add, since begin sets the count and the end where texts are appended. Entries whose write failed
 * stay queued in toZero_ until finish clears them.
 */
#include "store/series_file.hpp"

#include <array>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "platform/files/file.hpp"

namespace zeq::series {

namespace {

constexpr std::uint64_t kWord = 4;

int writeWord(files::File& file, std::uint64_t at, std::uint32_t value) {
  std::array<std::uint8_t, kWord> word{};
  bytes::ByteWriter w(word);
  w.u32(value);
  return file.write(at, word);
}

}  // namespace

int SeriesFileWriter::begin(std::uint32_t count) {
  count_ = count;
  // One word for the count and one for each entry: a count of 3 makes 16 bytes, so the first text
  // starts at 16.
  std::vector<std::uint8_t> head((static_cast<std::size_t>(count) + 1) * kWord, 0);
  bytes::ByteWriter w(head);
  w.u32(count);
  end_ = head.size();
  return file_.write(0, head);
}

int SeriesFileWriter::finish() {
  while (!toZero_.empty()) {
    // An entry leaves the queue only after its zero is written; a failure keeps it for the next
    // call.
    if (const int rc = writeWord(file_, toZero_.back() * kWord, 0); rc != 0) return rc;
    toZero_.pop_back();
  }
  return 0;
}

bool SeriesFileWriter::add(std::uint32_t index, std::string_view text) {
  finish();
  if (text.empty() || index < 1 || index > count_) return false;
  // The end of the text is checked, not just its start, so the next offset still fits in 32 bits.
  if (end_ + text.size() > UINT32_MAX) return false;
  // The text first, its entry only once it is all there: an entry never points at a
  // text cut short.
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  if (file_.write(end_, std::span<const std::uint8_t>(data, text.size())) != 0) {
    file_.truncate(end_);
    return false;
  }
  if (writeWord(file_, index * kWord, static_cast<std::uint32_t>(end_)) != 0) {
    file_.truncate(end_);
    toZero_.push_back(index);
    finish();
    return false;
  }
  end_ += text.size();
  return true;
}

std::optional<std::vector<std::optional<std::string>>> readSeriesFile(std::span<const std::uint8_t> b) {
  const std::uint64_t size = b.size();
  bytes::ByteReader r(b);
  const std::uint64_t count = r.u32();
  if (r.failed()) return std::nullopt;
  const std::uint64_t tableEnd = (count + 1) * kWord;
  // Checked before the vectors are sized, so a huge count in a short file allocates nothing.
  if (tableEnd > size) return std::nullopt;
  std::vector<std::uint64_t> offsets(count);
  std::uint64_t last = tableEnd;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t o = r.u32();
    if (o != 0 && (o < last || o > size)) return std::nullopt;
    if (o != 0) last = o;
    offsets[i] = o;
  }
  std::vector<std::optional<std::string>> out(count);
  std::uint64_t next = size;
  // Going backwards gives each text its end: with offsets 16, 0, 20 and size 25, entry 3 takes 20
  // to 25 and entry 1 takes 16 to 20.
  for (std::uint64_t i = count; i-- > 0;) {
    if (offsets[i] == 0) continue;
    out[i] = std::string(reinterpret_cast<const char*>(b.data() + offsets[i]), next - offsets[i]);
    next = offsets[i];
  }
  return out;
}

std::optional<std::string> nthSeriesText(const std::vector<std::optional<std::string>>& entries, int n) {
  if (n < 1) return std::nullopt;
  for (const auto& e : entries)
    if (e && --n == 0) return *e;
  return std::nullopt;
}

}  // namespace zeq::series
