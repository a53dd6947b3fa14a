#pragma once
// The structured section filter (template 172) and its two lists (173, 174) on wx, built
// in code with sizers and keeping the templates' control ids; the logic is the cores'
// (section_filter.hpp). WxSectionFilterDialogs is the opening's filter port and the
// filter's port of the nested lists.

#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "dialogs/section_filter.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "ui/context_help.hpp"

class wxListCtrl;
class wxRadioButton;

namespace zeq::ui {

// What the dialogs need of the program.
struct SectionFilterParts {
  const strings::ResourceBundle* bundle = nullptr;  // of the interface language
  std::string helpFile;
  HelpServices help;
};

// Template 172 over its core: the census list 1023, the counts 1074 to 1079, buttons 3
// and 4 (enabled by the core) that ask `lists` for the nested dialogs, the filtering
// radio group 1161, OK and Cancel.
class WxSectFilterDialog : public wxDialog {
 public:
  WxSectFilterDialog(wxWindow* parent, SectFilter& core, SectionListsPort& lists, const SectionFilterParts& parts);
  // Modal: true after OK (the core has written its choice).
  bool run();

  // The handlers, as the buttons and keys call them.
  void onOk();
  void onCancel();
  void onStandards();
  void onReferences();
  void onHelp();

 private:
  void finish(int code);

  SectFilter& core_;
  SectionListsPort& lists_;
  SectionFilterParts parts_;
  wxListCtrl* list_ = nullptr;
  wxRadioButton* radios_[section_filter_ids::kFilteringChoices] = {};
};

// Template 173 or 174: a caption and one report list (`listId`) with an OK button.
class WxSectionListDialog : public wxDialog {
 public:
  WxSectionListDialog(wxWindow* parent, int dialogId, int listId, const std::string& caption,
                      const std::vector<ReportColumn>& columns, const std::vector<ReportRow>& rows, int helpTopic,
                      const SectionFilterParts& parts);
  void run();
  void onOk();

 private:
  int helpTopic_;
  SectionFilterParts parts_;
};

// The dialogs over the parser's last section, with `parent` as their owner.
class WxSectionFilterDialogs final : public SectionFilterPort, public SectionListsPort {
 public:
  WxSectionFilterDialogs(wxWindow* parent, const SystemPreferences& prefs, const SGMLParser& parser,
                         SectionFilterParts parts)
      : parent_(parent), prefs_(prefs), parser_(parser), parts_(std::move(parts)) {}

  bool showSectionFilter(std::uint8_t& choice) override;
  void showStandards(const SectStandards& dialog) override;
  void showReferences(const SectReferences& dialog) override;

 private:
  // The owner of the lists: the filter while it shows, else the parent.
  wxWindow* owner() const { return filter_ ? filter_ : parent_; }

  wxWindow* parent_;
  wxWindow* filter_ = nullptr;
  const SystemPreferences& prefs_;
  const SGMLParser& parser_;
  SectionFilterParts parts_;
};

}  // namespace zeq::ui
