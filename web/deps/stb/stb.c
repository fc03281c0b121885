#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
/* stb_vorbis carries its implementation unless told STB_VORBIS_HEADER_ONLY. */
#include <stb_vorbis.h>
