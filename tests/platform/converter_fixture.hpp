#pragma once
// A converter folder for the tests: the scripted module copied in under converter file
// names, and documents whose script tells the module what to do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"

namespace zeq::testing_support {

inline constexpr const char* kScriptedModule = ZEQ_SCRIPTED_CONVERTER;
inline constexpr const char* kScriptedModuleWithoutFormatTest = ZEQ_SCRIPTED_CONVERTER_NO_FORMAT;

class ConverterFolder {
 public:
  ConverterFolder() : folder_(scratch_ / "converters") {
    std::filesystem::create_directory(folder_);
    ::chmod(folder_.c_str(), 0755);
  }

  const std::string& folder() const { return folder_; }
  std::string path(const std::string& name) const { return scratch_ / name; }

  // The scripted module under `name` in the converter folder.
  std::string install(const std::string& name, const char* module = kScriptedModule) const {
    const std::string target = folder_ + "/" + name;
    std::filesystem::copy_file(module, target, std::filesystem::copy_options::overwrite_existing);
    ::chmod(target.c_str(), 0755);
    return target;
  }

  // A file of the given bytes in the scratch folder; its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return p;
  }

  // A document for the module: its magic line (after `prefix`, the first bytes of a
  // Write or compound file) and the script.
  std::string document(const std::string& name, const std::string& script, const std::string& prefix = "") const {
    return write(name, prefix + "scripted-converter\n" + script);
  }

  static std::string read(const std::string& p) { return zeq::testing_support::readFile(p); }

  // What the module writes byte by byte: 'a' + i % 26.
  static std::string expectedOutput(std::size_t n) {
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  }

 private:
  ScratchDir scratch_;
  std::string folder_;
};

inline constexpr const char* kWriteMagic = "\x31\xBE";
inline const std::string kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace zeq::testing_support
