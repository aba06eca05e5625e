// Loads a module file as a fresh instance. The file is copied to a unique
// temporary file first (TemporaryCopy), so that loading the same module twice
// gives two instances whose module-wide state each starts at its load values:
// a dynamic linker hands back the instance it holds for a path (and for a
// file it has loaded), a copy is a file of its own. Or starts an instance on
// a ModuleImage loaded once, its writable sections put back to their load
// values first, which gives the same fresh state without a copy and a load.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "bench/host/module_sections.h"
#include "bench/host/temporary_copy.h"
#include "module/host_interface.h"

namespace bench {

// A module file copied and loaded once, with its writable sections' load
// values, for instances to start on one after another (never two at once:
// they would share the module's state).
class ModuleImage {
public:
    // Throws std::runtime_error naming the file when it cannot be loaded or
    // lacks Linkage or ImportTable.
    static std::shared_ptr<ModuleImage> Load(const std::filesystem::path &path);
    // The file itself, not a copy, as a host that loads one path loads it:
    // the system hands back the instance it still holds of that path, if any.
    static std::shared_ptr<ModuleImage> LoadInPlace(const std::filesystem::path &path);
    ~ModuleImage();
    ModuleImage(const ModuleImage &) = delete;
    ModuleImage &operator=(const ModuleImage &) = delete;

    const std::filesystem::path &Path() const { return path_; }

private:
    friend class LoadedModule;
    ModuleImage() = default;
    static std::shared_ptr<ModuleImage> Open(const std::filesystem::path &path, bool copied);

    std::filesystem::path path_;
    std::optional<bench::TemporaryCopy> copy_;
    void *handle_ = nullptr;
    const ModuleLinkage *linkage_ = nullptr;
    ModuleImportTable *import_table_ = nullptr;
    std::optional<WritableSections> load_values_;
    bool started_ = false; // an instance runs on it
};

class LoadedModule {
public:
    // Runs a module routine inside the caller's call scope.
    using RoutineRunner = std::function<void(ModuleRoutine routine)>;

    // Loads `path`, stores `services` into its ImportTable and runs its
    // initialisation routine through `run`. Throws std::runtime_error naming
    // the file when it cannot be loaded or lacks Linkage or ImportTable.
    static std::unique_ptr<LoadedModule> Load(const std::filesystem::path &path, HostPanelServices *services,
                                              RoutineRunner run);
    // The same on an image loaded before: its writable sections are put back
    // to their load values first.
    static std::unique_ptr<LoadedModule> Start(std::shared_ptr<ModuleImage> image, HostPanelServices *services,
                                               RoutineRunner run);

    // Runs the de-initialisation routine; the last instance of an image
    // unloads it and deletes its temporary copy.
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    const ModuleLinkage &Linkage() const { return *image_->linkage_; }
    ModuleImportTable &ImportTable() const { return *image_->import_table_; }
    const std::filesystem::path &TemporaryCopy() const { return image_->copy_->Path(); }

private:
    LoadedModule() = default;
    static std::unique_ptr<LoadedModule> Begin(std::shared_ptr<ModuleImage> image, HostPanelServices *services,
                                               RoutineRunner run);

    std::shared_ptr<ModuleImage> image_;
    RoutineRunner run_;
};

} // namespace bench
