#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/odbc/odbc.hpp"

namespace {

using zeq::odbc::Column;
using zeq::odbc::ColumnType;

TEST(OdbcQuery, NamesAreQuotedWithTheDriversCharacter) {
  const std::vector<Column> columns = {
      {"ID", ColumnType::Long}, {"two words", ColumnType::Text}, {"a\"b`c", ColumnType::Bool}};
  struct Case {
    const char* quote;
    const char* sql;
  } cases[] = {
      {"\"", "SELECT \"ID\", \"two words\", \"a\"\"b`c\" FROM \"Project\""},
      {"`", "SELECT `ID`, `two words`, `a\"b``c` FROM `Project`"},
      // A blank (or no) quote character: the driver has none, names stay bare.
      {" ", "SELECT ID, two words, a\"b`c FROM Project"},
      {"", "SELECT ID, two words, a\"b`c FROM Project"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quote);
    EXPECT_EQ(zeq::odbc::buildSelect("Project", columns, c.quote), c.sql);
  }
}

// A name that would add attributes to the connection string is refused before any
// driver is asked.
TEST(OdbcQuery, SourceNamesThatWouldExtendTheConnectionStringAreRefused) {
  for (const char* dsn : {"", "ZEQ;Driver=/tmp/evil.so", "ZEQ{x}", "A=B", "line\nbreak"}) {
    SCOPED_TRACE(dsn);
    zeq::odbc::Row row;
    zeq::odbc::ReadResult r = zeq::odbc::readFirstRow(dsn, "Project", {{"ID", ColumnType::Long}}, row);
    EXPECT_EQ(r.rc, zeq::odbc::kNotConnected);
    EXPECT_FALSE(r.diagnostic.empty());
    EXPECT_TRUE(r.query.empty());
    ASSERT_EQ(row.numbers.size(), 1u);
    EXPECT_FALSE(row.numbers[0]);
  }
}

}  // namespace
