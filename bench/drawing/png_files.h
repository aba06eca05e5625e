// PNG files written on threads of their own, so that encoding one picture
// overlaps drawing the next, and several pictures are encoded side by side.
// The pictures are held, not copied: hand over live frames, or images nobody
// draws on any more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/drawing/image.h"
#include "bench/drawing/png_writer.h"

namespace bench::drawing {

class PngFiles {
public:
    // At most `most_bytes` of pictures are held, queued or being written,
    // beside the one handed over (which is always taken); `writers` threads
    // take the files in the order they were handed over.
    explicit PngFiles(PngCompression compression = PngCompression::File,
                      std::size_t most_bytes = std::size_t{64} << 20, std::size_t writers = 1);
    // Waits for the files still to be written; their errors are lost unless
    // Finish was called.
    ~PngFiles();
    PngFiles(const PngFiles &) = delete;
    PngFiles &operator=(const PngFiles &) = delete;

    // Queues the picture; waits while a few are queued already or the
    // pictures held would pass the bytes allowed, so that memory stays
    // bounded. Throws the error of an earlier file, if any.
    void Write(Surface image, std::filesystem::path file);

    // Waits until every file is written; throws the first error (a
    // DrawingError naming its file). Files not yet begun when one failed are
    // not written.
    void Finish();

private:
    struct Job {
        Surface image;
        std::filesystem::path file;
    };
    static constexpr std::size_t MostQueued = 16;

    void Work(PngEncoder &encoder);
    void ThrowAnyError();

    TaskPool tasks_; // the encoders' pieces; ends after them
    std::vector<std::unique_ptr<PngEncoder>> encoders_; // one for each writer
    std::size_t most_bytes_;
    std::size_t held_bytes_ = 0; // queued and being written
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t busy_ = 0; // writers at work on a file
    bool stopping_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> workers_;
};

} // namespace bench::drawing
