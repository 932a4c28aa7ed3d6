/*
 * Keeps an RGBA raster of double channels with straight colour. set, blend, paint and text write
 * into it, and encodeGif turns it into a single-image GIF. Shapes are inside tests on continuous
 * coordinates; paint samples them 4 x 4 per pixel and turns the hit count into blend coverage.
 * Text shares one FreeType library and a face cache, and layout hands each rendered glyph to text
 * or measure. encodeGif thresholds alpha, blends partly covered pixels over a matte, builds a
 * palette in order of first appearance and coarsens it until it fits.
 */
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace gifgen {

// Each channel is rounded to nearest: 17 mixed toward 0 with t = 0.75 gives 17 - 12.75 = 4.25,
// stored as 4.
Rgb mix(Rgb a, Rgb b, double t) {
  auto m = [t](int x, int y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Canvas::Canvas(int w, int h, Rgb fill, bool opaque)
    : w_(w),
      h_(h),
      px_(static_cast<std::size_t>(w) * h,
          Px{double(fill.r), double(fill.g), double(fill.b), opaque ? 1.0 : 0.0}) {}

void Canvas::set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  at(x, y) = {double(c.r), double(c.g), double(c.b), 1.0};
}

void Canvas::clear(int x, int y) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  at(x, y) = {0, 0, 0, 0};
}

// Clipping is left to set, so only the visible part is drawn; zero or negative w or h draws
// nothing.
void Canvas::fillRect(int x, int y, int w, int h, Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) set(i, j, c);
}

// Straight-alpha "over" with coverage capped at 1. Over an opaque pixel outA is 1 and each channel
// becomes dst + (src - dst) * a. Over a clear pixel the colour becomes src exactly with alpha a,
// so a later blend or encodeGif still sees the true colour. a > 0 keeps outA above zero for the
// division.
void Canvas::blend(int x, int y, Rgb c, double a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  a = std::min(a, 1.0);
  Px& p = at(x, y);
  double outA = a + p.a * (1 - a);
  auto ch = [&](double src, double dst) { return (src * a + dst * p.a * (1 - a)) / outA; };
  p = {ch(c.r, p.r), ch(c.g, p.g), ch(c.b, p.b), outA};
}

void Canvas::paint(const Shape& inside, Rgb c, double opacity) {
  paint(
      inside, [c](double, double) { return c; }, opacity);
}

void Canvas::paint(const Shape& inside, const std::function<Rgb(double, double)>& colour,
                   double opacity) {
  // Samples sit at subcell centres (0.125, 0.375, 0.625, 0.875 within the pixel); 8 hits of 16
  // blend at half the given opacity, and the colour is taken once, at the pixel centre.
  constexpr int kN = 4;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      int hits = 0;
      for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i)
          if (inside(x + (i + 0.5) / kN, y + (j + 0.5) / kN)) ++hits;
      if (hits) blend(x, y, colour(x + 0.5, y + 0.5), opacity * hits / (kN * kN));
    }
}

// Only the destination is clipped, so the source rectangle must lie inside src; pixels are copied
// with their alpha, not blended.
void Canvas::blit(const Canvas& src, int sx, int sy, int w, int h, int x, int y) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int tx = x + i, ty = y + j;
      if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
      at(tx, ty) = src.at(sx + i, sy + j);
    }
}

// ---- Text ----

namespace {

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) throw std::runtime_error("FreeType cannot start");
    return l;
  }();
  return lib;
}

// Faces stay open for the process, one per file. Fonts sharing a file may differ in size, so the
// size is set on every call and holds only until the next one. An absent or unreadable file throws
// MissingFont.
FT_Face face(const Font& font) {
  static std::map<std::filesystem::path, FT_Face> faces;
  auto it = faces.find(font.file);
  if (it == faces.end()) {
    FT_Face f = nullptr;
    if (!std::filesystem::exists(font.file) || FT_New_Face(library(), font.file.c_str(), 0, &f))
      throw MissingFont("font " + font.file.string() + " is not installed (Debian package " +
                        font.package + ")");
    it = faces.emplace(font.file, f).first;
  }
  FT_Set_Pixel_Sizes(it->second, 0, font.pixelSize);
  return it->second;
}

// Calls `glyph(bitmap, left, top)` for each character with the pen at
// (x, 0) and returns the total advance.
template <class F>
int layout(const Font& font, const std::u32string& s, F&& glyph) {
  FT_Face f = face(font);
  int pen = 0;
  for (char32_t ch : s) {
    FT_UInt idx = FT_Get_Char_Index(f, ch);
    if (!idx)
      throw MissingFont("font " + font.file.string() + " has no glyph U+" +
                        std::to_string(unsigned(ch)));
    if (FT_Load_Glyph(f, idx, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT))
      throw std::runtime_error("FreeType cannot load a glyph of " + font.file.string());
    if (font.bold) FT_Outline_Embolden(&f->glyph->outline, 40);
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL))
      throw std::runtime_error("FreeType cannot render a glyph of " + font.file.string());
    const FT_GlyphSlot g = f->glyph;
    glyph(g->bitmap, pen + g->bitmap_left, g->bitmap_top);
    // advance.x is 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel, e.g.
    // 736 (11.5 px) becomes 12. Bold adds one pixel for the widened outline.
    pen += int((g->advance.x + 32) >> 6) + (font.bold ? 1 : 0);
  }
  return pen;
}

}  // namespace

int Canvas::text(const Font& font, const std::u32string& s, int x, int baseline, Rgb c) {
  return layout(font, s, [&](const FT_Bitmap& bm, int left, int top) {
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned col = 0; col < bm.width; ++col) {
        // Grey values are coverage; bitmap_top counts up from the baseline, so row r lands at
        // baseline - top + r, and pitch is the stride between rows.
        double a = bm.buffer[r * bm.pitch + col] / 255.0;
        blend(x + left + int(col), baseline - top + int(r), c, a);
      }
  });
}

Canvas::Extent Canvas::measure(const Font& font, const std::u32string& s) {
  Extent e{0, 0, 0};
  // Ascent is the highest bitmap top and descent the deepest bottom below the baseline, e.g. top 8
  // with 11 rows gives 3; an empty string stays {0, 0, 0}.
  e.width = layout(font, s, [&](const FT_Bitmap& bm, int, int top) {
    e.ascent = std::max(e.ascent, top);
    e.descent = std::max(e.descent, int(bm.rows) - top);
  });
  return e;
}

// ---- GIF ----

namespace {

int writeToVector(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

std::uint32_t key(Rgb c) {
  return (std::uint32_t(c.r) << 16) | (c.g << 8) | c.b;
}

}  // namespace

std::vector<std::uint8_t> Canvas::encodeGif(Rgb matte) const {
  // Flatten: transparent or an opaque colour per pixel.
  std::vector<Rgb> flat(px_.size());
  std::vector<bool> clearPx(px_.size());
  bool anyClear = false;
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Px& p = px_[i];
    // Less than half alpha becomes transparent; the rest is blended over the matte, e.g. black at
    // alpha 0.75 over white gives 255 * 0.25 = 63.75, rounded to 64.
    if (p.a < 0.5) {
      clearPx[i] = anyClear = true;
      continue;
    }
    auto ch = [&](double v, std::uint8_t m) {
      return std::uint8_t(std::clamp(std::lround(v * p.a + m * (1 - p.a)), 0L, 255L));
    };
    flat[i] = {ch(p.r, matte.r), ch(p.g, matte.g), ch(p.b, matte.b)};
  }

  // Palette in order of first appearance. When the image has more colours
  // than fit, channels are rounded ever more coarsely until they do (only
  // the shaded icons come near the limit).
  const std::size_t limit = anyClear ? 255 : 256;
  std::vector<Rgb> palette;
  std::map<std::uint32_t, int> index;
  // Each pass doubles the step and moves a channel to the middle of its bucket: at step 16, 200
  // stays 200 and 250 becomes 248, so the error is at most half a step. Step 1 keeps colours
  // exact, and a pass stops scanning once the palette overflows.
  for (int step = 1;; step *= 2) {
    palette.clear();
    index.clear();
    auto q = [step](std::uint8_t v) {
      if (step == 1) return v;
      return std::uint8_t(std::min(255, v / step * step + step / 2));
    };
    for (std::size_t i = 0; i < flat.size(); ++i) {
      if (clearPx[i]) continue;
      Rgb c{q(flat[i].r), q(flat[i].g), q(flat[i].b)};
      if (index.emplace(key(c), int(palette.size())).second) palette.push_back(c);
      if (palette.size() > limit) break;
    }
    // flat is rewritten only after a pass fits, so the index lookups below find the rounded
    // colours.
    if (palette.size() <= limit) {
      if (step > 1)
        for (Rgb& c : flat) c = {q(c.r), q(c.g), q(c.b)};
      break;
    }
  }
  // The transparent entry goes last, which is why the limit drops to 255 when any pixel is clear.
  int clearIndex = -1;
  if (anyClear) {
    clearIndex = int(palette.size());
    palette.push_back({0, 0, 0});
  }
  // Smallest power of two, at least 2, that holds the palette: 3 colours give 2 bits and 4
  // entries, with the spare entries black.
  int bits = 1;
  while ((1u << bits) < palette.size()) ++bits;
  std::vector<GifColorType> colours(std::size_t(1) << bits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i)
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};

  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, writeToVector, &err);
  if (!gif) throw std::runtime_error(std::string("giflib: ") + GifErrorString(err));
  auto fail = [&](const char* what) {
    int e = gif->Error;
    EGifCloseFile(gif, nullptr);
    throw std::runtime_error(std::string("giflib: ") + what + ": " + GifErrorString(e));
  };
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  if (!map) fail("colour map");
  int rc = EGifPutScreenDesc(gif, w_, h_, bits, 0, map);
  GifFreeMapObject(map);
  if (rc == GIF_ERROR) fail("screen descriptor");
  if (clearIndex >= 0) {
    // Graphic control extension: no disposal, no delay, transparent index.
    GifByteType gce[4] = {0x01, 0, 0, GifByteType(clearIndex)};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_ERROR) fail("extension");
  }
  if (EGifPutImageDesc(gif, 0, 0, w_, h_, false, nullptr) == GIF_ERROR) fail("image descriptor");
  std::vector<GifPixelType> line(w_);
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      std::size_t i = std::size_t(y) * w_ + x;
      line[x] = GifPixelType(clearPx[i] ? clearIndex : index.at(key(flat[i])));
    }
    if (EGifPutLine(gif, line.data(), w_) == GIF_ERROR) fail("image data");
  }
  if (EGifCloseFile(gif, &err) == GIF_ERROR)
    throw std::runtime_error(std::string("giflib: closing: ") + GifErrorString(err));
  return out;
}

// ---- Shapes ----

Canvas::Shape circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Canvas::Shape ring(double cx, double cy, double r0, double r1) {
  return [=](double x, double y) {
    double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d >= r0 * r0 && d <= r1 * r1;
  };
}

// A capsule: the projection onto the segment is clamped to its ends, and the point is inside
// within hw of that nearest point. A zero-length segment gives a circle around (x0, y0).
Canvas::Shape segment(double x0, double y0, double x1, double y1, double hw) {
  return [=](double x, double y) {
    double dx = x1 - x0, dy = y1 - y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0;
    double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= hw * hw;
  };
}

Canvas::Shape polygon(std::vector<std::pair<double, double>> pts) {
  return [pts = std::move(pts)](double x, double y) {
    bool in = false;
    // Even-odd crossing count along +x, with j trailing i so the last vertex pairs with the first;
    // edges that do not straddle y, horizontal ones included, are skipped, which keeps yj - yi
    // non-zero.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      auto [xi, yi] = pts[i];
      auto [xj, yj] = pts[j];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

Canvas::Shape roundedRect(double x, double y, double w, double h, double r) {
  return [=](double px, double py) {
    if (px < x || py < y || px > x + w || py > y + h) return false;
    // Finds the nearest point of the rectangle inset by r; only the corners lie further than r
    // from it, so r = 0 gives a plain rectangle.
    double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
  };
}

Canvas::Shape unite(Canvas::Shape a, Canvas::Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}

Canvas::Shape subtract(Canvas::Shape a, Canvas::Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

}  // namespace gifgen
