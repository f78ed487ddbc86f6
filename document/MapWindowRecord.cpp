/*
 * Keeps the list of pages a map window shows, saves and loads that record, and copies a page's
 * window state out to a status object and back. The record points at pages but never deletes them.
 * An archive holds page numbers and no pointers, so after a load ResolvePages must run before the
 * entries lead to pages again.
 */
#include "document/MapWindowRecord.h"

#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"

#include <algorithm>

namespace korvalin {

void CMapWindowRecord::AddPage(DesignPage* page)
{
    // The entry's own number stays at -1 here, since Serialize asks the page for its number while
    // the pointer is set.
    if (!HasPage(page))
        pages.push_back({-1, page});
}

bool CMapWindowRecord::HasPage(const DesignPage* page) const
{
    return std::any_of(pages.begin(), pages.end(), [&](const Entry& e) { return e.page == page; });
}

void CMapWindowRecord::RemovePage(const DesignPage* page)
{
    auto it = std::find_if(pages.begin(), pages.end(), [&](const Entry& e) { return e.page == page; });
    if (it != pages.end())
        pages.erase(it);
}

std::pair<std::int32_t, std::int32_t> CMapWindowRecord::GetMaxPageExtent() const
{
    // Width and height are maximised separately, so pages of 300x100 and 200x400 give 300x400, a
    // size no single page need have. Without resolved pages the result is 0x0.
    std::pair<std::int32_t, std::int32_t> extent{0, 0};
    for (const Entry& entry : pages)
        if (entry.page) {
            auto size = entry.page->GetPlacementSize();
            extent.first = std::max(extent.first, size.first);
            extent.second = std::max(extent.second, size.second);
        }
    return extent;
}

namespace {
void SerializeRect(platform::Archive& archive, RecordRect& r)
{
    if (archive.IsStoring())
        archive << r.left << r.top << r.right << r.bottom;
    else
        archive >> r.left >> r.top >> r.right >> r.bottom;
}
}  // namespace

void CMapWindowRecord::Serialize(platform::Archive& archive)
{
    SerializeRect(archive, frame);
    SerializeRect(archive, normal);
    if (archive.IsStoring()) {
        archive << currentPage << open << maximised << minimised << static_cast<std::int32_t>(pages.size());
        // An unresolved entry is written with the number it was loaded with, so saving before or
        // without a match does not lose it.
        for (const Entry& entry : pages)
            archive << (entry.page ? entry.page->GetNumber() : entry.number);
        return;
    }
    std::int32_t count = 0;
    archive >> currentPage >> open >> maximised >> minimised >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative page count");
    // Each entry takes 4 bytes, so a count of 3 asks for 12. The check comes before the vector is
    // sized by a count read from the file, and the 64-bit factor keeps the product from wrapping.
    archive.RequireAvailable(4ull * static_cast<std::uint32_t>(count));
    pages.assign(static_cast<std::size_t>(count), Entry{});
    for (Entry& entry : pages)
        archive >> entry.number;
}

const platform::RuntimeClass& CCOMDataSetStatus::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMDataSetStatus>("CCOMDataSetStatus", 1);
    return c;
}

CCOMDataSetStatus::CCOMDataSetStatus(const DesignPage& page)
    : kind(page.pageKind), x(page.x), y(page.y), width(page.width), height(page.height), name(page.typeName),
      number(page.number), extentX(page.extentX), extentY(page.extentY), activate(page.activate)
{
}

// Only placement and extent go back; the page keeps its own kind, name, number and activate flag.
void CCOMDataSetStatus::ApplyTo(DesignPage& page) const
{
    page.x = x;
    page.y = y;
    page.width = width;
    page.height = height;
    page.extentX = extentX;
    page.extentY = extentY;
}

void CCOMDataSetStatus::Serialize(platform::Archive& archive)
{
    identity.Serialize(archive);
    SerializeCountedString(archive, name);
    if (archive.IsStoring()) {
        archive << kind << x << y << width << height << number << extentX << extentY << activate;
        return;
    }
    archive >> kind >> x >> y >> width >> height >> number >> extentX >> extentY;
    // Files before version 36 end without the flag, so it is cleared first and a reused object
    // cannot keep an old value.
    activate = 0;
    if (DesignFileVersion(archive) >= kActivateVersion)
        archive >> activate;
}

}  // namespace korvalin
