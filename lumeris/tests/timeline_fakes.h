// Stand-ins for the time-line window's surroundings: dialogs that answer
// as the test says, a main window whose display does nothing, and a
// monotonic clock that moves only when the test moves it.
#pragma once

#include "grab_controller.h"
#include "timeline_controller.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace lumeris::test {

// Confirm answers from Answers in turn (OK once they run out); the file
// dialogs return Folder and File.
class FakeTimeLineDialogs final : public ITimeLineDialogs {
  public:
    bool Confirm(std::string_view Text) override {
        Asked.emplace_back(Text);
        if (Answers.empty()) return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseFolder(const std::string &) override { return Folder; }
    std::optional<std::string> ChooseFile(const std::string &, std::string_view) override { return File; }

    std::deque<bool> Answers;
    std::vector<std::string> Asked;
    std::optional<std::string> Folder, File;
};

// A grab view with a display that counts the refreshes it is asked for.
class CountingGrabView final : public IGrabView {
  public:
    bool HasDisplay() const override { return true; }
    void ClearMainChart() override {}
    void UpdateBtmChartAxes() override {}
    void HideBtmChartLegend() override {}
    void RefreshDisplay(const TSpectrometerFrameProperty *) override { ++Refreshes; }
    std::int32_t DisplayKind() const override { return dkCalibrated; }
    void ShowDarkStatus(bool) override {}
    void ShowRefStatus(bool) override {}
    void ShowGrabButtons(const TGrabButtons &) override {}
    void ShowFrameRate(const std::string &) override {}
    void ShowRTInfo(const std::string &) override {}
    int Refreshes = 0;
};

class ManualClock final : public IClock {
  public:
    std::chrono::steady_clock::time_point Now() const override { return T; }
    std::chrono::steady_clock::time_point T{};
};

} // namespace lumeris::test
