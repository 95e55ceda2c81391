// The registry of smoothed values: registration by name, the lag step, landing and reset.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "core/valueinertia.h"

namespace {

// The registry is static and shared by every test in the process, so each test starts by resetting
// it through getInertia and ends by emptying it through destroyInertia. It holds the addresses of
// doubles local to a test body, so nothing may tick after that body returns.
class ValueInertia : public ::testing::Test {
protected:
    void SetUp() override { getInertia(); }
    void TearDown() override { destroyInertia(); }

    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
    // yields a pointer. A missing name therefore gives nullptr, which a caller dereferences unless
    // it checks first.
    static TValueInertia* find(const std::string& name) {
        TValueInertia* found = nullptr;
        EXPECT_TRUE(TValueInertia::findValue(name, found)) << name << " is not registered";
        return found;
    }
};

TEST_F(ValueInertia, UnwrittenVariableStaysAtRest) {
    double variable = 3.0;
    // The arguments after the name are smoothing time, target, start and bound variable. Target
    // 50, start 7 and variable 3 all differ, so each expectation below shows which one a field
    // came from.
    TValueInertia::registerValue("v", 0.15, 50.0, 7.0, &variable);
    TValueInertia* value = find("v");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(3.0, value->value) << "a bound value starts from its variable, not from start";
    EXPECT_EQ(50.0, value->target);
    EXPECT_TRUE(value->atRest);
    // One second is far longer than the smoothing time of 0.15, so a value that was gliding would
    // land on 50 here. Staying at 3 shows that the registered target alone sets nothing in motion.
    TValueInertia::tickAll(1.0);
    EXPECT_EQ(3.0, variable);
    EXPECT_EQ(3.0, value->value);

    TValueInertia::registerValue("free", 0.15, 1.0, 7.0, nullptr);
    EXPECT_EQ(7.0, find("free")->value) << "an unbound value starts from start";
}

TEST_F(ValueInertia, GlidesEightPercentPerTickAndLandsExactly) {
    double fov = 0.0;
    TValueInertia::registerValue("cam_fov", 0.15, 0.0, 0.0, &fov);
    // A plain write to the bound variable is how a new target is given: the next tick takes 90 as
    // target and puts the smoothed number, 7.2, back into the same variable.
    fov = 90.0;
    TValueInertia::tickAll(0.012);
    EXPECT_NEAR(0.08 * 90.0, fov, 1e-12) << "one 12 ms tick closes 8% of the gap";

    double expected = fov;
    // The step is 0.012 / 0.15 = 0.08, so each tick leaves 92% of the gap. From 90 the gap falls
    // below 0.001 at the 137th tick, well inside the limit of 1000.
    const double t = 0.012 / 0.15;
    int ticks = 1;
    for (; ticks < 1000; ++ticks) {
        TValueInertia::tickAll(0.012);
        expected = (1.0 - t) * expected + t * 90.0;
        // Landing has to be looked for before the comparison below: the jump to exactly 90 can
        // differ from the formula by nearly 0.001, far more than the 1e-9 allowed there.
        if (std::fabs(90.0 - expected) < 0.001) {
            EXPECT_EQ(90.0, fov) << "within 0.001 the value lands on its target";
            EXPECT_TRUE(find("cam_fov")->atRest);
            break;
        }
        ASSERT_NEAR(expected, fov, 1e-9) << "tick " << ticks;
        ASSERT_LT(fov, 90.0);
    }
    EXPECT_LT(ticks, 1000) << "never landed";
    TValueInertia::tickAll(0.012);
    EXPECT_EQ(90.0, fov);
}

TEST_F(ValueInertia, LongTickLandsAtOnce) {
    // 0.15 is the edge where the step is exactly the whole gap. Without a limit, 0.5 s would step
    // 3.33 times the gap and overshoot to about -133.
    for (double seconds : {0.15, 0.5, 10.0}) {
        double variable = 0.0;
        // Registering the same name again binds this round's variable before the tick, since the
        // one from the round before is out of scope.
        TValueInertia::registerValue("v", 0.15, 0.0, 0.0, &variable);
        variable = -40.0;
        TValueInertia::tickAll(seconds);
        EXPECT_EQ(-40.0, variable) << "tick of " << seconds << " s";
    }
}

TEST_F(ValueInertia, ZeroSmoothingActsAsOneMillisecond) {
    double variable = 0.0;
    TValueInertia::registerValue("v", 0.0, 0.0, 0.0, &variable);
    variable = 10.0;
    TValueInertia::tickAll(0.0005);
    EXPECT_DOUBLE_EQ(5.0, variable) << "half a millisecond closes half the gap";
    EXPECT_EQ(0.001, find("v")->smoothingTime);
    // The variable now reads 5, but the target is still 10, so a full millisecond closes the
    // remaining gap.
    TValueInertia::tickAll(0.001);
    EXPECT_EQ(10.0, variable);
}

TEST_F(ValueInertia, ZeroSecondTickPicksUpTargetsWithoutMoving) {
    double variable = 0.0;
    TValueInertia::registerValue("v", 0.15, 0.0, 0.0, &variable);
    variable = 90.0;
    TValueInertia::tickAll(0.0);
    TValueInertia* value = find("v");
    EXPECT_EQ(90.0, value->target);
    EXPECT_FALSE(value->atRest);
    EXPECT_EQ(0.0, value->value);
    EXPECT_EQ(0.0, variable) << "the variable reads the smoothed number";
    // The variable holds the 0 that the last tick wrote, not a new request. Taking it for one
    // would replace the target 90 with 0.
    TValueInertia::tickAll(0.15);
    EXPECT_EQ(90.0, variable) << "the picked-up target is kept";

    double near = 89.9995;
    TValueInertia::registerValue("near", 0.15, 0.0, 0.0, &near);
    near = 90.0;
    TValueInertia::tickAll(0.0);
    EXPECT_EQ(90.0, near) << "a value within 0.001 lands even without time";
}

TEST_F(ValueInertia, LastWriteBetweenTicksWins) {
    double variable = 0.0;
    TValueInertia::registerValue("v", 0.15, 0.0, 0.0, &variable);
    // The variable is only looked at during a tick, so the 10 is overwritten before anything sees
    // it.
    variable = 10.0;
    variable = 20.0;
    TValueInertia::tickAll(1.0);
    EXPECT_EQ(20.0, variable);
}

TEST_F(ValueInertia, ReRegisteringRebinds) {
    double first = 10.0, second = 20.0;
    TValueInertia::registerValue("cam_fov", 0.15, 0.0, 0.0, &first);
    TValueInertia::registerValue("cam_fov", 0.3, 5.0, 0.0, &second);
    ASSERT_EQ(1u, TValueInertia::inertiaMap.size());
    TValueInertia* value = find("cam_fov");
    EXPECT_EQ(&second, value->bound);
    EXPECT_EQ(20.0, value->value);
    EXPECT_EQ(5.0, value->target);
    EXPECT_EQ(0.3, value->smoothingTime);

    // Both variables are written, so a leftover binding to the first would show as a changed 99.
    // One second exceeds the new smoothing time of 0.3, so the second lands at once.
    first = 99.0;
    second = 30.0;
    TValueInertia::tickAll(1.0);
    EXPECT_EQ(99.0, first) << "the old variable is no longer written";
    EXPECT_EQ(30.0, second);
}

TEST_F(ValueInertia, EmptyNameAlwaysCreatesAnUnnamedValue) {
    double a = 0.0, b = 0.0;
    TValueInertia::registerValue("", 0.15, 0.0, 0.0, &a);
    TValueInertia::registerValue("", 0.15, 0.0, 0.0, &b);
    EXPECT_EQ(2u, TValueInertia::inertiaMap.size());
    EXPECT_TRUE(TValueInertia::nameMap.empty());
    TValueInertia* found = nullptr;
    EXPECT_FALSE(TValueInertia::findValue("", found));
    b = 4.0;
    TValueInertia::tickAll(1.0);
    EXPECT_EQ(4.0, b) << "unnamed values still tick";
}

TEST_F(ValueInertia, IdsRestartAfterClear) {
    double variables[3] = {};
    const char* names[] = {"cam_x", "cam_y", "cam_z"};
    for (int i = 0; i < 3; ++i) TValueInertia::registerValue(names[i], 0.15, 0.0, 0.0, &variables[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, TValueInertia::nameMap[names[i]]) << names[i];

    TValueInertia::clearAll();
    TValueInertia sentinel;
    TValueInertia* found = &sentinel;
    EXPECT_FALSE(TValueInertia::findValue("cam_x", found));
    EXPECT_EQ(&sentinel, found) << "a failed find leaves out untouched";
    TValueInertia::registerValue("blackout", 1.0, 0.0, 0.0, nullptr);
    EXPECT_EQ(0, TValueInertia::nameMap["blackout"]);

    // getInertia keeps its instance and resets the registry every time.
    TValueInertia* instance = getInertia();
    EXPECT_EQ(instance, getInertia());
    EXPECT_TRUE(TValueInertia::inertiaMap.empty());
    EXPECT_EQ(0.0, TValueInertia::tickSeconds);
    EXPECT_EQ(0.001, TValueInertia::restThreshold);
}

TEST_F(ValueInertia, NaNCountsAsAChange) {
    double variable = 1.0;
    TValueInertia::registerValue("v", 0.15, 0.0, 0.0, &variable);
    // NaN is unequal to every number and no gap to it is below 0.001, so it is taken as the target
    // and the value never comes to rest.
    variable = std::numeric_limits<double>::quiet_NaN();
    TValueInertia::tickAll(0.012);
    TValueInertia* value = find("v");
    EXPECT_TRUE(std::isnan(value->target));
    EXPECT_FALSE(value->atRest);
}

TEST_F(ValueInertia, DestroyingTheInstanceEmptiesTheRegistry) {
    double variable = 0.0;
    TValueInertia::registerValue("v", 0.15, 0.0, 0.0, &variable);
    {
        TValueInertia other;  // any other object goes without touching the registry
    }
    EXPECT_EQ(1u, TValueInertia::inertiaMap.size());
    destroyInertia();
    EXPECT_EQ(nullptr, TValueInertia::inertiaInstance);
    EXPECT_TRUE(TValueInertia::inertiaMap.empty());
    EXPECT_TRUE(TValueInertia::nameMap.empty());
    destroyInertia();  // a second call finds nothing to destroy
}

}  // namespace
