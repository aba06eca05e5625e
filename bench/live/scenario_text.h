// Writing scenario lines: quoted words and the start of a session, kept as
// text so that a recording replays what the session ran.
#pragma once

#include <string>
#include <string_view>

#include "bench/scenario/language.h"

namespace bench::live {

// A word in double quotes, with `"` and `\` escaped.
std::string QuotedWord(std::string_view text);

// The lines of `text` that set state, place gauges, click or run time: its
// checks and picture lines left out. `scenario` is `text` as parsed.
std::string StateLines(std::string_view text, const Scenario &scenario);

} // namespace bench::live
