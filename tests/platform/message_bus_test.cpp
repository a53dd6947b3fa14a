#include "platform/messages/message_bus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zeq::messages;

constexpr int kOther = kUserBase + 7;

Message statusText(int stringId) { return Message{kSetMessageText, 0, StatusText{stringId, {}}}; }

TEST(MessageBusTest, SendRunsTheHandlerAtOnce) {
  MessageBus bus;
  std::vector<int> shown;
  bus.setHandler(kSetMessageText, [&](const Message& m) -> std::intptr_t {
    shown.push_back(std::get<StatusText>(m.payload).stringId);
    return static_cast<std::intptr_t>(m.wparam) + 1;
  });

  Message m = statusText(203);
  m.wparam = 41;
  EXPECT_EQ(bus.send(m), 42);
  EXPECT_EQ(shown, std::vector<int>{203});  // before send returned
  EXPECT_EQ(bus.pending(), 0u);
}

TEST(MessageBusTest, NoHandlerGivesZero) {
  MessageBus bus;
  EXPECT_EQ(bus.send(statusText(203)), 0);
  bus.setHandler(kOther, [](const Message&) -> std::intptr_t { return 5; });
  EXPECT_EQ(bus.send(statusText(204)), 0);

  // A queued message nobody handles is used up by the drain all the same.
  bus.post(statusText(203));
  bus.drain();
  EXPECT_EQ(bus.pending(), 0u);
}

TEST(MessageBusTest, PostWaitsForDrainAndKeepsOrder) {
  MessageBus bus;
  std::vector<std::string> ran;
  bus.setHandler(kSetMessageText, [&](const Message& m) -> std::intptr_t {
    const auto& t = std::get<StatusText>(m.payload);
    ran.push_back(t.text);
    // A message posted while draining runs in the same drain, after those before it.
    if (t.text == "first") bus.post(Message{kSetMessageText, 0, StatusText{0, "posted while draining"}});
    return 0;
  });
  bus.setHandler(kOther, [&](const Message& m) -> std::intptr_t {
    ran.push_back("other " + std::to_string(std::get<std::uint16_t>(m.payload)));
    return 0;
  });

  bus.post(Message{kSetMessageText, 0, StatusText{0, "first"}});
  bus.post(Message{kOther, 0, std::uint16_t{7}});
  bus.post(Message{kSetMessageText, 0, StatusText{0, "third"}});
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(bus.pending(), 3u);

  EXPECT_EQ(bus.drain(), 4u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "other 7", "third", "posted while draining"}));
  EXPECT_EQ(bus.pending(), 0u);
  EXPECT_EQ(bus.drain(), 0u);
}

TEST(MessageBusTest, ReplacingAndRemovingHandlers) {
  MessageBus bus;
  bus.setHandler(kSetMessageText, [](const Message&) -> std::intptr_t { return 1; });
  bus.setHandler(kSetMessageText, [](const Message&) -> std::intptr_t { return 2; });
  EXPECT_EQ(bus.send(statusText(203)), 2);

  // The handler that runs is the one in place at drain time, not at post time.
  bus.post(statusText(203));
  std::intptr_t seen = 0;
  bus.setHandler(kSetMessageText, [&](const Message&) -> std::intptr_t { return seen = 3; });
  bus.drain();
  EXPECT_EQ(seen, 3);

  bus.setHandler(kSetMessageText, nullptr);
  EXPECT_EQ(bus.send(statusText(203)), 0);
}

// The running handler's closure must outlive its own replacement or removal.
TEST(MessageBusTest, HandlerReplacingItselfWhileRunning) {
  MessageBus bus;
  std::string captured = "state held by the first handler";
  bus.setHandler(kSetMessageText, [&bus, captured](const Message&) -> std::intptr_t {
    bus.setHandler(kSetMessageText, [](const Message&) -> std::intptr_t { return 2; });
    return static_cast<std::intptr_t>(captured.size());  // reads its capture after replacement
  });
  EXPECT_EQ(bus.send(statusText(203)), static_cast<std::intptr_t>(captured.size()));
  EXPECT_EQ(bus.send(statusText(203)), 2);

  int runs = 0;
  bus.setHandler(kOther, [&bus, &runs, captured](const Message&) -> std::intptr_t {
    ++runs;
    bus.setHandler(kOther, nullptr);
    return static_cast<std::intptr_t>(captured.size());
  });
  bus.post(Message{kOther, 0, {}});
  bus.post(Message{kOther, 0, {}});
  EXPECT_EQ(bus.drain(), 2u);
  EXPECT_EQ(runs, 1);  // the second found no handler
  EXPECT_EQ(bus.send(Message{kOther, 0, {}}), 0);
}

// The event loop is woken once per batch: a post onto a queue that is already waiting
// (or posts made while draining the same batch) need no second wake-up.
TEST(MessageBusTest, WakeUpRunsWhenTheQueueStopsBeingEmpty) {
  MessageBus bus;
  int wakeUps = 0;
  bus.setWakeUp([&] { ++wakeUps; });
  bus.setHandler(kOther, [&](const Message& m) -> std::intptr_t {
    if (std::get<std::intptr_t>(m.payload) == 1) bus.post(Message{kOther, 0, std::intptr_t{2}});
    return 0;
  });
  bus.post(Message{kOther, 0, std::intptr_t{0}});
  bus.post(Message{kOther, 0, std::intptr_t{1}});
  EXPECT_EQ(wakeUps, 1);
  EXPECT_EQ(bus.drain(), 3u);
  // The message posted from inside the drain found the queue empty: one more wake-up,
  // which finds nothing left to run.
  EXPECT_EQ(wakeUps, 2);
  bus.post(Message{kOther, 0, std::intptr_t{0}});
  EXPECT_EQ(wakeUps, 3);
}

TEST(MessageBusTest, EditorReportKeepsTheEditorsPacking) {
  struct Case {
    int width, pages, code, size;
    std::uint16_t handle;
  };
  const Case cases[] = {{660, 3, 1, 11, 0x1041}, {0xFFFF, 255, 6, 255, 0x7FFF}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    const EditorReport r = EditorReport::pack(c.width, c.pages, c.code, c.handle, c.size);
    EXPECT_EQ(r.wparam, static_cast<std::uint32_t>(c.width) | (static_cast<std::uint32_t>(c.pages) << 16) |
                            (static_cast<std::uint32_t>(c.code) << 24));
    EXPECT_EQ(r.lparam, c.handle | (static_cast<std::uint32_t>(c.size) << 16));
    EXPECT_EQ(r.pageWidth(), c.width);
    EXPECT_EQ(r.pageCount(), c.pages);
    EXPECT_EQ(r.code(), c.code);
    EXPECT_EQ(r.handle(), c.handle);
    EXPECT_EQ(r.charSize(), c.size);
    // Passed on: width in bits 0-15, pages in 16-23, character size in 24-31.
    EXPECT_EQ(r.details(), static_cast<std::uint32_t>(c.width) | (static_cast<std::uint32_t>(c.pages) << 16) |
                               (static_cast<std::uint32_t>(c.size) << 24));
  }
  EXPECT_EQ(EditorReport::pack(660, 3, 1, 0, 11).details(), 660u | (3u << 16) | (11u << 24));
}

}  // namespace
