// Included ahead of every module source that the module target compiles in:
// the module's writable globals (its module-wide state and its element
// records) go to two sections of their own, whose bounds the linker names
// (__start_SECTION, __stop_SECTION). The target copies them once before the
// first input and puts them back before each one, so that every input meets
// the module at its load values, as after a fresh load.
#pragma clang section data = "avstack_module_data" bss = "avstack_module_bss"
