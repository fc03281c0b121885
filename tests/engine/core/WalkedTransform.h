#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
#include <string>

#include "engine/core/SceneObject.h"

namespace enginetest {

// World placement walked up the hierarchy on every call, with the formulas the scene object
// keeps in its cache: what it reports must be these values, bit for bit.
inline engine::Mat4 WalkedMatrix(const engine::SceneObject& o) {
    using namespace engine;
    const Mat4 local = glm::translate(Mat4(1), o.LocalPosition()) *
                       glm::mat4_cast(o.LocalRotation()) * glm::scale(Mat4(1), o.LocalScale());
    return o.Parent() ? WalkedMatrix(*o.Parent()) * local : local;
}

inline engine::Quat WalkedRotation(const engine::SceneObject& o) {
    return o.Parent() ? WalkedRotation(*o.Parent()) * o.LocalRotation() : o.LocalRotation();
}

inline engine::Vec3 WalkedScale(const engine::SceneObject& o) {
    return o.Parent() ? WalkedScale(*o.Parent()) * o.LocalScale() : o.LocalScale();
}

inline engine::Vec3 WalkedPosition(const engine::SceneObject& o) {
    using namespace engine;
    return o.Parent() ? Vec3(WalkedMatrix(*o.Parent()) * Vec4(o.LocalPosition(), 1))
                      : o.LocalPosition();
}

/// The floats in hexadecimal, so that a difference in the last bit shows.
template <class T>
std::string Bits(const T& value) {
    float f[sizeof(T) / sizeof(float)];
    std::memcpy(f, &value, sizeof f);
    std::string out;
    for (std::size_t i = 0; i < std::size(f); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%a", i ? " " : "", static_cast<double>(f[i]));
        out += buf;
    }
    return out;
}

template <class T>
::testing::AssertionResult SameBits(const T& actual, const T& expected) {
    if (std::memcmp(&actual, &expected, sizeof(T)) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got      " << Bits(actual) << "\nexpected " << Bits(expected);
}

/// Every world value of `o` against the walked ones; `probe` is a point to transform both ways.
inline void ExpectWalked(const engine::SceneObject& o, const engine::Vec3& probe = {1.5f, -2, 3}) {
    using namespace engine;
    SCOPED_TRACE(o.Path());
    const Mat4 m = WalkedMatrix(o);
    EXPECT_TRUE(SameBits(o.Position(), WalkedPosition(o)));
    EXPECT_TRUE(SameBits(o.Rotation(), WalkedRotation(o)));
    EXPECT_TRUE(SameBits(o.LossyScale(), WalkedScale(o)));
    EXPECT_TRUE(SameBits(o.LocalToWorld(), m));
    EXPECT_TRUE(SameBits(o.TransformPoint(probe), Vec3(m * Vec4(probe, 1))));
    EXPECT_TRUE(SameBits(o.InverseTransformPoint(probe), Vec3(glm::inverse(m) * Vec4(probe, 1))));
}

}  // namespace enginetest
