#include "bench/host/module_loader.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

std::string Describe(const std::filesystem::path &path) { return path.string(); }

#if defined(_WIN32)
std::string LastError()
{
    DWORD code = GetLastError();
    char *message = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char *>(&message), 0, nullptr);
    std::string text = message ? message : "error " + std::to_string(code);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

bool CreateExclusively(const std::filesystem::path &path)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void *OpenLibrary(const std::filesystem::path &path) { return LoadLibraryW(path.wstring().c_str()); }
void *FindSymbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
std::string LoadError() { return LastError(); }
#else
bool CreateExclusively(const std::filesystem::path &path)
{
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0)
        return false;
    close(file);
    return true;
}

void *OpenLibrary(const std::filesystem::path &path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void *FindSymbol(void *handle, const char *name) { return dlsym(handle, name); }
void CloseLibrary(void *handle) { dlclose(handle); }
std::string LoadError()
{
    const char *error = dlerror();
    return error ? error : "unknown error";
}
#endif

// A new file in the temporary directory, created exclusively, with the
// module's extension so that the loader takes it as a library.
std::filesystem::path UniqueTemporaryPath(const std::filesystem::path &module)
{
    std::random_device entropy;
    std::filesystem::path directory = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "avstack-bench-" + std::to_string(entropy()) + "-" + std::to_string(entropy()) +
                           module.extension().string();
        std::filesystem::path candidate = directory / name;
        if (CreateExclusively(candidate))
            return candidate;
    }
    throw std::runtime_error("cannot load " + Describe(module) + ": no temporary file could be created in " +
                             Describe(directory));
}

} // namespace

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::filesystem::path &path, HostPanelServices *services,
                                                 RoutineRunner run)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("cannot load " + Describe(path) + ": no such file");

    std::unique_ptr<LoadedModule> module(new LoadedModule());
    module->path_ = path;
    module->copy_ = UniqueTemporaryPath(path);
    if (!std::filesystem::copy_file(path, module->copy_, std::filesystem::copy_options::overwrite_existing, error))
        throw std::runtime_error("cannot load " + Describe(path) + ": copying it to " + Describe(module->copy_) +
                                 " failed: " + error.message());

    module->handle_ = OpenLibrary(module->copy_);
    if (module->handle_ == nullptr)
        throw std::runtime_error("cannot load " + Describe(path) + ": " + LoadError());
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
    std::error_code ignored;
    if (!copy_.empty())
        std::filesystem::remove(copy_, ignored);
}

} // namespace bench
