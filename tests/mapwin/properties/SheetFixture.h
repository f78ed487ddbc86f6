// A small stand-in for the controls a sheet edits: one of every attribute set the operation,
// preset and general pages serve, loaded and stored the way a control does, and its settings
// as bytes so a test sees any change at all.
#pragma once

#include "mapwin/ControlPages.h"
#include "mapwin/cCVSBorderAttributes.h"
#include "mapwin/cCVSNumericAttributes.h"
#include "mapwin/cCVSStateAttributes.h"
#include "mapwin/cCVSValueAttributes.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::mapwin::test {

struct Gadget {
    cCVSBorderAttributes border;
    cCVSContinuousAttributes continuous;
    cCVSDiscreteAttributes discrete;
    cCVSButtonAttributes button;
    cCVSNumericAttributes numeric;
    bool momentaryLook = false;
    std::vector<std::uint8_t> comboFlags{1, 1, 0};
    std::vector<std::string> comboTexts{"Low", "Mid", "High"};
    std::vector<std::string> presets{"Show", "Rehearsal"};
    std::int32_t target = 0;

    void Load(ControlPages& p) const
    {
        border.LoadIntoPage(p);
        continuous.LoadIntoPage(p);
        discrete.LoadIntoPage(p);
        button.LoadIntoPage(p, momentaryLook);
        numeric.LoadIntoPage(p);
        p.combo.SetStates(comboFlags, comboTexts);
        p.presets.names.Load(presets);
        p.targetWindow.target.Load(target);
    }
    void Store(const ControlPages& p)
    {
        border.StoreFromPage(p);
        continuous.StoreFromPage(p);
        discrete.StoreFromPage(p);
        button.StoreFromPage(p, momentaryLook);
        numeric.StoreFromPage(p);
        p.combo.active.Store(comboFlags);
        p.presets.names.Store(presets);
        p.targetWindow.target.Store(target);
    }
    /// Every setting, including what the stored forms leave out.
    std::vector<std::uint8_t> Bytes()
    {
        platform::MemFile file;
        platform::Archive ar(file, platform::Archive::Mode::Store);
        border.Serialize(ar);
        continuous.Serialize(ar);
        discrete.Serialize(ar);
        button.Serialize(ar);
        numeric.Serialize(ar);
        ar << continuous.lowerLimit << continuous.upperLimit << static_cast<std::int32_t>(button.faceColour) << target;
        for (std::uint8_t f : comboFlags)
            ar << f;
        for (const std::string& t : comboTexts)
            ar.WriteString(t);
        for (const std::string& n : presets)
            ar.WriteString(n);
        ar.Close();
        return file.Data();
    }
};

/// Scripted dialogs, colour answers and message boxes, and the pages registered.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uikit::SetDialogHost(&host);
        uikit::SetCommonDialogs(&common);
        platform::SetUi(&ui);
        RegisterControlPropertyPages();
    }
    void TearDown() override
    {
        uikit::SetDialogHost(nullptr);
        uikit::SetCommonDialogs(nullptr);
        platform::SetUi(nullptr);
        SetImagePicker(nullptr);
    }

    /// Loads the objects, runs the sheet of `mask` with `script` as the user, stores on OK.
    bool Edit(std::uint32_t mask, const std::vector<Gadget*>& objects, uikit::ScriptedDialogHost::SheetScript script)
    {
        ControlPages fields;
        for (Gadget* g : objects)
            g->Load(fields);
        host.QueueSheet(std::move(script));
        const bool ok = RunObjectPropertySheet(kObjectPropertiesCaption, mask, fields);
        for (Gadget* g : objects)
            if (ok)
                g->Store(fields);
        return ok;
    }

    /// The sheet's page of template `id`, shown.
    static uikit::PropertyPage& Show(uikit::PropertySheet& sheet, int templateId)
    {
        for (std::size_t i = 0; i < sheet.PageCount(); ++i)
            if (sheet.Page(i).Template().id == templateId) {
                EXPECT_TRUE(sheet.SetActivePage(static_cast<int>(i)));
                return sheet.Page(i);
            }
        ADD_FAILURE() << "no page " << templateId;
        return sheet.Page(0);
    }

    uikit::ScriptedDialogHost host;
    uikit::ScriptedCommonDialogs common;
    platform::RecordingUiServices ui;
};

}  // namespace korvalin::mapwin::test
