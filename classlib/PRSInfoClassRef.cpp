// The reference from a processing object of a design file to its class.
#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstdio>

namespace korvalin {

namespace {
constexpr std::size_t kRememberedReports = 20;

// Remembers a reported key; true when it is new. A full list gives its last place to each
// newer key.
template <class T>
bool Remember(std::vector<T>& reported, const T& key)
{
    if (std::find(reported.begin(), reported.end(), key) != reported.end())
        return false;
    if (reported.size() < kRememberedReports)
        reported.push_back(key);
    else
        reported.back() = key;
    return true;
}
}  // namespace

PRSDescriptor* PRSInfo::SerializeClassRef(platform::Archive& ar, std::uint32_t& classId, PRSDescriptor* descriptor,
                                          bool mustExist)
{
    if (ar.IsStoring()) {
        if (!descriptor || classId == 0) {
            ar << std::int32_t{-1};
        } else if (!IsMacroId(classId)) {
            ar << static_cast<std::int32_t>(classId);
        } else {
            // Macro ids are handed out afresh at every load: a macro is found again by name.
            ar << std::int32_t{0};
            std::string name = GetString(descriptor->NameId);
            SerializeCountedString(ar, name);
        }
        return descriptor;
    }

    std::int32_t stored = 0;
    ar >> stored;
    classId = static_cast<std::uint32_t>(stored);
    std::string name;
    bool byName = stored == 0;
    if (byName) {
        SerializeCountedString(ar, name);
        classId = FindMacroIdByName(name);
    }
    if (classId == 0xFFFFFFFFu) {
        classId = 0;
        return nullptr;
    }
    PRSDescriptor* found = nullptr;
    if (classId != 0) {
        found = FindClass(classId);
        if (!found)
            found = FindBox(classId);
    } else {
        found = descriptor;
    }
    if (found)
        return found;

    bool firstReport = byName ? Remember(reportedNames_, name) : Remember(reportedIds_, classId);
    if (firstReport) {
        std::string text;
        if (byName) {
            text = "Saved file refers to a processing object class \"" + name + "\" which cannot be found";
        } else {
            char id[16];
            std::snprintf(id, sizeof id, "%08x", classId);
            text = std::string("Saved file refers to a processing object class (") + id + ") which cannot be found";
        }
        if (!mustExist)
            text += "\nProcessing object will be removed";
        platform::Ui().MessageBox(text, platform::kMbOk);
    }
    if (mustExist)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "design refers to a missing processing-object class");
    return nullptr;
}

}  // namespace korvalin
