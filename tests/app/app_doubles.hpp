#pragma once
// Doubles of the ports the application core starts over: the bundle (loaded from the
// test's files, with the document strings of the shipped bundle) and the main window.

#include <string>
#include <vector>

#include "app/shell/application.hpp"
#include "platform/strings/string_bundle.hpp"
#include "tests/app/ui_doubles.hpp"

namespace zeq::ui::testing {

struct FakeBundle final : BundlePort {
  int load(const std::string& path, std::string* error) override {
    loads.push_back(path);
    strings::StringBundle b;
    const int rc = b.load(path, error);
    if (rc == 0) loaded = b;
    return rc;
  }
  const strings::StringBundle& strings() const override { return loaded; }
  const DocumentStrings* documentStrings(int id) const override { return fixed.documentStrings(id); }
  std::vector<std::string> loads;
  strings::StringBundle loaded;
  FixedStrings fixed;
};

struct FakeMainWindow final : MainWindowPort {
  bool create(CMainFrame& core) override {
    ++creates;
    title = core.titleText;
    return canCreate;
  }
  WindowPlacement placement() const override { return current; }
  void setPlacement(const WindowPlacement& p) override {
    current = p;
    ++placements;
  }
  bool isMinimised() const override { return minimised; }
  void update() override { ++updates; }
  void acceptDroppedFiles() override { dropTarget = true; }
  void destroy() override { ++destroyed; }
  int creates = 0, placements = 0, updates = 0, destroyed = 0;
  bool canCreate = true, minimised = false, dropTarget = false;
  std::string title;
  WindowPlacement current{kShowNormal, 0, {10, 10, 810, 610}};
};

}  // namespace zeq::ui::testing
