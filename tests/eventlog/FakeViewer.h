/*
 * Stands in for the event-log viewer so that client tests run without a bus or a database. The
 * fixture's factory makes a FakeViewer each time the client asks for one, and they all work on one
 * ViewerWorld, so the script, the fault counters and the recorded calls outlive any single viewer.
 * Every viewer call passes through Step first, which either throws a connection error or records
 * the call; only then does the method read or change the world.
 */
#pragma once
// A scripted event-log viewer: its classes and subtypes, the calls it saw, and faults on request.
#include "chronik/ChronikAutomation.h"
#include "eventlog/LogViewerClient.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korvalin::testing {

struct Subtype {
    std::int32_t id;
    std::string name;
    std::int32_t classIndex;
    std::vector<std::int32_t> models;
};

/// What the viewers made so far have seen, shared by every viewer object.
struct ViewerWorld {
    std::vector<std::string> classes{"Faults", "Changes"};
    std::vector<Subtype> subtypes{{3, "Fan", 0, {4760, 4700}}, {9, "Power", 0, {4760}}, {17, "Preset", 1, {4730}}};
    std::map<std::int32_t, std::string> formats;
    std::vector<std::string> calls;
    struct Filed {
        std::int32_t subtype;
        double time;
        std::int32_t milliseconds;
        std::string device, details;
    };
    std::vector<Filed> events;
    int failNextCalls = 0;     // calls that throw as if the viewer went away
    int refuseCreations = 0;   // creations that fail
    bool refuseAsViewer = false;  // ... answered by a viewer that cannot serve, not by the bus
    std::vector<std::int32_t> unknownSubtypes;  // AddEvent refuses these as the viewer does
    int created = 0;
};

class FakeViewer : public IChronikAutomation {
public:
    explicit FakeViewer(ViewerWorld& w) : w_(w) {}
    void AddEvent(std::int32_t subtype, double time, std::int32_t milliseconds, const std::string& device, const std::string& details,
                  std::int32_t kdf) override
    {
        // Recorded before the subtype is checked, so a refused event shows in calls but not in
        // events.
        Step("AddEvent " + std::to_string(subtype) + " " + device + " " + details + " " + std::to_string(kdf));
        if (std::find(w_.unknownSubtypes.begin(), w_.unknownSubtypes.end(), subtype) != w_.unknownSubtypes.end())
            throw ChronikMethodError(ChronikMethodError::Kind::InvalidArgument, "Unknown event subtype");
        w_.events.push_back({subtype, time, milliseconds, device, details});
    }
    void SetVisible(bool show) override { Step(show ? "Show" : "Hide"); }
    std::int32_t GetNumClasses() override { return Step("Classes"), static_cast<std::int32_t>(w_.classes.size()); }
    std::string GetClassName(std::int32_t c) override { return Step("ClassName"), w_.classes.at(c); }
    std::int32_t GetNumSubtypesInClass(std::int32_t c, std::int32_t model) override
    {
        Step("Count");
        return static_cast<std::int32_t>(Select(c, model).size());
    }
    std::string GetSubtypeName(std::int32_t c, std::int32_t i, std::int32_t model) override
    {
        // The index is a position in the filtered list, not a subtype id: class 0 with model 4760
        // gives Fan at 0 and Power at 1, while model 4700 gives Fan alone and index 1 throws
        // std::out_of_range.
        return Step("Name"), Select(c, model).at(i).name;
    }
    std::string GetSubtypeFormatString(std::int32_t id) override
    {
        Step("Format");
        auto it = w_.formats.find(id);
        return it == w_.formats.end() ? "Fan %C" : it->second;
    }
    std::string GetString(std::int32_t) override { return Step("String"), "text"; }
    std::int32_t GetSubtypeID(std::int32_t c, std::int32_t i, std::int32_t model) override
    {
        return Step("Id"), Select(c, model).at(i).id;
    }
    void AddKDF(const std::string& name, std::int32_t kdf) override { Step("AddKDF " + name + " " + std::to_string(kdf)); }

private:
    void Step(const std::string& call)
    {
        // A failed call uses up one count and is not recorded. The count lives in the world, so a
        // replacement viewer goes on with it: with 4 set, four calls throw and the fifth is
        // served.
        if (w_.failNextCalls > 0) {
            --w_.failNextCalls;
            throw ChronikConnectionError("viewer gone");
        }
        w_.calls.push_back(call);
    }
    // -1 matches any class or any model. The order of the world's list is kept, so an index stays
    // valid between calls while class, model and list stay the same.
    std::vector<Subtype> Select(std::int32_t c, std::int32_t model) const
    {
        std::vector<Subtype> out;
        for (const Subtype& s : w_.subtypes)
            if ((c == -1 || s.classIndex == c) &&
                (model == -1 || std::find(s.models.begin(), s.models.end(), model) != s.models.end()))
                out.push_back(s);
        return out;
    }
    ViewerWorld& w_;
};

/// A client of a fresh scripted viewer, with a profile of its own.
class ViewerFixture : public ::testing::Test {
protected:
    // The process id in the file name keeps test programs running at the same time off each
    // other's profile.
    ViewerFixture()
        : path(std::filesystem::temp_directory_path() / ("korvalin_eventlog_" + std::to_string(::getpid()) + ".ini")),
          profile(path.string()),
          client(
              [this]() -> std::unique_ptr<IChronikAutomation> {
                  if (world.refuseCreations > 0) {
                      --world.refuseCreations;
                      if (world.refuseAsViewer)
                          throw ChronikUnusableError("Default database already in use");
                      throw ChronikConnectionError("no viewer");
                  }
                  // Counts only viewers really made; refused creations leave it alone.
                  ++world.created;
                  return std::make_unique<FakeViewer>(world);
              },
              profile, [this](const std::string& text) { told.push_back(text); })
    {
        platform::SetUi(&ui);
    }
    ~ViewerFixture() override
    {
        // The ui member still exists here, so the global pointer is cleared before it could
        // dangle.
        platform::SetUi(nullptr);
        std::filesystem::remove(path);
    }

    platform::RecordingUiServices ui;
    std::filesystem::path path;
    platform::Profile profile;
    ViewerWorld world;
    std::vector<std::string> told;
    // Declared last: its callbacks use world and told, which are therefore built before it and
    // destroyed after it.
    CLogViewerClient client;
};

}  // namespace korvalin::testing
