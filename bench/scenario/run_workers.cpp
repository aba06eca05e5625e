#include "bench/scenario/run_workers.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bench/host/worker_process.h"
#include "bench/scenario/runner.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace bench {

namespace {

// A file's name or result; far more than either needs.
constexpr std::size_t MaximumFrameBytes = 256u << 20;

template <class ReadBytes>
std::optional<std::string> ReadFrame(ReadBytes read)
{
    std::string digits;
    char c = 0;
    while (read(&c, 1) && c != '\n') {
        if (c < '0' || c > '9' || digits.size() > 12)
            return std::nullopt;
        digits.push_back(c);
    }
    std::size_t size = 0;
    if (c != '\n' || digits.empty() || std::from_chars(digits.data(), digits.data() + digits.size(), size).ec != std::errc() ||
        size > MaximumFrameBytes)
        return std::nullopt;
    std::string payload(size, '\0');
    if (size > 0 && !read(payload.data(), size))
        return std::nullopt;
    return payload;
}

// What the threads that speak to the workers share with the one that reports.
struct Schedule {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t next = 0;
    bool stop = false;
    std::vector<std::optional<FileResult>> results;
};

// One worker's thread: takes the next file, hands it over, waits for its
// result; a worker that ends without one failed that file, and the next
// file goes to a new worker.
void SpeakToWorkers(Schedule &schedule, const std::vector<std::filesystem::path> &files,
                    const std::vector<std::string> &command)
{
    std::unique_ptr<WorkerProcess> worker;
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(schedule.mutex);
            if (schedule.stop || schedule.next == files.size())
                return;
            index = schedule.next++;
        }
        std::string file = files[index].string();
        FileResult result;
        try {
            if (worker == nullptr)
                worker = std::make_unique<WorkerProcess>(command);
            std::optional<std::string> answer;
            if (worker->Write(EncodeFrame(file)))
                answer = ReadFrame([&](char *into, std::size_t size) { return worker->Read(into, size); });
            std::optional<FileResult> decoded = answer ? DecodeFileResult(*answer) : std::nullopt;
            if (decoded) {
                result = std::move(*decoded);
            } else {
                std::string how = worker->Wait();
                result = CrashedFile(file, how.empty() ? "its worker ended without an answer" : how);
                worker.reset();
            }
        } catch (const std::exception &error) {
            result.error = std::string("cannot start a worker: ") + error.what();
        }
        {
            std::lock_guard lock(schedule.mutex);
            schedule.results[index] = std::move(result);
        }
        schedule.done.notify_all();
    }
}

} // namespace

void RunInWorkers(const std::vector<std::filesystem::path> &files, unsigned jobs,
                  const std::vector<std::string> &command,
                  const std::function<bool(const std::string &file, FileResult result)> &take)
{
    Schedule schedule;
    schedule.results.resize(files.size());
    std::vector<std::thread> threads;
    std::size_t count = std::min<std::size_t>(std::max(jobs, 1u), files.size());
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back(SpeakToWorkers, std::ref(schedule), std::cref(files), std::cref(command));
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileResult result;
        {
            std::unique_lock lock(schedule.mutex);
            schedule.done.wait(lock, [&] { return schedule.results[i].has_value(); });
            result = std::move(*schedule.results[i]);
            schedule.results[i].reset();
        }
        if (!take(files[i].string(), std::move(result))) {
            std::lock_guard lock(schedule.mutex);
            schedule.stop = true;
            break;
        }
    }
    for (std::thread &thread : threads)
        thread.join();
}

int ServeRunWorker(FileRunner &runner, std::FILE *input, std::FILE *output)
{
#if defined(_WIN32)
    // Frames are bytes: no line ends translated.
    _setmode(_fileno(input), _O_BINARY);
    _setmode(_fileno(output), _O_BINARY);
#endif
    auto read = [&](char *into, std::size_t size) { return std::fread(into, 1, size, input) == size; };
    while (std::optional<std::string> file = ReadFrame(read)) {
        std::string frame = EncodeFrame(EncodeFileResult(runner.Run(*file)));
        if (std::fwrite(frame.data(), 1, frame.size(), output) != frame.size() || std::fflush(output) != 0)
            return 2;
    }
    return 0;
}

} // namespace bench
