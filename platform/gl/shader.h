#pragma once
// Compiling the GLSL programs of the GL backend.
#include "platform/gl/gl_api.h"

// Compiles and links a vertex and a fragment shader; 0 when either fails (the log goes to stderr).
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);
