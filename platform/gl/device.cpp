/*
 * Draws Direct3D 8 fixed-function meshes through OpenGL. The state setters record values and raise
 * dirty flags; DrawMeshSubset uploads a mesh whose data changed, brings GL up to date and opens a
 * batch, and later draws that differ only in their matrices add one instance each. FlushDraws
 * issues the batch. The GL state set when a batch opens must still hold when it is flushed, so
 * code that changes that state or deletes a resource flushes first. Textures and meshes carry a
 * slot with their GL names, which the device tracks so that either side can go first.
 */
#include "platform/gl/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx_mesh.h"
#include "platform/device_readback.h"
#include "platform/gl/shader.h"

namespace {

// The kind of a resource, kept in handles[3] of its slot, decides how it is deleted: a texture has
// its name in handles[0], a mesh its vertex array there and its vertex and index buffers in
// handles[1] and handles[2].
constexpr uint32_t kTextureSlot = 1;
constexpr uint32_t kMeshSlot = 2;
constexpr uint32_t kUnusableMesh = 3;  // validated once and refused until its data changes

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kNormalAttribute = 1;
constexpr GLuint kColourAttribute = 2;
constexpr GLuint kTexCoordAttribute = 3;
// Per instance of a batched draw: the world-view-projection matrix in four columns,
// then the normal matrix in three.
constexpr GLuint kWorldViewProjectionAttribute = 4;
// A matrix takes one location for each column: the mat4 fills 4 to 7, so the mat3 starts at 8.
constexpr GLuint kNormalMatrixAttribute = 8;
constexpr size_t kInstanceFloats = 16 + 9;

// Direct3D 8's fixed-function pipeline as far as the system uses it: one
// directional light shading each vertex, texture stage 0 and the alpha test.
// Matrices arrive untransposed in the row-vector convention, so M * v here is
// v x M there.
constexpr const char* kVertexShader = DROVIK_GLSL_HEADER R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;
layout(location = 4) in mat4 aWorldViewProjection;
layout(location = 8) in mat3 aNormalMatrix;
uniform vec2 uPixelOffset;
uniform bool uLighting;
uniform bool uVertexColour;
uniform vec4 uMaterialDiffuse;
uniform vec3 uMaterialAmbient;
uniform vec3 uMaterialEmissive;
uniform vec3 uGlobalAmbient;
uniform bool uLightEnabled;
uniform vec3 uLightDiffuse;
uniform vec3 uLightAmbient;
uniform vec3 uToLight;
out vec4 vColour;
out vec2 vTexCoord;
void main() {
  vec4 clip = aWorldViewProjection * vec4(aPosition, 1.0);
  // Direct3D's depth runs from 0 to w, GL's from -w to w.
  clip.z = 2.0 * clip.z - clip.w;
  // Direct3D puts pixel centres on whole screen coordinates, GL half a pixel in.
  clip.xy += uPixelOffset * clip.w;
  gl_Position = clip;
  vTexCoord = aTexCoord;
  if (uLighting) {
    vec4 diffuse = uVertexColour ? BGRA(aColour) : uMaterialDiffuse;
    vec3 rgb = uMaterialEmissive + uMaterialAmbient * uGlobalAmbient;
    if (uLightEnabled) {
      vec3 n = aNormalMatrix * aNormal;
      rgb += uMaterialAmbient * uLightAmbient + diffuse.rgb * uLightDiffuse * max(dot(n, uToLight), 0.0);
    }
    vColour = clamp(vec4(rgb, diffuse.a), 0.0, 1.0);
  } else {
    vColour = BGRA(aColour);
  }
}
)";

// A texture multiplies the colour but replaces the alpha, so vertex or material alpha counts only
// on untextured draws. The alpha test first rounds alpha to a whole number from 0 to 255, which
// makes equality with the reference exact.
constexpr const char* kFragmentShader = DROVIK_GLSL_HEADER R"(in vec4 vColour;
in vec2 vTexCoord;
uniform bool uTextured;
uniform sampler2D uTexture;
uniform bool uAlphaTest;
uniform int uAlphaPasses;  // AlphaPasses()
uniform float uAlphaReference;
out vec4 fragColour;
void main() {
  vec4 colour = vColour;
  if (uTextured) {
    vec4 texel = texture(uTexture, vTexCoord);
    colour = vec4(texel.rgb * colour.rgb, texel.a);
  }
  if (uAlphaTest) {
    float a = floor(colour.a * 255.0 + 0.5);
    int order = a < uAlphaReference ? 1 : (a == uAlphaReference ? 2 : 4);
    if ((uAlphaPasses & order) == 0) discard;
  }
  fragColour = colour;
}
)";

// D3DBLEND values to GL factors; both-source-alpha modes are handled by the caller.
GLenum BlendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

// The alpha test's D3DCMP function as the orders of alpha to reference that pass:
// 1 less, 2 equal, 4 greater. An unknown function passes everything.
GLint AlphaPasses(DWORD function) {
  // The fragment shader uses the same three bits. GREATEREQUAL gives 4 | 2 = 6; with a reference
  // of 128, an alpha of 128 has order 2 and passes, while 127 has order 1, 6 & 1 is 0 and the
  // fragment is discarded.
  constexpr GLint kLess = 1, kEqual = 2, kGreater = 4;
  switch (function) {
    case D3DCMP_NEVER:
      return 0;
    case D3DCMP_LESS:
      return kLess;
    case D3DCMP_EQUAL:
      return kEqual;
    case D3DCMP_LESSEQUAL:
      return kLess | kEqual;
    case D3DCMP_GREATER:
      return kGreater;
    case D3DCMP_NOTEQUAL:
      return kLess | kGreater;
    case D3DCMP_GREATEREQUAL:
      return kGreater | kEqual;
    default:
      return kLess | kEqual | kGreater;
  }
}

void ColourOf(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Normals go through the inverse transpose of the world's upper 3 x 3, without
// being renormalised (Direct3D leaves that off by default). A singular world
// keeps its own 3 x 3.
void NormalMatrix(const Mat4& w, float out[9]) {
  const float a = w.m[0][0], b = w.m[0][1], c = w.m[0][2];
  const float d = w.m[1][0], e = w.m[1][1], f = w.m[1][2];
  const float g = w.m[2][0], h = w.m[2][1], i = w.m[2][2];
  // A world that stretches x alone by 2 has cofactors 1, 2, 2 on the diagonal and determinant 2,
  // so the result is 0.5, 1, 1: normals shrink along the stretched axis.
  const float cofactors[9] = {e * i - f * h, f * g - d * i, d * h - e * g,  //
                              c * h - b * i, a * i - c * g, b * g - a * h,  //
                              b * f - c * e, c * d - a * f, a * e - b * d};
  const float det = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
  if (std::fabs(det) < 1e-30f) {
    const float own[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(out, own, sizeof own);
    return;
  }
  // The inverse transpose is the cofactor matrix over the determinant.
  for (int k = 0; k < 9; ++k) out[k] = cofactors[k] / det;
}

// Checks what the GL draw will take on trust: positions are present, the stride covers the
// declared components, each non-empty array has a pointer, and indices and ranges stay inside
// their arrays. It walks all indices, so PrepareMesh runs it once for each revision of the data.
bool GeometryIsDrawable(const MeshGeometry& g) {
  if ((g.fvf & D3DFVF_XYZ) == 0 || g.stride < FvfStride(g.fvf)) return false;
  if (g.vertexCount > 0 && g.vertices == nullptr) return false;
  if (g.faceCount > 0 && g.indices == nullptr) return false;
  if (g.rangeCount > 0 && g.ranges == nullptr) return false;
  for (DWORD k = 0; k < g.faceCount * 3; ++k) {
    if (g.indices[k] >= g.vertexCount) return false;
  }
  for (DWORD r = 0; r < g.rangeCount; ++r) {
    const D3DXATTRIBUTERANGE& range = g.ranges[r];
    // Compared by subtraction, since FaceStart + FaceCount could wrap around; the first test keeps
    // the subtraction from going below zero. With 10 faces, a start of 8 allows a count of at most
    // 2.
    if (range.FaceStart > g.faceCount || range.FaceCount > g.faceCount - range.FaceStart) return false;
  }
  return true;
}

// The mesh's own attributes from its vertex buffer (bound), the matrices of each
// instance from the instance buffer.
void SetVertexLayout(const MeshGeometry& g, GLuint vertexBuffer, GLuint instanceBuffer) {
  // glVertexAttribPointer records the buffer bound at the time of the call, so the instance buffer
  // is bound for the matrices and the vertex buffer for the rest. The layout goes into the vertex
  // array that is bound, which must be the mesh's own.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  constexpr GLsizei kInstanceStride = static_cast<GLsizei>(kInstanceFloats * sizeof(float));
  for (GLuint column = 0; column < 4; ++column) {
    glEnableVertexAttribArray(kWorldViewProjectionAttribute + column);
    // Each row of the Direct3D matrix is read as one GL column, which is what makes the shader's M
    // * v equal v x M.
    glVertexAttribPointer(kWorldViewProjectionAttribute + column, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(uintptr_t{4} * column * sizeof(float)));
    glVertexAttribDivisor(kWorldViewProjectionAttribute + column, 1);
  }
  for (GLuint column = 0; column < 3; ++column) {
    glEnableVertexAttribArray(kNormalMatrixAttribute + column);
    glVertexAttribPointer(kNormalMatrixAttribute + column, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>((uintptr_t{16} + 3 * column) * sizeof(float)));
    glVertexAttribDivisor(kNormalMatrixAttribute + column, 1);
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  const GLsizei stride = static_cast<GLsizei>(g.stride);
  // Components follow in the fixed FVF order: position 12 bytes, normal 12, diffuse 4, then
  // texture coordinates. With all of them the texture coordinates start at byte 28, without the
  // normal at 16.
  uintptr_t offset = 0;
  glEnableVertexAttribArray(kPositionAttribute);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
  offset += 12;
  if (g.fvf & D3DFVF_NORMAL) {
    glEnableVertexAttribArray(kNormalAttribute);
    glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += 12;
  } else {
    // A disabled array makes the shader read the constant set in Initialise. Disabling is needed
    // because the same vertex array is laid out again when a mesh changes its format.
    glDisableVertexAttribArray(kNormalAttribute);
  }
  if (g.fvf & D3DFVF_DIFFUSE) {
    // A D3DCOLOR is B, G, R, A in memory.
    glEnableVertexAttribArray(kColourAttribute);
    glVertexAttribPointer(kColourAttribute, kBgraAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(kColourAttribute);
  }
  if (g.fvf & D3DFVF_TEX1) {
    glEnableVertexAttribArray(kTexCoordAttribute);
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
  } else {
    glDisableVertexAttribArray(kTexCoordAttribute);
  }
}

}  // namespace

GlDevice::GlDevice(GlSurface* surface) : surface(surface) {
  // The light a device has before SetLight: white, shining along +z.
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  slots.reserve(64);
  listeners.reserve(4);
}

// Needs the surface's GL context to be current. Returns false when the shaders do not build,
// before anything else is created.
bool GlDevice::Initialise() {
  program = BuildProgram(kVertexShader, kFragmentShader);
  if (program == 0) return false;
  glGenBuffers(1, &instanceBuffer);
  Uniforms& u = uniforms;
  u.pixelOffset = glGetUniformLocation(program, "uPixelOffset");
  u.lighting = glGetUniformLocation(program, "uLighting");
  u.vertexColour = glGetUniformLocation(program, "uVertexColour");
  u.materialDiffuse = glGetUniformLocation(program, "uMaterialDiffuse");
  u.materialAmbient = glGetUniformLocation(program, "uMaterialAmbient");
  u.materialEmissive = glGetUniformLocation(program, "uMaterialEmissive");
  u.globalAmbient = glGetUniformLocation(program, "uGlobalAmbient");
  u.lightEnabled = glGetUniformLocation(program, "uLightEnabled");
  u.lightDiffuse = glGetUniformLocation(program, "uLightDiffuse");
  u.lightAmbient = glGetUniformLocation(program, "uLightAmbient");
  u.toLight = glGetUniformLocation(program, "uToLight");
  u.textured = glGetUniformLocation(program, "uTextured");
  u.sampler = glGetUniformLocation(program, "uTexture");
  u.alphaTest = glGetUniformLocation(program, "uAlphaTest");
  u.alphaPasses = glGetUniformLocation(program, "uAlphaPasses");
  u.alphaReference = glGetUniformLocation(program, "uAlphaReference");
  glUseProgram(program);
  glUniform1i(u.sampler, 0);
  // What a vertex without these components reads: no normal, a white diffuse colour.
  glVertexAttrib3f(kNormalAttribute, 0.0f, 0.0f, 0.0f);
  // These constants belong to the context, not to a vertex array, so setting them once serves each
  // mesh. With lighting off the vertex colour is the only colour, so white draws a mesh without
  // one at full brightness.
  glVertexAttrib4f(kColourAttribute, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib2f(kTexCoordAttribute, 0.0f, 0.0f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  UpdateTargetSize();
  return true;
}

GlDevice::~GlDevice() {
  // The texture goes first, while the slot list and the GL context still exist, because its last
  // Release may come back into this device through its slot.
  if (texture != nullptr) texture->Release();
  texture = nullptr;
  std::vector<GlDeviceListener*> told;
  told.swap(listeners);  // so that a listener may remove itself while it is told
  for (GlDeviceListener* listener : told) listener->DeviceReleased();
  // A texture or mesh may outlive the device, so its slot is emptied as well; one that still named
  // this device would lead back to freed memory.
  for (DeviceResourceSlot* slot : slots) {
    if (slot->handles[3] == kTextureSlot) {
      glDeleteTextures(1, &slot->handles[0]);
    } else {
      glDeleteVertexArrays(1, &slot->handles[0]);
      glDeleteBuffers(2, &slot->handles[1]);
    }
    *slot = DeviceResourceSlot{};
  }
  slots.clear();
  if (program != 0) glDeleteProgram(program);
  if (instanceBuffer != 0) glDeleteBuffers(1, &instanceBuffer);
  ReleaseGlSurface(surface);
}

// There is no reference count: the first Release destroys the device.
ULONG GlDevice::Release() {
  delete this;
  return 0;
}

void GlDevice::AddListener(GlDeviceListener* listener) { listeners.push_back(listener); }

void GlDevice::RemoveListener(GlDeviceListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void GlDevice::Track(DeviceResourceSlot* slot) {
  slot->owner = this;
  slot->release = &GlDevice::ReleaseSlot;
  slots.push_back(slot);
}

// Deletes the GL objects and leaves the slot unowned, so that the next use uploads afresh. The
// batch holds a plain pointer to its mesh, and the flush also clears that pointer before the mesh
// can go.
void GlDevice::Forget(DeviceResourceSlot* slot) {
  FlushDraws();  // the batch may draw with what is about to go
  if (slot->handles[3] == kTextureSlot) {
    glDeleteTextures(1, &slot->handles[0]);
  } else {
    glDeleteVertexArrays(1, &slot->handles[0]);
    glDeleteBuffers(2, &slot->handles[1]);
  }
  slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
  slot->owner = nullptr;
  slot->release = nullptr;
  slot->revision = ~uint64_t{0};
  for (uint32_t& h : slot->handles) h = 0;
  pipelineDirty = true;  // a deleted name may have been bound
}

void GlDevice::ReleaseSlot(DeviceResourceSlot* slot) { static_cast<GlDevice*>(slot->owner)->Forget(slot); }

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The change is made on a copy, so that it can be compared with the current states before
  // anything is flushed; a repeated value then does not split a batch.
  RenderStates s = states;
  switch (state) {
    case D3DRS_ZENABLE:
      s.depthTest = value != 0;
      break;
    case D3DRS_ALPHATESTENABLE:
      s.alphaTest = value != 0;
      break;
    case D3DRS_SRCBLEND:
      s.sourceBlend = value;
      break;
    case D3DRS_DESTBLEND:
      s.destinationBlend = value;
      break;
    case D3DRS_CULLMODE:
      s.cullMode = value;
      break;
    case D3DRS_ALPHAREF:
      s.alphaReference = value & 0xFF;
      break;
    case D3DRS_ALPHAFUNC:
      s.alphaFunction = value;
      break;
    case D3DRS_ALPHABLENDENABLE:
      s.alphaBlend = value != 0;
      break;
    case D3DRS_LIGHTING:
      s.lighting = value != 0;
      break;
    case D3DRS_AMBIENT:
      s.ambient = value;
      break;
    default:
      return S_OK;  // a state this pipeline does not model changes nothing it draws
  }
  if (s == states) return S_OK;  // a state set to its own value changes nothing
  FlushDraws();                  // the batched draws were asked for under the states as they were
  states = s;
  // The states feed both uniforms, such as lighting and the alpha test, and GL's own state, such
  // as blending and culling, hence two flags.
  statesDirty = true;
  pipelineDirty = true;
  return S_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  // Each draw takes the matrices as they are when it is asked for.
  return transforms.Set(state, *matrix) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* newLight) {
  // One directional light is all this pipeline shades with.
  if (index != 0 || newLight == nullptr || newLight->Type != D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // The new light is not compared with the old one, so each accepted call ends the batch.
  FlushDraws();
  light = *newLight;
  lightDirty = true;
  return S_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
  if (index != 0) return D3DERR_INVALIDCALL;
  if (lightEnabled == (enable != FALSE)) return S_OK;
  FlushDraws();
  lightEnabled = enable != FALSE;
  lightDirty = true;
  return S_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* newMaterial) {
  if (newMaterial == nullptr) return D3DERR_INVALIDCALL;
  if (std::memcmp(&material, newMaterial, sizeof material) == 0) return S_OK;
  FlushDraws();
  material = *newMaterial;
  materialDirty = true;
  return S_OK;
}

// Uploads the texture on its first use with this device; after that the slot's owner alone
// decides, and no revision is compared as it is for meshes. The batch must be flushed before an
// upload, which changes the texture binding.
bool GlDevice::PrepareTexture(IDirect3DTexture8* t) {
  DeviceResourceSlot& slot = t->deviceSlot;
  if (slot.owner == this) return true;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // glTexImage2D reads this many bytes whatever the vector holds, so a shorter one is refused: 64
  // x 32 pixels need 8192.
  const size_t bytes = static_cast<size_t>(t->width) * t->height * 4;
  if (t->width == 0 || t->height == 0 || t->width > static_cast<UINT>(maxSize) ||
      t->height > static_cast<UINT>(maxSize) || t->rgba.size() < bytes) {
    return false;
  }
  if (slot.release != nullptr) slot.release(&slot);  // uploaded by another device
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  // Rows arrive top first and texture coordinate v = 0 is the first row, as in Direct3D.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, t->rgba.data());
  // Direct3D's sampler defaults: point filtering, no mipmaps, wrapping.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  slot.handles[0] = name;
  slot.handles[3] = kTextureSlot;
  Track(&slot);
  pipelineDirty = true;
  return true;
}

// An unusable texture counts as null: the call fails, yet the old texture is taken off and later
// draws are untextured. Stages other than 0 accept only null.
HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DTexture8* newTexture) {
  if (stage != 0) return newTexture == nullptr ? S_OK : D3DERR_INVALIDCALL;
  HRESULT result = S_OK;
  if (newTexture != nullptr && newTexture->deviceSlot.owner != this) FlushDraws();  // its upload binds it
  if (newTexture != nullptr && !PrepareTexture(newTexture)) {
    newTexture = nullptr;
    result = D3DERR_INVALIDCALL;
  }
  if (newTexture == texture) return result;
  FlushDraws();
  if (newTexture != nullptr) newTexture->AddRef();
  if (texture != nullptr) texture->Release();
  texture = newTexture;
  // Whether there is a texture at all is a uniform sent along with the states.
  statesDirty = true;
  pipelineDirty = true;
  return result;
}

// The dirty flag makes the next draw start a new batch and recompute the half-pixel offset. The
// viewport is set on each call, even when the size is unchanged.
void GlDevice::UpdateTargetSize() {
  int w = 0, h = 0;
  GlSurfaceSize(surface, &w, &h);
  if (w != targetWidth || h != targetHeight) {
    targetWidth = w;
    targetHeight = h;
    targetDirty = true;
  }
  glViewport(0, 0, targetWidth, targetHeight);
}

HRESULT GlDevice::Clear(DWORD rectCount, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD /*stencil*/) {
  if (rectCount > 0 && rects == nullptr) return D3DERR_INVALIDCALL;
  FlushDraws();
  UpdateTargetSize();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColourOf(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    ClearDepthTo(std::clamp(z, 0.0f, 1.0f));
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask == 0) return S_OK;
  // glClear obeys the depth mask, so a mask left off would keep the old depth values.
  glDepthMask(GL_TRUE);
  if (rectCount == 0) {
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return S_OK;
  }
  glEnable(GL_SCISSOR_TEST);
  for (DWORD r = 0; r < rectCount; ++r) {
    const RECT& rc = rects[r];
    if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
    // Rectangles count y down from the top, GL's scissor up from the bottom: on a target 480 high,
    // a rectangle from 10 to 30 becomes y = 450 with height 20.
    glScissor(rc.left, targetHeight - rc.bottom, rc.right - rc.left, rc.bottom - rc.top);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

HRESULT GlDevice::BeginScene() {
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  // Needs no flush: draws are accepted only inside a scene and EndScene flushes, so no batch is
  // open here.
  UpdateTargetSize();
  return S_OK;
}

HRESULT GlDevice::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  FlushDraws();
  inScene = false;
  return S_OK;
}

HRESULT GlDevice::Present(const RECT* /*source*/, const RECT* /*dest*/, HWND /*overrideWindow*/,
                          const void* /*dirtyRegion*/) {
  FlushDraws();
  PresentGlSurface(surface);
  return S_OK;
}

// Returns whether the mesh can be drawn, uploading it when it is new to this device or its
// revision changed. The caller flushes first, because new data would otherwise replace what an
// open batch still has to draw.
bool GlDevice::PrepareMesh(ID3DXBaseMesh* mesh, const MeshGeometry& g) {
  DeviceResourceSlot& slot = mesh->deviceSlot;
  if (slot.owner == this && slot.revision == g.revision) return slot.handles[3] == kMeshSlot;
  if (slot.owner != this) {
    if (slot.release != nullptr) slot.release(&slot);  // uploaded by another device
    glGenVertexArrays(1, &slot.handles[0]);
    glGenBuffers(2, &slot.handles[1]);
    Track(&slot);
  }
  // Recorded before the check, so that a refusal is remembered too and the next draw of the same
  // data returns early.
  slot.revision = g.revision;
  if (!GeometryIsDrawable(g)) {
    slot.handles[3] = kUnusableMesh;
    return false;
  }
  slot.handles[3] = kMeshSlot;
  // The vertex array is bound before the index buffer because it records that binding; FlushDraws
  // then has only the vertex array to bind.
  glBindVertexArray(slot.handles[0]);
  glBindBuffer(GL_ARRAY_BUFFER, slot.handles[1]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertexCount) * g.stride, g.vertices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.handles[2]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.faceCount) * 3 * sizeof(uint32_t), g.indices,
               GL_STATIC_DRAW);
  SetVertexLayout(g, slot.handles[1], instanceBuffer);
  return true;
}

// Sets the GL state that draws depend on afresh, without relying on what was set before. It runs
// before UploadUniforms, whose glUniform calls write to the program in use.
void GlDevice::ApplyPipelineState() {
  if (!pipelineDirty) return;
  glUseProgram(program);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (states.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Direct3D's faces are clockwise as seen, and CULLMODE names the winding to drop.
  if (states.cullMode == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    // With clockwise faces as the front, dropping D3DCULL_CW means dropping GL_FRONT; the
    // counterclockwise mode drops GL_BACK.
    glFrontFace(GL_CW);
    glCullFace(states.cullMode == D3DCULL_CW ? GL_FRONT : GL_BACK);
  }
  if (states.alphaBlend) {
    glEnable(GL_BLEND);
    // These two modes fix both factors and override the destination blend: source alpha with its
    // inverse, or the two exchanged.
    if (states.sourceBlend == D3DBLEND_BOTHSRCALPHA || states.sourceBlend == D3DBLEND_BOTHINVSRCALPHA) {
      const bool inverse = states.sourceBlend == D3DBLEND_BOTHINVSRCALPHA;
      glBlendFunc(inverse ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA, inverse ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glBlendFunc(BlendFactor(states.sourceBlend), BlendFactor(states.destinationBlend));
    }
  } else {
    glDisable(GL_BLEND);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->deviceSlot.handles[0] : 0);
  pipelineDirty = false;
}

// Sends only the groups whose dirty flag is up and lowers the flag; a flag left up would keep
// later draws from joining the batch.
void GlDevice::UploadUniforms(bool vertexColour) {
  const Uniforms& u = uniforms;
  if (targetDirty) {
    const float w = targetWidth > 0 ? static_cast<float>(targetWidth) : 1.0f;
    const float h = targetHeight > 0 ? static_cast<float>(targetHeight) : 1.0f;
    // Clip space is 2 wide, so half a pixel is 1 / width: 0.00125 on a target 800 wide. The y
    // offset is negative because clip space points up while Direct3D's screen coordinates run
    // down.
    glUniform2f(u.pixelOffset, 1.0f / w, -1.0f / h);
    targetDirty = false;
  }
  if (materialDirty) {
    const D3DMATERIAL8& m = material;
    glUniform4f(u.materialDiffuse, m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a);
    glUniform3f(u.materialAmbient, m.Ambient.r, m.Ambient.g, m.Ambient.b);
    glUniform3f(u.materialEmissive, m.Emissive.r, m.Emissive.g, m.Emissive.b);
    materialDirty = false;
  }
  if (lightDirty) {
    glUniform1i(u.lightEnabled, lightEnabled ? 1 : 0);
    glUniform3f(u.lightDiffuse, light.Diffuse.r, light.Diffuse.g, light.Diffuse.b);
    glUniform3f(u.lightAmbient, light.Ambient.r, light.Ambient.g, light.Ambient.b);
    const D3DVECTOR& d = light.Direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A direction of (0, 0, 2) has length 2, so s is -0.5 and the result is (0, 0, -1). A zero
    // direction gives a zero vector: the diffuse term vanishes and only the light's ambient part
    // remains.
    const float s = length > 0.0f ? -1.0f / length : 0.0f;  // towards the light
    glUniform3f(u.toLight, d.x * s, d.y * s, d.z * s);
    lightDirty = false;
  }
  if (statesDirty) {
    float ambient[4];
    ColourOf(states.ambient, ambient);
    glUniform3f(u.globalAmbient, ambient[0], ambient[1], ambient[2]);
    glUniform1i(u.lighting, states.lighting ? 1 : 0);
    glUniform1i(u.textured, texture != nullptr ? 1 : 0);
    glUniform1i(u.alphaTest, states.alphaTest ? 1 : 0);
    glUniform1i(u.alphaPasses, AlphaPasses(states.alphaFunction));
    glUniform1f(u.alphaReference, static_cast<float>(states.alphaReference));
    statesDirty = false;
  }
  // This follows the mesh's format, not a device state, so it is compared with the value last sent
  // instead of having a flag.
  if (lastVertexColour != static_cast<int>(vertexColour)) {
    glUniform1i(u.vertexColour, vertexColour ? 1 : 0);
    lastVertexColour = vertexColour ? 1 : 0;
  }
}

HRESULT GlDevice::DrawMeshSubset(ID3DXBaseMesh* mesh, const MeshGeometry& geometry, DWORD attribId) {
  if (mesh == nullptr || !inScene) return D3DERR_INVALIDCALL;
  const bool vertexColour = (geometry.fvf & D3DFVF_DIFFUSE) != 0;
  // The same subset of the same data with nothing but the matrices changed since the
  // batch began joins it: GL then draws the instances in the order they were asked for.
  const DeviceResourceSlot& slot = mesh->deviceSlot;
  // A raised flag stands for a change that has not reached GL yet, and joining would draw under
  // the old values. Both revisions must match: the slot's for the uploaded data, the batch's for
  // the data its ranges were taken from.
  const bool joins = batch.mesh == mesh && batch.attribId == attribId && slot.owner == this &&
                     slot.revision == geometry.revision && batch.revision == geometry.revision && !pipelineDirty &&
                     !materialDirty && !lightDirty && !statesDirty && !targetDirty &&
                     lastVertexColour == static_cast<int>(vertexColour);
  if (!joins) {
    // The old batch goes out before PrepareMesh can replace buffers and before GL state and
    // uniforms move on.
    FlushDraws();
    if (!PrepareMesh(mesh, geometry)) return D3DERR_INVALIDCALL;
    ApplyPipelineState();
    UploadUniforms(vertexColour);
    batch.mesh = mesh;
    batch.revision = geometry.revision;
    batch.attribId = attribId;
    batch.ranges.clear();
    for (DWORD r = 0; r < geometry.rangeCount; ++r) {
      const D3DXATTRIBUTERANGE& range = geometry.ranges[r];
      // A subset may be split over several ranges; one that has none still succeeds and draws
      // nothing.
      if (range.AttribId == attribId && range.FaceCount != 0) batch.ranges.push_back(range);
    }
  }
  Mat4 worldView, worldViewProjection;
  // Row vectors multiply from the left, so the world comes first. The products are stored now,
  // which is why SetTransform need not flush.
  D3DXMatrixMultiply(&worldView, &transforms.world, &transforms.view);
  D3DXMatrixMultiply(&worldViewProjection, &worldView, &transforms.projection);
  float normal[9];
  NormalMatrix(transforms.world, normal);
  batch.instances.insert(batch.instances.end(), &worldViewProjection.m[0][0], &worldViewProjection.m[0][0] + 16);
  batch.instances.insert(batch.instances.end(), normal, normal + 9);
  return S_OK;
}

// Issues the open batch, if there is one, and closes it. A non-null batch.mesh is the mark of an
// open batch, so a call with nothing pending returns at once.
void GlDevice::FlushDraws() {
  if (batch.mesh == nullptr) return;
  const auto count = static_cast<GLsizei>(batch.instances.size() / kInstanceFloats);
  if (count > 0 && !batch.ranges.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // The buffer gets new storage under the same name, so the vertex arrays that refer to it read
    // the new matrices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.instances.size() * sizeof(float)),
                 batch.instances.data(), GL_STREAM_DRAW);
    glBindVertexArray(batch.mesh->deviceSlot.handles[0]);
    // A face is three indices of four bytes: a range with FaceStart 10 and FaceCount 2 draws 6
    // indices from byte 120.
    for (const D3DXATTRIBUTERANGE& range : batch.ranges)
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.FaceCount * 3), GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(range.FaceStart) * 3 * sizeof(uint32_t)),
                              count);
  }
  // The instances must go, since draws append to them; the ranges may stay, since the next batch
  // clears them before filling.
  batch.mesh = nullptr;
  batch.instances.clear();
}

HRESULT GlDevice::ReadPixels(int x, int y, int width, int height, BYTE* rgba) {
  // An area that reaches outside the target is refused, not clipped; the size is the one
  // UpdateTargetSize last saw.
  if (rgba == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > targetWidth ||
      y + height > targetHeight) {
    return D3DERR_INVALIDCALL;
  }
  FlushDraws();
  ReadFromDrawnBuffer();
  glReadPixels(x, targetHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's rows run bottom to top; turn them over in place.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Swaps the outer rows and works inwards until the two meet, so with 5 rows the middle one stays
  // where it is.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    BYTE* a = rgba + top * rowBytes;
    BYTE* b = rgba + bottom * rowBytes;
    for (size_t k = 0; k < rowBytes; ++k) std::swap(a[k], b[k]);
  }
  return S_OK;
}

HRESULT ReadBackBuffer(IDirect3DDevice8* device, int x, int y, int width, int height, BYTE* rgba) {
  // dynamic_cast gives null for a null device as well as for one of another type, so both are
  // refused.
  auto* glDevice = dynamic_cast<GlDevice*>(device);
  if (glDevice == nullptr) return D3DERR_INVALIDCALL;
  return glDevice->ReadPixels(x, y, width, height, rgba);
}
