#pragma once

// A design around the network under test: a registry, the shipped default library and the
// network object, with a way to store the network and read it into a second design.

#include "classlib/ClassDescriptor.h"
#include "classlib/ClassImplementation.h"
#include "classlib/ImplementationConnectionRecord.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "model/CStringList.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "network/DeviceLink.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace korvalin::test {

inline constexpr std::uint32_t kProcessor = 773;  // the 4760II
inline constexpr std::uint32_t kPanel = 772;
inline constexpr std::uint32_t kGain = 300;
inline constexpr std::uint32_t kEq = 310;

/// Makes the class's first implementation feed its first primitive input twice from the
/// object's port: the compile graph refuses the second connection.
inline void FeedTwice(ClassDescriptor& cls)
{
    ClassImplementation& implementation = *cls.Implementations.front();
    const auto feed = std::find_if(implementation.Connections.begin(), implementation.Connections.end(),
                                   [](const auto& c) { return !c->ToElement; });
    ASSERT_NE(feed, implementation.Connections.end());
    std::unique_ptr<PRSRecord> copy = (*feed)->Clone();
    implementation.Connections.emplace_back(static_cast<ImplementationConnectionRecord*>(copy.release()));
}

/// A link to the device network that records what the design asks of it.
struct RecordingLink : CDEVDeviceLink {
    void GoOffline() override { ++offline; }
    bool SendDeviceMessage(std::uint16_t type, std::uint32_t from, std::uint32_t to,
                           const std::vector<std::uint8_t>& payload) override
    {
        sent.push_back({type, from, to, payload});
        return true;
    }
    struct Message {
        std::uint16_t type;
        std::uint32_t from, to;
        std::vector<std::uint8_t> payload;
    };
    int offline = 0;
    std::vector<Message> sent;
};

/// One design: its registry and network.
struct Design {
    Design(const PRSInfo& library, ObjectRegistry& registry) : document(&registry)
    {
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, &document);
    }
    PossessionOwner document;
    CDEVInfo* network = nullptr;
};

/// A document that answers a design-file version.
struct FileVersion : platform::ArchiveDocument {
    explicit FileVersion(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
    int version;
};

/// The bytes a stored form writes.
inline std::vector<std::uint8_t> StoredBytes(const std::function<void(platform::Archive&)>& write)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    write(out);
    out.Close();
    return file.Data();
}

/// Reads one object's stored form (anything with a Serialize of an archive) as a file of that
/// version would hold it.
template <class Stored>
void ReadAtVersion(Stored& object, const std::vector<std::uint8_t>& bytes, int version)
{
    platform::MemFile file;
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    FileVersion doc(version);
    platform::Archive in(file, platform::Archive::Mode::Load);
    in.SetDocument(&doc);
    object.Serialize(in);
}

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
        DeviceNameCounter().Reset();
        ProcessingObjectNameCounter().Reset();
        design = std::make_unique<Design>(library, registry);
        network = design->network;
    }
    void TearDown() override
    {
        for (ObjectRegistry* r : {&loadedRegistry, &registry}) {
            r->BeginShutdown();
            r->DeleteAll();
        }
        SetDesignRegistry(nullptr);
        platform::SetUi(nullptr);
    }

    std::vector<std::uint8_t> Store(CDEVInfo& net)
    {
        SetDesignRegistry(&net.Registry());
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        net.Serialize(out);
        out.Close();
        return file.Data();
    }
    /// Reads stored bytes into the second design and validates it as the document would.
    CDEVInfo* Load(const std::vector<std::uint8_t>& bytes, int version = 46)
    {
        loaded = std::make_unique<Design>(library, loadedRegistry);
        ReadAtVersion(*loaded->network, bytes, version);
        loadedRegistry.ValidateAfterLoad(loadReport);
        return loaded->network;
    }

    platform::RecordingUiServices ui;
    PRSInfo library;
    ObjectRegistry registry;
    ObjectRegistry loadedRegistry;
    std::unique_ptr<Design> design;
    std::unique_ptr<Design> loaded;
    CDEVInfo* network = nullptr;
    CStringList loadReport;
};

}  // namespace korvalin::test
