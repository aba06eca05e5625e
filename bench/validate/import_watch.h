// tick-calls on Windows: the module's import address table entries for the
// C runtime's allocation and the system's heap, file and thread calls,
// pointed at counters while a watch lives. The module calls those through
// its own table, so every call counted is the module's and none the bench's.
// One watch at a time in a process: the counters have no context to find one by.
#pragma once

#include <cstddef>
#include <string>

namespace bench::validate {

class ImportWatch {
public:
    // Patches the imports of the loaded module that holds `inside`.
    explicit ImportWatch(const void *inside);
    // Puts every entry back.
    ~ImportWatch();
    ImportWatch(const ImportWatch &) = delete;
    ImportWatch &operator=(const ImportWatch &) = delete;

    // Counts from now on.
    void Begin();
    // Stops counting: the calls counted, and the first one's name.
    std::size_t End(std::string &first);

private:
    void *base_ = nullptr;
};

} // namespace bench::validate
