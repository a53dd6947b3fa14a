#pragma once
// The workspace parts every core test starts from: its context's store and transaction
// record, and the fixture's own preferences and notices. A test adds what it needs more.

#include "app/workspace.hpp"
#include "store/app_context.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui::testing {

inline Workspace::Parts coreWorkspaceParts(AppContext& context, SystemPreferences& prefs, UserNotices& notices) {
  Workspace::Parts p;
  p.store = &context.store();
  p.preferences = &prefs;
  p.transactions = &context.transactions();
  p.notices = &notices;
  return p;
}

}  // namespace zeq::ui::testing
