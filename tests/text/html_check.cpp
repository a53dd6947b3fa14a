/*
 * Checks that a piece of HTML is well nested and gives back an empty string, or a message with
 * line and column for the first problem met. One pass walks the text: a '<' goes to the tag
 * reader, a '&' to the entity reader, and each moves the shared position past what it accepted.
 * Open elements are kept on a stack that closing tags must match from the top. The check is
 * stricter than a browser, as no closing tag is ever implied, and it looks at form only, not at
 * whether names or attributes exist.
 */
#include "html_check.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace zeq::test_support {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Expects the name in lower case, as nameAt returns it. These elements have no content, so they
// are not put on the stack and may not be closed.
bool isVoidElement(const std::string& name) {
  static constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  for (const std::string_view v : kVoid)
    if (name == v) return true;
  return false;
}

// An element waiting for its closing tag, with the offset of its '<' for messages.
struct Open {
  std::string name;
  std::size_t at;
};

class Checker {
 public:
  explicit Checker(std::string_view html) : s_(html) {}

  // Both readers advance i only when they succeed, so every round makes progress or ends the run.
  std::string run() {
    std::size_t i = 0;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '<') {
        if (!tag(i)) return error_;
      } else if (c == '&') {
        if (!entity(i)) return error_;
      } else {
        ++i;
      }
    }
    // Names the innermost element left open: for "<p><b>" that is <b> at column 4.
    if (!stack_.empty()) return fail(stack_.back().at, "<" + stack_.back().name + "> is never closed");
    return {};
  }

 private:
  std::string where(std::size_t at) const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t k = 0; k < at && k < s_.size(); ++k) {
      if (s_[k] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
  }

  bool failed(std::size_t at, const std::string& what) {
    error_ = fail(at, what);
    return false;
  }
  std::string fail(std::size_t at, const std::string& what) const { return where(at) + ": " + what; }

  // Skips the attributes up to the tag's '>', honouring quotes; the position after it, or
  // npos when the tag does not end. selfClosing is set for "/>".
  std::size_t tagEnd(std::size_t i, bool& selfClosing) const {
    // Holds the quote character that is open, or 0. Inside quotes a '>' does not end the tag, as
    // in title="a>b"; outside them a '<' means the tag was never finished.
    char quote = 0;
    for (; i < s_.size(); ++i) {
      const char c = s_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '<') {
        return std::string::npos;
      } else if (c == '>') {
        selfClosing = i > 0 && s_[i - 1] == '/';
        return i + 1;
      }
    }
    return std::string::npos;
  }

  // Lower-cases the name so that <B> and </b> match, and leaves i on the first character that is
  // not a letter or digit.
  std::string nameAt(std::size_t& i) const {
    std::string name;
    while (i < s_.size() && (isLetter(s_[i]) || isDigit(s_[i]))) name += lower(s_[i++]);
    return name;
  }

  bool tag(std::size_t& i) {
    const std::size_t start = i;
    // Has to come before the test for '!', which also fits "<!--": that branch would stop at the
    // first '>' inside the comment.
    if (s_.compare(i, 4, "<!--") == 0) {
      const std::size_t end = s_.find("-->", i + 4);
      if (end == std::string_view::npos) return failed(start, "comment never ends");
      i = end + 3;
      return true;
    }
    if (i + 1 < s_.size() && s_[i + 1] == '!') {
      const std::size_t end = s_.find('>', i);
      if (end == std::string_view::npos) return failed(start, "declaration never ends");
      i = end + 1;
      return true;
    }
    const bool closing = i + 1 < s_.size() && s_[i + 1] == '/';
    std::size_t k = i + (closing ? 2 : 1);
    if (k >= s_.size() || !isLetter(s_[k])) return failed(start, "'<' that starts no tag");
    const std::string name = nameAt(k);
    // A name may hold only letters and digits, so <my-tag> is refused at the '-'. A name that runs
    // to the end of the text passes here and is reported by tagEnd.
    if (k < s_.size() && s_[k] != '>' && s_[k] != ' ' && s_[k] != '/' && s_[k] != '\t' && s_[k] != '\n' &&
        s_[k] != '\r')
      return failed(start, "bad character in the tag name of <" + name + ">");
    bool selfClosing = false;
    const std::size_t end = tagEnd(k, selfClosing);
    if (end == std::string::npos) return failed(start, "<" + name + " never ends");
    i = end;
    if (closing) {
      if (isVoidElement(name)) return failed(start, "</" + name + "> closes a void element");
      if (stack_.empty()) return failed(start, "</" + name + "> with nothing open");
      // Only the innermost element may be closed: "<b><i></b>" fails at </b>, and the message also
      // says where <i> was opened.
      if (stack_.back().name != name)
        return failed(start, "</" + name + "> while <" + stack_.back().name + "> (" + where(stack_.back().at) +
                                 ") is the innermost open element");
      stack_.pop_back();
      return true;
    }
    if (!isVoidElement(name) && !selfClosing) stack_.push_back({name, start});
    return true;
  }

  // Takes "&name;", "&#65;" and "&#x41;" by shape alone, so an unknown name passes. Attribute
  // values are not checked, because tagEnd skips over them.
  bool entity(std::size_t& i) {
    const std::size_t start = i;
    std::size_t k = i + 1;
    if (k < s_.size() && s_[k] == '#') {
      ++k;
      const bool hex = k < s_.size() && (s_[k] == 'x' || s_[k] == 'X');
      if (hex) ++k;
      const std::size_t digits = k;
      while (k < s_.size() && (hex ? isHex(s_[k]) : isDigit(s_[k]))) ++k;
      // Also catches "&#x;", where the x was read but no hex digit follows.
      if (k == digits) return failed(start, "'&#' without digits");
    } else {
      const std::size_t letters = k;
      while (k < s_.size() && (isLetter(s_[k]) || (k > letters && isDigit(s_[k])))) ++k;
      if (k == letters) return failed(start, "'&' that starts no entity");
    }
    if (k >= s_.size() || s_[k] != ';')
      return failed(start, "entity '" + std::string(s_.substr(start, k - start)) + "' without ';'");
    i = k + 1;
    return true;
  }

  // Only a view: the caller's text must outlive the checker.
  std::string_view s_;
  std::vector<Open> stack_;
  std::string error_;
};

}  // namespace

// Uses a new Checker for each call, so no stack or error carries over.
std::string checkHtmlBalance(std::string_view html) { return Checker(html).run(); }

}  // namespace zeq::test_support
