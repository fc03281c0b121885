#pragma once

// OpenGL as the platform has it: desktop GL 3.3 core through libepoxy, or WebGL 2 (GLES 3.0)
// in the browser, where emscripten provides the functions directly.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
