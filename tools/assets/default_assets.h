#pragma once
// The project's own device model, rope model and button image: what ./korvex package
// ships, what the demo drives and what the inspect pictures show when no model is given.
//
//   korvex_assets OUTDIR -> DeviceGlb(), RopeGlb(), ButtonPng() -> OUTDIR/korvex.glb,
//                           OUTDIR/rope.glb, OUTDIR/korvex_button.png
#include <string>

namespace assets {

// The snare device, in the model's own axes (+Y up, +Z toward the car, metres, the origin
// on the arm's pivot at the front of the bumper):
//   "bumper_frame"   the body: a bar across the bumper with hazard stripes, and its brackets
//   "korvex_net"     the arm: a yellow U-frame standing 0.56 m up from the pivot when stowed,
//                    reaching forward when lowered
//   "korvex_net.004" the claw at the arm's end: three tines folded back toward the car when
//                    stowed, flipped to hang down ahead of the bumper when lowered
std::string DeviceGlb();
// A short textured rope segment (the rope between the cars is drawn by the library itself).
std::string RopeGlb();
// The HUD button: a round badge with a claw sign, RGBA with a transparent surround.
std::string ButtonPng();

// The file names the library searches for.
constexpr const char* kDeviceFile = "korvex.glb";
constexpr const char* kRopeFile = "rope.glb";
constexpr const char* kButtonFile = "korvex_button.png";

}  // namespace assets
