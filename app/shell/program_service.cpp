/*
 * Carries a file path from one process to another over a conversation: handOverFile is the sending
 * side and ProgramService the receiving one. The execute callback only checks and queues the path,
 * and pump opens what was queued, so after listen the host has to keep calling pump.
 */
#include "app/shell/program_service.hpp"

#include <utility>

#include "platform/dde/client.hpp"
#include "platform/dde/server.hpp"

namespace zeq::ui {

int handOverFile(const std::string& path, std::string& error) {
  dde::Client client(kProgramService);
  dde::ConversationId c = 0;
  if (client.connect(kProgramTopic, c) != dde::kDone) return -1;
  const int rc = client.execute(c, std::string(kOpenFileCommand) + " " + path);
  client.disconnect(c);
  // A busy program counts as one that refused, since it is there. Any other failure gives -1, as
  // if none had answered.
  if (rc == dde::kDone) return 0;
  if (rc == dde::kRefused || rc == dde::kBusy) {
    error = path + ": the running program did not take the file";
    return 1;
  }
  return -1;
}

ProgramService::ProgramService(std::function<void(const std::string& path)> open) : open_(std::move(open)) {
  server_ = std::make_unique<dde::Server>(dde::ServerCallbacks{
      .onConnect = [](dde::ConversationId, const std::string& topic) { return topic == kProgramTopic; },
      .onExecute =
          [this](dde::ConversationId, std::uint32_t, const std::string& command) {
            const std::string prefix = std::string(kOpenFileCommand) + " ";
            // Only an absolute path: the running program's folder is not the sender's.
            if (command.rfind(prefix, 0) != 0 || command.size() <= prefix.size() || command[prefix.size()] != '/')
              return dde::Answer::refused;
            handed_.push_back(command.substr(prefix.size()));
            return dde::Answer::done;
          },
  });
}

ProgramService::~ProgramService() = default;

int ProgramService::listen() { return server_->listen(kProgramService); }

std::vector<int> ProgramService::descriptors() const { return server_->descriptors(); }

void ProgramService::pump() {
  server_->pump();
  // Opened once the sender has its answer: an open may ask the user things.
  std::vector<std::string> handed = std::exchange(handed_, {});
  // The queue was emptied before this loop, so a path that arrives while open_ runs waits in
  // handed_ for a later pump and does not disturb the iteration.
  for (const std::string& path : handed)
    if (open_) open_(path);
}

}  // namespace zeq::ui
