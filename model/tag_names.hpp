#pragma once
// The element names of the structured masters, in tag-id order, and the names of the
// elements that never have content. Each name is blank-padded to an 8-character cell;
// the id of a name is its cell's index. Kept as written: the lookup upper-cases them.

#include <cstddef>
#include <string_view>

namespace zeq {

inline constexpr std::size_t kTagNameWidth = 8;
inline constexpr int kTagNameCount = 169;
inline constexpr int kEmptyElementCount = 12;

// 169 cells of 8 characters (1352 in all).
extern const std::string_view kTagNameTable;
// 12 cells of 8 characters: the elements whose end is implied by their start tag.
extern const std::string_view kEmptyElementList;

// The 8-character cell of a tag id; empty for an id outside the table.
std::string_view tagNameCell(int id);

// Ids the sinks and processors single out.
namespace tag_id {
inline constexpr int kFront = 3;
inline constexpr int kDivision = 4;
inline constexpr int kBackMatter = 5;
inline constexpr int kSect = 25;
inline constexpr int kSectcon = 31;
inline constexpr int kAprvldt = 32;
inline constexpr int kExecutio = 35;
inline constexpr int kSubPara = 39;
inline constexpr int kSpecNote = 40;
inline constexpr int kSnsuppor = 43;
inline constexpr int kSectref = 49;
inline constexpr int kStandref = 51;
inline constexpr int kParentRf = 52;
inline constexpr int kSup = 57;
inline constexpr int kOptions = 62;
inline constexpr int kMiniMaster = 76;
inline constexpr int kMiniSpec = 77;
}  // namespace tag_id

}  // namespace zeq
