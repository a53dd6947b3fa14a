#pragma once
// A tag-balance check for the pages the HTML writer makes: every element that opens
// closes, innermost first, names compared without case; void elements (br, meta, hr, img
// and the like) take no end tag. Also refuses a '<' that starts no tag and an '&' that
// starts no complete entity ("&name;", "&#digits;", "&#xhex;"), since either means text
// became markup. Standard library only: the fuzz target links it too.

#include <string>
#include <string_view>

namespace zeq::test_support {

// Empty when the page is balanced; otherwise what is wrong and where (line and column).
std::string checkHtmlBalance(std::string_view html);

}  // namespace zeq::test_support
