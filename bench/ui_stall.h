#pragma once
// What the GUI benchmarks measure of the UI thread: its CPU time, the longest stall of its
// event loop (gaps between ticks of a 10 ms timer), the first repaint of a view after a
// command, and min / median / max of a series. Header-only, as every bench/*.cpp is a program.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_rows.h"

namespace brevink::bench {

inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double MsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The longest gap between two ticks of a 10 ms timer on the UI thread since Start.
class StallMeter {
  public:
    StallMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longest_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    double Stop() {
        Tick();
        timer_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

  private:
    void Tick() {
        longest_ = std::max(longest_, sinceTick_.nsecsElapsed());
        sinceTick_.restart();
    }

    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

// Notes the first paint of the list's viewport after Arm.
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    void Arm() { painted_ = false; }
    bool Painted() const { return painted_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool painted_ = true;
};

// One command's figures, one entry a round (ms): the UI thread's longest stall, the click
// handler, the whole command to the list's repaint, and the UI thread's CPU time over it.
struct CommandFigures {
    std::vector<double> stall, handler, whole, wholeCpu;
};

// Times commands given to a list: from a quiet moment before the click to the list's repaint
// once `done` holds (a worker's answer shown), then a quiet moment after it.
class CommandClock {
  public:
    CommandClock(QWidget* viewport, int hangGuardMs)
        : paint_(viewport), hangGuardMs_(hangGuardMs) {}

    void Time(
        const std::function<void()>& click, CommandFigures& figures,
        const std::function<bool()>& done = [] { return true; }) {
        meter_.Start();
        Wait(30);  // the timer ticks at its pace before the click
        paint_.Arm();
        QElapsedTimer timer;
        timer.start();
        const double cpu = ThreadCpuMs();
        click();
        figures.handler.push_back(MsSince(timer));
        QElapsedTimer guard;
        guard.start();
        // Waits for events (the 10 ms timer ticks meanwhile): spinning would count as the UI
        // thread's CPU while a worker answers.
        while (!(done() && paint_.Painted()) && guard.elapsed() < hangGuardMs_) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        figures.whole.push_back(MsSince(timer));
        figures.wholeCpu.push_back(ThreadCpuMs() - cpu);
        Wait(30);
        figures.stall.push_back(meter_.Stop());
    }

  private:
    PaintWatch paint_;
    StallMeter meter_;
    int hangGuardMs_;
};

struct Spread {
    double min, median, max;
};

inline Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

inline std::string Cell(const std::vector<double>& values) {
    const Spread s = SpreadOf(values);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", s.min, s.median, s.max);
    return text;
}

// Round by round: "stall / cpu" of each round, separated by commas (every round, not a median).
inline std::string PerRound(const std::vector<double>& stall, const std::vector<double>& cpu) {
    std::string text;
    for (size_t round = 0; round < stall.size() && round < cpu.size(); ++round) {
        char cell[48];
        std::snprintf(cell, sizeof cell, "%s%.1f / %.1f", round == 0 ? "" : ", ", stall[round],
                      cpu[round]);
        text += cell;
    }
    return text;
}

}  // namespace brevink::bench
