// The converter module interface as docs/formats/converter-modules.md describes it: the
// block record's layout, the constants both sides agree on, and what a forward
// conversion hands a module, as the scripted module reports it from the other side.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/converters/conversion_worker.hpp"
#include "platform/converters/converter_abi.h"
#include "platform/converters/converter_module.hpp"
#include "tests/platform/converter_fixture.hpp"

namespace zeq::converters {
namespace {

using testing_support::ConverterFolder;

TEST(ConverterAbi, BlockRecordAndConstants) {
  // Three machine words: the pointer, the buffer's size, the bytes in use (LP64 here).
  static_assert(sizeof(void*) == 8 && sizeof(size_t) == 8, "the layout below is the LP64 one");
  EXPECT_EQ(offsetof(ZeqConverterBlock, data), 0u);
  EXPECT_EQ(offsetof(ZeqConverterBlock, size), 8u);
  EXPECT_EQ(offsetof(ZeqConverterBlock, length), 16u);
  EXPECT_EQ(sizeof(ZeqConverterBlock), 24u);

  EXPECT_EQ(ZEQ_CONVERTER_SHARED_BLOCK_SIZE, 4096);
  EXPECT_EQ(ZEQ_CONVERTER_CLASS_NAME_SIZE, 256);
  EXPECT_EQ(ZEQ_CONVERTER_GO_ON, 0);
  EXPECT_EQ(ZEQ_CONVERTER_STOP, -1);
  EXPECT_EQ(ZEQ_CONVERTER_NO_INPUT_BLOCK, -8);
  EXPECT_EQ(ZEQ_CONVERTER_NO_OUTPUT_BLOCK, -9);
}

TEST(ConverterAbi, WhatAForwardConversionHandsTheModule) {
  ConverterFolder dir;
  dir.install("WRITE32.WPC");
  const std::string report = dir.path("report.txt");
  const std::string document = dir.document("doc d\xC3\xA9j\xC3\xA0.wri", "describe " + report + "\nblock 3\n");

  // The loader passes the program's name in upper case, whatever case it is given in.
  ConverterLoader loader({dir.folder()}, "vantorq");
  auto module = loader.load("WRITE32.WPC");
  ASSERT_NE(module, nullptr);
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module, document, Direction::Forward), 0);
  char buf[16];
  EXPECT_EQ(worker.read(buf, sizeof buf), 3);
  EXPECT_EQ(worker.read(buf, sizeof buf), 0);
  EXPECT_EQ(worker.finish(), 0);

  const std::string n = std::to_string(document.size());
  const std::string n1 = std::to_string(document.size() + 1);
  EXPECT_EQ(ConverterFolder::read(report),
            "init window null name VANTORQ\n"
            "file size " + n1 + " length " + n + " terminated\n"
            "file text " + document + "\n"
            "reserved null\n"
            "shared size 4096 length 0 zeroed terminated\n"
            "class size 256 length 0 zeroed terminated\n"
            "subset size 1 length 0 zeroed terminated\n");
}

}  // namespace
}  // namespace zeq::converters
