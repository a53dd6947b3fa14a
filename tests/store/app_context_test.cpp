// The program's one parser lives in its context: every caller gets the same object, and
// a context made for a test brings its own.

#include "store/app_context.hpp"

#include <gtest/gtest.h>

#include "model/sgml_parser.hpp"

namespace zeq {
namespace {

TEST(AppContextParser, OneParserPerContextAndItsHeaderSurvivesBetweenCalls) {
  AppContext outer;
  SGMLParser& parser = appContext().sgmlParser();
  EXPECT_EQ(&parser, &outer.sgmlParser());
  parser.OpenBuffer("<sect><header><no>03 30 00</no></header><sectcon></sectcon></sect>");
  ASSERT_EQ(parser.ParseBufferHeader(), 0);
  EXPECT_EQ(appContext().sgmlParser().header().number, "03 30 00");
  {
    AppContext inner;
    EXPECT_NE(&appContext().sgmlParser(), &parser);
    EXPECT_TRUE(appContext().sgmlParser().header().number.empty());
  }
  EXPECT_EQ(&appContext().sgmlParser(), &parser);
}

}  // namespace
}  // namespace zeq
