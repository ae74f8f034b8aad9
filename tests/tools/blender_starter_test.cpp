// The Blender starter scene (tools/blender/korvex_starter.py, exported headless before
// these run): what a maker gets before modelling anything loads without a warning, and
// its arm lowers forward, ahead of the car.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "inspect/inspect.h"
#include "inspect_run.h"

namespace {

struct Extent {
    float right[2], forward[2], up[2];
};

// "  lowered: right -0.350 .. 0.350, forward 0.000 .. 0.564, up -0.125 .. 0.144 m"
bool ReadExtent(const std::string& report, const std::string& pose, Extent* e) {
    const size_t at = report.find("  " + pose + ":");
    return at != std::string::npos &&
           sscanf(report.c_str() + at + pose.size() + 3, " right %f .. %f, forward %f .. %f, up %f .. %f", &e->right[0],
                  &e->right[1], &e->forward[0], &e->forward[1], &e->up[0], &e->up[1]) == 6;
}

}  // namespace

TEST(BlenderStarter, ExportLoadsWithoutAWarningAndItsArmLowersAheadOfTheCar) {
    inspect::Options options;
    options.model = std::string(KORVEX_BLENDER_STARTER) + "/korvex.glb";
    options.validator = false;
    options.pictures = false;
    const auto [code, report] = RunInspect(options);

    ASSERT_EQ(code, 0) << report;
    EXPECT_NE(report.find("--- warnings (0)"), std::string::npos) << report;
    for (const char* row : {"  body ", "  arm_net ", "  claw_004 "})
        EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
    EXPECT_NE(report.find("Meshes=3"), std::string::npos) << "the reference car is not exported\n" << report;
    Extent stowed, lowered;
    ASSERT_TRUE(ReadExtent(report, "stowed", &stowed)) << report;
    ASSERT_TRUE(ReadExtent(report, "lowered", &lowered)) << report;
    // Stowed the arm stands up; lowered it reaches forward, nothing behind the pivot (which
    // is ahead of the car's nose), the claw on its end.
    EXPECT_GT(stowed.up[1], 0.6f) << report;
    EXPECT_LT(stowed.forward[1], 0.2f) << report;
    EXPECT_GT(lowered.forward[1], 0.55f) << report;
    EXPECT_GT(lowered.forward[0], -0.01f) << report;
    EXPECT_LT(lowered.up[1], 0.2f) << report;
}
