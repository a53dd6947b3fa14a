#pragma once
// The project list a header run works on and the header preview fills from: its project,
// where the run's texts and the editor's section are kept, and the list refreshed and
// selected again after a run. The project window's filler is one.

#include <array>
#include <memory>

#include "store/header_data.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class UserNotices;
struct SystemPreferences;
}  // namespace zeq

namespace zeq::ui {

class HeaderPreviewPort;

// The texts a Change run collects between its start (255) and its apply (0).
struct PendingHeaderData {
  std::array<int, 6> words{0, 0, 0, 1, 0, 0};
  HeaderData data;
  // Every text "NULL_VALUE", presence byte 0.
  PendingHeaderData();
};

class HeaderRunList {
 public:
  // ---- Fields ----
  std::unique_ptr<PendingHeaderData> pendingHeaderData;  // while a Change run collects its texts
  SectionHandle headerSection = SectionHandle::none();   // the section the header editor shows
  HeaderPreviewPort* headerEditor = nullptr;             // the open header editor, else null

  // The slot of the project the list shows.
  virtual int projectSlot() const = 0;
  virtual ZEQPIO& store() const = 0;
  virtual UserNotices& notices() const = 0;
  virtual const SystemPreferences& preferences() const = 0;
  // Rebuilds the list (and tree); 1 when there is a list.
  virtual int refreshViewers(int keepScroll, int sortColumn) = 0;
  // Selects and focuses the rows of the section.
  virtual void selectListItem(SectionHandle h) = 0;

 protected:
  HeaderRunList() = default;
  ~HeaderRunList() = default;
  HeaderRunList(const HeaderRunList&) = delete;
  HeaderRunList& operator=(const HeaderRunList&) = delete;
};

}  // namespace zeq::ui
