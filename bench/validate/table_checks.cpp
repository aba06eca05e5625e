#include <map>
#include <set>

#include "bench/host/bitmap_file.h"
#include "bench/host/resource_script.h"
#include "bench/panel/hit_test.h"
#include "bench/reports/validator.h"
#include "bench/validate/families.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace bench::validate {

namespace {

// The largest default size a host would place (panel units).
constexpr uint32_t LargestDefaultSize = 8192;

// The gauge a validator message begins with ("RadioAdf: element 3 ..."), so
// that each finding names its gauge.
void FailEach(const std::vector<std::string> &problems, const std::string &gauge, Report &report)
{
    for (const std::string &problem : problems) {
        std::string text = problem;
        if (text.starts_with(gauge + ": "))
            text.erase(0, gauge.size() + 2);
        report.Fail(gauge, text);
    }
}

// Every bitmap id an element of the tree names, with the element's place.
void CollectBitmaps(const ElementHeader &element, int depth, std::map<int32_t, std::string> &bitmaps, int &count)
{
    int index = count++;
    if (depth > MaximumTreeDepth)
        return;
    if (element.kind != ElementString && element.bitmap >= 0) {
        int pictures = 1;
        if (element.kind == ElementIcon)
            pictures = std::max(1, reinterpret_cast<const IconElement &>(element).icon_count);
        for (int i = 0; i < pictures && i < 64; ++i)
            bitmaps.try_emplace(element.bitmap + i, "element " + std::to_string(index));
    }
    if (element.children == nullptr)
        return;
    for (int i = 0; i < MaximumChildren && element.children[i] != nullptr; ++i)
        CollectBitmaps(*element.children[i], depth + 1, bitmaps, count);
}

// Where a bitmap comes from: the module's own resources on Windows, the
// resource script on Linux, whose .so carries none.
class BitmapSource {
public:
    explicit BitmapSource(const CheckContext &context)
    {
#if defined(_WIN32)
        module_ = LoadLibraryExW(context.module.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module_ == nullptr)
            unavailable_ = "its resources cannot be read";
#else
        try {
            script_ = ResourceScript::Load(context.resources);
        } catch (const std::exception &error) {
            unavailable_ = error.what();
        }
#endif
    }
    ~BitmapSource()
    {
#if defined(_WIN32)
        if (module_ != nullptr)
            FreeLibrary(module_);
#endif
    }
    BitmapSource(const BitmapSource &) = delete;
    BitmapSource &operator=(const BitmapSource &) = delete;

    const std::string &Unavailable() const { return unavailable_; }

    // Empty where the bitmap is there and decodes, else what is wrong.
    std::string Problem(int32_t id) const
    {
        std::string name = "bitmap " + std::to_string(id);
        try {
#if defined(_WIN32)
            HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
            HGLOBAL loaded = found != nullptr ? LoadResource(module_, found) : nullptr;
            if (loaded == nullptr)
                return name + " is not among the module's bitmap resources";
            auto *bytes = static_cast<const uint8_t *>(LockResource(loaded));
            DecodeBitmapResource({bytes, SizeofResource(module_, found)}, name);
#else
            const BitmapResource *resource = script_.Find(static_cast<uint32_t>(id));
            if (resource == nullptr)
                return name + " is not in the resource script";
            ReadBitmapFile(resource->path);
#endif
        } catch (const std::exception &error) {
            return name + " does not decode: " + error.what();
        }
        return {};
    }

private:
    std::string unavailable_;
#if defined(_WIN32)
    HMODULE module_ = nullptr;
#else
    ResourceScript script_;
#endif
};

} // namespace

void CheckLinkage(const CheckContext &context, Report &report)
{
    Bench bench(context.module);
    const ModuleLinkage &linkage = bench.Linkage();
    auto fail = [&](const std::string &text) { report.Fail("", "Linkage: " + text); };
    if (linkage.module_id != ModuleIdentifier)
        fail("module id is " + HexNumber(linkage.module_id) + ", expected " + HexNumber(ModuleIdentifier));
    if (linkage.link_version != LinkVersion)
        fail("link version is " + HexNumber(linkage.link_version) + ", expected " + HexNumber(LinkVersion));
    if (linkage.module_init == nullptr || linkage.module_deinit == nullptr)
        fail("a module routine is null");
    if (linkage.reserved1 != 0 || linkage.reserved2 != 0)
        fail("reserved words are not 0");
    std::vector<const GaugeHeader *> gauges = GaugeList(linkage);
    if (gauges.empty())
        fail("the gauge list holds no gauge");
    if (gauges.size() == MaximumGauges)
        fail("the gauge list has no null within " + std::to_string(MaximumGauges) + " entries");
}

void CheckGaugeHeaders(const CheckContext &context, Report &report)
{
    Bench bench(context.module);
    std::vector<const GaugeHeader *> gauges = GaugeList(bench.Linkage());
    std::map<std::string, std::size_t> first_of_name;
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        const GaugeHeader &gauge = *gauges[i];
        std::string name = GaugeName(&gauge, i);
        auto fail = [&](const std::string &text) { report.Fail(name, text); };
        if (gauge.version != GaugeHeaderVersion)
            fail("header version is " + HexNumber(gauge.version) + ", expected " + HexNumber(GaugeHeaderVersion));
        if (gauge.name == nullptr || gauge.name[0] == 0)
            fail("gauge " + std::to_string(i) + " has no name");
        else if (auto [at, fresh] = first_of_name.try_emplace(gauge.name, i); !fresh)
            fail("a duplicate name: gauge " + std::to_string(i) + " and gauge " + std::to_string(at->second) +
                 " are both called " + name + ", so panel.cfg's " + name + " may place either");
        if (gauge.query == nullptr || gauge.install == nullptr || gauge.initialize == nullptr ||
            gauge.update == nullptr || gauge.generate == nullptr || gauge.draw == nullptr || gauge.kill == nullptr)
            fail("a standard routine is null");
        if (gauge.reserved != 0)
            fail("reserved word is not 0");
        if (gauge.default_size == 0 || gauge.default_size > LargestDefaultSize)
            fail("default size " + std::to_string(gauge.default_size) + " is not 1 to " +
                 std::to_string(LargestDefaultSize));
        if (gauge.elements == nullptr || gauge.elements[0] == nullptr)
            fail("no element list or no root element");
        else if (gauge.elements[0]->kind != ElementStaticImage || gauge.elements[0]->x != 0 ||
                 gauge.elements[0]->y != 0)
            fail("the root must be a static image at (0, 0)");
        else if (gauge.elements[1] != nullptr)
            fail("the element list holds more than the root");
    }
}

void CheckElements(const CheckContext &context, Report &report)
{
    Bench bench(context.module);
    BitmapSource bitmaps(context);
    if (!bitmaps.Unavailable().empty())
        report.Fail("", "the bitmaps cannot be read: " + bitmaps.Unavailable());
    std::vector<const GaugeHeader *> gauges = GaugeList(bench.Linkage());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        const GaugeHeader &gauge = *gauges[i];
        std::string name = GaugeName(&gauge, i);
        if (gauge.elements == nullptr || gauge.elements[0] == nullptr)
            continue; // told by gauge-headers
        std::vector<std::string> problems;
        ValidateElementTree(gauge, *gauge.elements[0], name, problems);
        FailEach(problems, name, report);
        if (!problems.empty() || !bitmaps.Unavailable().empty())
            continue; // a broken tree is not walked for its pictures
        std::map<int32_t, std::string> named;
        int count = 0;
        CollectBitmaps(*gauge.elements[0], 0, named, count);
        for (const auto &[id, where] : named)
            if (std::string problem = bitmaps.Problem(id); !problem.empty())
                report.Fail(name, where + ": " + problem);
    }
}

void CheckMouseAreas(const CheckContext &context, Report &report)
{
    Bench bench(context.module);
    std::vector<const GaugeHeader *> gauges = GaugeList(bench.Linkage());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        std::string name = GaugeName(gauges[i], i);
        std::vector<std::string> problems;
        ValidateMouseAreas(gauges[i]->mouse_areas, name, problems);
        FailEach(problems, name, report);
        if (!problems.empty())
            continue;
        // Children of the whole-gauge parent that overlap take clicks from each
        // other: told, since a knob's inner and outer areas may mean to.
        std::vector<const MouseArea *> children;
        for (int row = 0; row < MaximumMouseRows && gauges[i]->mouse_areas[row].kind != EndOfList; ++row)
            if (gauges[i]->mouse_areas[row].kind == ChildArea)
                children.push_back(&gauges[i]->mouse_areas[row]);
        for (std::size_t a = 0; a < children.size(); ++a)
            for (std::size_t b = a + 1; b < children.size(); ++b) {
                const MouseArea &one = *children[a], &other = *children[b];
                if (one.x < other.x + other.width && other.x < one.x + one.width && one.y < other.y + other.height &&
                    other.y < one.y + one.height)
                    report.Note(name + ": mouse areas " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                                " overlap");
            }
    }
}

} // namespace bench::validate
