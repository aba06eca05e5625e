#include "bench/scenario/parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "bench/base/letter_case.h"
#include "bench/base/nearest_word.h"
#include "bench/host/file_problem.h"
#include "bench/state/call_logs.h"
#include "bench/state/host_variables.h"
#include "module/host_interface.h"

namespace bench {

namespace {

// What a line says is wrong; the caller adds file and line.
struct LineError {
    std::string message;
};

struct Word {
    std::string text;
    bool quoted;
};

// Words separated by blanks; "..." holds blanks, \" and \\; # starts a comment.
// Where `commas` (a `rows` line), a comma may follow a closing quote: a word of its own.
std::vector<Word> SplitWords(std::string_view line, bool commas)
{
    std::vector<Word> words;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        Word word{{}, line[i] == '"'};
        if (word.quoted) {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
                        throw LineError{"only \\\" and \\\\ may follow a backslash in a quoted word"};
                    c = line[i++];
                }
                word.text += c;
            }
            if (!closed)
                throw LineError{"a quoted word is not closed"};
            if (commas && i < line.size() && line[i] == ',') {
                words.push_back(std::move(word));
                word = Word{",", false};
                ++i;
            }
            if (i < line.size() && !blank(line[i]) && line[i] != '#')
                throw LineError{"a blank must follow the closing quote"};
        } else {
            while (i < line.size() && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"')
                    throw LineError{"a quote inside a word; quote the whole word"};
                word.text += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

// A decimal or 0x hexadecimal integer, optionally negative.
std::optional<int64_t> ParseInteger(std::string_view text)
{
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.starts_with('-') || text.starts_with('+'))
        return std::nullopt;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size() || magnitude > (uint64_t{1} << 62))
        return std::nullopt;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> ParseDouble(std::string_view text)
{
    if (auto integer = ParseInteger(text))
        return static_cast<double>(*integer);
    if (text.starts_with('+'))
        return std::nullopt;
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A file named in the scenario's folder or below it: a scenario from someone
// else must not write, nor read, anywhere else.
bool BesideTheScenario(const std::string &file)
{
    std::filesystem::path path(file);
    bool climbs = std::any_of(path.begin(), path.end(), [](const std::filesystem::path &part) { return part == ".."; });
    return !(file.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory() || climbs ||
             file.find('\\') != std::string::npos);
}

std::string PictureFileName(const std::string &file)
{
    if (!BesideTheScenario(file))
        throw LineError{"a picture is written in the scenario's folder or below it, not to " + Quote(file)};
    return file;
}

class LineReader {
public:
    explicit LineReader(std::vector<Word> words) : words_(std::move(words)) {}

    // Messages quote up to this many of the words read (5 by default).
    void SetContextWords(std::size_t count) { context_words_ = count; }

    bool AtEnd() const { return next_ == words_.size(); }
    bool PeekIs(std::string_view word) const
    {
        return !AtEnd() && !words_[next_].quoted && words_[next_].text == word;
    }
    const Word &Next(const std::string &what)
    {
        if (AtEnd())
            throw LineError{Context() + "needs " + what};
        return words_[next_++];
    }
    std::string Text(const std::string &what) { return Next(what).text; }

    template <class Integer>
    Integer Whole(const std::string &what, int64_t minimum = std::numeric_limits<Integer>::min(),
                  int64_t maximum = std::numeric_limits<Integer>::max())
    {
        std::string context = Context();
        const Word &word = Next(what);
        auto value = ParseInteger(word.text);
        if (!value || *value < minimum || *value > maximum)
            throw LineError{context + what + " must be a whole number from " + std::to_string(minimum) +
                            " to " + std::to_string(maximum) + ", got " + Quote(word.text)};
        return static_cast<Integer>(*value);
    }
    double Number(const std::string &what)
    {
        std::string context = Context();
        const Word &word = Next(what);
        auto value = ParseDouble(word.text);
        if (!value)
            throw LineError{context + what + " must be a number, got " + Quote(word.text)};
        return *value;
    }
    bool YesNo(const std::string &what)
    {
        std::string context = Context();
        std::string word = Text(what);
        if (word != "yes" && word != "no")
            throw LineError{context + "takes yes or no, got " + Quote(word)};
        return word == "yes";
    }
    // One of `choices`, its index.
    std::size_t Choice(const std::string &what, std::initializer_list<std::string_view> choices)
    {
        std::string context = Context();
        std::string word = Text(what);
        std::size_t index = 0;
        for (std::string_view choice : choices) {
            if (word == choice)
                return index;
            ++index;
        }
        std::string list;
        index = 0;
        for (std::string_view choice : choices) {
            const char *separator = index == 0 ? "" : index + 1 == choices.size() ? " or " : ", ";
            list += separator + std::string(choice);
            ++index;
        }
        throw LineError{context + "takes " + list + ", got " + Quote(word)};
    }
    void End()
    {
        if (!AtEnd())
            throw LineError{Context() + "takes nothing more, got " + Quote(words_[next_].text)};
    }
    std::vector<Word> Rest()
    {
        std::vector<Word> rest(words_.begin() + static_cast<std::ptrdiff_t>(next_), words_.end());
        next_ = words_.size();
        return rest;
    }

private:
    // The words read so far ("'expect RadioTrans drum 0' "), for messages.
    std::string Context() const
    {
        std::string words;
        for (std::size_t i = 0; i < next_ && i < context_words_; ++i)
            words += (i ? " " : "") + words_[i].text;
        return Quote(words) + " ";
    }

    std::vector<Word> words_;
    std::size_t next_ = 0;
    std::size_t context_words_ = 5;
};

std::string PlacementName(LineReader &reader, const std::string &what)
{
    std::string name = reader.Text(what);
    if (IsReservedPlacementName(name))
        throw LineError{Quote(name) + " is reserved and cannot name a placement"};
    return name;
}

// A token's value: an integer of coded digits for coded tokens, else a double.
void TokenValue(LineReader &reader, uint32_t token, double &number, uint32_t &coded)
{
    if (IsCodedToken(token))
        coded = reader.Whole<uint32_t>("VALUE (a coded token takes a whole number)", 0, UINT32_MAX);
    else
        number = reader.Number("VALUE");
}

Command ParseExpectElement(LineReader &reader, std::string name, ElementClass element_class)
{
    ExpectElementCommand command{std::move(name), element_class, 0, ElementProperty::Value};
    command.ordinal = reader.Whole<uint32_t>("N", 0, 1 << 20);
    auto property = [&](std::initializer_list<std::string_view> choices) {
        return reader.Choice("a property", choices);
    };
    switch (element_class) {
    case ElementClass::Drum:
        command.property = property({"value", "hidden"}) == 0 ? ElementProperty::Value : ElementProperty::Hidden;
        break;
    case ElementClass::Icon:
        command.property = property({"picture", "hidden"}) == 0 ? ElementProperty::Value : ElementProperty::Hidden;
        break;
    case ElementClass::String: {
        std::size_t choice = property({"text", "value", "hidden"});
        command.property = choice == 0 ? ElementProperty::Text
                         : choice == 1 ? ElementProperty::Value
                                       : ElementProperty::Hidden;
        break;
    }
    case ElementClass::Image:
    case ElementClass::Any:
        command.property = property({"flags", "hidden"}) == 0 ? ElementProperty::Flags : ElementProperty::Hidden;
        break;
    }
    switch (command.property) {
    case ElementProperty::Value: command.value = reader.Number("V"); break;
    case ElementProperty::Hidden: command.hidden = reader.YesNo("yes|no"); break;
    case ElementProperty::Text: command.text = reader.Text("\"TEXT\""); break;
    case ElementProperty::Flags: command.flags = reader.Whole<uint32_t>("F", 0, UINT32_MAX); break;
    }
    reader.End();
    return command;
}

Command ParseExpect(LineReader &reader, std::string_view)
{
    std::string subject = reader.Text("what to check");
    if (subject == "token") {
        ExpectTokenCommand command{reader.Whole<uint32_t>("TOKEN", 0, UINT32_MAX), 0, 0};
        TokenValue(reader, command.token, command.number, command.coded);
        reader.End();
        return command;
    }
    if (subject == "lvar") {
        ExpectLocalCommand command{reader.Text("NAME"), std::nullopt};
        if (reader.PeekIs("missing"))
            reader.Next("missing");
        else
            command.value = reader.Number("VALUE or missing");
        reader.End();
        return command;
    }
    if (subject == "events") {
        ExpectEventsCommand command;
        std::vector<Word> entries = reader.Rest();
        if (entries.size() == 1 && !entries[0].quoted && entries[0].text == "none")
            return command;
        if (entries.empty())
            throw LineError{"'expect events' needs entries EVENT:VALUE, or none"};
        for (const Word &entry : entries) {
            auto colon = entry.text.find(':');
            auto event = ParseInteger(std::string_view(entry.text).substr(0, colon));
            auto value = colon == std::string::npos ? std::nullopt
                                                    : ParseInteger(std::string_view(entry.text).substr(colon + 1));
            if (!event || !value || *event < 0 || *event > UINT32_MAX || *value < 0 || *value > UINT32_MAX)
                throw LineError{"'expect events' entries are EVENT:VALUE, got " + Quote(entry.text)};
            command.events.emplace_back(static_cast<uint32_t>(*event), static_cast<uint32_t>(*value));
        }
        return command;
    }
    if (subject == "handlers") {
        ExpectHandlersCommand command;
        std::vector<Word> entries = reader.Rest();
        if (entries.size() == 1 && !entries[0].quoted && entries[0].text == "none")
            return command;
        if (entries.empty())
            throw LineError{"'expect handlers' needs results, or none"};
        for (const Word &entry : entries) {
            auto result = ParseInteger(entry.text);
            if (!result || *result < 0 || *result > UINT32_MAX)
                throw LineError{"'expect handlers' entries are whole numbers 0 to 4294967295, got " +
                                Quote(entry.text)};
            command.results.push_back(static_cast<uint32_t>(*result));
        }
        return command;
    }
    if (subject == "calls") {
        ExpectCallsCommand command;
        std::vector<Word> entries = reader.Rest();
        if (entries.size() == 1 && !entries[0].quoted && entries[0].text == "none")
            return command;
        if (entries.empty())
            throw LineError{"'expect calls' needs entries, or none"};
        for (const Word &entry : entries)
            command.calls.push_back(entry.text);
        return command;
    }
    std::string name = subject;
    std::size_t what = reader.Choice("image, icon, drum, string, element, cursor or tooltip",
                                     {"image", "icon", "drum", "string", "element", "cursor", "tooltip"});
    if (what >= 5) {
        ExpectPointerCommand command{name, what == 6, 0, 0, std::nullopt};
        command.x = reader.Whole<int32_t>("X");
        command.y = reader.Whole<int32_t>("Y");
        if (reader.PeekIs("none"))
            reader.Next("none");
        else
            command.expected = reader.Whole<uint32_t>(what == 6 ? "ID or none" : "KIND or none", 0, UINT32_MAX);
        reader.End();
        return command;
    }
    constexpr ElementClass classes[] = {ElementClass::Image, ElementClass::Icon, ElementClass::Drum,
                                        ElementClass::String, ElementClass::Any};
    return ParseExpectElement(reader, name, classes[what]);
}

void Keyword(LineReader &reader, std::string_view keyword)
{
    reader.Choice(std::string(keyword), {keyword});
}

// `ramp token TOKEN|lvar NAME|avar "NAME" from A to B over N ticks`.
Command ParseRamp(LineReader &reader, std::string_view)
{
    RampCommand command{};
    reader.SetContextWords(10); // the whole line, so that a message shows where
    std::size_t target = reader.Choice("what to ramp", {"token", "lvar", "avar"});
    if (target == 0) {
        command.target = RampTarget::Token;
        command.token = reader.Whole<uint32_t>("TOKEN", 0, UINT32_MAX);
        if (IsCodedToken(command.token))
            throw LineError{"token " + HexNumber(command.token) +
                            " holds coded digits, which do not ramp; set its values with 'token'"};
    } else {
        command.target = target == 1 ? RampTarget::Local : RampTarget::Simulation;
        command.name = reader.Text("NAME");
    }
    Keyword(reader, "from");
    command.from = reader.Number("A");
    Keyword(reader, "to");
    command.to = reader.Number("B");
    if (!std::isfinite(command.from) || !std::isfinite(command.to))
        throw LineError{"a ramp runs between finite numbers; set nan or inf with 'token', 'lvar' or 'avar'"};
    Keyword(reader, "over");
    command.ticks = reader.Whole<int>("N", 1, 10'000'000);
    reader.Choice("ticks", {"ticks", "tick"});
    reader.End();
    return command;
}

bool IsCaseNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

Command ParseCase(LineReader &reader, std::string_view)
{
    const Word &word = reader.Next("NAME");
    bool plain = !word.quoted && !word.text.empty();
    for (char c : word.text)
        plain = plain && IsCaseNameCharacter(c);
    if (!plain)
        throw LineError{"a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                        "dme.speed_dashes_outside_range), got " + Quote(word.text)};
    CaseCommand command{word.text};
    reader.End();
    return command;
}

// One parser a verb: it reads the words after the verb, to the end of the line.
Command ParsePlace(LineReader &reader, std::string_view)
{
    PlaceCommand command{reader.Text("GAUGE"), {}};
    command.name = command.gauge;
    if (!reader.AtEnd()) {
        if (reader.Text("as") != "as")
            throw LineError{"'place GAUGE' may be followed only by 'as NAME'"};
        command.name = reader.Text("NAME after 'as'");
    }
    if (IsReservedPlacementName(command.name))
        throw LineError{Quote(command.name) + " is reserved and cannot name a placement; use 'as NAME'"};
    reader.End();
    return command;
}

Command ParseRemove(LineReader &reader, std::string_view)
{
    RemoveCommand command{PlacementName(reader, "NAME")};
    reader.End();
    return command;
}

Command ParseTick(LineReader &reader, std::string_view)
{
    TickCommand command{1};
    if (!reader.AtEnd())
        command.count = reader.Whole<int>("COUNT", 0, 10'000'000);
    reader.End();
    return command;
}

Command ParseEvaluate(LineReader &reader, std::string_view)
{
    reader.End();
    return EvaluateCommand{};
}

Command ParseReload(LineReader &reader, std::string_view)
{
    reader.End();
    return ReloadCommand{};
}

Command ParseService(LineReader &reader, std::string_view)
{
    ServiceCommand command{PlacementName(reader, "NAME"), 0};
    command.code = reader.Whole<uint32_t>("CODE", 0, UINT32_MAX);
    reader.End();
    return command;
}

Command ParseClick(LineReader &reader, std::string_view)
{
    ClickCommand command{PlacementName(reader, "NAME"), 0, 0};
    command.x = reader.Whole<int32_t>("X");
    command.y = reader.Whole<int32_t>("Y");
    reader.End();
    return command;
}

Command ParseToken(LineReader &reader, std::string_view)
{
    TokenCommand command{reader.Whole<uint32_t>("TOKEN", 0, UINT32_MAX), 0, 0};
    TokenValue(reader, command.token, command.number, command.coded);
    reader.End();
    return command;
}

Command ParseNamedVariable(LineReader &reader, std::string_view verb)
{
    std::string name = reader.Text("NAME");
    double value = reader.Number("VALUE");
    reader.End();
    return verb == "lvar" ? Command(LocalCommand{name, value}) : Command(SimulationCommand{name, value});
}

Command ParseFail(LineReader &reader, std::string_view verb)
{
    FailCommand command{reader.Text("\"CODE\""), verb == "fail"};
    reader.End();
    return command;
}

Command ParseBuffer(LineReader &reader, std::string_view)
{
    BufferCommand command{reader.Whole<uint32_t>("BYTES", 0, 1 << 20)};
    reader.End();
    return command;
}

Command ParseSelect(LineReader &reader, std::string_view)
{
    SelectCommand command{reader.Whole<int32_t>("CODE")};
    reader.End();
    return command;
}

Command ParsePrecision(LineReader &reader, std::string_view)
{
    constexpr FloatPrecision precisions[] = {FloatPrecision::Single, FloatPrecision::Double,
                                             FloatPrecision::Extended};
    PrecisionCommand command{precisions[reader.Choice("the precision", {"single", "double", "extended"})]};
    reader.End();
    return command;
}

Command ParseClear(LineReader &reader, std::string_view)
{
    bool track = reader.Choice("what to clear", {"log", "track"}) == 1;
    reader.End();
    return track ? Command(ClearTrackCommand{}) : Command(ClearLogCommand{});
}

Command ParseRender(LineReader &reader, std::string_view)
{
    RenderCommand command{reader.Text("NAME or stack"), false, {}};
    command.stack = command.name == "stack";
    command.file = PictureFileName(reader.Text("FILE"));
    reader.End();
    return command;
}

// `navaids "FILE"`, `track "FILE"`.
Command ParseNavigationFile(LineReader &reader, std::string_view verb)
{
    std::string file = reader.Text("FILE");
    reader.End();
    if (!BesideTheScenario(file))
        throw LineError{std::string(verb == "navaids" ? "a navaid file" : "a track") +
                        " is read from the scenario's folder or below it, not from " + Quote(file) +
                        " (--" + std::string(verb) + " FILE names one anywhere)"};
    return verb == "navaids" ? Command(NavaidsCommand{file}) : Command(TrackCommand{file});
}

struct Verb {
    std::string_view name;
    VerbGroup group;
    Command (*parse)(LineReader &reader, std::string_view verb); // nullptr: the line loop reads it
};

// Every verb of the language, in the order scenario-language.md describes them.
constexpr Verb Verbs[] = {
    //  verb         group                 parse
    {"case",      VerbGroup::Case,      ParseCase},
    {"place",     VerbGroup::Action,    ParsePlace},
    {"remove",    VerbGroup::Action,    ParseRemove},
    {"tick",      VerbGroup::Action,    ParseTick},
    {"evaluate",  VerbGroup::Action,    ParseEvaluate},
    {"service",   VerbGroup::Action,    ParseService},
    {"reload",    VerbGroup::Action,    ParseReload},
    {"token",     VerbGroup::State,     ParseToken},
    {"lvar",      VerbGroup::State,     ParseNamedVariable},
    {"avar",      VerbGroup::State,     ParseNamedVariable},
    {"ramp",      VerbGroup::State,     ParseRamp},
    {"fail",      VerbGroup::State,     ParseFail},
    {"unfail",    VerbGroup::State,     ParseFail},
    {"buffer",    VerbGroup::State,     ParseBuffer},
    {"select",    VerbGroup::State,     ParseSelect},
    {"precision", VerbGroup::State,     ParsePrecision},
    {"clear",     VerbGroup::State,     ParseClear},
    {"click",     VerbGroup::Action,    ParseClick},
    {"expect",    VerbGroup::Check,     ParseExpect},
    {"rows",      VerbGroup::Rows,      nullptr},
    {"row",       VerbGroup::Rows,      nullptr},
    {"render",    VerbGroup::Picture,   ParseRender},
    {"navaids",   VerbGroup::State,     ParseNavigationFile},
    {"track",     VerbGroup::State,     ParseNavigationFile},
};

// A line's first word that is no verb; the message offers the verb it was likely meant as.
struct UnknownVerb {
    std::string verb;
};

const Verb &FindVerb(const std::string &verb)
{
    for (const Verb &row : Verbs)
        if (row.name == verb)
            return row;
    throw UnknownVerb{verb};
}

std::string UnknownVerbMessage(const std::string &verb)
{
    std::vector<std::string_view> names;
    for (const Verb &row : Verbs)
        names.push_back(row.name);
    std::string message = "unknown command " + Quote(verb);
    if (std::optional<std::string_view> nearest = NearestWord(verb, names))
        message += "; did you mean " + std::string(*nearest) + "?";
    return message;
}

// "[Window00] on line 4" where the text has a panel.cfg's section: a panel.cfg given for a scenario.
std::optional<std::string> PanelConfigSection(std::string_view text)
{
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        std::size_t first = line.find_first_not_of(" \t");
        std::size_t last = line.find_last_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] != '[' || line[last] != ']')
            continue;
        std::string name = LowerCase(line.substr(first + 1, last - first - 1));
        if (name.starts_with("window") || name.starts_with("vcockpit"))
            return std::string(line.substr(first, last - first + 1)) + " on line " + std::to_string(number);
    }
    return std::nullopt;
}

// A line's words as the language writes them, for a command that has no line of its own.
std::string LineText(const std::vector<Word> &words)
{
    std::string text;
    for (const Word &word : words)
        text += (text.empty() ? "" : " ") + (word.quoted ? QuotedWord(word.text) : word.text);
    return text;
}

// `rows PART, PART...`: what each `row` line below it does, part by part. A
// part sets a variable (`token TOKEN`, `lvar NAME`, `avar "NAME"`: a value
// column), steps (`evaluate`, `tick [COUNT]`) or checks (`expect CHECK` and
// the CHECKs after it: a value column each); a row gives the columns' values.
struct RowPart {
    std::vector<Word> words; // a line of the language but for its value
    bool takes_value;
};
struct RowForm {
    int line;
    std::vector<RowPart> parts;
    std::size_t columns = 0;
};

// The parts of a `rows` line, split at commas (a word's last letter, or a word of its own).
std::vector<std::vector<Word>> SplitParts(std::vector<Word> words)
{
    std::vector<std::vector<Word>> parts(1);
    for (Word &word : words) {
        bool ends = !word.quoted && word.text.ends_with(',');
        if (ends)
            word.text.pop_back();
        if (ends && word.text.ends_with(','))
            throw LineError{"'rows' parts are separated by single commas"};
        if (!word.text.empty() || word.quoted)
            parts.back().push_back(std::move(word));
        if (ends) {
            if (parts.back().empty())
                throw LineError{"'rows' parts are separated by single commas"};
            parts.emplace_back();
        }
    }
    if (parts.back().empty())
        throw LineError{parts.size() == 1 ? "'rows' needs its parts, such as 'rows token 0x20, evaluate, expect "
                                            "RadioDME string 1 text'"
                                          : "'rows' parts are separated by single commas"};
    return parts;
}

// Reads a part's words with a stand-in value, so that a part that cannot be read fails on the `rows` line.
void CheckRowPart(const RowPart &part)
{
    std::vector<Word> words = part.words;
    if (part.takes_value)
        words.push_back({words.back().text == "hidden" ? "no" : "0", false});
    LineReader reader(words);
    std::string verb = reader.Text("a command");
    FindVerb(verb).parse(reader, verb);
}

RowForm ParseRowForm(LineReader &reader, int line)
{
    RowForm form{line, {}};
    bool checks = false; // after an `expect` part, a part of no verb is one more check
    for (std::vector<Word> &words : SplitParts(reader.Rest())) {
        const std::string &first = words[0].quoted ? std::string() : words[0].text;
        RowPart part{std::move(words), true};
        if (first == "token" || first == "lvar" || first == "avar") {
            checks = false;
        } else if (first == "evaluate" || first == "tick") {
            part.takes_value = false;
            checks = false;
        } else if (first == "expect") {
            checks = true;
        } else if (checks) {
            part.words.insert(part.words.begin(), Word{"expect", false});
        } else {
            throw LineError{"a 'rows' part sets (token, lvar, avar), steps (evaluate, tick) or checks (expect), "
                            "got " + Quote(LineText(part.words))};
        }
        if (part.takes_value && part.words[0].text == "expect" && part.words.size() > 1 &&
            (part.words[1].text == "events" || part.words[1].text == "calls" || part.words[1].text == "handlers"))
            throw LineError{Quote(LineText(part.words)) + " takes a list, which a row cannot give; write it on a "
                            "line of its own"};
        CheckRowPart(part);
        form.columns += part.takes_value ? 1 : 0;
        form.parts.push_back(std::move(part));
    }
    if (form.columns == 0)
        throw LineError{"'rows' needs a part that takes a value in each row"};
    return form;
}

// `row VALUE...`: the commands of the form's parts, each given its value.
std::vector<ScenarioLine> ExpandRow(LineReader &reader, const std::optional<RowForm> &form, int line)
{
    if (!form)
        throw LineError{"a 'row' needs a 'rows' line above it in the same case"};
    std::vector<Word> values = reader.Rest();
    if (values.size() != form->columns) {
        std::string columns;
        for (const RowPart &part : form->parts)
            if (part.takes_value)
                columns += (columns.empty() ? "" : ", ") + LineText(part.words);
        throw LineError{"the 'rows' of line " + std::to_string(form->line) + " takes " +
                        std::to_string(form->columns) + (form->columns == 1 ? " value (" : " values (") + columns +
                        "), got " + std::to_string(values.size())};
    }
    std::vector<ScenarioLine> lines;
    auto value = values.begin();
    for (const RowPart &part : form->parts) {
        std::vector<Word> words = part.words;
        if (part.takes_value)
            words.push_back(*value++);
        std::string text = LineText(words);
        LineReader command_reader(std::move(words));
        std::string verb = command_reader.Text("a command");
        const Verb &row = FindVerb(verb);
        lines.push_back({line, row.parse(command_reader, verb), row.group, std::move(text)});
    }
    return lines;
}

} // namespace

bool IsReservedPlacementName(std::string_view name)
{
    return name == "token" || name == "lvar" || name == "events" || name == "calls" || name == "handlers" ||
           name == "stack";
}

Scenario ParseScenario(std::string_view text, const std::string &file)
{
    Scenario scenario{file, {}};
    const std::string_view whole = text;
    std::map<std::string, int, std::less<>> case_lines; // name: where it was first used
    std::optional<RowForm> form;                         // the last `rows` line's, for the `row` lines after it
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        try {
            std::string_view start = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
            bool rows = start.starts_with("rows") && (start.size() == 4 || start[4] == ' ' || start[4] == '\t');
            std::vector<Word> words = SplitWords(line, rows);
            if (words.empty())
                continue;
            LineReader reader(std::move(words));
            std::string verb_name = reader.Text("a command");
            const Verb &verb = FindVerb(verb_name);
            if (verb.name == "rows") {
                form = ParseRowForm(reader, number);
                continue;
            }
            if (verb.name == "row") {
                for (ScenarioLine &line : ExpandRow(reader, form, number))
                    scenario.lines.push_back(std::move(line));
                continue;
            }
            Command command = verb.parse(reader, verb_name);
            if (const CaseCommand *named = std::get_if<CaseCommand>(&command)) {
                auto [earlier, fresh] = case_lines.emplace(named->name, number);
                if (!fresh)
                    throw LineError{"case " + named->name + " is named already on line " +
                                    std::to_string(earlier->second)};
                form.reset(); // a case's rows are read by its own `rows` line
            }
            scenario.lines.push_back({number, std::move(command), verb.group, {}});
        } catch (const LineError &error) {
            throw ScenarioError(file + ":" + std::to_string(number) + ": " + error.message);
        } catch (const UnknownVerb &unknown) {
            std::string message = UnknownVerbMessage(unknown.verb);
            if (std::optional<std::string> section = PanelConfigSection(whole))
                message += "; this file reads as a panel.cfg (" + *section + "), not a scenario: give a panel.cfg "
                           "with --panel";
            throw ScenarioError(file + ":" + std::to_string(number) + ": " + message);
        }
    }
    return scenario;
}

std::string ReadScenarioText(const std::filesystem::path &path)
{
    std::optional<std::string> text = ReadFileStart(path, ScenarioLargestFile);
    if (!text)
        throw ScenarioError(CannotReadFile("the scenario file", path));
    if (text->size() > ScenarioLargestFile)
        throw ScenarioError(FileTooLarge(path, ScenarioLargestFile, "a scenario file is a few kilobytes"));
    return std::move(*text);
}

Scenario ReadScenarioFile(const std::filesystem::path &path)
{
    return ParseScenario(ReadScenarioText(path), path.string());
}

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

} // namespace bench
