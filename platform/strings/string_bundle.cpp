#include "platform/strings/string_bundle.hpp"

#include <cerrno>
#include <charconv>
#include <sstream>

#include "platform/files/whole_file.hpp"

namespace zeq::strings {

namespace {

std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
  }
  return out;
}

}  // namespace

int StringBundle::load(const std::string& path, std::string* error) {
  std::string bytes;
  std::string why;
  if (files::readWholeFile(path, bytes, files::kResourceInput, &why) != 0) {
    if (error) *error = why.empty() ? path + ": cannot be read" : why;
    return -40;
  }
  std::istringstream in(bytes);
  std::map<int, std::string> texts;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    int id = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + (tab == std::string::npos ? 0 : tab), id);
    if (tab == std::string::npos || tab == 0 || ec != std::errc{} || end != line.data() + tab || id < 0) {
      if (error) *error = path + ":" + std::to_string(number) + ": not an ID<TAB>text line";
      return -54;
    }
    texts[id] = unescape(std::string_view(line).substr(tab + 1));
  }
  texts_ = std::move(texts);
  return 0;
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
