#include <map>
#include <optional>
#include <set>

#include "bench/host/bitmap_file.h"
#include "bench/host/resource_script.h"
#include "bench/panel/hit_test.h"
#include "bench/reports/validator.h"
#include "bench/state/aircraft.h"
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

    // Its size, where it is there and decodes.
    std::optional<std::pair<int, int>> Size(int32_t id) const
    {
        try {
#if defined(_WIN32)
            HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
            HGLOBAL loaded = found != nullptr ? LoadResource(module_, found) : nullptr;
            if (loaded == nullptr)
                return std::nullopt;
            auto *bytes = static_cast<const uint8_t *>(LockResource(loaded));
            Bitmap bitmap = DecodeBitmapResource({bytes, SizeofResource(module_, found)}, "bitmap");
#else
            const BitmapResource *resource = script_.Find(static_cast<uint32_t>(id));
            if (resource == nullptr)
                return std::nullopt;
            Bitmap bitmap = ReadBitmapFile(resource->path);
#endif
            return std::pair{bitmap.width, bitmap.height};
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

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
    BitmapSource bitmaps(context);
    std::vector<const GaugeHeader *> gauges = GaugeList(bench.Linkage());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        const GaugeHeader &gauge = *gauges[i];
        std::string name = GaugeName(&gauge, i);
        std::vector<std::string> problems;
        ValidateMouseAreas(gauge.mouse_areas, name, problems);
        FailEach(problems, name, report);
        if (!problems.empty())
            continue;
        std::vector<PlacedArea> areas = PlaceMouseAreas(gauge.mouse_areas);
        // The gauge's box is its root bitmap's: an area outside it takes no click.
        std::optional<std::pair<int, int>> box;
        if (gauge.elements != nullptr && gauge.elements[0] != nullptr && bitmaps.Unavailable().empty())
            box = bitmaps.Size(gauge.elements[0]->bitmap);
        for (std::size_t a = 0; a < areas.size(); ++a) {
            const PlacedArea &area = areas[a];
            if (area.whole_gauge)
                continue;
            std::string which = "mouse area " + std::to_string(a);
            if (box) {
                std::string rectangle = " (" + std::to_string(area.x) + ", " + std::to_string(area.y) + ", " +
                                        std::to_string(area.width) + ", " + std::to_string(area.height) + ")";
                std::string gauge_box = std::to_string(box->first) + " x " + std::to_string(box->second);
                bool outside = area.x >= box->first || area.y >= box->second || int64_t{area.x} + area.width <= 0 ||
                               int64_t{area.y} + area.height <= 0;
                bool partly = area.x < 0 || area.y < 0 || int64_t{area.x} + area.width > box->first ||
                              int64_t{area.y} + area.height > box->second;
                // Wholly outside, it can never be clicked; partly, its inside still works.
                if (outside)
                    report.Fail(name, which + rectangle + " lies outside the gauge's " + gauge_box);
                else if (partly)
                    report.Note(name + ": " + which + rectangle + " reaches past the gauge's " + gauge_box);
            }
            if (area.width <= 0 || area.height <= 0)
                report.Fail(name, which + " has no pixel to click");
            if (area.row->kind == ChildArea && area.row->event != 0 && FindKeyEvent(area.row->event) == nullptr)
                report.Note(name + ": " + which + " sends key event " + HexNumber(area.row->event) +
                            ", which the bench's catalogue does not know");
        }
        // Areas beside each other that overlap take clicks from each other:
        // told, since a knob's inner and outer areas may mean to.
        for (std::size_t a = 0; a < areas.size(); ++a)
            for (std::size_t b = a + 1; b < areas.size(); ++b) {
                const PlacedArea &one = areas[a], &other = areas[b];
                if (one.row->kind != ChildArea || other.row->kind != ChildArea || one.depth != other.depth)
                    continue;
                if (one.x < other.x + other.width && other.x < one.x + one.width && one.y < other.y + other.height &&
                    other.y < one.y + one.height)
                    report.Note(name + ": mouse areas " + std::to_string(a) + " and " + std::to_string(b) +
                                " overlap");
            }
    }
}

} // namespace bench::validate
