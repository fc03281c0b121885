/*
 * One empty test that passes once the Animator header compiles and the test program starts.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"

TEST(AnimatorSmoke, Builds) {}
