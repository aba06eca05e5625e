#include "bench/scenario/file_result.h"

#include <charconv>

namespace bench {

namespace {

// Fields are frames within the frame; numbers are written as decimal text.
class FieldWriter {
public:
    void Text(std::string_view text) { bytes_ += EncodeFrame(text); }
    void Number(long long number) { Text(std::to_string(number)); }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
    bool Text(std::string &text)
    {
        std::size_t end = bytes_.find('\n');
        std::size_t size = 0;
        if (end == std::string_view::npos ||
            std::from_chars(bytes_.data(), bytes_.data() + end, size).ptr != bytes_.data() + end ||
            bytes_.size() - end - 1 < size)
            return false;
        text.assign(bytes_.substr(end + 1, size));
        bytes_.remove_prefix(end + 1 + size);
        return true;
    }
    template <class Integer>
    bool Number(Integer &number)
    {
        std::string text;
        return Text(text) && std::from_chars(text.data(), text.data() + text.size(), number).ptr ==
                                 text.data() + text.size();
    }
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

} // namespace

FileResult CrashedFile(const std::string &file, const std::string &how)
{
    FileResult result;
    std::string line = file + ": the module crashed: " + how;
    result.report = line + "\n";
    result.tally.failed = 1;
    result.cases.push_back({.name = {}, .file = file, .line = 0, .failures = {line}, .failure_count = 1});
    result.crash = how;
    return result;
}

std::string EncodeFrame(std::string_view payload)
{
    return std::to_string(payload.size()) + "\n" + std::string(payload);
}

std::string EncodeFileResult(const FileResult &result)
{
    FieldWriter fields;
    fields.Text(result.report);
    fields.Number(result.tally.passed);
    fields.Number(result.tally.failed);
    fields.Number(result.tally.cases);
    fields.Number(result.tally.failed_cases);
    fields.Text(result.error);
    fields.Text(result.crash);
    fields.Number(static_cast<long long>(result.cases.size()));
    for (const CaseOutcome &outcome : result.cases) {
        fields.Text(outcome.name);
        fields.Text(outcome.file);
        fields.Number(outcome.line);
        fields.Number(outcome.failure_count);
        fields.Number(static_cast<long long>(outcome.failures.size()));
        for (const std::string &failure : outcome.failures)
            fields.Text(failure);
    }
    return fields.Take();
}

std::optional<FileResult> DecodeFileResult(std::string_view payload)
{
    FieldReader fields(payload);
    FileResult result;
    std::size_t cases = 0;
    if (!fields.Text(result.report) || !fields.Number(result.tally.passed) || !fields.Number(result.tally.failed) ||
        !fields.Number(result.tally.cases) || !fields.Number(result.tally.failed_cases) || !fields.Text(result.error) ||
        !fields.Text(result.crash) || !fields.Number(cases))
        return std::nullopt;
    for (std::size_t i = 0; i < cases; ++i) {
        CaseOutcome outcome;
        std::size_t failures = 0;
        if (!fields.Text(outcome.name) || !fields.Text(outcome.file) || !fields.Number(outcome.line) ||
            !fields.Number(outcome.failure_count) || !fields.Number(failures))
            return std::nullopt;
        for (std::size_t j = 0; j < failures; ++j)
            if (!fields.Text(outcome.failures.emplace_back()))
                return std::nullopt;
        result.cases.push_back(std::move(outcome));
    }
    if (!fields.AtEnd())
        return std::nullopt;
    return result;
}

} // namespace bench
