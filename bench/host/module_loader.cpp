#include "bench/host/module_loader.h"

#include <stdexcept>
#include <string>

#include "bench/host/file_problem.h"

#if defined(_WIN32)
#include "bench/host/windows_error.h"
#else
#include <dlfcn.h>
#endif

namespace bench {

namespace {

std::string Describe(const std::filesystem::path &path) { return path.string(); }

#if defined(_WIN32)
void *OpenLibrary(const std::filesystem::path &path) { return LoadLibraryW(path.wstring().c_str()); }
void *FindSymbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
std::string LoadError() { return LastWindowsError(); }
#else
void *OpenLibrary(const std::filesystem::path &path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void *FindSymbol(void *handle, const char *name) { return dlsym(handle, name); }
void CloseLibrary(void *handle) { dlclose(handle); }
std::string LoadError()
{
    const char *error = dlerror();
    return error ? error : "unknown error";
}
#endif

} // namespace

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::filesystem::path &path, HostPanelServices *services,
                                                 RoutineRunner run)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error(CannotReadFile("the module", path));

    std::unique_ptr<LoadedModule> module(new LoadedModule());
    try {
        module->copy_.emplace(path);
    } catch (const std::runtime_error &copy_error) {
        throw std::runtime_error("cannot load " + Describe(path) + ": " + copy_error.what());
    }

    module->handle_ = OpenLibrary(module->copy_->Path());
    if (module->handle_ == nullptr) {
        // The loader names the copy it was given; the file it was copied from is the one to name.
        std::string reason = LoadError();
        std::string copy_prefix = Describe(module->copy_->Path()) + ": ";
        if (reason.starts_with(copy_prefix))
            reason.erase(0, copy_prefix.size());
        throw std::runtime_error("cannot load " + Describe(path) + ": " + reason);
    }
    module->linkage_ = static_cast<const ModuleLinkage *>(FindSymbol(module->handle_, "Linkage"));
    if (module->linkage_ == nullptr)
        throw std::runtime_error("no symbol Linkage in " + Describe(path));
    module->import_table_ = static_cast<ModuleImportTable *>(FindSymbol(module->handle_, "ImportTable"));
    if (module->import_table_ == nullptr)
        throw std::runtime_error("no symbol ImportTable in " + Describe(path));

    // The module relies on the table being in place before anything runs.
    module->import_table_->entries[0].ref = services;
    module->run_ = std::move(run);
    if (module->linkage_->module_init != nullptr)
        module->run_(module->linkage_->module_init);
    return module;
}

LoadedModule::~LoadedModule()
{
    if (handle_ != nullptr) {
        if (linkage_ != nullptr && linkage_->module_deinit != nullptr && run_)
            run_(linkage_->module_deinit);
        CloseLibrary(handle_);
    }
    // The copy goes with the member, once the library is closed.
}

} // namespace bench
