#include "bench/live/scenario_text.h"

#include <set>
#include <type_traits>
#include <variant>

namespace bench::live {

std::string QuotedWord(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

bool IsCheckOrPicture(const Command &command)
{
    return std::visit(
        [](const auto &line) {
            using Line = std::decay_t<decltype(line)>;
            return std::is_same_v<Line, RenderCommand> || std::is_same_v<Line, ExpectElementCommand> ||
                   std::is_same_v<Line, ExpectPointerCommand> || std::is_same_v<Line, ExpectTokenCommand> ||
                   std::is_same_v<Line, ExpectLocalCommand> || std::is_same_v<Line, ExpectEventsCommand> ||
                   std::is_same_v<Line, ExpectCallsCommand>;
        },
        command);
}

} // namespace

std::string StateLines(std::string_view text, const Scenario &scenario)
{
    std::set<int> kept;
    for (const ScenarioLine &line : scenario.lines)
        if (!IsCheckOrPicture(line.command))
            kept.insert(line.line);
    std::string lines;
    int number = 1;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (kept.count(number) != 0) {
            lines.append(text.substr(start, end - start));
            lines += '\n';
        }
        start = end + 1;
    }
    return lines;
}

} // namespace bench::live
