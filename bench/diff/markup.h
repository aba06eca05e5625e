// Text set into XML and HTML: the markup characters as entities, and what
// XML 1.0 cannot hold (control characters, bytes that are not UTF-8) as
// U+FFFD, so that any text a module writes gives a well-formed report.
#pragma once

#include <string>
#include <string_view>

namespace bench::diff {

// For element content.
std::string EscapeText(std::string_view text);
// For a value between double quotes: line breaks and tabs as character
// references too, which an attribute would otherwise turn into blanks.
std::string EscapeAttribute(std::string_view text);

} // namespace bench::diff
