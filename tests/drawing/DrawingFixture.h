// Scenario fixture of the drawing libraries: a started menu with the
// recording surface, the stand-in material system and media services, and
// helpers that show recorded draws as text.
#pragma once

#include <string>
#include <vector>

#include "ScriptLibTest.h"
#include "standin/Engine.h"

class DrawingTest : public ScriptLibTest
{
protected:
    void SetUp() override;

    StandIn::Surface& Surf() { return host->engine.surface; }
    StandIn::MaterialSystem& Materials() { return host->engine.materials; }
    StandIn::MediaServices& Media() { return host->services.media; }

    // The recorded draws (not the paint bookkeeping), as Describe shows them.
    std::vector<std::string> Draws() const;
    // The draws with their state, as State shows it.
    std::vector<std::string> DrawsWithState() const;
    const StandIn::DrawRecord* LastDraw(const std::string& call) const;
    void ClearDraws() { host->engine.surface.draws.clear(); }
    // Runs code; fails the test when it raised.
    void Lua(const std::string& code);
    // The console text written while the code ran.
    std::string ConsoleOf(const std::string& code);

    // "DrawFilledRect(0,0,10,1)", "DrawLine(0.5,1,2,3)", "DrawPrintText(hi@3,4/0)", ...
    static std::string Describe(const StandIn::DrawRecord& record);
    // "colour=1,2,3,255 texture=4 alpha=0.5 clip=off target=1 font=5 text=9,9,9,255"
    static std::string State(const StandIn::DrawRecord& record);
};
