/*
 * Splits a parent's rectangle among its docked children. Start makes the free rectangle from the
 * parent's size less its padding. For an edge child, PlaceEdge reads that rectangle and Consume
 * then shrinks it, so the order of the children decides who gets which strip. PlaceFill hands out
 * what is left and takes nothing away. Layout runs this sequence over a whole list, and the free
 * rectangle is the only state passed between the steps.
 */
#include "vgui/Docking.h"

#include <algorithm>
#include <climits>

namespace Docking
{
namespace
{
// Saturates instead of wrapping, so a sum beyond the int range stays at INT_MAX and does not turn
// into a negative coordinate.
int Clamp(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}
} // namespace

bool IsEdge(uint8_t type)
{
    return type == Left || type == Right || type == Top || type == Bottom;
}

FreeRect Start(int parentWide, int parentTall, const Edges& padding)
{
    return {padding.left, padding.top, int64_t(parentWide) - padding.right, int64_t(parentTall) - padding.bottom};
}

Placement PlaceEdge(const FreeRect& f, uint8_t type, const Edges& m, int childWide, int childTall)
{
    Placement p;
    p.wide = childWide;
    p.tall = childTall;
    switch (type)
    {
    case Left:
    case Right:
        p.x = type == Left ? Clamp(f.left + m.left) : Clamp(f.right - childWide - m.right);
        p.y = Clamp(f.top + m.top);
        // Margins larger than the room give a negative size: 10 free less margins of 8 and 8 is
        // -6.
        p.tall = Clamp(f.bottom - f.top - m.top - m.bottom);
        p.setsTall = true;
        break;
    case Top:
    case Bottom:
        p.x = Clamp(f.left + m.left);
        p.y = type == Top ? Clamp(f.top + m.top) : Clamp(f.bottom - childTall - m.bottom);
        p.wide = Clamp(f.right - f.left - m.left - m.right);
        p.setsWide = true;
        break;
    default:
        break;
    }
    return p;
}

void Consume(FreeRect& f, uint8_t type, const Edges& m, int childWide, int childTall)
{
    // Widened before adding, so the sum cannot overflow int. A Left child 30 wide with side
    // margins of 5 moves f.left from 0 to 40.
    const int64_t across = int64_t(childWide) + m.left + m.right;
    const int64_t down = int64_t(childTall) + m.top + m.bottom;
    switch (type)
    {
    case Left:
        f.left += across;
        break;
    case Right:
        f.right -= across;
        break;
    case Top:
        f.top += down;
        break;
    case Bottom:
        f.bottom -= down;
        break;
    default:
        break;
    }
}

Placement PlaceFill(const FreeRect& f, const Edges& m)
{
    Placement p;
    p.x = Clamp(f.left + m.left);
    p.y = Clamp(f.top + m.top);
    p.wide = Clamp(f.right - f.left - m.left - m.right);
    p.tall = Clamp(f.bottom - f.top - m.top - m.bottom);
    p.setsWide = p.setsTall = true;
    return p;
}

std::vector<Rect> Layout(int parentWide, int parentTall, const Edges& padding, const std::vector<Child>& children)
{
    std::vector<Rect> rects;
    rects.reserve(children.size());
    for (const Child& child : children)
        rects.push_back({0, 0, child.wide, child.tall, false});
    FreeRect free = Start(parentWide, parentTall, padding);
    for (size_t i = 0; i < children.size(); ++i)
    {
        const Child& child = children[i];
        if (!child.included || !IsEdge(child.type))
            continue;
        Placement p = PlaceEdge(free, child.type, child.margin, child.wide, child.tall);
        rects[i] = {p.x, p.y, p.wide, p.tall, true};
        Consume(free, child.type, child.margin, p.wide, p.tall);
    }
    // Fill children wait for this second pass, so one listed before an edge child still gets only
    // the final remainder. Several of them get the same free rectangle, each less its own margins.
    for (size_t i = 0; i < children.size(); ++i)
    {
        const Child& child = children[i];
        if (!child.included || child.type != Fill)
            continue;
        Placement p = PlaceFill(free, child.margin);
        rects[i] = {p.x, p.y, p.wide, p.tall, true};
    }
    return rects;
}
} // namespace Docking
