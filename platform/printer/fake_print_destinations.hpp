#pragma once
// Destinations for tests: a list, a default, a "no scheduler" switch, a code with which
// the printing system refuses every new default, and a record of every default asked for
// and of how often the default was read.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/printer/print_destinations.hpp"

namespace zeq::printer {

class FakePrintDestinations final : public PrintDestinations {
 public:
  std::string defaultName() override {
    ++defaultReads;
    return scheduler ? current : std::string();
  }
  int setDefault(const std::string& name) override {
    if (!isPlainDestinationName(name)) return kRefusedName;
    if (!scheduler) return kNoScheduler;
    setCalls.push_back(name);
    if (refusal != 0) return refusal;
    if (std::find(destinations.begin(), destinations.end(), name) == destinations.end()) return kSetFailed;
    current = name;
    return 0;
  }
  std::vector<std::string> names() override { return scheduler ? destinations : std::vector<std::string>{}; }

  bool scheduler = true;
  int refusal = 0;  // non-zero: setDefault fails with it
  std::string current;
  std::vector<std::string> destinations;
  std::vector<std::string> setCalls;
  int defaultReads = 0;
};

}  // namespace zeq::printer
