/*
 * Loads the numbered strings by having a ResourceBundle parse the whole file and copying out its
 * string map, then serves lookups and fills in message arguments. format finds the pattern through
 * text and leaves the replacing to substitute, which can be used without a bundle.
 */
#include "platform/strings/string_bundle.hpp"

#include "platform/strings/resource_bundle.hpp"

namespace zeq::strings {

int StringBundle::load(const std::string& path, std::string* error) {
  ResourceBundle whole;
  const int rc = whole.load(path, error);
  // Reached only after a full parse; the new map replaces the old one whole, so ids absent from
  // the new file are gone.
  if (rc == 0) texts_ = whole.strings().texts_;
  return rc;
}

const std::string* StringBundle::text(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

std::string StringBundle::format(int id, const std::vector<std::string>& args) const {
  if (const std::string* t = text(id)) return substitute(*t, args);
  std::string out = "string " + std::to_string(id);
  for (const auto& a : args) out += " " + a;
  return out;
}

std::string substitute(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%' || i + 1 == pattern.size()) {
      out.push_back(c);
      continue;
    }
    const char n = pattern[i + 1];
    if (n == '%') {
      out.push_back('%');
      ++i;
    } else if (n >= '1' && n <= '9') {
      const std::size_t k = static_cast<std::size_t>(n - '1');
      // A number past the arguments vanishes: "%1 of %2" with only "A" gives "A of ".
      if (k < args.size()) out += args[k];
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string bundlePath(const std::string& programFolder, int language) {
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + (language == 1 ? "ZEQResF.strings" : "ZEQResE.strings");
}

}  // namespace zeq::strings
