// Game View's OpenGL drawing: buffers of the corners' directions and colours, one small shader,
// the camera's matrix.
#include "app/game_view_painter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "mesh/grid.h"
#include "sphere/sphere_face.h"
#include "sphere/wrap.h"

namespace skyloom {
namespace {

// The log of a shader (`isProgram` false) or a program, without its closing line ends.
std::string LogOf(QOpenGLFunctions* gl, GLuint object, bool isProgram) {
  // Asks for the log's length first and allocates at least one byte, so data() points at a
  // writable buffer even when the driver reports 0. The buffer is then cut to the count actually
  // written.
  GLint length = 0;
  if (isProgram) {
    gl->glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    gl->glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  GLsizei written = 0;
  if (isProgram) {
    gl->glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
  } else {
    gl->glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
  }
  log.resize(static_cast<std::size_t>(std::max(written, 0)));
  while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' ')) {
    log.pop_back();
  }
  return log.empty() ? "(the driver gave no log)" : log;
}

// Passes each corner's colour through and projects its direction as a point at w = 1;
// ViewProjection puts the depth along forward into w.
const char* const kVertexShader = R"(#version 120
attribute vec3 direction;
attribute vec3 colour;
uniform mat4 viewProjection;
varying vec3 shade;
void main() {
  shade = colour;
  gl_Position = viewProjection * vec4(direction, 1.0);
}
)";

// Varyings are blended perspective-correctly: the colours across the flat triangle.
const char* const kFragmentShader = R"(#version 120
varying vec3 shade;
void main() {
  gl_FragColor = vec4(shade, 1.0);
}
)";

// Sixteen bytes per vertex. The colour is read as three unsigned bytes normalised to 0..1 (255
// becomes 1.0); spare only pads the record.
struct MeshPoint {
  GLfloat x, y, z;
  GLubyte red, green, blue, spare;
};

// Guide lines carry no colour array; Paint gives them a constant colour with glVertexAttrib3f.
struct GuidePoint {
  GLfloat x, y, z;
};

// Every point drawn lies within the unit sphere around the camera, so the far plane at 2 clips
// nothing; the near plane lies so close that only faces seen edge-on reach it. No depth test is
// made, so the depth range costs no precision that matters.
constexpr double kNear = 1e-4;
constexpr double kFar = 2;

// The guide lines follow their circles in steps of 2 degrees, finer than a pixel's bend at any
// field of view the window offers.
constexpr int kGuideSteps = 90;
// This gives 360 / 30 = 12 meridians and 180 / 30 - 1 = 5 parallels, since the poles get none.
constexpr int kGridDegrees = 30;

// Clip coordinates of direction p: x = p.right / halfWidth, y = p.up / halfHeight, w = p.forward,
// and z from the depth along forward, as a frustum of the camera's half extents gives them.
// Column-major, as OpenGL reads it.
void ViewProjection(const ViewCamera& camera, GLfloat matrix[16]) {
  // Row r of the matrix is stored at matrix[4 * column + r]. The row for w is forward itself, so
  // the perspective divide is by the depth along forward.
  const Direction rows[3] = {camera.right, camera.up, camera.forward};
  const double scale[2] = {1 / camera.halfWidth, 1 / camera.halfHeight};
  // After the divide, z = depthScale + depthOffset / forward. This is -1 at forward = kNear and 1
  // at forward = kFar. For x, a direction whose right component equals halfWidth times its forward
  // component lands at x = 1, the viewport's right edge.
  const double depthScale = (kFar + kNear) / (kFar - kNear);
  const double depthOffset = -2 * kFar * kNear / (kFar - kNear);
  auto set = [&](int row, const Direction& d, double factor, double offset) {
    matrix[0 + row] = static_cast<GLfloat>(d.x * factor);
    matrix[4 + row] = static_cast<GLfloat>(d.y * factor);
    matrix[8 + row] = static_cast<GLfloat>(d.z * factor);
    matrix[12 + row] = static_cast<GLfloat>(offset);
  };
  set(0, rows[0], scale[0], 0);
  set(1, rows[1], scale[1], 0);
  set(2, rows[2], depthScale, depthOffset);
  set(3, rows[2], 1, 0);
}

// Turns grid coordinates into a unit direction with the same mapping the mesh vertices use, so the
// guide lines lie on the mesh.
GuidePoint GuideAt(double gridX, double gridY) {
  const Direction d = GridToDirection(gridX, gridY);
  return {static_cast<GLfloat>(d.x), static_cast<GLfloat>(d.y), static_cast<GLfloat>(d.z)};
}

}  // namespace

const GameViewShaders kGameViewShaders = {kVertexShader, kFragmentShader};

Status GameViewPainter::Initialize(const GameViewShaders& shaders) {
  initializeOpenGLFunctions();
  // Set before any compiling, so that after a failure Paint still clears the frame and Release
  // still runs. program_ stays 0, so Paint stops after the clear.
  initialized_ = true;
  // A shader, or 0 with `failure` set to the compiler's log.
  Status failure = Status::Ok();
  auto compile = [&](GLenum kind, const char* source, const char* name) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      failure = Status::Error(std::string("the ") + name +
                              " shader does not compile: " + LogOf(this, shader, false));
      glDeleteShader(shader);
      return GLuint{0};
    }
    return shader;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, shaders.vertex, "vertex");
  // The fragment shader is compiled only after the vertex shader succeeds, so `failure` holds the
  // first error. A failing compile has already deleted its own shader.
  const GLuint fragment =
      vertex == 0 ? 0 : compile(GL_FRAGMENT_SHADER, shaders.fragment, "fragment");
  if (fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    return failure;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  // Deleting the shaders after linking is allowed: the program keeps what it linked.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    failure = Status::Error("the shaders do not link: " + LogOf(this, program_, true));
    // Deletes the failed program and sets program_ back to 0. The buffer names are still 0 at this
    // point, and glDeleteBuffers ignores zero names.
    Release();
    return failure;
  }
  matrixLocation_ = glGetUniformLocation(program_, "viewProjection");
  directionLocation_ = glGetAttribLocation(program_, "direction");
  colourLocation_ = glGetAttribLocation(program_, "colour");

  GLuint buffers[4];
  // The mesh, face, edge and guide buffers are named together, so Release can delete all four with
  // one call.
  glGenBuffers(4, buffers);
  meshBuffer_ = buffers[0], faceBuffer_ = buffers[1], edgeBuffer_ = buffers[2];
  guideBuffer_ = buffers[3];

  // The seam: the meridian of grid x = 0, pole to pole. The grid: meridians and parallels every
  // 30 degrees, as segments of 2 degrees.
  std::vector<GuidePoint> guides;
  // The seam is 91 points from grid y = 0 to kGridHeight at x = 0, drawn as a single line strip.
  for (int step = 0; step <= kGuideSteps; ++step) {
    guides.push_back(GuideAt(0, static_cast<double>(kGridHeight) * step / kGuideSteps));
  }
  seamPoints_ = static_cast<GLsizei>(guides.size());
  const int meridians = 360 / kGridDegrees, parallels = 180 / kGridDegrees - 1;
  for (int m = 0; m < meridians; ++m) {
    const double x = static_cast<double>(kGridWidth) * m / meridians;
    // Each meridian is 90 separate segments of two endpoints each, drawn with GL_LINES, so
    // neighbouring meridians are never joined.
    for (int step = 0; step < kGuideSteps; ++step) {
      guides.push_back(GuideAt(x, static_cast<double>(kGridHeight) * step / kGuideSteps));
      guides.push_back(GuideAt(x, static_cast<double>(kGridHeight) * (step + 1) / kGuideSteps));
    }
  }
  for (int p = 1; p <= parallels; ++p) {
    // Parallels lie at kGridHeight * p / 6 for p = 1..5; the poles are left out.
    const double y = static_cast<double>(kGridHeight) * p / (parallels + 1);
    // Each parallel is 180 segments of 2 degrees across the full grid width.
    for (int step = 0; step < 2 * kGuideSteps; ++step) {
      guides.push_back(GuideAt(static_cast<double>(kGridWidth) * step / (2 * kGuideSteps), y));
      guides.push_back(
          GuideAt(static_cast<double>(kGridWidth) * (step + 1) / (2 * kGuideSteps), y));
    }
  }
  // The grid has 12 * 180 + 5 * 360 = 3960 points, stored after the seam's 91.
  gridPoints_ = static_cast<GLsizei>(guides.size()) - seamPoints_;
  glBindBuffer(GL_ARRAY_BUFFER, guideBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(guides.size() * sizeof(GuidePoint)),
               guides.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return Status::Ok();
}

void GameViewPainter::SetMesh(const PlainMesh& mesh) {
  // Does nothing before Initialize, where no GL functions are resolved.
  if (!initialized_) return;
  std::vector<MeshPoint> points;
  std::vector<Direction> directions;
  points.reserve(mesh.vertices.size());
  directions.reserve(mesh.vertices.size());
  for (const PlainVertex& v : mesh.vertices) {
    // Every vertex is uploaded, including unused ones, so the faces' indices stay the mesh's own
    // vertex numbers.
    const Direction d = GridToDirection(v.x, v.y);
    directions.push_back(d);
    points.push_back({static_cast<GLfloat>(d.x), static_cast<GLfloat>(d.y),
                      static_cast<GLfloat>(d.z), ColourLevel(v.red), ColourLevel(v.green),
                      ColourLevel(v.blue), 0});
  }
  faces_.clear();
  edges_.clear();
  // Edges are listed again, lazily, by the first frame that draws them.
  edgesListed_ = false;
  for (const PlainFace& face : mesh.faces) {
    SphereFace onSphere;
    // A face is dropped when a corner names no vertex or when SphereFace refuses its corners. The
    // || evaluates CornersNameVertices first, so `directions` is indexed only with valid corners.
    if (!CornersNameVertices(mesh, face) ||
        !onSphere.SetCorners(directions[static_cast<std::size_t>(face.corners[0])],
                             directions[static_cast<std::size_t>(face.corners[1])],
                             directions[static_cast<std::size_t>(face.corners[2])])) {
      continue;
    }
    // firstEdge and edgeCount start at 0; ListEdges fills them in.
    faces_.push_back({{static_cast<GLuint>(face.corners[0]), static_cast<GLuint>(face.corners[1]),
                       static_cast<GLuint>(face.corners[2])},
                      onSphere.Bounds(),
                      0,
                      0});
  }
  glBindBuffer(GL_ARRAY_BUFFER, meshBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(MeshPoint)),
               points.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Packs each edge as smaller index << 32 | larger, so (7, 3) and (3, 7) share one key. The first
// face that meets an edge appends it. A face's new edges go onto edges_ one after another, so
// pairs firstEdge .. firstEdge + edgeCount - 1 are exactly those edges, 0 to 3 of them.
void GameViewPainter::ListEdges() {
  std::unordered_set<std::uint64_t> listed;
  listed.reserve(3 * faces_.size());
  for (Face& face : faces_) {
    face.firstEdge = static_cast<int>(edges_.size() / 2);
    for (int i = 0; i < 3; ++i) {
      const GLuint a = face.corners[i], b = face.corners[(i + 1) % 3];
      if (listed.insert(std::uint64_t{std::min(a, b)} << 32 | std::max(a, b)).second) {
        edges_.push_back(a);
        edges_.push_back(b);
        ++face.edgeCount;
      }
    }
  }
  edgesListed_ = true;
}

// The stride selects the record layout: 16-byte MeshPoint or 12-byte GuidePoint. Without colours
// the colour array is switched off, so the constant set by glVertexAttrib3f applies instead.
void GameViewPainter::BindPoints(GLuint buffer, bool coloured) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = coloured ? sizeof(MeshPoint) : sizeof(GuidePoint);
  glEnableVertexAttribArray(static_cast<GLuint>(directionLocation_));
  glVertexAttribPointer(static_cast<GLuint>(directionLocation_), 3, GL_FLOAT, GL_FALSE, stride,
                        nullptr);
  if (coloured) {
    glEnableVertexAttribArray(static_cast<GLuint>(colourLocation_));
    glVertexAttribPointer(static_cast<GLuint>(colourLocation_), 3, GL_UNSIGNED_BYTE, GL_TRUE,
                          stride, reinterpret_cast<const void*>(offsetof(MeshPoint, red)));
  } else {
    glDisableVertexAttribArray(static_cast<GLuint>(colourLocation_));
  }
}

void GameViewPainter::Paint(const ViewCamera& camera, const GameViewLines& lines) {
  if (!initialized_) return;
  glViewport(0, 0, camera.width, camera.height);
  // No depth test and no culling: faces are drawn in list order, later ones over earlier ones,
  // whichever side faces the camera.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Reached after a failed Initialize: the frame stays cleared to black.
  if (program_ == 0) return;
  glUseProgram(program_);
  GLfloat matrix[16];
  ViewProjection(camera, matrix);
  glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, matrix);

  // The faces (and their edges) that may be seen, in order: a software renderer would otherwise
  // spend most of the frame setting up and clipping the faces behind the camera.
  if (lines.edges && !edgesListed_) ListEdges();
  frameFaces_.clear();
  frameEdges_.clear();
  for (const Face& face : faces_) {
    // Faces whose bounding cap cannot reach the view are skipped, together with the edges they
    // own.
    if (!MayBeSeen(camera, face.bounds)) continue;
    frameFaces_.insert(frameFaces_.end(), face.corners, face.corners + 3);
    if (lines.edges) {
      // Indexed by 2 * firstEdge because edges_ holds two indices per edge.
      frameEdges_.insert(frameEdges_.end(), edges_.begin() + 2 * face.firstEdge,
                         edges_.begin() + 2 * (face.firstEdge + face.edgeCount));
    }
  }
  BindPoints(meshBuffer_, true);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, faceBuffer_);
  // Refilled every frame with GL_STREAM_DRAW, because the set of faces seen changes with the
  // camera.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(frameFaces_.size() * sizeof(GLuint)), frameFaces_.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(frameFaces_.size()), GL_UNSIGNED_INT, nullptr);
  if (lines.edges) {
    glDisableVertexAttribArray(static_cast<GLuint>(colourLocation_));
    // The colour array is switched off so this constant grey colours every edge.
    glVertexAttrib3f(static_cast<GLuint>(colourLocation_), 0.78f, 0.78f, 0.78f);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(frameEdges_.size() * sizeof(GLuint)), frameEdges_.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_LINES, static_cast<GLsizei>(frameEdges_.size()), GL_UNSIGNED_INT, nullptr);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  BindPoints(guideBuffer_, false);
  if (lines.grid) {
    glVertexAttrib3f(static_cast<GLuint>(colourLocation_), 0.25f, 0.45f, 0.85f);
    // The grid starts right after the seam's points in the same buffer.
    glDrawArrays(GL_LINES, seamPoints_, gridPoints_);
  }
  if (lines.seam) {
    glVertexAttrib3f(static_cast<GLuint>(colourLocation_), 1.0f, 0.3f, 0.2f);
    // The seam is drawn last, so it lies over the grid and the edges.
    glDrawArrays(GL_LINE_STRIP, 0, seamPoints_);
  }
  // Leaves no attribute array, buffer or program bound for whatever else draws in this context.
  glDisableVertexAttribArray(static_cast<GLuint>(directionLocation_));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
}

// Before Initialize, does nothing. Afterwards, zeroes the names it deletes, so a second call
// deletes only zeros, which GL ignores. The face and edge lists are cleared, so Paint draws no
// mesh until the next SetMesh.
void GameViewPainter::Release() {
  if (!initialized_) return;
  if (program_ != 0) glDeleteProgram(program_);
  program_ = 0;
  const GLuint buffers[4] = {meshBuffer_, faceBuffer_, edgeBuffer_, guideBuffer_};
  glDeleteBuffers(4, buffers);
  meshBuffer_ = faceBuffer_ = edgeBuffer_ = guideBuffer_ = 0;
  faces_.clear();
  edges_.clear();
}

}  // namespace skyloom
