#include "panel/firmware/BricksGame.h"

#include "panel/firmware/PanelFirmware.h"

#include <algorithm>

namespace korvalin::panel {

namespace {

constexpr std::uint32_t kFirstStepDelayMs = 1000;
constexpr std::uint32_t kLostBallPauseMs = 1000;
constexpr std::uint32_t kNewWallPauseMs = 2000;

int Pixel(std::int32_t v)
{
    return v >> 8;  // 1/256 pixel to pixel, rounding down also for the few negative values
}

}  // namespace

void BricksGame::ResetBallAndPaddle()
{
    paddleX = 54;
    ballX = 0x3F00;
    ballY = 0x3A00;
    velocityX = 256;
    velocityY = -86;
    paddleChanged_ = ballMoved_ = true;
}

void BricksGame::LayBricks()
{
    int i = 0;
    const int rows[4] = {4, 11, 18, 25};
    for (int r = 0; r < 4; ++r) {
        const bool wide = r % 2 == 0;
        const int count = wide ? 7 : 6;
        const int first = wide ? 3 : 10;
        for (int k = 0; k < count; ++k, ++i) {
            Brick& b = bricks[i];
            b.alive = true;
            b.left = first + 18 * k;
            b.top = rows[r];
            b.right = b.left + 14;
            b.bottom = b.top + 4;
        }
    }
    bricksLeft = kBricks;
    bricksChanged_ = true;
}

void BricksGame::MarkEncoder()
{
    fw_.Encoder().redraw = true;
}

void BricksGame::Start(std::uint32_t now)
{
    running = true;
    ResetBallAndPaddle();
    LayBricks();
    for (Brick& b : bricks)
        b.drawnAlive = false;
    interval = 20;
    drawnPaddleX = 0;
    drawnBallX = Pixel(ballX);
    drawnBallY = Pixel(ballY);
    fw_.SetRedrawAll();
    nextStep = now + kFirstStepDelayMs;
}

void BricksGame::Tick(std::uint32_t now)
{
    if (!running || now < nextStep)
        return;
    nextStep += interval;
    Step();
}

void BricksGame::Step()
{
    ballX += velocityX;
    ballY += velocityY;
    const int bx = Pixel(ballX), by = Pixel(ballY);

    bool hit = false;
    int hl = 0, ht = 0, hr = 0, hb = 0;
    if (ballY > 13311) {
        if (bx + 1 >= paddleX && by > 58 && paddleX + 19 >= bx && by <= 62) {
            hit = true;
            hl = paddleX, ht = kPaddleY, hr = paddleX + 19, hb = kPaddleY + 2;
        }
    } else {
        for (Brick& b : bricks) {
            if (!b.alive || !(bx + 1 >= b.left && by + 1 >= b.top && b.right >= bx && b.bottom >= by))
                continue;
            b.alive = false;
            bricksChanged_ = true;
            --bricksLeft;
            hit = true;
            hl = b.left, ht = b.top, hr = b.right, hb = b.bottom;
            break;
        }
        if (hit && bricksLeft == 0) {
            ResetBallAndPaddle();
            LayBricks();
            interval = static_cast<std::uint8_t>(interval - interval / 4);
            nextStep = fw_.Now() + kNewWallPauseMs;
            MarkEncoder();
            return;
        }
    }

    bool bounced = false;
    if (hit) {
        if (velocityX <= 0 && hr == bx) {
            velocityX = -velocityX;
            ballX = hr * 512 - ballX + 256;
            bounced = true;
        } else if (velocityX > 0 && hl == bx + 1) {
            velocityX = -velocityX;
            ballX = hl * 512 - ballX - 512;
            bounced = true;
        }
        if (velocityY <= 0 && hb == by) {
            velocityY = -velocityY;
            ballY = hb * 512 - ballY + 256;
            bounced = true;
        } else if (velocityY > 0 && ht == by + 1) {
            velocityY = -velocityY;
            ballY = ht * 512 - ballY - 512;
            bounced = true;
        }
    } else {
        if (ballX > 32511) {
            velocityX = -velocityX;
            ballX = 64768 - ballX;
            bounced = true;
        } else if (ballX < 0) {
            velocityX = -velocityX;
            ballX = -ballX;
            bounced = true;
        }
        if (ballY > 16127) {
            nextStep += kLostBallPauseMs;
            ResetBallAndPaddle();
            bounced = true;
        } else if (ballY < 0) {
            velocityY = -velocityY;
            ballY = -ballY;
            bounced = true;
        }
    }

    if (!bounced && (Pixel(ballX) == drawnBallX || Pixel(ballY) == drawnBallY)) {
        if (bricksChanged_)
            MarkEncoder();
        return;
    }
    ballMoved_ = true;
    MarkEncoder();
}

void BricksGame::MovePaddle(int d)
{
    fw_.ClearRedrawAll();
    int x = paddleX + d;
    if (x < 0)
        x = 0;
    if (x + kPaddleWidth >= 128)
        x = kPaddleMaxX;
    paddleX = x;
    if (paddleX != drawnPaddleX) {
        paddleChanged_ = true;
        MarkEncoder();
    }
}

void BricksGame::Draw()
{
    PanelDisplay& d = fw_.Display();
    if (incremental_) {
        incremental_ = false;
        fullBrickRedraw_ = false;
    } else {
        paddleChanged_ = ballMoved_ = bricksChanged_ = fullBrickRedraw_ = true;
    }
    auto fill = [&d](int x0, int y0, int x1, int y1, int mode) {
        d.FillRect(x0, y0, x1, y1, mode);
        d.FlushRegion(x0, y0, x1, y1);
    };
    if (paddleChanged_) {
        fill(drawnPaddleX, kPaddleY, drawnPaddleX + kPaddleWidth - 1, kPaddleY + 2, kClear);
        drawnPaddleX = paddleX;
    }
    if (ballMoved_) {
        fill(drawnBallX, drawnBallY, drawnBallX + 1, drawnBallY + 1, kClear);
        drawnBallX = Pixel(ballX);
        drawnBallY = Pixel(ballY);
        fill(drawnBallX, drawnBallY, drawnBallX + 1, drawnBallY + 1, kSet);
        ballMoved_ = false;
    }
    if (paddleChanged_) {
        fill(paddleX, kPaddleY, paddleX + kPaddleWidth - 1, kPaddleY + 2, kSet);
        paddleChanged_ = false;
    }
    if (bricksChanged_) {
        for (Brick& b : bricks)
            if (!b.alive && (fullBrickRedraw_ || b.drawnAlive)) {
                fill(b.left, b.top, b.right, b.bottom, kClear);
                b.drawnAlive = false;
            }
        for (Brick& b : bricks)
            if (b.alive && (fullBrickRedraw_ || !b.drawnAlive)) {
                fill(b.left, b.top, b.right, b.bottom, kSet);
                b.drawnAlive = true;
            }
        bricksChanged_ = false;
    }
}

}  // namespace korvalin::panel
