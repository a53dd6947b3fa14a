#pragma once
// Command routing without a window system: each target of the chain registers the
// command ids it knows, with a handler and an update rule. A command goes to the most
// specific target first (the active view, then its child frame, the main frame and the
// application); the first that knows the id runs it. An id nobody knows is disabled.
// Menus, toolbars, accelerators and update events all ask the router.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zeq::ui {

// What a menu item or tool shows for a command.
struct CommandState {
  bool enabled = true;
  std::optional<bool> checked;      // unset: the item keeps its own check
  std::optional<std::string> text;  // unset: the item keeps its own text (UTF-8)
  // For a command that is the first item of a popup: whether the popup's own entry in
  // its parent menu is enabled; unset: the entry is left as it is.
  std::optional<bool> popupEnabled;
};

class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using UpdateRule = std::function<void(CommandState&)>;

  // Registers (or replaces) a command; without a rule the command is always enabled.
  void add(int id, Handler handler, UpdateRule rule = {});
  void remove(int id) { commands_.erase(id); }
  bool knows(int id) const { return commands_.count(id) != 0; }

 private:
  friend class CommandRouter;
  struct Command {
    Handler handler;
    UpdateRule rule;
  };
  std::map<int, Command> commands_;
};

class CommandRouter {
 public:
  // The places of the chain, from the most specific.
  enum class Level { view = 0, childFrame, mainFrame, application };

  // While one lives, the updates asked are one pass over a window's menus or toolbar, in
  // which nothing changes: a target may work out what its rules share once for the pass.
  // Passes may nest; the outermost is the pass.
  class UpdatePass {
   public:
    explicit UpdatePass(const CommandRouter& router) : router_(router) {
      if (router_.passDepth_++ == 0) ++router_.passNumber_;
    }
    ~UpdatePass() { --router_.passDepth_; }
    UpdatePass(const UpdatePass&) = delete;
    UpdatePass& operator=(const UpdatePass&) = delete;

   private:
    const CommandRouter& router_;
  };
  // The number of the pass the updates now belong to, each pass its own; 0 outside one.
  std::uint64_t updatePass() const { return passDepth_ > 0 ? passNumber_ : 0; }

  // Null empties the place (no active view, no child frame).
  void setTarget(Level level, CommandTarget* target) { targets_[static_cast<std::size_t>(level)] = target; }
  CommandTarget* target(Level level) const { return targets_[static_cast<std::size_t>(level)]; }

  // Runs the command at the first target that knows it and is enabled there: true when
  // one ran it. A disabled command does not run (an accelerator can fire while its menu
  // item is grey).
  bool run(int id);
  // The state of a command as the first target that knows it rules; disabled when none does.
  CommandState update(int id) const;
  bool handles(int id) const;

 private:
  const CommandTarget::Command* find(int id) const;
  std::array<CommandTarget*, 4> targets_{};
  mutable int passDepth_ = 0;
  mutable std::uint64_t passNumber_ = 0;
};

}  // namespace zeq::ui
