#pragma once
// The program's own service on the local link (platform/dde), through which a second
// start hands over the file it was given: `vantorq FILE.spp` while the program runs opens
// the file there, as the desktop's shell open did, and the second process ends with
// status 0. The service is "VANTORQ", the topic "SYSTEM", the one command
// "/OPENFILE <absolute path>". Only the same user reaches it (the link checks the peer).
// No threads: the host pumps it when one of descriptors() is readable.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeq::dde {
class Server;
}

namespace zeq::ui {

inline constexpr const char* kProgramService = "VANTORQ";
inline constexpr const char* kProgramTopic = "SYSTEM";
inline constexpr const char* kOpenFileCommand = "/OPENFILE";

// Hands `path` to the running program: 0 when it took it, 1 when it refused it (`error`
// says so), -1 when no program answers (this one then starts as usual).
int handOverFile(const std::string& path, std::string& error);

class ProgramService {
 public:
  // `open` gets each handed path, from pump(), after the command was answered.
  explicit ProgramService(std::function<void(const std::string& path)> open);
  ~ProgramService();
  ProgramService(const ProgramService&) = delete;
  ProgramService& operator=(const ProgramService&) = delete;

  // Serves the service: dde::kDone, or the listen's result (kServiceInUse when another
  // program serves it: this one then takes no hand-over).
  int listen();
  std::vector<int> descriptors() const;
  void pump();

 private:
  std::unique_ptr<dde::Server> server_;
  std::function<void(const std::string&)> open_;
  std::vector<std::string> handed_;
};

}  // namespace zeq::ui
