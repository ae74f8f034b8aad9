#pragma once
// Small vector maths on the host's CVector, for every room. Each operation rounds as
// written, component by component; nothing here allocates.
#include <cmath>

#include "game/host_types.h"

inline CVector operator+(const CVector& a, const CVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVector operator-(const CVector& a, const CVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector operator*(const CVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const CVector& a) { return std::sqrt(Dot(a, a)); }
inline CVector Cross(const CVector& a, const CVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// a*fa + b*fb + c*fc, summed in that order.
inline CVector Combine(const CVector& a, float fa, const CVector& b, float fb, const CVector& c,
                       float fc) {
    return {a.x * fa + b.x * fb + c.x * fc, a.y * fa + b.y * fb + c.y * fc,
            a.z * fa + b.z * fb + c.z * fc};
}
