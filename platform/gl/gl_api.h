#pragma once
// The GL the device is compiled for: OpenGL 3.3 core through epoxy on Linux, or
// OpenGL ES 3.0 (WebGL 2) in the browser, with the shading language to match.
// Every shader starts with DROVIK_GLSL_HEADER; BGRA(c) gives a D3DCOLOR vertex colour in
// RGBA order, which desktop GL does when it fetches the attribute.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>

#define DROVIK_GLSL_HEADER "#version 300 es\nprecision highp float;\nprecision highp int;\n#define BGRA(c) (c).bgra\n"
// A vertex colour arrives as four bytes, swizzled in the shader.
constexpr GLint kBgraAttributeSize = 4;
inline void ClearDepthTo(float z) { glClearDepthf(z); }
// ES lets a program read only the buffer it draws to.
inline void ReadFromDrawnBuffer() { glReadBuffer(GL_BACK); }
#else
#include <epoxy/gl.h>

#define DROVIK_GLSL_HEADER "#version 330 core\n#define BGRA(c) (c)\n"
constexpr GLint kBgraAttributeSize = GL_BGRA;
inline void ClearDepthTo(float z) { glClearDepth(z); }
inline void ReadFromDrawnBuffer() {
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
}
#endif
