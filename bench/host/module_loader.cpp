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

std::shared_ptr<ModuleImage> ModuleImage::Load(const std::filesystem::path &path) { return Open(path, true); }

std::shared_ptr<ModuleImage> ModuleImage::LoadInPlace(const std::filesystem::path &path) { return Open(path, false); }

std::shared_ptr<ModuleImage> ModuleImage::Open(const std::filesystem::path &path, bool copied)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error(CannotReadFile("the module", path));

    std::shared_ptr<ModuleImage> image(new ModuleImage());
    image->path_ = path;
    if (copied) {
        try {
            image->copy_.emplace(path);
        } catch (const std::runtime_error &copy_error) {
            throw std::runtime_error("cannot load " + Describe(path) + ": " + copy_error.what());
        }
    }
    const std::filesystem::path &loaded = copied ? image->copy_->Path() : path;

    image->handle_ = OpenLibrary(loaded);
    if (image->handle_ == nullptr) {
        // The loader names the copy it was given; the file it was copied from is the one to name.
        std::string reason = LoadError();
        std::string copy_prefix = Describe(loaded) + ": ";
        if (reason.starts_with(copy_prefix))
            reason.erase(0, copy_prefix.size());
        throw std::runtime_error("cannot load " + Describe(path) + ": " + reason);
    }
    image->linkage_ = static_cast<const ModuleLinkage *>(FindSymbol(image->handle_, "Linkage"));
    if (image->linkage_ == nullptr)
        throw std::runtime_error("no symbol Linkage in " + Describe(path));
    image->import_table_ = static_cast<ModuleImportTable *>(FindSymbol(image->handle_, "ImportTable"));
    if (image->import_table_ == nullptr)
        throw std::runtime_error("no symbol ImportTable in " + Describe(path));
    return image;
}

ModuleImage::~ModuleImage()
{
    if (handle_ != nullptr)
        CloseLibrary(handle_);
    // The copy goes with the member, once the library is closed.
}

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::filesystem::path &path, HostPanelServices *services,
                                                 RoutineRunner run)
{
    // A load of its own: nothing to put back.
    return Begin(ModuleImage::Load(path), services, std::move(run));
}

std::unique_ptr<LoadedModule> LoadedModule::Start(std::shared_ptr<ModuleImage> image, HostPanelServices *services,
                                                  RoutineRunner run)
{
    if (image->started_)
        throw std::logic_error("an instance of " + Describe(image->path_) + " runs already");
    try {
        if (!image->load_values_)
            image->load_values_ = WritableSections::Of(image->handle_, image->linkage_);
        else
            image->load_values_->Restore();
    } catch (const std::runtime_error &sections_error) {
        throw std::runtime_error("cannot load " + Describe(image->path_) + ": " + sections_error.what());
    }
    return Begin(std::move(image), services, std::move(run));
}

std::unique_ptr<LoadedModule> LoadedModule::Begin(std::shared_ptr<ModuleImage> image, HostPanelServices *services,
                                                  RoutineRunner run)
{
    image->started_ = true;
    std::unique_ptr<LoadedModule> module(new LoadedModule());
    module->image_ = std::move(image);
    // The module relies on the table being in place before anything runs.
    module->ImportTable().entries[0].ref = services;
    module->run_ = std::move(run);
    if (module->Linkage().module_init != nullptr)
        module->run_(module->Linkage().module_init);
    return module;
}

LoadedModule::~LoadedModule()
{
    if (image_ == nullptr)
        return;
    if (image_->linkage_->module_deinit != nullptr && run_)
        run_(image_->linkage_->module_deinit);
    image_->started_ = false;
}

} // namespace bench
