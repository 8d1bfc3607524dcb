// Docking arithmetic: where a docked child goes in what is left of its
// parent, with margins and paddings. Plain integers only; the panel code
// reads the sizes, calls these and applies the results through its setters.
#pragma once

#include <cstdint>
#include <vector>

namespace Docking
{
// Dock types (the script enum values).
enum Type : uint8_t
{
    None = 0,
    Fill = 1,
    Left = 2,
    Right = 3,
    Top = 4,
    Bottom = 5,
};

// Left, top, right, bottom.
struct Edges
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What is still free inside the parent (right and bottom exclusive). Sums of
// many children's sizes and margins are kept in 64 bits; they are clamped to
// the int range only when they become a position or size.
struct FreeRect
{
    int64_t left, top, right, bottom;
};

// Where a child goes: its position always, and the sizes that docking sets
// (an edge child keeps its own thickness).
struct Placement
{
    int x = 0, y = 0;
    int wide = 0, tall = 0;
    bool setsWide = false;
    bool setsTall = false;
};

bool IsEdge(uint8_t type);

// The free rectangle of a parent of that size and padding.
FreeRect Start(int parentWide, int parentTall, const Edges& padding);
// An edge child's place from its current size (wide for LEFT/RIGHT,
// tall for TOP/BOTTOM are read). Nothing is clamped.
Placement PlaceEdge(const FreeRect& free, uint8_t type, const Edges& margin, int childWide, int childTall);
// Takes an edge child's room out of the free rectangle, from its size after
// it was placed.
void Consume(FreeRect& free, uint8_t type, const Edges& margin, int childWide, int childTall);
// A filling child's place: everything left, less its margins.
Placement PlaceFill(const FreeRect& free, const Edges& margin);

// One child as the whole layout sees it.
struct Child
{
    uint8_t type = None;
    Edges margin;
    int wide = 0, tall = 0;
    // Hidden children and children marked for deletion take no room.
    bool included = true;
};

// The rectangle of every child after one layout: edges in child order, then
// every filling child; untouched children keep their own place (x, y 0 here
// and their own size).
struct Rect
{
    int x, y, wide, tall;
    bool placed;
};
std::vector<Rect> Layout(int parentWide, int parentTall, const Edges& padding, const std::vector<Child>& children);
} // namespace Docking
