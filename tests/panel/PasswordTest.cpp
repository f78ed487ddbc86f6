// The password pages accept the right code and refuse a wrong one, and the hidden game steps
// the same way every time on the same clock.
#include "PanelFixture.h"

#include <gtest/gtest.h>

namespace korvalin::panel {
namespace {

using namespace test;

struct Passwords : ::testing::Test {
    void StartWith(std::string password)
    {
        PageEntry first = w.EmptyPage("Home");
        KeyEntry link = World::Key(1, 2, "Lock");
        link.parameter = 1;
        link.password = std::move(password);
        first.keys[2] = link;
        w.Start({first, w.EmptyPage("Secret")});
        w.Click(2);
    }
    void EnterLetters(std::string_view word)
    {
        for (char c : word) {
            if (c != ' ')
                w.Turn(c - 64);
            w.Click(4);  // cursor right
        }
    }
    PanelFirmware& fw() { return *w.firmware; }
    World w;
};

TEST_F(Passwords, RightDigitsOpenTheTargetPage)
{
    StartWith("162534");
    EXPECT_EQ(fw().CurrentPage(), 0u);  // the password page shows; the page number stays
    EXPECT_EQ(fw().Key(0).kind, 21);
    EXPECT_EQ(std::string(fw().Password().expected.data(), 8), "162534__");
    for (int slot : {0, 5, 1, 4, 2, 3})
        w.Click(slot);
    EXPECT_EQ(fw().CurrentPage(), 1u);
    EXPECT_EQ(fw().Key(0).kind, 0);
}

TEST_F(Passwords, WrongDigitsShowTheBoxThenReturn)
{
    StartWith("111111");
    for (int slot : {0, 0, 0, 0, 0, 1})
        w.Click(slot);
    EXPECT_TRUE(fw().Key(5).active);
    EXPECT_EQ(fw().Key(0).kind, 21);
    w.Run(2600);
    EXPECT_EQ(fw().CurrentPage(), 0u);
    EXPECT_EQ(fw().Key(2).kind, 1);  // back on the page that held the key
    // The next digit press ends the box at once, too.
    w.Click(2);
    for (int slot : {1, 1, 1, 1, 1, 1})
        w.Click(slot);
    EXPECT_TRUE(fw().Key(5).active);
    w.Click(3);
    EXPECT_EQ(fw().Key(2).kind, 1);
}

TEST_F(Passwords, DigitsOutsideTheKeysCanNeverBeEntered)
{
    StartWith("123789");
    EXPECT_EQ(std::string(fw().Password().expected.data(), 8), "123_____");
    for (int slot : {0, 1, 2, 0, 0, 0})
        w.Click(slot);
    EXPECT_TRUE(fw().Key(5).active);
}

TEST_F(Passwords, LetterPageAcceptsTheWordAndRefusesOthers)
{
    StartWith("OPENSAYS");
    EXPECT_EQ(fw().Encoder().kind, 22);
    EnterLetters("OPENSAYX");
    w.Click(5);
    EXPECT_TRUE(fw().Key(5).active);  // "Wrong Password!"
    w.Run(2600);
    EXPECT_FALSE(fw().Key(5).active);
    EXPECT_EQ(fw().Key(5).kind, 18);  // the letter page stays
    w.Turn('S' - 'X');                // the cursor stayed on the last letter
    w.Click(5);
    EXPECT_EQ(fw().CurrentPage(), 1u);
    EXPECT_EQ(fw().Key(2).kind, 0);
}

TEST_F(Passwords, LettersStopAtBlankAndZ)
{
    StartWith("ABCDEFGH");
    w.Turn(-3);
    EXPECT_EQ(fw().Password().entered[0], ' ');
    w.Turn(1);
    EXPECT_EQ(fw().Password().entered[0], 'A');
    w.Turn(500);
    EXPECT_EQ(fw().Password().entered[0], 'Z');
    // Lower-case letters of a stored word are blanks on the page.
    StartWith("abcDEFGH");
    EXPECT_EQ(std::string(fw().Password().expected.data(), 8), "   DEFGH");
}

TEST_F(Passwords, HiddenWordStartsTheGameUnlessItIsThePassword)
{
    StartWith("SOMEWORD");
    EnterLetters("QUIBBLED");
    w.Click(5);
    EXPECT_TRUE(fw().Game().running);
    EXPECT_EQ(fw().Encoder().kind, 23);
    w.Turn(1000);
    EXPECT_EQ(fw().Game().paddleX, BricksGame::kPaddleMaxX);
    w.Turn(-1000);
    EXPECT_EQ(fw().Game().paddleX, 0);
    w.Click(3);  // any key leaves the game for the page that held the key
    EXPECT_FALSE(fw().Game().running);
    EXPECT_EQ(fw().Key(2).kind, 1);

    StartWith("QUIBBLED");
    EnterLetters("QUIBBLED");
    w.Click(5);
    EXPECT_FALSE(fw().Game().running);
    EXPECT_EQ(fw().CurrentPage(), 1u);
}

TEST_F(Passwords, GameIsDeterministicAndSpeedsUpWithEachWall)
{
    auto play = [](World& world) {
        PageEntry first = world.EmptyPage("Home");
        KeyEntry link = World::Key(1, 2, "Lock");
        link.parameter = 1;
        link.password = "XXXXXXXX";
        first.keys[2] = link;
        world.Start({first});
        world.Click(2);
        for (char c : std::string_view("QUIBBLED")) {
            world.Turn(c - 64);
            world.Click(4);
        }
        world.Click(5);
        world.Run(3000, 5);
        world.Turn(-7);
        world.Run(3000, 5);
    };
    World a, b;
    play(a);
    play(b);
    BricksGame& g = a.firmware->Game();
    EXPECT_TRUE(g.running);
    EXPECT_EQ(g.ballX, b.firmware->Game().ballX);
    EXPECT_EQ(g.ballY, b.firmware->Game().ballY);
    EXPECT_EQ(g.bricksLeft, b.firmware->Game().bricksLeft);
    EXPECT_EQ(a.firmware->Display().Half(0), b.firmware->Display().Half(0));
    EXPECT_EQ(a.firmware->Display().Half(1), b.firmware->Display().Half(1));

    // Clearing the last brick rebuilds the wall with a quarter shorter interval.
    std::vector<int> intervals;
    for (int wall = 0; wall < 9; ++wall) {
        for (auto& brick : g.bricks)
            brick.alive = false;
        g.bricks[0].alive = true;
        g.bricksLeft = 1;
        g.ballX = g.bricks[0].left * 256;
        g.ballY = (g.bricks[0].bottom + 1) * 256;
        g.velocityY = -86;
        g.Step();
        EXPECT_EQ(g.bricksLeft, BricksGame::kBricks);
        intervals.push_back(g.interval);
    }
    EXPECT_EQ(intervals, (std::vector<int>{15, 12, 9, 7, 6, 5, 4, 3, 3}));
}

}  // namespace
}  // namespace korvalin::panel
