/*
 * Turns the results of the parser's last section into the texts of a filter dialog and its two
 * lists, and carries the chosen filtering back to the caller's byte. Each core holds a reference
 * to the parser and builds its rows anew on every call, so the parser must outlive the core, and a
 * later parse shows in the next call. Counts pass through formatCount, and stored code page text
 * is converted to UTF-8 on the way out. SectFilter creates the list cores on demand and hands them
 * to a port.
 */
#include "dialogs/section_filter.hpp"

#include <array>
#include <cstdio>

#include "model/cross_index_records.hpp"
#include "model/sgml_parser.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui {

namespace {

using Stats = SectionStatistics;

// The arrays are matched by position: parts[0] names the introduction row and parts[1] to parts[3]
// follow kPartBlocks, while dataTypes follows kDataTypeRows. Reordering one side alone would put
// counts under the wrong label.
struct FilterTexts {
  const char* captionPrefix;
  std::array<const char*, 6> columns;
  std::array<int, 5> widths;  // the last column is sized to its header
  std::array<const char*, 4> parts;
  std::array<const char*, 4> dataTypes;  // paragraph, sub-paragraph, option field, spec note
};

constexpr FilterTexts kEnglish{"Filter structured section ",
                               {"Part", "Data Type", "Private", "Public", "Both", "Total"},
                               {70, 90, 48, 48, 48},
                               {"Introduction", "GENERAL", "PRODUCTS", "EXECUTION"},
                               {"Paragraph", "Sub-Paragraph", "Option Field", "Spec Note"}};
// Some literals are split after an escape because a hex escape takes in every hex digit that
// follows: without the break, "\xA9" and the "e" after it would be read as one oversized
// character.
constexpr FilterTexts kFrench{
    "Section \xC3\xA0 structure tagg\xC3\xA9" "e ",
    {"Partie",
     "Type de donn\xC3\xA9" "es", "Priv\xC3\xA9", "Public", "Les deux", "Total"},
    {81, 95, 41, 41, 55},
    {"Introduction", "G\xC3\x89N\xC3\x89RALITES", "PRODUITS",
     "EX\xC3\x89" "CUTION"},
    {"Paragraphe", "Sous-paragraphe", "Option",
     "R\xC3\xA9" "dacteur"}};

// The census rows of a part's data types, in the table's order: option fields and the
// other inline elements are counted together in the census's row of other elements.
constexpr std::array<Stats::RowIndex, 4> kDataTypeRows = {Stats::kParagraphs, Stats::kSubParagraphs, Stats::kOther,
                                                          Stats::kSpecNotes};
constexpr std::array<Stats::BlockIndex, 3> kPartBlocks = {Stats::kPart1, Stats::kPart2, Stats::kPart3};

// The total is summed here from the three counts: 2 private, 0 public and 5 for both give "2", "",
// "5" and "7".
ReportRow countRow(const char* part, const char* dataType, const Stats::Row& counts) {
  const std::int64_t priv = counts[Stats::kPrivate], pub = counts[Stats::kPublic], both = counts[Stats::kNeutral];
  return {part, dataType, formatCount(priv), formatCount(pub), formatCount(both), formatCount(priv + pub + both)};
}

std::string sectionName(const SGMLParser& parser) { return codepage::cp437ToUtf8(parser.header().number); }

std::vector<ReportColumn> listColumns(const char* first) {
  return {
      {first, 239, CellAlignment::left}, {"In Gen'l?", 55, CellAlignment::centre}, {"# Uses", 46, CellAlignment::left}};
}

// "YES" and the uses less the one in PART 1, or "-no-" and all of them.
void addUseCells(const ItemElement& item, ReportRow& row) {
  // An item used once, in PART 1, gives "YES" and a count of 1 - 1 = 0, which formatCount turns
  // into an empty cell.
  const bool inPart1 = item.inPart1 != 0;
  row.push_back(inPart1 ? "YES" : "-no-");
  row.push_back(formatCount(inPart1 ? item.count - 1 : item.count));
}

}  // namespace

std::string formatCount(std::int64_t count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3lld", static_cast<long long>(count));
  std::string text = buf;
  // Only leading characters are dropped: 40 is printed as " 40" and becomes "40", while "  0" has
  // nothing left and becomes the empty string.
  const std::size_t first = text.find_first_not_of(" 0");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// ---- Template 173 ----

std::string SectStandards::caption() const { return "Standards in section " + sectionName(parser_); }

std::vector<ReportColumn> SectStandards::columns() const { return listColumns("Standard"); }

std::vector<ReportRow> SectStandards::rows() const {
  std::vector<ReportRow> out;
  for (const auto& element : parser_.standardsSummary().items) {
    const auto* item = dynamic_cast<const StandSummElem*>(element.get());
    // Elements of another type, and null ones, are skipped.
    if (!item) continue;
    std::string text = item->key.str();
    // Kinds 1 and 3 put a space after the key, 2 a hyphen, and any other value nothing. Key "X" of
    // kind 2 with editions "A" and "B" reads "X-[A], [B]".
    if (item->separatorKind == 1 || item->separatorKind == 3)
      text += ' ';
    else if (item->separatorKind == 2)
      text += '-';
    bool first = true;
    for (const auto& edition : item->editions) {
      // Skipping before `first` is cleared keeps a leading empty edition from producing a stray
      // comma.
      if (edition.empty()) continue;
      text += (first ? "[" : ", [") + edition.str() + "]";
      first = false;
    }
    ReportRow row{codepage::cp437ToUtf8(text)};
    addUseCells(*item, row);
    out.push_back(std::move(row));
  }
  return out;
}

// ---- Template 174 ----

std::string SectReferences::caption() const { return "Section references in " + sectionName(parser_); }

std::vector<ReportColumn> SectReferences::columns() const { return listColumns("Section"); }

std::vector<ReportRow> SectReferences::rows() const {
  const SRSummary& summary = language_ != 0 ? parser_.frenchReferences() : parser_.englishReferences();
  std::vector<ReportRow> out;
  for (const auto& element : summary.items) {
    const auto* item = dynamic_cast<const RefIDElem*>(element.get());
    if (!item) continue;
    // The number is the section text's (code page 437), the title already ANSI.
    std::string text = codepage::cp437ToUtf8(item->refID.view());
    if (!item->title.empty()) text += " - " + codepage::cp1252ToUtf8(item->title.view());
    ReportRow row{std::move(text)};
    addUseCells(*item, row);
    out.push_back(std::move(row));
  }
  return out;
}

// ---- Template 172 ----

SectFilter::SectFilter(std::uint8_t& result, const SystemPreferences& prefs, const SGMLParser& parser)
    : result_(result), parser_(parser), language_(prefs.interfaceLanguage != 0 ? 1 : 0) {
  // The preset reaches the caller's byte here, so without an OK that byte holds the preference and
  // not its earlier value.
  choice = prefs.DefaultFiltertoPrivatePublic;
  result_ = static_cast<std::uint8_t>(choice);
}

std::string SectFilter::caption() const {
  return (language_ ? kFrench : kEnglish).captionPrefix + sectionName(parser_);
}

std::vector<ReportColumn> SectFilter::columns() const {
  const FilterTexts& t = language_ ? kFrench : kEnglish;
  std::vector<ReportColumn> out;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    // There is one width fewer than there are columns, so the bound check also keeps the last
    // column from reading past the array.
    const int width = c < t.widths.size() ? t.widths[c] : kSizedToHeader;
    out.push_back({t.columns[c], width, c < 2 ? CellAlignment::left : CellAlignment::right});
  }
  return out;
}

std::vector<ReportRow> SectFilter::rows() const {
  const FilterTexts& t = language_ ? kFrench : kEnglish;
  const Stats& s = parser_.statistics();
  // Six empty texts, so that a separator row still has one cell per column.
  const ReportRow empty(6);
  std::vector<ReportRow> out;
  out.push_back(countRow(t.parts[0], t.dataTypes[3], s.blocks[Stats::kNotes][Stats::kSpecNotes]));
  for (std::size_t p = 0; p < kPartBlocks.size(); ++p) {
    out.push_back(empty);
    // The part's name goes on the first of its four rows only, and p + 1 steps over the
    // introduction's name. With the introduction row this makes 1 + 3 * (1 + 4) = 16 rows, the
    // number kRows states.
    for (std::size_t d = 0; d < kDataTypeRows.size(); ++d)
      out.push_back(countRow(d == 0 ? t.parts[p + 1] : "", t.dataTypes[d], s.blocks[kPartBlocks[p]][kDataTypeRows[d]]));
  }
  return out;
}

std::string SectFilter::countText(int id) const {
  namespace ids = section_filter_ids;
  // The language picks the summary for two of the references counts; both totals come from the
  // census statistics instead.
  const SRSummary& references = language_ ? parser_.frenchReferences() : parser_.englishReferences();
  switch (id) {
    case ids::kStandardsInPart1: return formatCount(parser_.standardsSummary().generalCount);
    case ids::kStandardsTotal: return formatCount(parser_.statistics().standardRefTotal);
    case ids::kStandardsOtherUses: return formatCount(parser_.standardsSummary().otherUses);
    case ids::kReferencesInPart1: return formatCount(references.generalCount);
    case ids::kReferencesTotal: return formatCount(parser_.statistics().sectionRefTotal);
    case ids::kReferencesOtherUses: return formatCount(references.otherUses);
    default: return {};
  }
}

// Tests the same total that countText shows, so the button is disabled when that static is blank
// for zero.
bool SectFilter::standardsEnabled() const { return parser_.statistics().standardRefTotal > 0; }
bool SectFilter::referencesEnabled() const { return parser_.statistics().sectionRefTotal > 0; }

void SectFilter::onOk() { result_ = static_cast<std::uint8_t>(choice); }

// The list core is a temporary that ends with this statement, so the port must be done with it
// before returning.
void SectFilter::onStandards(SectionListsPort& lists) const { lists.showStandards(SectStandards(parser_)); }

// Passing on the filter's own language makes the list read the same summary as countText.
void SectFilter::onReferences(SectionListsPort& lists) const {
  lists.showReferences(SectReferences(parser_, language_));
}

int showSectionFilterHelp(int topic, const std::string& helpFile, const HelpServices& help) {
  return showContextHelp(nullptr, helpFile, kHelpShowTopic, topic, help);
}

}  // namespace zeq::ui
