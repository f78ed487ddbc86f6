#include "panel/PanelIcons.h"

#include <array>
#include <string_view>

namespace korvalin::panel {

namespace {

// Top-row pictures: seven rows of 24 pixels, '#' set. Row 0 faces the key's label band; the
// line along it joins the icon to the band. An empty entry means "the picture of the
// preceding icon turned upside down" (the bottom-row twin).
constexpr std::string_view kPictures[PanelIcons::kCount][PanelIcons::kHeight] = {
    // 0 page link: a page with a turned corner and an arrow into it
    {"########################", "#.......................", "#....######.............", "#....#...#.#.....#......",
     "#....#...###..#######...", "#....#.....#.....#......", "#....#######............"},
    {},
    // 2 value on the encoder: a knob with its pointer
    {"########################", "#.......................", "#.........#####.........", "#........#..#..#........",
     "#........#..#..#........", "#........#.....#........", "#.........#####........."},
    {},
    // 4 list stepped by the key: three lines of a list with a marker
    {"########################", "#.......................", "#.....##..##########....", "#.........##########....",
     "#.....##..##########....", "#.........##########....", "#.....##..##########...."},
    {},
    // 6 toggle: a switch with its lever
    {"########################", "#.......................", "#.......##########......", "#......#.....######.....",
     "#......#.....######.....", "#.......##########......", "#......................."},
    {},
    // 8 preset recall: a star
    {"########################", "#.......................", "#...........#...........", "#.........#####.........",
     "#..........###..........", "#.........##.##.........", "#......................."},
    {},
    // 10 preset states listed by the key: star and list lines
    {"########################", "#.......................", "#.....#....##########...", "#....###...............",
     "#.....#....##########...", "#....#.#...............", "#..........##########..."},
    {},
    // 12 preset states on the encoder: star and knob
    {"########################", "#.......................", "#.....#.........#####...", "#....###.......#..#..#..",
     "#.....#........#..#..#..", "#....#.#.......#.....#..", "#...............#####..."},
    {},
    // 14 spare: the plain joining line
    {"########################", "#.......................", "#.......................", "#.......................",
     "#.......................", "#.......................", "#......................."},
    {},
    // 16 solid arrow up (17: down)
    {"...#....................", "..###...................", ".#####..................", "#######.................",
     "..###...................", "..###...................", "..###..................."},
    {},
    // 18 spare: a dot on the joining line
    {"########################", "#.......................", "#..........##...........", "#..........##...........",
     "#.......................", "#.......................", "#......................."},
    {},
    // 20 solid arrow left
    {"...#....................", "..##....................", ".#############..........", "##############..........",
     ".#############..........", "..##....................", "...#...................."},
    // 21 solid arrow right
    {"..........#.............", "..........##............", "#############...........", "##############..........",
     "#############...........", "..........##............", "..........#............."},
};

using IconBytes = std::array<std::array<std::uint8_t, PanelIcons::kBytesPerIcon>, PanelIcons::kCount>;

constexpr IconBytes DecodeIcons()
{
    IconBytes out{};
    for (int icon = 0; icon < PanelIcons::kCount; ++icon) {
        const bool flipped = kPictures[icon][0].empty();
        for (int y = 0; y < PanelIcons::kHeight; ++y) {
            const std::string_view row =
                flipped ? kPictures[icon - 1][PanelIcons::kHeight - 1 - y] : kPictures[icon][y];
            for (int x = 0; x < PanelIcons::kWidth && x < static_cast<int>(row.size()); ++x)
                if (row[x] == '#')
                    out[icon][y * 3 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return out;
}

constexpr IconBytes kIcons = DecodeIcons();

}  // namespace

bool PanelIcons::Pixel(int icon, int x, int y)
{
    if (icon < 0 || icon >= kCount || x < 0 || x >= kWidth || y < 0 || y >= kHeight)
        return false;
    return (kIcons[icon][y * 3 + x / 8] & (0x80 >> (x % 8))) != 0;
}

const std::uint8_t* PanelIcons::Bytes(int icon)
{
    return (icon >= 0 && icon < kCount) ? kIcons[icon].data() : nullptr;
}

}  // namespace korvalin::panel
