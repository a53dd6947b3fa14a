#pragma once
// An operation that might block (a read waiting on a FIFO for ever) run in a child process
// that an alarm ends: the test then fails instead of hanging. The limit is a backstop for
// "never returns", far above any real run; it times nothing.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

namespace zeq::testing_support {

inline constexpr unsigned kBlockedAfterSeconds = 30;

// The result of `op` (a code from -128 to 127), or nothing when the child did not finish
// within the limit or ended otherwise.
inline std::optional<int> callBounded(const std::function<int()>& op, unsigned seconds = kBlockedAfterSeconds) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::alarm(seconds);  // SIGALRM ends the child
    const int rc = op();
    ::_exit(static_cast<std::uint8_t>(rc));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return static_cast<std::int8_t>(WEXITSTATUS(status));
}

}  // namespace zeq::testing_support
