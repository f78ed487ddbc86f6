// The document's answers about the event vocabulary: classes, subtypes and string groups, as
// the designer reads them to build its event filters and event texts.
#include "chronik/CChronikDoc.h"

#include <climits>

namespace korvalin {

namespace {

// The order of the tests matters: a null pointer is never dereferenced and a closed recordset is
// never asked for its rows. Once this returns false, the callers may move the cursor without
// further checks.
bool IsEmptyTable(const TableRecordset* rs)
{
    return !rs || !rs->IsOpen() || rs->IsEmpty();
}

// Caps a count that does not fit: 3000000000 comes back as 2147483647 instead of wrapping to a
// negative number.
std::int32_t ClampCount(std::int64_t n)
{
    return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

}  // namespace

std::int32_t CChronikDoc::GetNumClasses()
{
    if (unusable_ || IsEmptyTable(classes_.get()))
        return 0;
    return ClampCount(classes_->GetRecordCount());
}

std::string CChronikDoc::GetClassName(std::int32_t classIndex)
{
    if (unusable_ || IsEmptyTable(classes_.get()))
        return {};
    // A name is of one class: every negative index, -1 too, names the first.
    const std::int64_t target = classIndex < 0 ? 0 : classIndex;
    std::int64_t i = 0;
    // i advances together with the cursor, so classIndex is a position in the recordset's order,
    // not a stored class id.
    for (classes_->MoveFirst(); !classes_->IsEOF(); classes_->MoveNext(), ++i)
        if (i == target)
            return classes_->m_Name;
    return {};
}

// Turns a list position into the stored class id, where a result of -1 means no restriction by
// class. Unlike GetClassName, -1 here selects all classes, while -2 and below still select the
// first. It moves only the cursor of classes_, and leaves the test of unusable_ to its callers.
std::int32_t CChronikDoc::SelectClass(std::int32_t classIndex)
{
    if (classIndex == -1 || IsEmptyTable(classes_.get()))
        return -1;
    const std::int64_t target = classIndex < 0 ? 0 : classIndex;
    std::int64_t i = 0;
    for (classes_->MoveFirst(); !classes_->IsEOF(); classes_->MoveNext(), ++i)
        if (i == target)
            return classes_->m_ClassId;
    return -1;  // past the last class: all classes
}

// Judges the current record of subtypes_, so the caller must have the cursor on a row. Both
// filters must hold, and -1 switches either one off.
bool CChronikDoc::SubtypeOnModel(std::int32_t classId, std::int32_t model)
{
    if (classId != -1 && classId != subtypes_->m_ClassId)
        return false;
    switch (model) {
    case -1: return true;
    case 4760: return subtypes_->m_On4760;
    case 4700: return subtypes_->m_On4700;
    case 4730: return subtypes_->m_On4730;
    case 47602: {
        // Older databases have no column for this model; then no subtype is on it.
        if (subtypes_->GetColumnCount() < 12)
            return false;
        // A value that is not an integer counts as not on the model; testing the alternative first
        // keeps std::get from throwing.
        const FieldValue v = subtypes_->GetFieldValue("On47602");
        return std::holds_alternative<std::int64_t>(v) && std::get<std::int64_t>(v) != 0;
    }
    default: return false;
    }
}

// Counts with the same test as SeekSubtype, so for the same class and model the valid subtype
// indexes run from 0 to the result minus 1.
std::int32_t CChronikDoc::GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model)
{
    if (unusable_ || IsEmptyTable(subtypes_.get()))
        return 0;
    const std::int32_t classId = SelectClass(classIndex);
    std::int32_t n = 0;
    for (subtypes_->MoveFirst(); !subtypes_->IsEOF(); subtypes_->MoveNext())
        if (SubtypeOnModel(classId, model))
            ++n;
    return n;
}

// On success the cursor stays on the row found, and the callers read its fields from there before
// anything moves it.
bool CChronikDoc::SeekSubtype(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    if (unusable_ || IsEmptyTable(subtypes_.get()) || subtypeIndex < 0)
        return false;
    const std::int32_t classId = SelectClass(classIndex);
    std::int32_t n = 0;
    for (subtypes_->MoveFirst(); !subtypes_->IsEOF(); subtypes_->MoveNext()) {
        if (!SubtypeOnModel(classId, model))
            continue;
        if (n == subtypeIndex)
            return true;
        // Only matching rows are counted: if rows 0, 2 and 5 match, subtypeIndex 1 stops at row 2.
        ++n;
    }
    return false;
}

std::string CChronikDoc::GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    return SeekSubtype(classIndex, subtypeIndex, model) ? subtypes_->m_Name : std::string();
}

std::int32_t CChronikDoc::GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    return SeekSubtype(classIndex, subtypeIndex, model) ? subtypes_->m_SubtypeId : -1;
}

std::string CChronikDoc::GetSubtypeFormatString(std::int32_t subtypeId)
{
    if (unusable_ || IsEmptyTable(subtypes_.get()))
        return {};
    for (subtypes_->MoveFirst(); !subtypes_->IsEOF(); subtypes_->MoveNext())
        if (subtypes_->m_SubtypeId == subtypeId)
            return subtypes_->m_FormatString;
    return {};
}

bool CChronikDoc::HasSubtype(std::int32_t subtypeId)
{
    if (unusable_ || IsEmptyTable(subtypes_.get()))
        return false;
    for (subtypes_->MoveFirst(); !subtypes_->IsEOF(); subtypes_->MoveNext())
        if (subtypes_->m_SubtypeId == subtypeId)
            return true;
    return false;
}

bool CChronikDoc::HasKDF(std::int32_t kdfId)
{
    if (unusable_ || IsEmptyTable(kdfs_.get()))
        return false;
    for (kdfs_->MoveFirst(); !kdfs_->IsEOF(); kdfs_->MoveNext())
        if (kdfs_->m_KDFId == kdfId)
            return true;
    return false;
}

// A code packs the group above its low byte, which holds the piece: 1283 is 5 * 256 + 3, so group
// 5, piece 3.
std::string CChronikDoc::GetString(std::int32_t stringCode)
{
    if (unusable_ || IsEmptyTable(stringGroups_.get()))
        return {};
    const std::int32_t group = stringCode >> 8;  // arithmetic: negative codes give negative groups
    // The mask gives 0 to 255 for negative codes too: -255 is group -1, piece 1.
    const int part = stringCode & 0xff;
    for (stringGroups_->MoveFirst(); !stringGroups_->IsEOF(); stringGroups_->MoveNext())
        if (stringGroups_->m_StringGroupId == group)
            return SplitStringGroup(stringGroups_->m_String, part);
    return {};
}

// Pieces are counted from 0: in "a|b|c", part 1 moves start to 2 and yields "b", while part 7
// stops at the last bar and yields "c".
std::string CChronikDoc::SplitStringGroup(const std::string& text, int part)
{
    // Tested first, since the fallback below would otherwise return the last piece.
    if (part == 255)
        return {};
    std::size_t start = 0;
    for (int skipped = 0; skipped < part; ++skipped) {
        const std::size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            break;  // past the last piece: the last piece
        start = bar + 1;
    }
    const std::size_t end = text.find('|', start);
    // After a trailing bar start equals the text's length, which substr accepts, giving an empty
    // piece.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace korvalin
