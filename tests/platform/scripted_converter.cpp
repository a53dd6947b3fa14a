// A converter module for the tests, driven by a script inside the document it converts.
// It accepts files whose first line is kMagic, alone or after the first bytes of a Write
// file (31 BE) or of a compound file (D0 CF 11 E0 A1 B1 1A E1), so that the type detector
// routes such files to it; each later line is one step:
//   block N        hand over N bytes (at most the shared block's size)
//   blocks K N     hand over K blocks of N bytes
//   empty          call the output callback with 0 bytes (a poll)
//   poll           poll every millisecond until the program cancels
//   pause MS       sleep MS milliseconds before the next step
//   fail [REASON]  return an error now; ConverterErrorText32 then gives REASON
//   refuse         IsFormatCorrect32 answers 0
//   log PATH       append one line to PATH when ForeignToRtf32 returns:
//                  "module NAME result R blocks B callback C" (NAME the module's file
//                  name, C the callback result that stopped it)
//   describe PATH  append to PATH, before the first step, what crossed the interface:
//                  InitConverter32's arguments and each block ForeignToRtf32 was given
// Byte i of the output (counted over the whole conversion) is 'a' + i % 26, so a reader
// can check that nothing was lost, doubled or reordered.
// Built with ZEQ_SCRIPTED_NO_FORMAT_TEST it exports neither IsFormatCorrect32 nor
// ConverterErrorText32.
// RtfToForeign32 writes every byte it is given to the target file unchanged.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/converters/converter_abi.h"

namespace {

constexpr std::string_view kMagic = "scripted-converter";

bool readScript(const char* path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line)) return false;
  static constexpr std::string_view kCompound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::string_view first(line);
  if (first.substr(0, kCompound.size()) == kCompound)
    first.remove_prefix(kCompound.size());
  else if (first.size() >= 2 && (first[0] == '\x31' || first[0] == '\x32') && first[1] == '\xBE')
    first.remove_prefix(2);
  if (first != kMagic) return false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return true;
}

// The reason of the last failure, for ConverterErrorText32.
char lastReason[256];

// The module's own file name. The program loads a module through /proc/self/fd/N, which
// is the name the dynamic loader keeps; the file behind it is read while it is open,
// during the load.
char moduleName[256] = "?";

__attribute__((constructor)) void rememberModuleName() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&rememberModuleName), &info) == 0 || info.dli_fname == nullptr) return;
  std::string name = info.dli_fname;
  if (name.rfind("/proc/self/fd/", 0) == 0) {
    char target[4096];
    const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
    if (n > 0) name.assign(target, static_cast<std::size_t>(n));
  }
  name = name.substr(name.find_last_of('/') + 1);
  std::snprintf(moduleName, sizeof moduleName, "%s", name.c_str());
}

const char* pathOf(const ZeqConverterBlock* block) {
  if (block == nullptr || block->data == nullptr || block->size == 0) return nullptr;
  const char* text = static_cast<const char*>(block->data);
  return std::memchr(text, 0, block->size) != nullptr ? text : nullptr;
}

// What InitConverter32 was given, for "describe".
bool gInitWindowNull = false;
std::string gInitName = "(not called)";

std::string blockText(const char* what, const ZeqConverterBlock* block) {
  if (block == nullptr) return std::string(what) + " null\n";
  std::string out =
      std::string(what) + " size " + std::to_string(block->size) + " length " + std::to_string(block->length);
  if (block->data == nullptr) return out + " data null\n";
  const char* data = static_cast<const char*>(block->data);
  const bool zeroed = std::all_of(data, data + block->size, [](char c) { return c == 0; });
  const bool terminated = block->length < block->size && data[block->length] == 0;
  return out + (zeroed ? " zeroed" : "") + (terminated ? " terminated" : "") + "\n";
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t InitConverter32(void* mainWindow, const char* name) {
  gInitWindowNull = mainWindow == nullptr;
  gInitName = name != nullptr ? name : "(null)";
  return 0;
}

#ifndef ZEQ_SCRIPTED_NO_FORMAT_TEST
__attribute__((visibility("default"))) int32_t IsFormatCorrect32(ZeqConverterBlock* fileName,
                                                                 ZeqConverterBlock* /*className*/) {
  const char* path = pathOf(fileName);
  std::vector<std::string> lines;
  if (path == nullptr || !readScript(path, lines)) return 0;
  for (const auto& line : lines)
    if (line == "refuse") return 0;
  return 1;
}
#endif

__attribute__((visibility("default"))) int32_t ForeignToRtf32(ZeqConverterBlock* fileName, void* reserved,
                                                              ZeqConverterBlock* shared, ZeqConverterBlock* className,
                                                              ZeqConverterBlock* subset, ZeqOutputCallback output) {
  const char* path = pathOf(fileName);
  std::vector<std::string> lines;
  lastReason[0] = '\0';
  if (path == nullptr || !readScript(path, lines) || shared == nullptr || shared->data == nullptr) return 2;
  std::string logPath;
  for (const auto& line : lines) {
    if (line.rfind("log ", 0) == 0) logPath = line.substr(4);
    if (line.rfind("describe ", 0) == 0) {
      if (FILE* out = std::fopen(line.substr(9).c_str(), "a")) {
        const std::string text = std::string("init window ") + (gInitWindowNull ? "null" : "set") + " name " +
                                 gInitName + "\n" + blockText("file", fileName) + "file text " + path + "\n" +
                                 "reserved " + (reserved == nullptr ? "null" : "set") + "\n" +
                                 blockText("shared", shared) + blockText("class", className) +
                                 blockText("subset", subset);
        std::fputs(text.c_str(), out);
        std::fclose(out);
      }
    }
  }

  unsigned long long offset = 0;
  long blocksDone = 0;
  int32_t result = 0;
  int32_t stoppedBy = 0;
  auto hand = [&](long n) {
    if (n < 0 || static_cast<std::size_t>(n) > shared->size) return false;
    char* data = static_cast<char*>(shared->data);
    for (long i = 0; i < n; ++i) data[i] = static_cast<char>('a' + (offset++ % 26));
    const int32_t r = output(static_cast<int32_t>(n), 50);
    if (r != 0) {
      stoppedBy = r;
      return false;
    }
    ++blocksDone;
    return true;
  };
  for (const auto& line : lines) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    bool goOn = true;
    if (verb == "block") {
      long n = 0;
      words >> n;
      goOn = hand(n);
    } else if (verb == "blocks") {
      long k = 0, n = 0;
      words >> k >> n;
      for (long i = 0; i < k && goOn; ++i) goOn = hand(n);
    } else if (verb == "empty") {
      const int32_t r = output(0, 50);
      if (r != 0) {
        stoppedBy = r;
        goOn = false;
      }
    } else if (verb == "poll") {
      for (;;) {
        const int32_t r = output(0, 50);
        if (r != 0) {
          stoppedBy = r;
          goOn = false;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else if (verb == "pause") {
      long ms = 0;
      words >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (verb == "fail") {
      std::string reason;
      std::getline(words >> std::ws, reason);
      std::snprintf(lastReason, sizeof lastReason, "%s", reason.c_str());
      result = 3;
      goOn = false;
    }
    if (!goOn) {
      if (result == 0) result = 4;
      break;
    }
  }
  if (!logPath.empty()) {
    if (FILE* log = std::fopen(logPath.c_str(), "a")) {
      std::fprintf(log, "module %s result %d blocks %ld callback %d\n", moduleName, static_cast<int>(result),
                   blocksDone, static_cast<int>(stoppedBy));
      std::fclose(log);
    }
  }
  return result;
}

__attribute__((visibility("default"))) int32_t RtfToForeign32(ZeqConverterBlock* fileName, void* /*reserved*/,
                                                              ZeqConverterBlock* shared,
                                                              ZeqConverterBlock* /*className*/,
                                                              ZeqInputCallback input) {
  const char* path = pathOf(fileName);
  if (path == nullptr || shared == nullptr || shared->data == nullptr) return 2;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return 5;
  for (;;) {
    const int32_t n = input(0, 50);
    if (n == 0) break;
    if (n < 0) return 6;
    out.write(static_cast<const char*>(shared->data),
              std::min<std::streamsize>(n, static_cast<std::streamsize>(shared->size)));
  }
  return out ? 0 : 7;
}

#ifndef ZEQ_SCRIPTED_NO_FORMAT_TEST
__attribute__((visibility("default"))) int32_t ConverterErrorText32(int32_t /*result*/, char* text, size_t size) {
  if (text != nullptr && size > 0) std::snprintf(text, size, "%s", lastReason);
  return static_cast<int32_t>(std::strlen(lastReason));
}
#endif

}  // extern "C"
