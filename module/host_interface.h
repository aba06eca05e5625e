// The binary interface between the module and its host: every record and
// service that crosses between them, laid out byte for byte for both targets
// (32-bit Windows and x86-64 Linux). This is the one place that declares
// these records; the module and the bench both include it.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function that crosses the interface, in either direction.
#if defined(_WIN32) && !defined(_WIN64)
#define AVSTACK_CALL __stdcall
#else
#define AVSTACK_CALL
#endif

struct ElementHeader;
struct GaugeHeader;
struct MouseArea;
struct HostVariable;

// ---------------------------------------------------------------------------
// Function forms
// ---------------------------------------------------------------------------

using ModuleRoutine = void(AVSTACK_CALL *)();
using GaugeCallback = void(AVSTACK_CALL *)(const GaugeHeader *gauge, uint32_t service, uint32_t extra);
using ValueCallback = double(AVSTACK_CALL *)(ElementHeader *element);
using MouseHandler = uint32_t(AVSTACK_CALL *)(uint32_t point, uint32_t flags);

using RoutineNoArgument = uint32_t(AVSTACK_CALL *)();
using RoutineWithValue = uint32_t(AVSTACK_CALL *)(uint32_t value);

// ---------------------------------------------------------------------------
// Host variables and lists
// ---------------------------------------------------------------------------

constexpr uint32_t TickCounterToken = 1;

struct alignas(8) HostVariable {
    uint32_t token; // 0: no variable
    uint32_t host1;
    uint32_t host2;
    uint32_t padding;
    union {
        double number;  // double tokens
        uint32_t coded; // coded tokens: bytes 0-3; bytes 4-7 are never read
        uint8_t bytes[8];
    } value;
    uint8_t host_tail[8];
};

struct FailureRecord {
    uint32_t key; // 0 ends a list
    uint32_t action;
    uint32_t reserved;
};

struct HighlightTriple {
    int32_t code; // 0 ends a list
    int32_t first;
    int32_t last;
};

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

enum ElementKind : uint32_t {
    ElementStaticImage = 0,
    ElementString = 2,
    ElementIcon = 4,
    ElementMovingImage = 5,
};

constexpr uint32_t ImageHiddenBit = 0x40000000;

struct ElementHeader {
    uint32_t kind; // ElementKind
    int32_t bitmap; // -1 on strings
    int32_t x;
    int32_t y;
    const GaugeHeader *gauge;
    ElementHeader *const *children; // null-ended, or null
    const FailureRecord *failures;  // zero-ended, or null
    uint32_t image_flags;
    void *host;
};

using StaticImageElement = ElementHeader;

struct IconElement {
    ElementHeader header;
    HostVariable source;
    int32_t icon_count;
    ValueCallback callback;
};

struct MovingImageElement {
    ElementHeader header;
    HostVariable vertical;
    double vertical_min;
    double vertical_max;
    HostVariable horizontal;
    double horizontal_min;
    double horizontal_max;
    ValueCallback callback; // returns the vertical value
};

struct StringElement {
    ElementHeader header;
    HostVariable source[3];
    int32_t box_width;
    int32_t box_height;
    uint32_t text_color; // 0x00BBGGRR
    uint32_t background_color;
    uint32_t highlight_color;
    const char *font_face;
    int32_t font_weight;
    int32_t font_charset;
    int32_t font_size;
    int32_t char_count;
    const HighlightTriple *highlights; // zero-ended, or null
    char *text;             // the host's buffer, set before each callback
    uint32_t text_capacity; // bytes usable in `text`, the closing zero included
    ValueCallback callback;
};

// ---------------------------------------------------------------------------
// Mouse areas
// ---------------------------------------------------------------------------

enum MouseAreaKind : uint32_t {
    EndOfList = 0,
    ParentBegin = 1,
    ChildArea = 2,
    ParentEnd = 3,
};

constexpr uint32_t NoCursor = 0xFFFFFFFF;

struct MouseArea {
    uint32_t kind; // MouseAreaKind
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t cursor;
    uint32_t tooltip;
    uint32_t flags;
    uint32_t event;
    MouseHandler handler;
    uint32_t extra;
};

// The flag bits of a child row for the mouse buttons it answers.
constexpr uint32_t MouseLeftButton = 0x20000000;
constexpr uint32_t MouseRightButton = 0x80000000;

// ---------------------------------------------------------------------------
// Gauge headers and the module's exported records
// ---------------------------------------------------------------------------

constexpr uint32_t GaugeHeaderVersion = 0x320;

struct GaugeHeader {
    uint32_t version;
    const char *name;
    ElementHeader *const *elements; // { root, null }
    RoutineNoArgument query;
    RoutineWithValue install;
    RoutineNoArgument initialize;
    RoutineNoArgument update;
    RoutineWithValue generate;
    RoutineNoArgument draw;
    RoutineNoArgument kill;
    uint32_t reserved;
    uint32_t default_size;
    const MouseArea *mouse_areas;
    GaugeCallback callback; // or null
};

constexpr uint32_t ModuleIdentifier = 0x13;
constexpr uint32_t LinkVersion = 0x900;
constexpr int ModuleGaugeCount = 8;

struct ModuleLinkage {
    uint32_t module_id;
    ModuleRoutine module_init;
    ModuleRoutine module_deinit;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t link_version;
    const GaugeHeader *gauges[ModuleGaugeCount + 1]; // null-ended
};

struct HostPanelServices;

constexpr uint32_t PanelServicesImportId = 0xF;

struct ImportEntry {
    uint32_t id;
    HostPanelServices *ref;
};

struct ModuleImportTable {
    ImportEntry entries[2]; // { 0xF, services }, { 0, null }
};

// ---------------------------------------------------------------------------
// The host's service table: function pointers, slot i at i * pointer size.
// Only the named slots are ever called by the module.
// ---------------------------------------------------------------------------

using ElementListService = uint32_t(AVSTACK_CALL *)(ElementHeader *root);
using ElementListValueService = uint32_t(AVSTACK_CALL *)(ElementHeader *root, uint32_t value);
using TriggerKeyEventService = uint32_t(AVSTACK_CALL *)(uint32_t event, uint32_t value);
using LookupVariableService = uint32_t(AVSTACK_CALL *)(HostVariable *variable);
using RegisterNamedVariableService = uint32_t(AVSTACK_CALL *)(const char *name);
using ExecuteCalculatorCodeService = int32_t(AVSTACK_CALL *)(const char *code, double *number, int32_t *integer,
                                                             const char **text);
using UnusedService = void(AVSTACK_CALL *)();

constexpr int PanelServiceSlotCount = 70;

struct HostPanelServices {
    UnusedService unused_0_23[24];
    ElementListService element_list_query;            // 24
    ElementListValueService element_list_install;     // 25
    ElementListService element_list_initialize;       // 26
    ElementListService element_list_update;           // 27
    ElementListValueService element_list_generate;    // 28
    ElementListService element_list_plot;             // 29
    UnusedService unused_30;
    ElementListService element_list_kill;             // 31
    UnusedService unused_32_35[4];
    TriggerKeyEventService trigger_key_event;         // 36
    UnusedService unused_37_39[3];
    LookupVariableService lookup_variable;            // 40
    UnusedService unused_41_51[11];
    RegisterNamedVariableService register_named_variable; // 52
    UnusedService unused_53_68[16];
    ExecuteCalculatorCodeService execute_calculator_code; // 69
};

// ---------------------------------------------------------------------------
// Layout checks: sizes are 32-bit / 64-bit.
// ---------------------------------------------------------------------------

constexpr size_t BySize(size_t bytes32, size_t bytes64) { return sizeof(void *) == 4 ? bytes32 : bytes64; }

static_assert(sizeof(void *) == 4 || sizeof(void *) == 8);
static_assert(sizeof(HostVariable) == 32 && alignof(HostVariable) == 8);
static_assert(offsetof(HostVariable, value) == 16 && offsetof(HostVariable, host_tail) == 24);
static_assert(sizeof(FailureRecord) == 12 && sizeof(HighlightTriple) == 12);
static_assert(sizeof(ElementHeader) == BySize(36, 56));
static_assert(offsetof(ElementHeader, image_flags) == BySize(28, 40));
static_assert(sizeof(IconElement) == BySize(80, 104));
static_assert(offsetof(IconElement, source) == BySize(40, 56));
static_assert(offsetof(IconElement, callback) == BySize(76, 96));
static_assert(sizeof(MovingImageElement) == BySize(144, 160));
static_assert(offsetof(MovingImageElement, callback) == BySize(136, 152));
static_assert(sizeof(StringElement) == BySize(192, 232));
static_assert(offsetof(StringElement, font_face) == BySize(156, 176));
static_assert(offsetof(StringElement, text_capacity) == BySize(184, 216));
static_assert(offsetof(StringElement, callback) == BySize(188, 224));
static_assert(sizeof(GaugeHeader) == BySize(56, 104));
static_assert(offsetof(GaugeHeader, default_size) == BySize(44, 84));
static_assert(offsetof(GaugeHeader, callback) == BySize(52, 96));
static_assert(sizeof(MouseArea) == BySize(44, 56));
static_assert(offsetof(MouseArea, handler) == BySize(36, 40));
static_assert(sizeof(ModuleLinkage) == BySize(60, 112));
static_assert(offsetof(ModuleLinkage, gauges) == BySize(24, 40));
static_assert(sizeof(ModuleImportTable) == BySize(16, 32));
static_assert(offsetof(HostPanelServices, element_list_query) == 24 * sizeof(void *));
static_assert(offsetof(HostPanelServices, element_list_kill) == 31 * sizeof(void *));
static_assert(offsetof(HostPanelServices, trigger_key_event) == 36 * sizeof(void *));
static_assert(offsetof(HostPanelServices, lookup_variable) == 40 * sizeof(void *));
static_assert(offsetof(HostPanelServices, register_named_variable) == 52 * sizeof(void *));
static_assert(offsetof(HostPanelServices, execute_calculator_code) == 69 * sizeof(void *));
static_assert(sizeof(HostPanelServices) == PanelServiceSlotCount * sizeof(void *));
