// The module as a host sees it. The input decides every answer of the panel
// services (host variables, calculator results and failures, the tick
// counter), which gauges are placed and removed, and the order of every call
// into the module: gauge callbacks with any service code, any element's
// callback, any mouse handler, the standard routines. The target aborts when
// the module breaks the interface: a string callback writing outside its
// buffer or leaving its text open, a callback changing an element's static
// flag bits, an icon or drum value the element cannot take, a service call
// the module has no business making.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "bench/host/module_calls.h"
#include "bench/host/service_table.h"
#include "bench/state/host_variables.h"
#include "module/host_interface.h"
#include "module/linkage.h"

// Bounds of the module's writable globals (module_state_sections.h).
extern "C" {
extern char __start_avstack_module_data[], __stop_avstack_module_data[];
extern char __start_avstack_module_bss[], __stop_avstack_module_bss[];
}

namespace {

[[noreturn]] void Fault(const char *what, const char *where, double value = 0.0)
{
    std::fprintf(stderr, "module fault: %s (%s; value %.17g)\n", what, where, value);
    std::abort();
}

// ---------------------------------------------------------------------------
// The module's load values
// ---------------------------------------------------------------------------

// The sections hold the sanitizer's red zones between the globals too, so
// they are copied byte by byte, unchecked (a checked or library copy would
// stop at the first red zone).
class ModuleState {
public:
    ModuleState()
        : data_(Size(__start_avstack_module_data, __stop_avstack_module_data)),
          bss_(Size(__start_avstack_module_bss, __stop_avstack_module_bss))
    {
        Copy(data_.data(), __start_avstack_module_data, data_.size());
        Copy(bss_.data(), __start_avstack_module_bss, bss_.size());
    }
    void Restore() const
    {
        Copy(__start_avstack_module_data, data_.data(), data_.size());
        Copy(__start_avstack_module_bss, bss_.data(), bss_.size());
    }

private:
    static std::size_t Size(const char *start, const char *stop) { return static_cast<std::size_t>(stop - start); }
    __attribute__((no_sanitize("address"))) static void Copy(char *to, const char *from, std::size_t size)
    {
        // Volatile keeps the loop from becoming a library call.
        volatile char *target = to;
        for (std::size_t i = 0; i < size; ++i)
            target[i] = from[i];
    }

    std::vector<char> data_;
    std::vector<char> bss_;
};

// ---------------------------------------------------------------------------
// Values a host may hand over
// ---------------------------------------------------------------------------

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Edges the gauges compare against, and the values that break arithmetic.
constexpr double EdgeValues[] = {
    0.0, -0.0, 1.0, -1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 9.0, 10.0, 0.5, 2.3, 2.75, 23.0, 24.0, 25.0, 79.0, 80.0, 81.0,
    99.99, 99.995, 100.0, 649.0, 649.99, 650.0, 65535.0, 65536.0, 2147483647.0, 2147483648.0, -2147483648.0,
    -2147483649.0, 4294967295.0, 4294967296.0, 1e300, -1e300, std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), Infinity, -Infinity,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
};

double TakeDouble(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return input.PickValueInArray(EdgeValues);
    case 1:
        return input.ConsumeIntegralInRange(-3, 700);
    case 2: {
        uint64_t bits = input.ConsumeIntegral<uint64_t>(); // any NaN payload, any denormal
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return input.ConsumeFloatingPoint<double>();
    }
}

// Fills a module record the way the host refreshes it: a coded token gets
// any 32 bits (and junk in the half the module never reads), any other token
// any double; the host's own fields get junk too.
void FillVariable(FuzzedDataProvider &input, HostVariable &variable)
{
    variable.host1 = input.ConsumeIntegral<uint32_t>();
    variable.host2 = input.ConsumeIntegral<uint32_t>();
    if (bench::IsCodedToken(variable.token)) {
        uint64_t bits = input.ConsumeIntegral<uint64_t>();
        std::memcpy(variable.value.bytes, &bits, sizeof bits);
    } else {
        variable.value.number = TakeDouble(input);
    }
}

// ---------------------------------------------------------------------------
// The services, answered from the input
// ---------------------------------------------------------------------------

class FuzzedServices : public bench::PanelServices {
public:
    explicit FuzzedServices(FuzzedDataProvider &input) : input_(input) {}

    // The tick counter: time moves by the host's ticks, and sometimes jumps,
    // goes backwards or turns into a value no clock shows.
    void AdvanceClock() { now_ += 1.0; }
    void MoveClock()
    {
        switch (input_.ConsumeIntegralInRange(0, 3)) {
        case 0: now_ -= input_.ConsumeIntegralInRange(1, 300); break;
        case 1: now_ += input_.ConsumeIntegralInRange(2, 1 << 20); break;
        default: now_ = TakeDouble(input_); break;
        }
    }

    // False once the host answered SW_TRANS_POS with a value that is not a
    // knob position, after which the knob's picture is the host's business.
    bool KnobReadsInRange() const { return knob_reads_in_range_; }

    uint32_t ElementList(bench::ElementListOperation, ElementHeader *root, uint32_t) override
    {
        if (root == nullptr)
            Fault("element-list service called without a root", "standard routine");
        return input_.ConsumeIntegral<uint32_t>();
    }
    uint32_t TriggerKeyEvent(uint32_t, uint32_t) override { return input_.ConsumeIntegral<uint32_t>(); }
    uint32_t LookupVariable(HostVariable *variable) override
    {
        if (variable == nullptr)
            Fault("LookupVariable without a record", "LookupVariable");
        if (variable->token == TickCounterToken)
            variable->value.number = now_;
        else
            FillVariable(input_, *variable);
        return input_.ConsumeIntegral<uint32_t>();
    }
    uint32_t RegisterNamedVariable(const char *name) override
    {
        if (name == nullptr)
            Fault("RegisterNamedVariable without a name", "RegisterNamedVariable");
        return input_.ConsumeIntegral<uint32_t>();
    }
    int32_t ExecuteCalculatorCode(const char *code, double *number, int32_t *integer, const char **text) override
    {
        if (code == nullptr || number == nullptr)
            Fault("calculator code or result missing", "ExecuteCalculatorCode");
        if (integer != nullptr || text != nullptr)
            Fault("the module passes null for the integer and text results", code);
        bool evaluated = !input_.ConsumeBool();
        // A host that fails may still have scribbled on the result.
        if (evaluated || input_.ConsumeBool())
            *number = TakeDouble(input_);
        if (evaluated && std::string_view(code) == "(L:SW_TRANS_POS, number)") {
            double position = *number;
            if (!(position >= 0.0 && position <= 4.0 && position == std::trunc(position)))
                knob_reads_in_range_ = false;
        }
        return evaluated ? input_.ConsumeIntegralInRange<int32_t>(1, INT32_MAX) : 0;
    }
    void UnexpectedServiceCall(int slot) override
    {
        char where[32];
        std::snprintf(where, sizeof where, "slot %d", slot);
        Fault("call of a service slot the module does not use", where);
    }

private:
    FuzzedDataProvider &input_;
    double now_ = 0.0;
    bool knob_reads_in_range_ = true;
};

// ---------------------------------------------------------------------------
// The gauges as the host walks them
// ---------------------------------------------------------------------------

struct Gauge {
    const GaugeHeader *header;
    std::vector<ElementHeader *> elements; // depth first, a parent before its children
    std::vector<const MouseArea *> handler_areas;
};

void Collect(Gauge &gauge, ElementHeader *element, int depth)
{
    if (depth > 64)
        Fault("element tree deeper than 64 levels", gauge.header->name);
    gauge.elements.push_back(element);
    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            Collect(gauge, *child, depth + 1);
}

std::vector<Gauge> CollectGauges()
{
    std::vector<Gauge> gauges;
    for (const GaugeHeader *header : Linkage.gauges) {
        if (header == nullptr)
            break;
        Gauge gauge{header, {}, {}};
        Collect(gauge, header->elements[0], 0);
        for (const MouseArea *area = header->mouse_areas; area != nullptr && area->kind != EndOfList; ++area)
            if (area->handler != nullptr)
                gauge.handler_areas.push_back(area);
        gauges.push_back(std::move(gauge));
    }
    return gauges;
}

// The icons whose picture passes a host value through: in range exactly when
// that value is one the gauge expects (what the host draws otherwise is its
// own rule). Every other icon's picture is the module's own and must always
// be one the icon has.
bool IconInputInRange(const IconElement &icon, const FuzzedServices &services)
{
    double source = icon.source.value.number;
    switch (icon.header.bitmap) {
    case 277: return services.KnobReadsInRange(); // RadioTrans mode knob, from SW_TRANS_POS
    case 283: return source == 0.0 || source == 1.0 || source == 2.0 || source == 3.0; // marker, token - 1
    case 292: return source == 0.0 || source == 1.0; // RadioCom1Nav1 NAV knob, token 0x36d
    default: return true;
    }
}

bool IsWhole(double value) { return value == std::trunc(value); }

// ---------------------------------------------------------------------------
// One host session, driven by the input
// ---------------------------------------------------------------------------

constexpr std::size_t GuardBytes = 16;
constexpr unsigned char FillByte = 0xCC;
constexpr uint32_t MaximumCapacity = 64;
constexpr std::size_t MaximumPlacements = 16;
constexpr int MaximumSteps = 2000;

class Session {
public:
    Session(FuzzedDataProvider &input, const std::vector<Gauge> &gauges)
        : input_(input), gauges_(gauges), services_(input), call_(services_)
    {
    }

    void Run()
    {
        call_(Linkage.module_init);
        for (int step = 0; step < MaximumSteps && input_.remaining_bytes() > 0; ++step)
            Step();
        call_(Linkage.module_deinit);
    }

private:
    const Gauge &TakeGauge() { return gauges_[input_.ConsumeIntegralInRange<std::size_t>(0, gauges_.size() - 1)]; }

    void Step()
    {
        switch (input_.ConsumeIntegralInRange(0, 9)) {
        case 0: Place(TakeGauge()); break;
        case 1: Remove(); break;
        case 2: Tick(); break;
        case 3: services_.MoveClock(); break;
        case 4: CallGauge(TakeGauge(), TakeServiceCode()); break;
        case 5: {
            const Gauge &gauge = TakeGauge();
            std::size_t element = input_.ConsumeIntegralInRange<std::size_t>(0, gauge.elements.size() - 1);
            CallElement(gauge, *gauge.elements[element]);
            break;
        }
        case 6: Evaluate(TakeGauge()); break;
        case 7: ClickHandler(TakeGauge()); break;
        case 8: CallRoutine(TakeGauge()); break;
        default: Tick(); break;
        }
    }

    // Mostly the codes a host sends, sometimes any.
    uint32_t TakeServiceCode()
    {
        return input_.ConsumeBool() ? input_.ConsumeIntegral<uint32_t>() : input_.ConsumeIntegralInRange(0u, 15u);
    }

    void CallGauge(const Gauge &gauge, uint32_t code)
    {
        if (gauge.header->callback != nullptr)
            call_(gauge.header->callback, gauge.header, code, input_.ConsumeIntegral<uint32_t>());
    }

    void Place(const Gauge &gauge)
    {
        if (placements_.size() >= MaximumPlacements)
            return;
        placements_.push_back(&gauge);
        const GaugeHeader &header = *gauge.header;
        CallGauge(gauge, 0);
        call_(header.query);
        CallGauge(gauge, 1);
        CallGauge(gauge, 2);
        call_(header.install, uint32_t{0});
        CallGauge(gauge, 3);
        CallGauge(gauge, 4);
        call_(header.initialize);
        CallGauge(gauge, 5);
    }

    void Remove()
    {
        if (placements_.empty())
            return;
        auto placement = placements_.begin() + input_.ConsumeIntegralInRange<std::size_t>(0, placements_.size() - 1);
        const Gauge &gauge = **placement;
        CallGauge(gauge, 12);
        call_(gauge.header->kill);
        CallGauge(gauge, 13);
        placements_.erase(placement);
    }

    void Tick()
    {
        services_.AdvanceClock();
        for (const Gauge *gauge : placements_)
            CallGauge(*gauge, 6);
        for (const Gauge *gauge : placements_)
            Evaluate(*gauge);
    }

    void Evaluate(const Gauge &gauge)
    {
        for (ElementHeader *element : gauge.elements)
            CallElement(gauge, *element);
    }

    void ClickHandler(const Gauge &gauge)
    {
        if (gauge.handler_areas.empty())
            return;
        const MouseArea &area =
            *gauge.handler_areas[input_.ConsumeIntegralInRange<std::size_t>(0, gauge.handler_areas.size() - 1)];
        uint32_t point = input_.ConsumeIntegral<uint32_t>();
        uint32_t flags = input_.ConsumeBool() ? input_.ConsumeIntegral<uint32_t>() : area.flags;
        call_(area.handler, point, flags);
    }

    void CallRoutine(const Gauge &gauge)
    {
        const GaugeHeader &header = *gauge.header;
        uint32_t value = input_.ConsumeIntegral<uint32_t>();
        switch (input_.ConsumeIntegralInRange(0, 6)) {
        case 0: call_(header.query); break;
        case 1: call_(header.install, value); break;
        case 2: call_(header.initialize); break;
        case 3: call_(header.update); break;
        case 4: call_(header.generate, value); break;
        case 5: call_(header.draw); break;
        default: call_(header.kill); break;
        }
    }

    // One element's callback, its variables refreshed first.
    void CallElement(const Gauge &gauge, ElementHeader &element)
    {
        uint32_t static_flags = element.image_flags & ~ImageHiddenBit;
        switch (element.kind) {
        case ElementIcon: CallIcon(gauge, reinterpret_cast<IconElement &>(element)); break;
        case ElementMovingImage: CallDrum(gauge, reinterpret_cast<MovingImageElement &>(element)); break;
        case ElementString: CallString(gauge, reinterpret_cast<StringElement &>(element)); break;
        default: break;
        }
        if ((element.image_flags & ~ImageHiddenBit) != static_flags)
            Fault("a callback changed the element's static flag bits", gauge.header->name, element.bitmap);
    }

    void Refresh(HostVariable &variable)
    {
        if (variable.token != 0)
            FillVariable(input_, variable);
    }

    void CallIcon(const Gauge &gauge, IconElement &icon)
    {
        Refresh(icon.source);
        if (icon.callback == nullptr)
            return;
        double picture = call_(icon.callback, &icon.header);
        if (!IconInputInRange(icon, services_))
            return;
        if (!(picture >= -1.0 && picture <= icon.icon_count - 1.0 && IsWhole(picture)))
            Fault("icon picture outside -1 to its count - 1", gauge.header->name, picture);
    }

    // Every drum shows one 4-bit group of a coded token: 0 to 15, whole.
    void CallDrum(const Gauge &gauge, MovingImageElement &drum)
    {
        Refresh(drum.vertical);
        Refresh(drum.horizontal);
        if (drum.callback == nullptr)
            return;
        double value = call_(drum.callback, &drum.header);
        if (!(value >= 0.0 && value <= 15.0 && IsWhole(value)))
            Fault("drum value outside the 4-bit digits 0 to 15", gauge.header->name, value);
    }

    // A buffer of 0 to 64 usable bytes between two guards.
    void CallString(const Gauge &gauge, StringElement &string)
    {
        for (HostVariable &source : string.source)
            Refresh(source);
        if (string.callback == nullptr)
            return;
        uint32_t capacity = MaximumCapacity - input_.ConsumeIntegralInRange(0u, MaximumCapacity);
        unsigned char buffer[GuardBytes + MaximumCapacity + GuardBytes];
        std::memset(buffer, FillByte, sizeof buffer);
        char *text = reinterpret_cast<char *>(buffer + GuardBytes);
        string.text = text;
        string.text_capacity = capacity;
        call_(string.callback, &string.header);
        if (string.text != text || string.text_capacity != capacity)
            Fault("a string callback changed the host's buffer fields", gauge.header->name);
        string.text = nullptr;
        string.text_capacity = 0;
        for (std::size_t i = 0; i < sizeof buffer; ++i) {
            bool usable = i >= GuardBytes && i < GuardBytes + capacity;
            if (!usable && buffer[i] != FillByte)
                Fault("a string callback wrote outside its buffer", gauge.header->name, capacity);
        }
        if (capacity > 0 && std::memchr(text, 0, capacity) == nullptr)
            Fault("a string callback left its text without a closing zero", gauge.header->name, capacity);
    }

    FuzzedDataProvider &input_;
    const std::vector<Gauge> &gauges_;
    FuzzedServices services_;
    bench::ModuleCaller call_;
    std::vector<const Gauge *> placements_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ModuleState load_values;
    static HostPanelServices table = bench::MakeServiceTable();
    load_values.Restore();
    ImportTable.entries[0].ref = &table;
    static const std::vector<Gauge> gauges = CollectGauges();

    FuzzedDataProvider input(data, size);
    Session session(input, gauges);
    session.Run();
    return 0;
}
