/*
 * Maps each image path to a drawing function and a matte colour, built once into a static table
 * that draw looks up. Each function receives a Job with the target size and a locale index and
 * returns a Canvas of exactly that size; draw rejects any other size. Frames, tabs and buttons are
 * set pixel by pixel from fixed colours, icons are painted from supersampled shapes, and captions
 * and the word mark go through FreeType and can throw MissingFont. Only the search button reads
 * the locale.
 */
#include "looks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace gifgen {

namespace {

// ---- Colours ----

const Rgb kWhite = rgb(0xffffff);

// Dialog frames (420, 325 and the unused 370, 500) and alert boxes.
const Rgb kDlgOutline = rgb(0x666666);
const Rgb kDlgBand = rgb(0xe8e8e8);
const Rgb kDlgBandLine = rgb(0xf5f5f5);
const Rgb kPanelLine = rgb(0xa6bcd9);
const Rgb kPanelTop = rgb(0xe4eff7);

// Main window frame (504 and the unused 289, 349, 479).
const Rgb kMainOutline = rgb(0x9e9e9e);
const Rgb kMainTitle = rgb(0xe8e8e8);
const Rgb kMainTitleLine = rgb(0xc9c9c9);
const Rgb kMainBody = rgb(0xf5f5f5);

// Tabs.
struct TabLook {
  // fill is the face, edge and edge2 the three top rows, side the right edge (both edges when lit)
  // and bottom the last row of an unlit tab.
  Rgb fill, edge, edge2, side, bottom;
  bool lit;
};
const TabLook kTabNormal{rgb(0xdfe8f2), rgb(0x9eb6d5), rgb(0xcedbeb),
                         rgb(0x8ca9c6), rgb(0xa6bcd9), false};
const TabLook kTabLit{kWhite, rgb(0xd68989), rgb(0xf8b9b7), rgb(0xa6bcd9), kWhite, true};

// Buttons: outline and the vertical gradient of the fill.
struct ButtonLook {
  // Outline colour, then the fill colours at the first and last inner rows.
  Rgb outline, top, bottom;
};
const ButtonLook kBtnNormal{rgb(0x999999), rgb(0xfefefe), rgb(0xcdcdcd)};
const ButtonLook kBtnOver{rgb(0x5c5c5c), rgb(0xfefefe), rgb(0xa5a5a5)};
const ButtonLook kBtnPressed{rgb(0x5c5c5c), rgb(0xfefefe), rgb(0x6b6b6b)};
const ButtonLook kBtnNormal2{rgb(0x7f9db9), rgb(0xfefefe), rgb(0xc9d8e8)};  // second face

// Title bar glyphs.
const Rgb kGlyph = rgb(0x9b9d9d);
const Rgb kGlyphSoft = rgb(0xa2a2a2);
const Rgb kGlyphLit = rgb(0x0088e0);

// Icons.
const Rgb kBlueDark = rgb(0x1b427e);
const Rgb kBlue = rgb(0x2f6ebd);
const Rgb kBlueLight = rgb(0x6fa6e6);
const Rgb kGreen = rgb(0x3a9a3a);
const Rgb kGreenDark = rgb(0x23722a);
const Rgb kRed = rgb(0xd2392f);
const Rgb kRedDark = rgb(0x9c231c);
const Rgb kOrange = rgb(0xf0a020);
const Rgb kOrangeDark = rgb(0xc07810);
const Rgb kYellow = rgb(0xffd24a);
const Rgb kYellowDark = rgb(0xb98a00);
const Rgb kText = rgb(0x000000);

// ---- Fonts and captions ----

const Font kCaptionLatin{"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                         "fonts-liberation", 11};
const Font kCaptionJapanese{"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                            "fonts-ipafont-gothic", 12};
const Font kCaptionKorean{"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "fonts-nanum", 12};
const Font kWordMark{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core",
                     17};

// Locale indexes as in the inventory: EN_US, ES_LA, JP_JP, KO_KR, PT_BR.
constexpr std::size_t kJapanese = 2, kKorean = 3;

// ---- Frames ----

// Column colour of a dialog frame row whose panel holds `inner`.
Rgb dialogSide(int x, int w, Rgb inner) {
  // For w = 420: columns 0 and 419 outline, 1–8 and 411–418 band, 9 and 410 band line, 10 and 409
  // panel line, 11–408 the inner colour.
  if (x == 0 || x == w - 1) return kDlgOutline;
  if (x <= 8 || x >= w - 9) return kDlgBand;
  if (x == 9 || x == w - 10) return kDlgBandLine;
  if (x == 10 || x == w - 11) return kPanelLine;
  return inner;
}

// A rounded outline row (the very top or bottom) and the row next to it.
void roundedEdge(Canvas& c, int y, int yNext, Rgb outline, Rgb inside) {
  int w = c.width();
  // The two outer pixels of the edge row and the outermost one of the next row are cleared, and
  // the diagonal pixels at columns 1 and w - 2 are set, cutting a two-pixel rounded corner.
  c.clear(0, y), c.clear(1, y), c.clear(w - 2, y), c.clear(w - 1, y);
  c.hline(2, w - 3, y, outline);
  c.clear(0, yNext), c.clear(w - 1, yNext);
  c.set(1, yNext, outline), c.set(w - 2, yNext, outline);
  c.hline(2, w - 3, yNext, inside);
}

Canvas dialogTop(const Job& j) {
  Canvas c(j.width, j.height);
  int w = j.width;
  for (int y = 0; y < j.height; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb v;
      // Rows 0–22 are band between the outlines, row 23 band line, row 24 panel line, and later
      // rows the panel top colour inside the side columns.
      if (y <= 22)
        v = (x == 0 || x == w - 1) ? kDlgOutline : kDlgBand;
      else if (y == 23)
        v = (x >= 9 && x <= w - 10) ? kDlgBandLine : dialogSide(x, w, kDlgBandLine);
      else if (y == 24)
        v = (x >= 10 && x <= w - 11) ? kPanelLine : dialogSide(x, w, kPanelLine);
      else
        v = dialogSide(x, w, kPanelTop);
      c.set(x, y, v);
    }
  // Applied after the fill so the corner pixels end up cleared rather than overwritten.
  roundedEdge(c, 0, 1, kDlgOutline, kDlgBand);
  return c;
}

Canvas dialogBody(const Job& j) {
  Canvas c(j.width, j.height);
  for (int y = 0; y < j.height; ++y)
    for (int x = 0; x < j.width; ++x) c.set(x, y, dialogSide(x, j.width, kWhite));
  return c;
}

Canvas dialogBottom(const Job& j) {
  Canvas c(j.width, j.height);
  int w = j.width, h = j.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb v;
      // Mirrors dialogTop from the bottom: row 0 continues the white body, row 1 panel line, row 2
      // band line, rows 3 onwards band.
      if (y == 0)
        v = dialogSide(x, w, kWhite);
      else if (y == 1)
        v = (x >= 10 && x <= w - 11) ? kPanelLine : dialogSide(x, w, kPanelLine);
      else if (y == 2)
        v = (x >= 9 && x <= w - 10) ? kDlgBandLine : dialogSide(x, w, kDlgBandLine);
      else
        v = (x == 0 || x == w - 1) ? kDlgOutline : kDlgBand;
      c.set(x, y, v);
    }
  // h - 1 is the edge row and h - 2 the row above it.
  roundedEdge(c, h - 1, h - 2, kDlgOutline, kDlgBand);
  return c;
}

Canvas mainTop(const Job& j) {
  Canvas c(j.width, j.height, kMainTitle);
  c.hline(0, j.width - 1, 0, kMainOutline);
  c.hline(1, j.width - 2, 19, kMainTitleLine);  // the twentieth row
  c.vline(0, 0, j.height - 1, kMainOutline);
  c.vline(j.width - 1, 0, j.height - 1, kMainOutline);
  return c;
}

Canvas mainBody(const Job& j) {
  Canvas c(j.width, j.height, kMainBody);
  c.vline(0, 0, j.height - 1, kMainOutline);
  c.vline(j.width - 1, 0, j.height - 1, kMainOutline);
  return c;
}

Canvas mainBottom(const Job& j) {
  // The body with an outline row added at the bottom.
  Canvas c = mainBody(j);
  c.hline(0, j.width - 1, j.height - 1, kMainOutline);
  return c;
}

// The main window's inner panel: white, framed by a #a6bcd9 line that is
// set in by one white pixel. Which rows the piece has: top, body, bottom.
enum class Piece { Top, Body, Bottom };
Canvas innerPanel(const Job& j, Piece piece) {
  Canvas c(j.width, j.height, kWhite);
  int w = j.width, h = j.height;
  for (int y = 0; y < h; ++y) {
    // Columns 1 and w - 2 carry the line while columns 0 and w - 1 stay white, which gives the
    // one-pixel set-in.
    c.set(1, y, kPanelLine);
    c.set(w - 2, y, kPanelLine);
  }
  if (piece == Piece::Top) {
    // Row 0 is reset to white after the column loop painted its side pixels, and row 1 closes the
    // frame.
    for (int x = 0; x < w; ++x) c.set(x, 0, kWhite);
    c.hline(1, w - 2, 1, kPanelLine);
  } else if (piece == Piece::Bottom) {
    // The bottom piece mirrors the top: line on row h - 2, white on row h - 1.
    c.hline(1, w - 2, h - 2, kPanelLine);
    c.hline(0, w - 1, h - 1, kWhite);
  }
  return c;
}

Canvas alertBox(const Job& j) {
  Canvas c(j.width, j.height, kWhite);
  int w = j.width, h = j.height;
  // Title band on rows 0–22 with the panel line below it; the button band covers rows h - 36 to h
  // - 2 under a band line at h - 37.
  c.fillRect(0, 0, w, 23, kDlgBand);
  c.hline(1, w - 2, 23, kPanelLine);
  c.vline(0, 0, h - 1, kDlgOutline);
  c.vline(w - 1, 0, h - 1, kDlgOutline);
  c.fillRect(1, h - 36, w - 2, 35, kDlgBand);  // the button band
  c.hline(1, w - 2, h - 37, kDlgBandLine);
  roundedEdge(c, 0, 1, kDlgOutline, kDlgBand);
  roundedEdge(c, h - 1, h - 2, kDlgOutline, kDlgBand);
  return c;
}

// ---- Tab strip ----

Canvas tabStripBase(const Job& j) {
  Canvas c(j.width, j.height, kMainBody);
  c.hline(0, j.width - 1, j.height - 1, kPanelLine);
  return c;
}

Canvas tab(const Job& j, const TabLook& t) {
  int w = j.width, h = j.height;
  Canvas c(w, h, t.fill);
  c.hline(0, w - 1, 0, t.edge);
  c.hline(0, w - 1, 1, t.edge2);
  c.hline(0, w - 1, 2, t.edge2);
  // Rows 0–2 are the top edge in every tab. A lit tab has sides from row 1 down and no bottom
  // line; an unlit tab has only its right side, down to h - 2, and a bottom line.
  if (t.lit) {
    // White face, sides in the panel's blue, open at the bottom.
    c.vline(0, 1, h - 1, t.side);
    c.vline(w - 1, 1, h - 1, t.side);
  } else {
    c.vline(w - 1, 0, h - 2, t.side);
    c.hline(0, w - 1, h - 1, t.bottom);
  }
  // Softened top corners: the strip's background shows through.
  c.clear(0, 0);
  c.clear(w - 1, 0);
  return c;
}

// ---- Buttons ----

Canvas button(int w, int h, const ButtonLook& b) {
  // Starts transparent so the corner pixels the outline skips stay clear in the GIF.
  Canvas c(w, h, kWhite, false);
  for (int y = 1; y < h - 1; ++y) {
    // The gradient runs from 0 at row 1 to 1 at row h - 2, e.g. h = 21 gives (19 - 1) / 18 = 1;
    // max(1, ...) avoids a zero divisor when h is 3 or less.
    Rgb v = mix(b.top, b.bottom, double(y - 1) / std::max(1, h - 3));
    c.hline(1, w - 2, y, v);
  }
  // Outline rows and columns stop two pixels short of each corner; the diagonal pixels at (1, 1),
  // (w - 2, 1), (1, h - 2) and (w - 2, h - 2) close the rounding.
  c.hline(2, w - 3, 0, b.outline);
  c.hline(2, w - 3, h - 1, b.outline);
  c.vline(0, 2, h - 3, b.outline);
  c.vline(w - 1, 2, h - 3, b.outline);
  for (int y : {1, h - 2}) {
    c.set(1, y, b.outline);
    c.set(w - 2, y, b.outline);
  }
  return c;
}

Canvas buttonFace(const Job& j, const ButtonLook& b) {
  return button(j.width, j.height, b);
}

// A piece of a normal button for buttons of any width: its left end, one
// column of its middle, its right end.
Canvas buttonPiece(const Job& j, int fromLeft, int fromRight) {
  // A full normal button 9 pixels wide is drawn and some of its columns copied. With fromRight
  // negative the copy starts at fromLeft; otherwise it takes the last fromRight columns, e.g. a
  // width of 4 copies columns 5–8. The piece must fit inside those 9 columns.
  Canvas whole = button(9, j.height, kBtnNormal);
  Canvas c(j.width, j.height);
  int sx = fromRight >= 0 ? whole.width() - fromRight : fromLeft;
  c.blit(whole, sx, 0, j.width, j.height, 0, 0);
  return c;
}

Canvas browseButton(const Job& j) {
  Canvas c = button(j.width, j.height, kBtnNormal);
  const Font* font = &kCaptionLatin;
  std::u32string caption = U"Browse...";
  // The two CJK locale indexes swap both font and caption; every other index keeps the Latin
  // caption.
  if (j.locale == kJapanese) font = &kCaptionJapanese, caption = U"参照...";
  if (j.locale == kKorean) font = &kCaptionKorean, caption = U"찾아보기...";
  auto e = Canvas::measure(*font, caption);
  // Centre the caption on the face; the baseline sits so that capitals
  // (or the CJK body) are centred between the outlines.
  int x = (j.width - e.width) / 2;
  // ascent comes from the rendered glyph bitmaps, so it is the tallest glyph in this caption; h =
  // 21 and ascent 8 give baseline 14, with glyph tops at row 6.
  int baseline = (j.height + e.ascent) / 2;
  c.text(*font, caption, x, baseline, kText);
  return c;
}

Canvas selectArrow(const Job& j) {
  int w = j.width, h = j.height;
  Canvas c(w, h, kWhite);
  for (int y = 1; y < h - 1; ++y)
    c.hline(1, w - 2, y, mix(rgb(0xfbfcfe), rgb(0xd6e1ee), double(y - 1) / (h - 3)));
  Rgb border = rgb(0xb2c3d9);
  c.hline(0, w - 1, 0, border);
  c.hline(0, w - 1, h - 1, border);
  c.vline(0, 0, h - 1, border);
  c.vline(w - 1, 0, h - 1, border);
  Rgb arrow = rgb(0x4d6185);
  // Four rows of 7, 5, 3 and 1 pixels centred on column w / 2 form a downward triangle starting
  // two rows above the middle.
  int cx = w / 2, top = h / 2 - 2;
  for (int r = 0; r < 4; ++r) c.hline(cx - 3 + r, cx + 3 - r, top + r, arrow);
  return c;
}

// ---- Title bar glyphs ----

// 8 x 8 pictures: '#' the glyph's colour, '+' its softer edge, '.' clear.
using Picture = std::array<const char*, 8>;
// Each string is one row, left to right.
const Picture kHelp = {".+###+..", "+#+.+#+.", ".....##.", "....##+.",
                       "...##+..", "...##...", "........", "...##..."};
const Picture kMinimise = {"........", "........", "........", "........",
                           "........", "........", ".######.", ".######."};
const Picture kClose = {"#+....+#", "+#+..+#+", ".+#++#+.", "..+##+..",
                        "..+##+..", ".+#++#+.", "+#+..+#+", "#+....+#"};

Canvas glyph(const Job& j, const Picture& p, bool lit) {
  // Only '#' and '+' pixels are set, so '.' and everything outside the 8 x 8 picture stay
  // transparent; a lit '+' is the lit colour mixed 35% toward white.
  Canvas c(j.width, j.height, kWhite, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      char ch = p[y][x];
      if (ch == '#') c.set(x, y, lit ? kGlyphLit : kGlyph);
      if (ch == '+') c.set(x, y, lit ? mix(kGlyphLit, kWhite, 0.35) : kGlyphSoft);
    }
  return c;
}

// ---- Lists ----

Canvas tableHeader(const Job& j, bool separator) {
  int w = j.width, h = j.height;
  Canvas c(w, h, kWhite);
  // Row 0 stays white and row h - 1 is the bottom line; rows between carry the gradient.
  for (int y = 1; y < h - 1; ++y)
    c.hline(0, w - 1, y, mix(rgb(0xfbfcfd), rgb(0xe1e8f1), double(y - 1) / (h - 3)));
  c.hline(0, w - 1, h - 1, rgb(0xb9c9dd));
  if (separator) {
    // A two-column groove, darker then white, at the right edge, leaving three rows free at top
    // and bottom.
    c.vline(w - 2, 3, h - 4, rgb(0xc5d2e2));
    c.vline(w - 1, 3, h - 4, kWhite);
  }
  return c;
}

Canvas separatorBar(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  // A one-pixel line just left of centre on even widths, from row 2 to row h - 3.
  int x = j.width / 2 - 1;
  c.vline(x, 2, j.height - 3, rgb(0xb4b4b4));
  return c;
}

// ---- Icons ----

Canvas::Shape circleGradient(Canvas& c, double cx, double cy, double r, Rgb edge, Rgb light,
                             Rgb dark) {
  // The edge colour fills the whole disc and the inner disc, 1.1 pixels smaller, covers it,
  // leaving an antialiased rim. The gradient is 0 at the outer circle's top (y = cy - r) and 1 at
  // its bottom. Returns the outer shape.
  c.paint(circle(cx, cy, r), edge);
  c.paint(circle(cx, cy, r - 1.1), [=](double, double y) {
    return mix(light, dark, std::clamp((y - (cy - r)) / (2 * r), 0.0, 1.0));
  });
  return circle(cx, cy, r);
}

enum class Symbol { Cross, Check, Exclamation };

void symbol(Canvas& c, Symbol s, double cx, double cy, double scale, Rgb colour) {
  // Geometry is in units of k; statusIcon passes width / 24, so a 24-pixel icon uses the raw
  // numbers with strokes 3.5 pixels wide.
  double k = scale;
  double hw = 1.75 * k;
  switch (s) {
    case Symbol::Cross:
      c.paint(segment(cx - 4 * k, cy - 4 * k, cx + 4 * k, cy + 4 * k, hw), colour);
      c.paint(segment(cx + 4 * k, cy - 4 * k, cx - 4 * k, cy + 4 * k, hw), colour);
      break;
    case Symbol::Check:
      // Two capsules share the joint (cx - 1.5k, cy + 4k) and are united, so the overlap is
      // painted once rather than blended twice.
      c.paint(unite(segment(cx - 5 * k, cy + 0.2 * k, cx - 1.5 * k, cy + 4 * k, hw),
                    segment(cx - 1.5 * k, cy + 4 * k, cx + 5.5 * k, cy - 4.5 * k, hw)),
              colour);
      break;
    case Symbol::Exclamation:
      c.paint(segment(cx, cy - 6 * k, cx, cy + 1.2 * k, hw), colour);
      c.paint(circle(cx, cy + 5.2 * k, hw * 1.05), colour);
      break;
  }
}

Canvas statusIcon(const Job& j, Symbol s, Rgb edge, Rgb light, Rgb dark) {
  Canvas c(j.width, j.height, kWhite, false);
  // r = w / 2 - 0.5 keeps the disc half a pixel inside the edges, e.g. 11.5 around centre 12 on a
  // 24-pixel icon.
  double r = j.width / 2.0 - 0.5;
  double cx = j.width / 2.0, cy = j.height / 2.0;
  circleGradient(c, cx, cy, r, edge, light, dark);
  // A soft gloss on the upper half.
  c.paint(subtract(circle(cx, cy - r * 0.3, r * 0.78), circle(cx, cy + r * 1.1, r * 1.2)), kWhite,
          0.28);
  symbol(c, s, cx, cy, j.width / 24.0, kWhite);
  return c;
}

Canvas shield(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  double w = j.width, h = j.height;
  // outline(inset) is the shield polygon shrunk by inset, the tip rising 1.4 times as fast. It
  // goes from the top point over the right shoulder down to mid, along 12 steps of a quadratic
  // curve with control (r, bottom - 6) to the tip (cx, bottom), then back up the mirrored curve
  // from i = 11 to i = 0, ending at (l, mid).
  auto outline = [&](double inset) {
    std::vector<std::pair<double, double>> pts;
    double l = 1.5 + inset, r = w - 1.5 - inset, top = 2 + inset, mid = h * 0.47;
    double cx = w / 2, bottom = h - 1.5 - inset * 1.4;
    pts.push_back({cx, top - 0.5});
    pts.push_back({r, top + 4});
    pts.push_back({r, mid});
    for (int i = 1; i <= 12; ++i) {  // quadratic curve down to the point
      double t = i / 12.0;
      // With both first control points at x = r this reduces to r + t² (cx - r), so the side stays
      // near vertical at first and bends toward the tip.
      double x = (1 - t) * (1 - t) * r + 2 * t * (1 - t) * r + t * t * cx;
      double y = (1 - t) * (1 - t) * mid + 2 * t * (1 - t) * (bottom - 6) + t * t * bottom;
      pts.push_back({x, y});
    }
    for (int i = 11; i >= 0; --i) {
      double t = i / 12.0;
      double x = (1 - t) * (1 - t) * l + 2 * t * (1 - t) * l + t * t * cx;
      double y = (1 - t) * (1 - t) * mid + 2 * t * (1 - t) * (bottom - 6) + t * t * bottom;
      pts.push_back({x, y});
    }
    pts.push_back({l, top + 4});
    return polygon(pts);
  };
  // The dark polygon first, then the inset one over it, leaving a 1.6-pixel border; the left half
  // of the fill is lightened 18% toward white.
  c.paint(outline(0), kBlueDark);
  c.paint(outline(1.6), [&](double x, double y) {
    Rgb v = mix(kBlueLight, kBlue, std::clamp(y / h, 0.0, 1.0));
    return x < w / 2 ? mix(v, kWhite, 0.18) : v;
  });
  // The check is given in absolute pixel coordinates and does not scale with w and h.
  c.paint(unite(segment(10, 21.5, 15, 27, 2.1), segment(15, 27, 24.5, 14.5, 2.1)), kWhite);
  return c;
}

Canvas keyEmblem(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  double cx = j.width / 2.0, cy = j.height / 2.0;
  circleGradient(c, cx, cy, cx - 0.5, rgb(0x3d4f6a), rgb(0x8096b5), rgb(0x4a5e7e));
  // A keyboard: a white board with two rows of keys and a space bar.
  c.paint(roundedRect(8.5, 14, 23, 13, 2), kWhite);
  Rgb key = rgb(0x4a5e7e);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 5; ++k) c.fillRect(11 + k * 4, 16 + row * 3, 2, 2, key);
  c.fillRect(14, 22, 12, 2, key);
  return c;
}

Canvas magnifier(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  double cx = 16, cy = 16, r = 12.5;
  // The handle goes first, a dark capsule then a lighter narrower one, so the lens and rim painted
  // afterwards cover its inner end.
  c.paint(segment(25, 25, 35.5, 37.5, 3.6), rgb(0x38424e));
  c.paint(segment(25.5, 25.5, 35, 37, 2.2), rgb(0x5d6b7a));
  c.paint(circle(cx, cy, r - 2), [&](double, double y) {
    return mix(rgb(0xf4f9ff), rgb(0xc9def5), std::clamp((y - 4) / 24.0, 0.0, 1.0));
  });
  // The lens fill (radius r - 2) sits under a dark ring 2.6 pixels wide with a lighter ring inside
  // it.
  c.paint(ring(cx, cy, r - 2.6, r), rgb(0x44566c));
  c.paint(ring(cx, cy, r - 1.8, r - 0.9), rgb(0x8aa0b8));
  // A circle minus the same circle shifted 2 pixels toward the lower right leaves a thin highlight
  // crescent on the upper left.
  c.paint(subtract(circle(cx - 3, cy - 3, 5), circle(cx - 1, cy - 1, 5)), kWhite);
  return c;
}

Canvas warnIcon(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  double w = j.width, h = j.height;
  c.paint(polygon({{w / 2, 0}, {w, h}, {0, h}}), kYellowDark);
  c.paint(polygon({{w / 2, 2.2}, {w - 1.7, h - 1}, {1.7, h - 1}}), kYellow);
  int x = j.width / 2 - 1;
  // The mark is hard pixels in columns w / 2 - 1 and w / 2: a bar on rows 4–8 and a dot on rows
  // 10–11.
  c.fillRect(x, 4, 2, 5, kText);
  c.fillRect(x, 10, 2, 2, kText);
  return c;
}

Canvas addIcon(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  int cx = j.width / 2, cy = j.height / 2;
  // A plus with a one-pixel darker rim.
  c.fillRect(cx - 5, cy - 2, 11, 5, kGreenDark);
  c.fillRect(cx - 2, cy - 5, 5, 11, kGreenDark);
  c.fillRect(cx - 4, cy - 1, 9, 3, kGreen);
  c.fillRect(cx - 1, cy - 4, 3, 9, kGreen);
  return c;
}

Canvas deleteIcon(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  double cx = j.width / 2.0, cy = j.height / 2.0;
  // Each stroke is drawn wide and dark, then narrower in red, leaving a dark rim about 0.85 pixels
  // wide.
  for (auto [hw, col] : {std::pair{2.2, kRedDark}, std::pair{1.35, kRed}}) {
    c.paint(segment(cx - 4, cy - 4, cx + 4, cy + 4, hw), col);
    c.paint(segment(cx + 4, cy - 4, cx - 4, cy + 4, hw), col);
  }
  return c;
}

Canvas editIcon(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  // A pencil from the lower left to the upper right.
  double x0 = 2.5, y0 = 15.5, x1 = 11.5, y1 = 5;
  // Pencil body, then its lighter inner fill, a short pink band near the upper end, and finally a
  // dark triangle at the lower-left point.
  c.paint(segment(x0 + 1.6, y0 - 1.9, x1, y1, 2.5), rgb(0x7a5a18));
  c.paint(segment(x0 + 2.2, y0 - 2.5, x1 - 0.6, y1 + 0.7, 1.6), rgb(0xf0b838));
  c.paint(segment(x1 - 1.8, y1 + 2.1, x1 - 0.4, y1 + 0.5, 1.6), rgb(0xe58a8a));
  c.paint(polygon({{x0, y0}, {x0 + 0.6, y0 - 4}, {x0 + 3.8, y0 - 0.9}}), rgb(0x3a3a3a));
  return c;
}

Canvas expandBox(const Job& j, bool plus) {
  int w = j.width, h = j.height;
  Canvas c(w, h, kWhite);
  // The parameter is y / h, so the last inner row h - 2 reaches (h - 2) / h, short of the full
  // grey.
  for (int y = 1; y < h - 1; ++y) c.hline(1, w - 2, y, mix(kWhite, rgb(0xdcdcdc), double(y) / h));
  Rgb frame = rgb(0x8c8c8c);
  c.hline(0, w - 1, 0, frame);
  c.hline(0, w - 1, h - 1, frame);
  c.vline(0, 0, h - 1, frame);
  c.vline(w - 1, 0, h - 1, frame);
  Rgb sign = rgb(0x333333);
  // The minus runs along row h / 2 from column 2 to w - 3; the plus adds column w / 2.
  c.hline(2, w - 3, h / 2, sign);
  if (plus) c.vline(w / 2, 2, h - 3, sign);
  return c;
}

Canvas progressTrough(const Job& j) {
  int w = j.width, h = j.height;
  Canvas c(w, h, kWhite);
  for (int y = 1; y < h - 1; ++y) c.hline(1, w - 2, y, mix(kWhite, rgb(0xe6edf6), double(y) / h));
  c.hline(1, w - 2, 0, kPanelLine);
  c.hline(1, w - 2, h - 1, kPanelLine);
  c.vline(0, 1, h - 2, kPanelLine);
  c.vline(w - 1, 1, h - 2, kPanelLine);
  // The frame lines stop short of the four corner pixels, which are cleared to give rounded
  // corners over transparency.
  c.clear(0, 0), c.clear(w - 1, 0), c.clear(0, h - 1), c.clear(w - 1, h - 1);
  return c;
}

Canvas progressCell(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  // Only rows 2 to h - 3 and columns 0 to w - 2 are filled, the rest stays transparent; for h = 12
  // the parameter runs over rows 2–9 from 0 to 7 / 7 = 1.
  for (int y = 2; y < j.height - 2; ++y)
    c.hline(0, j.width - 2, y,
            mix(rgb(0x9ccaf4), rgb(0x2e72c2), double(y - 2) / std::max(1, j.height - 5)));
  return c;
}

Canvas wordMark(const Job& j) {
  Canvas c(j.width, j.height, kWhite, false);
  // A small shield, then the name in bold with a red accent after it.
  auto shieldShape = polygon({{1, 2.5}, {7.5, 0.5}, {14, 2.5}, {14, 9}, {7.5, 18.5}, {1, 9}});
  c.paint(shieldShape, kBlueDark);
  c.paint(polygon({{2.6, 3.6}, {7.5, 2.1}, {12.4, 3.6}, {12.4, 8.6}, {7.5, 16}, {2.6, 8.6}}),
          [&](double, double y) { return mix(kBlueLight, kBlue, y / j.height); });
  c.paint(unite(segment(4.8, 8.6, 7, 11.2, 1.1), segment(7, 11.2, 10.6, 5.8, 1.1)), kWhite);
  int x = 19;
  // Letters are drawn one at a time on baseline 15 from x = 19, each followed by one extra pixel;
  // the red square starts one pixel past the final x.
  for (char32_t ch : std::u32string(U"Kestrix")) x += c.text(kWordMark, {ch}, x, 15, kBlueDark) + 1;
  c.fillRect(x + 1, 11, 4, 4, kRed);
  return c;
}

// ---- The table ----

using DrawFn = std::function<Canvas(const Job&)>;
// matte is the colour that partly covered pixels are blended over when the image is encoded.
struct Look {
  DrawFn draw;
  Rgb matte = kWhite;
};

const std::map<std::string_view, Look>& table() {
  // Built on the first call and reused afterwards.
  static const std::map<std::string_view, Look> t = [] {
    std::map<std::string_view, Look> m;
    // emplace keeps the first entry for a name, so a second add of the same name is ignored.
    auto add = [&](std::string_view name, DrawFn f, Rgb matte = kWhite) {
      m.emplace(name, Look{std::move(f), matte});
    };
    for (auto n : {"IMG/TOP_289.GIF", "IMG/TOP_349.GIF", "IMG/TOP_479.GIF", "IMG/TOP_504.GIF"})
      add(n, mainTop);
    for (auto n : {"IMG/BG_289.GIF", "IMG/BG_349.GIF", "IMG/BG_479.GIF", "IMG/BG_504.GIF"})
      add(n, mainBody);
    for (auto n : {"IMG/BT_289.GIF", "IMG/BT_349.GIF", "IMG/BT_479.GIF", "IMG/BT_504.GIF"})
      add(n, mainBottom);
    for (auto n : {"IMG/TOP_325.GIF", "IMG/TOP_370.GIF", "IMG/TOP_420.GIF", "IMG/TOP_500.GIF"})
      add(n, dialogTop);
    for (auto n : {"IMG/BG_325.GIF", "IMG/BG_370.GIF", "IMG/BG_420.GIF", "IMG/BG_500.GIF"})
      add(n, dialogBody);
    for (auto n : {"IMG/BT_325.GIF", "IMG/BT_370.GIF", "IMG/BT_420.GIF", "IMG/BT_500.GIF"})
      add(n, dialogBottom);
    add("IMG/INNER_TOP_486.GIF", [](const Job& j) { return innerPanel(j, Piece::Top); });
    add("IMG/INNER_BG_486.GIF", [](const Job& j) { return innerPanel(j, Piece::Body); });
    add("IMG/INNER_BT_486.GIF", [](const Job& j) { return innerPanel(j, Piece::Bottom); });
    add("IMG/ALERT_BG_B.GIF", alertBox);
    add("IMG/ALERT_BG_S.GIF", alertBox);

    auto face = [](const ButtonLook& b) { return [b](const Job& j) { return buttonFace(j, b); }; };
    for (auto w : {"81", "99", "170"}) {
      // The map keys are string_views, so the generated names, such as IMG/BTN81_N.GIF, need
      // storage that outlives it. push_back on a deque leaves earlier elements in place, so views
      // into them stay valid.
      static std::deque<std::string> names;  // keeps the keys alive
      for (auto [suffix, look] :
           {std::pair{"_N", kBtnNormal}, std::pair{"_R", kBtnOver}, std::pair{"_C", kBtnPressed}}) {
        names.push_back(std::string("IMG/BTN") + w + suffix + ".GIF");
        add(names.back(), face(look));
      }
    }
    add("IMG/BTN81_N_02.GIF", face(kBtnNormal2));
    add("IMG/BTN99_N_02.GIF", face(kBtnNormal2));
    // fromRight -1 selects fromLeft: column 0 starts the left end and column 4 is the single
    // middle column; the right end passes its own width to take the last columns.
    add("IMG/BTN_LEFT.GIF", [](const Job& j) { return buttonPiece(j, 0, -1); });
    add("IMG/BTN_BG.GIF", [](const Job& j) { return buttonPiece(j, 4, -1); });
    add("IMG/BTN_RIGHT.GIF", [](const Job& j) { return buttonPiece(j, 0, j.width); });
    // Partly covered caption pixels are blended over the band colour instead of white.
    add("IMG/BTN_SEARCH.GIF", browseButton, kDlgBand);
    add("IMG/SELECT_ARROW.GIF", selectArrow);

    add("IMG/BTN_HELP.GIF", [](const Job& j) { return glyph(j, kHelp, false); });
    add("IMG/BTN_HELP_ON.GIF", [](const Job& j) { return glyph(j, kHelp, true); });
    add("IMG/BTN_MINI.GIF", [](const Job& j) { return glyph(j, kMinimise, false); });
    add("IMG/BTN_MINI_ON.GIF", [](const Job& j) { return glyph(j, kMinimise, true); });
    add("IMG/BTN_CLOSE.GIF", [](const Job& j) { return glyph(j, kClose, false); });
    add("IMG/BTN_CLOSE_ON.GIF", [](const Job& j) { return glyph(j, kClose, true); });

    add("IMG/TAB_BG.GIF", tabStripBase);
    auto normal = [](const Job& j) { return tab(j, kTabNormal); };
    auto lit = [](const Job& j) { return tab(j, kTabLit); };
    for (auto n : {"IMG/EN_TAB01.GIF", "IMG/EN_TAB02.GIF", "IMG/EN_TAB03.GIF", "IMG/EN_TAB04.GIF",
                   "IMG/TAB01.GIF", "IMG/TAB02.GIF", "IMG/TAB03.GIF", "IMG/TAB04.GIF",
                   "IMG/TAB05.GIF", "IMG/TAB01_2.GIF", "IMG/TAB02_2.GIF"})
      add(n, normal);
    for (auto n : {"IMG/EN_TAB01_ON.GIF", "IMG/EN_TAB03_ON.GIF", "IMG/EN_TAB04_ON.GIF",
                   "IMG/TAB01_ON.GIF", "IMG/TAB02_ON.GIF", "IMG/TAB03_ON.GIF"})
      add(n, lit);

    add("IMG/TB_TH_BG.GIF", [](const Job& j) { return tableHeader(j, false); });
    add("IMG/TB_TH_BG2.GIF", [](const Job& j) { return tableHeader(j, true); });

    add("IMG/IMG_FW.GIF", shield, kMainBody);
    add("IMG/ICON_ADD.GIF", addIcon);
    add("IMG/ICON_EDIT.GIF", editIcon);
    add("IMG/ICON_DEL.GIF", deleteIcon);
    add("IMG/BAR.GIF", separatorBar);
    add("IMG/BAR2.GIF", separatorBar);
    add("IMG/ICON_WARN.GIF", warnIcon);
    add("IMG/ICON_ERROR.GIF",
        [](const Job& j) { return statusIcon(j, Symbol::Cross, kRedDark, rgb(0xf07a6e), kRed); });
    add("IMG/ICON_OK.GIF", [](const Job& j) {
      return statusIcon(j, Symbol::Check, kGreenDark, rgb(0x7fcf72), kGreen);
    });
    add("IMG/ICON_NOTICE.GIF", [](const Job& j) {
      return statusIcon(j, Symbol::Exclamation, kOrangeDark, rgb(0xffcf6a), kOrange);
    });
    add("IMG/MESS_ICON01.GIF",
        [](const Job& j) { return statusIcon(j, Symbol::Check, kBlueDark, kBlueLight, kBlue); });
    add("IMG/MESS_ICON02.GIF", [](const Job& j) {
      return statusIcon(j, Symbol::Exclamation, kOrangeDark, rgb(0xffcf6a), kOrange);
    });
    add("IMG/KEYLOGER.GIF", keyEmblem);
    add("IMG/IMG_SEARCH.GIF", magnifier);
    add("IMG/ICON_PLUS.GIF", [](const Job& j) { return expandBox(j, true); });
    add("IMG/ICON_MIN.GIF", [](const Job& j) { return expandBox(j, false); });
    add("IMG/PROGRESS_BG.GIF", progressTrough);
    add("IMG/PROGRESS_BAR.GIF", progressCell);
    add("IMG/CI_KRX.GIF", wordMark);
    // A fully transparent canvas of the requested size.
    add("IMG/BLANK.GIF", [](const Job& j) { return Canvas(j.width, j.height, kWhite, false); });
    return m;
  }();
  return t;
}

}  // namespace

// Throws out_of_range for a path without a look, and logic_error when the drawing function returns
// a canvas whose size differs from the job's.
Drawn draw(const Job& job) {
  auto it = table().find(job.path);
  if (it == table().end()) throw std::out_of_range("no look for " + std::string(job.path));
  Canvas c = it->second.draw(job);
  if (c.width() != job.width || c.height() != job.height)
    throw std::logic_error("the look of " + std::string(job.path) + " drew the wrong size");
  return {std::move(c), it->second.matte};
}

// Names come out in the map's sorted order.
std::vector<std::string_view> lookNames() {
  std::vector<std::string_view> out;
  for (const auto& [name, look] : table()) out.push_back(name);
  return out;
}

}  // namespace gifgen
