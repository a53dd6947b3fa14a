#include "platform/trace/trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zeq::trace {

namespace {

// The file under any captures; -1 when none is open.
int g_fileFd = -1;

// One live capture in the chain, innermost first. Each Capture keeps its link in
// previous_; the link names the sink the capture covers.
struct Link {
  std::vector<std::string>* lines;
  Link* below;
};
Link* g_capture = nullptr;

void writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a trace that cannot be written is dropped, never reported
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool isOpen() { return g_capture != nullptr || g_fileFd >= 0; }

void line(std::string_view component, std::string_view text) {
  if (g_capture == nullptr && g_fileFd < 0) return;
  std::string s;
  s.reserve(component.size() + 2 + text.size() + 1);
  s.append(component).append(": ").append(text);
  if (g_capture) {
    g_capture->lines->push_back(std::move(s));
    return;
  }
  s.push_back('\n');
  // One write per line, so lines from a crashed run are whole up to the end.
  writeAll(g_fileFd, s);
}

int openFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -48;  // the sink stays as it was
  close();
  g_fileFd = fd;
  return 0;
}

void close() {
  if (g_fileFd >= 0) ::close(g_fileFd);
  g_fileFd = -1;
}

Capture::Capture() : previous_(nullptr) {
  auto* link = new Link{&lines_, g_capture};
  g_capture = link;
  previous_ = link;
}

Capture::~Capture() {
  auto* link = static_cast<Link*>(previous_);
  if (g_capture == link) {
    g_capture = link->below;
  } else {
    // Ended out of order: unlink it from under the captures that cover it.
    for (Link* l = g_capture; l != nullptr; l = l->below) {
      if (l->below == link) {
        l->below = link->below;
        break;
      }
    }
  }
  delete link;
}

}  // namespace zeq::trace
