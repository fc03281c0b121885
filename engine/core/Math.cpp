/*
 * Builds and takes apart rotations and does the angle, easing and vector arithmetic behind them.
 * Angles cross the interface in degrees and become radians just around the trigonometric calls.
 * The functions hold no state; SmoothDamp keeps its running rate in the caller's variable.
 * Near-zero lengths and spans are tested before dividing, so degenerate input gives a fixed answer
 * such as identity, zero or the target.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kEpsilon = 1e-6f;

// fmod keeps the sign of its input, so -30 stays -30 and becomes 330. A tiny negative such as
// -1e-9 rounds to exactly 360 when 360 is added, and the last test brings it back to 0.
float WrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    return w;
}
}  // namespace

Quat Euler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Axis::Right);
    const Quat qy = glm::angleAxis(r.y, Axis::Up);
    const Quat qz = glm::angleAxis(r.z, Axis::Forward);
    // The rightmost factor acts first. EulerAngles reads its matrix elements for this exact order,
    // so the two must change together.
    return qy * qx * qz;
}

Vec3 EulerAngles(const Quat& rotation) {
    // R = Ry * Rx * Rz; read x from the y-row/z-column element, then y and z around it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // glm is column-major: m[col][row].
    const float sx = Clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y = 0, z = 0;
    // Near x = 90 or 270 degrees cos x vanishes, and both atan2 calls would get arguments close to
    // 0. There y and z turn about the same line: Euler(90, 50, 20) comes back as (90, 30, 0), the
    // same rotation.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put all of the remaining turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
            WrapDegrees(glm::degrees(z))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    if (glm::length(forward) < kEpsilon) return Quat(1, 0, 0, 0);
    const Vec3 f = glm::normalize(forward);
    // Up cross forward gives right in these axes (y cross z is x). A zero up also yields a zero r
    // and takes the fallback below.
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < kEpsilon) {
        // Up is parallel to forward: pick any right-angle axis.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Axis::Up : Axis::Forward, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    const Vec3 a = Normalized(axis);
    if (glm::length(a) < kEpsilon) return Quat(1, 0, 0, 0);
    return glm::angleAxis(glm::radians(degrees), a);
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = Normalized(from), b = Normalized(to);
    if (glm::length(a) < kEpsilon || glm::length(b) < kEpsilon) return Quat(1, 0, 0, 0);
    const float d = glm::dot(a, b);
    // For opposite directions both 1 + d and the cross product go to zero, leaving nothing to
    // normalize. A half turn about any axis perpendicular to a does the job; Up takes over when a
    // lies along Right.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(Axis::Right, a);
        if (glm::length(axis) < kEpsilon) axis = glm::cross(Axis::Up, a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    // With w = 1 + cos and a vector part of length sin, normalizing yields the half angle without
    // trigonometry. At 90 degrees, (1, unit axis) becomes w = 0.707, the cosine of 45.
    return glm::normalize(Quat(1 + d, glm::cross(a, b)));
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped and the result
    // stays within 0 to 180.
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * std::acos(Clamp(d, 0.0f, 1.0f)));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle < kEpsilon) return to;
    // The limit becomes a fraction of the whole turn: 30 of 90 degrees gives t = 1/3. A limit
    // beyond the angle clamps to 1 and lands on the target.
    return Slerp(from, to, Clamp01(maxDegrees / angle));
}

float Angle(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < kEpsilon || lb < kEpsilon) return 0;
    return glm::degrees(std::acos(Clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float unsignedAngle = Angle(from, to);
    // Just the sign of the dot product matters, so axis need not be unit length. Parallel or
    // opposite directions give 0 here and keep the positive angle.
    return glm::dot(axis, glm::cross(from, to)) < 0 ? -unsignedAngle : unsignedAngle;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float InverseLerp(float a, float b, float v) {
    if (std::fabs(b - a) < kEpsilon) return 0;
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < kEpsilon) return target;
    return current + d / len * maxDelta;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // The usual polynomial approximation of exp(-x) for a critically damped spring.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step passed the target in the direction of travel. Snapping there and clearing
    // the velocity keeps the next call from carrying on past it.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0;
    }
    return output;
}

// fmod leaves d between -360 and 360, so one correction is enough. From 350 to 10, d is -340 and
// becomes 20; -180 becomes 180.
float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: from 350 to 10 with t = 1 it is 370.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

Vec3 Normalized(const Vec3& v) {
    const float len = glm::length(v);
    return len < 1e-5f ? Vec3(0) : v / len;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& n) {
    const float nn = glm::dot(n, n);
    if (nn < kEpsilon) return v;
    // Dividing by n·n makes a normal of any usable length work.
    return v - n * (glm::dot(v, n) / nn);
}

}  // namespace engine
