#pragma once

// A map page on a design with one 4760II "Stage" built from the shipped library, its network
// online through a recording host, and two stand-in controls on the value control bases.

#include "../network/NetworkFixture.h"
#include "RecordSupport.h"

#include "controls/cCVSContinuousControl.h"
#include "controls/cCVSDiscreteControl.h"
#include "document/DocumentWindows.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/scripts/ActionScript.h"
#include "model/ByteOrderArchive.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "network/NetworkServices.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/ValueKinds.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {

/// A fader as the continuous base makes it: type 5, vertical code 256.
struct TestFader : controls::cCVSContinuousControl {
    TestFader() = default;
    TestFader(TestFader& source) : cCVSAttributeBase(source), cCVSContinuousControl(source) {}
    int GetKind() const override { return mapwin::kMapFader; }
    std::int32_t GetDescriptorCode() const override { return 256; }
    std::uint32_t GetPropertyPageMask() const override { return 0x43; }
    diagram::CDiagramItem* Duplicate() override { return new TestFader(*this); }
};

/// A switch as the discrete base makes it: type 14, code 0, two states.
struct TestSwitch : controls::cCVSDiscreteControl {
    TestSwitch() = default;
    TestSwitch(TestSwitch& source) : cCVSAttributeBase(source), cCVSDiscreteControl(source) {}
    int GetKind() const override { return mapwin::kMapSwitch; }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return 2; }
    std::uint32_t GetPropertyPageMask() const override { return 0x9; }
    diagram::CDiagramItem* Duplicate() override { return new TestSwitch(*this); }
};

/// The online side as the page sees it: every message sent is kept.
struct SentMessages : CDEVNetworkHost {
    bool IsOnline() const override { return online; }
    bool Send(const DeviceMessage& message) override
    {
        sent.push_back(message);
        return true;
    }
    std::vector<DeviceMessage> sent;
    bool online = true;
};

struct PageView : uikit::ScrollView {};

/// Stores `from` and reads the stored form into `to`.
inline void StoreAndReadBack(diagram::CDiagramItem& from, diagram::CDiagramItem& to)
{
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        from.Serialize(out);
    }
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    to.Serialize(in);
}

/// The design as scripts see it: each MAP command shows a page and is logged.
struct PageLog : mapwin::ActionScriptHost {
    ObjectRegistry* Registry() override { return registry; }
    DesignPreset* FindPreset(const std::string&) override { return nullptr; }
    std::int32_t UserLevel() const override { return 1; }
    void ShowPage(const std::string& typeName, std::int32_t number) override
    {
        log.push_back(typeName + " " + std::to_string(number));
    }
    ObjectRegistry* registry = nullptr;
    std::vector<std::string> log;
};

/// The design's global presets as scripts see them: each recall is logged and, as the design's
/// own presets do, tells the preset lists which preset it was.
struct PresetHost : PageLog {
    struct Preset : DesignPreset {
        Preset(PresetHost& owner, std::string presetName) : host(owner) { name = std::move(presetName); }
        const platform::RuntimeClass& GetRuntimeClass() const override { return CCOMDataSetStatus::Class(); }
        void Serialize(platform::Archive&) override {}
        void DeviceAdded(CDEVDeviceInstance&) override {}
        void Store() override {}
        void Recall() override
        {
            host.log.push_back("recall " + name);
            PossessionTextNotice recalled(kNoticeNameSelected, nullptr, name, "");
            host.registry->NotifyAllOfClassId(kClassIdPresetList, recalled, true);
        }
        void DiscardImage() override {}
        std::int64_t DataSizeFor(const CDEVDeviceInstance&) const override { return 0; }
        PresetHost& host;
    };
    DesignPreset* FindPreset(const std::string& name) override
    {
        for (auto& p : presets)
            if (p->name == name)
                return p.get();
        return nullptr;
    }
    std::vector<std::string> PresetNames() override
    {
        std::vector<std::string> names;
        for (auto& p : presets)
            names.push_back(p->name);
        return names;
    }
    void Add(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            presets.push_back(std::make_unique<Preset>(*this, name));
    }
    std::vector<std::unique_ptr<Preset>> presets;
};

/// The macro compile as the page's writers see it.
using MacroTables = RecordingMacroBuilder;

inline std::vector<std::uint8_t> Record(mapwin::cCVSControl& control, MacroTables& tables)
{
    platform::MemFile file;
    {
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);  // macro files are big-endian
        control.WriteDescriptorRecord(tables, out);
    }
    return file.Data();
}

class ControlFixture : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        RegisterMapWindowClasses();
        mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new TestFader; });
        mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new TestSwitch; });
        services = std::make_unique<CDEVNetworkServices>(*network, host);
        device = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        ASSERT_NE(device, nullptr);
        device->Live = 1;
        network->RecomputeValueHandles();
        level = dynamic_cast<CCOMManagedContinuous*>(DeviceValue(1));  // "Master Level", decibels
        mute = dynamic_cast<CCOMManagedDiscrete*>(DeviceValue(2));     // "Master Mute"
        ASSERT_NE(level, nullptr);
        ASSERT_NE(mute, nullptr);
        UndoHistory::Instance().Clear();
        page = std::make_unique<mapwin::cCVSObjectList>();
        page->BindView(&view);
    }
    void TearDown() override
    {
        page.reset();
        services.reset();
        UndoHistory::Instance().Clear();
        mapwin::UnregisterMapObjectType(mapwin::kMapFader);
        mapwin::UnregisterMapObjectType(mapwin::kMapSwitch);
        NetworkTest::TearDown();
    }

    CCOMManagedAES24Link* DeviceValue(std::uint32_t method)
    {
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (v->GetDevice() == device && (v->methodCode & 0xFFFF) == method)
                return v;
        return nullptr;
    }

    template <class Control>
    Control* Place(CCOMManagedAES24Link* value, gfx::Rect r)
    {
        auto* control = new Control;
        if (value != nullptr)
            control->AssignIdentity(value->GetIdentity());
        control->SetRect(r);
        page->AddItem(control, {});
        return control;
    }
    void Show() { page->AttachView(&view); }

    SentMessages host;
    std::unique_ptr<CDEVNetworkServices> services;
    CDEVDeviceInstance* device = nullptr;
    CCOMManagedContinuous* level = nullptr;
    CCOMManagedDiscrete* mute = nullptr;
    PageView view;
    uikit::RecordingWindowHost windowHost{view, {400, 300}};
    std::unique_ptr<mapwin::cCVSObjectList> page;
};

}  // namespace korvalin::test
