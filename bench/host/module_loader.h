// Loads a module file as a fresh instance. The file is copied to a unique
// temporary file first (TemporaryCopy), so that loading the same module twice
// gives two instances whose module-wide state each starts at its load values:
// a dynamic linker hands back the instance it holds for a path (and for a
// file it has loaded), a copy is a file of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "bench/host/temporary_copy.h"
#include "module/host_interface.h"

namespace bench {

class LoadedModule {
public:
    // Runs a module routine inside the caller's call scope.
    using RoutineRunner = std::function<void(ModuleRoutine routine)>;

    // Loads `path`, stores `services` into its ImportTable and runs its
    // initialisation routine through `run`. Throws std::runtime_error naming
    // the file when it cannot be loaded or lacks Linkage or ImportTable.
    static std::unique_ptr<LoadedModule> Load(const std::filesystem::path &path, HostPanelServices *services,
                                              RoutineRunner run);

    // Runs the de-initialisation routine, unloads, deletes the temporary copy.
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    const ModuleLinkage &Linkage() const { return *linkage_; }
    ModuleImportTable &ImportTable() const { return *import_table_; }
    const std::filesystem::path &TemporaryCopy() const { return copy_->Path(); }

private:
    LoadedModule() = default;

    std::optional<bench::TemporaryCopy> copy_;
    void *handle_ = nullptr;
    const ModuleLinkage *linkage_ = nullptr;
    ModuleImportTable *import_table_ = nullptr;
    RoutineRunner run_;
};

} // namespace bench
