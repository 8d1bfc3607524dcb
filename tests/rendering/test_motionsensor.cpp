// The motionsensor library: what it answers for each state of the host's
// sensor, the reference its material value owns, and the debug lines.
#include <string>

#include "ScriptLibTest.h"
#include "standin/MotionSensor.h"

namespace
{
class MotionSensorTest : public ScriptLibTest
{
};

TEST_F(MotionSensorTest, ResultsFollowTheSensorCountReadinessAndMaterial)
{
    Start();
    StandIn::MotionSensor sensor;
    StandIn::Material& material = host->engine.materials.AddMaterial("sensor/colour");
    struct Case
    {
        bool present;
        int count;
        bool ready;
        bool hasMaterial;
        const char* available;
        const char* results;   // number of results of GetColourMaterial
    };
    // The last row separates two rules: IsAvailable wants a count above 0, while GetColourMaterial
    // gives up only at 0, so -1 answers false and still yields a material. The material also needs
    // a ready sensor that has one set.
    const Case cases[] = {
        {false, 1, true, true, "false", "0"},
        {true, 0, true, true, "false", "0"},
        {true, 1, false, true, "true", "0"},
        {true, 2, true, false, "true", "0"},
        {true, 1, true, true, "true", "1"},
        {true, -1, true, true, "false", "1"},
    };
    for (const Case& c : cases)
    {
        host->services.motionSensor = c.present ? &sensor : nullptr;
        sensor.count = c.count;
        sensor.ready = c.ready;
        sensor.material = c.hasMaterial ? &material : nullptr;
        const int before = material.references;
        EXPECT_EQ(host->Eval("tostring(motionsensor.IsAvailable())"), c.available) << c.count;
        EXPECT_EQ(host->Eval("select('#', motionsensor.GetColourMaterial())"), c.results) << c.count;
        EXPECT_EQ(material.references, before + (std::string(c.results) == "1" ? 1 : 0));
        // Nothing in Lua keeps the returned value, so a full collection runs its finalizer, which
        // releases the reference. In Lua a second pass is what frees the memory of a finalized
        // value.
        ASSERT_TRUE(host->RunLua("collectgarbage() collectgarbage()"));
        EXPECT_EQ(material.references, before) << "the value's reference is dropped on collection";
    }
    sensor.starts = 0;
    host->services.motionSensor = nullptr;
    ASSERT_TRUE(host->RunLua("motionsensor.Start()"));
    host->services.motionSensor = &sensor;
    ASSERT_TRUE(host->RunLua("motionsensor.Start()"));
    // The first Start ran with no sensor and must not raise. The count of 1 therefore comes from
    // the second call alone.
    EXPECT_EQ(sensor.starts, 1);
    // The word is spelled as the library prints it. Any other spelling would not be found either
    // way and would prove nothing.
    EXPECT_EQ(ConsoleText().find("motionsesnor"), std::string::npos);
}

TEST_F(MotionSensorTest, TheDebugSwitchPrintsWhatIsFound)
{
    Start({"-kinectdebug"});
    host->services.motionSensor = nullptr;
    ClearLog();
    ASSERT_EQ(host->Eval("tostring(motionsensor.IsAvailable())"), "false");
    char expected[256];
    // The text of %p differs between platforms, so the expected lines are built by the same
    // formatting. The cast to ISharedServices comes first because a base class pointer can differ
    // from the address of the whole object.
    snprintf(expected, sizeof expected,
             "motionsesnor - isavailable\nmotionsesnor - G=%p\nmotionsesnor - MS=%p\nmotionsesnor - returning false\n",
             static_cast<void*>(static_cast<ISharedServices*>(&host->services)), static_cast<void*>(nullptr));
    EXPECT_NE(ConsoleText().find(expected), std::string::npos) << ConsoleText();
    StandIn::MotionSensor sensor;
    sensor.count = 3;
    host->services.motionSensor = &sensor;
    ASSERT_EQ(host->Eval("tostring(motionsensor.IsAvailable())"), "true");
    EXPECT_NE(ConsoleText().find("num sensors: - 3\n"), std::string::npos);
}
} // namespace
