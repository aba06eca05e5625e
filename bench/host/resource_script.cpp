#include "bench/host/resource_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/base/letter_case.h"
#include "bench/host/file_problem.h"

namespace bench {

namespace {

// The script with its // and /* */ comments blanked out, line breaks kept,
// so that line numbers still count from the original.
std::string WithoutComments(std::string_view text)
{
    std::string result(text);
    bool in_string = false;
    for (size_t i = 0; i < result.size(); ++i) {
        char c = result[i];
        if (in_string) {
            if (c == '\\' && i + 1 < result.size())
                ++i;
            else if (c == '"' || c == '\n')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '/' && i + 1 < result.size() && result[i + 1] == '/') {
            while (i < result.size() && result[i] != '\n')
                result[i++] = ' ';
        } else if (c == '/' && i + 1 < result.size() && result[i + 1] == '*') {
            size_t end = result.find("*/", i + 2);
            end = end == std::string::npos ? result.size() : end + 2;
            for (; i < end; ++i)
                if (result[i] != '\n')
                    result[i] = ' ';
            --i;
        }
    }
    return result;
}

// Memory and load options that may stand between BITMAP and the file name.
constexpr std::array<std::string_view, 7> ResourceOptions = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE",
                                                             "DISCARDABLE", "PURE", "IMPURE"};

class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    std::string_view Word()
    {
        SkipSpace();
        size_t start = position_;
        while (position_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[position_])) &&
               line_[position_] != '"')
            ++position_;
        return line_.substr(start, position_ - start);
    }

    bool AtQuote()
    {
        SkipSpace();
        return position_ < line_.size() && line_[position_] == '"';
    }

    // A quoted file name with \\ and \" escapes; false if it is not closed.
    bool QuotedText(std::string &text)
    {
        ++position_;
        while (position_ < line_.size()) {
            char c = line_[position_++];
            if (c == '"')
                return true;
            if (c == '\\' && position_ < line_.size())
                c = line_[position_++];
            text.push_back(c);
        }
        return false;
    }

    bool AtEnd()
    {
        SkipSpace();
        return position_ == line_.size();
    }

private:
    void SkipSpace()
    {
        while (position_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[position_])))
            ++position_;
    }

    std::string_view line_;
    size_t position_ = 0;
};

bool ParseId(std::string_view word, uint32_t &id)
{
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id, base);
    return error == std::errc() && end == word.data() + word.size() && id >= 1 && id <= 0xFFFF;
}

[[noreturn]] void Fail(const std::filesystem::path &script, int line, const std::string &problem)
{
    throw ResourceScriptError(script.string() + ":" + std::to_string(line) + ": " + problem);
}

} // namespace

ResourceScript ResourceScript::Load(const std::filesystem::path &script)
{
    std::ifstream file = OpenFileToRead(script);
    if (!file)
        throw ResourceScriptError(CannotReadFile("the resource script", script));
    std::ostringstream text;
    text << file.rdbuf();
    ResourceScript result = Parse(text.str(), script);
    for (const auto &[id, bitmap] : result.bitmaps_) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(bitmap.path, error))
            Fail(script, bitmap.line, "bitmap " + std::to_string(id) + ": no file " + bitmap.path.string());
    }
    return result;
}

ResourceScript ResourceScript::Parse(std::string_view text, const std::filesystem::path &script)
{
    ResourceScript result;
    std::string cleaned = WithoutComments(text);
    std::string_view rest = cleaned;
    std::filesystem::path directory = script.parent_path();
    for (int line_number = 1; !rest.empty(); ++line_number) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

        LineReader reader(line);
        std::string_view id_word = reader.Word();
        if (!SameIgnoringCase(reader.Word(), "BITMAP"))
            continue;
        uint32_t id = 0;
        if (!ParseId(id_word, id))
            Fail(script, line_number, "bitmap id '" + std::string(id_word) + "' is not a number from 1 to 65535");
        while (!reader.AtQuote()) {
            std::string_view option = reader.Word();
            if (option.empty())
                Fail(script, line_number, "bitmap " + std::to_string(id) + ": no quoted file name");
            if (std::find_if(ResourceOptions.begin(), ResourceOptions.end(),
                             [&](std::string_view known) { return SameIgnoringCase(option, known); }) ==
                ResourceOptions.end())
                Fail(script, line_number,
                     "bitmap " + std::to_string(id) + ": expected a quoted file name, found '" + std::string(option) +
                         "'");
        }
        std::string name;
        if (!reader.QuotedText(name))
            Fail(script, line_number, "bitmap " + std::to_string(id) + ": the file name's quote is not closed");
        if (name.empty())
            Fail(script, line_number, "bitmap " + std::to_string(id) + ": empty file name");
        if (!reader.AtEnd())
            Fail(script, line_number, "bitmap " + std::to_string(id) + ": unexpected text after the file name");
        std::replace(name.begin(), name.end(), '\\', '/');
        std::filesystem::path path(name);
        if (path.is_relative())
            path = directory / path;
        auto [existing, added] = result.bitmaps_.try_emplace(id, BitmapResource{path.lexically_normal(), line_number});
        if (!added)
            Fail(script, line_number,
                 "bitmap " + std::to_string(id) + " is already named on line " + std::to_string(existing->second.line));
    }
    return result;
}

const BitmapResource *ResourceScript::Find(uint32_t id) const
{
    auto found = bitmaps_.find(id);
    return found == bitmaps_.end() ? nullptr : &found->second;
}

} // namespace bench
