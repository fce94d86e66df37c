#include "core/color_distance.h"

#include <array>
#include <cmath>

#include "core/enum_names.h"

namespace ty {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// The white that the sRGB matrix gives for R = G = B = 1, so that a grey has no chroma in L*a*b*.
constexpr double kWhiteX = 0.9505, kWhiteY = 1.0, kWhiteZ = 1.0890;

double LinearOfEncoded(uint32_t byte) {
  const double v = byte / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Every channel value 0..255 taken out of the transfer curve once; a picture asks for thousands of
// colours.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> values{};
    for (uint32_t i = 0; i < 256; ++i) values[i] = LinearOfEncoded(i);
    return values;
  }();
  return table;
}

double LabF(double t) {
  constexpr double kDelta = 6.0 / 29.0;
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}

double Euclid(const ColorPoint& a, const ColorPoint& b) {
  const double d0 = a.c0 - b.c0, d1 = a.c1 - b.c1, d2 = a.c2 - b.c2;
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// A hue angle in degrees, 0..360; an achromatic colour's is 0.
double HueDegrees(double b, double aPrime) {
  if (b == 0 && aPrime == 0) return 0;
  const double h = Degrees(std::atan2(b, aPrime));
  return h < 0 ? h + 360 : h;
}

constexpr EnumName<ColorMetric> kMetricNames[] = {
    {ColorMetric::kOklab, "oklab"}, {ColorMetric::kCiede2000, "ciede2000"}, {ColorMetric::kRgb, "rgb"}};

}  // namespace

std::optional<ColorMetric> ColorMetricNamed(std::string_view name) { return ValueNamed(kMetricNames, name); }

std::string_view ColorMetricName(ColorMetric metric) { return NameOf(kMetricNames, metric); }

ColorPoint XyzOfSrgb(uint32_t rgb) {
  const auto& linear = LinearTable();
  const double r = linear[(rgb >> 16) & 0xFF], g = linear[(rgb >> 8) & 0xFF], b = linear[rgb & 0xFF];
  return ColorPoint{0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                    0.0193 * r + 0.1192 * g + 0.9505 * b};
}

ColorPoint OklabOfXyz(const ColorPoint& xyz) {
  // A cube root of its own sign: colours outside the visible gamut give negative cone responses.
  const double l = std::cbrt(0.8189330101 * xyz.c0 + 0.3618667424 * xyz.c1 - 0.1288597137 * xyz.c2);
  const double m = std::cbrt(0.0329845436 * xyz.c0 + 0.9293118715 * xyz.c1 + 0.0361456387 * xyz.c2);
  const double s = std::cbrt(0.0482003018 * xyz.c0 + 0.2643662691 * xyz.c1 + 0.6338517070 * xyz.c2);
  return ColorPoint{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                    1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                    0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

ColorPoint CieLabOfXyz(const ColorPoint& xyz) {
  const double fx = LabF(xyz.c0 / kWhiteX), fy = LabF(xyz.c1 / kWhiteY), fz = LabF(xyz.c2 / kWhiteZ);
  return ColorPoint{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

ColorPoint ColorPointOf(ColorMetric metric, uint32_t rgb) {
  switch (metric) {
    case ColorMetric::kOklab: {
      const ColorPoint lab = OklabOfXyz(XyzOfSrgb(rgb));
      return ColorPoint{lab.c0 * 100, lab.c1 * 100, lab.c2 * 100};
    }
    case ColorMetric::kCiede2000:
      return CieLabOfXyz(XyzOfSrgb(rgb));
    case ColorMetric::kRgb:
      break;
  }
  return ColorPoint{static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                    static_cast<double>(rgb & 0xFF)};
}

double Ciede2000(const ColorPoint& lab1, const ColorPoint& lab2) {
  const double c1 = std::hypot(lab1.c1, lab1.c2), c2 = std::hypot(lab2.c1, lab2.c2);
  const double cMean7 = std::pow((c1 + c2) / 2, 7);
  const double pow25To7 = 6103515625.0;  // 25^7
  const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + pow25To7)));
  const double a1 = (1 + g) * lab1.c1, a2 = (1 + g) * lab2.c1;
  const double cp1 = std::hypot(a1, lab1.c2), cp2 = std::hypot(a2, lab2.c2);
  const double h1 = HueDegrees(lab1.c2, a1), h2 = HueDegrees(lab2.c2, a2);

  const double deltaL = lab2.c0 - lab1.c0;
  const double deltaC = cp2 - cp1;
  double deltaHue = 0;
  if (cp1 * cp2 != 0) {
    deltaHue = h2 - h1;
    if (deltaHue > 180) deltaHue -= 360;
    if (deltaHue < -180) deltaHue += 360;
  }
  const double deltaH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(deltaHue) / 2);

  const double lMean = (lab1.c0 + lab2.c0) / 2;
  const double cpMean = (cp1 + cp2) / 2;
  double hMean = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::fabs(h1 - h2) <= 180) {
      hMean = (h1 + h2) / 2;
    } else if (h1 + h2 < 360) {
      hMean = (h1 + h2 + 360) / 2;
    } else {
      hMean = (h1 + h2 - 360) / 2;
    }
  }

  const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                   0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
  const double deltaTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double cpMean7 = std::pow(cpMean, 7);
  const double rc = 2 * std::sqrt(cpMean7 / (cpMean7 + pow25To7));
  const double lFromMid2 = (lMean - 50) * (lMean - 50);
  const double sl = 1 + 0.015 * lFromMid2 / std::sqrt(20 + lFromMid2);
  const double sc = 1 + 0.045 * cpMean;
  const double sh = 1 + 0.015 * cpMean * t;
  const double rt = -std::sin(Radians(2 * deltaTheta)) * rc;

  const double l = deltaL / sl, c = deltaC / sc, h = deltaH / sh;
  return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

double ColorDistance(ColorMetric metric, const ColorPoint& a, const ColorPoint& b) {
  return metric == ColorMetric::kCiede2000 ? Ciede2000(a, b) : Euclid(a, b);
}

double ColorDistance(ColorMetric metric, uint32_t rgbA, uint32_t rgbB) {
  return ColorDistance(metric, ColorPointOf(metric, rgbA), ColorPointOf(metric, rgbB));
}

}  // namespace ty
