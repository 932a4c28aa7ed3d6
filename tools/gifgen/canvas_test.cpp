// The GIF encoder read back through giflib's decoder, and the look table
// against the inventory.
#include "canvas.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "looks.h"
#include "skin/inventory.h"

namespace {

using namespace gifgen;
namespace inv = skin::inventory;

// A decoded GIF: screen size, global colour table, transparent index and one palette index per
// pixel in row-major order.
struct Decoded {
  std::string version;
  int width = 0, height = 0;
  // Stays -1 without a graphic control extension, so no pixel index can match it.
  int transparent = -1;  // from the graphic control extension
  std::vector<Rgb> colours;
  std::vector<int> index;  // per pixel

  Rgb at(int x, int y) const { return colours[index[y * width + x]]; }
  bool clear(int x, int y) const { return index[y * width + x] == transparent; }
};

struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos = 0;
};

// Copies up to len bytes and returns fewer at the end, so a truncated file makes giflib fail
// instead of reading past the vector.
int readFromVector(GifFileType* gif, GifByteType* out, int len) {
  auto* r = static_cast<Reader*>(gif->UserData);
  int n = int(std::min<std::size_t>(len, r->bytes->size() - r->pos));
  std::memcpy(out, r->bytes->data() + r->pos, n);
  r->pos += n;
  return n;
}

Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  // The first six bytes are signature and version, e.g. "GIF89a"; the input must hold at least
  // six.
  d.version.assign(bytes.begin(), bytes.begin() + 6);
  Reader r{&bytes};
  int err = 0;
  GifFileType* gif = DGifOpen(&r, readFromVector, &err);
  if (!gif) throw std::runtime_error(GifErrorString(err));
  // DGifSlurp reads every image and extension into memory; on failure the handle is closed before
  // throwing.
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &err);
    throw std::runtime_error("cannot decode");
  }
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  const ColorMapObject* map = gif->SColorMap;
  for (int i = 0; map && i < map->ColorCount; ++i)
    d.colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  EXPECT_EQ(gif->ImageCount, 1);
  const SavedImage& img = gif->SavedImages[0];
  GraphicsControlBlock gcb;
  // The extension block of image 0 carries the transparent index.
  if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) d.transparent = gcb.TransparentColor;
  d.index.assign(img.RasterBits, img.RasterBits + d.width * d.height);
  DGifCloseFile(gif, &err);
  return d;
}

// Covers exact opaque colours, a cleared pixel and blending over an opaque pixel. On a canvas that
// starts clear, it covers matte blending above half coverage and transparency below it.
TEST(GifEncoder, ExactColoursAndTransparencyRoundTrip) {
  Canvas c(5, 3, rgb(0x112233));
  c.set(1, 0, rgb(0xa6bcd9));
  c.clear(4, 2);
  c.blend(2, 1, rgb(0x000000), 0.75);  // 3/4 black over the pixel's own colour
  Canvas clearMostly(3, 2, rgb(0), false);
  clearMostly.blend(0, 0, rgb(0x000000), 0.75);  // over the matte when encoded
  clearMostly.blend(1, 0, rgb(0x000000), 0.25);  // less than half: transparent

  Decoded d = decode(c.encodeGif());
  EXPECT_EQ(d.version, "GIF89a");
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.at(0, 0), rgb(0x112233));
  EXPECT_EQ(d.at(1, 0), rgb(0xa6bcd9));
  // Blending 0.75 black over an opaque pixel reduces to mix(dst, black, 0.75); for a channel of
  // 0x11 both give 4.25, rounded to 4.
  EXPECT_EQ(d.at(2, 1), mix(rgb(0x112233), rgb(0), 0.75));
  ASSERT_GE(d.transparent, 0);
  EXPECT_TRUE(d.clear(4, 2));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      if (x != 4 || y != 2) {
        EXPECT_FALSE(d.clear(x, y)) << x << "," << y;
      }

  Decoded m = decode(clearMostly.encodeGif(rgb(0xffffff)));
  // The pixel holds black at alpha 0.75; over white that is 255 * 0.25 = 63.75, rounded to 0x40
  // per channel.
  EXPECT_EQ(m.at(0, 0), rgb(0x404040));
  EXPECT_TRUE(m.clear(1, 0));
  EXPECT_TRUE(m.clear(2, 1));

  // Without transparent pixels there is no graphic control extension, and
  // the file is GIF89a all the same.
  Decoded o = decode(Canvas(2, 2, rgb(0xffffff)).encodeGif());
  EXPECT_EQ(o.version, "GIF89a");
  EXPECT_EQ(o.transparent, -1);
}

// 64 x 64 distinct red/green pairs far exceed a palette. With 16 levels per channel at step 16
// there are still 256 > 255 colours, so step 32 is needed, whose bucket middle lies at most 16
// away.
TEST(GifEncoder, MoreColoursThanAPaletteHoldsAreRoundedCloseBy) {
  Canvas c(64, 64, rgb(0), false);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x + y) % 7) c.set(x, y, Rgb{std::uint8_t(x * 4), std::uint8_t(y * 4), 200});
  Decoded d = decode(c.encodeGif());
  EXPECT_LE(d.colours.size(), 256u);
  ASSERT_GE(d.transparent, 0);
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(d.clear(x, y), (x + y) % 7 == 0);
      if (d.clear(x, y)) continue;
      Rgb got = d.at(x, y);
      worst = std::max(
          {worst, std::abs(got.r - x * 4), std::abs(got.g - y * 4), std::abs(got.b - 200)});
    }
  EXPECT_LE(worst, 16);
}

TEST(GifEncoder, SameDrawingSameBytes) {
  auto drawOnce = [] { return draw(Job{"IMG/IMG_FW.GIF", 34, 43, 0}).canvas.encodeGif(); };
  EXPECT_EQ(drawOnce(), drawOnce());
}

// Every image is drawn at its inventory size in each folder group, and a
// group shares bytes whichever of its folders draws it, except the captions,
// which follow the folder's language.
TEST(Looks, EveryImageOfTheInventoryDrawsAtItsSize) {
  for (const inv::FileSpec& f : inv::files()) {
    if (!f.isImage()) continue;
    SCOPED_TRACE(std::string(f.path));
    for (const auto& group : inv::drawGroups(f)) {
      inv::Size s = f.size[group.front()];
      std::vector<std::uint8_t> first;
      try {
        for (std::size_t li : group) {
          Drawn d = draw(Job{f.path, s.width, s.height, li});
          auto bytes = d.canvas.encodeGif(d.matte);
          Decoded back = decode(bytes);
          EXPECT_EQ(back.width, s.width);
          EXPECT_EQ(back.height, s.height);
          // Each group is a set of locale indexes drawn at the size of its first member; every
          // member must encode to identical bytes.
          if (first.empty())
            first = bytes;
          else
            EXPECT_EQ(bytes, first) << inv::kLocales[li];
        }
      } catch (const MissingFont& e) {
        GTEST_LOG_(INFO) << "not drawn: " << e.what();
      }
    }
  }
}

// Locales 0, 2 and 3 choose different captions and fonts, so their bytes must differ, while locale
// 1 falls back to the Latin caption.
TEST(Looks, TheBrowseCaptionFollowsTheLanguage) {
  try {
    auto face = [](std::size_t locale) {
      return draw(Job{"IMG/BTN_SEARCH.GIF", 81, 21, locale}).canvas.encodeGif();
    };
    auto en = face(0), jp = face(2), ko = face(3);
    EXPECT_NE(en, jp);
    EXPECT_NE(en, ko);
    EXPECT_NE(jp, ko);
    EXPECT_EQ(face(1), en);  // ES_LA and PT_BR carry the English face
  } catch (const MissingFont& e) {
    GTEST_SKIP() << e.what();
  }
}

}  // namespace
