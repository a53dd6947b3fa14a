#pragma once
// A fresh project in a scratch folder with the services a header editor core needs.

#include <gtest/gtest.h>

#include "dialogs/header_editor/std_head_split.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui::testing {

struct HeaderEditorProject {
  HeaderEditorProject() {
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
    services.store = &store;
    services.preferences = &prefs;
    services.transactions = &tx;
  }
  ~HeaderEditorProject() { store.closeAllProjects(); }

  testing_support::ScratchDir dir;
  ZEQPIO store;
  SystemPreferences prefs;
  TransactionRecord tx;
  HeaderEditorServices services;
  int slot = 0;
};

}  // namespace zeq::ui::testing
