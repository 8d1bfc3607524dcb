#include "DrawingFixture.h"

#include <cstdio>

#include "standin/Tier0Control.h"

namespace
{
// %g keeps six significant digits and drops trailing zeros: 10.0 shows as "10", 0.5 as "0.5".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// One '?' replaces each character outside ASCII, so tests that care about such text must compare
// the record's own wide string.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

bool IsBookkeeping(const std::string& call)
{
    return call == "PushMakeCurrent" || call == "PopMakeCurrent" || call == "Invalidate" ||
           call == "FinishPanelPaint";
}
} // namespace

void DrawingTest::SetUp()
{
    ScriptLibTest::SetUp();
    Start();
}

std::string DrawingTest::Describe(const StandIn::DrawRecord& r)
{
    std::string out = r.call + "(";
    // The comma is left out while the text still ends with the opening bracket, that is, before
    // the first part.
    auto add = [&out](const std::string& part) {
        if (out.back() != '(')
            out += ",";
        out += part;
    };
    if (r.call == "DrawLine")
        for (float v : r.values)
            add(Number(v));
    else if (r.call == "DrawTexturedPolygon")
    {
        add(std::to_string(r.x0));
        for (const auto& v : r.vertices)
            add(Number(v.x) + " " + Number(v.y) + " " + Number(v.u) + " " + Number(v.v));
    }
    else if (r.call == "DrawPrintText")
        add(Narrow(r.text) + "@" + std::to_string(r.x0) + "," + std::to_string(r.y0) + "/" + std::to_string(r.drawType));
    else if (r.call == "DrawOutlinedCircle")
    {
        add(std::to_string(r.x0));
        add(std::to_string(r.y0));
        for (float v : r.values)
            add(Number(v));
    }
    else
    {
        // Calls without a layout of their own show the four integers even when they are zero, then
        // whatever floats were recorded.
        for (int v : {r.x0, r.y0, r.x1, r.y1})
            add(std::to_string(v));
        for (float v : r.values)
            add(Number(v));
    }
    return out + ")";
}

std::string DrawingTest::State(const StandIn::DrawRecord& r)
{
    auto colour = [](const Color& c) {
        return std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b()) + "," +
               std::to_string(c.a());
    };
    return "colour=" + colour(r.colour) + " texture=" + std::to_string(r.texture) + " alpha=" + Number(r.alpha) +
           " clip=" + (r.clippingDisabled ? "off" : "on") + " target=" + (r.target ? "panel" : "none") +
           " font=" + std::to_string(r.font) + " text=" + colour(r.textColour);
}

std::vector<std::string> DrawingTest::Draws() const
{
    std::vector<std::string> out;
    for (const auto& record : host->engine.surface.draws)
        if (!IsBookkeeping(record.call))
            out.push_back(Describe(record));
    return out;
}

std::vector<std::string> DrawingTest::DrawsWithState() const
{
    std::vector<std::string> out;
    for (const auto& record : host->engine.surface.draws)
        if (!IsBookkeeping(record.call))
            out.push_back(Describe(record) + " " + State(record));
    return out;
}

// Searches from the newest record back and gives null when there is no match. The pointer refers
// into the surface's list, so it must not be used after ClearDraws.
const StandIn::DrawRecord* DrawingTest::LastDraw(const std::string& call) const
{
    const auto& draws = host->engine.surface.draws;
    for (auto it = draws.rbegin(); it != draws.rend(); ++it)
        if (it->call == call)
            return &*it;
    return nullptr;
}

// A failed ASSERT returns from this helper alone; the calling test carries on.
void DrawingTest::Lua(const std::string& code)
{
    ASSERT_TRUE(host->RunLua(code)) << code << "\n" << ConsoleText();
}

std::string DrawingTest::ConsoleOf(const std::string& code)
{
    StandIn::ClearConsole();
    host->RunLua(code);
    return ConsoleText();
}
