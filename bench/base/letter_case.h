// Texts compared as the files and protocols the bench reads spell them:
// panel.cfg keys and file names, resource scripts' keywords, HTTP's media
// types and host names. Only ASCII letters have a case here; every other
// byte, UTF-8 too, is compared as it is.
#pragma once

#include <string>
#include <string_view>

namespace bench {

bool SameIgnoringCase(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);

} // namespace bench
