#pragma once

#include <array>
#include <cstdint>

namespace korvalin::panel {

class PanelFirmware;

/// @brief The hidden bricks-and-paddle game of the letter password page: a 2 x 2 ball in
/// 1/256 pixel steps, a 20 x 3 paddle on rows 60..62 moved by the encoder, 26 bricks.
class BricksGame {
public:
    static constexpr int kBricks = 26;
    static constexpr int kPaddleY = 60;
    static constexpr int kPaddleWidth = 20;
    static constexpr int kPaddleMaxX = 107;

    explicit BricksGame(PanelFirmware& firmware) : fw_(firmware) {}

    /// Starts a game: ball, paddle and wall reset, interval 20 ms, first step a second later.
    void Start(std::uint32_t now);
    void Stop() { running = false; }
    /// Runs the steps that are due at `now`.
    void Tick(std::uint32_t now);
    void Step();
    void MovePaddle(int d);
    void Draw();
    void RequestIncremental() { incremental_ = true; }

    struct Brick {
        bool alive = false, drawnAlive = false;
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    bool running = false;
    std::int32_t ballX = 0, ballY = 0, velocityX = 0, velocityY = 0;
    int paddleX = 0;
    int drawnPaddleX = 0, drawnBallX = 0, drawnBallY = 0;
    std::array<Brick, kBricks> bricks{};
    int bricksLeft = 0;
    std::uint8_t interval = 20;
    std::uint32_t nextStep = 0;

private:
    void ResetBallAndPaddle();
    void LayBricks();
    void MarkEncoder();

    PanelFirmware& fw_;
    bool paddleChanged_ = false, ballMoved_ = false, bricksChanged_ = false;
    bool fullBrickRedraw_ = false, incremental_ = false;
};

}  // namespace korvalin::panel
