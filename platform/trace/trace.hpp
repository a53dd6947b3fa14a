#pragma once
// The trace sink: closed unless a setting or a test opens it. While closed, tracing
// costs one check and writes nothing.

#include <string>
#include <string_view>
#include <vector>

namespace zeq::trace {

bool isOpen();

// Writes one line naming the component that reports it ("ZEQPIO::loadDivisionBlocks: ...").
void line(std::string_view component, std::string_view text);

// Opens the sink on a file (appending); 0, or -48 when the file cannot be opened.
int openFile(const std::string& path);
void close();

// Captures every traced line while it lives (tests); restores the previous sink after.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  void* previous_;
};

}  // namespace zeq::trace
