#pragma once
// Project files made by the tests as the program makes them, with link sections naming
// other projects by the paths a project file keeps.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/project_store.hpp"

namespace zeq::ui::testing {

// A link section (kind 4, format 7, class 12) whose record names `stored`.
inline SectionHandle addLinkSection(ZEQPIO& store, int slot, const std::string& stored) {
  SectionDescription d;
  d.kind = 4;
  d.type = 7;
  d.state = 12;
  SectionHandle h;
  // The record holds the path as its name only.
  EXPECT_EQ(store.addSectionRecord(slot, d, nullptr, h, &stored, nullptr), 0);
  return h;
}

// A project file at `path` of the kind given (6 an installer's), committed and closed.
inline std::string makeProjectFile(const std::string& path, std::int32_t kind = 0,
                                   const std::vector<std::string>& links = {}) {
  ZEQPIO store;
  int n = 0;
  EXPECT_EQ(store.createProjectSlot(kind, n, 0, 0, path, true), 0);
  for (const std::string& link : links) addLinkSection(store, n, link);
  EXPECT_EQ(store.closeProject(n), 0);
  return path;
}

}  // namespace zeq::ui::testing
