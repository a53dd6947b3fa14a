#pragma once
// The settings a new project starts with, kept as one set of named values: under
// "Settings\Project" in the registry, or as the first row of the table [Project] of the
// organisation's system-defaults data source. Both sources use the same names.

#include <array>
#include <bitset>
#include <string>

#include "platform/odbc/odbc.hpp"
#include "store/project_header.hpp"

namespace zeq {

class SYSIO;

struct ProjectDefaultColumn {
  const char* name;
  odbc::ColumnType type;
};

inline constexpr int kProjectDefaultColumnCount = 33;
inline constexpr const char* kSystemDefaultsTable = "Project";

// The columns of [Project] in table order; the registry values carry the same names.
extern const std::array<ProjectDefaultColumn, kProjectDefaultColumnCount> ProjectDefaultColumns;

namespace pdcol {
enum : int {
  ID = 0,
  ProjectAccess,
  ProjectARevision,
  ProjectAUser,
  ProjectPFlagsSet,
  ProjectPFlagsValues,
  ProjectBM,
  ProjectSFFlags,
  ProjectSFJust,
  ProjectSFDocWidth,
  ProjectSFDefFont,
  ProjectSFDefFontSize,
  ProjectSFTIS,
  ProjectLOCPrintDivTitles,
  ProjectLOCPrintDivNbrs,
  ProjectLOCULDivTitles,
  ProjectLOCNumberSuffix,
  ProjectHdrDefaultLayout,
  ProjectHdrCustom,
  ProjectHdrCustomLayout,
  ProjectHdrCustomUnderlines,
  ProjectHdrCustomLines,
  ProjectHdrCustomColumns,
  ProjectHdrCustomRevision,
  ProjectHdrCustomItems,
  ProjectHdrCustomItem1,  // ... ProjectHdrCustomItem8 = 32
};
}  // namespace pdcol

// Where readProjectDefaults takes its values from. Each read gives 1 when the column
// holds a value, else 0 and leaves `out` alone.
class ProjectDefaultSource {
 public:
  virtual ~ProjectDefaultSource() = default;
  virtual int readInt(int column, int& out) = 0;           // Long columns
  virtual int readFlag(int column, int& out) = 0;          // Bool columns: 0 or 1
  virtual int readText(int column, std::string& out) = 0;  // Text columns
};

// The "Settings\Project" values through the settings store's profile reads (a stored
// 65535 reads as absent, a flag is 1 only when stored as exactly 1).
class RegistryProjectDefaults final : public ProjectDefaultSource {
 public:
  explicit RegistryProjectDefaults(SYSIO& sysio) : sysio_(sysio) {}
  int readInt(int column, int& out) override;
  int readFlag(int column, int& out) override;
  int readText(int column, std::string& out) override;

 private:
  SYSIO& sysio_;
};

// A row fetched from the data source, by column index (any non-zero Bool is 1).
class RowProjectDefaults final : public ProjectDefaultSource {
 public:
  explicit RowProjectDefaults(const odbc::Row& row) : row_(row) {}
  int readInt(int column, int& out) override;
  int readFlag(int column, int& out) override;
  int readText(int column, std::string& out) override;

 private:
  const odbc::Row& row_;
};

// One column's value by the column's type (Long and Bool as numbers); 1 when found.
int readProjectDefaultValue(ProjectDefaultSource& source, int column, int& out);
int readProjectDefaultValue(ProjectDefaultSource& source, int column, std::string& out);

using ProjectDefaultColumnSet = std::bitset<kProjectDefaultColumnCount>;

// Applies columns 4-32 to the header. Values that would not fit their field, or would
// put a header item outside the 10 x 160 header, count as absent. Returns the columns
// whose values were taken.
ProjectDefaultColumnSet readProjectDefaults(ProjectHeader& header, ProjectDefaultSource& source);

// Writes columns 4-6 and 8-32 of the header under "Settings\Project"; unchanged values
// are not rewritten. 1 when every write succeeded, else 0.
int storeProjectDefaults(SYSIO& sysio, const ProjectHeader& header);

// The data source's columns, as readFirstRow takes them.
const std::vector<odbc::Column>& systemDefaultsColumns();

// Reads the first row of [Project] from the data source `dsn` and applies it to the
// header. rc: 1 applied, 0 the table is empty, negative (odbc codes) not reached, with
// the driver's diagnostic.
struct SystemDefaultsRead {
  int rc = 0;
  std::string diagnostic;
  ProjectDefaultColumnSet applied;
};
SystemDefaultsRead readSystemDefaults(const std::string& dsn, ProjectHeader& header, int timeoutSeconds = 5);

// The settings of a project the project documents have just created in `slot`, chosen
// by OpenProjectWithSavedProperties: 1 the registry's, 2 the data source's, otherwise
// the created header stays. Returns the choice that ran (0, 1 or 2).
int applyNewProjectSettings(SYSIO& sysio, int slot);

}  // namespace zeq
