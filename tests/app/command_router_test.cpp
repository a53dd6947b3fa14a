#include "app/shell/command_router.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zeq::ui::CommandRouter;
using zeq::ui::CommandState;
using zeq::ui::CommandTarget;
using Level = CommandRouter::Level;

TEST(CommandRouterTest, TheMostSpecificTargetThatKnowsAnIdRunsIt) {
  CommandRouter router;
  CommandTarget app, frame, view;
  std::vector<std::string> ran;
  app.add(1, [&] { ran.push_back("app 1"); });
  app.add(2, [&] { ran.push_back("app 2"); });
  frame.add(2, [&] { ran.push_back("frame 2"); });
  view.add(3, [&] { ran.push_back("view 3"); });
  router.setTarget(Level::application, &app);
  router.setTarget(Level::mainFrame, &frame);
  router.setTarget(Level::view, &view);

  EXPECT_TRUE(router.run(1));
  EXPECT_TRUE(router.run(2));
  EXPECT_TRUE(router.run(3));
  EXPECT_FALSE(router.run(4));
  EXPECT_EQ(ran, (std::vector<std::string>{"app 1", "frame 2", "view 3"}));

  // The view goes (its window closed): its commands go with it.
  router.setTarget(Level::view, nullptr);
  EXPECT_FALSE(router.handles(3));
  EXPECT_FALSE(router.update(3).enabled);
  EXPECT_FALSE(router.run(3));
}

TEST(CommandRouterTest, UpdateRulesDecideStateAndWhetherACommandRuns) {
  CommandRouter router;
  CommandTarget app, frame;
  int runs = 0;
  bool allowed = false;
  app.add(10, [&] { ++runs; });
  // The frame's rule hides the application's: the first target that knows the id rules.
  frame.add(
      10, [&] { runs += 100; },
      [&](CommandState& s) {
        s.enabled = allowed;
        s.checked = true;
        s.text = "Close \u00e9";
      });
  router.setTarget(Level::application, &app);
  router.setTarget(Level::mainFrame, &frame);

  CommandState s = router.update(10);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.checked, true);
  EXPECT_EQ(s.text, "Close \u00e9");
  EXPECT_FALSE(router.run(10));  // an accelerator of a grey item does nothing
  EXPECT_EQ(runs, 0);
  allowed = true;
  EXPECT_TRUE(router.run(10));
  EXPECT_EQ(runs, 100);

  // Without a rule a known command is enabled and leaves check and text alone.
  CommandState plain = [&] {
    frame.remove(10);
    return router.update(10);
  }();
  EXPECT_TRUE(plain.enabled);
  EXPECT_FALSE(plain.checked.has_value());
  EXPECT_FALSE(plain.text.has_value());
}

TEST(CommandRouterTest, AHandlerMayRemoveItsOwnCommand) {
  CommandRouter router;
  CommandTarget app;
  std::string state = "captured";
  std::size_t seen = 0;
  app.add(7, [&, state] {
    app.remove(7);
    seen = state.size();  // its closure outlives the removal
  });
  router.setTarget(Level::application, &app);
  EXPECT_TRUE(router.run(7));
  EXPECT_EQ(seen, state.size());
  EXPECT_FALSE(router.handles(7));
}

}  // namespace
