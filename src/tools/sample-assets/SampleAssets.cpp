// Draws the sample games' pictures (PNG, through SDL2_image) and synthesises their sounds (WAV).
// Everything is computed here, deterministically, so the samples carry no outside artwork.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r, g, b, a;
};

Rgba mix(const Rgba& x, const Rgba& y, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba scaled(const Rgba& c, double f) {
    return {std::clamp(c.r * f, 0.0, 255.0), std::clamp(c.g * f, 0.0, 255.0), std::clamp(c.b * f, 0.0, 255.0), c.a};
}

/// An RGBA picture in memory, written out as PNG.
class Picture {
public:
    Picture(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, {0, 0, 0, 0}) {}

    int width() const { return width_; }
    int height() const { return height_; }

    /// Blends `c` over the pixel at (x, y) with coverage `cover` (0..1); outside does nothing.
    void blend(int x, int y, Rgba c, double cover = 1.0) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        Rgba& d = pixels_[std::size_t(y) * width_ + x];
        const double a = std::clamp(c.a / 255.0 * cover, 0.0, 1.0);
        const double outA = a + d.a / 255.0 * (1 - a);
        if (outA <= 0) return;
        auto channel = [&](double s, double t) { return (s * a + t * (d.a / 255.0) * (1 - a)) / outA; };
        d = {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), outA * 255.0};
    }

    /// Paints every pixel of the rectangle by `shade(x, y)`, which gives colour and coverage.
    void paint(int x0, int y0, int w, int h, const std::function<Rgba(double, double, double&)>& shade) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                double cover = 1.0;
                const Rgba c = shade(x + 0.5, y + 0.5, cover);
                if (cover > 0) blend(x, y, c, cover);
            }
    }

    /// Writes the picture as PNG; false with a message on stderr when that fails.
    bool save(const std::string& path) const {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) return report(path);
        for (int y = 0; y < height_; ++y) {
            auto* row = static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
            for (int x = 0; x < width_; ++x) {
                const Rgba& c = pixels_[std::size_t(y) * width_ + x];
                row[x * 4 + 0] = std::uint8_t(std::lround(std::clamp(c.r, 0.0, 255.0)));
                row[x * 4 + 1] = std::uint8_t(std::lround(std::clamp(c.g, 0.0, 255.0)));
                row[x * 4 + 2] = std::uint8_t(std::lround(std::clamp(c.b, 0.0, 255.0)));
                row[x * 4 + 3] = std::uint8_t(std::lround(std::clamp(c.a, 0.0, 255.0)));
            }
        }
        const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
        SDL_FreeSurface(s);
        return ok || report(path);
    }

private:
    static bool report(const std::string& path) {
        std::fprintf(stderr, "sample-assets: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }

    int width_, height_;
    std::vector<Rgba> pixels_;
};

/// Coverage of a rounded rectangle (corner radius r) at a pixel centre, with a one-pixel soft edge.
double roundedCover(double px, double py, double x, double y, double w, double h, double r) {
    const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    const double d = std::hypot(px - cx, py - cy) - r;
    return std::clamp(0.5 - d, 0.0, 1.0);
}

/// A small deterministic random source, so every build draws the same stars.
struct Random {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFF) / double(0x1000000);
    }
};

/// The paddle: a rounded bar with a light top edge.
Picture paddle() {
    Picture p(96, 16);
    const Rgba top{150, 220, 255, 255}, bottom{20, 90, 170, 255};
    p.paint(0, 0, 96, 16, [&](double x, double y, double& cover) {
        cover = roundedCover(x, y, 0, 0, 96, 16, 7);
        Rgba c = mix(top, bottom, y / 16.0);
        if (y < 4) c = mix({255, 255, 255, 255}, c, y / 4.0);
        return c;
    });
    return p;
}

/// The ball: a shaded sphere lit from the upper left.
Picture ball() {
    Picture p(16, 16);
    p.paint(0, 0, 16, 16, [&](double x, double y, double& cover) {
        const double dx = x - 8, dy = y - 8;
        cover = std::clamp(8 - std::hypot(dx, dy), 0.0, 1.0);
        const double light = std::clamp(1.0 - std::hypot(dx + 3, dy + 3) / 11.0, 0.0, 1.0);
        return mix({200, 200, 210, 255}, {255, 255, 255, 255}, light);
    });
    return p;
}

/// Bricks: four colours side by side (64 x 24 each), the second row the same bricks cracked.
Picture bricks() {
    const Rgba colours[] = {{230, 70, 70, 255}, {245, 160, 40, 255}, {90, 200, 90, 255}, {80, 140, 240, 255}};
    Picture p(256, 48);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i) {
            const int x0 = i * 64, y0 = row * 24;
            const Rgba base = colours[i];
            p.paint(x0, y0, 64, 24, [&](double x, double y, double& cover) {
                const double lx = x - x0, ly = y - y0;
                cover = roundedCover(lx, ly, 1, 1, 62, 22, 3);
                // A bevel: light on the top and left edges, dark on the bottom and right.
                if (ly < 4 || lx < 4) return scaled(base, 1.35);
                if (ly > 19 || lx > 59) return scaled(base, 0.65);
                return scaled(base, 1.0 - 0.15 * (ly / 24.0));
            });
            if (row == 1) {
                // A crack from the top edge down to the bottom, zig-zagging.
                const int xs[] = {30, 26, 34, 28, 36, 31};
                for (int k = 0; k < 5; ++k)
                    for (int t = 0; t <= 8; ++t) {
                        const double x = xs[k] + (xs[k + 1] - xs[k]) * t / 8.0, y = 2 + k * 4 + t * 0.5;
                        p.blend(x0 + int(x), y0 + int(y), {40, 25, 20, 255});
                        p.blend(x0 + int(x) + 1, y0 + int(y), {40, 25, 20, 160});
                    }
            }
        }
    return p;
}

/// The background: a night sky from deep blue to violet with stars, 400 x 300 (shown doubled).
Picture sky() {
    Picture p(400, 300);
    p.paint(0, 0, 400, 300, [&](double, double y, double& cover) {
        cover = 1;
        return mix({10, 14, 40, 255}, {48, 26, 72, 255}, y / 300.0);
    });
    Random random{20240611u};
    for (int i = 0; i < 160; ++i) {
        const int x = int(random.next() * 400), y = int(random.next() * 300);
        const double brightness = 120 + random.next() * 135;
        p.blend(x, y, {brightness, brightness, std::min(255.0, brightness + 30), 255});
        if (random.next() < 0.15) {
            for (int d = -1; d <= 1; d += 2) {
                p.blend(x + d, y, {brightness, brightness, 255, 120});
                p.blend(x, y + d, {brightness, brightness, 255, 120});
            }
        }
    }
    return p;
}

/// A heart for the lives left, 16 x 16.
Picture heart() {
    Picture p(16, 16);
    p.paint(0, 0, 16, 16, [&](double x, double y, double& cover) {
        // The implicit heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, sampled 4 x 4 per pixel.
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const double u = (x - 0.5 + (sx + 0.5) / 4 - 8) / 6.5, v = -(y - 0.5 + (sy + 0.5) / 4 - 7.5) / 6.5;
                const double q = u * u + v * v - 1;
                if (q * q * q - u * u * v * v * v <= 0) ++inside;
            }
        cover = inside / 16.0;
        return mix({255, 120, 140, 255}, {200, 20, 50, 255}, y / 16.0);
    });
    return p;
}

/// Small random dots over a tile, the same every build: grass blades, sand grains, stone pits.
void speckle(Picture& p, int x0, int y0, std::uint32_t seed, int count, Rgba colour) {
    Random random{seed};
    for (int i = 0; i < count; ++i) {
        const int x = x0 + int(random.next() * 32), y = y0 + int(random.next() * 32);
        p.blend(x, y, colour);
    }
}

/// The scrolling map's tile sheet: eight 32 x 32 tiles in a row — grass, grass with flowers,
/// water, sand, stone wall, a tree on grass, a dirt path and a wooden bridge.
Picture tiles() {
    Picture p(256, 32);
    const Rgba grass{78, 160, 70, 255}, grassDark{52, 122, 50, 255};
    auto fill = [&](int tile, const std::function<Rgba(double, double)>& shade) {
        const int x0 = tile * 32;
        p.paint(x0, 0, 32, 32, [&](double x, double y, double& cover) {
            cover = 1;
            return shade(x - x0, y);
        });
    };
    auto grassShade = [&](double x, double y) { return mix(grass, grassDark, 0.25 + 0.25 * std::sin(x * 0.4 + y * 0.3)); };
    // 1 grass and 2 grass with flowers
    for (int tile = 0; tile < 2; ++tile) {
        fill(tile, grassShade);
        speckle(p, tile * 32, 0, 1001u + tile, 40, {40, 100, 40, 255});
        speckle(p, tile * 32, 0, 2001u + tile, 20, {130, 200, 110, 255});
    }
    const Rgba petals[] = {{250, 240, 90, 255}, {250, 130, 170, 255}, {255, 255, 255, 255}};
    const int flowers[][2] = {{7, 8}, {22, 6}, {14, 18}, {26, 24}, {5, 26}};
    for (int i = 0; i < 5; ++i) {
        const int fx = 32 + flowers[i][0], fy = flowers[i][1];
        p.paint(fx - 3, fy - 3, 7, 7, [&](double x, double y, double& cover) {
            cover = std::clamp(2.6 - std::hypot(x - fx - 0.5, y - fy - 0.5), 0.0, 1.0);
            return std::hypot(x - fx - 0.5, y - fy - 0.5) < 1.2 ? Rgba{240, 170, 40, 255} : petals[i % 3];
        });
    }
    // 3 water: blue with light ripples
    fill(2, [&](double x, double y) {
        const double wave = std::sin(x * 0.35 + std::sin(y * 0.25) * 2) * std::sin(y * 0.5);
        return mix({40, 100, 200, 255}, {110, 170, 240, 255}, wave > 0.75 ? 1.0 : 0.15 + 0.1 * wave);
    });
    // 4 sand
    fill(3, [&](double x, double y) { return mix({230, 210, 150, 255}, {215, 190, 125, 255}, 0.5 + 0.5 * std::sin(x * 0.2 - y * 0.3)); });
    speckle(p, 96, 0, 3001u, 50, {180, 150, 95, 255});
    // 5 stone wall: bricks with mortar lines, lit from the top
    fill(4, [&](double x, double y) {
        const int row = int(y) / 8;
        const double bx = std::fmod(x + (row % 2) * 8, 16.0), by = std::fmod(y, 8.0);
        if (bx < 1 || by < 1) return Rgba{70, 70, 78, 255};
        Rgba c{140, 140, 150, 255};
        if (by < 2.5) c = scaled(c, 1.25);
        if (by > 6.5 || bx > 14.5) c = scaled(c, 0.75);
        return c;
    });
    // 6 a tree on grass: a trunk and a round crown with a highlight
    fill(5, grassShade);
    p.paint(160, 0, 32, 32, [&](double x, double y, double& cover) {
        const double lx = x - 160;
        const double trunk = (lx > 13 && lx < 19 && y > 18 && y < 30) ? 1.0 : 0.0;
        const double crown = std::clamp(12.5 - std::hypot(lx - 16, y - 13), 0.0, 1.0);
        cover = std::max(trunk, crown);
        if (crown <= 0) return Rgba{110, 70, 35, 255};
        const double light = std::clamp(1.0 - std::hypot(lx - 12, y - 9) / 12.0, 0.0, 1.0);
        return mix({25, 90, 35, 255}, {90, 170, 80, 255}, light);
    });
    // 7 a dirt path
    fill(6, [&](double x, double y) { return mix({160, 120, 75, 255}, {140, 100, 60, 255}, 0.5 + 0.5 * std::sin(x * 0.5 + y * 0.7)); });
    speckle(p, 192, 0, 4001u, 30, {110, 80, 50, 255});
    // 8 a wooden bridge for walking left and right: planks, rails, water above and below
    fill(7, [&](double x, double y) {
        if (y < 3 || y > 29) return Rgba{40, 100, 200, 255};
        if (y < 5 || y > 27) return Rgba{90, 55, 25, 255};
        return std::fmod(x, 8.0) < 1 ? Rgba{100, 65, 35, 255} : Rgba{175, 125, 70, 255};
    });
    return p;
}

/// The explorer: two 32 x 32 walking frames facing right (the game flips them to face left).
Picture explorer() {
    Picture p(64, 32);
    for (int frame = 0; frame < 2; ++frame) {
        const double x0 = frame * 32;
        p.paint(int(x0), 0, 32, 32, [&](double x, double y, double& cover) {
            const double lx = x - x0;
            // Legs apart in the first frame, together in the second.
            const double spread = frame == 0 ? 4 : 1.5;
            const double legs = std::max(roundedCover(lx, y, 15 - spread - 2, 22, 4, 9, 1.5),
                                         roundedCover(lx, y, 15 + spread - 2, 22, 4, 9, 1.5));
            const double body = roundedCover(lx, y, 9, 12, 14, 13, 4);
            const double head = std::clamp(6.5 - std::hypot(lx - 16, y - 8), 0.0, 1.0);
            const double pack = roundedCover(lx, y, 6, 13, 5, 9, 2);
            cover = std::max({legs, body, head, pack});
            if (head > 0) {
                if (std::hypot(lx - 19, y - 7) < 1.3) return Rgba{30, 30, 40, 255};  // the eye
                if (y < 5.5) return Rgba{200, 50, 40, 255};                         // a red cap
                return Rgba{250, 210, 170, 255};
            }
            if (body > 0) return mix({70, 140, 230, 255}, {40, 80, 170, 255}, (y - 12) / 13.0);
            if (pack > 0) return Rgba{140, 90, 40, 255};
            return Rgba{60, 50, 45, 255};
        });
    }
    return p;
}

/// A little flag that marks where the mouse was clicked, 32 x 32.
Picture flag() {
    Picture p(32, 32);
    p.paint(0, 0, 32, 32, [&](double x, double y, double& cover) {
        const double pole = (x > 7 && x < 10 && y > 2 && y < 30) ? 1.0 : 0.0;
        const double cloth = (x >= 10 && y > 3 && y < 17 && x < 26 - std::abs(y - 10) * 0.6) ? 1.0 : 0.0;
        cover = std::max(pole, cloth);
        return cloth > 0 ? mix({255, 90, 60, 255}, {200, 30, 30, 255}, (y - 3) / 14.0) : Rgba{90, 70, 50, 255};
    });
    return p;
}

/// Mono 16-bit PCM at 22050 Hz.
constexpr int kRate = 22050;

bool saveWav(const std::string& path, const std::vector<double>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto u32 = [&](std::uint32_t v) { out.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](std::uint16_t v) { out.put(char(v)).put(char(v >> 8)); };
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (double s : samples) u16(std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32000))));
    out.flush();
    if (!out) std::fprintf(stderr, "sample-assets: cannot write %s\n", path.c_str());
    return bool(out);
}

/// A tone whose frequency slides from f0 to f1 over `seconds`, with a fast attack and an
/// exponential decay; `square` mixes in a square wave for a brighter, retro sound.
std::vector<double> tone(double f0, double f1, double seconds, double volume, double square, double decay) {
    std::vector<double> out(std::size_t(seconds * kRate));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate, progress = t / seconds;
        phase += 2 * kPi * (f0 + (f1 - f0) * progress) / kRate;
        const double wave = (1 - square) * std::sin(phase) + square * (std::sin(phase) >= 0 ? 0.6 : -0.6);
        const double envelope = std::min(1.0, t * 400) * std::exp(-decay * t);
        out[i] = wave * envelope * volume;
    }
    return out;
}

std::vector<double> concat(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// A calm looping tune: a pentatonic melody over a bass line, eight bars of 1 second.
std::vector<double> music() {
    const double melody[] = {523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25, 440.00,
                             392.00, 440.00, 523.25, 587.33, 659.25, 587.33, 523.25, 0.0};
    const double bass[] = {130.81, 110.00, 174.61, 196.00, 130.81, 110.00, 174.61, 196.00};
    const double beat = 0.5;
    std::vector<double> out(std::size_t(16 * beat * kRate), 0.0);
    for (int n = 0; n < 16; ++n) {
        const std::size_t start = std::size_t(n * beat * kRate);
        if (melody[n] > 0) {
            const auto note = tone(melody[n], melody[n], beat, 0.22, 0.25, 5.0);
            for (std::size_t i = 0; i < note.size(); ++i) out[start + i] += note[i];
        }
        if (n % 2 == 0) {
            const auto low = tone(bass[n / 2], bass[n / 2], 2 * beat, 0.25, 0.0, 1.5);
            for (std::size_t i = 0; i < low.size() && start + i < out.size(); ++i) out[start + i] += low[i];
        }
    }
    // Fade the last few milliseconds so the loop joins without a click.
    for (std::size_t i = 0; i < 400; ++i) out[out.size() - 1 - i] *= double(i) / 400;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc == 3 ? argv[1] : "";
    if (which != "breakout" && which != "scroll") {
        std::fprintf(stderr, "usage: %s breakout|scroll FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[2]) + "/";
    if (which == "scroll") {
        bool ok = tiles().save(folder + "图块.png");
        ok = explorer().save(folder + "主角.png") && ok;
        ok = flag().save(folder + "旗子.png") && ok;
        return ok ? 0 : 1;
    }
    bool ok = paddle().save(folder + "挡板.png");
    ok = ball().save(folder + "球.png") && ok;
    ok = bricks().save(folder + "砖块.png") && ok;
    ok = sky().save(folder + "星空.png") && ok;
    ok = heart().save(folder + "心.png") && ok;
    ok = saveWav(folder + "挡板.wav", tone(330, 660, 0.08, 0.6, 0.5, 30)) && ok;
    ok = saveWav(folder + "砖块.wav", tone(1200, 900, 0.07, 0.5, 0.6, 45)) && ok;
    ok = saveWav(folder + "失球.wav", tone(440, 110, 0.5, 0.6, 0.4, 4)) && ok;
    ok = saveWav(folder + "过关.wav",
                 concat({tone(523.25, 523.25, 0.1, 0.5, 0.4, 12), tone(659.25, 659.25, 0.1, 0.5, 0.4, 12),
                         tone(783.99, 783.99, 0.1, 0.5, 0.4, 12), tone(1046.5, 1046.5, 0.3, 0.5, 0.4, 6)})) &&
         ok;
    ok = saveWav(folder + "音乐.wav", music()) && ok;
    return ok ? 0 : 1;
}
