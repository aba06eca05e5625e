// A small module for the bench's own tests. Its gauges' records take the odd
// shapes a module may give them (every element kind and an unknown one, a
// chain deeper than the bench's counting walks, a parent of more children
// than it counts, a mouse list without an end), and its callbacks tell the
// host what they were given through RegisterNamedVariable, so that the
// service-call log shows it: "register Recorder code 13",
// "register click 19 19 flags 0x20000000".
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "model/mouse_areas.h"
#include "module/linkage.h"

namespace {

// ---------------------------------------------------------------------------
// Telling the host
// ---------------------------------------------------------------------------

HostPanelServices *Services() { return ImportTable.entries[0].ref; }

[[gnu::format(printf, 1, 2)]] void Tell(const char *format, ...)
{
    char text[96];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Services()->register_named_variable(text);
}

double LookUp(uint32_t token)
{
    HostVariable variable = {.token = token};
    Services()->lookup_variable(&variable);
    return variable.value.number;
}

// Every gauge but Clicks has this callback: it names the header it was
// handed, so that a call with another gauge's header shows.
void AVSTACK_CALL TellService(const GaugeHeader *gauge, uint32_t service, uint32_t extra)
{
    if (extra != 0)
        Tell("%s code %u extra %u", gauge->name, service, extra);
    else
        Tell("%s code %u", gauge->name, service);
}

// The click's point as the host packs it: y in the high half, x in the low.
uint32_t AVSTACK_CALL TellClick(uint32_t point, uint32_t flags)
{
    Tell("click %u %u flags 0x%x", point & 0xFFFF, point >> 16, flags);
    return 0;
}

extern const GaugeHeader RecorderHeader;
extern const GaugeHeader ShapesHeader;
extern const GaugeHeader ClicksHeader;
extern const GaugeHeader DeepHeader;
extern const GaugeHeader WideHeader;

// ---------------------------------------------------------------------------
// Recorder: the routines through the element-list services, the host
// variables its elements are bound to, one looked up
// ---------------------------------------------------------------------------

extern ElementHeader RecorderRoot;

uint32_t AVSTACK_CALL RecorderQuery() { return Services()->element_list_query(&RecorderRoot); }
uint32_t AVSTACK_CALL RecorderInstall(uint32_t value) { return Services()->element_list_install(&RecorderRoot, value); }
uint32_t AVSTACK_CALL RecorderInitialize() { return Services()->element_list_initialize(&RecorderRoot); }
uint32_t AVSTACK_CALL RecorderUpdate() { return Services()->element_list_update(&RecorderRoot); }
uint32_t AVSTACK_CALL RecorderGenerate(uint32_t value)
{
    return Services()->element_list_generate(&RecorderRoot, value);
}
uint32_t AVSTACK_CALL RecorderDraw() { return Services()->element_list_plot(&RecorderRoot); }
uint32_t AVSTACK_CALL RecorderKill() { return Services()->element_list_kill(&RecorderRoot); }

double AVSTACK_CALL NumberSource(ElementHeader *element)
{
    return reinterpret_cast<IconElement *>(element)->source.value.number;
}

double AVSTACK_CALL CodedSource(ElementHeader *element)
{
    return reinterpret_cast<MovingImageElement *>(element)->vertical.value.coded;
}

// Its three sources as text; its value is token 0x403, looked up.
double AVSTACK_CALL SourcesText(ElementHeader *element)
{
    auto *string = reinterpret_cast<StringElement *>(element);
    std::snprintf(string->text, string->text_capacity, "%g %x %g", string->source[0].value.number,
                  string->source[1].value.coded, string->source[2].value.number);
    return LookUp(0x403);
}

// 0x401 and 0x402 are kept apart from the module's own tokens (all below
// 0x400); 0x366 is coded and never set by the tests.
IconElement RecorderNumber = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 1, .y = 2, .gauge = &RecorderHeader, .image_flags = 0x7},
    .source = {.token = 0x401},
    .icon_count = 3,
    .callback = NumberSource,
};
MovingImageElement RecorderSquawk = {
    .header = {.kind = ElementMovingImage, .bitmap = 273, .x = 3, .y = 4, .gauge = &RecorderHeader, .image_flags = 0x7},
    .vertical = {.token = 0x26},
    .vertical_max = 9,
    .callback = CodedSource,
};
MovingImageElement RecorderUnset = {
    .header = {.kind = ElementMovingImage, .bitmap = 273, .x = 5, .y = 6, .gauge = &RecorderHeader, .image_flags = 0x7},
    .vertical = {.token = 0x366},
    .vertical_max = 9,
    .callback = CodedSource,
};
StringElement RecorderText = {
    .header = {.kind = ElementString, .bitmap = -1, .x = 7, .y = 8, .gauge = &RecorderHeader, .image_flags = 0x7},
    .source = {{.token = 0x402}, {.token = 0x10}, {.token = 0x1F}},
    .box_width = 100,
    .box_height = 20,
    .char_count = 12,
    .callback = SourcesText,
};
ElementHeader *const RecorderChildren[] = {&RecorderNumber.header, &RecorderSquawk.header, &RecorderUnset.header,
                                           &RecorderText.header, nullptr};
ElementHeader RecorderRoot = {.kind = ElementStaticImage, .bitmap = 282, .gauge = &RecorderHeader,
                              .children = RecorderChildren, .image_flags = 0x1};
ElementHeader *const RecorderElements[] = {&RecorderRoot, nullptr};

// ---------------------------------------------------------------------------
// Shapes: every kind of element with and without a callback, an unknown
// kind, a hidden parent, no mouse list
// ---------------------------------------------------------------------------

double AVSTACK_CALL NoPicture(ElementHeader *) { return -1.0; }

// Hides itself, and reads the tick counter so that its evaluation shows in
// the service-call log.
double AVSTACK_CALL HiddenSecondPicture(ElementHeader *element)
{
    element->image_flags |= ImageHiddenBit;
    LookUp(TickCounterToken);
    return 2.0;
}

double AVSTACK_CALL HalfwayToThree(ElementHeader *) { return 2.5; }

double AVSTACK_CALL TextWithBlank(ElementHeader *element)
{
    auto *string = reinterpret_cast<StringElement *>(element);
    std::snprintf(string->text, string->text_capacity, "a b");
    return 7.0;
}

MovingImageElement ShapesInnerDrum = {
    .header = {.kind = ElementMovingImage, .bitmap = 273, .x = 7, .y = 8, .gauge = &ShapesHeader, .image_flags = 0x7},
    .vertical_max = 9,
    .callback = HalfwayToThree,
};
ElementHeader *const ShapesHiddenChildren[] = {&ShapesInnerDrum.header, nullptr};
IconElement ShapesSilentIcon = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 1, .y = 2, .gauge = &ShapesHeader, .image_flags = 0x7},
    .icon_count = 3,
};
IconElement ShapesBlankIcon = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 3, .y = 4, .gauge = &ShapesHeader, .image_flags = 0x7},
    .icon_count = 3,
    .callback = NoPicture,
};
IconElement ShapesHiddenIcon = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 5, .y = 6, .gauge = &ShapesHeader,
               .children = ShapesHiddenChildren, .image_flags = 0x7},
    .icon_count = 3,
    .callback = HiddenSecondPicture,
};
MovingImageElement ShapesSilentDrum = {
    .header = {.kind = ElementMovingImage, .bitmap = 273, .x = 9, .y = 10, .gauge = &ShapesHeader, .image_flags = 0x7},
    .vertical_max = 9,
};
StringElement ShapesText = {
    .header = {.kind = ElementString, .bitmap = -1, .x = 11, .y = 12, .gauge = &ShapesHeader, .image_flags = 0x7},
    .box_width = 40,
    .box_height = 20,
    .char_count = 3,
    .callback = TextWithBlank,
};
StringElement ShapesSilentText = {
    .header = {.kind = ElementString, .bitmap = -1, .x = 13, .y = 14, .gauge = &ShapesHeader, .image_flags = 0x7},
    .box_width = 40,
    .box_height = 20,
    .char_count = 3,
};
// Kinds 3 and 7 are no element kind of the interface.
ElementHeader ShapesKindThree = {.kind = 3, .bitmap = 5, .x = 15, .y = 16, .gauge = &ShapesHeader, .image_flags = 0x7};
ElementHeader ShapesKindSeven = {.kind = 7, .bitmap = 6, .x = 19, .y = 20, .gauge = &ShapesHeader, .image_flags = 0x7};
ElementHeader *const ShapesImageChildren[] = {&ShapesKindSeven, nullptr};
ElementHeader ShapesImage = {.kind = ElementStaticImage, .bitmap = 284, .x = 17, .y = 18, .gauge = &ShapesHeader,
                             .children = ShapesImageChildren, .image_flags = 0x1};
ElementHeader *const ShapesChildren[] = {&ShapesSilentIcon.header, &ShapesBlankIcon.header, &ShapesHiddenIcon.header,
                                         &ShapesSilentDrum.header, &ShapesText.header,      &ShapesSilentText.header,
                                         &ShapesKindThree,         &ShapesImage,            nullptr};
ElementHeader ShapesRoot = {.kind = ElementStaticImage, .bitmap = 282, .gauge = &ShapesHeader,
                            .children = ShapesChildren, .image_flags = 0x1};
ElementHeader *const ShapesElements[] = {&ShapesRoot, nullptr};

// ---------------------------------------------------------------------------
// Clicks: handler areas of even and odd sizes, one whose middle another
// covers, one wider than 256 pixels, one covered wholly; areas of no use, an
// unknown cursor and tooltip; an icon that registers a name on odd ticks
// only; no gauge callback
// ---------------------------------------------------------------------------

// Bound to the tick counter.
double AVSTACK_CALL OddTicks(ElementHeader *element)
{
    if (static_cast<int64_t>(reinterpret_cast<IconElement *>(element)->source.value.number) % 2 == 1)
        Tell("odd tick");
    return -1.0;
}

IconElement ClicksOddTicks = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 1, .y = 2, .gauge = &ClicksHeader, .image_flags = 0x7},
    .source = {.token = TickCounterToken},
    .icon_count = 1,
    .callback = OddTicks,
};
ElementHeader *const ClicksChildren[] = {&ClicksOddTicks.header, nullptr};
ElementHeader ClicksRoot = {.kind = ElementStaticImage, .bitmap = 282, .gauge = &ClicksHeader,
                            .children = ClicksChildren, .image_flags = 0x1};
ElementHeader *const ClicksElements[] = {&ClicksRoot, nullptr};

constexpr MouseArea AreaOfNoUse = {.kind = ChildArea, .x = 130, .y = 0, .width = 5, .height = 5,
                                   .cursor = NoCursor, .tooltip = 0, .flags = ChildAreaFlags};

// Areas as the bench numbers them (end rows not counted) in the comments.
constexpr MouseArea ClicksMouseAreas[] = {
    //               x    y    w    h   cursor        flags                 handler or event
    GaugeParentRow(),                                                                              // 0
    HandlerChildRow(10,  10,  20,  20, CursorButton, ChildAreaFlags,       TellClick),            // 1
    HandlerChildRow(40,  10,  11,   7, CursorButton, ChildAreaFlags,       TellClick),            // 2
    HandlerChildRow(60,   0,  30,  30, CursorButton, ChildAreaFlags,       TellClick),            // 3
    NestedParentRow(70,  10,  10,  10, 0),                                                        // 4
    EventChildRow(   0,   0,  10,  10, CursorUp,     NestedChildAreaFlags, 0x10070),              // 5: over 3's middle
    ParentEndRow(),
    HandlerChildRow( 0,  40, 600,  10, CursorButton, ChildAreaFlags,       TellClick),            // 6
    HandlerChildRow(100,  0,  10,  10, CursorButton, ChildAreaFlags,       TellClick),            // 7: under 9
    NestedParentRow(100,  0,  10,  10, 0),                                                        // 8
    HandlerChildRow( 0,   0,  10,  10, CursorDown,   NestedChildAreaFlags, TellClick),            // 9
    ParentEndRow(),
    EventChildRow( 120,   0,   5,   5, 7,            ChildAreaFlags,       0x10070),              // 10
    AreaOfNoUse,                                                                                  // 11
    NestedParentRow(140,  0,   5,   5, 0x1234),                                                   // 12
    ParentEndRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// Deep and Wide: a chain of 40 elements and a parent of 300 children, linked
// at load; mouse lists without an end row and with one at row 300
// ---------------------------------------------------------------------------

constexpr int DeepLength = 40;
constexpr int WideCount = 300;

ElementHeader DeepChain[DeepLength];
ElementHeader *DeepLinks[DeepLength][2];
ElementHeader *const DeepElements[] = {&DeepChain[0], nullptr};

ElementHeader WideRoot = {.kind = ElementStaticImage, .bitmap = 282, .gauge = &WideHeader, .image_flags = 0x1};
ElementHeader WideLeaves[WideCount];
ElementHeader *WideChildren[WideCount + 1];
ElementHeader *const WideElements[] = {&WideRoot, nullptr};

constexpr int UnendedRows = 600;
constexpr int WideEndRow = 300;
MouseArea UnendedMouseAreas[UnendedRows];
MouseArea WideMouseAreas[WideEndRow + 1];

void AVSTACK_CALL ModuleInit()
{
    for (int i = 0; i < DeepLength; ++i) {
        DeepChain[i] = {.kind = ElementStaticImage, .bitmap = i == 0 ? 282 : 283, .x = i, .y = i,
                        .gauge = &DeepHeader, .image_flags = 0x1};
        if (i + 1 < DeepLength) {
            DeepLinks[i][0] = &DeepChain[i + 1];
            DeepChain[i].children = DeepLinks[i];
        }
    }
    for (int i = 0; i < WideCount; ++i) {
        WideLeaves[i] = {.kind = ElementStaticImage, .bitmap = 283, .x = i, .gauge = &WideHeader, .image_flags = 0x1};
        WideChildren[i] = &WideLeaves[i];
    }
    WideRoot.children = WideChildren;
    for (MouseArea &row : UnendedMouseAreas)
        row = EventChildRow(0, 0, 1, 1, CursorButton, ChildAreaFlags, 0x10070);
    for (MouseArea &row : WideMouseAreas)
        row = EventChildRow(0, 0, 1, 1, CursorButton, ChildAreaFlags, 0x10070);
    WideMouseAreas[WideEndRow] = EndOfListRow();
    Tell("module init");
}

void AVSTACK_CALL ModuleDeinit() { Tell("module deinit"); }

// ---------------------------------------------------------------------------
// Headers
// ---------------------------------------------------------------------------

constexpr GaugeHeader RecorderHeader = {
    .version = GaugeHeaderVersion,
    .name = "Recorder",
    .elements = RecorderElements,
    .query = RecorderQuery,
    .install = RecorderInstall,
    .initialize = RecorderInitialize,
    .update = RecorderUpdate,
    .generate = RecorderGenerate,
    .draw = RecorderDraw,
    .kill = RecorderKill,
    .default_size = 101,
    .callback = TellService,
};
constexpr GaugeHeader ShapesHeader = {
    .version = GaugeHeaderVersion, .name = "Shapes", .elements = ShapesElements, .default_size = 102,
    .callback = TellService,
};
constexpr GaugeHeader ClicksHeader = {
    .version = GaugeHeaderVersion, .name = "Clicks", .elements = ClicksElements, .default_size = 103,
    .mouse_areas = ClicksMouseAreas,
};
constexpr GaugeHeader DeepHeader = {
    .version = GaugeHeaderVersion, .name = "Deep", .elements = DeepElements, .default_size = 104,
    .mouse_areas = UnendedMouseAreas, .callback = TellService,
};
constexpr GaugeHeader WideHeader = {
    .version = GaugeHeaderVersion, .name = "Wide", .elements = WideElements, .default_size = 105,
    .mouse_areas = WideMouseAreas, .callback = TellService,
};

} // namespace

const ModuleLinkage Linkage = {
    .module_id = ModuleIdentifier,
    .module_init = ModuleInit,
    .module_deinit = ModuleDeinit,
    .link_version = LinkVersion,
    .gauges = {&RecorderHeader, &ShapesHeader, &ClicksHeader, &DeepHeader, &WideHeader, nullptr},
};

ModuleImportTable ImportTable = {{
    {.id = PanelServicesImportId, .ref = nullptr},
    {.id = 0, .ref = nullptr},
}};

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
#endif
