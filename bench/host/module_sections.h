// The writable memory of a loaded module (its module-wide state, element
// records and the loader's own tables), copied as it stands right after the
// load and put back later, so that a module loaded once meets each use as a
// fresh load of it would, without the copy, load and unload a fresh load
// costs.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

class WritableSections {
public:
    // The sections of the module loaded as `handle` that holds `inside` (one
    // of its symbols), as they are now. Throws std::runtime_error when the
    // module's image cannot be read.
    static WritableSections Of(void *handle, const void *inside);

    void Restore() const;

private:
    struct Section {
        std::byte *start;
        std::vector<std::byte> load_values;
    };
    std::vector<Section> sections_;
};

} // namespace bench
