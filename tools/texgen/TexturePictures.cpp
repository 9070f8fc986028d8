#include "TexturePictures.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace texgen {
namespace {

// Lengths are in units of 1/24 pixel: the grid's 30 degrees (256/12 pixels) and the bands'
// sixths of the sphere are whole numbers of units, and so are the sample points.
constexpr int64_t kUnit = 24;
constexpr int kSamples = 4; // per pixel and direction
constexpr int64_t kSphereSide = 256;
constexpr int64_t kMarkerSide = 64;

constexpr int64_t Px(int64_t pixels) {
    return pixels * kUnit;
}

struct Colour {
    uint8_t r, g, b, a;
};
constexpr Colour Opaque(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b, 255};
}
constexpr Colour kTransparent{0, 0, 0, 0};
constexpr Colour kOutline = Opaque(20, 20, 20);

struct Box {
    int64_t x0, y0, x1, y1;
};

struct Rect {
    int64_t x0, y0, x1, y1;
    bool Contains(int64_t x, int64_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    Box Bounds() const { return {x0, y0, x1, y1}; }
};

// Between two radii around a centre (a disc when the inner one is 0).
struct Ring {
    int64_t cx, cy, inner, outer;
    bool Contains(int64_t x, int64_t y) const {
        const int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 >= inner * inner && d2 <= outer * outer;
    }
    Box Bounds() const { return {cx - outer, cy - outer, cx + outer, cy + outer}; }
};

// Points within `half` of any of the segments (lines with round ends and joins).
struct Strokes {
    struct Segment {
        int64_t ax, ay, bx, by;
    };
    std::vector<Segment> segments;
    int64_t half = 0;

    static bool Near(const Segment& s, int64_t x, int64_t y, int64_t half) {
        const int64_t dx = s.bx - s.ax, dy = s.by - s.ay;
        const int64_t px = x - s.ax, py = y - s.ay;
        const int64_t along = px * dx + py * dy;
        const int64_t length2 = dx * dx + dy * dy;
        if (along <= 0)
            return px * px + py * py <= half * half;
        if (along >= length2) {
            const int64_t qx = x - s.bx, qy = y - s.by;
            return qx * qx + qy * qy <= half * half;
        }
        const int64_t across = px * dy - py * dx; // distance times the segment's length
        return across * across <= half * half * length2;
    }
    bool Contains(int64_t x, int64_t y) const {
        return std::any_of(segments.begin(), segments.end(),
                           [&](const Segment& s) { return Near(s, x, y, half); });
    }
    Box Bounds() const {
        Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (const Segment& s : segments) {
            box = {std::min({box.x0, s.ax, s.bx}), std::min({box.y0, s.ay, s.by}),
                   std::max({box.x1, s.ax, s.bx}), std::max({box.y1, s.ay, s.by})};
        }
        return {box.x0 - half, box.y0 - half, box.x1 + half, box.y1 + half};
    }
};

struct Point {
    int64_t x, y;
};

// Inside by the even-odd rule; the sample points never lie on a vertex's row.
struct Polygon {
    std::vector<Point> points;
    bool Contains(int64_t x, int64_t y) const {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            if ((a.y > y) == (b.y > y))
                continue;
            // Is the point left of the edge where the edge crosses its row?
            const int64_t lhs = (x - a.x) * (b.y - a.y);
            const int64_t rhs = (y - a.y) * (b.x - a.x);
            if (b.y > a.y ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
        return inside;
    }
    Box Bounds() const {
        Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (const Point& p : points)
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                   std::max(box.y1, p.y)};
        return box;
    }
    // The outline as a closed line.
    Strokes Outline(int64_t half) const {
        Strokes outline;
        outline.half = half;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            outline.segments.push_back({a.x, a.y, b.x, b.y});
        }
        return outline;
    }
};

// A picture of kSamples x kSamples points per pixel, each of one colour; shapes painted later
// cover earlier ones.
class Canvas {
public:
    Canvas(int64_t side, Colour background)
        : side_(side),
          samples_(static_cast<std::size_t>(side * side * kSamples * kSamples), background) {}

    template <typename Shape> void Paint(const Shape& shape, Colour colour) {
        const Box box = shape.Bounds();
        const int64_t limit = side_ * kSamples;
        // The samples whose points may lie in the box.
        const int64_t sx0 = std::max<int64_t>(0, box.x0 * kSamples / kUnit - 1);
        const int64_t sy0 = std::max<int64_t>(0, box.y0 * kSamples / kUnit - 1);
        const int64_t sx1 = std::min(limit, box.x1 * kSamples / kUnit + 2);
        const int64_t sy1 = std::min(limit, box.y1 * kSamples / kUnit + 2);
        for (int64_t sy = sy0; sy < sy1; ++sy) {
            for (int64_t sx = sx0; sx < sx1; ++sx) {
                if (shape.Contains(Point(sx), Point(sy)))
                    samples_[static_cast<std::size_t>(sy * limit + sx)] = colour;
            }
        }
    }

    // Each pixel the average of its samples, weighted by their alpha, rounded.
    Picture Resolve() const {
        Picture picture;
        picture.side = static_cast<int>(side_);
        picture.rgba.reserve(static_cast<std::size_t>(side_ * side_ * 4));
        const int64_t limit = side_ * kSamples;
        constexpr int64_t kCount = kSamples * kSamples;
        for (int64_t y = 0; y < side_; ++y) {
            for (int64_t x = 0; x < side_; ++x) {
                int64_t a = 0, r = 0, g = 0, b = 0;
                for (int64_t sy = y * kSamples; sy < (y + 1) * kSamples; ++sy) {
                    for (int64_t sx = x * kSamples; sx < (x + 1) * kSamples; ++sx) {
                        const Colour& c = samples_[static_cast<std::size_t>(sy * limit + sx)];
                        a += c.a;
                        r += c.r * c.a;
                        g += c.g * c.a;
                        b += c.b * c.a;
                    }
                }
                const auto mean = [a](int64_t sum) {
                    return static_cast<uint8_t>(a == 0 ? 0 : (sum + a / 2) / a);
                };
                picture.rgba.insert(
                    picture.rgba.end(),
                    {mean(r), mean(g), mean(b), static_cast<uint8_t>((a + kCount / 2) / kCount)});
            }
        }
        return picture;
    }

private:
    // The point of sample `index` along one direction, in units.
    static int64_t Point(int64_t index) {
        constexpr int64_t kStep = kUnit / kSamples;
        return index * kStep + kStep / 2;
    }

    int64_t side_;
    std::vector<Colour> samples_;
};

// Letters and digits as lines on a 4 x 6 grid (y down), the few the pictures need.
struct Glyph {
    char letter;
    std::vector<std::vector<std::array<int, 2>>> lines;
};
const Glyph kGlyphs[] = {
    {'0', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}},
    {'1', {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
    {'2', {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 6}, {4, 6}}}},
    {'7', {{{0, 0}, {4, 0}, {1, 6}}}},
    {'8', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}, {{0, 3}, {4, 3}}}},
    {'9', {{{4, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 6}, {0, 6}}}},
    {'P', {{{0, 6}, {0, 0}, {4, 0}, {4, 3}, {0, 3}}}},
    {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
};

// `text` centred on (cx, cy), each grid step `cell` units long, its lines `half` wide each side.
Strokes Text(std::string_view text, int64_t cx, int64_t cy, int64_t cell, int64_t half) {
    Strokes strokes;
    strokes.half = half;
    const auto n = static_cast<int64_t>(text.size());
    const int64_t left = cx - (n * 6 - 2) * cell / 2; // glyphs 4 wide, 2 apart
    const int64_t top = cy - 3 * cell;
    for (int64_t i = 0; i < n; ++i) {
        for (const Glyph& glyph : kGlyphs) {
            if (glyph.letter != text[static_cast<std::size_t>(i)])
                continue;
            const int64_t x0 = left + i * 6 * cell;
            for (const auto& line : glyph.lines) {
                for (std::size_t k = 1; k < line.size(); ++k) {
                    strokes.segments.push_back({x0 + line[k - 1][0] * cell,
                                                top + line[k - 1][1] * cell, x0 + line[k][0] * cell,
                                                top + line[k][1] * cell});
                }
            }
        }
    }
    return strokes;
}

// An arrow pointing up, centred in a marker, with a letter on its shaft.
Picture DrawArrowMarker(Colour colour, std::string_view letter) {
    Canvas canvas(kMarkerSide, kTransparent);
    const Polygon arrow{{{Px(32), Px(4)},
                         {Px(58), Px(30)},
                         {Px(44), Px(30)},
                         {Px(44), Px(60)},
                         {Px(20), Px(60)},
                         {Px(20), Px(30)},
                         {Px(6), Px(30)}}};
    canvas.Paint(arrow, colour);
    canvas.Paint(arrow.Outline(Px(1)), kOutline);
    canvas.Paint(Text(letter, Px(32), Px(45), Px(3), Px(3) / 2), kOutline);
    return canvas.Resolve();
}

} // namespace

Picture DrawSphere() {
    const int64_t side = Px(kSphereSide);
    const int64_t step = side / 12; // 30 degrees of longitude
    const int64_t band = side / 6;  // 30 degrees of latitude: the rows run from pole to pole
    Canvas canvas(kSphereSide, Opaque(16, 40, 96));
    // Latitude bands alternate in shade.
    for (int64_t i = 0; i < 6; i += 2)
        canvas.Paint(Rect{0, i * band, side, (i + 1) * band}, Opaque(24, 56, 120));
    const Colour grid = Opaque(200, 220, 255);
    const int64_t halfLine = Px(3) / 4; // lines 1.5 pixels wide
    for (int64_t i = 0; i <= 12; ++i)
        canvas.Paint(Rect{i * step - halfLine, 0, i * step + halfLine, side}, grid);
    for (int64_t i = 0; i <= 6; ++i)
        canvas.Paint(Rect{0, i * band - halfLine, side, i * band + halfLine}, grid);
    canvas.Paint(Rect{0, side / 2 - Px(3) / 2, side, side / 2 + Px(3) / 2},
                 Opaque(255, 210, 60)); // the equator, 3 pixels wide

    // Labelled meridians every 90 degrees, each with a mark of its own colour.
    const Colour marks[] = {Opaque(255, 80, 60), Opaque(80, 220, 90), Opaque(255, 255, 255),
                            Opaque(60, 200, 255)};
    const std::string_view labels[] = {"0", "90", "180", "270"};
    for (int64_t i = 0; i < 4; ++i) {
        const int64_t x = i * 3 * step + step * 3 / 2;
        const Colour mark = marks[i];
        canvas.Paint(Ring{x, side / 2, 0, Px(9)}, mark);
        canvas.Paint(Rect{x - Px(4), band + Px(6), x + Px(4), band + Px(24)}, mark);
        canvas.Paint(Text(labels[i], x, side * 2 / 3 + Px(14), Px(2), Px(1)), mark);
    }
    return canvas.Resolve();
}

Picture DrawCentreMarker() {
    const int64_t middle = Px(kMarkerSide) / 2;
    Canvas canvas(kMarkerSide, kTransparent);
    const Colour yellow = Opaque(255, 230, 0);
    canvas.Paint(Ring{middle, middle, Px(22), Px(26)}, yellow);
    // The crosshair: four bars 4 pixels wide from the ring outwards.
    const int64_t half = Px(2);
    canvas.Paint(Rect{Px(2), middle - half, Px(18), middle + half}, yellow);
    canvas.Paint(Rect{Px(46), middle - half, Px(62), middle + half}, yellow);
    canvas.Paint(Rect{middle - half, Px(2), middle + half, Px(18)}, yellow);
    canvas.Paint(Rect{middle - half, Px(46), middle + half, Px(62)}, yellow);
    canvas.Paint(Ring{middle, middle, 0, Px(10)},
                 Opaque(kCentreColour[0], kCentreColour[1], kCentreColour[2]));
    return canvas.Resolve();
}

Picture DrawYawMarker() {
    return DrawArrowMarker(Opaque(255, 170, 0), "Y");
}

Picture DrawPitchMarker() {
    return DrawArrowMarker(Opaque(0, 210, 120), "P");
}

} // namespace texgen
