// The float functions of the game logic, built from float +, -, * and / only. A C library's
// sinf or atan2f may differ from another's in the last bit, and one bit is enough to send a
// replay another way: these give the same bits on every compiler, library and CPU.
#pragma once

// Within an ulp of the exact value for |x| up to 6000 radians, less close beyond; past 2^21 (far
// outside any angle of the game) Sin gives 0 and Cos 1. Not a number in, not a number out.
float Sin(float x);
float Cos(float x);
// The angle of (x, y) from +x towards +y, in -pi..pi, with the C library's signs and limits
// for zeros and infinities; within an ulp of the exact value.
float Atan2(float y, float x);
float Abs(float x);
