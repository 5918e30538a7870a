/*
 * Checks DDS decoding on images built in memory, then texture loading through
 * D3DXCreateTextureFromFileA on files found by name. The decoder tests join a 128-byte header to
 * hand-written pixel bytes, decode the string and compare single pixels. The loader tests first
 * make a folder the working directory, because names are resolved against it, and then hold the
 * loaded texture in a small owner that releases it. The corpus tests skip themselves when that
 * folder is absent, while the name tests write their own files into a scratch folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx/image/dds.h"
#include "platform/d3dx_mesh.h"
#include "support/test_support.h"

namespace {

// Overwrites four bytes in place in the host's byte order, which has to be little-endian to match
// DDS. The string must already reach at + 4, since nothing is grown here.
void Put32(std::string* s, size_t at, uint32_t v) { std::memcpy(s->data() + at, &v, 4); }

constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kFourCc = 0x4;

// A DDS header for one surface; pixel data follows.
std::string Dds(uint32_t width, uint32_t height, uint32_t pixelFlags, const char* fourCc, uint32_t bits = 0,
                uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
  // The 4-byte magic and the 124-byte header make 128 bytes, so the offsets below count from the
  // start of the file. Fields not set stay zero, the row pitch among them, so the decoder has to
  // work out the row size from the width and format.
  std::string s(128, '\0');
  std::memcpy(s.data(), "DDS ", 4);
  Put32(&s, 4, 124);
  Put32(&s, 8, 0x1007);
  // Height comes before width in the header. Swapping the two would go unnoticed in the 4 x 4
  // tests but not in the 5 x 3 one.
  Put32(&s, 12, height);
  Put32(&s, 16, width);
  Put32(&s, 76, 32);
  Put32(&s, 80, pixelFlags);
  if (fourCc) std::memcpy(s.data() + 84, fourCc, 4);
  Put32(&s, 88, bits);
  Put32(&s, 92, r);
  Put32(&s, 96, g);
  Put32(&s, 100, b);
  Put32(&s, 104, a);
  return s;
}

// Takes ints so that values above 127, such as 0xF8, can be listed without narrowing errors. Zeros
// are kept, because bytes are appended one at a time and not as a C string.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The channels are ints so that a failed comparison prints numbers rather than characters.
struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Rows are packed without padding, four bytes a pixel. In a 5 x 3 image, At(4, 2) starts at (2 *
  // 5 + 4) * 4 = 56, the last pixel of 60 bytes. The coordinates must lie inside the decoded
  // image.
  Pixel At(uint32_t x, uint32_t y) const {
    const uint8_t* p = rgba.data() + (size_t{y} * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

Decoded Decode(const std::string& file) {
  Decoded d;
  d.ok = DecodeDds(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &d.width, &d.height, &d.rgba);
  return d;
}

// Red (0xF800) and blue (0x001F) end points, and indices 0, 1, 2, 3 along the first row.
const std::string kRedBlueBlock = Bytes({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});

TEST(DdsImage, Dxt1FourColourBlock) {
  const Decoded d = Decode(Dds(4, 4, kFourCc, "DXT1") + kRedBlueBlock);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.At(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(d.At(1, 0), (Pixel{0, 0, 255, 255}));
  // Index 2 is two thirds of the first end point and one third of the second: 2 * 255 / 3 = 170
  // red and 255 / 3 = 85 blue. Index 3 mirrors it.
  EXPECT_EQ(d.At(2, 0), (Pixel{170, 0, 85, 255}));
  EXPECT_EQ(d.At(3, 0), (Pixel{85, 0, 170, 255}));
  // The index bytes of the other three rows are zero, so they all show the first end point.
  EXPECT_EQ(d.At(3, 3), (Pixel{255, 0, 0, 255}));
}

TEST(DdsImage, Dxt1ThreeColourBlockHasTransparentBlack) {
  // End points in the other order switch to three colours and a transparent index.
  const Decoded d = Decode(Dds(4, 4, kFourCc, "DXT1") + Bytes({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.At(0, 0), (Pixel{0, 0, 255, 255}));
  // In three-colour mode index 2 is the midpoint, 255 / 2 rounded down to 127.
  EXPECT_EQ(d.At(2, 0), (Pixel{127, 0, 127, 255}));
  EXPECT_EQ(d.At(3, 0), (Pixel{0, 0, 0, 0}));
}

TEST(DdsImage, Dxt3ExplicitAlpha) {
  // Four bits a pixel, low half of each byte first: 0x1F gives 15 then 1, and 0x80 gives 0 then 8.
  // Multiplying by 17 widens them to 255, 17, 0 and 136.
  const std::string alpha = Bytes({0x1F, 0x80, 0, 0, 0, 0, 0, 0});
  const Decoded d = Decode(Dds(4, 4, kFourCc, "DXT3") + alpha + kRedBlueBlock);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.At(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(d.At(1, 0), (Pixel{0, 0, 255, 17}));
  EXPECT_EQ(d.At(2, 0), (Pixel{170, 0, 85, 0}));
  EXPECT_EQ(d.At(3, 0), (Pixel{85, 0, 170, 136}));
}

TEST(DdsImage, Dxt5InterpolatedAlpha) {
  // Alpha end points 255 and 0; indices 0, 1, 2, 7 along the first row.
  const std::string alpha = Bytes({255, 0, 0x88, 0x0E, 0, 0, 0, 0});
  const Decoded d = Decode(Dds(4, 4, kFourCc, "DXT5") + alpha + kRedBlueBlock);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.At(0, 0).a, 255);
  EXPECT_EQ(d.At(1, 0).a, 0);
  // With eight steps, index 2 is 6 * 255 / 7 = 218 and index 7 is 255 / 7 = 36, both rounded down.
  EXPECT_EQ(d.At(2, 0).a, 218);
  EXPECT_EQ(d.At(3, 0).a, 36);
  // Six-step mode when the first end point is not the larger: index 6 is 0, 7 is 255.
  const std::string sixStep = Bytes({0, 255, 0x88, 0x0C, 0, 0, 0, 0});  // indices 0, 1, 2, 6
  const Decoded e = Decode(Dds(4, 4, kFourCc, "DXT5") + sixStep + kRedBlueBlock);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.At(0, 0).a, 0);
  EXPECT_EQ(e.At(1, 0).a, 255);
  // In six-step mode the divisor is 5, so index 2 is (4 * 0 + 255) / 5 = 51.
  EXPECT_EQ(e.At(2, 0).a, 51);
  EXPECT_EQ(e.At(3, 0).a, 0);
}

TEST(DdsImage, BlocksCoverSidesThatAreNotMultiplesOfFour) {
  const std::string white = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  // Five pixels across need two blocks and three rows need one, so the data is 16 bytes. The
  // output must be cropped to 5 x 3, and pixel (4, 2) comes from the first column of the second
  // block.
  const Decoded d = Decode(Dds(5, 3, kFourCc, "DXT1") + kRedBlueBlock + white);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 5u);
  EXPECT_EQ(d.height, 3u);
  EXPECT_EQ(d.rgba.size(), 5u * 3u * 4u);
  EXPECT_EQ(d.At(1, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(d.At(4, 2), (Pixel{255, 255, 255, 255}));
}

TEST(DdsImage, UncompressedByChannelMasks) {
  std::string argb = Dds(2, 1, kRgb | kAlphaPixels, nullptr, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  // Each pixel is a little-endian number: 33 22 11 80 reads as 0x80112233, which the masks split
  // into alpha 0x80, red 0x11, green 0x22 and blue 0x33.
  argb += Bytes({0x33, 0x22, 0x11, 0x80, 0x00, 0x00, 0xFF, 0xFF});
  const Decoded a = Decode(argb);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.At(0, 0), (Pixel{0x11, 0x22, 0x33, 0x80}));
  EXPECT_EQ(a.At(1, 0), (Pixel{255, 0, 0, 255}));

  std::string rgb = Dds(1, 2, kRgb, nullptr, 24, 0xFF0000, 0x00FF00, 0x0000FF);
  // Two rows of three bytes each follow one another directly. Were rows padded to four bytes, the
  // second pixel would be read from the wrong place.
  rgb += Bytes({0x33, 0x22, 0x11, 0x00, 0xFF, 0x00});
  const Decoded b = Decode(rgb);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.At(0, 0), (Pixel{0x11, 0x22, 0x33, 255}));
  EXPECT_EQ(b.At(0, 1), (Pixel{0, 255, 0, 255}));

  // X8R8G8B8: an alpha mask without the alpha flag is ignored.
  std::string xrgb = Dds(1, 1, kRgb, nullptr, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  xrgb += Bytes({1, 2, 3, 0});
  // The stored alpha byte is 0, yet the pixel must come out opaque; the colour bytes are in blue,
  // green, red order.
  EXPECT_EQ(Decode(xrgb).At(0, 0), (Pixel{3, 2, 1, 255}));

  // 5:6:5 widens each channel to the full byte range.
  std::string r565 = Dds(1, 1, kRgb, nullptr, 16, 0xF800, 0x07E0, 0x001F);
  r565 += Bytes({0xE0, 0x07});
  // Green has six bits, all set here. Shifting 63 left by two would give just 252, so the expected
  // 255 demands proper scaling.
  EXPECT_EQ(Decode(r565).At(0, 0), (Pixel{0, 255, 0, 255}));
}

TEST(DdsImage, MalformedFilesFail) {
  const std::string good = Dds(4, 4, kFourCc, "DXT1") + kRedBlueBlock;
  // Shows that the base file decodes, so the failures of its shortened copies below come from the
  // cut alone.
  ASSERT_TRUE(Decode(good).ok);
  // One byte short of the single 8-byte block; the next case is cut inside the header.
  EXPECT_FALSE(Decode(good.substr(0, good.size() - 1)).ok);
  EXPECT_FALSE(Decode(good.substr(0, 100)).ok);
  EXPECT_FALSE(Decode(Dds(4, 4, kFourCc, "DX10") + kRedBlueBlock).ok);
  EXPECT_FALSE(Decode(Dds(0, 4, kFourCc, "DXT1") + kRedBlueBlock).ok);
  EXPECT_FALSE(Decode(Dds(100000, 4, kFourCc, "DXT1") + kRedBlueBlock).ok);
  EXPECT_FALSE(Decode(Dds(1, 1, kRgb, nullptr, 12, 0xF00, 0x0F0, 0x00F) + Bytes({0, 0})).ok);
  std::string truncatedRows = Dds(2, 2, kRgb, nullptr, 32, 0xFF0000, 0xFF00, 0xFF);
  // Four pixels of four bytes need 16 bytes, so the last row is one byte short.
  truncatedRows += std::string(15, '\0');
  EXPECT_FALSE(Decode(truncatedRows).ok);
}

// ---------------------------------------------------------------------------
// D3DXCreateTextureFromFileA

struct Texture {
  HRESULT result = E_FAIL;
  IDirect3DTexture8* texture = nullptr;
  explicit Texture(const char* name) { result = D3DXCreateTextureFromFileA(nullptr, name, &texture); }
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() {
    if (texture) texture->Release();
  }
  bool Ok() const { return SUCCEEDED(result) && texture != nullptr; }
};

struct CorpusTexture {
  const char* folder;  // the working directory, as the game would have it
  const char* name;    // as the model file names it
  UINT width, height;
};

const CorpusTexture kCorpusTextures[] = {
    {"dxsdk-legacy/Media/Tiger", "tiger.bmp", 256, 256},
    {"dxsdk-legacy/Media/misc", "ball.dds", 256, 256},               // 32-bit uncompressed
    {"dxsdk-legacy/Media/Dwarf", "Pack.dds", 256, 256},              // DXT1
    {"dxsdk-legacy/Media/Dwarf", "Lobby\\LobbyCube.dds", 256, 256},  // DXT1 cube map: its first face
    {"dxsdk-legacy/Direct3D/EffectParam", "car2_diff.tga", 1024, 1024},
    {"assimp/test/models/X", ".\\\\test.png", 512, 512},
    {"assimp/test/models/X", "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\top.tga", 256,
     256},
    {"dxsdk-legacy/Media/Lobby", "LobbyXNeg.jpg", 512, 512},  // the file is lobbyxneg.JPG
    {"dxsdk-legacy/Media/misc", "earth\\\\earth.bmp", 512, 256},
};

class CorpusTextureFile : public testing::TestWithParam<CorpusTexture> {};

TEST_P(CorpusTextureFile, Decodes) {
  const CorpusTexture& c = GetParam();
  const auto folder = CorpusFile(c.folder);
  if (folder.empty()) GTEST_SKIP() << "the .x corpus is absent";
  // Declared before the texture, so the folder is current when the name is resolved and is
  // restored after the texture has been released.
  WorkingDir cwd(folder);
  Texture t(c.name);
  ASSERT_TRUE(t.Ok());
  EXPECT_EQ(t.texture->width, c.width);
  EXPECT_EQ(t.texture->height, c.height);
  // This must stop the test on a mismatch, since the loop below indexes the pixels directly.
  ASSERT_EQ(t.texture->rgba.size(), size_t{c.width} * c.height * 4);
  // Real pictures are not one flat colour.
  bool varies = false;
  // Compares the three colour bytes of each later pixel with the first one and stops at the first
  // difference; alpha is left out.
  for (size_t i = 4; i < t.texture->rgba.size() && !varies; i += 4)
    varies = std::memcmp(&t.texture->rgba[i], &t.texture->rgba[0], 3) != 0;
  EXPECT_TRUE(varies);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTextureFile, testing::ValuesIn(kCorpusTextures),
                         [](const testing::TestParamInfo<CorpusTexture>& info) {
                           // Test names must be unique within a suite, so the folder is joined to
                           // the file name.
                           return TestNameFrom(std::string(info.param.folder) + "/" + info.param.name);
                         });

TEST(TextureFile, ANameInAnotherCaseGivesTheSameOpaqueJpg) {
  const auto lobby = CorpusFile("dxsdk-legacy/Media/Lobby");
  if (lobby.empty()) GTEST_SKIP() << "the .x corpus is absent";
  WorkingDir cwd(lobby);
  Texture byWrittenName("LobbyXNeg.jpg");
  Texture byFileName("lobbyxneg.JPG");
  ASSERT_TRUE(byWrittenName.Ok());
  ASSERT_TRUE(byFileName.Ok());
  EXPECT_EQ(byWrittenName.texture->rgba, byFileName.texture->rgba);
  for (size_t i = 3; i < byFileName.texture->rgba.size(); i += 4) ASSERT_EQ(byFileName.texture->rgba[i], 255);
}

// The width tells which file was opened. Zero is free to mean failure because a DDS of zero width
// is itself refused.
struct NameCase {
  const char* name;
  UINT width;  // 0: the load must fail
};

// Art/Tex.dds is 2 pixels wide, flat.dds 3, Same.dds 4, same.dds 5.
const NameCase kNames[] = {
    {"Art/Tex.dds", 2},
    {"art\\tex.dds", 2},
    {".\\Art\\Tex.dds", 2},
    {".\\\\art\\\\TEX.DDS", 2},
    {"ART/./tex.dds", 2},
    {"flat.dds", 3},
    {"C:\\textures\\flat.dds", 3},
    {"c:\\TEXTURES\\FLAT.DDS", 3},
    {"\\textures\\flat.dds", 3},
    {"Same.dds", 4},
    {"same.dds", 5},
    {"SAME.DDS", 4},               // no exact match: the first in sorted order
    {"C:\\textures\\tex.dds", 0},  // only the base name is looked for, and it is not in the working directory
    {"art\\missing.dds", 0},
    {"missing\\tex.dds", 0},
    {"art", 0},
    {"junk.png", 0},
    {"empty.bmp", 0},
    {"", 0},
    {".\\", 0},
};

class TextureName : public testing::TestWithParam<NameCase> {};

TEST_P(TextureName, IsResolved) {
  ScratchDir dir("texture-names");
  auto image = [](uint32_t width) {
    return Dds(width, 1, kRgb, nullptr, 32, 0xFF0000, 0xFF00, 0xFF) + std::string(width * 4, '\x7f');
  };
  // Writing a file does not create its folder, so this has to come first. The folder also serves
  // the case "art", where the name matches a directory and the load must fail.
  std::filesystem::create_directories(dir / "Art");
  dir.Write("Art/Tex.dds", image(2));
  dir.Write("flat.dds", image(3));
  // This file and the next differ by case alone, so the scratch area needs a case-sensitive file
  // system; otherwise the second would overwrite the first.
  dir.Write("Same.dds", image(4));
  dir.Write("same.dds", image(5));
  dir.Write("junk.png", "not an image at all");
  dir.Write("empty.bmp", "");
  // Declared after the scratch folder, so the old working directory is restored before that folder
  // is removed.
  WorkingDir cwd(dir.path());

  const NameCase& c = GetParam();
  Texture t(c.name);
  if (c.width == 0) {
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_EQ(t.texture, nullptr);
  } else {
    ASSERT_TRUE(t.Ok());
    EXPECT_EQ(t.texture->width, c.width);
  }
}

// Punctuation turns into underscores in the test names, so two rows differing just in their
// separators, such as Art/Tex.dds and Art\Tex.dds, would clash.
INSTANTIATE_TEST_SUITE_P(Names, TextureName, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return TestNameFrom(info.param.name); });

TEST(TextureFile, NullNameOrOutputFails) {
  Texture none(nullptr);
  EXPECT_TRUE(FAILED(none.result));
  EXPECT_EQ(none.texture, nullptr);
  // Calls the loader directly, because the owner struct always passes a valid output pointer.
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(nullptr, "any.dds", nullptr)));
}

}  // namespace
