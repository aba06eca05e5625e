#include "bench/diff/module_diff.h"

#include <algorithm>
#include <memory>
#include <set>

#include "bench/bench.h"
#include "bench/diff/reading_differences.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/player.h"

namespace bench::diff {

namespace {

// A reading of many entries shown as its first few.
constexpr std::size_t ShownEntries = 3;

// One module's bench playing one scenario, and how far its logs were read.
class Side {
public:
    Side(const std::filesystem::path &module, const Scenario &scenario)
        : bench_(Load(module)), player_(*bench_, scenario, ScenarioPlayer::Checks::Collect)
    {
    }

    struct Step {
        bool ticked = false;
        std::vector<std::string> errors; // lines that could not be carried out
    };
    // The lines up to and including the next tick; a line that throws is
    // told and passed, so that both sides stay at the same tick.
    Step Advance()
    {
        Step step;
        for (;;) {
            double tick = Tick();
            try {
                step.ticked = player_.AdvanceTick();
                return step;
            } catch (const ScenarioError &error) {
                step.errors.push_back(error.what());
                // A tick that threw has run all the same.
                step.ticked = Tick() != tick;
                if (step.ticked || player_.Finished())
                    return step;
            }
        }
    }

    bool Finished() const { return player_.Finished(); }
    Bench &GetBench() { return *bench_; }
    double Tick() const { return bench_->Variables().Number(TickCounterToken); }

    std::vector<std::string> NewCalls() { return EntryTexts(EntriesSince(bench_->Calls(), seen_calls_)); }
    std::vector<KeyEvent> NewEvents() { return EntriesSince(bench_->Events(), seen_events_); }
    std::vector<uint32_t> NewHandlerResults()
    {
        const std::vector<uint32_t> &results = bench_->HandlerResults().Results();
        if (results.size() < seen_handlers_) // cleared since
            seen_handlers_ = 0;
        std::vector<uint32_t> fresh(results.begin() + static_cast<std::ptrdiff_t>(seen_handlers_), results.end());
        seen_handlers_ = results.size();
        return fresh;
    }
    // Failed checks and problems since the last call.
    std::vector<std::string> NewFailures()
    {
        int failed = player_.Result().failed;
        std::size_t count = static_cast<std::size_t>(failed - failed_);
        failed_ = failed;
        const std::vector<std::string> &kept = player_.Failures();
        std::vector<std::string> fresh(kept.begin() + static_cast<std::ptrdiff_t>(seen_failures_), kept.end());
        seen_failures_ = kept.size();
        if (count > fresh.size())
            fresh.push_back(std::to_string(count - fresh.size()) + " more failures, not kept");
        return fresh;
    }

private:
    static std::unique_ptr<Bench> Load(const std::filesystem::path &module)
    {
        try {
            return std::make_unique<Bench>(module);
        } catch (const std::exception &error) {
            throw DiffError(error.what());
        }
    }

    std::unique_ptr<Bench> bench_;
    ScenarioPlayer player_;
    std::size_t seen_calls_ = 0, seen_events_ = 0, seen_handlers_ = 0, seen_failures_ = 0;
    int failed_ = 0;
};

std::string Joined(const std::vector<std::string> &entries, const char *none)
{
    if (entries.empty())
        return none;
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < ShownEntries; ++i)
        text += (i == 0 ? "" : "; ") + entries[i];
    if (entries.size() > ShownEntries)
        text += "; and " + std::to_string(entries.size() - ShownEntries) + " more";
    return text;
}

std::string EventText(const KeyEvent &event)
{
    return HexNumber(event.event) + ":" + std::to_string(event.value) +
           (event.source == KeyEventSource::Module ? " from the gauge" : " from an area");
}

bool SameEvent(const KeyEvent &a, const KeyEvent &b)
{
    return a.event == b.event && a.value == b.value && a.source == b.source;
}

// Where two sequences of one tick part: the entry of each there, numbered.
template <class Entry, class Same, class Text>
std::optional<ReadingDifference> CompareSequences(const std::vector<Entry> &a, const std::vector<Entry> &b,
                                                  const char *what, const char *entry_word, Same same, Text text)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && same(a[i], b[i]))
        ++i;
    if (i == a.size() && i == b.size())
        return std::nullopt;
    auto reading = [&](const std::vector<Entry> &entries) {
        std::string place = entry_word + std::string(" ") + std::to_string(i + 1) + " of " +
                            std::to_string(entries.size()) + ": ";
        return i < entries.size() ? place + text(entries[i]) : "none past " + std::to_string(entries.size());
    };
    return ReadingDifference{what, reading(a), reading(b)};
}

// Differences grouped by file, subject and what: one entry each, counting
// the ticks it showed at (the lines after a file's last tick belong to it).
class Collector {
public:
    explicit Collector(DiffResult &result) : result_(result) {}

    void Add(const std::string &file, double tick, const std::string &subject, ReadingDifference difference)
    {
        std::string key = file + '\n' + subject + '\n' + difference.what;
        auto found = seen_.find(key);
        if (found != seen_.end()) {
            Seen &seen = found->second;
            if (seen.index != Unlisted && seen.tick != tick)
                ++result_.differences[seen.index].ticks;
            seen.tick = tick;
            return;
        }
        if (result_.differences.size() >= DiffResult::MaximumListed) {
            seen_.emplace(std::move(key), Seen{Unlisted, tick});
            ++result_.unlisted;
            return;
        }
        seen_.emplace(std::move(key), Seen{result_.differences.size(), tick});
        result_.differences.push_back({file, tick, subject, std::move(difference.what),
                                       std::move(difference.old_reading), std::move(difference.new_reading), 1});
    }

private:
    static constexpr std::size_t Unlisted = static_cast<std::size_t>(-1);
    struct Seen {
        std::size_t index; // in the result's differences, or Unlisted
        double tick;       // the last tick it showed at
    };
    DiffResult &result_;
    std::map<std::string, Seen> seen_;
};

// One scenario on both benches, tick by tick.
class FileComparison {
public:
    FileComparison(const DiffSettings &settings, const Scenario &scenario, Collector &collector, DiffResult &result)
        : scenario_(scenario), old_(settings.old_module, scenario), new_(settings.new_module, scenario),
          pictures_(settings.pictures), progress_(settings.progress), collector_(collector), result_(result)
    {
    }

    FileOutcome Run()
    {
        int ticks = 0;
        if (progress_)
            progress_(scenario_.file, ticks);
        while (!old_.Finished() || !new_.Finished()) {
            Side::Step old_step = old_.Advance(), new_step = new_.Advance();
            ticks += old_step.ticked ? 1 : 0;
            tick_ = ticks;
            CompareLines(old_step, new_step);
            bool scheduled = (old_step.ticked && ticks % PictureEveryTicks == 0) || (old_.Finished() && new_.Finished());
            ComparePlacements(scheduled);
            CompareLogs();
            if (progress_)
                progress_(scenario_.file, ticks);
        }
        FileOutcome outcome{scenario_.file, static_cast<double>(ticks), placements_seen_};
        for (const char *subject : {KeyEventsSubject, ServiceCallsSubject, HandlersSubject, ChecksSubject, LinesSubject})
            outcome.subjects.push_back(subject);
        return outcome;
    }

private:
    void Add(const std::string &subject, ReadingDifference difference)
    {
        collector_.Add(scenario_.file, tick_, subject, std::move(difference));
    }

    void CompareLines(const Side::Step &old_step, const Side::Step &new_step)
    {
        if (old_step.errors == new_step.errors)
        {
            if (!old_step.errors.empty())
                throw DiffError(old_step.errors.front() + " (with either module)");
            return;
        }
        Add(LinesSubject, {"lines not carried out", Joined(old_step.errors, "all carried out"),
                           Joined(new_step.errors, "all carried out")});
    }

    void Saw(const std::string &name)
    {
        if (std::find(placements_seen_.begin(), placements_seen_.end(), name) == placements_seen_.end())
            placements_seen_.push_back(name);
    }

    void ComparePlacements(bool scheduled)
    {
        const Panel &old_panel = old_.GetBench().GetPanel(), &new_panel = new_.GetBench().GetPanel();
        for (const Placement &placement : old_panel.Placements())
            Saw(placement.name);
        for (const Placement &placement : new_panel.Placements())
            Saw(placement.name);
        for (const std::string &name : placements_seen_) {
            const Placement *a = old_panel.Find(name), *b = new_panel.Find(name);
            if (a == nullptr || b == nullptr) {
                if (a != b)
                    Add(name, {"placed", a != nullptr ? "yes" : "no", b != nullptr ? "yes" : "no"});
                continue;
            }
            if (a->gauge->name != nullptr && b->gauge->name != nullptr &&
                std::string_view(a->gauge->name) != b->gauge->name)
                Add(name, {"gauge", a->gauge->name, b->gauge->name});
            if (a->evaluated != b->evaluated) {
                Add(name, {"evaluated", a->evaluated ? "yes" : "no", b->evaluated ? "yes" : "no"});
                continue;
            }
            std::vector<ReadingDifference> differences = CompareEvaluations(a->evaluation, b->evaluation);
            bool first_parting = !differences.empty() && parted_.insert(name).second;
            for (ReadingDifference &difference : differences)
                Add(name, std::move(difference));
            if (pictures_ != nullptr && a->evaluated && (scheduled || first_parting))
                ComparePictures(*a, *b);
        }
    }

    void ComparePictures(const Placement &a, const Placement &b)
    {
        bool keep = !pictured_.contains(a.name);
        PictureComparer::Outcome outcome =
            pictures_->Compare(a, old_.GetBench().Selection(), b, new_.GetBench().Selection(), keep);
        if (!outcome.differ)
            return;
        Add(a.name, {"picture", outcome.old_size,
                     outcome.new_size + ", " + std::to_string(outcome.differing_pixels) + " pixels differ"});
        if (keep && !outcome.difference_png.empty()) {
            pictured_.insert(a.name);
            result_.pictures.push_back({scenario_.file, a.name, tick_, std::move(outcome.old_png),
                                        std::move(outcome.new_png), std::move(outcome.difference_png),
                                        outcome.differing_pixels});
        }
    }

    void CompareLogs()
    {
        if (auto parting = CompareSequences(old_.NewCalls(), new_.NewCalls(), "calls", "call", std::equal_to<>(),
                                            [](const std::string &call) { return QuotedWord(call); }))
            Add(ServiceCallsSubject, std::move(*parting));
        if (auto parting = CompareSequences(old_.NewEvents(), new_.NewEvents(), "events", "event", SameEvent, EventText))
            Add(KeyEventsSubject, std::move(*parting));
        if (auto parting = CompareSequences(old_.NewHandlerResults(), new_.NewHandlerResults(), "results", "result",
                                            std::equal_to<>(), [](uint32_t result) { return std::to_string(result); }))
            Add(HandlersSubject, std::move(*parting));
        std::vector<std::string> old_failures = old_.NewFailures(), new_failures = new_.NewFailures();
        if (old_failures != new_failures)
            Add(ChecksSubject, {"failed checks and problems", Joined(old_failures, "none"),
                                Joined(new_failures, "none")});
    }

    const Scenario &scenario_;
    Side old_, new_;
    PictureComparer *pictures_;
    const DiffProgress &progress_;
    Collector &collector_;
    DiffResult &result_;
    double tick_ = 0;
    std::vector<std::string> placements_seen_; // in the order first seen
    std::set<std::string> parted_;             // placements whose readings have parted
    std::set<std::string> pictured_;           // placements whose differing pictures are kept
};

} // namespace

DiffResult CompareModules(const DiffSettings &settings)
{
    DiffResult result;
    result.pictures_compared = settings.pictures != nullptr;
    Collector collector(result);
    for (const Scenario &scenario : settings.scenarios) {
        if (settings.progress)
            settings.progress(scenario.file, -1);
        FileComparison comparison(settings, scenario, collector, result);
        result.files.push_back(comparison.Run());
    }
    return result;
}

void PlayAlone(const std::filesystem::path &module, const std::vector<Scenario> &scenarios,
               const DiffProgress &progress)
{
    for (const Scenario &scenario : scenarios) {
        progress(scenario.file, -1);
        Side side(module, scenario);
        int ticks = 0;
        progress(scenario.file, ticks);
        while (!side.Finished()) {
            ticks += side.Advance().ticked ? 1 : 0;
            progress(scenario.file, ticks);
        }
    }
}

} // namespace bench::diff
