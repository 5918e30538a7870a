// The device font: one glyph atlas texture, text drawn as textured quads in the
// target's pixel coordinates and clipped to the caller's rectangle.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/freetype/glyph_atlas.h"
#include "platform/gl/device.h"
#include "platform/gl/shader.h"

namespace {

// Text goes from a string to the screen in one pass. CreateFontFromDescription builds the atlas,
// uploads it through Initialise and registers the font as a device listener. DrawTextA then walks
// the bytes with a pen position, either measuring only or also drawing. When drawing, BeginDrawing
// sets the GL state that AddQuad and Flush rely on, and EndDrawing hands the pipeline back to the
// device. Measuring needs only the atlas, so it still works after the device is gone.
constexpr DWORD kNoClip = 0x100;         // DT_NOCLIP
constexpr DWORD kSingleLine = 0x20;      // DT_SINGLELINE
constexpr DWORD kCalculateRect = 0x400;  // DT_CALCRECT
constexpr int kQuadsPerBatch = 256;
constexpr int kFloatsPerVertex = 4;  // x, y in pixels; u, v
constexpr int kVerticesPerQuad = 6;

// Maps pixels to clip space and turns y over, since pixel rows count downwards: on a target 640
// wide, x 320 becomes 0, and y 0 becomes 1, the top edge.
constexpr const char* kTextVertexShader = DROVIK_GLSL_HEADER R"(layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aTexCoord;
uniform vec2 uTargetSize;
out vec2 vTexCoord;
void main() {
  gl_Position = vec4(aPixel.x * 2.0 / uTargetSize.x - 1.0, 1.0 - aPixel.y * 2.0 / uTargetSize.y, 0.0, 1.0);
  vTexCoord = aTexCoord;
}
)";

constexpr const char* kTextFragmentShader = DROVIK_GLSL_HEADER R"(in vec2 vTexCoord;
uniform sampler2D uAtlas;
uniform vec4 uColour;
out vec4 fragColour;
void main() {
  fragColour = vec4(uColour.rgb, uColour.a * texture(uAtlas, vTexCoord).r);
}
)";

}  // namespace

class GlFont final : public ID3DXFont, public GlDeviceListener {
 public:
  GlFont(GlDevice* device, std::unique_ptr<GlyphAtlas> atlas) : device(device), atlas(std::move(atlas)) {}

  // Needs the device's context to be current. It binds its own program, texture and buffers, so it
  // ends by making the device set its pipeline state again.
  bool Initialise() {
    program = BuildProgram(kTextVertexShader, kTextFragmentShader);
    if (program == 0) return false;
    targetSizeUniform = glGetUniformLocation(program, "uTargetSize");
    colourUniform = glGetUniformLocation(program, "uColour");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);

    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Atlas rows are packed bytes; with GL's default alignment of 4, a row 30 wide would be read
    // as 32 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width, atlas->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas->coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Reserves room for a full batch once; Flush only overwrites the front of it.
    glBufferData(GL_ARRAY_BUFFER, sizeof batch, nullptr, GL_STREAM_DRAW);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    device->ForgetPipelineState();
    return true;
  }

  // There is no reference count: one call destroys the font. Leaving the listener list first keeps
  // the device from calling a deleted object.
  ULONG Release() override {
    if (device != nullptr) {
      FreeGlObjects();
      device->RemoveListener(this);
    }
    delete this;
    return 0;
  }

  // Returns the text height, and writes the rectangle only when measuring. A negative count means
  // the text ends at its zero byte. With a line height of 16, "ab\ncd" gives 32, and empty text
  // still gives 16.
  int DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (text == nullptr || rect == nullptr) return 0;
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const bool drawing = (format & kCalculateRect) == 0;
    if (drawing && (device == nullptr || !device->InScene())) return 0;
    if (drawing) BeginDrawing(*rect, format, color);

    const bool singleLine = (format & kSingleLine) != 0;
    int penX = rect->left;
    int lineTop = rect->top;
    int widest = 0;
    for (size_t k = 0; k < length; ++k) {
      // Where char is signed, a byte such as 0xE9 would otherwise index the glyphs at -23.
      const unsigned char code = static_cast<unsigned char>(text[k]);
      if (!singleLine && (code == '\n' || code == '\r')) {
        // A carriage return and line feed pair is one line break.
        if (code == '\r' && k + 1 < length && text[k + 1] == '\n') ++k;
        widest = std::max(widest, penX - rect->left);
        penX = rect->left;
        lineTop += atlas->lineHeight;
        continue;
      }
      const Glyph& glyph = atlas->glyphs[code];
      if (drawing && glyph.width > 0) AddQuad(glyph, penX, lineTop + atlas->ascent);
      penX += glyph.advance;
    }
    // The last line has no break after it, so its width is counted here.
    widest = std::max(widest, penX - rect->left);
    const int height = lineTop - rect->top + atlas->lineHeight;
    if (drawing) {
      Flush();
      EndDrawing();
    } else {
      rect->right = rect->left + widest;
      rect->bottom = rect->top + height;
    }
    return height;
  }

  // The context is still current here, so the GL objects can go. The null device then makes
  // Release skip GL and drawing calls return 0.
  void DeviceReleased() override {
    FreeGlObjects();
    device = nullptr;
  }

 private:
  ~GlFont() override = default;

  void FreeGlObjects() {
    if (program != 0) glDeleteProgram(program);
    if (texture != 0) glDeleteTextures(1, &texture);
    if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    program = texture = vertexBuffer = vertexArray = 0;
  }

  // The font's own states, as D3DX's font sets them for its quads: blended by
  // coverage, no depth test, no culling, no alpha test; clipped by scissor.
  void BeginDrawing(const RECT& rect, DWORD format, D3DCOLOR color) {
    device->FlushDraws();  // what the device has batched lies under the text
    glUseProgram(program);
    glUniform2f(targetSizeUniform, static_cast<float>(std::max(1, device->TargetWidth())),
                static_cast<float>(std::max(1, device->TargetHeight())));
    // The colour is packed as alpha, red, green, blue from the top byte: 0x80FF0000 gives red 1.0
    // and alpha about 0.5.
    glUniform4f(colourUniform, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                ((color >> 24) & 0xFF) / 255.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if ((format & kNoClip) == 0) {
      glEnable(GL_SCISSOR_TEST);
      const int width = std::max(0, static_cast<int>(rect.right - rect.left));
      const int height = std::max(0, static_cast<int>(rect.bottom - rect.top));
      // GL measures the scissor box from the bottom: on a target 480 high, top 10 and height 20
      // give y 450. An inverted rectangle was clamped to zero size, as GL rejects negative sizes.
      glScissor(rect.left, device->TargetHeight() - rect.top - height, width, height);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    quadCount = 0;
  }

  void EndDrawing() {
    // Scissoring would also limit later clears, and the device's render states do not include it.
    glDisable(GL_SCISSOR_TEST);
    device->ForgetPipelineState();
  }

  // Glyph offsets run right from the pen and up from the baseline: pen 10, left 1, baseline 20 and
  // top 9 put the corner at (11, 11).
  void AddQuad(const Glyph& glyph, int penX, int baseline) {
    if (quadCount == kQuadsPerBatch) Flush();
    const float x0 = static_cast<float>(penX + glyph.left);
    const float y0 = static_cast<float>(baseline - glyph.top);
    const float x1 = x0 + glyph.width;
    const float y1 = y0 + glyph.height;
    const float u0 = static_cast<float>(glyph.atlasX) / atlas->width;
    const float v0 = static_cast<float>(glyph.atlasY) / atlas->height;
    const float u1 = static_cast<float>(glyph.atlasX + glyph.width) / atlas->width;
    const float v1 = static_cast<float>(glyph.atlasY + glyph.height) / atlas->height;
    const float corners[kVerticesPerQuad][kFloatsPerVertex] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                                               {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    std::memcpy(batch[quadCount], corners, sizeof corners);
    ++quadCount;
  }

  // Relies on the vertex buffer bound by BeginDrawing. Ten quads send 960 bytes and draw 60
  // vertices; GL copies the data, so the array can be refilled at once.
  void Flush() {
    if (quadCount == 0) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quadCount) * sizeof batch[0], batch);
    glDrawArrays(GL_TRIANGLES, 0, quadCount * kVerticesPerQuad);
    quadCount = 0;
  }

  GlDevice* device;  // null once the device is gone
  std::unique_ptr<GlyphAtlas> atlas;
  GLuint program = 0, texture = 0, vertexArray = 0, vertexBuffer = 0;
  GLint targetSizeUniform = -1, colourUniform = -1;
  float batch[kQuadsPerBatch][kVerticesPerQuad * kFloatsPerVertex] = {};
  int quadCount = 0;
};

// Rasterises the font once (glyph_atlas.h) and uploads it; fails when no font can be made.
HRESULT GlDevice::CreateFontFromDescription(const FontDescription& description, ID3DXFont** font) {
  if (font == nullptr) return D3DERR_INVALIDCALL;
  *font = nullptr;
  auto atlas = std::make_unique<GlyphAtlas>();
  if (!BuildGlyphAtlas(description, atlas.get())) return E_FAIL;
  auto* made = new GlFont(this, std::move(atlas));
  if (!made->Initialise()) {
    made->Release();
    return E_FAIL;
  }
  // Registered only after success, so the device never holds a font that failed to initialise.
  AddListener(made);
  *font = made;
  return S_OK;
}
