// The one translation unit that holds stb_image's code. Pictures arrive from the network
// too: only the formats the program draws are compiled in, and no side may pass the
// limit, so that a small file cannot make the decoder allocate gigabytes.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>
