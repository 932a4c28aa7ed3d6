// A small raster for drawing the skin's images: straight pixels for the
// chrome, supersampled shapes for the icons, FreeType text for the captions,
// and a GIF89a encoder on top of giflib. Everything is deterministic: the
// same drawing gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gifgen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 0xRRGGBB.
constexpr Rgb rgb(std::uint32_t v) {
  return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Linear mix: t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, double t);

// A font that is not installed: the generator names the Debian package.
class MissingFont : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Font {
  std::filesystem::path file;
  const char* package;  // Debian package that installs it
  int pixelSize;
  bool bold = false;  // embolden synthetically (for faces without a bold file)
};

class Canvas {
 public:
  // A canvas filled with `fill`, fully transparent when `opaque` is false.
  Canvas(int w, int h, Rgb fill = {255, 255, 255}, bool opaque = true);

  int width() const { return w_; }
  int height() const { return h_; }

  // Opaque pixels; anything outside the canvas is ignored.
  void set(int x, int y, Rgb c);
  void clear(int x, int y);  // back to transparent
  void fillRect(int x, int y, int w, int h, Rgb c);
  void hline(int x0, int x1, int y, Rgb c) { fillRect(x0, y, x1 - x0 + 1, 1, c); }
  void vline(int x, int y0, int y1, Rgb c) { fillRect(x, y0, 1, y1 - y0 + 1, c); }

  // Blends `c` over the pixel with coverage `a` (0..1).
  void blend(int x, int y, Rgb c, double a);

  // Paints a shape given as an inside test on continuous coordinates
  // (pixel (x, y) spans [x, x+1) x [y, y+1)), 4 x 4 samples per pixel.
  using Shape = std::function<bool(double, double)>;
  void paint(const Shape& inside, Rgb c, double opacity = 1.0);
  // The same with a colour that depends on the position.
  void paint(const Shape& inside, const std::function<Rgb(double, double)>& colour,
             double opacity = 1.0);

  // Draws text in one colour; (x, baseline) is the pen start. Returns the
  // advance width. Throws MissingFont.
  int text(const Font& font, const std::u32string& s, int x, int baseline, Rgb c);
  // Width, ascent and descent of a string in pixels.
  struct Extent {
    int width, ascent, descent;
  };
  static Extent measure(const Font& font, const std::u32string& s);

  // Copies a rectangle of another canvas to (x, y).
  void blit(const Canvas& src, int sx, int sy, int w, int h, int x, int y);

  // GIF89a bytes. Pixels less than half covered become the transparent
  // colour; partly covered ones are first blended over `matte`.
  std::vector<std::uint8_t> encodeGif(Rgb matte = {255, 255, 255}) const;

 private:
  struct Px {
    double r, g, b, a;
  };
  int w_, h_;
  std::vector<Px> px_;
  Px& at(int x, int y) { return px_[static_cast<std::size_t>(y) * w_ + x]; }
  const Px& at(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }
};

// Shapes.
Canvas::Shape circle(double cx, double cy, double r);
Canvas::Shape ring(double cx, double cy, double r0, double r1);
Canvas::Shape segment(double x0, double y0, double x1, double y1, double halfWidth);
Canvas::Shape polygon(std::vector<std::pair<double, double>> pts);
Canvas::Shape roundedRect(double x, double y, double w, double h, double r);
Canvas::Shape unite(Canvas::Shape a, Canvas::Shape b);
Canvas::Shape subtract(Canvas::Shape a, Canvas::Shape b);

}  // namespace gifgen
