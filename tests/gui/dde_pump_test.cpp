// The editor link client's conversations on the toolkit's main loop: what the editor
// sends while no transaction waits, and its disconnect, reach the program through the
// loop alone, and the loop stops watching a conversation once it has ended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editing/dde_client.hpp"
#include "app/editing/wx_dde_pump.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/dde_fixture.hpp"

namespace zeq::gui_testing {
namespace {

using dde::ConversationId;

class DdePump : public dde_testing::DdeTest {};

TEST_F(DdePump, TheEditorsAdviseDataAndItsDisconnectArriveThroughTheMainLoop) {
  dde_testing::ServerThread editor;
  ASSERT_EQ(editor.start({.onConnect = [](ConversationId, const std::string&) { return true; },
                          .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&,
                                              std::uint8_t) { return dde::Answer::done; }}),
            dde::kDone);
  std::vector<std::string> events;
  ui::DdeClientCallbacks callbacks;
  callbacks.onAdvise = [&](const std::string& topic, const std::string& item, const std::string& data) {
    events.push_back(topic + " " + item + " " + data);
  };
  callbacks.onDisconnect = [&](const std::string& topic) { events.push_back("disconnect " + topic); };
  ui::TDDEClient client(dde_testing::kService, callbacks, nullptr, {dde_testing::patientTimeouts(), ::getuid()});
  ui::WxDdePump pump;
  pump.watch(client);
  EXPECT_EQ(pump.watchedCount(), 0u);

  ASSERT_EQ(client.addTopic("0000004A"), 1);
  ASSERT_EQ(client.connectTopic("0000004A"), 1);
  EXPECT_EQ(pump.watchedCount(), 1u);
  ASSERT_EQ(client.adviseStart("0000004A", "/DOSAVE", true), 1);

  editor.call([](dde::Server& s) {
    for (ConversationId c : s.conversations()) s.postAdvise(c, "/DOSAVE", "0012");
  });
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(events[0], "0000004A /DOSAVE 0012");

  editor.call([](dde::Server& s) {
    for (ConversationId c : s.conversations()) s.disconnect(c);
  });
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events[1], "disconnect 0000004A");
  EXPECT_EQ(pump.watchedCount(), 0u);
  pump.unwatch();
}

}  // namespace
}  // namespace zeq::gui_testing
