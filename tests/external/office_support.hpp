#pragma once
// What the LibreOffice tests share: where soffice is, and a .doc made by LibreOffice
// from an RTF fixture with a profile of the test's own.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/shell/shell.hpp"

namespace zeq::office_test {

inline constexpr const char* kSoffice = "/usr/lib/libreoffice/program/soffice";

// tests/fixtures/office/<fixture>.rtf converted by LibreOffice into <folder>/made/; the
// path of the .doc (which the caller checks exists).
inline std::string makeWordDocument(const std::string& folder, const std::string& fixture) {
  namespace fs = std::filesystem;
  const std::string made = folder + "/made";
  fs::create_directory(made);
  const fs::path source = fs::path(ZEQ_FIXTURES_DIR) / "office" / (fixture + ".rtf");
  const auto result = shell::systemShell().run(kSoffice,
                                               {"--headless", "--norestore", "--nologo", "--nolockcheck",
                                                "-env:UserInstallation=file://" + folder + "/profile", "--convert-to",
                                                "doc", "--outdir", made, source.string()},
                                               true);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.exitStatus, 0);
  return made + "/" + fixture + ".doc";
}

}  // namespace zeq::office_test
