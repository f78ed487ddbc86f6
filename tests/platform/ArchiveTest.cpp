// Guards the framework archive's byte forms: number order, the string length escapes, object
// tagging with repeated classes and objects, and clean failures on truncated or corrupt input.
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvalin::platform;

namespace {

struct Point : Object {
    std::int32_t x = 0, y = 0;
    static const RuntimeClass& Class()
    {
        static const RuntimeClass c = MakeRuntimeClass<Point>("TestPoint", 2);
        return c;
    }
    const RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << x << y;
        else
            ar >> x >> y;
    }
};

// Holds two references, which may be the same object.
struct Pair : Object {
    Object* first = nullptr;
    Object* second = nullptr;
    bool owns = false;
    ~Pair() override
    {
        if (owns) {
            if (second != first)
                delete second;
            delete first;
        }
    }
    static const RuntimeClass& Class()
    {
        static const RuntimeClass c = MakeRuntimeClass<Pair>("TestPair", 1);
        return c;
    }
    const RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteObject(first);
            ar.WriteObject(second);
        } else {
            owns = true;
            first = ar.ReadObject();
            second = ar.ReadObject();
        }
    }
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry::Instance().Register(Point::Class());
        ClassRegistry::Instance().Register(Pair::Class());
    }

    template <class F>
    std::vector<std::uint8_t> Store(F&& write)
    {
        MemFile file;
        {
            Archive ar(file, Archive::Mode::Store);
            write(ar);
            ar.Close();
        }
        return file.Detach();
    }
    /// Points numbered 0 to count - 1 in x.
    static std::vector<std::unique_ptr<Point>> NumberedPoints(int count)
    {
        std::vector<std::unique_ptr<Point>> points;
        for (int i = 0; i < count; ++i) {
            points.push_back(std::make_unique<Point>());
            points.back()->x = i;
        }
        return points;
    }
};

TEST_F(ArchiveTest, NumbersAreLittleEndian)
{
    auto bytes = Store([](Archive& ar) { ar << std::uint16_t{0x1234} << std::int32_t{-2} << 1.5f; });
    std::vector<std::uint8_t> expected{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(bytes, expected);

    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    std::uint16_t w = 0;
    std::int32_t l = 0;
    float f = 0;
    ar >> w >> l >> f;
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(f, 1.5f);
}

TEST_F(ArchiveTest, FrameworkStringLengthForms)
{
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        std::string text(c.length, 'k');
        auto bytes = Store([&](Archive& ar) { ar.WriteString(text); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
        MemFile file(bytes);
        Archive ar(file, Archive::Mode::Load);
        EXPECT_EQ(ar.ReadString(), text);
    }
}

TEST_F(ArchiveTest, ObjectsRoundTripWithRepeatedClassAndObject)
{
    Point shared;
    shared.x = 7;
    shared.y = -1;
    Point other;
    other.x = 3;
    Pair pair;
    pair.first = &shared;
    pair.second = &shared;
    Pair outer;
    outer.first = &pair;
    outer.second = &other;

    auto bytes = Store([&](Archive& ar) { ar.WriteObject(&outer); });
    // outer: new class TestPair (index 1), object 2; pair: known class 0x8001, object 3;
    // shared: new class TestPoint (4), object 5; repeated shared: 0x0005; other: 0x8004.
    std::vector<std::uint8_t> head{0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'T', 'e', 's', 't', 'P', 'a', 'i', 'r',
                                   0x01, 0x80};
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    std::unique_ptr<Object> read(ar.ReadObject(&Pair::Class()));
    auto* o = dynamic_cast<Pair*>(read.get());
    ASSERT_NE(o, nullptr);
    auto* p = dynamic_cast<Pair*>(o->first);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->first, p->second) << "a repeated object must read back as the same object";
    EXPECT_EQ(static_cast<Point*>(p->first)->x, 7);
    EXPECT_EQ(static_cast<Point*>(o->second)->x, 3);
    EXPECT_EQ(ar.BytesRemaining(), 0u);
}

TEST_F(ArchiveTest, LargeIndexesUseTheEscape)
{
    // More than 0x7FFF objects force the 0x7FFF + 32-bit forms for classes and objects.
    const auto points = NumberedPoints(0x8000);
    auto bytes = Store([&](Archive& ar) {
        for (auto& p : points)
            ar.WriteObject(p.get());
        ar.WriteObject(points.back().get());  // repeated, index above 0x7FFF
    });
    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    std::vector<std::unique_ptr<Object>> read;
    for (int i = 0; i < 0x8000; ++i)
        read.emplace_back(ar.ReadObject(&Point::Class()));
    EXPECT_EQ(ar.ReadObject(), read.back().get());
    EXPECT_EQ(static_cast<Point*>(read.back().get())->x, 0x7FFF);
}

TEST_F(ArchiveTest, EveryObjectWrittenAgainReadsBackAsTheSameObject)
{
    // Enough objects for the writer's index to grow several times; each is written again,
    // last first, after all of them.
    const auto points = NumberedPoints(3000);
    auto bytes = Store([&](Archive& ar) {
        for (auto& p : points)
            ar.WriteObject(p.get());
        for (auto p = points.rbegin(); p != points.rend(); ++p)
            ar.WriteObject(p->get());
    });
    // Each repeat is a two-byte back reference.
    const std::size_t firstPass = bytes.size() - 2 * points.size();
    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    std::vector<std::unique_ptr<Object>> read;
    for (std::size_t i = 0; i < points.size(); ++i)
        read.emplace_back(ar.ReadObject(&Point::Class()));
    EXPECT_EQ(ar.GetPosition(), firstPass);
    for (auto it = read.rbegin(); it != read.rend(); ++it)
        ASSERT_EQ(ar.ReadObject(), it->get()) << static_cast<Point*>(it->get())->x;
}

TEST_F(ArchiveTest, RoomReservedForTheWrittenObjectsChangesNoByte)
{
    const auto points = NumberedPoints(3000);
    auto write = [&](std::size_t reserve) {
        return Store([&](Archive& ar) {
            if (reserve)
                ar.ReserveObjects(reserve);
            for (auto& p : points)
                ar.WriteObject(p.get());
            for (auto p = points.rbegin(); p != points.rend(); ++p)
                ar.WriteObject(p->get());
        });
    };
    const auto plain = write(0);
    for (std::size_t reserve : {1u, 3001u, 100000u})
        EXPECT_EQ(write(reserve), plain) << reserve;
}

TEST_F(ArchiveTest, AnUnreferencedObjectIsWrittenWholeAsADistinctObjectWouldBe)
{
    // One copy object, refilled and written between the points, writes what as many distinct
    // objects would: each whole (its address taken again is no repeat), each taking an index,
    // so that the points written again after all of them name the same indexes. Enough
    // objects for the writer's table to grow several times.
    const auto points = NumberedPoints(3000);
    const auto copies = NumberedPoints(3000);
    auto write = [&](auto&& writeCopy) {
        return Store([&](Archive& ar) {
            for (std::size_t i = 0; i < points.size(); ++i) {
                ar.WriteObject(points[i].get());
                writeCopy(ar, i);
            }
            for (auto p = points.rbegin(); p != points.rend(); ++p)
                ar.WriteObject(p->get());
        });
    };
    const auto distinct = write([&](Archive& ar, std::size_t i) { ar.WriteObject(copies[i].get()); });
    Point copy;
    const auto unreferenced = write([&](Archive& ar, std::size_t i) {
        copy.x = copies[i]->x;
        ar.WriteUnreferencedObject(copy);
    });
    EXPECT_EQ(unreferenced, distinct);
}

TEST_F(ArchiveTest, AnIndexOfTheOtherSortIsRefused)
{
    // The point is class record 1 and object 2: an object tag naming 1, or a class tag naming
    // 2, names what the file never wrote as such.
    Point p;
    const auto good = Store([&](Archive& ar) { ar.WriteObject(&p); });
    const std::vector<std::uint8_t> tags[] = {{0x01, 0x00}, {0x02, 0x80}};
    for (const auto& tag : tags) {
        auto bytes = good;
        bytes.insert(bytes.end(), tag.begin(), tag.end());
        MemFile file(bytes);
        Archive ar(file, Archive::Mode::Load);
        std::unique_ptr<Object> first(ar.ReadObject());
        try {
            delete ar.ReadObject();
            ADD_FAILURE() << int(tag[1]) << ": no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.GetCause(), ArchiveException::Cause::BadIndex) << int(tag[1]);
        }
    }
}

TEST_F(ArchiveTest, CorruptAndTruncatedInputFailsCleanly)
{
    Point p;
    auto good = Store([&](Archive& ar) { ar.WriteObject(&p); });
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ArchiveException::Cause cause;
    };
    const Case cases[] = {
        {"truncated object", {good.begin(), good.end() - 2}, ArchiveException::Cause::EndOfFile},
        {"truncated class name", {good.begin(), good.begin() + 8}, ArchiveException::Cause::BadFormat},
        {"unknown class", {0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00, 'Z', 'z'}, ArchiveException::Cause::BadClass},
        {"newer schema", {0xFF, 0xFF, 0x09, 0x00, 0x09, 0x00, 'T', 'e', 's', 't', 'P', 'o', 'i', 'n', 't'},
         ArchiveException::Cause::BadSchema},
        {"object never seen", {0x05, 0x00}, ArchiveException::Cause::BadIndex},
        {"class never seen", {0x03, 0x80}, ArchiveException::Cause::BadIndex},
        {"string longer than file", {0xFF, 0x00, 0x10, 'a'}, ArchiveException::Cause::BadFormat},
        {"empty", {}, ArchiveException::Cause::EndOfFile},
    };
    for (const auto& c : cases) {
        MemFile file(c.bytes);
        Archive ar(file, Archive::Mode::Load);
        try {
            if (std::string(c.name) == "string longer than file")
                ar.ReadString();
            else
                delete ar.ReadObject();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.name << ": " << e.what();
        }
    }
}

TEST_F(ArchiveTest, AReferenceToAnObjectTakenToCopyOrReadInsideItIsACorruptFile)
{
    // The reader copies the pair and frees it, with the point it owns: the file's reference
    // back to either must fail as a bad index, not hand out the freed object.
    Point p;
    p.x = 7;
    Pair pair;
    pair.first = &p;
    for (const Object* later : {static_cast<const Object*>(&pair), static_cast<const Object*>(&p)}) {
        SCOPED_TRACE(later == &p ? "the object inside" : "the object taken");
        auto bytes = Store([&](Archive& ar) {
            ar.WriteObject(&pair);
            ar.WriteObject(later);
        });
        MemFile file(bytes);
        Archive ar(file, Archive::Mode::Load);
        const std::unique_ptr<Object> copied = ar.TakeObjectToCopy(&Pair::Class());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(static_cast<Point*>(static_cast<Pair&>(*copied).first)->x, 7);
        try {
            ar.ReadObject();
            ADD_FAILURE() << "the reference was answered";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.GetCause(), ArchiveException::Cause::BadIndex);
        }
    }
}

TEST_F(ArchiveTest, ObjectsForgottenSinceAMarkAreCorruptReferencesAndTheirClassesStayKnown)
{
    // What a reader frees while the archive reads on (a list entry it drops) is forgotten:
    // a later reference to it is refused, a later object of its class still reads.
    Point a, b;
    b.x = 5;
    auto bytes = Store([&](Archive& ar) {
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        ar.WriteObject(&a);
    });
    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    const std::size_t mark = ar.ReadMark();
    delete ar.TakeObject(&Point::Class());
    ar.ForgetObjectsSince(mark);
    const std::unique_ptr<Object> second(ar.TakeObject(&Point::Class()));
    EXPECT_EQ(static_cast<Point&>(*second).x, 5);
    EXPECT_THROW(ar.ReadObject(), ArchiveException);
}

TEST_F(ArchiveTest, AnObjectTakenToCopyOfTheScratchsClassIsReadIntoItAndAnyOtherIsMade)
{
    Point p;
    p.x = 7;
    p.y = -8;
    Pair pair;
    auto bytes = Store([&](Archive& ar) {
        ar.WriteObject(&p);
        ar.WriteObject(&pair);
        ar.WriteObject(nullptr);
        ar.WriteObject(&p);
    });
    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    Point scratch;
    std::unique_ptr<Object> made;
    EXPECT_EQ(ar.TakeObjectToCopy(nullptr, scratch, made), &scratch);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(scratch.x, 7);
    EXPECT_EQ(scratch.y, -8);
    const Object* other = ar.TakeObjectToCopy(nullptr, scratch, made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(other, made.get());
    EXPECT_EQ(&other->GetRuntimeClass(), &Pair::Class());
    EXPECT_EQ(ar.TakeObjectToCopy(nullptr, scratch, made), nullptr);
    // The scratch is never handed out again as the object the file refers back to.
    try {
        ar.TakeObjectToCopy(nullptr, scratch, made);
        ADD_FAILURE() << "the reference was answered";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.GetCause(), ArchiveException::Cause::BadIndex);
    }

    // A read that fails inside the scratch leaves it to its owner (the sanitizer sees a free).
    MemFile cut({bytes.begin(), bytes.begin() + 16});
    Archive truncated(cut, Archive::Mode::Load);
    EXPECT_THROW(truncated.TakeObjectToCopy(&Point::Class(), scratch, made), ArchiveException);
}

TEST_F(ArchiveTest, WrongClassIsRejected)
{
    Point p;
    auto bytes = Store([&](Archive& ar) { ar.WriteObject(&p); });
    MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    EXPECT_THROW(ar.ReadObject(&Pair::Class()), ArchiveException);
}

TEST_F(ArchiveTest, FlushGivesUnreadBytesBackToTheFile)
{
    MemFile file(std::vector<std::uint8_t>(100, 0xAB));
    Archive ar(file, Archive::Mode::Load, 64);
    std::uint32_t v = 0;
    ar >> v;
    EXPECT_EQ(ar.GetPosition(), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(ar.BytesRemaining(), 96u);
    ar >> v;
    EXPECT_EQ(ar.GetPosition(), 8u);
}

}  // namespace
