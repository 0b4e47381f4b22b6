// Game View's drawing with OpenGL 2.1 (GLSL 1.20): the mesh on the sphere seen from its centre,
// as the game draws it, and the seam, grid and edge lines over it.
//
// The corners' points come from the wrap (sphere/wrap.h) and the camera from sphere/sphere_view.h,
// the same code that draws the software view: each face is the flat triangle between its
// corners' points, blended perspective-correctly by the card, drawn in order with no depth test.
#pragma once

#include <QOpenGLFunctions>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/status.h"
#include "sphere/sphere_view.h"

namespace skyloom {

// The sources of the painter's two shaders.
struct GameViewShaders {
  const char* vertex;
  const char* fragment;
};

// The shaders the painter draws with: GLSL 1.20, each corner's colour blended across its face.
extern const GameViewShaders kGameViewShaders;

struct GameViewLines {
  bool seam = true;    // the meridian where the picture's left and right sides meet
  bool grid = false;   // meridians and parallels every 30 degrees
  bool edges = false;  // the faces' edges
};

// Every call needs the same OpenGL context current; Release (or the context's end) frees what
// Initialize and SetMesh made. Before Initialize (a display without OpenGL never calls it) every
// call does nothing.
class GameViewPainter : protected QOpenGLFunctions {
 public:
  // Compiles `shaders` (the painter's own unless a test gives others) and makes the buffers.
  // Fails when the context cannot run them, with the compiler's or the linker's log: "the vertex
  // shader does not compile: LOG", "the fragment shader does not compile: LOG" or "the shaders do
  // not link: LOG". After a failure Paint only clears to black.
  Status Initialize(const GameViewShaders& shaders = kGameViewShaders);
  // Uploads `mesh`: its faces whose corners name vertices and that cover something seen from the
  // centre, in order.
  void SetMesh(const PlainMesh& mesh);
  // Clears the current framebuffer to black and draws the mesh and `lines` through `camera`,
  // into a viewport of camera.width x camera.height pixels. Only the faces that may be seen are
  // sent to the card, in their order.
  void Paint(const ViewCamera& camera, const GameViewLines& lines);
  void Release();

 private:
  // Lists every edge once, with the first face that has it; the first frame with edges does it.
  void ListEdges();
  // Points a buffer of directions (and colours, when `coloured`) at the shader's inputs.
  void BindPoints(GLuint buffer, bool coloured);

  bool initialized_ = false;
  GLuint program_ = 0;
  GLint matrixLocation_ = -1;
  GLint directionLocation_ = -1;
  GLint colourLocation_ = -1;
  struct Face {
    GLuint corners[3];
    SphereCap bounds;
    int firstEdge, edgeCount;  // the edges of edges_ that this face draws
  };

  GLuint meshBuffer_ = 0;  // per vertex: direction (3 floats), colour (3 bytes, 1 spare)
  GLuint faceBuffer_ = 0;  // three vertex numbers per face seen in the frame
  GLuint edgeBuffer_ = 0;  // two per edge seen in the frame
  std::vector<Face> faces_;
  std::vector<GLuint> edges_;  // pairs; each edge once, drawn with the first face that has it
  bool edgesListed_ = false;
  std::vector<GLuint> frameFaces_, frameEdges_;
  GLuint guideBuffer_ = 0;  // the seam's line strip, then the grid's line segments
  GLsizei seamPoints_ = 0;
  GLsizei gridPoints_ = 0;
};

}  // namespace skyloom
