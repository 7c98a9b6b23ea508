// The float functions of the game logic, built from float +, -, * and / only. A C library's
// sinf or atan2f may differ from another's in the last bit, and one bit is enough to send a
// replay another way: these give the same bits on every compiler, library and CPU.
#pragma once

// Within an ulp of the correctly rounded value for every float. A float path (the bits every
// replay was made with) gives the answer when it lies next to the exact value; otherwise an
// exact path does: Payne-Hanek reduction in integers, then double polynomials, rounded once.
// Not a number in (or an infinity), not a number out.
float Sin(float x);
float Cos(float x);
// The angle of (x, y) from +x towards +y, in -pi..pi, with the C library's signs and limits
// for zeros and infinities; within an ulp of the correctly rounded value, finite for every
// pair of numbers.
float Atan2(float y, float x);
float Abs(float x);
