/*
 * Converts a library's self-description between its fields and a counted list of sub-records. Read
 * accepts the sub-records in whatever order they come and sets a bit in PresentFields for each
 * kind met; Write uses those bits, not the field contents, to decide what to emit. Dates are
 * stored as local clock parts but held as seconds, so both directions depend on the system's time
 * zone.
 */
#include "classlib/GeneralInfoRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

#include <ctime>

namespace korvalin {

namespace {
// These are the stored numbers; each matching PresentField bit is 1 shifted left by the kind, so
// date is kind 2 and bit 4.
enum Kind : std::uint16_t { kNameKind = 0, kVersionKind = 1, kDateKind = 2, kTextKind = 3 };
}

std::int64_t GeneralInfoRecord::LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: June 2003 becomes 103 and 5.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

void GeneralInfoRecord::Read(ClassLibReader& in)
{
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        switch (record.Kind()) {
        case kNameKind:
            Name = in.ReadCountedString();
            PresentFields |= kName;
            break;
        case kVersionKind:
            Version = in.ReadI32();
            PresentFields |= kVersion;
            break;
        case kDateKind: {
            // Separate declarations fix the reading order; reads placed directly in the call's
            // arguments could run in any order.
            int hour = in.ReadU16(), minute = in.ReadU16(), day = in.ReadU16(), month = in.ReadU16();
            int year = in.ReadU16();
            Date = LocalTime(year, month, day, hour, minute);
            PresentFields |= kDate;
            break;
        }
        case kTextKind:
            Text = in.ReadCountedString();
            PresentFields |= kText;
            break;
        default:
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "GeneralInfo");
        }
    }
}

void GeneralInfoRecord::Write(ClassLibWriter& out) const
{
    // Read loops exactly this many times, so the count must match the sub-records below:
    // PresentFields 5 (name and date) gives 2.
    std::int16_t count = 0;
    for (std::uint32_t bit : {kName, kVersion, kDate, kText})
        count += (PresentFields & bit) ? 1 : 0;
    out.WriteI16(count);
    if (PresentFields & kName) {
        out.BeginRecord(kNameKind);
        out.WriteCountedString(Name);
        out.EndRecord();
    }
    if (PresentFields & kVersion) {
        out.BeginRecord(kVersionKind);
        out.WriteI32(Version);
        out.EndRecord();
    }
    if (PresentFields & kDate) {
        std::time_t t = static_cast<std::time_t>(Date);
        std::tm local{};
        localtime_r(&t, &local);
        out.BeginRecord(kDateKind);
        for (int v : {local.tm_hour, local.tm_min, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900})
            out.WriteU16(static_cast<std::uint16_t>(v));
        out.EndRecord();
    }
    if (PresentFields & kText) {
        out.BeginRecord(kTextKind);
        out.WriteCountedString(Text);
        out.EndRecord();
    }
}

}  // namespace korvalin
