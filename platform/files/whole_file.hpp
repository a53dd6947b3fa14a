#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace zeq::files {

// Reads a whole file (or its first maxBytes when maxBytes is not 0) into out.
// 0, or -40 missing, -48 cannot open, -53 read error, -54 fewer bytes than its size.
int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = 0);

// The file's modification time: 0, or -40 when it cannot be read.
int fileModificationTime(const std::string& path, std::time_t& out);

}  // namespace zeq::files
