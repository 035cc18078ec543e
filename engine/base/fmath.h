#pragma once
// The transcendental functions the game's simulation calls, written once for every platform.
//
// The C libraries round sin, cos, atan2, exp... differently in the last bit (glibc's and the
// browser build's differ for about one input in a hundred), and one bit of a vehicle's heading
// is enough for a run to play another game. These are computed from IEEE additions,
// multiplications, divisions and square roots in double precision only, each exactly rounded
// by every IEEE machine (the build never fuses a multiply and an add), so every build gives the
// same float for the same argument; they are also within an ulp or so of the true value.
//
// Only what decides the game goes through here (physics, movement, controls, the bot); what is
// only drawn or heard may use the library's.

namespace engine::fm {

float sin(float x);
float cos(float x);
/// The angle of (x, y) in radians, in [-pi, pi], with the C library's signs of zero and its
/// results for infinities.
float atan2(float y, float x);
/// In [-pi/2, pi/2]; NaN outside [-1, 1].
float asin(float x);
/// In [0, pi]; NaN outside [-1, 1].
float acos(float x);
float exp(float x);

} // namespace engine::fm
