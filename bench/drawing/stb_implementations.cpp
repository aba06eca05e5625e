// The stb libraries' code, compiled once for the whole bench: the TrueType
// rasteriser for the display faces and the PNG reader for stored pictures.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
