// Views from the centre and the panorama against independent formulas: where a pixel's ray lands
// on the grid, which side the picture's right lies on, the seam, great-circle edges and
// perspective-correct colours near a pole, and whole images against a ray-triangle reference.
#include "sphere/sphere_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/mesh_render.h"
#include "sphere/panorama.h"
#include "tests/support/memory_limit.h"

namespace skyloom {
namespace {

using testing::AddressSpaceLimit;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;

// The gnomonic projection written out: image-plane point (u, v) of a camera at yaw psi and
// pitch theta sees latitude asin((v cos theta + sin theta) / sqrt(1 + u^2 + v^2)) and longitude
// psi + atan2(u, cos theta - v sin theta); then the grid point by the wrap's two formulas.
GridPoint ExpectedGridPoint(double yaw, double pitch, double fov, int width, int height, double px,
                            double py) {
  const double half = std::tan(fov / 2 * kRadians);
  const double u = (2 * px / width - 1) * half;
  const double v = (1 - 2 * py / height) * half * height / width;
  const double theta = pitch * kRadians;
  const double latitude =
      std::asin((v * std::cos(theta) + std::sin(theta)) / std::sqrt(1 + u * u + v * v)) / kRadians;
  double longitude = yaw + std::atan2(u, std::cos(theta) - v * std::sin(theta)) / kRadians;
  longitude = std::fmod(std::fmod(longitude + 180, 360) + 360, 360) - 180;
  return {320 + longitude / 360 * 640, 240 - latitude / 180 * 480};
}

TEST(SphereView, PixelRaysLandOnTheGridPointsOfTheGnomonicProjection) {
  struct Case {
    double yaw, pitch, fov;
    int width, height;
    double px, py;
  };
  const Case cases[] = {
      {0, 0, 90, 800, 600, 400, 300},       // the middle of the view: grid point (320, 240)
      {0, 0, 90, 800, 600, 800, 300},       // its right edge, 45 degrees right: (400, 240)
      {90, 0, 90, 800, 600, 400, 300},      // a quarter turn: (480, 240)
      {0, 90, 60, 640, 480, 320, 240},      // straight up: the top pole
      {30, 20, 90, 800, 600, 123.5, 77.5},  // somewhere up and to the left
      {-150, -45, 120, 1024, 512, 1000.5, 500.5},
      {179, 10, 30, 300, 200, 299.5, 0.5},   // across the seam
      {45, -80, 75, 400, 400, 10.5, 390.5},  // round the bottom pole
  };
  for (const Case& c : cases) {
    const ViewCamera camera = MakeViewCamera({c.yaw, c.pitch, c.fov}, c.width, c.height);
    const GridPoint actual = DirectionToGrid(PixelRay(camera, c.px, c.py));
    const GridPoint expected =
        ExpectedGridPoint(c.yaw, c.pitch, c.fov, c.width, c.height, c.px, c.py);
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << c.yaw << ", " << c.pitch;
    if (actual.y > 1e-9 && actual.y < 480 - 1e-9) {  // at a pole every x is the same point
      const double dx = std::remainder(actual.x - expected.x, 640);
      EXPECT_NEAR(dx, 0, 1e-9) << c.yaw << ", " << c.pitch;
    }
  }
  const ViewCamera straight = MakeViewCamera({}, 800, 600);
  const GridPoint right = DirectionToGrid(PixelRay(straight, 800, 300));
  EXPECT_NEAR(right.x, 400, 1e-9);
  EXPECT_NEAR(right.y, 240, 1e-9);
}

// Whole turns change nothing, however many: 1e19 degrees (a double exactly) is 280 modulo 360.
TEST(SphereView, TheYawIsTakenModulo360Exactly) {
  const std::pair<double, double> yaws[] = {{1e19, 280},    {-1e19, 80}, {1e15 + 0.5, 280.5},
                                            {720.25, 0.25}, {-90, 270},  {-360, 0}};
  for (const auto& [yaw, reduced] : yaws) {
    const ViewCamera turned = MakeViewCamera({yaw, 30, 90}, 80, 60);
    const ViewCamera expected = MakeViewCamera({reduced, 30, 90}, 80, 60);
    for (const auto& [actual, wanted] : {std::pair{turned.forward, expected.forward},
                                         {turned.right, expected.right},
                                         {turned.up, expected.up}}) {
      EXPECT_NEAR(actual.x, wanted.x, 1e-15) << yaw;
      EXPECT_NEAR(actual.y, wanted.y, 1e-15) << yaw;
      EXPECT_NEAR(actual.z, wanted.z, 1e-15) << yaw;
    }
  }
}

PlainMesh Triangle(PlainVertex a, PlainVertex b, PlainVertex c) {
  return {{a, b, c}, {PlainFace{{0, 1, 2}}}};
}

// Two faces of one colour over the grid rectangle [left, right] x [top, bottom].
void AddRectangle(PlainMesh* mesh, int left, int right, int top, int bottom, int r, int g, int b) {
  const auto first = static_cast<std::int32_t>(mesh->vertices.size());
  for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}}) {
    mesh->vertices.push_back({x, y, r, g, b});
  }
  mesh->faces.push_back({{first, first + 1, first + 2}});
  mesh->faces.push_back({{first + 1, first + 3, first + 2}});
}

std::string Rgb(const std::uint8_t* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(SphereView, PictureRightLiesToTheRightAndTheSeamColumnsMeetBehind) {
  PlainMesh mesh;
  AddRectangle(&mesh, 0, 20, 200, 280, 255, 0, 0);     // left side of the picture: red
  AddRectangle(&mesh, 619, 639, 200, 280, 0, 0, 255);  // right side: blue
  AddRectangle(&mesh, 330, 400, 200, 280, 0, 255, 0);  // right of the middle: green

  const Picture front = RenderView(mesh, MakeViewCamera({0, 0, 90}, 800, 600)).value();
  EXPECT_EQ(Rgb(front.Pixel(500, 300)), "0,255,0");  // not mirrored
  EXPECT_EQ(Rgb(front.Pixel(300, 300)), "0,0,0");

  // Facing the seam, column 639 (longitude 179.4375) lies 0.5625 degrees left of the middle, at
  // image x = 400 (1 - tan 0.5625) = 396.07; column 0 lies on it. In between the grid has no
  // column: no face covers those rays.
  const Picture seam = RenderView(mesh, MakeViewCamera({180, 0, 90}, 800, 600)).value();
  EXPECT_EQ(Rgb(seam.Pixel(395, 300)), "0,0,255");
  for (int x = 396; x < 400; ++x) EXPECT_EQ(Rgb(seam.Pixel(x, 300)), "0,0,0") << x;
  EXPECT_EQ(Rgb(seam.Pixel(400, 300)), "255,0,0");
}

// The colour seen straight along the direction of longitude and latitude (degrees): the middle
// pixel of a 3 x 3 view looking that way.
std::string ColourToward(const PlainMesh& mesh, double longitude, double latitude) {
  const Picture view = RenderView(mesh, MakeViewCamera({longitude, latitude, 30}, 3, 3)).value();
  return Rgb(view.Pixel(1, 1));
}

std::string ColourToward(const PlainMesh& mesh, const Direction& d) {
  return ColourToward(mesh, std::atan2(d.x, d.z) / kRadians,
                      std::atan2(d.y, std::hypot(d.x, d.z)) / kRadians);
}

Direction Blend(double w0, const Direction& p0, double w1, const Direction& p1, double w2,
                const Direction& p2) {
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x, w0 * p0.y + w1 * p1.y + w2 * p2.y,
          w0 * p0.z + w1 * p1.z + w2 * p2.z};
}

// Corners at longitude -90 and +90 on latitude 60, and at longitude 0 on latitude 30. The first
// two are half a turn apart, so the great circle between them runs over the pole: on the sphere
// the face reaches the pole, where on the flat grid it stops at row 80 (latitude 60).
TEST(SphereView, LargeFaceNearAPoleHasGreatCircleEdgesAndPerspectiveCorrectColours) {
  const PlainMesh mesh =
      Triangle({160, 80, 255, 0, 0}, {480, 80, 0, 255, 0}, {320, 160, 0, 0, 255});
  const Direction p0 = GridToDirection(160, 80), p1 = GridToDirection(480, 80),
                  p2 = GridToDirection(320, 160);

  EXPECT_NE(ColourToward(mesh, 0, 88), "0,0,0");    // between row 80 and the pole
  EXPECT_EQ(ColourToward(mesh, 180, 88), "0,0,0");  // beyond the pole
  EXPECT_EQ(ColourToward(mesh, 0, 20), "0,0,0");    // below the lowest corner
  RgbImage flat;
  RenderMesh(mesh, &flat);
  EXPECT_EQ(Rgb(flat.Pixel(320, 5)), "0,0,0");  // latitude 88 is outside the flat triangle

  // Along a blend of the corners' points the colour is the same blend of their colours: the
  // weights of the point on the flat triangle, not of the image.
  EXPECT_EQ(ColourToward(mesh, Blend(1, p0, 1, p1, 1, p2)), "85,85,85");
  EXPECT_EQ(ColourToward(mesh, Blend(0.4, p0, 0.4, p1, 0.2, p2)), "102,102,51");
  EXPECT_EQ(ColourToward(mesh, Blend(0.7, p0, 0.1, p1, 0.2, p2)), "179,26,51");
}

TEST(SphereView, FacesThatCoverNothingFromTheCentreDrawNothing) {
  const PlainMesh cases[] = {
      Triangle({0, 0, 255, 255, 255}, {639, 0, 255, 255, 255}, {320, 240, 255, 255, 255}),
      Triangle({100, 240, 255, 255, 255}, {300, 240, 255, 255, 255}, {200, 240, 255, 255, 255}),
      {{{0, 0, 255, 255, 255}}, {PlainFace{{0, 1, 2}}}},
      {{{0, 0, 255, 255, 255}, {639, 0, 255, 255, 255}}, {PlainFace{{0, 1, -1}}}},
  };
  for (const PlainMesh& mesh : cases) {
    for (double pitch : {90.0, 45.0, 0.0}) {
      const Picture view = RenderView(mesh, MakeViewCamera({0, pitch, 120}, 64, 48)).value();
      EXPECT_TRUE(std::all_of(view.rgb.begin(), view.rgb.end(), [](auto v) { return v == 0; }));
    }
  }
}

// The check that the view and the window's OpenGL drawing share: which faces name their
// vertices, and the levels that colours outside 0..255 are drawn with.
TEST(SphereFace, CornersMustNameVerticesAndColoursAreClampedToLevels) {
  const PlainMesh mesh =
      Triangle({300, 220, 300, -20, 128}, {340, 220, 300, -20, 128}, {320, 260, 300, -20, 128});
  EXPECT_EQ(ColourToward(mesh, 0, 0), "255,0,128");
  const struct {
    std::int32_t corners[3];
    bool named;
  } faces[] = {{{0, 1, 2}, true},   {{2, 0, 1}, true},          {{0, 1, 3}, false},
               {{-1, 1, 2}, false}, {{0, INT32_MIN, 2}, false}, {{0, 1, INT32_MAX}, false}};
  for (const auto& face : faces) {
    EXPECT_EQ(
        CornersNameVertices(mesh, PlainFace{{face.corners[0], face.corners[1], face.corners[2]}}),
        face.named)
        << face.corners[0] << "," << face.corners[1] << "," << face.corners[2];
  }
  const std::pair<std::int32_t, int> levels[] = {
      {INT32_MIN, 0}, {-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {INT32_MAX, 255}};
  for (const auto& [channel, level] : levels) EXPECT_EQ(ColourLevel(channel), level) << channel;
}

// The eight faces of an octahedron, corners on the axes (exact directions, so that the rays
// between two corners lie exactly on their edge): a ray on an edge is taken by exactly one of its
// two faces, and a ray inside a face by that face alone.
TEST(SphereFace, ARayOnASharedEdgeIsTakenByExactlyOneFace) {
  const Direction axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<SphereFace> faces;
  for (int x : {0, 1})
    for (int y : {2, 3})
      for (int z : {4, 5}) {
        faces.emplace_back();
        ASSERT_TRUE(faces.back().SetCorners(axes[x], axes[y], axes[z]));
      }
  std::vector<Direction> rays;
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b)
      if (a / 2 != b / 2)  // not opposite: an edge
        rays.push_back({axes[a].x + axes[b].x, axes[a].y + axes[b].y, axes[a].z + axes[b].z});
  for (double x : {1.0, -1.0})
    for (double y : {0.5, -2.0}) rays.push_back({x, y, 0.25});
  for (const Direction& ray : rays) {
    int takers = 0;
    for (const SphereFace& face : faces) {
      std::uint8_t rgb[3];
      takers += face.Shade(ray, rgb);
    }
    EXPECT_EQ(takers, 1) << ray.x << ", " << ray.y << ", " << ray.z;
  }
}

// With 64 MB to spare, neither a view of 8192 x 8192 pixels (192 MB) nor a panorama of 8192 x 4096
// (96 MB) fits: each fails with its size, nothing thrown.
TEST(SphereView, DrawingsBeyondTheMemoryLeftFailWithTheirSize) {
  const PlainMesh mesh =
      Triangle({300, 220, 255, 0, 0}, {340, 220, 255, 0, 0}, {320, 260, 255, 0, 0});
  std::optional<Result<Picture>> view, panorama;
  {
    const AddressSpaceLimit limit(rlim_t{64} << 20);
    view.emplace(RenderView(mesh, MakeViewCamera({}, 8192, 8192)));
    panorama.emplace(RenderPanorama(mesh, 8192));
  }
  ASSERT_FALSE(view->ok());
  EXPECT_EQ(view->status().message(), "not enough memory for a 8192x8192 view");
  ASSERT_FALSE(panorama->ok());
  EXPECT_EQ(panorama->status().message(), "not enough memory for a 8192x4096 panorama");
  // With the memory back, the same drawings are made.
  EXPECT_TRUE(RenderView(mesh, MakeViewCamera({}, 8192, 8192)).ok());
  EXPECT_TRUE(RenderPanorama(mesh, 8192).ok());
}

// The reference: every pixel against every face by the Moller-Trumbore ray-triangle test from the
// centre, later faces over earlier ones, colours by the hit point's barycentric weights.
bool Hit(const Direction& d, const Direction p[3], double* u, double* v) {
  auto sub = [](const Direction& a, const Direction& b) {
    return Direction{a.x - b.x, a.y - b.y, a.z - b.z};
  };
  auto cross = [](const Direction& a, const Direction& b) {
    return Direction{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](const Direction& a, const Direction& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  };
  const Direction e1 = sub(p[1], p[0]), e2 = sub(p[2], p[0]);
  const Direction h = cross(d, e2);
  const double det = dot(e1, h);
  if (std::abs(det) < 1e-15) return false;
  const Direction s = sub({0, 0, 0}, p[0]);
  *u = dot(s, h) / det;
  const Direction q = cross(s, e1);
  *v = dot(d, q) / det;
  const double t = dot(e2, q) / det;
  return *u >= 0 && *v >= 0 && *u + *v <= 1 && t > 0;
}

template <typename RayOf>
Picture ReferenceImage(const PlainMesh& mesh, int width, int height, RayOf rayOf) {
  Picture image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Direction d = rayOf(x, y);
      for (const PlainFace& f : mesh.faces) {
        Direction p[3];
        for (int i = 0; i < 3; ++i) {
          const PlainVertex& c = mesh.vertices[f.corners[i]];
          p[i] = GridToDirection(c.x, c.y);
        }
        double u, v;
        if (!Hit(d, p, &u, &v)) continue;
        for (int ch = 0; ch < 3; ++ch) {
          auto channel = [&](int i) {
            const PlainVertex& c = mesh.vertices[f.corners[i]];
            return ch == 0 ? c.red : ch == 1 ? c.green : c.blue;
          };
          const double value = (1 - u - v) * channel(0) + u * channel(1) + v * channel(2);
          image.Pixel(x, y)[ch] = static_cast<std::uint8_t>(std::lround(value));
        }
      }
    }
  }
  return image;
}

// A triangulation of the whole grid with cells of uneven sizes (large ones near the poles and the
// seam) cut along random diagonals, random colours.
PlainMesh RandomGridMesh() {
  std::mt19937 random(7);
  std::uniform_int_distribution colour(0, 255);
  const int xs[] = {0, 37, 120, 200, 320, 333, 410, 520, 600, 639};
  const int ys[] = {0, 30, 90, 200, 240, 300, 420, 479};
  PlainMesh mesh;
  for (int y : ys) {
    for (int x : xs)
      mesh.vertices.push_back({x, y, colour(random), colour(random), colour(random)});
  }
  const int columns = std::size(xs);
  for (int r = 0; r + 1 < static_cast<int>(std::size(ys)); ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      if (random() % 2) {
        mesh.faces.push_back({{a, d, b}});
        mesh.faces.push_back({{b, d, e}});
      } else {
        mesh.faces.push_back({{a, e, b}});
        mesh.faces.push_back({{a, d, e}});
      }
    }
  }
  return mesh;
}

// Coverage may differ where a ray grazes an edge, colours by one level of rounding.
void ExpectNearlyEqual(const Picture& actual, const Picture& expected, const char* what) {
  ASSERT_EQ(actual.rgb.size(), expected.rgb.size());
  int off = 0;
  for (std::size_t i = 0; i < actual.rgb.size(); ++i) {
    off += std::abs(actual.rgb[i] - expected.rgb[i]) > 1;
  }
  EXPECT_LE(off, static_cast<int>(actual.rgb.size() / 1000)) << what;
}

TEST(SphereView, WholeViewsMatchTheRayTriangleReference) {
  const PlainMesh mesh = RandomGridMesh();
  const Look looks[] = {{0, 0, 90}, {180, 5, 60}, {-70, 85, 120}, {20, -90, 100}, {95, 30, 30}};
  for (const Look& look : looks) {
    const ViewCamera camera = MakeViewCamera(look, 160, 120);
    const Picture reference = ReferenceImage(
        mesh, 160, 120, [&](int x, int y) { return PixelRay(camera, x + 0.5, y + 0.5); });
    ExpectNearlyEqual(RenderView(mesh, camera).value(), reference, "view");
  }
}

TEST(Panorama, MatchesTheRayTriangleReferenceAndIsLaidOutAsTheGrid) {
  const PlainMesh mesh = RandomGridMesh();
  const Picture panorama = RenderPanorama(mesh, 256).value();
  ASSERT_EQ(panorama.width, 256);
  ASSERT_EQ(panorama.height, 128);
  const Picture reference = ReferenceImage(mesh, 256, 128, [](int x, int y) {
    return GridToDirection((x + 0.5) * 2.5, (y + 0.5) * 3.75);
  });
  ExpectNearlyEqual(panorama, reference, "panorama");

  // Its middle column faces yaw 0: the colour seen straight ahead.
  PlainMesh middle;
  AddRectangle(&middle, 300, 340, 220, 260, 10, 200, 30);
  EXPECT_EQ(Rgb(RenderPanorama(middle, 2048)->Pixel(1024, 512)), "10,200,30");
  EXPECT_EQ(Rgb(RenderPanorama(middle, 2048)->Pixel(0, 512)), "0,0,0");
}

// The faces as their own hit test sees them at every pixel, later over earlier: what a drawing
// that bounds each face's rows and columns must give pixel for pixel.
template <typename RayOf>
Picture EveryPixel(const PlainMesh& mesh, int width, int height, RayOf rayOf) {
  Picture image(width, height);
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (!face.Set(mesh, corners)) continue;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t rgb[3];
        if (face.Shade(rayOf(x, y), rgb)) std::copy(rgb, rgb + 3, image.Pixel(x, y));
      }
    }
  }
  return image;
}

int PixelsApart(const Picture& a, const Picture& b) {
  int apart = 0;
  for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i += 3) {
    apart += !std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i]);
  }
  return apart + static_cast<int>(std::max(a.rgb.size(), b.rgb.size()) -
                                  std::min(a.rgb.size(), b.rgb.size())) /
                     3;
}

int LitPixels(const Picture& image) {
  int lit = 0;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    lit += image.rgb[i] != 0 || image.rgb[i + 1] != 0 || image.rgb[i + 2] != 0;
  }
  return lit;
}

// Faces thin on the grid, each a colour of its own, that a row meets in a few pixels, in two
// pieces, across the seam or all round a pole.
PlainMesh ThinFaces() {
  const GridPoint corners[][3] = {
      {{10, 20}, {630, 460}, {631, 460}},    // across the grid's diagonal
      {{170, 200}, {470, 200}, {470, 201}},  // arching to latitude 70: rows meet it twice
      {{40, 30}, {600, 30}, {600, 31}},      // over the top pole's cap, across the seam
      {{630, 100}, {10, 300}, {11, 300}},    // across the seam
      {{100, 0}, {300, 200}, {301, 200}},    // a corner on the top pole
      {{0, 10}, {320, 10}, {320, 12}},       // an edge over the top pole
      {{0, 450}, {213, 450}, {426, 450}},    // round the bottom pole
      {{0, 240}, {320, 241}, {321, 241}},    // corners nearly half the sphere apart
      {{300, 470}, {340, 479}, {341, 479}},  // down to the bottom pole row
  };
  PlainMesh mesh;
  int colour = 30;
  for (const auto& face : corners) {
    const auto first = static_cast<std::int32_t>(mesh.vertices.size());
    for (const GridPoint& p : face) {
      mesh.vertices.push_back({static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y),
                               colour, 255 - colour, 90});
    }
    mesh.faces.push_back({{first, first + 1, first + 2}});
    colour += 25;
  }
  return mesh;
}

TEST(SphereView, EdgesBoundingEachRowKeepEveryPixelOfLongThinFaces) {
  const PlainMesh mesh = ThinFaces();
  const Look looks[] = {{0, 0, 120}, {180, 60, 120}, {-90, -80, 100}, {10, 88, 30}, {90, 20, 60}};
  for (const Look& look : looks) {
    const ViewCamera camera = MakeViewCamera(look, 160, 120);
    const Picture view = RenderView(mesh, camera).value();
    const Picture every = EveryPixel(
        mesh, 160, 120, [&](int x, int y) { return PixelRay(camera, x + 0.5, y + 0.5); });
    EXPECT_GT(LitPixels(every), 0) << look.yawDegrees << ", " << look.pitchDegrees;
    EXPECT_EQ(PixelsApart(view, every), 0) << look.yawDegrees << ", " << look.pitchDegrees;
  }
  const Picture panorama = RenderPanorama(mesh, 512).value();
  const Picture every = EveryPixel(mesh, 512, 256, [](int x, int y) {
    return GridToDirection((x + 0.5) * (640.0 / 512), (y + 0.5) * (480.0 / 256));
  });
  EXPECT_GT(LitPixels(every), 512 * 256 / 20);
  EXPECT_EQ(PixelsApart(panorama, every), 0);
}

// Faces as thin on the grid whose corners lie nearly half the sphere apart each cover a sixth of
// it: 100000 of them would take minutes to draw, and the drawings give up instead. Faces thin on
// the sphere too cost the pixels along them, not their boxes: a thousand long ones are drawn.
TEST(SphereView, DrawingsGiveUpOnFacesThatCoverTheSphereManyTimesOver) {
  PlainMesh lunes;
  lunes.vertices = {{0, 240, 200, 100, 50}, {320, 241, 200, 100, 50}, {321, 241, 200, 100, 50}};
  lunes.faces.assign(100000, PlainFace{{0, 1, 2}});
  const Result<Picture> view = RenderView(lunes, MakeViewCamera({0, 0, 90}, 800, 600));
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.status().message(),
            "the polygons cover the 800x600 view many times over, where a mesh made from a "
            "picture covers it once");
  const Result<Picture> panorama = RenderPanorama(lunes);
  ASSERT_FALSE(panorama.ok());
  EXPECT_EQ(panorama.status().message(),
            "the polygons cover the 2048x1024 panorama many times over, where a mesh made from a "
            "picture covers it once");
  lunes.faces.resize(1);
  EXPECT_TRUE(RenderView(lunes, MakeViewCamera({0, 0, 90}, 800, 600)).ok());
  EXPECT_TRUE(RenderPanorama(lunes).ok());

  PlainMesh slivers;
  for (int k = 0; k < 1000; ++k) {
    const int x = k % 600;
    slivers.vertices.push_back({x, 10, 255, 255, 255});
    slivers.vertices.push_back({639 - x, 470, 255, 255, 255});
    slivers.vertices.push_back({638 - x, 470, 255, 255, 255});
    slivers.faces.push_back({{3 * k, 3 * k + 1, 3 * k + 2}});
  }
  EXPECT_TRUE(RenderView(slivers, MakeViewCamera({0, 0, 90}, 800, 600)).ok());
  EXPECT_TRUE(RenderPanorama(slivers).ok());
}

}  // namespace
}  // namespace skyloom
