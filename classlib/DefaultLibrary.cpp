#include "classlib/DefaultLibrary.h"

#include "classlib/detail/DefaultParts.h"

namespace korvalin {

std::vector<std::uint8_t> BuildDefaultLibrary()
{
    detail::LibraryBuilder builder;
    // Texts of ranged ports first: each range must be a block of new numbers.
    builder.TextRange("In", 16);
    builder.TextRange("Out", 16);
    detail::AddDefaultProcessorsAndPrimitives(builder);
    detail::AddDefaultDeviceTypes(builder);
    detail::AddDefaultClasses(builder);
    detail::AddDefaultLinkedClasses(builder);
    detail::AddDefaultControlDialogs(builder);
    // A small grey tile that dialogs without a picture of their own can use as background:
    // an 8 x 8 image of 8-bit grey levels after a 4-byte width and height.
    std::vector<std::uint8_t> tile = {0, 8, 0, 8};
    tile.insert(tile.end(), 64, 0xC0);
    builder.AddResource("Default Background", std::move(tile));

    GeneralInfoRecord info;
    info.Name = "Korvalin";
    info.Version = 1;
    info.Text = "Korvalin default class library";
    // A fixed date keeps the generated file the same on every build.
    info.Date = GeneralInfoRecord::LocalTime(2026, 1, 1, 12, 0);
    info.PresentFields = GeneralInfoRecord::kName | GeneralInfoRecord::kVersion | GeneralInfoRecord::kDate |
                         GeneralInfoRecord::kText;
    return builder.Write(info);
}

}  // namespace korvalin
