/*
 * Writes a transcript as one JSON object per line to a file that open() empties first; until an
 * open() succeeds, record() does nothing.
 */
#include "tools/section_editor/transcript.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"

namespace zeq::section_editor {

Transcript::~Transcript() {
  if (fd_ >= 0) ::close(fd_);
}

bool Transcript::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The old file is closed only after the new one has opened, so a failed open() leaves recording
  // on the old one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

void Transcript::record(std::string_view type, std::string_view topic, std::string_view key, std::string_view name,
                        const std::string* data) {
  if (fd_ < 0) return;
  nlohmann::ordered_json line;
  line["type"] = std::string(type);
  line["topic"] = codepage::hostToUtf8(topic);
  // With an empty key the name is not written.
  if (!key.empty()) line[std::string(key)] = codepage::hostToUtf8(name);
  if (data) line["data"] = codepage::hostToUtf8(*data);
  // dump() escapes line breaks inside values, so the added one is the only one in the record.
  const std::string text = line.dump() + "\n";
  // One write per line: a reader never meets half of one.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace zeq::section_editor
