// A stand-in for the WordPerfect converter the installer runs: "6 SOURCE TARGET" writes a
// marked copy of SOURCE to TARGET. FAKE_WPD_MODE chooses a failure instead: "exit1"
// (nothing written, status 1), "none" (nothing written, status 0), "partial" (half a
// file, status 1), "sleep" (waits far past any time-out).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "6") != 0) {
    std::fprintf(stderr, "usage: %s 6 SOURCE TARGET\n", argv[0]);
    return 2;
  }
  const char* mode = std::getenv("FAKE_WPD_MODE");
  const std::string m = mode ? mode : "";
  if (m == "sleep") {
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
  }
  if (m == "exit1") return 1;
  if (m == "none") return 0;
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return 3;
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string converted = "WPD-CONVERTED\n" + source;
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  if (m == "partial") {
    out << converted.substr(0, converted.size() / 2);
    return 1;
  }
  out << converted;
  return out ? 0 : 4;
}
