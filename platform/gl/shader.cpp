/*
 * Turns a pair of GLSL source strings into a linked program object, with 0 meaning failure
 * throughout. Each stage is compiled on its own, and a stage or link that fails prints its log
 * before its GL object is deleted, since the log goes with the object.
 */
#include "platform/gl/shader.h"

#include <cstdio>

namespace {

void PrintLog(const char* what, GLuint object, bool isProgram) {
  char log[1024] = {};
  if (isProgram) {
    glGetProgramInfoLog(object, sizeof log, nullptr, log);
  } else {
    glGetShaderInfoLog(object, sizeof log, nullptr, log);
  }
  std::fprintf(stderr, "drovik: %s failed: %s\n", what, log);
}

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    PrintLog(type == GL_VERTEX_SHADER ? "vertex shader" : "fragment shader", shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  GLuint program = 0;
  // Both stages have been compiled by now, so one run reports the errors of both.
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      PrintLog("shader link", program, true);
      glDeleteProgram(program);
      program = 0;
    }
  }
  // A shader still attached to a program is only marked for deletion and goes when the program
  // does.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  return program;
}
