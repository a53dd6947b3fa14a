#pragma once
// Files as the tests read and write them: whole, as bytes, without the code under test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::testing_support {

// The file's bytes; empty when it cannot be read (a test that needs the file checks).
// A read that fails part way (a /proc file of a process that has just ended gives ESRCH)
// makes the file buffer throw through the iterators: that too is a file that cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  const std::string bytes = readFile(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Creates or replaces the file with exactly `bytes`.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Whether anything is there under that name, a dangling link included.
inline bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The permission bits of the file itself (not of a link's target); 0 when there is none.
inline mode_t modeOf(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

#if defined(ZEQ_FIXTURES_DIR)
// A file of tests/fixtures/, named from there ("sections/x.mas").
inline std::string fixturePath(std::string_view relative) {
  return (std::filesystem::path(ZEQ_FIXTURES_DIR) / relative).string();
}

// A fixture's bytes; a fixture that cannot be read fails the test.
inline std::string readFixture(std::string_view relative) {
  const std::string path = fixturePath(relative);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "fixture missing: " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

}  // namespace zeq::testing_support
