// Whether the display offers OpenGL at all, before a window asks for it.
#pragma once

namespace skyloom {

// True when an OpenGL context can be made on this display (the first call tries once; later
// calls give the same answer). Without one, a window that holds an OpenGL widget cannot be
// shown: Qt's platforms without OpenGL end the program on it.
bool DisplayOffersOpenGl();

}  // namespace skyloom
