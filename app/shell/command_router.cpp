#include "app/shell/command_router.hpp"

namespace zeq::ui {

void CommandTarget::add(int id, Handler handler, UpdateRule rule) {
  commands_[id] = Command{std::move(handler), std::move(rule)};
}

const CommandTarget::Command* CommandRouter::find(int id) const {
  for (CommandTarget* t : targets_) {
    if (!t) continue;
    auto it = t->commands_.find(id);
    if (it != t->commands_.end()) return &it->second;
  }
  return nullptr;
}

bool CommandRouter::handles(int id) const { return find(id) != nullptr; }

CommandState CommandRouter::update(int id) const {
  CommandState state;
  const CommandTarget::Command* c = find(id);
  if (!c) {
    state.enabled = false;
    return state;
  }
  if (c->rule) c->rule(state);
  return state;
}

bool CommandRouter::run(int id) {
  const CommandTarget::Command* c = find(id);
  if (!c || !update(id).enabled) return false;
  // A copy: the handler may remove or replace its own command (a menu rebuilt while it runs).
  CommandTarget::Handler h = c->handler;
  if (h) h();
  return true;
}

}  // namespace zeq::ui
