#pragma once
// The structured section filter dialog (SectFilter, template 172) and the two lists it
// opens, the standards (SectStandards, 173) and the section references (SectReferences,
// 174) of a master. All three read what the parser left of the last section it parsed
// (its name, census and summaries) and change none of it. The cores give the captions,
// columns, rows, statics, button states and the result; the adapter
// (wx_section_filter) shows them.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/context_help.hpp"

namespace zeq {
class SGMLParser;
struct SystemPreferences;
}  // namespace zeq

namespace zeq::ui {

// Ids of the dialogs' parts in the resource bundles.
namespace section_filter_ids {
inline constexpr int kFilterDialog = 172;
inline constexpr int kStandardsDialog = 173;
inline constexpr int kReferencesDialog = 174;
// Template 172.
inline constexpr int kCensusList = 1023;
inline constexpr int kStandardsInPart1 = 1074;
inline constexpr int kStandardsTotal = 1075;
inline constexpr int kStandardsOtherUses = 1076;
inline constexpr int kReferencesInPart1 = 1077;
inline constexpr int kReferencesTotal = 1078;
inline constexpr int kReferencesOtherUses = 1079;
inline constexpr int kStandardsButton = 3;
inline constexpr int kReferencesButton = 4;
// The filtering, a radio group of three from this id on: keep all text, private, public.
inline constexpr int kFilteringRadio = 1161;
inline constexpr int kFilteringChoices = 3;
// The labels around the six counts, and the group's.
inline constexpr int kStandardsLabel = 1080;
inline constexpr int kReferencesLabel = 1081;
inline constexpr int kInPart1Label = 1082;
inline constexpr int kTotalLabel = 1083;
inline constexpr int kOtherUsesLabel = 1084;
inline constexpr int kFilteringLabel = 1085;
// Template 173's and 174's lists.
inline constexpr int kStandardsList = 1075;
inline constexpr int kReferencesList = 1076;
inline constexpr int kOkButton = 1;
inline constexpr int kCancelButton = 2;
// Help topics.
inline constexpr int kFilterHelpTopic = 135;
inline constexpr int kListsHelpTopic = 101;
}  // namespace section_filter_ids

enum class CellAlignment { left, centre, right };

// A column of a report list: caption (UTF-8), width in device-independent pixels
// (kSizedToHeader: as wide as its caption) and alignment.
inline constexpr int kSizedToHeader = -2;
struct ReportColumn {
  std::string caption;
  int width = 0;
  CellAlignment alignment = CellAlignment::left;
  friend bool operator==(const ReportColumn&, const ReportColumn&) = default;
};
using ReportRow = std::vector<std::string>;  // one text per column, UTF-8

// The dialogs' one count formatter: "%3d" without its leading blanks and zeros, so that 0
// shows as an empty cell.
std::string formatCount(std::int64_t count);

// Template 173: the standards the section cites.
class SectStandards {
 public:
  explicit SectStandards(const SGMLParser& parser) : parser_(parser) {}
  std::string caption() const;
  std::vector<ReportColumn> columns() const;
  std::vector<ReportRow> rows() const;
  int helpTopic() const { return section_filter_ids::kListsHelpTopic; }

 private:
  const SGMLParser& parser_;
};

// Template 174: the sections the text of one language refers to (0 English, 1 French).
class SectReferences {
 public:
  SectReferences(const SGMLParser& parser, int languageFlag) : parser_(parser), language_(languageFlag) {}
  std::string caption() const;
  std::vector<ReportColumn> columns() const;
  std::vector<ReportRow> rows() const;
  int languageFlag() const { return language_; }
  int helpTopic() const { return section_filter_ids::kListsHelpTopic; }

 private:
  const SGMLParser& parser_;
  int language_;
};

// Buttons 3 and 4 of the filter: the nested dialogs, shown modally.
class SectionListsPort {
 public:
  virtual ~SectionListsPort() = default;
  virtual void showStandards(const SectStandards& dialog) = 0;
  virtual void showReferences(const SectReferences& dialog) = 0;
};

// Template 172 as the opening shows it: modally, over the parser's last section.
class SectionFilterPort {
 public:
  virtual ~SectionFilterPort() = default;
  // `choice` is the caller's byte: the dialog writes the preferred filtering into it when
  // it is made and the chosen one on OK (0 keep all text, 1 private, 2 public). True when
  // confirmed.
  virtual bool showSectionFilter(std::uint8_t& choice) = 0;
};

// Template 172.
class SectFilter {
 public:
  static constexpr int kRows = 16;

  // Presets the filtering from "DefaultFiltertoPrivatePublic" and writes it into the
  // caller's byte at once.
  SectFilter(std::uint8_t& result, const SystemPreferences& prefs, const SGMLParser& parser);

  // The interface language (0 English).
  int language() const { return language_; }
  std::string caption() const;
  std::vector<ReportColumn> columns() const;
  // The 16 rows of the census: the introduction's spec notes, then the four data types
  // of each part (its name on the first), an empty row between groups.
  std::vector<ReportRow> rows() const;
  // The text of a count static, 1074 to 1079; empty for any other id.
  std::string countText(int id) const;
  bool standardsEnabled() const;
  bool referencesEnabled() const;

  // The radio group's index (0 keep all text, 1 private, 2 public).
  int choice = 0;
  void onOk();
  void onStandards(SectionListsPort& lists) const;
  void onReferences(SectionListsPort& lists) const;
  int helpTopic() const { return section_filter_ids::kFilterHelpTopic; }

 private:
  std::uint8_t& result_;
  const SGMLParser& parser_;
  int language_;
};

// The help of any of the three: its topic through the context help.
int showSectionFilterHelp(int topic, const std::string& helpFile, const HelpServices& help);

}  // namespace zeq::ui
