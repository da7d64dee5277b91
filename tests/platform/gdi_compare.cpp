// Draws a table of lines, rectangles, ellipses and pen paths twice, once with the
// system's GDI into a DIB section and once with the toolkit's raster, and compares
// the pictures pixel for pixel. Prints the identical cases per family and exits
// with 1 when any case differs (the first differing cases are shown as maps).
//
// Rectangles and ellipses in not-xor mode are compared with every pixel painted
// once, outline and interior disjoint: GDI paints a thin outline over the
// interior, which inverts the outline's inner pixels twice; the raster paints
// each pixel once. The expected picture is
// made from GDI's copy-mode picture: the pixels in the pen's colour take the pen's
// not-xor, those in the brush's colour the brush's.
//   gdi_compare [--verbose]
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Raster.h"

namespace {

namespace raster = tk::raster;

constexpr std::uint32_t kPen = 0x1040C0;    // an odd colour of its own
constexpr std::uint32_t kBrush = 0xE0A020;  // another

enum class Kind { Line, Rect, Ellipse, Path };

struct Case {
  std::string Family;
  std::string Name;
  int W = 64, H = 64;
  Kind What = Kind::Line;
  int Width = 1;
  bool NotXor = false;
  bool Filled = false;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // line ends or box corners
  std::vector<POINT> Points;           // a path: a polyline drawn with LineTo
};

// A background where every pixel differs from its neighbours, so a pixel painted
// twice in not-xor mode or painted at all shows.
std::uint32_t Background(int x, int y, bool notXor) {
  if (!notXor) return 0xFFFFFF;
  return (static_cast<std::uint32_t>(x * 37 + y * 11) * 2654435761u) >> 8 & 0xFFFFFF;
}

struct Gdi {
  HDC Dc = nullptr;
  HBITMAP Bmp = nullptr;
  std::uint32_t* Bits = nullptr;
  int W = 0, H = 0;
  Gdi(int w, int h) : W(w), H(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Dc = CreateCompatibleDC(nullptr);
    Bmp = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Bits = static_cast<std::uint32_t*>(bits);
    SelectObject(Dc, Bmp);
  }
  ~Gdi() {
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
};

COLORREF Ref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The case drawn by GDI; the DIB's pixels are 0x00RRGGBB, as the raster's.
std::vector<std::uint32_t> DrawGdi(const Case& c, bool notXor) {
  Gdi g(c.W, c.H);
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) g.Bits[y * c.W + x] = Background(x, y, c.NotXor);
  HPEN pen = CreatePen(PS_SOLID, c.Width, Ref(kPen));
  HBRUSH brush =
      c.Filled ? CreateSolidBrush(Ref(kBrush)) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(g.Dc, pen);
  HGDIOBJ oldBrush = SelectObject(g.Dc, brush);
  SetROP2(g.Dc, notXor ? R2_NOTXORPEN : R2_COPYPEN);
  switch (c.What) {
    case Kind::Line:
      MoveToEx(g.Dc, c.X1, c.Y1, nullptr);
      LineTo(g.Dc, c.X2, c.Y2);
      break;
    case Kind::Rect: Rectangle(g.Dc, c.X1, c.Y1, c.X2, c.Y2); break;
    case Kind::Ellipse: Ellipse(g.Dc, c.X1, c.Y1, c.X2, c.Y2); break;
    case Kind::Path:
      for (std::size_t i = 1; i < c.Points.size(); ++i) {
        MoveToEx(g.Dc, c.Points[i - 1].x, c.Points[i - 1].y, nullptr);
        LineTo(g.Dc, c.Points[i].x, c.Points[i].y);
      }
      break;
  }
  GdiFlush();
  SelectObject(g.Dc, oldPen);
  SelectObject(g.Dc, oldBrush);
  DeleteObject(pen);
  if (c.Filled) DeleteObject(brush);
  return std::vector<std::uint32_t>(g.Bits, g.Bits + c.W * c.H);
}

std::vector<std::uint32_t> Expected(const Case& c) {
  if (!c.NotXor || c.What == Kind::Line || c.What == Kind::Path) return DrawGdi(c, c.NotXor);
  // Each pixel once, outline and interior disjoint: the sets from the copy-mode
  // picture (a 1-pixel-wide box's thin outline goes down and back up, and GDI
  // inverts it twice).
  Case copy = c;
  copy.NotXor = false;
  const std::vector<std::uint32_t> sets = DrawGdi(copy, false);
  std::vector<std::uint32_t> out(sets.size());
  const raster::Mix pen = raster::NotXorMix(kPen), brush = raster::NotXorMix(kBrush);
  for (int y = 0; y < c.H; ++y) {
    for (int x = 0; x < c.W; ++x) {
      const std::uint32_t bg = Background(x, y, true), s = sets[y * c.W + x] & 0xFFFFFF;
      out[y * c.W + x] = s == kPen ? pen.Apply(bg) : s == kBrush ? brush.Apply(bg) : bg;
    }
  }
  return out;
}

std::vector<std::uint32_t> DrawKorvel(const Case& c) {
  tk::Bitmap bmp(c.W, c.H, 0);
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) bmp.Row(y)[x] = Background(x, y, c.NotXor);
  const raster::Mix pen = c.NotXor ? raster::NotXorMix(kPen) : raster::CopyMix(kPen);
  const raster::Fill fill{c.Filled ? raster::FillPattern::Solid : raster::FillPattern::None,
                          c.NotXor ? raster::NotXorMix(kBrush) : raster::CopyMix(kBrush)};
  switch (c.What) {
    case Kind::Line: raster::Line(bmp, c.X1, c.Y1, c.X2, c.Y2, c.Width, pen); break;
    case Kind::Rect: raster::Rectangle(bmp, c.X1, c.Y1, c.X2, c.Y2, c.Width, pen, fill); break;
    case Kind::Ellipse: raster::Ellipse(bmp, c.X1, c.Y1, c.X2, c.Y2, c.Width, pen, fill); break;
    case Kind::Path:
      for (std::size_t i = 1; i < c.Points.size(); ++i) {
        raster::Line(bmp, c.Points[i - 1].x, c.Points[i - 1].y, c.Points[i].x, c.Points[i].y,
                     c.Width, pen);
      }
      break;
  }
  return std::vector<std::uint32_t>(bmp.Data(), bmp.Data() + c.W * c.H);
}

// ---- the table of cases -----------------------------------------------------

const int kModes[] = {0, 1};  // copy, not-xor

void AddLines(std::vector<Case>& cases) {
  // Every octant and the axes, at every width from 1 to 23, from the centre.
  const int ends[][2] = {{24, 0},   {24, 9},  {24, 24},  {9, 24},   {0, 24},    {-9, 24},
                         {-24, 24}, {-24, 9}, {-24, 0},  {-24, -9}, {-24, -24}, {-9, -24},
                         {0, -24},  {9, -24}, {24, -24}, {24, -9},  {17, 5},    {3, 20},
                         {1, 0},    {0, 1},   {1, 1},    {0, 0},    {2, 1},     {-5, 13}};
  for (int w = 1; w <= 23; ++w) {
    for (const auto& e : ends) {
      for (int m : kModes) {
        Case c;
        c.Family = "lines";
        c.Name = "w" + std::to_string(w) + " to " + std::to_string(e[0]) + "," +
                 std::to_string(e[1]) + (m ? " notxor" : "");
        c.W = c.H = 96;
        c.Width = w;
        c.NotXor = m;
        c.X1 = 48;
        c.Y1 = 48;
        c.X2 = 48 + e[0];
        c.Y2 = 48 + e[1];
        cases.push_back(c);
      }
    }
  }
  // Clipped at every edge: lines that leave the picture on each side.
  const int clipped[][4] = {{-10, 5, 30, 20},  {5, -10, 20, 30}, {10, 20, 50, 5},
                            {20, 10, 5, 50},   {-5, -5, 45, 45}, {45, -3, -3, 45},
                            {-20, 20, 60, 20}, {20, -20, 20, 60}};
  for (int w : {1, 2, 3, 5, 8, 13}) {
    for (const auto& l : clipped) {
      for (int m : kModes) {
        Case c;
        c.Family = "lines clipped";
        c.Name = "w" + std::to_string(w) + " " + std::to_string(l[0]) + "," + std::to_string(l[1]) +
                 "-" + std::to_string(l[2]) + "," + std::to_string(l[3]) + (m ? " notxor" : "");
        c.W = c.H = 40;
        c.Width = w;
        c.NotXor = m;
        c.X1 = l[0];
        c.Y1 = l[1];
        c.X2 = l[2];
        c.Y2 = l[3];
        cases.push_back(c);
      }
    }
  }
}

void AddFigures(std::vector<Case>& cases, Kind kind, const char* family) {
  const int sizes[][2] = {{0, 0},   {1, 1},   {2, 2},   {1, 5},   {5, 1},   {2, 9},
                          {9, 2},   {3, 3},   {3, 7},   {4, 4},   {5, 5},   {6, 4},
                          {7, 7},   {8, 8},   {9, 6},   {10, 10}, {11, 11}, {12, 5},
                          {13, 9},  {16, 16}, {20, 21}, {21, 21}, {25, 12}, {30, 30},
                          {33, 17}, {40, 41}, {50, 10}, {60, 60}, {61, 3},  {0, 9}};
  for (int w : {1, 2, 3, 4, 5, 6, 7, 9, 12}) {
    for (const auto& s : sizes) {
      for (int m : kModes) {
        for (int filled : {0, 1}) {
          Case c;
          c.Family = family;
          c.Name = "w" + std::to_string(w) + " " + std::to_string(s[0]) + "x" +
                   std::to_string(s[1]) + (m ? " notxor" : "") + (filled ? " filled" : "");
          c.W = c.H = 96;
          c.What = kind;
          c.Width = w;
          c.NotXor = m;
          c.Filled = filled;
          c.X1 = 48 - s[0] / 2;
          c.Y1 = 48 - s[1] / 2;
          c.X2 = c.X1 + s[0];
          c.Y2 = c.Y1 + s[1];
          if ((s[0] + s[1]) % 3 == 0) std::swap(c.X1, c.X2);  // corners in either order
          cases.push_back(c);
        }
      }
    }
  }
  // Clipped at every edge and corner, and far larger than the picture.
  const int boxes[][4] = {{-10, 5, 20, 30},   {5, -10, 30, 20},           {20, 5, 50, 30},
                          {5, 20, 30, 50},    {-8, -8, 12, 12},           {30, 30, 52, 52},
                          {-30, -20, 70, 60}, {-1000, -1000, 1020, 1030}, {-5, 10, 45, 25}};
  for (int w : {1, 2, 3, 5, 8}) {
    for (const auto& b : boxes) {
      for (int m : kModes) {
        for (int filled : {0, 1}) {
          Case c;
          c.Family = std::string(family) + " clipped";
          c.Name = "w" + std::to_string(w) + " " + std::to_string(b[0]) + "," +
                   std::to_string(b[1]) + "-" + std::to_string(b[2]) + "," + std::to_string(b[3]) +
                   (m ? " notxor" : "") + (filled ? " filled" : "");
          c.W = c.H = 40;
          c.What = kind;
          c.Width = w;
          c.NotXor = m;
          c.Filled = filled;
          c.X1 = b[0];
          c.Y1 = b[1];
          c.X2 = b[2];
          c.Y2 = b[3];
          cases.push_back(c);
        }
      }
    }
  }
}

// A turtle as the library's pen moves: positions in doubles, heading 0 up and
// clockwise, every step drawn between the two positions rounded.
struct Turtle {
  double X, Y, Heading = 0;
  std::vector<POINT> Points;
  Turtle(double x, double y) : X(x), Y(y) { Mark(); }
  void Mark() { Points.push_back({std::lround(X), std::lround(Y)}); }
  void Move(double d) {
    const double r = Heading * 3.14159265358979323846 / 180;
    X += std::sin(r) * d;
    Y -= std::cos(r) * d;
    Mark();
  }
  void Turn(double a) { Heading += a; }
};

void Koch(Turtle& t, double len, int depth) {
  if (depth == 0) {
    t.Move(len);
    return;
  }
  Koch(t, len / 3, depth - 1);
  t.Turn(-60);
  Koch(t, len / 3, depth - 1);
  t.Turn(120);
  Koch(t, len / 3, depth - 1);
  t.Turn(-60);
  Koch(t, len / 3, depth - 1);
}

void AddPaths(std::vector<Case>& cases) {
  std::vector<std::pair<std::string, std::vector<POINT>>> paths;
  {
    std::vector<POINT> p;  // headings: spokes every 15 degrees, there and back
    Turtle t(100, 100);
    for (int i = 0; i < 24; ++i) {
      t.Heading = i * 15;
      t.Move(70);
      t.Move(-70);
    }
    paths.push_back({"headings", t.Points});
  }
  {
    Turtle t(50, 150);
    for (int i = 0; i < 4; ++i) {
      t.Move(100);
      t.Turn(90);
    }
    paths.push_back({"square", t.Points});
  }
  {
    Turtle t(40, 130);
    t.Heading = 72;
    for (int i = 0; i < 5; ++i) {
      t.Move(120);
      t.Turn(144);
    }
    paths.push_back({"star", t.Points});
  }
  {
    Turtle t(100, 100);
    for (int i = 1; i <= 40; ++i) {
      t.Move(i * 4);
      t.Turn(90);
    }
    paths.push_back({"spiral", t.Points});
  }
  {
    Turtle t(100, 170);
    t.Heading = 90;
    for (int i = 0; i < 360; ++i) {
      t.Move(1.5);
      t.Turn(-1);
    }
    paths.push_back({"circle", t.Points});
  }
  {
    Turtle t(20, 140);
    t.Heading = 90;
    for (int i = 0; i < 3; ++i) {
      Koch(t, 160, 3);
      t.Turn(-120);
    }
    paths.push_back({"koch", t.Points});
  }
  for (int w : {2, 3, 5}) {
    for (const auto& [name, points] : paths) {
      Case c;
      c.Family = "paths";
      c.Name = name + " w" + std::to_string(w);
      c.W = c.H = 200;
      c.What = Kind::Path;
      c.Width = w;
      c.Points = points;
      cases.push_back(c);
    }
  }
  // The demonstration's field: a frame at 20 px from the edges and a divider down
  // the middle, 5 px wide, in windows of two sizes.
  for (const auto& size : {std::pair{400, 300}, std::pair{640, 480}}) {
    const int w = size.first, h = size.second, middle = (20 + (w - 40)) / 2;
    Case frame;
    frame.Family = "field";
    frame.Name = "frame " + std::to_string(w) + "x" + std::to_string(h);
    frame.W = w;
    frame.H = h;
    frame.What = Kind::Rect;
    frame.Width = 5;
    frame.X1 = 20;
    frame.Y1 = 20;
    frame.X2 = w - 20;
    frame.Y2 = h - 20;
    cases.push_back(frame);
    Case divider = frame;
    divider.Name = "divider " + std::to_string(w) + "x" + std::to_string(h);
    divider.What = Kind::Line;
    divider.X1 = divider.X2 = middle;
    divider.Y1 = 20;
    divider.Y2 = 20 + (h - 40);
    cases.push_back(divider);
    Case ball = frame;  // a ball's disc, r = 10, drawn and drawn again
    ball.Name = "ball " + std::to_string(w) + "x" + std::to_string(h);
    ball.What = Kind::Ellipse;
    ball.Width = 1;
    ball.Filled = true;
    ball.X1 = 90;
    ball.Y1 = 90;
    ball.X2 = 110;
    ball.Y2 = 110;
    cases.push_back(ball);
    ball.NotXor = true;
    ball.Name += " notxor";
    cases.push_back(ball);
  }
}

void Show(const Case& c, const std::vector<std::uint32_t>& want,
          const std::vector<std::uint32_t>& got) {
  int x0 = c.W, y0 = c.H, x1 = -1, y1 = -1;
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x)
      if (want[y * c.W + x] != got[y * c.W + x] ||
          want[y * c.W + x] != Background(x, y, c.NotXor)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  std::printf("  %s / %s: rows %d..%d, columns %d..%d ('#' both, 'g' GDI only, 'k' ours only)\n",
              c.Family.c_str(), c.Name.c_str(), y0, y1, x0, x1);
  if (x1 - x0 > 100 || y1 - y0 > 60) return;
  for (int y = y0; y <= y1; ++y) {
    std::string row;
    for (int x = x0; x <= x1; ++x) {
      const std::uint32_t bg = Background(x, y, c.NotXor);
      const bool g = want[y * c.W + x] != bg;
      row += want[y * c.W + x] != got[y * c.W + x] ? (g ? 'g' : 'k') : (g ? '#' : '.');
    }
    std::printf("  %s\n", row.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::strcmp(argv[1], "--verbose") == 0;
  std::vector<Case> cases;
  AddLines(cases);
  AddFigures(cases, Kind::Rect, "rectangles");
  AddFigures(cases, Kind::Ellipse, "ellipses");
  AddPaths(cases);
  std::map<std::string, std::pair<int, int>> perFamily;  // identical, all
  std::vector<std::string> order;
  int shown = 0, differing = 0;
  for (const Case& c : cases) {
    if (!perFamily.count(c.Family)) order.push_back(c.Family);
    const std::vector<std::uint32_t> want = Expected(c), got = DrawKorvel(c);
    int diff = 0;
    for (std::size_t i = 0; i < want.size(); ++i) diff += (want[i] & 0xFFFFFF) != got[i];
    auto& f = perFamily[c.Family];
    ++f.second;
    if (diff == 0) {
      ++f.first;
      continue;
    }
    ++differing;
    if (verbose) std::printf("differs: %s / %s: %d px\n", c.Family.c_str(), c.Name.c_str(), diff);
    if (shown < (verbose ? 40 : 6)) {
      ++shown;
      Show(c, want, got);
    }
  }
  int identical = 0;
  for (const std::string& f : order) {
    std::printf("%-22s %5d of %5d identical\n", f.c_str(), perFamily[f].first, perFamily[f].second);
    identical += perFamily[f].first;
  }
  std::printf("%-22s %5d of %5zu identical\n", "all", identical, cases.size());
  return differing == 0 ? 0 : 1;
}
