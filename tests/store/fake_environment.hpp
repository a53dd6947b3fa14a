#pragma once
// A machine described by its fields, for tests of the settings store.

#include <string>

#include "platform/environment/environment.hpp"

namespace zeq::testing_support {

struct FakeEnvironment final : environment::Environment {
  std::string current = "/home/ada/work";
  std::string program = "/usr/local/bin/vantorq";
  std::string documents = "/home/ada/Documents";
  std::string installData = "/usr/local/share";
  std::string sourceData;  // empty: not run from a build tree
  std::string buildData;   // empty: not run from a build tree
  std::string dataHome = "/home/ada/.local/share";
  std::string home = "/home/ada";
  std::string user = "ada";
  std::string host = "drafting-01";

  std::string currentFolder() override { return current; }
  std::string programPath() override { return program; }
  std::string documentsFolder() override { return documents; }
  std::string installDataFolder() override { return installData; }
  std::string sourceDataFolder() override { return sourceData; }
  std::string buildDataFolder() override { return buildData; }
  std::string dataHomeFolder() override { return dataHome; }
  std::string homeFolder() override { return home; }
  std::string userName() override { return user; }
  std::string hostName() override { return host; }
};

}  // namespace zeq::testing_support
