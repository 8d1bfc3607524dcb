#include "PanelFixture.h"

#include "vgui_controls/Panel.h"

void PanelTest::SetUp()
{
    MenuTest::SetUp();
    Start();
    InstallRecorder();
}

void PanelTest::InstallRecorder()
{
    // Every test records its events into one list: rec("a", 1) adds "a,1".
    Lua("events = {} function rec(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
        "events[#events + 1] = table.concat(t, ',') end "
        "function dump() return table.concat(events, ' | ') end");
}

vgui::VPANEL PanelTest::Node(const std::string& name)
{
    auto found = host->engine.vgui.FindByName(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? 0 : found.front();
}

void PanelTest::Attach(const std::string& name)
{
    vgui::VPANEL node = Node(name);
    ASSERT_TRUE(host->engine.panels.SetParent(node, host->engine.vgui.RootPanel()));
}

void PanelTest::PanelFrame(int count)
{
    for (int i = 0; i < count; ++i)
        host->engine.vgui.RunFrame();
}

void PanelTest::Lua(const std::string& code)
{
    ASSERT_TRUE(host->RunLua(code)) << code << "\n" << ConsoleText();
}

// The sanitizer's type check would need the panel class's type information,
// which stays inside the module.
__attribute__((no_sanitize("vptr"))) void PanelTest::MarkEngineMade(const std::string& name)
{
    vgui::IClientPanel* client = host->engine.panels.Client(Node(name));
    ASSERT_NE(client, nullptr) << name;
    client->GetPanel()->CreatedByLua = false;
}
