#include "bench/scenario/run_workers.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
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
#else
#include <pthread.h>
#include <signal.h>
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
    if (c != '\n' || digits.empty() ||
        std::from_chars(digits.data(), digits.data() + digits.size(), size).ec != std::errc() ||
        size > MaximumFrameBytes)
        return std::nullopt;
    std::string payload(size, '\0');
    if (size > 0 && !read(payload.data(), size))
        return std::nullopt;
    return payload;
}

// Files handed to a worker and not yet answered: the next is there when it
// finishes one, so that it never waits for the bench.
constexpr std::size_t FilesInFlight = 2;

// What the threads that speak to the workers share with the one that reports.
struct Schedule {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t next = 0;
    std::deque<std::size_t> again; // handed to a worker that ended before it ran them
    bool stop = false;
    std::vector<std::optional<FileResult>> results;

    std::optional<std::size_t> Take(std::size_t files)
    {
        std::lock_guard lock(mutex);
        if (stop)
            return std::nullopt;
        if (!again.empty()) {
            std::size_t index = again.front();
            again.pop_front();
            return index;
        }
        if (next == files)
            return std::nullopt;
        return next++;
    }
    void Give(std::size_t index, FileResult result)
    {
        {
            std::lock_guard lock(mutex);
            results[index] = std::move(result);
        }
        done.notify_all();
    }
};

// One worker's thread: hands it files, reads their results in turn; a worker
// that ends without one failed the file it was running, the files handed to
// it after that go to the next worker, started afresh.
void SpeakToWorkers(Schedule &schedule, const std::vector<std::filesystem::path> &files,
                    const std::vector<std::string> &command)
{
#if !defined(_WIN32)
    // A worker gone is told by its pipe's EPIPE: the signal, blocked in this
    // thread alone, stays here rather than ending the run.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
#endif
    std::unique_ptr<WorkerProcess> worker;
    std::deque<std::size_t> in_flight;
    for (;;) {
        while (in_flight.size() < FilesInFlight) {
            std::optional<std::size_t> index = schedule.Take(files.size());
            if (!index)
                break;
            if (worker == nullptr) {
                try {
                    worker = std::make_unique<WorkerProcess>(command);
                } catch (const std::exception &error) {
                    // Nothing is in flight without a worker; the run stops at this file.
                    FileResult result;
                    result.error = std::string("cannot start a worker: ") + error.what();
                    schedule.Give(*index, std::move(result));
                    return;
                }
            }
            in_flight.push_back(*index);
            // A write to a worker gone shows in the read of its answer.
            worker->Write(EncodeFrame(files[*index].string()));
        }
        if (in_flight.empty())
            return;
        std::size_t index = in_flight.front();
        in_flight.pop_front();
        std::optional<std::string> answer =
            ReadFrame([&](char *into, std::size_t size) { return worker->Read(into, size); });
        std::optional<FileResult> decoded = answer ? DecodeFileResult(*answer) : std::nullopt;
        if (decoded) {
            schedule.Give(index, std::move(*decoded));
            continue;
        }
        std::string how = worker->Wait();
        worker.reset();
        schedule.Give(index, CrashedFile(files[index].string(),
                                         how.empty() ? "its worker ended without an answer" : how));
        {
            std::lock_guard lock(schedule.mutex);
            schedule.again.insert(schedule.again.begin(), in_flight.begin(), in_flight.end());
        }
        in_flight.clear();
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
