/*
 * Turns a DDS file held in memory into tightly packed RGBA bytes. DecodeDds checks the header,
 * then hands the bytes after it to DecodeBlocks when the four-character flag is set, or to
 * DecodeMasked when the RGB or luminance flag is. Both compare the bytes they need with the bytes
 * present before they size the output or read a pixel. On failure the output vector is left empty
 * and the width and height are not written.
 */
#include "d3dx/image/dds.h"

#include <bit>
#include <cstring>

#include "platform/little_endian.h"

namespace {

constexpr size_t kHeaderBytes = 128;  // magic and header
constexpr uint32_t kMaxSide = 8192;   // as for the other formats

constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;

constexpr uint32_t FourCc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// A channel given by a bit mask, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // Mask 0xF800 gives shift 11 and max 31.
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t Of(uint32_t pixel, uint8_t missing) const {
    if (mask == 0 || max == 0) return missing;
    // 64 bits, since a wide mask times 255 overflows 32. The value never exceeds max, so the
    // rounded result fits a byte: 16 of 31 gives 4095 / 31 = 132.
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba From565(uint16_t c) {
  // The top bits are repeated in the low ones so that full scale stays full: 31 becomes 248 | 7 =
  // 255, where a bare shift would stop at 248.
  const uint8_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2), 255};
}

Rgba Mix(const Rgba& a, const Rgba& b, int wa, int wb) {
  const int d = wa + wb;
  return {static_cast<uint8_t>((a.r * wa + b.r * wb) / d), static_cast<uint8_t>((a.g * wa + b.g * wb) / d),
          static_cast<uint8_t>((a.b * wa + b.b * wb) / d), 255};
}

// The colour half of a block: two 5:6:5 end points and 2-bit indices.
void ColorBlock(const uint8_t* block, bool dxt1, Rgba out[16]) {
  const uint16_t c0 = ReadLittleEndian16(block), c1 = ReadLittleEndian16(block + 2);
  Rgba palette[4] = {From565(c0), From565(c1), {}, {}};
  // The order of the end points selects the palette: in DXT1, c0 <= c1 means one midpoint and a
  // transparent black. DXT3 and DXT5 carry their own alpha and use four colours whatever the
  // order.
  if (!dxt1 || c0 > c1) {
    palette[2] = Mix(palette[0], palette[1], 2, 1);
    palette[3] = Mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1);
    palette[3] = {0, 0, 0, 0};
  }
  // The first texel has the lowest two bits; texels run row by row.
  const uint32_t bits = ReadLittleEndian32(block + 4);
  for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void ExplicitAlpha(const uint8_t* block, Rgba out[16]) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
    // 15 * 17 = 255, so four bits spread evenly over the byte.
    out[i].a = static_cast<uint8_t>(nibble * 17);
  }
}

void InterpolatedAlpha(const uint8_t* block, Rgba out[16]) {
  const int a0 = block[0], a1 = block[1];
  int palette[8] = {a0, a1};
  // With a0 > a1 six steps lie between the ends: 255 and 0 give 218 first (6 * 255 / 7). Otherwise
  // there are four steps, and the last two entries are fixed at 0 and 255.
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  // Sixteen 3-bit indices fill exactly these six bytes, and some straddle a byte, so they are
  // gathered into one number first.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
  for (int i = 0; i < 16; ++i) out[i].a = static_cast<uint8_t>(palette[(bits >> (3 * i)) & 7]);
}

bool DecodeBlocks(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t fourCc,
                  std::vector<uint8_t>* rgba) {
  const size_t blockBytes = fourCc == FourCc("DXT1") ? 8 : 16;
  // Rounded up: a width of 5 takes two blocks.
  const size_t across = (width + 3) / 4, down = (height + 3) / 4;
  if (across * down * blockBytes > size) return false;
  rgba->assign(size_t{width} * height * 4, 0);
  Rgba texels[16];
  for (size_t by = 0; by < down; ++by) {
    for (size_t bx = 0; bx < across; ++bx) {
      const uint8_t* block = data + (by * across + bx) * blockBytes;
      if (fourCc == FourCc("DXT1")) {
        ColorBlock(block, true, texels);
      } else {
        // Colour is the second half of the block and must be decoded first, as it writes whole
        // texels with alpha 255 that the alpha step then replaces.
        ColorBlock(block + 8, false, texels);
        if (fourCc == FourCc("DXT5")) {
          InterpolatedAlpha(block, texels);
        } else {
          ExplicitAlpha(block, texels);
        }
      }
      for (int i = 0; i < 16; ++i) {
        const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Blocks at the right and bottom edges may reach past the image; those texels are dropped.
        if (x >= width || y >= height) continue;
        std::memcpy(rgba->data() + (y * width + x) * 4, &texels[i], 4);
      }
    }
  }
  return true;
}

bool DecodeMasked(const uint8_t* data, size_t size, uint32_t width, uint32_t height, const uint8_t* format,
                  std::vector<uint8_t>* rgba) {
  const uint32_t flags = ReadLittleEndian32(format + 4);
  const uint32_t bits = ReadLittleEndian32(format + 12);
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const size_t bytesPerPixel = bits / 8;
  // Rows are taken as packed, with no padding between them.
  const size_t rowBytes = size_t{width} * bytesPerPixel;
  if (rowBytes * height > size) return false;
  const bool luminance = (flags & kPixelLuminance) != 0;
  const Channel r(ReadLittleEndian32(format + 16)), g(ReadLittleEndian32(format + 20)),
      b(ReadLittleEndian32(format + 24));
  // Without the alpha flag the mask is ignored, so Of returns 255 and the pixel is opaque.
  const Channel a((flags & kPixelAlpha) ? ReadLittleEndian32(format + 28) : 0);
  rgba->resize(size_t{width} * height * 4);
  uint8_t* out = rgba->data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + y * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (size_t k = 0; k < bytesPerPixel; ++k) pixel |= uint32_t{row[x * bytesPerPixel + k]} << (8 * k);
      const uint8_t red = r.Of(pixel, 0);
      *out++ = red;
      *out++ = luminance ? red : g.Of(pixel, 0);
      *out++ = luminance ? red : b.Of(pixel, 0);
      *out++ = a.Of(pixel, 255);
    }
  }
  return true;
}

}  // namespace

bool IsDdsImage(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool DecodeDds(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba) {
  rgba->clear();
  // The size test comes before the read at offset 4, and covers every header field read below.
  if (!IsDdsImage(data, size) || size < kHeaderBytes || ReadLittleEndian32(data + 4) != 124) return false;
  const uint32_t h = ReadLittleEndian32(data + 12), w = ReadLittleEndian32(data + 16);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  const uint8_t* format = data + 76;
  if (ReadLittleEndian32(format) != 32) return false;
  const uint32_t flags = ReadLittleEndian32(format + 4);
  const uint8_t* pixels = data + kHeaderBytes;
  const size_t pixelBytes = size - kHeaderBytes;

  bool ok = false;
  if (flags & kPixelFourCc) {
    const uint32_t fourCc = ReadLittleEndian32(format + 8);
    if (fourCc == FourCc("DXT1") || fourCc == FourCc("DXT3") || fourCc == FourCc("DXT5"))
      ok = DecodeBlocks(pixels, pixelBytes, w, h, fourCc, rgba);
  } else if (flags & (kPixelRgb | kPixelLuminance)) {
    ok = DecodeMasked(pixels, pixelBytes, w, h, format, rgba);
  }
  if (!ok) {
    rgba->clear();
    return false;
  }
  *width = w;
  *height = h;
  return true;
}
