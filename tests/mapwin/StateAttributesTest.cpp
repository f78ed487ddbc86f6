// The state and button attribute sets: a lamp lit in the wrong state, a field read at the
// wrong design-file version, or a picture chosen by a name the design does not have would
// show the operator something other than what the device does.
#include "gfx/RecordingDeviceContext.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSStateAttributes.h"
#include "model/ObjectRegistry.h"
#include "platform/File.h"
#include "values/NetworkObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin::mapwin {
namespace {

// Brings a chosen file version to the set under test: the loading archive is given a pointer to
// this document, so it has to outlive the Serialize call.
struct Version : platform::ArchiveDocument {
    explicit Version(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
    int version;
};

// Serializes into a memory file and closes the archive before taking the bytes, so that the vector
// holds the finished form. No document is attached, so the set has no file version to consult
// while storing.
template <class Set>
std::vector<std::uint8_t> Stored(Set& set)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    set.Serialize(out);
    out.Close();
    return file.Data();
}

// All four bytes are equal, so byte order cannot matter. A set that reads too few bytes leaves
// some of its own in front of the sentinel, and one that reads too many eats into it.
constexpr std::int32_t kSentinel = 0x5A5A5A5A;

/// Loads the set from `bytes` followed by a sentinel word; true when the set read exactly
/// `bytes` (the sentinel comes next).
template <class Set>
bool LoadsExactly(Set& set, std::vector<std::uint8_t> bytes, int version)
{
    // `bytes` was passed by value, so adding the sentinel leaves the caller's vector as it was.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(kSentinel >> (8 * i)));
    platform::MemFile file;
    file.Write(bytes.data(), bytes.size());
    // Writing left the position at the end, and loading has to start from the first byte.
    file.SeekToBegin();
    Version doc(version);
    platform::Archive in(file, platform::Archive::Mode::Load);
    in.SetDocument(&doc);
    set.Serialize(in);
    std::int32_t next = 0;
    in >> next;
    return next == kSentinel;
}

// Cuts a record where an older version would have ended it. `n` may be at most the size, or the
// range would run past the end of the vector.
std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& bytes, std::size_t n)
{
    return {bytes.begin(), bytes.begin() + static_cast<long>(n)};
}

// Appends the low `bytes` bytes of `v`, lowest first: Put(out, 0x112233, 4) adds 33 22 11 00.
void Put(std::vector<std::uint8_t>& out, std::int64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(StateAttributesTest, OnAndOffTests)
{
    // An exact match beats the wildcard: with off = kAnyState and on = 1, state 1 is on and state
    // 5 is off. Forcing off overrides a matching on state, and equal off and on states (0 and 0)
    // count as neither.
    const struct {
        std::int16_t current;
        std::int32_t off, on, forced;
        bool isOff, isOn;
    } cases[] = {
        {0, 0, 1, 0, true, false},     {1, 0, 1, 0, false, true},  {2, 0, 1, 0, false, false},  // neither
        {5, kAnyState, 1, 0, true, false}, {1, kAnyState, 1, 0, false, true}, {3, 0, kAnyState, 0, false, true},
        {1, 0, 1, 1, true, false},     {0, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        cCVSStateAttributes s;
        s.currentState = c.current;
        s.offState = c.off;
        s.onState = c.on;
        s.forcedOff = c.forced;
        EXPECT_EQ(std::pair(s.IsOff(), s.IsOn()), std::pair(c.isOff, c.isOn)) << c.current << " " << c.off << " " << c.on;
    }
}

TEST(StateAttributesTest, StoredFormAndItsVersionGates)
{
    // Nearly all fields get a value unlike their default, so that a field skipped, swapped or read
    // at the wrong version shows up in the comparisons below.
    cCVSButtonAttributes b;
    b.shape = kShapeCircle;
    b.currentState = 1;
    b.offColour = 0x112233;
    b.onColour = 0x445566;
    b.forcedOff = 1;
    b.invisible = 1;
    b.offState = 3;
    b.onState = kAnyState;
    b.visibleWhenOff = 0;
    b.visibleWhenOn = 0;
    b.imageColumns = 2;
    b.imageRows = 3;
    b.momentary = 1;
    b.invert = 1;
    b.faceColour = 0x778899;  // not stored

    // The order here is the stored order: shape and current state take two bytes each, the other
    // fields four. The onState wildcard is therefore expected as FF FF 00 00, not as four FF
    // bytes.
    std::vector<std::uint8_t> golden;
    Put(golden, 2, 2);
    Put(golden, 1, 2);
    for (std::int64_t v : {0x112233, 0x445566, 1, 1, 3, 0xFFFF, 0, 0, 2, 3})
        Put(golden, v, 4);
    Put(golden, 0, 4);  // the empty identity: no name, flags, kind, number
    Put(golden, 0, 4);
    Put(golden, 0, 4);
    Put(golden, 0, 4);
    Put(golden, 1, 4);
    Put(golden, 1, 4);
    EXPECT_EQ(Stored(b), golden);

    // Each version reads only the fields it had; the rest keep their defaults.
    const std::size_t base = 2 + 2 + 4 * 3, withInvisible = base + 4, withTests = withInvisible + 16,
                      withImage = withTests + 8 + 16;
    // The lengths work out as 16, 20, 36, 60 and 68 bytes. The rows stand on both sides of each
    // step (24 and 25, 28 and 29, 36 and 37, 45 and 46), so a gate moved by one version fails.
    const struct {
        int version;
        std::size_t consumed;
        std::int32_t invisible, offState, columns, momentary;
    } gates[] = {
        {24, base, 0, 0, 4, 0},           {25, withInvisible, 1, 0, 4, 0}, {28, withInvisible, 1, 0, 4, 0},
        {29, withTests, 1, 3, 4, 0},      {36, withTests, 1, 3, 4, 0},     {37, withImage, 1, 3, 2, 0},
        {45, withImage, 1, 3, 2, 0},      {46, golden.size(), 1, 3, 2, 1},
    };
    for (const auto& g : gates) {
        // A plain state set reads the bytes a button stored. At version 46 it consumes all 68,
        // which shows that the button adds nothing of its own to the current form.
        cCVSStateAttributes s;
        EXPECT_TRUE(LoadsExactly(s, Prefix(golden, g.consumed), g.version)) << g.version;
        EXPECT_EQ(s.shape, kShapeCircle);
        EXPECT_EQ(s.onColour, 0x445566u);
        EXPECT_EQ(s.forcedOff, 1);
        EXPECT_EQ((std::vector{s.invisible, s.offState, s.imageColumns, s.momentary}),
                  (std::vector{g.invisible, g.offState, g.columns, g.momentary}))
            << g.version;
    }

    // Buttons of versions 16 to 24 keep their invisible flag in a word after the state set.
    std::vector<std::uint8_t> old = Prefix(golden, base);
    // The record is now 16 bytes of state set plus a four-byte flag. Version 15 must stop at 16;
    // versions 16 and 24 must take all 20. From version 25 the state set reads the flag itself.
    Put(old, 1, 4);
    for (auto [version, invisible, consumed] : {std::tuple{15, 0, base}, {16, 1, base + 4}, {24, 1, base + 4}}) {
        cCVSButtonAttributes button;
        EXPECT_TRUE(LoadsExactly(button, Prefix(old, consumed), version)) << version;
        EXPECT_EQ(button.invisible, invisible) << version;
        EXPECT_EQ(button.faceColour, 0xC0C0C0u);
    }
}

TEST(StateAttributesTest, DescriptorsCarryTheLookButNotTheForcedOffFlag)
{
    // Only code 1 forces the lamp off; code 2 gives 0, so the code must not be copied or tested
    // for being nonzero.
    for (auto [code, forced] : {std::pair<std::int16_t, std::int32_t>{1, 1}, {2, 0}, {0, 0}}) {
        DialogBoxElement e;
        e.forcedOffCode = code;
        e.shape = kShapeDiamond;
        e.onState = kAnyState;
        e.backgroundColour = 0x010203;
        cCVSButtonAttributes b;
        b.ApplyDescriptor(e);
        EXPECT_EQ(b.forcedOff, forced) << code;
        EXPECT_EQ(b.shape, kShapeDiamond);
        EXPECT_EQ(b.onState, kAnyState);
        EXPECT_EQ(b.faceColour, 0x010203u);
        DialogBoxElement back;
        // A marker that none of the applied codes equals, so that any write to the field by
        // FillDescriptor would show.
        back.forcedOffCode = 7;
        // Changed after ApplyDescriptor, so the filled descriptor must carry the present colour
        // and not the one that was applied.
        b.faceColour = 0x040506;
        b.FillDescriptor(back);
        EXPECT_EQ(back.forcedOffCode, 7);  // not written
        EXPECT_EQ(back.shape, kShapeDiamond);
        EXPECT_EQ(back.backgroundColour, 0x040506u);
    }
}

class StateImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sets look pictures up in this global registry. TearDown clears it before the
        // fixture's members are destroyed, so no pointer to a dead registry stays behind.
        SetDesignRegistry(&registry);
        for (const char* name : {"/gallery/a.bmp", "/gallery/b.bmp"})
            registry.Register(new CCOMManagedBitmap(name), &gallery);
    }
    void TearDown() override { SetDesignRegistry(nullptr); }
    CCOMManagedResource* Named(const char* name)
    {
        // The unchecked cast relies on images being the only objects this fixture registers.
        return static_cast<CCOMManagedResource*>(registry.Find(Identity(name)));
    }

    // The gallery is built with a pointer to the registry, so the registry is declared first: it
    // is constructed before the gallery and destroyed after it.
    ObjectRegistry registry;
    Possessor gallery{&registry};
};

TEST_F(StateImageTest, PicturesAreChosenByNameAmongTheDesignsOnly)
{
    const struct {
        std::optional<std::string> name;
        std::optional<std::int32_t> use;
        const char* result;
    } cases[] = {
        {"/gallery/b.bmp", std::nullopt, "/gallery/b.bmp"},
        {"/elsewhere/c.bmp", std::nullopt, nullptr},  // no such image: none
        {std::nullopt, 0, nullptr},
        {std::nullopt, std::nullopt, "/gallery/a.bmp"},  // untouched
    };
    for (const auto& c : cases) {
        cCVSStateAttributes s;
        // Each case starts with picture a, so an unknown name must clear the picture rather than
        // keep the old one, and a use flag of 0 must clear it although the page still names a.
        s.SetImage(Named("/gallery/a.bmp"));
        ControlPages pages;
        s.LoadIntoPage(pages, false);
        EXPECT_EQ(pages.bistate.imageName.value, "/gallery/a.bmp");
        EXPECT_EQ(pages.bistate.useBitmap.value, 1);
        if (c.name)
            pages.bistate.imageName.Set(*c.name);
        if (c.use)
            pages.bistate.useBitmap.Set(*c.use);
        s.StoreFromPage(pages, false);
        // Compares pointers: the set must hold the registered image itself, not another one of the
        // same name.
        EXPECT_EQ(s.Image(), c.result ? Named(c.result) : nullptr) << c.name.value_or("-");
    }
}

TEST_F(StateImageTest, TheStoredPictureIsFoundAgainAndACopyHoldsItToo)
{
    cCVSStateAttributes s;
    s.SetImage(Named("/gallery/b.bmp"));
    const auto bytes = Stored(s);
    cCVSStateAttributes loaded;
    // Loading has only the stored identity to go by, so the fixture's registry must still be set
    // for the picture to be found.
    ASSERT_TRUE(LoadsExactly(loaded, bytes, 46));
    EXPECT_EQ(loaded.Image(), Named("/gallery/b.bmp"));
    cCVSStateAttributes copy(loaded);
    EXPECT_EQ(copy.Image(), loaded.Image());
    EXPECT_TRUE(copy.Holds(copy.Image()));
}

TEST(ButtonDrawingTest, ShapesDrawWhatTheirSizeAllows)
{
    // Returns the number of polygons and the text of the edge calls. The shrinking takes 2 from
    // every side, so a 12-pixel square leaves 12 - 4 = 8.
    auto calls = [](std::int16_t shape, gfx::Rect r, std::int16_t pressed = 0) {
        cCVSButtonAttributes b;
        b.shape = shape;
        b.pressed = pressed;
        gfx::RecordingDeviceContext dc;
        b.DrawStatePicture(dc, r);
        return std::pair(dc.CallsNamed("Polygon").size(), dc.CallsNamed("DrawEdge"));
    };
    // The rectangle is shrunk by 2 before a shape is drawn.
    EXPECT_EQ(calls(kShapeDiamond, {0, 0, 7, 7}).first, 0u);   // 3 wide: nothing
    EXPECT_EQ(calls(kShapeDiamond, {0, 0, 10, 10}).first, 1u); // 6 by 6: the face only
    EXPECT_EQ(calls(kShapeDiamond, {0, 0, 12, 12}).first, 2u); // 8 by 8: face and lamp
    EXPECT_EQ(calls(kShapeUpArrow, {0, 0, 12, 12}).first, 2u);
    EXPECT_EQ(calls(kShapeLine, {0, 0, 40, 40}).first, 0u);    // not a button shape
    // Checks only that pressing changes the edge calls, so the test does not depend on which edge
    // styles are used.
    EXPECT_NE(calls(kShapeRectangle, {0, 0, 40, 20}, 1).second, calls(kShapeRectangle, {0, 0, 40, 20}, 0).second);

    cCVSButtonAttributes hidden;
    hidden.invisible = 1;
    gfx::RecordingDeviceContext dc;
    hidden.DrawStatePicture(dc, {0, 0, 40, 40});
    EXPECT_TRUE(dc.Calls().empty());
}

}  // namespace
}  // namespace korvalin::mapwin
