// Replays saved inputs through a fuzz target without libFuzzer, so that CTest runs every
// corpus with the normal compiler (and its sanitizers).
//   usage: <target>_replay FILE_OR_FOLDER...
// A folder stands for every regular file inside it, in name order. An empty or missing
// folder fails the run: a corpus that is not there tests nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool runFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t ran = 0;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> inputs;
      for (const auto& item : fs::directory_iterator(arg, ec)) {
        if (item.is_regular_file(ec)) inputs.push_back(item.path());
      }
      if (ec || inputs.empty()) {
        std::fprintf(stderr, "replay: %s holds no inputs\n", arg.c_str());
        status = 1;
        continue;
      }
      std::sort(inputs.begin(), inputs.end());
      for (const auto& input : inputs) {
        if (runFile(input))
          ++ran;
        else
          status = 1;
      }
    } else if (fs::is_regular_file(arg, ec)) {
      if (runFile(arg))
        ++ran;
      else
        status = 1;
    } else {
      std::fprintf(stderr, "replay: %s is missing\n", arg.c_str());
      status = 1;
    }
  }
  std::printf("replay: ran %zu inputs\n", ran);
  return status;
}
