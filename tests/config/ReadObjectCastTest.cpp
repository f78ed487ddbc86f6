// Guards the cast of objects read from a file to the class their reader expects: it is taken
// from the type read before on the thread, so types whose parts lie at other places must each
// get their own, and an object of another class none.
#include "config/InstanceBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace korvalin {
namespace {

struct Padding {
    virtual ~Padding() = default;
    std::int64_t words[3] = {};
};

struct Wanted {
    virtual ~Wanted() = default;
    int id = 0;
};

const platform::RuntimeClass& TestClass()
{
    static const platform::RuntimeClass c{"ReadObjectCastTest", 1, nullptr, {}};
    return c;
}

struct WantedFirst : platform::Object, Wanted {
    const platform::RuntimeClass& GetRuntimeClass() const override { return TestClass(); }
};
struct WantedAfterPadding : Padding, platform::Object, Wanted {
    const platform::RuntimeClass& GetRuntimeClass() const override { return TestClass(); }
};
struct WantedBeforeObject : Wanted, Padding, platform::Object {
    const platform::RuntimeClass& GetRuntimeClass() const override { return TestClass(); }
};
struct Other : platform::Object, Padding {
    const platform::RuntimeClass& GetRuntimeClass() const override { return TestClass(); }
};

TEST(ReadObjectCastTest, FindsThePartOfEachTypeAsTheCastAcrossTheTreeWould)
{
    std::vector<std::unique_ptr<platform::Object>> objects;
    auto add = [&objects](auto* object) {
        if constexpr (std::is_base_of_v<Wanted, std::remove_pointer_t<decltype(object)>>)
            object->id = static_cast<int>(objects.size());
        objects.emplace_back(object);
    };
    add(new WantedFirst);
    add(new WantedFirst);
    add(new WantedAfterPadding);
    add(new WantedAfterPadding);
    add(new Other);
    add(new WantedBeforeObject);
    add(new WantedFirst);
    add(new Other);
    add(new WantedBeforeObject);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            Wanted* expected = dynamic_cast<Wanted*>(objects[i].get());
            Wanted* cast = CastReadObject<Wanted>(objects[i].get());
            EXPECT_EQ(cast, expected) << i;
            if (cast)
                EXPECT_EQ(cast->id, static_cast<int>(i));
        }
    }
}

}  // namespace
}  // namespace korvalin
