#pragma once

#include "model/CurrentDocument.h"
#include "platform/Archive.h"

#include <type_traits>

namespace korvalin::mapwin {

// An attribute set lists each group of its fields once, with where each field goes, and walks
// that list in both directions: the way out and the way back cannot drift apart.

/// Writes `fields` in order when `ar` stores, reads them in the same order when it loads.
template <class... T>
void SerializeFields(platform::Archive& ar, T&... fields)
{
    if (ar.IsStoring())
        (ar << ... << fields);
    else
        (ar >> ... >> fields);
}

/// As SerializeFields for a group a design file holds from version `since` on: an older file
/// does not have it, and the fields keep what they were.
template <class... T>
void SerializeFieldsSince(platform::Archive& ar, int since, T&... fields)
{
    if (ar.IsStoring() || DesignFileVersion(ar) >= since)
        SerializeFields(ar, fields...);
}

/// The copies a list of (set field, descriptor field) pairs is walked with.
inline constexpr auto kFromDescriptor = [](auto& field, const auto& element) {
    field = static_cast<std::remove_cvref_t<decltype(field)>>(element);
};
inline constexpr auto kToDescriptor = [](const auto& field, auto& element) {
    element = static_cast<std::remove_cvref_t<decltype(element)>>(field);
};

/// The copies a list of (page field, set field) pairs is walked with: loading counts by the
/// page field's rule, storing takes only what the user changed.
inline constexpr auto kLoadPage = [](auto& page, const auto& field) { page.Load(field); };
inline constexpr auto kStorePage = [](const auto& page, auto& field) { page.Store(field); };

}  // namespace korvalin::mapwin
