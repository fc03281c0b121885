#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

/// Two floats (GLM): screen and UI positions, sizes.
using Vec2 = glm::vec2;
/// Three floats (GLM): positions and directions, Euler angles in degrees.
using Vec3 = glm::vec3;
/// Four floats (GLM).
using Vec4 = glm::vec4;
/// A rotation quaternion (GLM; its constructor takes w first).
using Quat = glm::quat;
/// A 4x4 column-major float matrix (GLM).
using Mat4 = glm::mat4;

/// A colour with red, green, blue and alpha from 0 to 1.
struct Color {
    /// Red, green, blue and alpha, each 0 to 1; opaque white by default.
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    /// Opaque white.
    static constexpr Color White() { return {1, 1, 1, 1}; }
    /// Opaque red.
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    /// Opaque green.
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    /// Opaque black.
    static constexpr Color Black() { return {0, 0, 0, 1}; }
};

/// Axes of the scene: +x right, +y up, +z forward.
namespace Axis {
/// +x.
inline constexpr Vec3 Right{1, 0, 0};
/// +y.
inline constexpr Vec3 Up{0, 1, 0};
/// +z.
inline constexpr Vec3 Forward{0, 0, 1};
}  // namespace Axis

/// Rotation by Euler angles in degrees, applied about z, then x, then y.
Quat Euler(const Vec3& degrees);
/// The same from three angles in degrees.
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}

/// Euler angles in degrees (each in [0, 360)) that Euler() turns back into this rotation.
Vec3 EulerAngles(const Quat& rotation);

/// Rotation whose forward (+z) is along `forward` and whose up is as close to `up` as it can be;
/// identity for a zero forward.
Quat LookRotation(const Vec3& forward, const Vec3& up = Axis::Up);

/// Rotation of `degrees` about `axis`.
Quat AngleAxis(float degrees, const Vec3& axis);

/// Rotation that turns direction `from` onto direction `to`.
Quat FromToRotation(const Vec3& from, const Vec3& to);

/// Rotates from `from` toward `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

/// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);

/// Unsigned angle in degrees between two directions; 0 when either is zero.
float Angle(const Vec3& a, const Vec3& b);

/// Signed angle in degrees from `from` to `to` about `axis`.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

/// Spherical interpolation with t limited to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);

/// v limited to [lo, hi].
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
/// v limited to [lo, hi].
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
/// v limited to [0, 1].
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
/// Linear interpolation with t limited to [0, 1].
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Linear interpolation of vectors with t limited to [0, 1].
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Where v lies between a and b, limited to [0, 1]; 0 when a equals b.
float InverseLerp(float a, float b, float v);
/// Moves `current` toward `target` by at most `maxDelta`.
float MoveTowards(float current, float target, float maxDelta);
/// Moves the point `current` toward `target` by at most `maxDelta` of distance.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Critically damped smoothing of `current` toward `target` over about `smoothTime` seconds,
/// one step of `dt` seconds; `velocity` carries the rate between calls. Never overshoots.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
/// Interpolation between angles in degrees along the shorter way, t limited to [0, 1].
float LerpAngle(float a, float b, float t);
/// Difference b - a of two angles in degrees, in (-180, 180].
float DeltaAngle(float a, float b);

/// Length of a vector.
inline float Length(const Vec3& v) {
    return glm::length(v);
}
/// Unit vector along v; zero for a (near) zero vector.
Vec3 Normalized(const Vec3& v);
/// Distance between two points.
inline float Distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}
/// Dot product.
inline float Dot(const Vec3& a, const Vec3& b) {
    return glm::dot(a, b);
}
/// Cross product (right-handed).
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return glm::cross(a, b);
}
/// The part of v along the plane with normal n.
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& n);

}  // namespace engine
