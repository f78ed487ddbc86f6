/*
 * Checks sets of event filter bits, where each bit has a value and a mark that says whether it is
 * defined, and a mix that combines several sets for one edit. Changes can be bracketed by
 * BeginEdit and either EndEdit, which reports a real difference, or CancelEdit. A mix is filled
 * from the sets first and then applied back to each of them. Stored forms are compared with
 * literal bytes, so a changed layout fails even if storing and loading still agree.
 */
#include "network/EventFilterBits.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin {
namespace {

std::vector<std::uint8_t> Stored(const std::function<void(platform::Archive&)>& write)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    write(out);
    out.Close();
    return file.Data();
}

TEST(EventFilterTest, GrowingKeepsOldBitsAndFillsNewOnesInTheSharedByte)
{
    CEventFilterBits f;
    f.Resize(10, false, true);
    f.SetBit(1, true);
    f.SetBit(9, true);
    // Bits 10 to 15 share the second byte with the old bits 8 and 9, so the fill must start in
    // mid-byte and leave those alone.
    f.Resize(20, true, false);
    for (std::uint32_t n = 0; n < 20; ++n) {
        EXPECT_EQ(f.GetBit(n), n == 1 || n == 9 || n >= 10) << n;
        EXPECT_EQ(f.IsDefined(n), n < 10) << n;
    }
    EXPECT_FALSE(f.GetBit(20));
    f.Resize(5, false, false);
    EXPECT_TRUE(f.GetBit(1));
    EXPECT_FALSE(f.GetBit(9));
    std::vector<std::uint8_t> mask(1, 0xFF);
    // Sizes 5 and 6 both need one byte; the mask is still refused unless the bit count matches
    // exactly.
    f.ShareMask(&mask, 6);
    EXPECT_FALSE(f.IsMaskShared());
    f.ShareMask(&mask, 5);
    EXPECT_TRUE(f.IsMaskShared());
}

TEST(EventFilterTest, AnEditThatChangesNothingReportsNoChangeAndCancelRestores)
{
    CEventFilterBits f;
    f.Resize(16, false, true);
    f.BeginEdit();
    f.SetBit(3, true);
    f.SetBit(3, false);
    EXPECT_FALSE(f.EndEdit());
    f.BeginEdit();
    f.SetBit(4, true);
    f.CancelEdit();
    EXPECT_FALSE(f.GetBit(4));
    f.BeginEdit();
    f.SetBit(4, true);
    EXPECT_TRUE(f.EndEdit());
    EXPECT_FALSE(f.EndEdit());
}

TEST(EventFilterTest, MixOfTwoDevicesAppliesStatesAndLeavesMixedBitsAlone)
{
    CEventFilterBits a, b;
    a.Resize(8, false, true);
    b.Resize(8, false, true);
    a.SetBit(5, true);
    a.SetBit(6, true);
    b.SetBit(6, false);
    CEventFilterMix mix;
    mix.Add(a);
    mix.Add(b);
    // State 2 means the sets differ, while 0 and 1 are values they share.
    EXPECT_EQ(mix.GetState(5), 2);
    EXPECT_EQ(mix.GetState(6), 2);
    EXPECT_EQ(mix.GetState(0), 0);
    mix.SetState(5, 1);
    // Bit 5 was already set in `a`, so nothing changes there.
    EXPECT_FALSE(mix.ApplyTo(a));
    EXPECT_TRUE(mix.ApplyTo(b));
    EXPECT_TRUE(a.GetBit(5) && b.GetBit(5));
    EXPECT_TRUE(a.GetBit(6));   // mixed: left as it was
    EXPECT_FALSE(b.GetBit(6));

    CEventFilterBits undefined;
    undefined.Resize(8, true, false);
    CEventFilterMix none;
    none.Add(undefined);
    EXPECT_EQ(none.GetState(2), 0);
}

TEST(EventFilterTest, StoredFormsAndDownloadChunks)
{
    CEventFilterBits empty;
    EXPECT_EQ(Stored([&](platform::Archive& ar) { empty.Serialize(ar); }),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    // Even an empty filter sends one chunk: 2 leading bytes, then 2 + 32 for the chunk.
    std::vector<std::uint8_t> oneChunk = {1, 0, 0x21, 0x04};
    oneChunk.resize(36, 0);
    EXPECT_EQ(Stored([&](platform::Archive& ar) { empty.WriteDownloadChunks(ar); }), oneChunk);

    CEventFilterBits f;
    f.Resize(12, false, true);
    f.SetBit(0, true);
    f.SetBit(9, true);
    EXPECT_EQ(Stored([&](platform::Archive& ar) { f.Serialize(ar); }),
              (std::vector<std::uint8_t>{0, 12, 0, 0, 0, 0xFF, 0x0F, 0x01, 0x02}));

    for (std::uint32_t bits : {255u, 256u, 300u}) {
        CEventFilterBits g;
        g.Resize(bits, true, true);
        std::vector<std::uint8_t> chunks = Stored([&](platform::Archive& ar) { g.WriteDownloadChunks(ar); });
        // An exact multiple gets a further chunk: 255 bits give 1, but 256 give 2.
        const std::size_t count = bits / 256 + 1;
        ASSERT_EQ(chunks.size(), 2 + 34 * count) << bits;
        EXPECT_EQ(chunks[0], count);
        EXPECT_EQ(chunks[2 + 34 * (count - 1)], 0x21);
        if (bits == 300) {
            EXPECT_EQ(chunks[2 + 34 + 2 + 5], 0x0F);  // bits 296-299 of the second chunk
        }
    }

    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        f.Serialize(out);
        out.Close();
    }
    // Storing left the position at the end, so loading needs the rewind.
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    CEventFilterBits back;
    back.Serialize(in);
    EXPECT_EQ(back.GetBitCount(), 12u);
    EXPECT_TRUE(back.GetBit(0) && back.GetBit(9) && !back.GetBit(1));
    EXPECT_TRUE(back.IsDefined(11));
}

}  // namespace
}  // namespace korvalin
