// Docking arithmetic (exact rectangles for parent sizes, paddings, margins and
// child orders) and the alpha arithmetic of panels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vgui/Docking.h"
#include "vgui/PanelAlpha.h"

namespace
{
using Docking::Child;
using Docking::Edges;
using Docking::Rect;

// These tests hold the docking layout to exact results and check the conversion between an integer
// alpha and a multiplier. Dock builds one child record, Layout turns the parent's size, padding
// and children into one rectangle per child, and Text flattens those into a string, so a whole
// layout is compared at once and a failure shows all its rectangles. Edges are given in the order
// left, top, right, bottom. The alpha test stands apart and uses none of these helpers.
Child Dock(uint8_t type, int wide, int tall, Edges margin = {}, bool included = true)
{
    Child child;
    child.type = type;
    child.wide = wide;
    child.tall = tall;
    child.margin = margin;
    child.included = included;
    return child;
}

// The tilde goes in front of an unplaced child's numbers, so the expected text also pins down that
// its position and size come back.
std::string Text(const std::vector<Rect>& rects)
{
    std::string text;
    for (const Rect& r : rects)
    {
        if (!text.empty())
            text += " ";
        text += r.placed ? "" : "~";
        text += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.wide) + "x" +
                std::to_string(r.tall);
    }
    return text;
}

using namespace Docking;
} // namespace

TEST(Docking, ChildrenGetTheirExactRectangles)
{
    const Edges pad5{5, 5, 5, 5};
    const Edges lr{2, 0, 3, 0};
    struct Case
    {
        const char* name;
        int wide, tall;
        Edges padding;
        std::vector<Child> children;
        // "x,y,WxT" per child; "~" marks a child docking left alone.
        const char* expected;
    };
    // Each docked child cuts its strip off the remaining rectangle, and the margins go with it. In
    // the RIGHT case the inner right edge is 195: the first child takes 175 to 195, the second
    // starts at 175 - 4 - 30 = 141 and is 90 - 2 - 3 = 85 tall. In the case past the edge, 80 from
    // the left and 30 from the right leave 70 - 80 = -10, and the margin of 5 makes it -15. With
    // two INT_MAX children the left edge is beyond int, so it is cut to 2147483647 when the
    // rectangle is written.
    const Case cases[] = {
        {"two LEFT with margins: 7, then 7 + 20 + 3 + 2", 200, 100, pad5,
         {Dock(Left, 20, 1, lr), Dock(Left, 30, 1, lr)}, "7,5,20x90 32,5,30x90"},
        {"RIGHT children stack from the right edge inwards", 200, 100, pad5,
         {Dock(Right, 20, 1), Dock(Right, 30, 1, {1, 2, 4, 3})}, "175,5,20x90 141,7,30x85"},
        {"TOP children stack downwards, BOTTOM upwards", 200, 100, pad5,
         {Dock(Top, 1, 10), Dock(Bottom, 1, 15), Dock(Top, 1, 20, {0, 1, 0, 2}), Dock(Bottom, 1, 5)},
         "5,5,190x10 5,80,190x15 5,16,190x20 5,75,190x5"},
        {"FILL takes what the edges leave, whatever its place in the order", 200, 100, pad5,
         {Dock(Fill, 1, 1), Dock(Left, 40, 1), Dock(Top, 1, 20)}, "45,25,150x70 5,5,40x90 45,5,150x20"},
        {"two FILL children get the same rectangle, less their own margins", 200, 100, pad5,
         {Dock(Fill, 1, 1), Dock(Fill, 1, 1, {1, 2, 3, 4})}, "5,5,190x90 6,7,186x84"},
        {"a hidden child or one marked for deletion takes no room and is not moved", 200, 100, pad5,
         {Dock(Left, 50, 1, {}, false), Dock(Left, 20, 1), Dock(Fill, 7, 8, {}, false)},
         "~0,0,50x1 5,5,20x90 ~0,0,7x8"},
        {"children that do not dock are left alone", 200, 100, pad5,
         {Dock(None, 30, 40), Dock(Left, 10, 1)}, "~0,0,30x40 5,5,10x90"},
        {"an exhausted rectangle hands out zero and negative sizes as computed", 100, 50, {},
         {Dock(Left, 60, 1), Dock(Left, 40, 1), Dock(Top, 1, 10), Dock(Fill, 1, 1)},
         "0,0,60x50 60,0,40x50 100,0,0x10 100,10,0x40"},
        {"past the edge the sizes go negative", 100, 50, {},
         {Dock(Left, 80, 1), Dock(Right, 30, 1), Dock(Fill, 1, 1, {0, 0, 5, 0})},
         "0,0,80x50 70,0,30x50 80,0,-15x50"},
        {"no padding and a zero-sized parent", 0, 0, {}, {Dock(Top, 5, 5), Dock(Fill, 1, 1)},
         "0,0,0x5 0,5,0x-5"},
        {"sums past the int range are kept: the filling child's place saturates", 100, 100, {},
         {Dock(Left, INT_MAX, 1), Dock(Left, INT_MAX, 1), Dock(Fill, 1, 1)},
         "0,0,2147483647x100 2147483647,0,2147483647x100 2147483647,0,-2147483648x100"},
        {"huge margins saturate instead of wrapping", 100, 100, {},
         {Dock(Left, 10, 10, {INT_MAX, INT_MIN, INT_MAX, 0})}, "2147483647,-2147483648,10x2147483647"},
    };
    for (const Case& c : cases)
    {
        // The cases share one expectation, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(Layout(c.wide, c.tall, c.padding, c.children)), c.expected);
    }
}

TEST(Docking, LayingOutTheResultAgainChangesNothing)
{
    // Feeding every placed rectangle back in gives the same rectangles: a
    // second layout over unchanged input moves and resizes nothing.
    std::vector<Child> children = {Dock(Left, 20, 3, {2, 0, 3, 0}), Dock(Top, 4, 10), Dock(Right, 15, 1),
                                   Dock(Bottom, 1, 6, {1, 1, 1, 1}), Dock(Fill, 1, 1, {2, 2, 2, 2})};
    // All five children dock and are included, so each result is a placed rectangle whose size can
    // be fed back.
    std::vector<Rect> first = Layout(300, 200, {4, 3, 2, 1}, children);
    for (size_t i = 0; i < children.size(); ++i)
    {
        // The size along the docking direction comes back as it went in, and the other one is not
        // read. The first child stays 20 wide and grows from 3 to 200 - 3 - 1 = 196 tall; as a
        // LEFT child its new height has no effect on the second layout.
        children[i].wide = first[i].wide;
        children[i].tall = first[i].tall;
    }
    EXPECT_EQ(Text(Layout(300, 200, {4, 3, 2, 1}, children)), Text(first));
}

TEST(PanelAlpha, EveryScriptAlphaComesBackAndHugeOnesSaturate)
{
    // The whole range is walked because a product that falls just under a whole number would be
    // truncated to one less, and that could happen for single values.
    for (int alpha = 0; alpha <= 255; ++alpha)
        EXPECT_EQ(PanelAlpha::AlphaOf(PanelAlpha::MultiplierOf(alpha), 255), alpha) << alpha;
    // INT_MAX has no exact float, so the way back may leave the int range and has to be clamped
    // instead of converted as it is.
    EXPECT_EQ(PanelAlpha::AlphaOf(PanelAlpha::MultiplierOf(INT_MAX), 255), INT_MAX);
    EXPECT_EQ(PanelAlpha::AlphaOf(PanelAlpha::MultiplierOf(INT_MIN), 255), INT_MIN);
    // 0.5 * 255 is 127.5, and 127 shows that the fraction is cut off, not rounded.
    EXPECT_EQ(PanelAlpha::AlphaOf(0.5f, 255), 127);
}
