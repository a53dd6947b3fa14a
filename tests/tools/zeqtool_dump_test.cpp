// The listing of zeqtool project dump streamed through a sink: byte for byte the listing
// formatted whole, in both forms, over a project long enough for many chunks.

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"
#include "tools/zeqtool_dump.hpp"

namespace {

TEST(ProjectDumpStream, TheStreamedListingIsTheWholeOne) {
  zeq::testing::MemoryProject p;
  // Eleven divisions, with records and stamps, texts of every length up to 80.
  for (int i = 0; i < 700; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d %02d %02d", 1 + i / 100, (i / 10) % 10, i % 10);
    const zeq::SectionHandle h = p.addText(number, std::string(static_cast<std::size_t>(1 + i % 80), 'x'));
    if (i % 7 == 0) {
      ASSERT_EQ(p.store.stampSectionEdited(h, 11), 0);
    }
  }
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::string whole;
    ASSERT_EQ(zeqtool::formatProjectDump(p.store, p.slot, json, whole), 0);
    std::string streamed;
    int chunks = 0;
    std::string rest;
    ASSERT_EQ(zeqtool::formatProjectDump(p.store, p.slot, json, rest,
                                         [&](std::string_view part) {
                                           streamed += part;
                                           ++chunks;
                                         }),
              0);
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(streamed + rest, whole);
    EXPECT_EQ(whole.back(), '\n');
  }
}

}  // namespace
