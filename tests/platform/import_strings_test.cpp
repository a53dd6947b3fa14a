// The strings of the document import in both shipped bundles: the messages show the
// document's path, the progress formats the percentage, and each type name has the
// three parts its users split it into.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"

namespace zeq::strings {
namespace {

int partsOf(const std::string& s) {
  int parts = 1;
  for (char c : s) parts += c == '\n' ? 1 : 0;
  return parts;
}

TEST(ImportStrings, MessagesAndTypeNamesInBothBundles) {
  const std::vector<int> withArgument = {61697, 61729, 61730, 61731, 61732, 61733, 61734, 179,
                                         1180,  1181,  1182,  1183,  1184,  192,   104,   105};
  for (int language : {0, 1}) {
    StringBundle bundle;
    ASSERT_EQ(bundle.load(bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    for (int id : withArgument) {
      const std::string shown = bundle.format(id, {"/home/u/My Doc.rtf"});
      EXPECT_NE(bundle.text(id), nullptr) << language << " " << id;
      EXPECT_NE(shown.find("/home/u/My Doc.rtf"), std::string::npos) << language << " " << id;
    }
    // A failed conversion shows the converter's reason after the path.
    const std::string failed = bundle.format(1183, {"/home/u/My Doc.rtf", "LibreOffice wrote no RTF"});
    EXPECT_LT(failed.find("/home/u/My Doc.rtf"), failed.find("LibreOffice wrote no RTF")) << failed;
    // A percentage is followed by a percent sign of its own.
    const std::string progress = bundle.format(105, {"40"});
    EXPECT_NE(progress.find("40"), std::string::npos) << progress;
    EXPECT_EQ(progress.back(), '%') << progress;
    for (int id : {113, 57345}) EXPECT_FALSE(bundle.format(id, {}).empty()) << id;
    for (int id = 129; id <= 140; ++id) {
      ASSERT_NE(bundle.text(id), nullptr) << id;
      EXPECT_EQ(partsOf(*bundle.text(id)), 3) << language << " " << id;
      EXPECT_NE(bundle.text(id)->front(), '\n') << id;  // a name comes first
    }
    // The renumbering report keeps its own texts under 180-182.
    EXPECT_EQ(bundle.format(181, {"1", "2", "3", "4"}).find("1 x  2  ->  3  4"), 0u);
  }
}

}  // namespace
}  // namespace zeq::strings
