#include "text/structure_list.hpp"

namespace zeq {

// Placeholder until the linear form lands: the rule applied literally.
std::string normaliseCompareText(std::string_view in) {
  std::string s(in);
  auto replaceAll = [&s](std::string_view from, std::string_view to) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  };
  replaceAll("&nbsp;", "");
  replaceAll("<br> ", " ");
  replaceAll("<br>", " ");
  const char* ws = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace zeq
